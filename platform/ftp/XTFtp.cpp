#include "XTFtp.h"

#include "HostPort.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QPointer>
#include <QSocketNotifier>
#include <QStringList>
#include <QTimer>

#include <curl/curl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <deque>
#include <functional>
#include <mutex>
#include <set>
#include <unordered_map>
#include <utility>
#include <vector>

namespace {

void globalInit() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// A text that may go into a command line: no CR, LF or NUL, and every
// character has a single-byte (Latin-1) form, so what is sent is what was given.
bool sendable(const QString& s) {
    for (QChar c : s)
        if (c == QLatin1Char('\r') || c == QLatin1Char('\n') || c.unicode() == 0 || c.unicode() > 0xFF) return false;
    return true;
}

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

struct XTFtp::Impl {
    enum class Kind { Login, Quote, Size, List, Retr, Stor };

    explicit Impl(XTFtp* owner) : q(owner) {
        globalInit();
        easy = curl_easy_init();
        newMulti();
        curlTimer.setSingleShot(true);
        QObject::connect(&curlTimer, &QTimer::timeout, q, [this] { action(CURL_SOCKET_TIMEOUT, 0); });
        kickTimer.setSingleShot(true);
        QObject::connect(&kickTimer, &QTimer::timeout, q, [this] { action(CURL_SOCKET_TIMEOUT, 0, true); });
    }

    ~Impl() {
        for (Waiter* w : waiters) w->loop.quit();
        if (running) {
            curl_multi_remove_handle(multi, easy);
            running = false;
        }
        closeLink();
        curl_multi_cleanup(multi);
        multi = nullptr;
        curl_easy_cleanup(easy);
        if (quote) curl_slist_free_all(quote);
    }

    XTFtp* q;
    CURLM* multi = nullptr;
    CURL* easy = nullptr;
    QTimer curlTimer;
    QTimer kickTimer;
    struct Watch {
        QSocketNotifier* rd = nullptr;
        QSocketNotifier* wr = nullptr;
    };
    std::unordered_map<curl_socket_t, Watch> watches;
    std::set<curl_socket_t> sockets;  // open sockets: the control connection and any data connection

    // The session, as Connect opened it.
    bool session = false;
    QString host;
    int port = 21;
    QByteArray user, password;
    QString cwd = QStringLiteral("/");

    // Events waiting to be raised, outside libcurl's calls.
    std::deque<std::function<void()>> pending;

    // Replies of the server.
    QString verb;  // the command the next reply answers; empty: the greeting
    bool outAtLineStart = true;
    QByteArray inLine;
    int multiCode = 0;
    QByteArray multiText;
    int lastCode = 0;
    QString lastText;
    int errorCode = 0;  // the first refusal of the running command
    QString errorText;
    int loginCode = 0;
    QList<std::pair<int, QString>> replies;  // of the running command

    // The running command.
    bool running = false;
    bool aborted = false;
    Kind kind = Kind::Quote;
    QString jobVerb;
    curl_slist* quote = nullptr;
    char errbuf[CURL_ERROR_SIZE] = {};
    QByteArray listing;
    std::unique_ptr<QFile> file;
    QString localPath;
    bool localFailed = false;
    qint64 total = 0, done = 0, reported = 0;
    QElapsedTimer progressClock;
    quint64 serial = 0;  // of the running (or last) command
    CURLcode result = CURLE_OK;

    // Calls waiting for their command, innermost last.
    struct Waiter {
        quint64 serial = 0;
        bool done = false;
        bool ok = false;
        qint64 size = -1;
        QEventLoop loop;
    };
    std::vector<Waiter*> waiters;

    // ---- events ----

    void queue(std::function<void()> f) { pending.push_back(std::move(f)); }

    void deliver() {
        QPointer<XTFtp> alive(q);
        while (alive && !pending.empty()) {
            std::function<void()> f = std::move(pending.front());
            pending.pop_front();
            f();
        }
    }

    void queueError(int number, const QString& description) {
        XTFtp* o = q;
        queue([o, number, description] {
            bool cancel = false;
            Q_EMIT o->Error(number, description, &cancel);
        });
    }

    // Refuses a call at once: Error, and nothing sent.
    bool refuse(int number, const QString& description) {
        queueError(number, description);
        deliver();
        return false;
    }

    // ---- libcurl on the Qt event loop ----

