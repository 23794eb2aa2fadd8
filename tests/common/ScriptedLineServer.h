#pragma once

// A line-based server on loopback that answers from a test's script, for the
// faults a real server will not make on request: replies split or paced at
// awkward places, odd replies, silence, a connection dropped part-way.
//
// Every connection is a Session. The script answers each line the client
// sends (without its CR LF); a session can switch to raw mode to take bytes
// as they come (a message body, say) until it switches back. Everything the
// two sides exchanged is kept as a transcript, so a test can assert a whole
// conversation at once:
//
//   "C1: USER bob"        a line from the client on connection 1
//   "S1: +OK"             a line from the server (chunks joined up to CR LF)
//   "C1: [1234 bytes]"    what the client sent while the session was raw
//   "C1: [closed]"        the client closed; "S1: [closed]", "S1: [reset]"
//
// By default the server runs on the caller's thread and its handlers run from
// the caller's event loop. A client that blocks the caller's thread while it
// waits for an answer needs the server on a thread of its own (Thread::Own);
// the handlers then run on that thread, and sessions may be driven from any
// thread.

#include <QByteArray>
#include <QList>
#include <QMutex>
#include <QString>
#include <functional>
#include <memory>
#include <vector>

class QTcpSocket;
class QThread;

namespace testsupport {

class ScriptedLineServer {
public:
    class Session {
    public:
        int number() const { return m_number; }
        // Sends bytes as they are; reply() adds CR LF.
        void send(const QByteArray& bytes);
        void reply(const QByteArray& line) { send(line + "\r\n"); }
        // Closes after what was sent / resets the connection at once.
        void close();
        void abort();
        // Raw mode: what arrives goes to onData as it comes, not split into lines.
        void setRaw(bool raw);
        bool raw() const { return m_raw; }
        // From onData: bytes of this arrival that were not the raw part's (the
        // handler has left raw mode); they are read again as lines.
        void unread(const QByteArray& bytes);
        bool connected() const;
        QTcpSocket* socket() const { return m_socket; }
        // Sends `fill` without a line end, as fast as the client takes it,
        // until `limit` bytes have gone or the connection ends; the server
        // itself holds no more than a few chunks. Noted as "S1: [flood]".
        void flood(qint64 limit, char fill = 'x') { flood(limit, QByteArray(1, fill)); }
        // The same with `pattern` repeated (whole lines, say).
        void flood(qint64 limit, const QByteArray& pattern);
        // Sends one byte of `fill` every `intervalMs` until the connection
        // ends or `limitMs` have passed. Noted as "S1: [trickle]".
        void trickle(int intervalMs, int limitMs, char fill = 'x');

    private:
        friend class ScriptedLineServer;
        Session(ScriptedLineServer* server, QTcpSocket* socket, int number)
            : m_server(server), m_socket(socket), m_number(number) {}
        void arrived();
        void ended();
        // Ends the connection from the server's side, noted in the transcript as `mark`.
        void endBy(const QByteArray& mark, void (*act)(QTcpSocket&));
        void flushRaw();

        ScriptedLineServer* m_server;
        QTcpSocket* m_socket;
        int m_number;
        bool m_raw = false;
        bool m_ended = false;
        bool m_inArrival = false;
        QByteArray m_pending;    // client bytes not yet a whole line
        QByteArray m_sentLine;   // server bytes not yet a whole line
        qsizetype m_rawBytes = 0;
    };

    enum class Thread { Caller, Own };
    explicit ScriptedLineServer(Thread thread = Thread::Caller);
    ~ScriptedLineServer();
    ScriptedLineServer(const ScriptedLineServer&) = delete;
    ScriptedLineServer& operator=(const ScriptedLineServer&) = delete;

    quint16 port() const { return m_port; }
    // "127.0.0.1:port".
    QString address() const;

    // The script. Set before a client connects (with Thread::Own: before the
    // client is started); any of them may be empty.
    std::function<void(Session&)> onConnect;
    std::function<void(Session&, const QByteArray& line)> onLine;
    std::function<void(Session&, const QByteArray& bytes)> onData;
    std::function<void(Session&)> onClosed;

    // The latest session (null before the first connection).
    Session* session() const;
    int connections() const;
    // Stops accepting connections; open sessions stay.
    void stopListening();

    // Every line the clients sent, in order, over all sessions.
    QList<QByteArray> lines() const;
    bool received(const QByteArray& prefix) const;
    // The whole conversation, one entry per line as above.
    QList<QByteArray> transcript() const;
    // The same, each entry followed by "\n": a diff-friendly whole for EXPECT_EQ.
    QByteArray transcriptText() const;

private:
    class Core;
    friend class Session;
    void record(const QByteArray& entry, bool clientLine = false);

    std::unique_ptr<QThread> m_thread;
    Core* m_core = nullptr;
    quint16 m_port = 0;
    mutable QMutex m_mutex;
    QList<QByteArray> m_transcript;
    QList<QByteArray> m_lines;
    std::vector<std::unique_ptr<Session>> m_sessions;
};

}  // namespace testsupport
