/*
 * Plays the server side of a line protocol on the loopback address and keeps a transcript of both
 * directions. Core accepts the sockets and passes their signals to a Session, which cuts the input
 * into CR LF lines or raw blocks and calls the server's handlers. What a test or a handler sends
 * goes the other way, through a call queued to the socket's thread or made at once when already on
 * it. The sessions, the lines and the transcript are shared between threads under one mutex.
 */
#include "ScriptedLineServer.h"

#include <QHostAddress>
#include <QMetaObject>
#include <QMutexLocker>
#include <QPointer>
#include <QScopeGuard>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <QTimer>
#include <QElapsedTimer>

#include <algorithm>
#include <memory>

#include <utility>

namespace testsupport {

// The listener and the sockets, living on the server's thread.
class ScriptedLineServer::Core : public QObject {
public:
    explicit Core(ScriptedLineServer* owner) : m_owner(owner) {}

    quint16 listen() {
        m_listener = new QTcpServer(this);
        QObject::connect(m_listener, &QTcpServer::newConnection, this, [this] { accept(); });
        return m_listener->listen(QHostAddress::LocalHost, 0) ? m_listener->serverPort() : 0;
    }
    void stopListening() {
        if (m_listener) m_listener->close();
    }

private:
    void accept() {
        while (QTcpSocket* s = m_listener->nextPendingConnection()) {
            // Takes the socket over from the listener, so that it belongs to Core and is destroyed
            // with it.
            s->setParent(this);
            // Chunks go out as written, not merged or held back for an acknowledgement.
            s->setSocketOption(QAbstractSocket::LowDelayOption, 1);
            Session* session = nullptr;
            {
                QMutexLocker lock(&m_owner->m_mutex);
                const int number = static_cast<int>(m_owner->m_sessions.size()) + 1;
                // Numbers start at 1 and mark the transcript: S1 is what the server did on the
                // first connection, C1 what its client did. The session sits behind a pointer, so
                // the address held by the lambdas below stays valid as the list grows.
                m_owner->m_sessions.push_back(std::unique_ptr<Session>(new Session(m_owner, s, number)));
                session = m_owner->m_sessions.back().get();
            }
            QObject::connect(s, &QTcpSocket::readyRead, this, [session] { session->arrived(); });
            QObject::connect(s, &QTcpSocket::disconnected, this, [session] { session->ended(); });
            // Called after the lock is released, since the handler may call send() or lines(),
            // which take the same mutex.
            if (m_owner->onConnect) m_owner->onConnect(*session);
        }
    }