    void newMulti() {
        multi = curl_multi_init();
        curl_multi_setopt(multi, CURLMOPT_SOCKETFUNCTION, &Impl::socketCb);
        curl_multi_setopt(multi, CURLMOPT_SOCKETDATA, this);
        curl_multi_setopt(multi, CURLMOPT_TIMERFUNCTION, &Impl::timerCb);
        curl_multi_setopt(multi, CURLMOPT_TIMERDATA, this);
    }

    static void retire(QSocketNotifier*& n) {
        if (!n) return;
        // libcurl may ask for this from inside the notifier's own signal.
        n->setEnabled(false);
        QObject::disconnect(n, nullptr, nullptr, nullptr);
        n->deleteLater();
        n = nullptr;
    }

    static int socketCb(CURL*, curl_socket_t s, int what, void* userp, void*) {
        auto* self = static_cast<Impl*>(userp);
        if (what == CURL_POLL_REMOVE) {
            auto it = self->watches.find(s);
            if (it != self->watches.end()) {
                retire(it->second.rd);
                retire(it->second.wr);
                self->watches.erase(it);
            }
            return 0;
        }
        Watch& w = self->watches[s];
        const bool wantRead = what == CURL_POLL_IN || what == CURL_POLL_INOUT;
        const bool wantWrite = what == CURL_POLL_OUT || what == CURL_POLL_INOUT;
        if (wantRead && !w.rd) {
            w.rd = new QSocketNotifier(s, QSocketNotifier::Read, self->q);
            QObject::connect(w.rd, &QSocketNotifier::activated, self->q,
                             [self, s] { self->action(s, CURL_CSELECT_IN); });
        }
        if (wantWrite && !w.wr) {
            w.wr = new QSocketNotifier(s, QSocketNotifier::Write, self->q);
            QObject::connect(w.wr, &QSocketNotifier::activated, self->q,
                             [self, s] { self->action(s, CURL_CSELECT_OUT); });
        }
        if (w.rd) w.rd->setEnabled(wantRead);
        if (w.wr) w.wr->setEnabled(wantWrite);
        return 0;
    }

    static int timerCb(CURLM*, long ms, void* userp) {
        auto* self = static_cast<Impl*>(userp);
        if (ms < 0)
            self->curlTimer.stop();
        else
            self->curlTimer.start(static_cast<int>(ms));
        return 0;
    }

    // Runs libcurl for a socket event or a time-out (CURL_SOCKET_TIMEOUT);
    // `all` runs the command whatever it waits for.
    void action(curl_socket_t s, int ev, bool all = false) {
        int still = 0;
        if (all) {
            // One command per multi handle: running them all costs no more.
QT_WARNING_PUSH
QT_WARNING_DISABLE_DEPRECATED
            curl_multi_socket_all(multi, &still);
QT_WARNING_POP
        } else {
            curl_multi_socket_action(multi, s, ev, &still);
        }
        int left = 0;
        while (CURLMsg* m = curl_multi_info_read(multi, &left))
            if (m->msg == CURLMSG_DONE && m->easy_handle == easy && running) finish(m->data.result);
        // libcurl 7.88 can leave a passive data connection that it has not
        // started yet with no socket to watch and only its connect time-out
        // to wake it; such a command is run again shortly.
        if (running && !watching()) {
            if (!kickTimer.isActive()) kickTimer.start(5);
        } else {
            kickTimer.stop();
        }
        deliver();
    }

    bool watching() const {
        for (const auto& [s, w] : watches)
            if ((w.rd && w.rd->isEnabled()) || (w.wr && w.wr->isEnabled())) return true;
        return false;
    }

    static curl_socket_t openSocketCb(void* p, curlsocktype, struct curl_sockaddr* a) {
        auto* self = static_cast<Impl*>(p);
        const int fd = ::socket(a->family, a->socktype | SOCK_CLOEXEC, a->protocol);
        if (fd < 0) return CURL_SOCKET_BAD;
        // The first socket of a session is a new control connection: its
        // first reply is the server's greeting.
        if (self->sockets.empty()) {
            self->verb.clear();
            self->outAtLineStart = true;
            self->inLine.clear();
            self->multiCode = 0;
        }
        self->sockets.insert(fd);
        return fd;
    }

    static int closeSocketCb(void* p, curl_socket_t fd) {
        auto* self = static_cast<Impl*>(p);
        self->sockets.erase(fd);
        // A closed socket is watched no more: its number may come back for the next one.
        auto it = self->watches.find(fd);
        if (it != self->watches.end()) {
            retire(it->second.rd);
            retire(it->second.wr);
            self->watches.erase(it);
        }
        return ::close(fd);
    }

