#include "Smtp.h"

#include "RuntimeError.h"
#include "SmtpEnvelope.h"

#include <QEventLoop>
#include <QFile>
#include <QPointer>
#include <QSocketNotifier>
#include <QTimer>

#include <curl/curl.h>
#include <sys/socket.h>

#include <algorithm>
#include <deque>
#include <map>
#include <mutex>

namespace {

void curlGlobalInit() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

bool breaksCommand(const QString& s) {
    return s.contains(QLatin1Char('\r')) || s.contains(QLatin1Char('\n')) || s.contains(QChar(0));
}

bool isHostChar(QChar c) {
    return c.isLetterOrNumber() || c == QLatin1Char('.') || c == QLatin1Char('-') || c == QLatin1Char('_');
}

// "host", "host:port", "[v6]" or "[v6]:port" into the URL libcurl is given.
// Only host-name characters pass, so nothing else can reach the URL.
bool serverUrl(const QString& server, QByteArray& url) {
    QString host = server;
    QString port = QStringLiteral("25");
    if (host.startsWith(QLatin1Char('['))) {
        const qsizetype close = host.indexOf(QLatin1Char(']'));
        if (close < 0) return false;
        const QString rest = host.mid(close + 1);
        const QString inner = host.mid(1, close - 1);
        if (inner.isEmpty()) return false;
        for (QChar c : inner)
            if (!(c.isDigit() || (c.toLower() >= QLatin1Char('a') && c.toLower() <= QLatin1Char('f')) ||
                  c == QLatin1Char(':') || c == QLatin1Char('.')))
                return false;
        if (!rest.isEmpty()) {
            if (!rest.startsWith(QLatin1Char(':'))) return false;
            port = rest.mid(1);
        }
        host = QLatin1Char('[') + inner + QLatin1Char(']');
    } else {
        const qsizetype colon = host.indexOf(QLatin1Char(':'));
        if (colon >= 0) {
            port = host.mid(colon + 1);
            host = host.left(colon);
        }
        if (host.isEmpty()) return false;
        for (QChar c : host)
            if (!isHostChar(c)) return false;
    }
    bool ok = false;
    const int number = port.toInt(&ok);
    if (!ok || number < 1 || number > 65535 || port.size() > 5) return false;
    for (QChar c : port)
        if (!c.isDigit()) return false;
    url = "smtp://" + host.toUtf8() + ':' + QByteArray::number(number);
    return true;
}

// Replaces control characters so a text from a message file reads safely.
QString printable(const QByteArray& bytes) {
    QString s = QString::fromLatin1(bytes);
    for (QChar& c : s)
        if (c.unicode() < 0x20 || c.unicode() == 0x7F) c = QLatin1Char('?');
    return s;
}

}  // namespace

class Smtp::Private {
public:
    enum class Op { None, Login, Logout, Mail };

    struct Event {
        bool exception = false;
        int first = 0;   // operation or code
        int status = 0;  // progress only
        QString text;
        int percent = 0;
    };

    struct Watch {
        QSocketNotifier* read = nullptr;
        QSocketNotifier* write = nullptr;
    };

    explicit Private(Smtp* owner) : q(owner) {
        curlGlobalInit();
        multi = curl_multi_init();
        easy = curl_easy_init();
        curl_multi_setopt(multi, CURLMOPT_SOCKETFUNCTION, &Private::socketCallback);
        curl_multi_setopt(multi, CURLMOPT_SOCKETDATA, this);
        curl_multi_setopt(multi, CURLMOPT_TIMERFUNCTION, &Private::timerCallback);
        curl_multi_setopt(multi, CURLMOPT_TIMERDATA, this);
        timer.setSingleShot(true);
        QObject::connect(&timer, &QTimer::timeout, q, [this] { onTimeout(); });
    }

