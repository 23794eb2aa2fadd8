#include "XTFtp.h"

#include "AtomicFile.h"
#include "HostPort.h"
#include "TextUtils.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QPointer>
#include <QSocketNotifier>

#include <cerrno>
#include <QStringList>
#include <QTimer>

#include "CurlLoop.h"

#include <curl/curl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <optional>
#include <deque>
#include <functional>
#include <mutex>
#include <set>
#include <unordered_map>
#include <utility>
#include <vector>

namespace {

// A text that may go into a command line: no CR, LF or NUL.
bool safeLine(const QString& s) {
    for (QChar c : s)
        if (c == QLatin1Char('\r') || c == QLatin1Char('\n') || c.unicode() == 0) return false;
    return true;
}

// ... and every character has a single-byte (Latin-1) form, so what is sent
// is what was given (log-in texts).
bool sendable(const QString& s) {
    for (QChar c : s)
        if (c.unicode() > 0xFF) return false;
    return safeLine(s);
}

bool ascii(const QString& s) {
    for (QChar c : s)
        if (c.unicode() > 0x7F) return false;
    return true;
}

// A name the server sent, with how its bytes were read.
struct HeardText {
    QString text;
    bool utf8 = true;
};

// The folder in a 257 reply: the text between the first quote mark and the
// closing one, with doubled quote marks standing for one.
bool parse257(const QString& text, QString& path) {
    const qsizetype open = text.indexOf(QLatin1Char('"'));
    if (open < 0) return false;
    QString out;
    for (qsizetype i = open + 1; i < text.size(); ++i) {
        if (text[i] == QLatin1Char('"')) {
            if (i + 1 < text.size() && text[i + 1] == QLatin1Char('"')) {
                out += QLatin1Char('"');
                ++i;
                continue;
            }
            path = out;
            return !out.isEmpty();
        }
        out += text[i];
    }
    return false;
}

}  // namespace

// The running command's side on the network thread: libcurl's handle, the
// server's replies and the local file. Nothing here is touched by the
// window's thread while a command runs.
struct Wire {
    enum class Kind { Login, Quote, Size, List, Retr, Stor };

    // One command, as the session hands it over.
    struct Job {
        quint64 serial = 0;
        Kind kind = Kind::Quote;
        QString verb;
        QByteArray target;
        int port = 0;  // the control connection's
        QList<QByteArray> commands;
        int timeOut = 0;
        int fileType = 1;
        QByteArray user, password;
        QString localPath;
        bool sizeUnknown = false;  // RETR without asking SIZE first
        bool each = false;  // a list of DELEs, each answered and reported on its own
    };

    // What a command left, for the window's thread: its events in order and
    // what the waiting call needs.
    struct Outcome {
        quint64 serial = 0;
        std::vector<std::function<void()>> events;
        bool good = false;
        qint64 size = -1;
        bool loggedIn = false;
        QString folder;  // the current folder the server named; empty: unchanged
        std::optional<bool> utf8;  // the server lists UTF8 among its features (log-in)
        std::vector<HeardText> heard;  // listing lines and folders with other than ASCII
        std::vector<std::pair<int, QString>> answers;  // the replies to a list of DELEs, in order
        QString failure;  // what ended a command that failed, as its Error named it
    };

    XTFtp* q = nullptr;
    CURL* easy = nullptr;
    curl_slist* quote = nullptr;
    char errbuf[CURL_ERROR_SIZE] = {};
    Job job;
    bool active = false;
    std::atomic<quint64> abandoned{0};  // a command given up by the session
    ExchangeWatch watch;                 // the running command's time limit

    // Replies of the server.
    QString verb;  // the command the next reply answers; empty: the greeting
    bool outAtLineStart = true;
    QByteArray inLine;
    int multiCode = 0;
    QByteArray multiText;
    int lastCode = 0;
    QString lastText;
    bool lastUtf8 = true;
    int errorCode = 0;  // the first refusal of the running command
    QString errorText;
    int loginCode = 0;
    QList<std::pair<int, QString>> replies;  // of the running command
    std::vector<std::pair<int, QString>> answers;  // the DELE replies of a list of DELEs
    bool sizeRefused = false;  // the last reply refused the SIZE before a RETR
    bool cutReply = false;     // the server's reply to a transfer it cut, read as the connection closed

    QByteArray listing;
    bool listingTooLong = false;
    std::unique_ptr<QFile> file;
    bool localFailed = false;
    int localErrno = 0;  // errno of the local write that failed, when known
    qint64 total = 0, done = 0, reported = 0;
    QElapsedTimer progressClock;

    // Raises an event of the running command on the window's thread.
    std::function<void(quint64, std::function<void()>)> raise;

    explicit Wire(XTFtp* owner) : q(owner) { easy = curl_easy_init(); }
    ~Wire() {
        curl_easy_cleanup(easy);
        if (quote) curl_slist_free_all(quote);
    }

    // A new control connection: its first reply is the server's greeting.
    void newConnection() {
        verb.clear();
        outAtLineStart = true;
        inLine.clear();
        multiCode = 0;
    }

    static int debugCb(CURL*, curl_infotype type, char* data, size_t size, void* p) {
        auto* self = static_cast<Wire*>(p);
        bool goodbye = false;
        if (type == CURLINFO_HEADER_OUT) {
            // Commands sent: only the verb is kept; arguments (the password
            // among them) never leave this function.
            if (self->outAtLineStart && size > 0) {
                size_t n = 0;
                while (n < size && data[n] != ' ' && data[n] != '\r' && data[n] != '\n') ++n;
                self->verb = QString::fromLatin1(data, static_cast<qsizetype>(n)).toUpper();
                // libcurl's goodbye on a connection it closes after a failure.
                if (self->verb == QLatin1String("QUIT") && self->job.verb != QLatin1String("QUIT")) {
                    self->watch.goodbye();
                    goodbye = true;
                }
            }
            self->outAtLineStart = size > 0 && data[size - 1] == '\n';
        } else if (type == CURLINFO_HEADER_IN) {
            self->heardBytes(data, size);
        }
        if (type != CURLINFO_TEXT && !goodbye) self->watch.alive();
        return 0;
    }