    // Commands sent and replies received. Only the command's verb is kept:
    // arguments (the password among them) never leave this function.
    static int debugCb(CURL*, curl_infotype type, char* data, size_t size, void* p) {
        auto* self = static_cast<Impl*>(p);
        if (type == CURLINFO_HEADER_OUT) {
            if (self->outAtLineStart && size > 0) {
                size_t n = 0;
                while (n < size && data[n] != ' ' && data[n] != '\r' && data[n] != '\n') ++n;
                self->verb = QString::fromLatin1(data, static_cast<qsizetype>(n)).toUpper();
            }
            self->outAtLineStart = size > 0 && data[size - 1] == '\n';
        } else if (type == CURLINFO_HEADER_IN) {
            self->inLine.append(data, static_cast<qsizetype>(size));
            qsizetype nl;
            while ((nl = self->inLine.indexOf('\n')) >= 0) {
                QByteArray line = self->inLine.left(nl);
                self->inLine.remove(0, nl + 1);
                if (line.endsWith('\r')) line.chop(1);
                self->replyLine(line);
            }
        }
        return 0;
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
        const QString t = QString::fromLatin1(text);
        lastCode = code;
        lastText = t;
        if (code >= 400 && !errorCode) {
            errorCode = code;
            errorText = t;
        }
        replies.append({code, t});
        if ((v == QLatin1String("USER") || v == QLatin1String("PASS")) && code >= 200 && code < 300) loginCode = code;
        XTFtp* o = q;
        queue([o, code, v, t] { Q_EMIT o->OnHostResponse(code, v, t); });
    }

    static size_t writeCb(char* ptr, size_t size, size_t nmemb, void* p) {
        auto* self = static_cast<Impl*>(p);
        const size_t n = size * nmemb;
        if (self->kind == Kind::List) {
            self->listing.append(ptr, static_cast<qsizetype>(n));
        } else if (self->kind == Kind::Retr) {
            if (!self->file && !self->openLocalForWrite()) return 0;
            if (self->file->write(ptr, static_cast<qint64>(n)) != static_cast<qint64>(n)) {
                self->localFailed = true;
                return 0;
            }
        }
        return n;
    }

    static size_t readCb(char* buf, size_t size, size_t nitems, void* p) {
        auto* self = static_cast<Impl*>(p);
        if (!self->file) return 0;
        const qint64 n = self->file->read(buf, static_cast<qint64>(size * nitems));
        if (n < 0) {
            self->localFailed = true;
            return CURL_READFUNC_ABORT;
        }
        return static_cast<size_t>(n);
    }

    static int progressCb(void* p, curl_off_t dltotal, curl_off_t dlnow, curl_off_t ultotal, curl_off_t ulnow) {
        auto* self = static_cast<Impl*>(p);
        const bool up = self->kind == Kind::Stor;
        self->total = up ? ultotal : dltotal;
        self->done = up ? ulnow : dlnow;
        // Reports only grow, and come at most about ten times a second.
        if (self->done > self->reported && (self->reported == 0 || self->progressClock.elapsed() >= 100)) {
            self->reported = self->done;
            self->progressClock.restart();
            XTFtp* o = self->q;
            const qint64 t = self->total > 0 ? self->total : 0, n = self->done;
            const QString v = self->jobVerb;
            self->queue([o, t, n, v] { Q_EMIT o->OnAsyncEvent(t, n, v, false); });
        }
        return 0;
    }

    bool openLocalForWrite() {
        file = std::make_unique<QFile>(localPath);
        if (!file->open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            file.reset();
            localFailed = true;
            return false;
        }
        return true;
    }

    // ---- paths and addresses ----

    QString absolute(const QString& path) const {
        if (path.startsWith(QLatin1Char('/'))) return path;
        if (path.isEmpty()) return cwd;
        return cwd.endsWith(QLatin1Char('/')) ? cwd + path : cwd + QLatin1Char('/') + path;
    }

    QByteArray base() const { return "ftp://" + host.toLatin1() + ':' + QByteArray::number(port) + '/'; }