    ~Private() {
        if (running) {
            curl_multi_remove_handle(multi, easy);
            running = false;
        }
        if (waitLoop) waitLoop->quit();
        dropConnection();
        endSession();
        closeMessage();
        curl_easy_cleanup(easy);
        curl_multi_cleanup(multi);  // may still remove sockets through the callback
        for (auto& [fd, w] : watches) retire(w);
        watches.clear();
    }

    Smtp* q;
    CURLM* multi = nullptr;
    CURL* easy = nullptr;
    QTimer timer;
    std::map<curl_socket_t, Watch> watches;

    // The session.
    bool connected = false;
    QByteArray url;
    QByteArray user;
    QByteArray password;

    // The running exchange.
    Op op = Op::None;
    bool running = false;
    QEventLoop* waitLoop = nullptr;
    int outcome = 0;
    bool sessionFailed = false;
    int failCode = 0;
    QString failText;

    // What the server said during the exchange.
    QByteArray inBuffer;
    int lastCode = 0;
    QByteArray lastReply;
    QByteArray shownReply;
    QByteArray lastVerb;
    bool inAuth = false;
    bool authOffered = false;
    bool authenticated = false;
    bool dataStarted = false;
    int percent = 0;

    // The message being sent.
    QFile file;
    curl_slist* recipients = nullptr;
    QByteArray sender;
    char errorBuffer[CURL_ERROR_SIZE] = {};

    std::deque<Event> events;
    bool delivering = false;

    static int operationNumber(Op o) {
        switch (o) {
        case Op::Login: return SmtpOperation::Login;
        case Op::Logout: return SmtpOperation::Logout;
        default: return SmtpOperation::Mail;
        }
    }

    void queueProgress(Op o, int status, const QByteArray& reply, int pct) {
        events.push_back({false, operationNumber(o), status, QString::fromLatin1(reply), pct});
    }
    void queueException(int code, const QString& text) { events.push_back({true, code, 0, text, 0}); }

    // Events are raised only here, never from inside libcurl, so a handler may
    // let window messages run, abort, or start nothing new without harm.
    void deliver() {
        if (delivering) return;
        delivering = true;
        QPointer<Smtp> guard(q);
        while (!events.empty()) {
            const Event e = events.front();
            events.pop_front();
            if (e.exception) Q_EMIT q->OnException(e.first, e.text);
            else Q_EMIT q->OnProgress(e.first, e.status, e.text, e.percent);
            if (!guard) return;
        }
        delivering = false;
    }

    // A failure found before any exchange starts.
    int refuse(int code, const QString& text, bool ofSession = false) {
        outcome = 0;
        sessionFailed = ofSession;
        failCode = code;
        failText = text;
        queueException(code, text);
        deliver();
        return 0;
    }

    // Drops an open connection without a goodbye. libcurl keeps its
    // connections in the multi handle's cache; a connection shut down here is
    // found dead and closed there without waiting for the server.
    void dropConnection() {
        curl_socket_t s = CURL_SOCKET_BAD;
        if (curl_easy_getinfo(easy, CURLINFO_ACTIVESOCKET, &s) == CURLE_OK && s != CURL_SOCKET_BAD)
            ::shutdown(s, SHUT_RDWR);
    }

    // The session is over: the password is not kept any longer than needed.
    void endSession() {
        connected = false;
        password.fill(0);
        password.clear();
        user.clear();
    }

    void closeMessage() {
        if (file.isOpen()) file.close();
        if (recipients) {
            curl_slist_free_all(recipients);
            recipients = nullptr;
        }
    }