    // Bytes of the control connection: its reply lines.
    void heardBytes(const char* data, size_t size) {
        TakeLines(inLine, data, size, [this](const QByteArray& line) { replyLine(line); });
    }

    // Called on the loop's thread just before libcurl closes socket `s`.
    // When the server cuts an upload (a full disk, a quota) it closes the
    // data connection and answers the STOR with the reason: libcurl fails
    // on its next send and closes the control connection without reading
    // that answer. It is read here, waiting for it GoodbyeMs at most, so
    // the failure carries the server's own words.
    void closing(curl_socket_t s) {
        if (!active || job.kind != Kind::Stor || abandoned.load() == job.serial) return;
        if ((verb != QLatin1String("STOR") && verb != QLatin1String("APPE")) || lastCode >= 200) return;
        sockaddr_storage peer{};
        socklen_t len = sizeof peer;
        if (::getpeername(s, reinterpret_cast<sockaddr*>(&peer), &len) != 0) return;
        const int peerPort = peer.ss_family == AF_INET6 ? ntohs(reinterpret_cast<sockaddr_in6*>(&peer)->sin6_port)
                             : peer.ss_family == AF_INET ? ntohs(reinterpret_cast<sockaddr_in*>(&peer)->sin_port)
                                                         : -1;
        if (peerPort != job.port) return;  // the data connection
        QElapsedTimer clock;
        clock.start();
        constexpr qsizetype kMostRead = 64 * 1024;
        qsizetype read = 0;
        char buf[4096];
        while (lastCode < 200 && read < kMostRead) {
            const qint64 left = ExchangeWatch::GoodbyeMs - clock.elapsed();
            pollfd pfd{s, POLLIN, 0};
            if (left <= 0 || ::poll(&pfd, 1, static_cast<int>(left)) <= 0) break;
            const ssize_t n = ::recv(s, buf, sizeof buf, MSG_DONTWAIT);
            if (n <= 0) break;
            read += n;
            heardBytes(buf, static_cast<size_t>(n));
        }
        cutReply = lastCode >= 400;
    }

    static int codeOf(const QByteArray& line) {
        if (line.size() < 3) return 0;
        for (int i = 0; i < 3; ++i)
            if (line[i] < '0' || line[i] > '9') return 0;
        if (line.size() > 3 && line[3] != ' ' && line[3] != '-') return 0;
        return line.left(3).toInt();
    }

    void replyLine(const QByteArray& line) {
        const int code = codeOf(line);
        if (multiCode) {
            if (code == multiCode && line.size() > 3 && line[3] == ' ') {
                multiText += "\r\n" + line.mid(4);
                const int c = multiCode;
                multiCode = 0;
                reply(c, multiText);
            } else {
                multiText += "\r\n" + line;
            }
            return;
        }
        if (!code) return;
        if (line.size() > 3 && line[3] == '-') {
            multiCode = code;
            multiText = line.mid(4);
            return;
        }
        reply(code, line.mid(4));
    }

    void reply(int code, const QByteArray& text) {
        const QString v = verb.isEmpty() ? QStringLiteral("CONNECT") : verb;
        bool utf8 = true;
        const QString t = TextUtils::ServerText(text, &utf8);
        lastCode = code;
        lastText = t;
        lastUtf8 = utf8;
        // In a list of DELEs each refusal is that file's alone; the first
        // other refusal (a log-in again) is the command's.
        const bool eachDele = job.each && v == QLatin1String("DELE");
        if (code >= 400 && !errorCode && !eachDele) {
            errorCode = code;
            errorText = t;
        }
        replies.append({code, t});
        if (eachDele) answers.push_back({code, t});
        if (job.kind == Kind::Retr) sizeRefused = v == QLatin1String("SIZE") && code >= 500;  // and nothing after it
        if ((v == QLatin1String("USER") || v == QLatin1String("PASS")) && code >= 200 && code < 300) loginCode = code;
        if (!active) return;  // a goodbye after the command was given up
        // The log-in's questions about the server's features are the
        // control's own business.
        if (v == QLatin1String("FEAT") || v == QLatin1String("OPTS")) return;
        XTFtp* o = q;
        raise(job.serial, [o, code, v, t] { Q_EMIT o->OnHostResponse(code, v, t); });
        // A refused DELE of a list is reported as a DELE alone would be.
        if (eachDele && code >= 400)
            raise(job.serial, [o, code, t] {
                Q_EMIT o->OnFTPError(code, t);
                bool cancel = false;
                Q_EMIT o->Error(int(XTFtp::ErrNetworkBase) + int(CURLE_QUOTE_ERROR), QString::number(code) + QLatin1Char(' ') + t,
                                &cancel);
            });
    }

    static size_t writeCb(char* ptr, size_t size, size_t nmemb, void* p) {
        auto* self = static_cast<Wire*>(p);
        const size_t n = size * nmemb;
        if (self->job.kind == Kind::List) {
            // A listing past the cap is no folder anyone browses: the LIST fails.
            if (self->listing.size() + static_cast<qsizetype>(n) > XTFtp::MaxListingBytes) {
                self->listingTooLong = true;
                return 0;
            }
            self->listing.append(ptr, static_cast<qsizetype>(n));
        } else if (self->job.kind == Kind::Retr) {
            if (!self->file && !self->openLocalForWrite()) return 0;
            errno = 0;
            if (self->file->write(ptr, static_cast<qint64>(n)) != static_cast<qint64>(n)) {
                self->localFailed = true;
                self->localErrno = errno;
                return 0;
            }
        }
        return n;
    }

    static size_t readCb(char* buf, size_t size, size_t nitems, void* p) {
        auto* self = static_cast<Wire*>(p);
        if (!self->file) return 0;
        const qint64 n = self->file->read(buf, static_cast<qint64>(size * nitems));
        if (n < 0) {
            self->localFailed = true;
            return CURL_READFUNC_ABORT;
        }
        return static_cast<size_t>(n);
    }