    // An absolute path as a URL that libcurl reaches with one CWD of its
    // folder ("%2F" makes the path absolute); folders end with "/".
    QByteArray url(const QString& abs, bool folder) const {
        QByteArray out = base() + "%2F";
        const QStringList parts = abs.split(QLatin1Char('/'), Qt::SkipEmptyParts);
        for (qsizetype i = 0; i < parts.size(); ++i) {
            if (i) out += '/';
            out += parts[i].toLatin1().toPercentEncoding();
        }
        if (folder && !parts.isEmpty()) out += '/';
        return out;
    }

    static QString fileNameOf(const QString& abs) { return abs.section(QLatin1Char('/'), -1); }

    // ---- running commands ----

    bool start(Kind k, const QString& v, const QByteArray& target, const QList<QByteArray>& commands, int timeOut,
               int fileType) {
        curl_easy_reset(easy);
        if (quote) {
            curl_slist_free_all(quote);
            quote = nullptr;
        }
        // "*": a refused command does not make libcurl drop the control
        // connection; the replies tell whether the command worked.
        for (const QByteArray& c : commands) quote = curl_slist_append(quote, ("*" + c).constData());
        kind = k;
        jobVerb = v;
        aborted = false;
        localFailed = false;
        listing.clear();
        replies.clear();
        lastCode = 0;
        lastText.clear();
        errorCode = 0;
        errorText.clear();
        loginCode = 0;
        total = done = reported = 0;
        errbuf[0] = 0;
        result = CURLE_OK;

        curl_easy_setopt(easy, CURLOPT_URL, target.constData());
        curl_easy_setopt(easy, CURLOPT_USERNAME, user.constData());
        curl_easy_setopt(easy, CURLOPT_PASSWORD, password.constData());
        curl_easy_setopt(easy, CURLOPT_NETRC, static_cast<long>(CURL_NETRC_IGNORED));
        curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, errbuf);
        curl_easy_setopt(easy, CURLOPT_PATH_AS_IS, 1L);
        curl_easy_setopt(easy, CURLOPT_FTP_FILEMETHOD, static_cast<long>(CURLFTPMETHOD_SINGLECWD));
        // Passive mode; the data connection goes to the control connection's
        // address whatever address the server's passive reply names. This is
        // libcurl's default; it is set here so that no command runs without it.
        if (curl_easy_setopt(easy, CURLOPT_FTP_SKIP_PASV_IP, 1L) != CURLE_OK ||
            curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "ftp") != CURLE_OK) {
            file.reset();
            return refuse(int(ErrNetworkBase) + int(CURLE_FAILED_INIT), QStringLiteral("The command could not be started"));
        }
        // Keep the control connection between commands for as long as the server does.
        curl_easy_setopt(easy, CURLOPT_MAXAGE_CONN, 7L * 24 * 3600);
        curl_easy_setopt(easy, CURLOPT_TRANSFERTEXT, fileType == 0 ? 1L : 0L);
        curl_easy_setopt(easy, CURLOPT_OPENSOCKETFUNCTION, &Impl::openSocketCb);
        curl_easy_setopt(easy, CURLOPT_OPENSOCKETDATA, this);
        curl_easy_setopt(easy, CURLOPT_CLOSESOCKETFUNCTION, &Impl::closeSocketCb);
        curl_easy_setopt(easy, CURLOPT_CLOSESOCKETDATA, this);
        curl_easy_setopt(easy, CURLOPT_VERBOSE, 1L);
        curl_easy_setopt(easy, CURLOPT_DEBUGFUNCTION, &Impl::debugCb);
        curl_easy_setopt(easy, CURLOPT_DEBUGDATA, this);
        curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &Impl::writeCb);
        curl_easy_setopt(easy, CURLOPT_WRITEDATA, this);
        curl_easy_setopt(easy, CURLOPT_BUFFERSIZE, 256L * 1024);
        if (quote) curl_easy_setopt(easy, CURLOPT_QUOTE, quote);
        if (timeOut > 0) {
            curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT, static_cast<long>(timeOut));
            curl_easy_setopt(easy, CURLOPT_SERVER_RESPONSE_TIMEOUT, static_cast<long>(timeOut));
            curl_easy_setopt(easy, CURLOPT_LOW_SPEED_LIMIT, 1L);
            curl_easy_setopt(easy, CURLOPT_LOW_SPEED_TIME, static_cast<long>(timeOut));
            if (k == Kind::Login || k == Kind::Quote || k == Kind::Size)
                curl_easy_setopt(easy, CURLOPT_TIMEOUT, static_cast<long>(timeOut));
        }
        if (k == Kind::Login || k == Kind::Quote || k == Kind::Size) curl_easy_setopt(easy, CURLOPT_NOBODY, 1L);
        if (k == Kind::Retr || k == Kind::Stor) {
            curl_easy_setopt(easy, CURLOPT_NOPROGRESS, 0L);
            curl_easy_setopt(easy, CURLOPT_XFERINFOFUNCTION, &Impl::progressCb);
            curl_easy_setopt(easy, CURLOPT_XFERINFODATA, this);
            progressClock.start();
        }
        if (k == Kind::Stor) {
            curl_easy_setopt(easy, CURLOPT_UPLOAD, 1L);
            curl_easy_setopt(easy, CURLOPT_READFUNCTION, &Impl::readCb);
            curl_easy_setopt(easy, CURLOPT_READDATA, this);
            curl_easy_setopt(easy, CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(file->size()));
            curl_easy_setopt(easy, CURLOPT_UPLOAD_BUFFERSIZE, 256L * 1024);
        }
        if (curl_multi_add_handle(multi, easy) != CURLM_OK) {
            file.reset();
            return refuse(int(ErrNetworkBase) + int(CURLE_FAILED_INIT), QStringLiteral("The command could not be started"));
        }
        running = true;
        ++serial;
        return true;
    }

    // Ends the running command: its events are queued, a waiting call wakes.
    void finish(CURLcode rc) {
        curl_multi_remove_handle(multi, easy);
        running = false;
        result = rc;
        XTFtp* o = q;
        // A quoted command that the server refused ends without a libcurl error.
        const bool ok = rc == CURLE_OK && !aborted && !localFailed && !(kind == Kind::Quote && errorCode);

        if (kind == Kind::Retr && ok && !file) openLocalForWrite();  // an empty file
        if (file) {
            if (!file->flush()) localFailed = true;
            file->close();
        }
        const bool good = ok && !localFailed;

        if (!aborted && !good) {
            if (localFailed) {
                queueError(ErrLocalFile, QStringLiteral("The local file '%1' cannot be %2")
                                             .arg(localPath, kind == Kind::Stor ? QStringLiteral("read")
                                                                                : QStringLiteral("written")));
            } else {
                // The refusal: the first of a quoted command list; otherwise the
                // last reply (a refused EPSV before PASV is no failure).
                const int c = kind == Kind::Quote ? errorCode : lastCode >= 400 ? lastCode : 0;
                const QString t = kind == Kind::Quote ? errorText : lastText;
                if (c) queue([o, c, t] { Q_EMIT o->OnFTPError(c, t); });
                const QString what = c ? QString::number(c) + QLatin1Char(' ') + t
                                     : errbuf[0] ? QString::fromLatin1(errbuf)
                                                 : QString::fromLatin1(curl_easy_strerror(rc));
                queueError(int(ErrNetworkBase) + int(rc == CURLE_OK ? CURLE_QUOTE_ERROR : rc), what);
            }
        }
        if (kind == Kind::Login && good) {
            session = true;
            char* entry = nullptr;
            curl_easy_getinfo(easy, CURLINFO_FTP_ENTRY_PATH, &entry);
            const QString path = entry ? QString::fromLatin1(entry) : QString();
            cwd = path.startsWith(QLatin1Char('/')) && sendable(path) ? path : QStringLiteral("/");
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
            const QString block = QString::fromLatin1(text);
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
            const QString v = jobVerb;
            const qint64 fileSize = t, bytes = n;
            queue([o, fileSize, bytes, v] { Q_EMIT o->OnAsyncEvent(fileSize, bytes, v, true); });
            file.reset();
        }
        if (!good) result = rc == CURLE_OK ? CURLE_ABORTED_BY_CALLBACK : rc;
        // What the waiting call needs is taken now: an event handler may run
        // another command before that call wakes.
        qint64 size = -1;
        if (kind == Kind::Quote && good &&
            (jobVerb == QLatin1String("CWD") || jobVerb == QLatin1String("CDUP") || jobVerb == QLatin1String("PWD")))
            takeFolderFromReply();
        if (kind == Kind::Size && good) {
            for (const auto& r : replies)
                if (r.first == 213) {
                    curl_off_t n = -1;
                    curl_easy_getinfo(easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &n);
                    size = n;
                }
        }
        for (Waiter* w : waiters)
            if (w->serial == serial) {
                w->done = true;
                w->ok = good;
                w->size = size;
                w->loop.quit();
            }
    }

    // Waits for the running command, letting window messages run. False when
    // it failed or was stopped, or when the control went away meanwhile (the
    // caller then touches nothing).
    bool wait(bool& gone, qint64* size = nullptr) {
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
        return w.ok;
    }

    // Stops the running command at once. A transfer still ends with its one
    // completion event. libcurl drops the control connection of a command
    // ended this way.
    bool abortRunning() {
        if (!running) return false;
        aborted = true;
        finish(CURLE_ABORTED_BY_CALLBACK);
        return true;
    }

    // Closes the connections without a word to the server.
    void closeLink() {
        for (curl_socket_t s : sockets) ::shutdown(s, SHUT_RDWR);
        if (running) {
            curl_multi_remove_handle(multi, easy);
            running = false;
        }
        if (!sockets.empty() && multi) {
            curl_multi_cleanup(multi);
            newMulti();
        }
        for (auto& [s, w] : watches) {
            retire(w.rd);
            retire(w.wr);
        }
        watches.clear();
        sockets.clear();
    }

    // Checks common to the commands of an open session.
    bool ready() {
        if (running) return refuse(ErrBusy, QStringLiteral("Another command is running"));
        if (!session) return refuse(ErrNotConnected, QStringLiteral("Not connected"));
        return true;
    }

    bool checkName(const QString& name) {
        if (name.isEmpty()) return refuse(ErrInvalidArgument, QStringLiteral("No remote name was given"));
        if (!sendable(name)) return refuse(ErrInvalidArgument, QStringLiteral("The remote name cannot be sent to the server"));
        return true;
    }

    // One or more commands on the session's control connection, waited for.
    bool quoteCommands(const QString& v, const QList<QByteArray>& commands, bool& gone) {
        gone = false;
        if (!start(Kind::Quote, v, base(), commands, q->TimeOut, q->FileType)) return false;
        return wait(gone);
    }

    // The folder named by the last 257 reply of the command just run.
    void takeFolderFromReply() {
        for (qsizetype i = replies.size() - 1; i >= 0; --i)
            if (replies[i].first == 257) {
                // The folder goes back to the server in later commands: it
                // must be absolute and hold no line break.
                QString path;
                if (parse257(replies[i].second, path) && path.startsWith(QLatin1Char('/')) && sendable(path)) cwd = path;
                return;
            }
    }
};