    void setCommonOptions() {
        curl_easy_reset(easy);
        errorBuffer[0] = 0;
        curl_easy_setopt(easy, CURLOPT_URL, url.constData());
        curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "smtp");
        curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, errorBuffer);
        // The debug stream is how libcurl shows the server's replies; nothing
        // of it is printed or kept except reply lines and command names.
        curl_easy_setopt(easy, CURLOPT_VERBOSE, 1L);
        curl_easy_setopt(easy, CURLOPT_DEBUGFUNCTION, &Private::debugCallback);
        curl_easy_setopt(easy, CURLOPT_DEBUGDATA, this);
        curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &Private::discardCallback);
        curl_easy_setopt(easy, CURLOPT_NOPROGRESS, 0L);
        curl_easy_setopt(easy, CURLOPT_XFERINFOFUNCTION, &Private::progressCallback);
        curl_easy_setopt(easy, CURLOPT_XFERINFODATA, this);
        if (!user.isEmpty()) {
            curl_easy_setopt(easy, CURLOPT_USERNAME, user.constData());
            curl_easy_setopt(easy, CURLOPT_PASSWORD, password.constData());
        }
        const long seconds = std::max(0, q->Timeout);
        if (seconds > 0) {
            curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT, seconds);
            curl_easy_setopt(easy, CURLOPT_SERVER_RESPONSE_TIMEOUT, seconds);
            curl_easy_setopt(easy, CURLOPT_LOW_SPEED_LIMIT, 1L);
            curl_easy_setopt(easy, CURLOPT_LOW_SPEED_TIME, seconds);
        }
    }

    // Starts the exchange set up on the easy handle; in blocking mode waits
    // for its end.
    int run(Op o) {
        op = o;
        running = true;
        outcome = 0;
        sessionFailed = false;
        failCode = 0;
        failText.clear();
        inBuffer.clear();
        lastCode = 0;
        lastReply.clear();
        shownReply.clear();
        lastVerb.clear();
        inAuth = authOffered = authenticated = dataStarted = false;
        percent = 0;
        if (curl_multi_add_handle(multi, easy) != CURLM_OK) {
            running = false;
            op = Op::None;
            closeMessage();
            return refuse(CURLE_FAILED_INIT, QStringLiteral("The mail transfer could not be started."));
        }
        if (!q->Blocking) {
            deliver();
            return 1;
        }
        QPointer<Smtp> guard(q);
        if (running) {
            QEventLoop loop;
            waitLoop = &loop;
            loop.exec();
            if (!guard) return 0;
            waitLoop = nullptr;
        }
        deliver();
        if (!guard) return 0;
        return outcome;
    }

    void finish(CURLcode result) {
        curl_multi_remove_handle(multi, easy);
        running = false;
        closeMessage();
        const Op o = op;
        op = Op::None;
        if (result == CURLE_OK && o == Op::Login && !user.isEmpty() && !authenticated) {
            // libcurl goes on without a log-in when the server offers none; a
            // user who gave a name expects to be logged in, so this fails.
            dropConnection();
            endSession();
            outcome = 0;
            failCode = SmtpError::NoAuthentication;
            failText = authOffered
                           ? QStringLiteral("The server did not log the user in.")
                           : QStringLiteral("The server offers no log-in; the user name and password were not sent.");
            queueException(failCode, failText);
        } else if (result == CURLE_OK) {
            connected = true;
            if (o == Op::Logout) {
                dropConnection();
                endSession();
            }
            outcome = 1;
            queueProgress(o, SmtpStatus::Succeeded, shownReply.isEmpty() ? lastReply : shownReply, 100);
        } else {
            bool refused = false;
            if (lastCode >= 400) {
                failCode = lastCode;
                failText = QString::fromLatin1(lastReply.size() > 4 ? lastReply.mid(4) : lastReply);
                // 421: the server is closing the connection.
                refused = (lastCode != 421);
            } else {
                failCode = result;
                failText = QString::fromLatin1(errorBuffer[0] ? errorBuffer : curl_easy_strerror(result));
            }
            if (o == Op::Mail && refused) {
                // The message was refused; the session goes on (libcurl opens
                // a new connection for the next message if it closed this one).
            } else {
                dropConnection();
                endSession();
            }
            sessionFailed = (o == Op::Mail && !refused);
            outcome = 0;
            queueException(failCode, failText);
        }
        if (waitLoop) waitLoop->quit();
    }

    void abort() {
        if (!running) {
            dropConnection();
            endSession();
            return;
        }
        curl_multi_remove_handle(multi, easy);
        running = false;
        op = Op::None;
        closeMessage();
        dropConnection();
        endSession();
        outcome = 0;
        sessionFailed = false;
        failCode = SmtpError::Aborted;
        failText = QStringLiteral("The operation was aborted.");
        queueException(failCode, failText);
        if (waitLoop) waitLoop->quit();
        deliver();
    }

    void checkDone() {
        int left = 0;
        while (CURLMsg* m = curl_multi_info_read(multi, &left)) {
            if (m->msg == CURLMSG_DONE && m->easy_handle == easy && running) {
                const CURLcode result = m->data.result;
                finish(result);
                break;  // the message is gone with the handle
            }
        }
    }

    void onSocket(curl_socket_t fd, int flags) {
        int still = 0;
        curl_multi_socket_action(multi, fd, flags, &still);
        checkDone();
        deliver();
    }

    void onTimeout() {
        int still = 0;
        curl_multi_socket_action(multi, CURL_SOCKET_TIMEOUT, 0, &still);
        checkDone();
        deliver();
    }

    // A notifier may be retired from inside its own signal: disable it and let
    // the event loop delete it later.
    static void retire(Watch& w) {
        for (QSocketNotifier* n : {w.read, w.write}) {
            if (!n) continue;
            n->setEnabled(false);
            n->deleteLater();
        }
        w = {};
    }

    static int socketCallback(CURL*, curl_socket_t fd, int what, void* userp, void*) {
        auto* d = static_cast<Private*>(userp);
        auto it = d->watches.find(fd);
        if (what == CURL_POLL_REMOVE) {
            if (it != d->watches.end()) {
                retire(it->second);
                d->watches.erase(it);
            }
            return 0;
        }
        if (it == d->watches.end()) {
            Watch w;
            w.read = new QSocketNotifier(fd, QSocketNotifier::Read);
            w.write = new QSocketNotifier(fd, QSocketNotifier::Write);
            w.read->setEnabled(false);
            w.write->setEnabled(false);
            QObject::connect(w.read, &QSocketNotifier::activated, d->q,
                             [d, fd] { d->onSocket(fd, CURL_CSELECT_IN); });
            QObject::connect(w.write, &QSocketNotifier::activated, d->q,
                             [d, fd] { d->onSocket(fd, CURL_CSELECT_OUT); });
            it = d->watches.emplace(fd, w).first;
        }
        it->second.read->setEnabled(what == CURL_POLL_IN || what == CURL_POLL_INOUT);
        it->second.write->setEnabled(what == CURL_POLL_OUT || what == CURL_POLL_INOUT);
        return 0;
    }

    static int timerCallback(CURLM*, long ms, void* userp) {
        auto* d = static_cast<Private*>(userp);
        if (ms < 0) d->timer.stop();
        else d->timer.start(static_cast<int>(std::min<long>(ms, 24L * 3600 * 1000)));
        return 0;
    }

    static int debugCallback(CURL*, curl_infotype type, char* data, size_t size, void* userp) {
        auto* d = static_cast<Private*>(userp);
        if (type == CURLINFO_HEADER_IN) d->onIncoming(data, size);
        else if (type == CURLINFO_HEADER_OUT) d->onOutgoing(data, size);
        return 0;
    }

    static size_t discardCallback(char*, size_t size, size_t count, void*) { return size * count; }

    static size_t readCallback(char* buffer, size_t size, size_t count, void* userp) {
        auto* d = static_cast<Private*>(userp);
        const qint64 n = d->file.read(buffer, static_cast<qint64>(size * count));
        return n < 0 ? CURL_READFUNC_ABORT : static_cast<size_t>(n);
    }

    static int progressCallback(void* userp, curl_off_t, curl_off_t, curl_off_t ultotal, curl_off_t ulnow) {
        auto* d = static_cast<Private*>(userp);
        if (d->op == Op::Mail && d->dataStarted && ultotal > 0) {
            const int pct = static_cast<int>(std::min<curl_off_t>(99, ulnow * 100 / ultotal));
            if (pct > d->percent) {
                d->percent = pct;
                d->queueProgress(Op::Mail, SmtpStatus::Working, d->lastReply, pct);
            }
        }
        return 0;
    }

    // Only the command's name is looked at. While a log-in runs, the lines
    // sent carry credentials and are not looked at at all.
    void onOutgoing(const char* data, size_t size) {
        if (inAuth) return;
        QByteArray verb;
        for (size_t i = 0; i < size && i < 5; ++i) {
            const char c = data[i];
            if (c == ' ' || c == '\r' || c == '\n') break;
            verb += c;
        }
        verb = verb.toUpper();
        static const QList<QByteArray> known = {"EHLO", "HELO", "AUTH", "MAIL", "RCPT", "DATA", "NOOP", "QUIT", "RSET"};
        if (!known.contains(verb)) return;
        lastVerb = verb;
        if (verb == "AUTH") inAuth = true;
    }

    void onIncoming(const char* data, size_t size) {
        inBuffer.append(data, static_cast<qsizetype>(size));
        qsizetype nl;
        while ((nl = inBuffer.indexOf('\n')) >= 0) {
            QByteArray line = inBuffer.left(nl);
            inBuffer.remove(0, nl + 1);
            if (line.endsWith('\r')) line.chop(1);
            onReplyLine(line);
        }
    }

    void onReplyLine(const QByteArray& line) {
        if (line.size() < 3) return;
        bool ok = false;
        const int code = line.left(3).toInt(&ok);
        if (!ok) return;
        const bool last = line.size() == 3 || line[3] == ' ';
        if ((lastVerb == "EHLO") && line.size() > 4) {
            const QByteArray keyword = line.mid(4).toUpper();
            if (keyword == "AUTH" || keyword.startsWith("AUTH ") || keyword.startsWith("AUTH="))
                authOffered = true;
        }
        if (!last) return;
        // libcurl says goodbye itself when it closes a connection after a
        // failure; that reply tells nothing about the failure.
        if (lastVerb == "QUIT" && op != Op::Logout) return;
        lastCode = code;
        lastReply = line;
        if (inAuth) {
            if (code == 334) return;  // a challenge
            inAuth = false;
            if (code == 235) authenticated = true;
        }
        if (code >= 400) return;  // reported with the failure
        switch (op) {
        case Op::Login:
            if (lastVerb == "NOOP") return;  // the closing check of the log-in
            shownReply = line;
            queueProgress(Op::Login, SmtpStatus::Working, line,
                          lastVerb.isEmpty() ? 25 : (lastVerb == "AUTH" ? 75 : 50));
            break;
        case Op::Logout:
            shownReply = line;
            break;
        case Op::Mail:
            if (dataStarted) {
                shownReply = line;  // the answer to the whole message
                return;
            }
            if (code == 354) dataStarted = true;
            queueProgress(Op::Mail, SmtpStatus::Working, line, percent);
            break;
        case Op::None:
            break;
        }
    }
};

