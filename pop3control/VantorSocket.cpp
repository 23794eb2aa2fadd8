#include "VantorSocket.h"

#include "RuntimeError.h"

#include <QHostAddress>
#include <QMetaObject>

#include <cerrno>
#include <chrono>
#include <poll.h>
#include <sys/socket.h>

namespace {
constexpr int kErrBadState = 40006;

// The events the connection has, looked at without sleeping for up to
// `micros` microseconds; 0 when none came.
short pollWithin(int fd, short events, int micros) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::microseconds(micros);
    pollfd p{fd, events, 0};
    for (;;) {
        p.revents = 0;
        if (::poll(&p, 1, 0) != 0) return p.revents;
        if (std::chrono::steady_clock::now() >= until) return 0;
    }
}
}  // namespace

VantorSocket::VantorSocket(QObject* parent) : QObject(parent), m_socket(new QTcpSocket(this)) {
    connect(m_socket, &QTcpSocket::connected, this, &VantorSocket::onConnected);
    connect(m_socket, &QTcpSocket::readyRead, this, &VantorSocket::onReadyRead);
    connect(m_socket, &QTcpSocket::errorOccurred, this, &VantorSocket::onQtError);
    connect(m_socket, &QTcpSocket::disconnected, this, &VantorSocket::onDisconnected);
    connect(m_socket, &QTcpSocket::stateChanged, this, [this](QAbstractSocket::SocketState s) {
        if (s == QAbstractSocket::HostLookupState && m_state != Error) m_state = ResolvingHost;
        else if (s == QAbstractSocket::ConnectingState && m_state != Error) m_state = Connecting;
        Q_EMIT activity();
    });
}

VantorSocket::~VantorSocket() {
    // The QTcpSocket is our child; make sure none of its last signals reach us.
    m_socket->disconnect(this);
}

QString VantorSocket::remoteHostIP() const {
    if (m_socket->state() != QAbstractSocket::ConnectedState) return QString();
    return m_socket->peerAddress().toString();
}

void VantorSocket::connectToRemote() {
    m_socket->abort();
    m_peerClosePending = false;
    if (m_remotePort <= 0 || m_remotePort > 65535) {
        m_state = Error;
        QMetaObject::invokeMethod(this, [this] {
            if (m_state != Error) return;
            Q_EMIT socketError(10049, QStringLiteral("The requested address is not valid"));
            Q_EMIT activity();
        }, Qt::QueuedConnection);
        return;
    }
    m_state = ResolvingHost;
    m_socket->connectToHost(m_remoteHost, static_cast<quint16>(m_remotePort));
}

void VantorSocket::sendText(const QByteArray& bytes) {
    if (m_state != Connected || m_socket->state() != QAbstractSocket::ConnectedState)
        throw RuntimeError(kErrBadState, QStringLiteral("Wrong protocol or connection state for the requested transaction or request"));
    // Out now, not at the next turn of the event loop. With nothing queued
    // before it, the text goes straight to the connection: queueing it would
    // switch the write notifier on and off again around every command.
    qsizetype sent = 0;
    const qintptr fd = m_socket->socketDescriptor();
    if (fd >= 0 && m_socket->bytesToWrite() == 0) {
        while (sent < bytes.size()) {
            const ssize_t n = ::send(static_cast<int>(fd), bytes.constData() + sent,
                                     static_cast<size_t>(bytes.size() - sent), MSG_NOSIGNAL);
            if (n > 0) sent += n;
            else if (n < 0 && errno == EINTR) continue;
            else break;
        }
    }
    if (sent == bytes.size()) return;
    // What the connection did not take (it is full, or failing) goes the
    // socket's own way, which waits for room and reports the failure.
    m_socket->write(bytes.constData() + sent, bytes.size() - sent);
    m_socket->flush();
}

qint64 VantorSocket::bytesReceived() const { return m_socket->bytesAvailable(); }

bool VantorSocket::receiveWithin(int micros, bool deliver) {
    const qintptr fd = m_socket->socketDescriptor();
    if (fd < 0 || m_state != Connected || m_socket->bytesAvailable() > 0) return false;
    const short events = pollWithin(static_cast<int>(fd), POLLIN | POLLRDHUP, micros);
    // Plain data is read now, as the event loop would read it.
    return deliver && events == POLLIN && m_socket->waitForReadyRead(0);
}

QByteArray VantorSocket::getData() { return m_socket->readAll(); }

QByteArray VantorSocket::getData(qint64 maxBytes) { return m_socket->read(maxBytes); }

void VantorSocket::close() {
    m_socket->abort();
    m_state = Closed;
    m_peerClosePending = false;
    Q_EMIT activity();
}

void VantorSocket::flushAndClose() {
    if (m_socket->state() == QAbstractSocket::ConnectedState) {
        m_socket->flush();
        // Unread data at close would make the system reset the connection
        // instead of closing it in order.
        m_socket->readAll();
    }
    close();
}

void VantorSocket::onConnected() {
    if (m_state == Error) return;
    // Commands are short and each waits for its reply: send them at once.
    m_socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    m_state = Connected;
    Q_EMIT activity();
}

void VantorSocket::deliverWaitingData() {
    const qint64 n = m_socket->bytesAvailable();
    if (n > 0) Q_EMIT dataArrival(n);
}

void VantorSocket::onReadyRead() {
    if (m_state == Closed) return;
    deliverWaitingData();
    Q_EMIT activity();
}

void VantorSocket::onQtError(QAbstractSocket::SocketError error) {
    if (error == QAbstractSocket::RemoteHostClosedError) {
        // An orderly close (or a reset) by the peer: not an error of ours.
        handlePeerClose();
        return;
    }
    if (m_state == Closed) return;
    m_state = Error;
    Q_EMIT socketError(errorNumber(error), m_socket->errorString());
    Q_EMIT activity();
}

void VantorSocket::onDisconnected() {
    if (m_state == Connected) handlePeerClose();
}

void VantorSocket::handlePeerClose() {
    if (m_peerClosePending || m_state != Connected) return;
    m_peerClosePending = true;
    // Let Qt finish its own close handling first; then the data the peer sent
    // before closing, then the close.
    QMetaObject::invokeMethod(this, [this] {
        if (!m_peerClosePending) return;
        m_peerClosePending = false;
        if (m_state != Connected) return;
        deliverWaitingData();
        if (m_state != Connected) return;
        m_state = Closing;
        Q_EMIT peerClosed();
        Q_EMIT activity();
    }, Qt::QueuedConnection);
    Q_EMIT activity();
}

int VantorSocket::errorNumber(QAbstractSocket::SocketError error) {
    switch (error) {
        case QAbstractSocket::ConnectionRefusedError: return 10061;
        case QAbstractSocket::RemoteHostClosedError: return 10054;
        case QAbstractSocket::HostNotFoundError: return 11001;
        case QAbstractSocket::SocketAccessError: return 10013;
        case QAbstractSocket::SocketResourceError: return 10055;
        case QAbstractSocket::SocketTimeoutError: return 10060;
        case QAbstractSocket::NetworkError: return 10050;
        case QAbstractSocket::AddressInUseError: return 10048;
        case QAbstractSocket::SocketAddressNotAvailableError: return 10049;
        case QAbstractSocket::UnsupportedSocketOperationError: return 10045;
        case QAbstractSocket::TemporaryError: return 10035;
        default: return 10000 + 100 + static_cast<int>(error);
    }
}
