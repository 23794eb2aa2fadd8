#pragma once

// The TCP client socket of the POP3 control. It speaks in the state numbers
// and events the control was written against:
//   state 0 closed, 4 resolving the host, 6 connecting, 7 connected,
//   8 the peer has closed, 9 error;
//   dataArrival(bytesTotal), peerClosed(), socketError(number, description).
// Error numbers are those of the classic socket API (10061 refused, 10060
// timed out, 11001 host not found, ...), never 0 to 31, so they cannot be
// mistaken for the control's own codes.
//
// Every event is delivered on the thread that owns the socket while its event
// loop runs. When the peer closes, data it sent before the close is delivered
// first and the close follows; an orderly close raises no error.

#include "VantorExport.h"

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTcpSocket>

class VANTOR_API VantorSocket : public QObject {
    Q_OBJECT
public:
    enum State {
        Closed = 0,
        Open = 1,
        Listening = 2,
        ConnectionPending = 3,
        ResolvingHost = 4,
        HostResolved = 5,
        Connecting = 6,
        Connected = 7,
        Closing = 8,
        Error = 9,
    };

    explicit VantorSocket(QObject* parent = nullptr);
    ~VantorSocket() override;

    int state() const { return m_state; }

    // Set before connecting.
    int localPort() const { return m_localPort; }
    void setLocalPort(int port) { m_localPort = port; }
    QString remoteHost() const { return m_remoteHost; }
    void setRemoteHost(const QString& host) { m_remoteHost = host; }
    int remotePort() const { return m_remotePort; }
    void setRemotePort(int port) { m_remotePort = port; }
    // The peer's numeric address (empty when not connected).
    QString remoteHostIP() const;

    // Starts connecting to remoteHost:remotePort and returns at once.
    void connectToRemote();
    // Sends the text as its single-byte characters.
    void sendText(const QByteArray& bytes);
    qint64 bytesReceived() const;
    // Looks at the connection for up to `micros` microseconds, without
    // sleeping, until something is waiting there; with `deliver`, data that
    // came is delivered (dataArrival) at once. True when it was delivered;
    // a close or a failure is left for the event loop to report.
    bool receiveWithin(int micros, bool deliver);
    // All waiting data.
    QByteArray getData();
    // Up to maxBytes of the waiting data.
    QByteArray getData(qint64 maxBytes);
    // Closes the socket at once; the state becomes 0.
    void close();
    // Sends what is queued (without waiting for the peer), then closes. For
    // callers that cannot wait, such as a destructor.
    void flushAndClose();

Q_SIGNALS:
    void dataArrival(qint64 bytesTotal);
    void peerClosed();
    void socketError(int number, const QString& description);
    // Anything happened: a wait should look at its conditions again.
    void activity();

private:
    void onConnected();
    void onReadyRead();
    void onQtError(QAbstractSocket::SocketError error);
    void onDisconnected();
    void handlePeerClose();
    void deliverWaitingData();
    static int errorNumber(QAbstractSocket::SocketError error);

    QTcpSocket* m_socket = nullptr;
    int m_state = Closed;
    int m_localPort = 0;
    QString m_remoteHost;
    int m_remotePort = 0;
    bool m_peerClosePending = false;
};