    static int progressCb(void* p, curl_off_t dltotal, curl_off_t dlnow, curl_off_t ultotal, curl_off_t ulnow) {
        auto* self = static_cast<Wire*>(p);
        if (self->abandoned.load() == self->job.serial) return 1;  // stops the transfer
        if (self->job.kind != Kind::Retr && self->job.kind != Kind::Stor) return 0;
        const bool up = self->job.kind == Kind::Stor;
        self->total = up ? ultotal : dltotal;
        self->done = up ? ulnow : dlnow;
        // Reports only grow, and come at most about ten times a second.
        if (self->done > self->reported && (self->reported == 0 || self->progressClock.elapsed() >= 100)) {
            self->reported = self->done;
            self->progressClock.restart();
            XTFtp* o = self->q;
            const qint64 t = self->total > 0 ? self->total : 0, n = self->done;
            const QString v = self->job.verb;
            self->raise(self->job.serial, [o, t, n, v] { Q_EMIT o->OnAsyncEvent(t, n, v, false); });
        }
        return 0;
    }

    bool openLocalForWrite() {
        file = std::make_unique<QFile>(job.localPath);
        errno = 0;
        if (!file->open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            file.reset();
            localErrno = errno;
            localFailed = true;
            return false;
        }
        return true;
    }

