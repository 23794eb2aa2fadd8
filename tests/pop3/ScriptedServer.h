#pragma once

// A POP3 script for the scripted line server, for what a real server will not
// do: split or slow replies, silence, a dropped connection, odd replies. By
// default it serves a small mailbox correctly; a test replaces the answer to
// the commands it cares about. The line server keeps the whole transcript.

#include "ScriptedLineServer.h"

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>
#include <functional>

class Vantor;

class ScriptedServer {
public:
    ScriptedServer();

    quint16 port() const { return m_server.port(); }
    // "127.0.0.1:port", for POPHostname.
    QString address() const { return m_server.address(); }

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
    // The connection the script last heard from (null before the first).
    testsupport::ScriptedLineServer::Session* session() const { return m_current; }

    // Every command received, in order, and how many connections came.
    QList<QByteArray> commands() const { return m_server.lines(); }
    bool received(const QByteArray& prefix) const { return m_server.received(prefix); }
    int connections() const { return m_server.connections(); }
    bool clientConnected() const;
    // The whole conversation ("C1: USER bob", "S1: +OK", ...).
    const testsupport::ScriptedLineServer& lineServer() const { return m_server; }

    // The reply body of RETR n as a server sends it (dot-stuffed, terminated).
    static QByteArray retrReply(const QByteArray& message);

private:
    testsupport::ScriptedLineServer m_server;
    testsupport::ScriptedLineServer::Session* m_current = nullptr;
};
