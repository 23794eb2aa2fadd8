#pragma once

// Real servers for protocol tests, each a child process of the test run on
// 127.0.0.1 with a free high port and its own temporary folder. A constructor
// returns once the server answers (or has failed: see ok() and error()); the
// destructor stops it by its process id and removes the folder. Should the
// test program die, the server is killed with it.
//
// The start-up scripts live in tests/servers/ and can be run by hand too.

#include <QByteArray>
#include <QProcessEnvironment>
#include <QList>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QtGlobal>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

class QProcess;

namespace testsupport {

namespace detail {
// One server process: started, waited for, stopped.
class ServerProcess {
public:
    ServerProcess();
    ~ServerProcess();
    // Starts `program` with the arguments made for a free port and waits until
    // it prints `readyLine` (when not empty) and the port greets with `greeting`.
    // Tries a few ports when the chosen one turns out to be taken.
    bool start(const QString& program, const std::function<QStringList(quint16 port)>& arguments,
               const QByteArray& readyLine, const QByteArray& greeting);
    void stop();
    // Kills the process and all its descendants without warning.
    void kill();
    bool running() const;
    quint16 port() const { return m_port; }
    QString error() const { return m_error; }
    void setError(const QString& error) { m_error = error; }

private:
    bool startOnce(const QString& program, const QStringList& arguments, quint16 port,
                   const QByteArray& readyLine, const QByteArray& greeting, bool& portTaken);
    std::unique_ptr<QProcess> m_process;
    quint16 m_port = 0;
    QString m_error;
};
}  // namespace detail

// A real Dovecot POP3 server; its root is under /tmp so Dovecot's own users can reach it.
class DovecotServer {
public:
    explicit DovecotServer(const std::vector<std::pair<QString, QString>>& users);  // user -> password
    // Lets DovecotServer server({{"alice", "secret"}}) name one user without ambiguity.
    explicit DovecotServer(std::initializer_list<std::pair<QString, QString>> users)
        : DovecotServer(std::vector<std::pair<QString, QString>>(users)) {}
    ~DovecotServer();
    bool ok() const;
    QString error() const;
    quint16 port() const;
    // Puts a message into the user's maildir (new/), after every message delivered before it.
    void deliver(const QString& user, const QByteArray& message);
    // The folder holding one maildir per user: mailRoot()/USER/{new,cur,tmp}.
    QString mailRoot() const;
    // Kills the server and every process it started at once, in the middle
    // of whatever they are doing (a reply half sent stays half sent).
    void kill();

private:
    QTemporaryDir m_dir;
    detail::ServerProcess m_server;
};

// A real SMTP server (aiosmtpd) offering AUTH PLAIN and LOGIN without TLS; mail is
// accepted only after a log-in as `user` (an empty user accepts mail without one).
class SmtpServer {
public:
    SmtpServer(const QString& user, const QString& password);
    ~SmtpServer();
    bool ok() const;
    QString error() const;
    quint16 port() const;
    struct Received {
        QByteArray mailFrom;
        QList<QByteArray> rcptTo;
        QByteArray data;  // the exact bytes after DATA, dot-stuffing undone, without the final "."
    };
    std::vector<Received> received() const;  // messages accepted so far, in order

private:
    QTemporaryDir m_dir;
    detail::ServerProcess m_server;
};

// A real FTP server (pyftpdlib): one user with every right over root(), passive mode on loopback.
//
// With options, the same server answers as a plain one will not
// (tests/servers/crafted-ftp-server.py): listings from given bytes, slow or
// endless data, a session dropped in the middle of a file, an upload cut
// short, a refused SIZE, names passed as the bytes on disk.
struct FtpServerOptions {
    bool craftedListing = false;   // every LIST answers with the bytes given to setListing
    double listDelaySeconds = 0;   // the listing data starts this late
    bool endlessListing = false;
    qint64 writeLimit = 0;         // data sent at about this many bytes a second; 0: at full speed
    qint64 dropAfter = -1;         // a RETR sends this many bytes, then the session is dropped
    QString sizeReply;             // SIZE answered with this line, e.g. "502 Not here"
    bool sizeSilent = false;       // SIZE never answered
    bool rawNames = false;         // names are the bytes on disk both ways
    double finalDelaySeconds = 0;  // the reply that ends a transfer comes this long after its data
    QString finalReply;            // a transfer whose data all went is answered with this, e.g. "451 Local error"
    qint64 cutUploadAfter = -1;    // a STOR keeps this many bytes, then the data connection is closed
    QString cutUploadReply;        // and the upload answered with this; empty: a 426
    bool cutUploadRemoves = false; // and what it kept is removed
};

class FtpServer {
public:
    FtpServer(const QString& user, const QString& password);
    FtpServer(const QString& user, const QString& password, const FtpServerOptions& options);
    ~FtpServer();
    bool ok() const;
    QString error() const;
    quint16 port() const;
    QString root() const;  // the user's home folder on disk
    // The bytes every LIST answers with (craftedListing), from the next LIST on.
    void setListing(const QByteArray& bytes);
    // The server's log: one line per command it received, among others.
    QByteArray log() const;

private:
    FtpServer(const QString& user, const QString& password, const std::optional<FtpServerOptions>& options);
    QTemporaryDir m_dir;
    detail::ServerProcess m_server;
};

// A private X display (Xvfb, 24-bit colour) for real-window tests and
// screenshots; the screen is 1280x800 unless a size is given.
class XvfbDisplay {
public:
    explicit XvfbDisplay(QSize screen = QSize(1280, 800));
    ~XvfbDisplay();
    bool ok() const;
    QString display() const;                        // e.g. ":57"
    // This process's environment with Qt pointed at the display.
    QProcessEnvironment environment() const;
    bool screenshot(const QString& pngPath) const;  // the whole screen

private:
    std::unique_ptr<QProcess> m_process;
    QString m_display;
};

}  // namespace testsupport