    // Sets libcurl up for the job; false when it cannot be.
    bool prepare(const Job& j) {
        job = j;
        curl_easy_reset(easy);
        if (quote) {
            curl_slist_free_all(quote);
            quote = nullptr;
        }
        // "*": a refused command does not make libcurl drop the control
        // connection; the replies tell whether the command worked.
        for (const QByteArray& c : j.commands) quote = curl_slist_append(quote, ("*" + c).constData());
        localFailed = false;
        localErrno = 0;
        listing.clear();
        listingTooLong = false;
        replies.clear();
        answers.clear();
        lastCode = 0;
        lastText.clear();
        errorCode = 0;
        errorText.clear();
        loginCode = 0;
        sizeRefused = false;
        cutReply = false;
        total = done = reported = 0;
        errbuf[0] = 0;
        file.reset();
        if (j.kind == Kind::Stor) {
            file = std::make_unique<QFile>(j.localPath);
            if (!file->open(QIODevice::ReadOnly)) {
                file.reset();
                localFailed = true;
                return false;
            }
        }
        const Kind k = j.kind;
        curl_easy_setopt(easy, CURLOPT_URL, j.target.constData());
        curl_easy_setopt(easy, CURLOPT_USERNAME, j.user.constData());
        curl_easy_setopt(easy, CURLOPT_PASSWORD, j.password.constData());
        curl_easy_setopt(easy, CURLOPT_NETRC, static_cast<long>(CURL_NETRC_IGNORED));
        curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, errbuf);
        curl_easy_setopt(easy, CURLOPT_PATH_AS_IS, 1L);
        curl_easy_setopt(easy, CURLOPT_FTP_FILEMETHOD, static_cast<long>(CURLFTPMETHOD_SINGLECWD));
        // Passive mode; the data connection goes to the control connection's
        // address whatever address the server's passive reply names. This is
        // libcurl's default; it is set here so that no command runs without it.
        if (curl_easy_setopt(easy, CURLOPT_FTP_SKIP_PASV_IP, 1L) != CURLE_OK ||
            curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "ftp") != CURLE_OK)
            return false;
        // Keep the control connection between commands for as long as the server does.
        curl_easy_setopt(easy, CURLOPT_MAXAGE_CONN, 7L * 24 * 3600);
        curl_easy_setopt(easy, CURLOPT_TRANSFERTEXT, j.fileType == 0 ? 1L : 0L);
        if (j.sizeUnknown) curl_easy_setopt(easy, CURLOPT_IGNORE_CONTENT_LENGTH, 1L);
        curl_easy_setopt(easy, CURLOPT_VERBOSE, 1L);
        curl_easy_setopt(easy, CURLOPT_DEBUGFUNCTION, &Wire::debugCb);
        curl_easy_setopt(easy, CURLOPT_DEBUGDATA, this);
        curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &Wire::writeCb);
        curl_easy_setopt(easy, CURLOPT_WRITEDATA, this);
        curl_easy_setopt(easy, CURLOPT_BUFFERSIZE, 256L * 1024);
        if (quote) curl_easy_setopt(easy, CURLOPT_QUOTE, quote);
        if (j.timeOut > 0) {
            curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT, static_cast<long>(j.timeOut));
            curl_easy_setopt(easy, CURLOPT_SERVER_RESPONSE_TIMEOUT, static_cast<long>(j.timeOut));
            curl_easy_setopt(easy, CURLOPT_LOW_SPEED_LIMIT, 1L);
            curl_easy_setopt(easy, CURLOPT_LOW_SPEED_TIME, static_cast<long>(j.timeOut));
            if (k == Kind::Login || k == Kind::Quote || k == Kind::Size)
                curl_easy_setopt(easy, CURLOPT_TIMEOUT, static_cast<long>(j.timeOut));
        }
        if (k == Kind::Login || k == Kind::Quote || k == Kind::Size) curl_easy_setopt(easy, CURLOPT_NOBODY, 1L);
        // Progress is looked at for transfers; for the others it only lets a
        // command given up stop at once.
        curl_easy_setopt(easy, CURLOPT_NOPROGRESS, 0L);
        curl_easy_setopt(easy, CURLOPT_XFERINFOFUNCTION, &Wire::progressCb);
        curl_easy_setopt(easy, CURLOPT_XFERINFODATA, this);
        if (k == Kind::Retr || k == Kind::Stor) progressClock.start();
        if (k == Kind::Stor) {
            curl_easy_setopt(easy, CURLOPT_UPLOAD, 1L);
            curl_easy_setopt(easy, CURLOPT_READFUNCTION, &Wire::readCb);
            curl_easy_setopt(easy, CURLOPT_READDATA, this);
            curl_easy_setopt(easy, CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(file->size()));
            curl_easy_setopt(easy, CURLOPT_UPLOAD_BUFFERSIZE, 256L * 1024);
        }
        return true;
    }

    // What ended a command whose server fell silent or closed the connection;
    // empty for any other end.
    QString endedText(CURLcode rc) const {
        if (rc == CURLE_OPERATION_TIMEDOUT || watch.fired())
            return QStringLiteral("The server did not answer within %1 seconds.").arg(job.timeOut);
        switch (rc) {
            case CURLE_PARTIAL_FILE:
                // A transfer the server refused at its end: its reply says why.
                if (lastCode >= 400) return QString();
                [[fallthrough]];
            case CURLE_RECV_ERROR:
            case CURLE_SEND_ERROR:
            case CURLE_GOT_NOTHING:
                // The server said why it cut the transfer.
                if (cutReply) return QString();
                return QStringLiteral("The server closed the connection (%1).")
                    .arg(QString::fromLatin1(errbuf[0] ? errbuf : curl_easy_strerror(rc)));
            default:
                return QString();
        }
    }

    // The command's end: its events and results. `aborted`: given up by the
    // session, so no failure is reported.
    Outcome finish(CURLcode rc, bool aborted) {
        active = false;
        Outcome out;
        out.serial = job.serial;
        XTFtp* o = q;
        const Kind kind = job.kind;
        auto queue = [&out](std::function<void()> f) { out.events.push_back(std::move(f)); };
        auto queueError = [&](int number, const QString& description) {
            queue([o, number, description] {
                bool cancel = false;
                Q_EMIT o->Error(number, description, &cancel);
            });
        };
        // A quoted command that the server refused ends without a libcurl error.
        const bool ok = rc == CURLE_OK && !aborted && !localFailed && !(kind == Kind::Quote && errorCode);

        if (kind == Kind::Retr && ok && !file) openLocalForWrite();  // an empty file
        if (file) {
            errno = 0;
            if (!file->flush()) {
                if (!localFailed) localErrno = errno;
                localFailed = true;
            }
            file->close();
        }
        const bool good = ok && !localFailed && !listingTooLong;
        QString failure;  // what ended a transfer that failed

        if (!aborted && !good) {
            if (localFailed) {
                // A download that could not be written names its folder and the cause.
                failure = kind == Kind::Retr && localErrno != 0
                              ? AtomicFile::FailureText(job.localPath, localErrno)
                              : QStringLiteral("The local file '%1' cannot be %2")
                                    .arg(job.localPath, kind == Kind::Stor ? QStringLiteral("read") : QStringLiteral("written"));
                queueError(XTFtp::ErrLocalFile, failure);
            } else if (listingTooLong) {
                queueError(int(XTFtp::ErrNetworkBase) + int(CURLE_WRITE_ERROR),
                           QStringLiteral("The listing is longer than %1 bytes").arg(XTFtp::MaxListingBytes));
            } else if (const QString ended = endedText(rc); !ended.isEmpty()) {
                // A silent or vanished server: whatever it refused before
                // (a refused EPSV before PASV) is not what ended the command.
                failure = ended;
                queueError(int(XTFtp::ErrNetworkBase) + int(rc == CURLE_OK ? CURLE_OPERATION_TIMEDOUT : rc), ended);
            } else {
                // The refusal: the first of a quoted command list; otherwise the
                // last reply (a refused EPSV before PASV is no failure).
                const int c = kind == Kind::Quote ? errorCode : lastCode >= 400 ? lastCode : 0;
                const QString t = kind == Kind::Quote ? errorText : lastText;
                if (c) queue([o, c, t] { Q_EMIT o->OnFTPError(c, t); });
                const QString what = c ? QString::number(c) + QLatin1Char(' ') + t
                                     : errbuf[0] ? QString::fromLatin1(errbuf)
                                                 : QString::fromLatin1(curl_easy_strerror(rc));
                failure = what;
                queueError(int(XTFtp::ErrNetworkBase) + int(rc == CURLE_OK ? CURLE_QUOTE_ERROR : rc), what);
            }
        }
        if (kind == Kind::Login && good) {
            out.loggedIn = true;
            char* entry = nullptr;
            curl_easy_getinfo(easy, CURLINFO_FTP_ENTRY_PATH, &entry);
            bool utf8 = true;
            const QString path = entry ? TextUtils::ServerText(QByteArray(entry), &utf8) : QString();
            out.folder = path.startsWith(QLatin1Char('/')) && safeLine(path) ? path : QStringLiteral("/");
            if (!ascii(out.folder)) out.heard.push_back({out.folder, utf8});
            // FEAT's reply: one feature a line.
            bool featUtf8 = false;
            for (const auto& r : replies)
                if (r.first == 211)
                    for (const QString& line : r.second.split(QStringLiteral("\r\n")))
                        if (line.trimmed().section(QLatin1Char(' '), 0, 0).compare(QLatin1String("UTF8"), Qt::CaseInsensitive) == 0)
                            featUtf8 = true;
            out.utf8 = featUtf8;
            const int c = loginCode ? loginCode : 230;
            queue([o, c] { Q_EMIT o->OnLogin(c); });
        }
        if (kind == Kind::List && good) {
            // Listings are text with lines ending in CR LF; some servers end them with LF alone.
            QByteArray text;
            text.reserve(listing.size() + listing.size() / 32);
            for (qsizetype i = 0; i < listing.size(); ++i) {
                if (listing[i] == '\n' && (i == 0 || listing[i - 1] != '\r')) text += '\r';
                text += listing[i];
            }
            // Each line is read as UTF-8 when it is valid UTF-8, else as Latin-1.
            QString block;
            block.reserve(text.size());
            for (qsizetype from = 0; from < text.size();) {
                qsizetype end = text.indexOf('\n', from);
                end = end < 0 ? text.size() : end + 1;
                const QByteArray line = text.mid(from, end - from);
                bool utf8 = true;
                const QString decoded = TextUtils::ServerText(line, &utf8);
                if (!ascii(decoded)) out.heard.push_back({decoded.trimmed(), utf8});
                block += decoded;
                from = end;
            }
            const int c = lastCode;
            queue([o, block, c] { Q_EMIT o->OnDirList(block, true, c); });
        }
        if (kind == Kind::Retr || kind == Kind::Stor) {
            curl_off_t n = 0, t = 0;
            if (kind == Kind::Stor) {
                curl_easy_getinfo(easy, CURLINFO_SIZE_UPLOAD_T, &n);
                t = total;
            } else {
                curl_easy_getinfo(easy, CURLINFO_SIZE_DOWNLOAD_T, &n);
                curl_easy_getinfo(easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &t);
            }
            if (n < done) n = done;
            if (t < 0) t = 0;
            const QString v = job.verb;
            const qint64 fileSize = t, bytes = n;
            if (aborted && failure.isEmpty()) failure = QStringLiteral("The transfer was stopped");
            queue([o, good, failure] { Q_EMIT o->OnTransferEnded(good, failure); });
            queue([o, fileSize, bytes, v] { Q_EMIT o->OnAsyncEvent(fileSize, bytes, v, true); });
        }
        file.reset();
        if (kind == Kind::Quote && good &&
            (job.verb == QLatin1String("CWD") || job.verb == QLatin1String("CDUP") || job.verb == QLatin1String("PWD"))) {
            out.folder = folderFromReply();
            if (!ascii(out.folder)) out.heard.push_back({out.folder, lastUtf8});
        }
        if (kind == Kind::Size && good) {
            for (const auto& r : replies)
                if (r.first == 213) {
                    curl_off_t n = -1;
                    curl_easy_getinfo(easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &n);
                    out.size = n;
                }
        }
        // libcurl takes a 550 to SIZE (and only that) for a file that does not exist.
        if (kind == Kind::Size && !aborted && rc == CURLE_REMOTE_FILE_NOT_FOUND) out.size = XTFtp::NoSuchFile;
        out.good = good;
        out.failure = failure;
        out.answers = std::move(answers);
        answers.clear();
        job.password.fill(0);
        job.password.clear();
        return out;
    }

    // The folder named by the last 257 reply of the command just run; empty
    // when none fits. The folder goes back to the server in later commands:
    // it must be absolute and hold no line break.
    QString folderFromReply() const {
        for (qsizetype i = replies.size() - 1; i >= 0; --i)
            if (replies[i].first == 257) {
                QString path;
                if (parse257(replies[i].second, path) && path.startsWith(QLatin1Char('/')) && safeLine(path)) return path;
                return QString();
            }
        return QString();
    }
};