Smtp::Smtp(QObject* parent) : QObject(parent), d(std::make_unique<Private>(this)) {}

Smtp::~Smtp() = default;

int Smtp::SvrLogin(const QString& server, const QString& user, const QString& password) {
    if (d->running) return d->refuse(SmtpError::Busy, QStringLiteral("Another operation is still running."));
    if (breaksCommand(user) || breaksCommand(password))
        return d->refuse(SmtpError::InvalidArgument,
                         QStringLiteral("The user name or password holds a line break or NUL character."));
    QByteArray url;
    if (breaksCommand(server) || !serverUrl(server, url))
        return d->refuse(SmtpError::InvalidArgument, QStringLiteral("The server address is not valid."));
    d->dropConnection();
    d->endSession();
    d->url = url;
    d->user = user.toUtf8();
    d->password = password.toUtf8();
    d->setCommonOptions();
    // The log-in is the protocol's own opening (greeting, EHLO, AUTH)
    // closed by a NOOP on a new connection, which later calls reuse.
    curl_easy_setopt(d->easy, CURLOPT_CUSTOMREQUEST, "NOOP");
    curl_easy_setopt(d->easy, CURLOPT_FRESH_CONNECT, 1L);
    return d->run(Private::Op::Login);
}

int Smtp::Mail(const QString& messageFile) {
    if (d->running) return d->refuse(SmtpError::Busy, QStringLiteral("Another operation is still running."));
    QPointer<Smtp> guard(this);
    auto raiseIfSession = [&](int result) {
        if (guard && result == 0 && Blocking && d->sessionFailed) throw RuntimeError(d->failCode, d->failText);
        return result;
    };
    if (!d->connected)
        return raiseIfSession(d->refuse(SmtpError::NotConnected, QStringLiteral("Not logged in to a server."), true));

    d->closeMessage();
    d->file.setFileName(messageFile);
    if (messageFile.isEmpty() || !d->file.open(QIODevice::ReadOnly))
        return d->refuse(SmtpError::FileNotReadable, QStringLiteral("The message file cannot be read: ") + messageFile);
    QByteArray header;
    while (!d->file.atEnd()) {
        const QByteArray line = d->file.readLine();
        if (line == "\r\n" || line == "\n") break;
        header += line;
    }
    const SmtpEnvelope env = SmtpEnvelopeFromHeader(header);
    if (env.unsafe) {
        d->closeMessage();
        return d->refuse(SmtpError::UnsafeAddress,
                         QStringLiteral("The message's sender or recipients hold a line break or NUL character."));
    }
    if (env.sender.isEmpty()) {
        d->closeMessage();
        return d->refuse(SmtpError::NoSender, QStringLiteral("The message has no sender (From)."));
    }
    if (env.recipients.isEmpty()) {
        d->closeMessage();
        return d->refuse(SmtpError::NoRecipients, QStringLiteral("The message has no recipient (To or Cc)."));
    }
    QList<QByteArray> all = env.recipients;
    all.prepend(env.sender);
    for (const QByteArray& a : all) {
        if (!SmtpAddressIsSafe(a)) {
            d->closeMessage();
            return d->refuse(SmtpError::UnsafeAddress,
                             QStringLiteral("The message holds an address that cannot be used: ") + printable(a));
        }
    }
    if (!d->file.seek(0)) {
        d->closeMessage();
        return d->refuse(SmtpError::FileNotReadable, QStringLiteral("The message file cannot be read: ") + messageFile);
    }

    d->setCommonOptions();
    d->sender = env.sender;
    for (const QByteArray& r : env.recipients) d->recipients = curl_slist_append(d->recipients, r.constData());
    curl_easy_setopt(d->easy, CURLOPT_MAIL_FROM, d->sender.constData());
    curl_easy_setopt(d->easy, CURLOPT_MAIL_RCPT, d->recipients);
    curl_easy_setopt(d->easy, CURLOPT_UPLOAD, 1L);
    curl_easy_setopt(d->easy, CURLOPT_READFUNCTION, &Private::readCallback);
    curl_easy_setopt(d->easy, CURLOPT_READDATA, d.get());
    curl_easy_setopt(d->easy, CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(d->file.size()));
    return raiseIfSession(d->run(Private::Op::Mail));
}

bool Smtp::SvrConnected() const { return d->connected; }

int Smtp::SvrLogout() {
    if (d->running) return d->refuse(SmtpError::Busy, QStringLiteral("Another operation is still running."));
    if (!d->connected) return d->refuse(SmtpError::NotConnected, QStringLiteral("Not logged in to a server."));
    d->setCommonOptions();
    curl_easy_setopt(d->easy, CURLOPT_CUSTOMREQUEST, "QUIT");
    return d->run(Private::Op::Logout);
}

void Smtp::Abort() { d->abort(); }