    ScriptedLineServer* m_owner;
    QTcpServer* m_listener = nullptr;
};

ScriptedLineServer::ScriptedLineServer(Thread thread) : m_core(new Core(this)) {
    if (thread == Thread::Own) {
        m_thread = std::make_unique<QThread>();
        m_thread->start();
        m_core->moveToThread(m_thread.get());
        // Blocks until the listener is up, so the port is known when the constructor returns.
        QMetaObject::invokeMethod(m_core, [this] { m_port = m_core->listen(); }, Qt::BlockingQueuedConnection);
    } else {
        // Without a thread of its own the server works only while the creating thread runs its
        // event loop.
        m_port = m_core->listen();
    }
}

ScriptedLineServer::~ScriptedLineServer() {
    if (m_thread) {
        // The sockets are destroyed on the thread that owns them.
        QMetaObject::invokeMethod(m_core, [this] { delete m_core; }, Qt::BlockingQueuedConnection);
        m_thread->quit();
        m_thread->wait();
    } else {
        delete m_core;
    }
}

QString ScriptedLineServer::address() const { return QStringLiteral("127.0.0.1:%1").arg(m_port); }

// The newest connection, or null before the first one.
ScriptedLineServer::Session* ScriptedLineServer::session() const {
    QMutexLocker lock(&m_mutex);
    return m_sessions.empty() ? nullptr : m_sessions.back().get();
}

// Counts closed connections too, as ended() leaves the session in the list.
int ScriptedLineServer::connections() const {
    QMutexLocker lock(&m_mutex);
    return static_cast<int>(m_sessions.size());
}

void ScriptedLineServer::stopListening() {
    // A blocking queued call to the thread one is already on would deadlock, so a handler's call
    // is made directly.
    const bool here = QThread::currentThread() == m_core->thread();
    QMetaObject::invokeMethod(m_core, [this] { m_core->stopListening(); },
                              here ? Qt::DirectConnection : Qt::BlockingQueuedConnection);
}

QList<QByteArray> ScriptedLineServer::lines() const {
    QMutexLocker lock(&m_mutex);
    return m_lines;
}

bool ScriptedLineServer::received(const QByteArray& prefix) const {
    for (const QByteArray& l : lines())
        if (l.startsWith(prefix)) return true;
    return false;
}

QList<QByteArray> ScriptedLineServer::transcript() const {
    QMutexLocker lock(&m_mutex);
    return m_transcript;
}

QByteArray ScriptedLineServer::transcriptText() const {
    QByteArray out;
    for (const QByteArray& entry : transcript()) out += entry + '\n';
    return out;
}

void ScriptedLineServer::record(const QByteArray& entry, bool clientLine) {
    QMutexLocker lock(&m_mutex);
    m_transcript.append(entry);
    // Strips the mark: "C1: USER bob" has ": " at index 2, so the text from index 4, "USER bob",
    // is kept.
    if (clientLine) m_lines.append(entry.mid(entry.indexOf(": ") + 2));
}

// ---------------------------------------------------------------------------

void ScriptedLineServer::Session::send(const QByteArray& bytes) {
    {
        // The server's side of the transcript, line by line as written.
        QMutexLocker lock(&m_server->m_mutex);
        // Bytes wait here until their CR LF comes: "+OK" followed by " ready\r\n" gives the single
        // entry "S1: +OK ready". Recording ahead of the write keeps the client's answer from
        // appearing before the line it answers.
        m_sentLine += bytes;
        for (qsizetype end = m_sentLine.indexOf("\r\n"); end >= 0; end = m_sentLine.indexOf("\r\n")) {
            m_server->m_transcript.append("S" + QByteArray::number(m_number) + ": " + m_sentLine.left(end));
            m_sentLine.remove(0, end + 2);
        }
    }
    QPointer<QTcpSocket> s = m_socket;
    QMetaObject::invokeMethod(m_socket, [s, bytes] {
        if (!s || s->state() != QAbstractSocket::ConnectedState) return;
        s->write(bytes);
        s->flush();
    });
}

void ScriptedLineServer::Session::flood(qint64 limit, const QByteArray& pattern) {
    m_server->record("S" + QByteArray::number(m_number) + ": [flood]");
    QPointer<QTcpSocket> s = m_socket;
    QMetaObject::invokeMethod(m_socket, [s, limit, pattern] {
        if (!s || pattern.isEmpty()) return;
        // Repeats the pattern to about 64 KB: 10 bytes are taken 6553 times, which makes 65530. A
        // pattern longer than 64 KB is used once.
        const QByteArray chunk = pattern.repeated(std::max<qsizetype>(1, 64 * 1024 / pattern.size()));
        // Shared, because the connected copy of topUp and the one called below must count the same
        // bytes.
        auto sent = std::make_shared<qint64>(0);
        auto topUp = [s, sent, limit, chunk] {
            // Keeps only about four chunks queued, however large the limit; each bytesWritten
            // signal refills the queue as the client reads.
            while (s && s->state() == QAbstractSocket::ConnectedState && *sent < limit &&
                   s->bytesToWrite() < 4 * chunk.size()) {
                // The last piece is cut so that exactly limit bytes go out, even in the middle of
                // a pattern.
                const qint64 n = qMin<qint64>(chunk.size(), limit - *sent);
                s->write(chunk.constData(), n);
                *sent += n;
            }
        };
        QObject::connect(s, &QTcpSocket::bytesWritten, s, topUp);
        topUp();
    });
}

void ScriptedLineServer::Session::trickle(int intervalMs, int limitMs, char fill) {
    m_server->record("S" + QByteArray::number(m_number) + ": [trickle]");
    QPointer<QTcpSocket> s = m_socket;
    QMetaObject::invokeMethod(m_socket, [s, intervalMs, limitMs, fill] {
        if (!s) return;
        // Created inside the call, because a timer must be started on the thread it lives on. As a
        // child of the socket it goes when the socket does, and takes the clock with it.
        auto* timer = new QTimer(s);
        auto* clock = new QElapsedTimer;
        clock->start();
        QObject::connect(timer, &QTimer::timeout, s, [s, timer, clock, limitMs, fill] {
            if (!s || s->state() != QAbstractSocket::ConnectedState || clock->elapsed() > limitMs) {
                timer->stop();
                return;
            }
            s->write(&fill, 1);
            s->flush();
        });
        QObject::connect(timer, &QObject::destroyed, [clock] { delete clock; });
        timer->start(intervalMs);
    });
}

void ScriptedLineServer::Session::close() {
    endBy("[closed]", [](QTcpSocket& s) {
        // Bytes already written still go out before the connection closes, while abort() drops
        // them.
        s.flush();
        s.disconnectFromHost();
    });
}

void ScriptedLineServer::Session::abort() {
    endBy("[reset]", [](QTcpSocket& s) { s.abort(); });
}

void ScriptedLineServer::Session::endBy(const QByteArray& mark, void (*act)(QTcpSocket&)) {
    if (!m_ended) m_server->record("S" + QByteArray::number(m_number) + ": " + mark);
    // Set before the socket acts, because its disconnected signal leads to ended(), which would
    // otherwise record a second end, by the client.
    m_ended = true;
    QPointer<QTcpSocket> s = m_socket;
    QMetaObject::invokeMethod(m_socket, [s, act] {
        if (s) act(*s);
    });
}

void ScriptedLineServer::Session::setRaw(bool raw) {
    m_raw = raw;
    // Inside an arrival the count is closed once the handler has given back what it did not take.
    if (!raw && !m_inArrival) flushRaw();
}

void ScriptedLineServer::Session::unread(const QByteArray& bytes) {
    // Put in front, so that bytes given back are read again before anything that came later.
    m_pending.prepend(bytes);
}

bool ScriptedLineServer::Session::connected() const { return m_socket->state() == QAbstractSocket::ConnectedState; }

void ScriptedLineServer::Session::flushRaw() {
    // Successive raw blocks add up to one entry; a raw phase without bytes leaves none.
    if (m_rawBytes == 0) return;
    m_server->record("C" + QByteArray::number(m_number) + ": [" + QByteArray::number(m_rawBytes) + " bytes]");
    m_rawBytes = 0;
}

void ScriptedLineServer::Session::arrived() {
    m_inArrival = true;
    const auto done = qScopeGuard([this] { m_inArrival = false; });
    m_pending += m_socket->readAll();
    while (!m_pending.isEmpty()) {
        if (m_raw) {
            const QByteArray bytes = std::exchange(m_pending, QByteArray());
            m_rawBytes += bytes.size();
            if (m_server->onData) m_server->onData(*this, bytes);
            // If "ABCDQUIT\r\n" arrives raw and the handler gives back the last 6 bytes and turns
            // raw off, the count is 10 - 6 = 4. The transcript then gets "[4 bytes]" and the loop
            // goes on to read QUIT as a line. Bytes given back while raw stays on go to onData
            // again.
            m_rawBytes -= m_pending.size();  // given back by unread()
            if (m_raw) continue;
            flushRaw();
            continue;
        }
        const qsizetype end = m_pending.indexOf("\r\n");
        // An unfinished line stays in m_pending until the next arrival completes it.
        if (end < 0) return;
        const QByteArray line = m_pending.left(end);
        m_pending.remove(0, end + 2);
        m_server->record("C" + QByteArray::number(m_number) + ": " + line, true);
        if (m_server->onLine) m_server->onLine(*this, line);
        // The handler may have aborted the connection; lines still pending are then not handed
        // out.
        if (m_socket->state() == QAbstractSocket::UnconnectedState) return;
    }
}

void ScriptedLineServer::Session::ended() {
    if (m_socket->bytesAvailable() > 0) arrived();
    // Closes an open raw count first, so that its entry stands before the end mark.
    flushRaw();
    // Only an end that close() or abort() has not recorded already is put down to the client.
    if (!m_ended) m_server->record("C" + QByteArray::number(m_number) + ": [closed]");
    m_ended = true;
    if (m_server->onClosed) m_server->onClosed(*this);
}

}  // namespace testsupport