struct XTFtp::Impl {
    using Kind = Wire::Kind;

    explicit Impl(XTFtp* owner) : q(owner), loop(QStringLiteral("ftp")), wire(owner) {
        // A command past its time limit loses its connections, which ends
        // whatever libcurl waits for.
        watchTimer.setInterval(ExchangeWatch::PollMs);
        QObject::connect(&watchTimer, &QTimer::timeout, q, [this] {
            if (!running) watchTimer.stop();
            else if (wire.watch.overdue()) loop.shutdownSockets();
        });
        loop.setBeforeClose([this](curl_socket_t s) { wire.closing(s); });
        wire.raise = [this](quint64 serial, std::function<void()> f) {
            QMetaObject::invokeMethod(q, [this, serial, f = std::move(f)] {
                if (running && this->serial == serial) f();
            }, Qt::QueuedConnection);
        };
    }

    ~Impl() {
        for (Waiter* w : waiters) w->loop.quit();
        closeLink();
        loop.setBeforeClose({});
    }

    XTFtp* q;
    CurlLoop loop;
    Wire wire;  // touched on the loop's thread only, or while no command runs there
    QTimer watchTimer;

    // The session, as Connect opened it.
    bool session = false;
    QString host;
    int port = 21;
    QByteArray user, password;
    QString cwd = QStringLiteral("/");
    // Names go back to the server as the bytes they came as: the lines and
    // folders heard with other than ASCII, newest last. Names typed by the
    // user go out as UTF-8 when the server lists UTF8 among its features.
    std::deque<HeardText> heard;
    bool serverUtf8 = false;

    // The running command.
    bool running = false;
    quint64 serial = 0;  // of the running (or last) command

    // A command's end, waiting to be taken on this thread.
    std::mutex readyMutex;
    std::optional<Wire::Outcome> ready;

    // Events raised at once, outside any command.
    std::deque<std::function<void()>> pending;

    // Calls waiting for their command, innermost last.
    struct Waiter {
        quint64 serial = 0;
        bool done = false;
        bool ok = false;
        qint64 size = -1;
        std::vector<std::pair<int, QString>> answers;
        QString failure;
        QEventLoop loop;
    };
    std::vector<Waiter*> waiters;

    // ---- events ----

    void deliver() {
        QPointer<XTFtp> alive(q);
        while (alive && !pending.empty()) {
            std::function<void()> f = std::move(pending.front());
            pending.pop_front();
            f();
        }
    }

    // Refuses a call at once: Error, and nothing sent.
    bool refuse(int number, const QString& description) {
        XTFtp* o = q;
        pending.push_back([o, number, description] {
            bool cancel = false;
            Q_EMIT o->Error(number, description, &cancel);
        });
        deliver();
        return false;
    }

    // ---- paths and addresses ----

    QString absolute(const QString& path) const {
        if (path.startsWith(QLatin1Char('/'))) return path;
        if (path.isEmpty()) return cwd;
        return cwd.endsWith(QLatin1Char('/')) ? cwd + path : cwd + QLatin1Char('/') + path;
    }

