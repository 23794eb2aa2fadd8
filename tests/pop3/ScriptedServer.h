#pragma once

// A POP3 server that follows a script, for what a real server will not do:
// split or slow replies, silence, a dropped connection, odd replies. By
// default it serves a small mailbox correctly; a test replaces the answer to
// the commands it cares about.

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QPointer>
#include <QString>
#include <QTcpServer>
#include <QTcpSocket>
#include <functional>

class Vantor;

class ScriptedServer {
public:
    ScriptedServer();
    ~ScriptedServer();

    quint16 port() const { return m_server.serverPort(); }
    // "127.0.0.1:port", for POPHostname.
    QString address() const;

    // The mailbox the default answers serve (messages with CR LF line ends).
    QList<QByteArray> messages;
    // LIST sizes that differ from the true size, by message number.
    QMap<int, qint64> listedSizes;
    QByteArray greeting = "+OK scripted POP3 ready\r\n";
    bool supportsUidl = true;
    bool supportsTopZero = true;
    bool supportsTop = true;

    // Runs when a client connects (default: send `greeting`).
    std::function<void()> onConnect;
    // Answers one command line (without its CR LF); default: answer().
    std::function<void(const QByteArray& line)> onCommand;

    // The default answer to a command.
    void answer(const QByteArray& line);
    void send(const QByteArray& bytes);
    // Sends chunks one at a time, each once the control has received the one before.
    void sendPaced(const QList<QByteArray>& chunks, Vantor& client);
    // Orderly close after what was sent.
    void closeClient();

    // Every command received, in order, and how many connections came.
    const QList<QByteArray>& commands() const { return m_commands; }
    bool received(const QByteArray& prefix) const;
    int connections() const { return m_connections; }
    bool clientConnected() const { return m_client && m_client->state() == QAbstractSocket::ConnectedState; }

    // The reply body of RETR n as a server sends it (dot-stuffed, terminated).
    static QByteArray retrReply(const QByteArray& message);

private:
    void onNewConnection();
    void onReadyRead();

    QTcpServer m_server;
    QPointer<QTcpSocket> m_client;
    QByteArray m_pending;
    QList<QByteArray> m_commands;
    int m_connections = 0;
};