XTFtp::XTFtp(QObject* parent) : QObject(parent), d(std::make_unique<Impl>(this)) {}

XTFtp::~XTFtp() = default;

bool XTFtp::Connected() const { return d->session && (d->running || !d->sockets.empty()); }

bool XTFtp::Connect() {
    if (d->running) return d->refuse(ErrBusy, QStringLiteral("Another command is running"));
    HostPort hp;
    if (!ReadHostPort(RemoteHost, 21, &hp)) return d->refuse(ErrInvalidArgument, QStringLiteral("The host name is not valid"));
    if (!sendable(UserName) || !sendable(PassWord))
        return d->refuse(ErrInvalidArgument, QStringLiteral("The user name or password cannot be sent to the server"));
    if (!sendable(InitDir)) return d->refuse(ErrInvalidArgument, QStringLiteral("The start folder cannot be sent to the server"));
    d->closeLink();
    d->session = false;
    d->host = hp.urlHost();
    d->port = hp.port;
    d->user = UserName.toLatin1();
    d->password = PassWord.toLatin1();
    d->cwd = QStringLiteral("/");
    if (!d->start(Impl::Kind::Login, QStringLiteral("CONNECT"), d->base(), {}, TimeOut, FileType)) return false;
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
    if (!d->ready() || !d->checkName(path)) return false;
    bool gone = false;
    return d->quoteCommands(QStringLiteral("CWD"), {"CWD " + d->absolute(path).toLatin1(), QByteArrayLiteral("PWD")},
                            gone);
}