    // The heard text that holds name as a whole name: after a blank, a "/" or
    // at the start, and before the end, a "/" or a link's " -> ".
    const HeardText* heardName(const QString& name) const {
        for (auto it = heard.rbegin(); it != heard.rend(); ++it) {
            const QString& t = it->text;
            for (qsizetype i = t.indexOf(name); i >= 0; i = t.indexOf(name, i + 1)) {
                const qsizetype end = i + name.size();
                const bool before = i == 0 || t[i - 1] == QLatin1Char(' ') || t[i - 1] == QLatin1Char('/');
                const bool after = end == t.size() || t[end] == QLatin1Char('/') ||
                                   QStringView(t).mid(end).startsWith(QLatin1String(" -> "));
                if (before && after) return &*it;
            }
        }
        return nullptr;
    }

    // The bytes of one name or path for the server.
    QByteArray encode(const QString& path) const {
        QByteArray out;
        const QStringList parts = path.split(QLatin1Char('/'));
        for (qsizetype i = 0; i < parts.size(); ++i) {
            if (i) out += '/';
            const QString& part = parts[i];
            if (ascii(part)) {
                out += part.toLatin1();
                continue;
            }
            const HeardText* h = heardName(part);
            const bool utf8 = h ? h->utf8 : (serverUtf8 || !sendable(part));
            out += utf8 ? part.toUtf8() : part.toLatin1();
        }
        return out;
    }

    // A name or path that can go to the server as given.
    bool encodable(const QString& path) const {
        if (!safeLine(path)) return false;
        if (serverUtf8 || sendable(path)) return true;
        for (const QString& part : path.split(QLatin1Char('/')))
            if (!sendable(part) && !heardName(part)) return false;
        return true;
    }

    void hear(std::vector<HeardText>& texts) {
        for (HeardText& h : texts) heard.push_back(std::move(h));
        constexpr size_t kKept = 20000;
        while (heard.size() > kKept) heard.pop_front();
    }

    QByteArray base() const { return "ftp://" + host.toLatin1() + ':' + QByteArray::number(port) + '/'; }

    // An absolute path as a URL that libcurl reaches with one CWD of its
    // folder ("%2F" makes the path absolute); folders end with "/".
    QByteArray url(const QString& abs, bool folder) const {
        QByteArray out = base() + "%2F";
        const QStringList parts = abs.split(QLatin1Char('/'), Qt::SkipEmptyParts);
        for (qsizetype i = 0; i < parts.size(); ++i) {
            if (i) out += '/';
            out += encode(parts[i]).toPercentEncoding();
        }
        if (folder && !parts.isEmpty()) out += '/';
        return out;
    }

    static QString fileNameOf(const QString& abs) { return abs.section(QLatin1Char('/'), -1); }

    // ---- running commands ----

    // Hands a command to the network thread; its end comes back as an Outcome.
    bool start(Kind k, const QString& v, const QByteArray& target, const QList<QByteArray>& commands,
               const QString& localPath = QString(), bool each = false) {
        Wire::Job job;
        job.serial = ++serial;
        job.kind = k;
        job.verb = v;
        job.target = target;
        job.port = port;
        job.commands = commands;
        job.timeOut = q->TimeOut;
        job.fileType = q->FileType;
        job.user = user;
        job.password = password;
        job.localPath = localPath;
        job.each = each;
        running = true;
        {
            std::lock_guard<std::mutex> lock(readyMutex);
            ready.reset();
        }
        wire.watch.begin(job.timeOut);
        watchTimer.start();
        loop.post([this, job] { begin(job); });
        return true;
    }

    // On the network thread.
    void begin(const Wire::Job& job) {
        if (wire.abandoned.load() == job.serial) return;
        const bool prepared = wire.prepare(job);
        wire.active = true;
        if (!prepared || !loop.start(wire.easy, [this](CURLcode rc) { ended(rc); },
                                     [this](bool first) {
                                         if (first) wire.newConnection();
                                     }))
            ended(CURLE_FAILED_INIT);
    }

    // On the network thread: the command is over.
    void ended(CURLcode rc) {
        const bool given = wire.abandoned.load() == wire.job.serial;
        // libcurl asks SIZE before RETR and takes a refusal (common in ASCII
        // mode) for a missing file; the file is then fetched with its size
        // unknown. A file that really is missing is refused by RETR itself.
        if (!given && rc == CURLE_REMOTE_FILE_NOT_FOUND && wire.job.kind == Kind::Retr && wire.sizeRefused &&
            !wire.job.sizeUnknown && !wire.file) {
            Wire::Job again = wire.job;
            again.sizeUnknown = true;
            loop.post([this, again] { begin(again); });
            return;
        }
        Wire::Outcome out = wire.finish(rc, given);
        {
            std::lock_guard<std::mutex> lock(readyMutex);
            ready = std::move(out);
        }
        // A command given up is ended by the session itself, which takes this.
        if (!given) QMetaObject::invokeMethod(q, [this] { takeReady(); }, Qt::QueuedConnection);
    }

    void takeReady() {
        std::optional<Wire::Outcome> out;
        {
            std::lock_guard<std::mutex> lock(readyMutex);
            out.swap(ready);
        }
        if (out) apply(*out);
    }

    // Ends the running command on this thread: what the waiting call needs is
    // given to it first (an event handler may run another command before that
    // call wakes), then the command's events are raised.
    void apply(Wire::Outcome& out) {
        if (!running || out.serial != serial) return;
        running = false;
        if (out.loggedIn) session = true;
        if (out.utf8) serverUtf8 = *out.utf8;
        hear(out.heard);
        if (!out.folder.isEmpty()) cwd = out.folder;
        for (Waiter* w : waiters)
            if (w->serial == out.serial) {
                w->done = true;
                w->ok = out.good;
                w->size = out.size;
                w->answers = out.answers;
                w->failure = out.failure;
                w->loop.quit();
            }
        for (auto& f : out.events) pending.push_back(std::move(f));
        deliver();
    }

    // Waits for the running command, letting window messages run. False when
    // it failed or was stopped, or when the control went away meanwhile (the
    // caller then touches nothing).
    bool wait(bool& gone, qint64* size = nullptr, std::vector<std::pair<int, QString>>* answers = nullptr,
              QString* failure = nullptr) {
        QPointer<XTFtp> alive(q);
        gone = false;
        Waiter w;
        w.serial = serial;
        if (!running) return false;
        waiters.push_back(&w);
        while (!w.done) {
            w.loop.exec();
            if (!alive) {
                gone = true;
                return false;
            }
        }
        waiters.erase(std::find(waiters.begin(), waiters.end(), &w));
        if (size) *size = w.size;
        if (answers) *answers = std::move(w.answers);
        if (failure) *failure = w.failure;
        return w.ok;
    }

    // Stops the running command at once. A transfer still ends with its one
    // completion event. libcurl drops the control connection of a command
    // ended this way.
    bool abortRunning() {
        if (!running) return false;
        const quint64 given = serial;
        wire.abandoned.store(given);
        loop.shutdownSockets();  // ends any wait of libcurl's at once
        std::optional<Wire::Outcome> out;
        loop.call([this, given, &out] {
            if (wire.active && wire.job.serial == given) {
                loop.stop(wire.easy);
                out = wire.finish(CURLE_ABORTED_BY_CALLBACK, true);
            }
        });
        {
            std::lock_guard<std::mutex> lock(readyMutex);
            if (!out && ready && ready->serial == given) out.swap(ready);  // it ended just before
            ready.reset();
        }
        if (out) {
            apply(*out);
        } else {
            // It never reached libcurl: it ends as given up.
            running = false;
            for (Waiter* w : waiters)
                if (w->serial == given) {
                    w->done = true;
                    w->loop.quit();
                }
        }
        return true;
    }

    // Closes the connections without a word to the server.
    void closeLink() {
        wire.abandoned.store(serial);
        loop.shutdownSockets();
        loop.call([this] {
            loop.stop(wire.easy);
            wire.active = false;
            loop.forgetConnections();
        });
        running = false;
        std::lock_guard<std::mutex> lock(readyMutex);
        ready.reset();
    }

    bool connectionOpen() const { return loop.hasSockets(); }

    // Checks common to the commands of an open session.
    bool sessionReady() {
        if (running) return refuse(ErrBusy, QStringLiteral("Another command is running"));
        if (!session) return refuse(ErrNotConnected, QStringLiteral("Not connected"));
        return true;
    }

    bool checkName(const QString& name) {
        if (name.isEmpty()) return refuse(ErrInvalidArgument, QStringLiteral("No remote name was given"));
        if (!encodable(name)) return refuse(ErrInvalidArgument, QStringLiteral("The remote name cannot be sent to the server"));
        return true;
    }

    // One or more commands on the session's control connection, waited for.
    bool quoteCommands(const QString& v, const QList<QByteArray>& commands, bool& gone) {
        gone = false;
        if (!start(Kind::Quote, v, base(), commands)) return false;
        return wait(gone);
    }
};

XTFtp::XTFtp(QObject* parent) : QObject(parent), d(std::make_unique<Impl>(this)) {}

XTFtp::~XTFtp() = default;

bool XTFtp::Connected() const { return d->session && (d->running || d->connectionOpen()); }

bool XTFtp::Connect() {
    if (d->running) return d->refuse(ErrBusy, QStringLiteral("Another command is running"));
    HostPort hp;
    if (!ReadHostPort(RemoteHost, 21, &hp)) return d->refuse(ErrInvalidArgument, QStringLiteral("The host name is not valid"));
    if (!sendable(UserName) || !sendable(PassWord))
        return d->refuse(ErrInvalidArgument, QStringLiteral("The user name or password cannot be sent to the server"));
    if (!safeLine(InitDir)) return d->refuse(ErrInvalidArgument, QStringLiteral("The start folder cannot be sent to the server"));
    d->closeLink();
    d->session = false;
    d->host = hp.urlHost();
    d->port = hp.port;
    d->user = UserName.toLatin1();
    d->password = PassWord.toLatin1();
    d->cwd = QStringLiteral("/");
    d->serverUtf8 = false;
    // FEAT tells whether the server takes UTF-8 names; OPTS UTF8 ON asks for
    // them (a refusal changes nothing: some servers speak UTF-8 regardless).
    if (!d->start(Impl::Kind::Login, QStringLiteral("CONNECT"), d->base(),
                  {QByteArrayLiteral("FEAT"), QByteArrayLiteral("OPTS UTF8 ON")}))
        return false;
    bool gone = false;
    d->wait(gone);
    if (gone) return false;
    if (!d->session) {
        d->closeLink();
        return false;
    }
    if (!InitDir.isEmpty()) {
        CWD(InitDir);  // a start folder that cannot be entered is reported; the session stays open
    }
    return Connected();
}

bool XTFtp::CWD(const QString& path) {
    if (!d->sessionReady() || !d->checkName(path)) return false;
    bool gone = false;
    return d->quoteCommands(QStringLiteral("CWD"), {"CWD " + d->encode(d->absolute(path)), QByteArrayLiteral("PWD")},
                            gone);
}

bool XTFtp::CDUP() {
    if (!d->sessionReady()) return false;
    bool gone = false;
    return d->quoteCommands(QStringLiteral("CDUP"),
                            {"CWD " + d->encode(d->cwd), QByteArrayLiteral("CDUP"), QByteArrayLiteral("PWD")}, gone);
}

QString XTFtp::PWD() {
    if (!d->sessionReady()) return QString();
    bool gone = false;
    const bool ok = d->quoteCommands(QStringLiteral("PWD"), {"CWD " + d->encode(d->cwd), QByteArrayLiteral("PWD")}, gone);
    if (gone || !ok) return QString();
    return d->cwd;
}