bool XTFtp::CDUP() {
    if (!d->ready()) return false;
    bool gone = false;
    return d->quoteCommands(QStringLiteral("CDUP"),
                            {"CWD " + d->cwd.toLatin1(), QByteArrayLiteral("CDUP"), QByteArrayLiteral("PWD")}, gone);
}

QString XTFtp::PWD() {
    if (!d->ready()) return QString();
    bool gone = false;
    const bool ok = d->quoteCommands(QStringLiteral("PWD"), {"CWD " + d->cwd.toLatin1(), QByteArrayLiteral("PWD")}, gone);
    if (gone || !ok) return QString();
    return d->cwd;
}

bool XTFtp::DELE(const QString& path) {
    if (!d->ready() || !d->checkName(path)) return false;
    bool gone = false;
    return d->quoteCommands(QStringLiteral("DELE"), {"DELE " + d->absolute(path).toLatin1()}, gone);
}

bool XTFtp::MKD(const QString& path) {
    if (!d->ready() || !d->checkName(path)) return false;
    bool gone = false;
    return d->quoteCommands(QStringLiteral("MKD"), {"MKD " + d->absolute(path).toLatin1()}, gone);
}

bool XTFtp::RMD(const QString& path) {
    if (!d->ready() || !d->checkName(path)) return false;
    bool gone = false;
    return d->quoteCommands(QStringLiteral("RMD"), {"RMD " + d->absolute(path).toLatin1()}, gone);
}