bool XTFtp::DELE(const QString& path) {
    if (!d->sessionReady() || !d->checkName(path)) return false;
    bool gone = false;
    return d->quoteCommands(QStringLiteral("DELE"), {"DELE " + d->encode(d->absolute(path))}, gone);
}

int XTFtp::DELE(const QStringList& paths, QStringList& refusals, bool& brokeOff) {
    refusals.clear();
    brokeOff = false;
    if (paths.isEmpty() || !d->sessionReady()) return 0;
    // The run stops before a path that cannot be sent: DELE alone reports it.
    QList<QByteArray> commands;
    for (const QString& path : paths) {
        if (path.isEmpty() || !d->encodable(path)) break;
        commands << "DELE " + d->encode(d->absolute(path));
    }
    if (commands.isEmpty() || !d->start(Impl::Kind::Quote, QStringLiteral("DELE"), d->base(), commands, QString(), true))
        return 0;
    bool gone = false;
    std::vector<std::pair<int, QString>> answers;
    QString failure;
    const bool ok = d->wait(gone, nullptr, &answers, &failure);
    if (gone) return 0;
    const qsizetype heard = std::min<qsizetype>(qsizetype(answers.size()), commands.size());
    for (qsizetype i = 0; i < heard; ++i) {
        const auto& [code, text] = answers[size_t(i)];
        refusals << (code >= 400 ? QString::number(code) + QLatin1Char(' ') + text : QString());
    }
    // What ended the run ended the DELE that waited for its reply.
    if (heard < commands.size() && !ok) {
        brokeOff = true;
        refusals << failure;
    }
    return int(refusals.size());
}

bool XTFtp::MKD(const QString& path) {
    if (!d->sessionReady() || !d->checkName(path)) return false;
    bool gone = false;
    return d->quoteCommands(QStringLiteral("MKD"), {"MKD " + d->encode(d->absolute(path))}, gone);
}

bool XTFtp::RMD(const QString& path) {
    if (!d->sessionReady() || !d->checkName(path)) return false;
    bool gone = false;
    return d->quoteCommands(QStringLiteral("RMD"), {"RMD " + d->encode(d->absolute(path))}, gone);
}

bool XTFtp::RNFR(const QString& oldPath, const QString& newPath) {
    if (!d->sessionReady() || !d->checkName(oldPath) || !d->checkName(newPath)) return false;
    bool gone = false;
    return d->quoteCommands(QStringLiteral("RNFR"),
                            {"RNFR " + d->encode(d->absolute(oldPath)), "RNTO " + d->encode(d->absolute(newPath))},
                            gone);
}

qint64 XTFtp::SIZE(const QString& path) {
    if (!d->sessionReady() || !d->checkName(path)) return -1;
    const QString abs = d->absolute(path);
    if (abs.endsWith(QLatin1Char('/'))) {
        d->refuse(ErrInvalidArgument, QStringLiteral("No remote file name was given"));
        return -1;
    }
    if (!d->start(Impl::Kind::Size, QStringLiteral("SIZE"), d->url(abs, false), {})) return -1;
    bool gone = false;
    qint64 size = -1;
    const bool ok = d->wait(gone, &size);
    return ok || size == NoSuchFile ? size : -1;
}

bool XTFtp::LIST(const QString& path) {
    if (!d->sessionReady()) return false;
    if (!path.isEmpty() && !d->checkName(path)) return false;
    if (!d->start(Impl::Kind::List, QStringLiteral("LIST"), d->url(d->absolute(path), true), {}))
        return false;
    bool gone = false;
    return d->wait(gone);
}

bool XTFtp::RETR() {
    if (!d->sessionReady() || !d->checkName(RemoteFile)) return false;
    const QString abs = d->absolute(RemoteFile);
    if (abs.endsWith(QLatin1Char('/')) || Impl::fileNameOf(abs).isEmpty())
        return d->refuse(ErrInvalidArgument, QStringLiteral("No remote file name was given"));
    if (LocalFile.isEmpty()) return d->refuse(ErrLocalFile, QStringLiteral("No local file name was given"));
    // The local file is opened when the first byte arrives, so a download that
    // the server refuses leaves it as it was.
    if (!d->start(Impl::Kind::Retr, QStringLiteral("RETR"), d->url(abs, false), {}, LocalFile)) return false;
    if (AsyncMode) return true;
    bool gone = false;
    return d->wait(gone);
}

bool XTFtp::STOR(const QString& localFile, const QString& remoteFile) {
    const QString local = localFile.isEmpty() ? LocalFile : localFile;
    const QString remote = remoteFile.isEmpty() ? RemoteFile : remoteFile;
    if (!d->sessionReady() || !d->checkName(remote)) return false;
    const QString abs = d->absolute(remote);
    if (abs.endsWith(QLatin1Char('/')) || Impl::fileNameOf(abs).isEmpty())
        return d->refuse(ErrInvalidArgument, QStringLiteral("No remote file name was given"));
    QFile f(local);
    if (local.isEmpty() || QFileInfo(local).isDir() || !f.open(QIODevice::ReadOnly))
        return d->refuse(ErrLocalFile, QStringLiteral("The local file '%1' cannot be read").arg(local));
    f.close();
    if (!d->start(Impl::Kind::Stor, QStringLiteral("STOR"), d->url(abs, false), {}, local)) return false;
    if (AsyncMode) return true;
    bool gone = false;
    return d->wait(gone);
}

bool XTFtp::ABOR() {
    if (!d->abortRunning()) return false;
    d->deliver();
    return true;
}

bool XTFtp::QUIT() {
    if (d->running) d->abortRunning();
    bool ok = true;
    if (d->session && d->connectionOpen()) {
        bool gone = false;
        ok = d->quoteCommands(QStringLiteral("QUIT"), {QByteArrayLiteral("QUIT")}, gone);
        if (gone) return false;
    }
    d->closeLink();
    d->session = false;
    d->deliver();
    return ok;
}

void XTFtp::LocalClose() {
    if (d->running) d->abortRunning();
    d->closeLink();
    d->session = false;
    d->deliver();
}