bool XTFtp::RNFR(const QString& oldPath, const QString& newPath) {
    if (!d->ready() || !d->checkName(oldPath) || !d->checkName(newPath)) return false;
    bool gone = false;
    return d->quoteCommands(QStringLiteral("RNFR"),
                            {"RNFR " + d->absolute(oldPath).toLatin1(), "RNTO " + d->absolute(newPath).toLatin1()},
                            gone);
}

qint64 XTFtp::SIZE(const QString& path) {
    if (!d->ready() || !d->checkName(path)) return -1;
    const QString abs = d->absolute(path);
    if (abs.endsWith(QLatin1Char('/'))) {
        d->refuse(ErrInvalidArgument, QStringLiteral("No remote file name was given"));
        return -1;
    }
    if (!d->start(Impl::Kind::Size, QStringLiteral("SIZE"), d->url(abs, false), {}, TimeOut, FileType)) return -1;
    bool gone = false;
    qint64 size = -1;
    const bool ok = d->wait(gone, &size);
    return ok ? size : -1;
}

bool XTFtp::LIST(const QString& path) {
    if (!d->ready()) return false;
    if (!path.isEmpty() && !d->checkName(path)) return false;
    if (!d->start(Impl::Kind::List, QStringLiteral("LIST"), d->url(d->absolute(path), true), {}, TimeOut, FileType))
        return false;
    bool gone = false;
    return d->wait(gone);
}

bool XTFtp::RETR() {
    if (!d->ready() || !d->checkName(RemoteFile)) return false;
    const QString abs = d->absolute(RemoteFile);
    if (abs.endsWith(QLatin1Char('/')) || Impl::fileNameOf(abs).isEmpty())
        return d->refuse(ErrInvalidArgument, QStringLiteral("No remote file name was given"));
    if (LocalFile.isEmpty()) return d->refuse(ErrLocalFile, QStringLiteral("No local file name was given"));
    // The local file is opened when the first byte arrives, so a download that
    // the server refuses leaves it as it was.
    d->file.reset();
    d->localPath = LocalFile;
    if (!d->start(Impl::Kind::Retr, QStringLiteral("RETR"), d->url(abs, false), {}, TimeOut, FileType)) return false;
    if (AsyncMode) return true;
    bool gone = false;
    return d->wait(gone);
}

bool XTFtp::STOR(const QString& localFile, const QString& remoteFile) {
    const QString local = localFile.isEmpty() ? LocalFile : localFile;
    const QString remote = remoteFile.isEmpty() ? RemoteFile : remoteFile;
    if (!d->ready() || !d->checkName(remote)) return false;
    const QString abs = d->absolute(remote);
    if (abs.endsWith(QLatin1Char('/')) || Impl::fileNameOf(abs).isEmpty())
        return d->refuse(ErrInvalidArgument, QStringLiteral("No remote file name was given"));
    auto f = std::make_unique<QFile>(local);
    if (local.isEmpty() || QFileInfo(local).isDir() || !f->open(QIODevice::ReadOnly))
        return d->refuse(ErrLocalFile, QStringLiteral("The local file '%1' cannot be read").arg(local));
    d->file = std::move(f);
    d->localPath = local;
    if (!d->start(Impl::Kind::Stor, QStringLiteral("STOR"), d->url(abs, false), {}, TimeOut, FileType)) return false;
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
    if (d->session && !d->sockets.empty()) {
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
