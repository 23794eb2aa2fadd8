#include "Smtp.h"

#include "CurlLoop.h"
#include "HostPort.h"
#include "RuntimeError.h"
#include "SmtpEnvelope.h"
#include "TextUtils.h"

#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QSocketNotifier>
#include <QTimer>

#include <curl/curl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <utility>

namespace {


bool breaksCommand(const QString& s) {
    return s.contains(QLatin1Char('\r')) || s.contains(QLatin1Char('\n')) || s.contains(QChar(0));
}

// The server setting into the URL libcurl is given; port 25 when none is given.
bool serverUrl(const QString& server, QByteArray& url) {
    HostPort hp;
    if (!ReadHostPort(server, 25, &hp)) return false;
    url = "smtp://" + hp.urlHost().toLatin1() + ':' + QByteArray::number(hp.port);
    return true;
}

// The lines of a message file before its first empty one ("\r\n" or "\n"
// alone), read in blocks; the whole file when it has no empty line.
QByteArray headerBlock(QFile& file) {
    QByteArray data;
    qsizetype lineStart = 0;
    bool atEnd = false;
    for (;;) {
        const qsizetype nl = data.indexOf('\n', lineStart);
        if (nl < 0) {
            if (atEnd) return data;
            const qsizetype had = data.size();
            data.resize(had + 16384);
            const qint64 n = file.read(data.data() + had, 16384);
            data.resize(had + std::max<qint64>(n, 0));
            atEnd = n <= 0;
            continue;
        }
        const qsizetype length = nl - lineStart;
        if (length == 0 || (length == 1 && data[lineStart] == '\r')) {
            data.truncate(lineStart);
            return data;
        }
        lineStart = nl + 1;
    }
}

// Replaces control characters so a text from a message file reads safely.
QString printable(const QByteArray& bytes) {
    QString s = QString::fromLatin1(bytes);
    for (QChar& c : s)
        if (c.unicode() < 0x20 || c.unicode() == 0x7F) c = QLatin1Char('?');
    return s;
}

}  // namespace

namespace {

enum class Op { None, Login, Logout, Mail };

int operationNumber(Op o) {
    switch (o) {
    case Op::Login: return SmtpOperation::Login;
    case Op::Logout: return SmtpOperation::Logout;
    default: return SmtpOperation::Mail;
    }
}

// One exchange, as the session hands it to the engine.
struct Request {
    quint64 seq = 0;
    Op op = Op::None;
    QByteArray url;
    QByteArray user;
    QByteArray password;
    long timeout = 0;
    QString file;
    QByteArray sender;
    QList<QByteArray> recipients;
    // A message started before its own call: its text is held back (the
    // server has its sender and recipients and waits for the text) until that
    // call claims it, so that a
    // message the caller no longer wants is never delivered.
    bool held = false;
};

// What the engine reports, in order: progress and failures while an exchange
// runs, then its end. A message queued to follow another that it did not
// start is reported Declined instead.
struct Report {
    enum Kind { Progress, Exception, Finished, Declined };
    Kind kind = Progress;
    quint64 seq = 0;
    int first = 0;  // Progress: operation; Exception: code; Finished: the call's result
    int status = 0;
    QString text;   // Progress: reply; Exception and Finished: failure text
    int percent = 0;
    bool keepSession = false;    // Finished: the session is open afterwards
    bool sessionFailed = false;  // Finished: a Mail whose session broke down
    int failCode = 0;            // Finished
};

// The exchanges on the network driver's thread (every member but
// `abandoned` and dropConnection is used there only). libcurl still waits
// inside a few calls (for the server's answer to a whole message, and for its
// goodbye when it closes a connection after a failure); on that thread those
// waits never stop the windows.
class Engine {
public:
    Engine(CurlLoop& loop, std::function<void(const Report&)> report) : loop(loop), m_report(std::move(report)) {
        easy = curl_easy_init();
    }

    // The exchanges given up by the session (every one up to this number):
    // the engine stops them at its next chance, even from inside one of
    // libcurl's own waits.
    std::atomic<quint64> abandoned{0};
    // The running exchange's time limit, asked by the session.
    ExchangeWatch watch;

    void start(const Request& r) {
        cur = r;
        resetExchange();
        if (r.op != Op::Logout) goodbyeSaid = false;
        if (r.op == Op::Login) dropConnection();  // a new session starts on a new connection
        setCommonOptions();
        switch (r.op) {
        case Op::Login:
            // The log-in is the protocol's own opening (greeting, EHLO, AUTH)
            // closed by a NOOP on a new connection, which later calls reuse.
            curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, "NOOP");
            curl_easy_setopt(easy, CURLOPT_FRESH_CONNECT, 1L);
            break;
        case Op::Logout:
            // The session ends on the connection it has. When a failure
            // closed that one (libcurl says goodbye itself on a connection it
            // closes after a refusal), none is opened only to say goodbye.
            if (!connectionOpen) {
                finished(goodbyeSaid ? 1 : 0, false, false, 0, QString());
                return;
            }
            curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, "QUIT");
            break;
        case Op::Mail:
            file.setFileName(r.file);
            if (!file.open(QIODevice::ReadOnly)) {
                report({Report::Exception, r.seq, SmtpError::FileNotReadable, 0,
                        QStringLiteral("The message file cannot be read: ") + r.file});
                finished(0, true, false, SmtpError::FileNotReadable,
                         QStringLiteral("The message file cannot be read: ") + r.file);
                return;
            }
            for (const QByteArray& a : r.recipients) recipients = curl_slist_append(recipients, a.constData());
            curl_easy_setopt(easy, CURLOPT_MAIL_FROM, cur.sender.constData());
            curl_easy_setopt(easy, CURLOPT_MAIL_RCPT, recipients);
            curl_easy_setopt(easy, CURLOPT_UPLOAD, 1L);
            curl_easy_setopt(easy, CURLOPT_READFUNCTION, &Engine::readCallback);
            curl_easy_setopt(easy, CURLOPT_READDATA, this);
            curl_easy_setopt(easy, CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(file.size()));
            break;
        case Op::None:
            return;
        }
        if (!loop.start(easy, [this](CURLcode result) {
                if (running) finish(result);
            })) {
            closeMessage();
            const QString text = QStringLiteral("The mail transfer could not be started.");
            report({Report::Exception, r.seq, Err::NetworkBase + CURLE_FAILED_INIT, 0, text});
            finished(0, r.op == Op::Mail, false, Err::NetworkBase + CURLE_FAILED_INIT, text);
            return;
        }
        running = true;
        // The first command goes out now, not one turn of the loop later.
        loop.drive();
    }

    // Queues message `r` to start as soon as exchange `after` ends with the
    // session still open, without waiting for the session's next call. When
    // `after` has already ended that way it starts now; otherwise it is
    // declined.
    void follow(Request r, quint64 after) {
        // An empty message has no text to hold: it waits for its call.
        if (QFileInfo(r.file).size() <= 0) {
            decline(r);
        } else if (running && cur.seq == after) {
            next = r;
        } else if (!running && endedSeq == after && endedKept) {
            next = r;
            chain(true);
        } else {
            decline(r);
        }
    }

    // The session's call for queued message `seq` has come: its text is no
    // longer held.
    void claim(quint64 seq) {
        claimedSeq = seq;
        if (!running || cur.seq != seq || !cur.held) return;
        cur.held = false;
        if (pausedBeforeText) {
            pausedBeforeText = false;
            curl_easy_pause(easy, CURLPAUSE_CONT);
            loop.drive();
        }
    }

    // Whether the last exchange left its connection open for the next, and
    // whether libcurl's own goodbye on a connection it closed after a
    // refusal was answered.
    std::atomic<bool> connectionOpen{false};
    bool goodbyeSaid = false;

    // Stops the given-up exchanges (every one up to `seq`: the running one,
    // the one queued to follow it) and drops the connection.
    void abort(quint64 seq) {
        if (next && next->seq <= seq) {
            wipe(*next);
            next.reset();
        }
        // The connection goes first: a message taken out of libcurl's hands
        // mid-way would otherwise be ended by it, and delivered cut short.
        dropConnection();
        if (running && cur.seq <= seq) {
            loop.stop(easy);
            running = false;
            closeMessage();
            forget();
        }
    }

    // The session no longer wants queued message `seq`: it does not start,
    // and if it already runs it stops and its connection goes (the next
    // exchange opens a new one).
    void cancel(quint64 seq) {
        if (next && next->seq == seq) {
            wipe(*next);
            next.reset();
        } else if (running && cur.seq == seq) {
            abort(seq);
        }
    }

    // Shuts down every connection libcurl has open, from any thread. A
    // connection shut down is seen dead at once: libcurl stops waiting on it
    // and closes it without waiting for a goodbye from the server.
    void dropConnection() {
        connectionOpen = false;
        loop.shutdownSockets();
    }

    // The last call on the driver's thread: everything of libcurl goes.
    void cleanup() {
        if (next) {
            wipe(*next);
            next.reset();
        }
        dropConnection();
        if (running) {
            loop.stop(easy);
            running = false;
        }
        closeMessage();
        forget();
        loop.forgetConnections();
        curl_easy_cleanup(easy);
        easy = nullptr;
    }

private:
    CurlLoop& loop;
    std::function<void(const Report&)> m_report;
    CURL* easy = nullptr;

    // The running exchange, the message queued to follow it, and how the
    // last one ended.
    Request cur;
    bool running = false;
    std::optional<Request> next;
    quint64 claimedSeq = 0;   // the last queued message the session claimed
    bool pausedBeforeText = false;  // a held message waits with none of its text sent
    quint64 endedSeq = 0;
    bool endedKept = false;
    QFile file;
    curl_slist* recipients = nullptr;
    char errorBuffer[CURL_ERROR_SIZE] = {};

    // What the server said during it.
    QByteArray inBuffer;
    QByteArray replyLines;  // the lines so far of a reply of several
    int lastCode = 0;
    QByteArray lastReply;
    QByteArray shownReply;
    QByteArray lastVerb;
    bool inAuth = false;
    bool authOffered = false;
    bool authenticated = false;
    bool authMissing = false;
    bool dataStarted = false;
    bool goodbyeJustSent = false;  // the line just sent was libcurl's goodbye
    int percent = 0;

    void report(const Report& r) { m_report(r); }

    void progress(int status, const QByteArray& reply, int pct) {
        report({Report::Progress, cur.seq, operationNumber(cur.op), status, TextUtils::ServerText(reply), pct});
    }

    void finished(int outcome, bool keepSession, bool sessionFailed, int failCode, const QString& text) {
        Report r{Report::Finished, cur.seq, outcome, 0, text};
        r.keepSession = keepSession;
        r.sessionFailed = sessionFailed;
        r.failCode = failCode;
        report(r);
        forget();
        endedSeq = cur.seq;
        endedKept = keepSession;
        chain(keepSession);
    }

    // The message queued to follow the exchange that just ended goes out
    // now, while the session takes that one's end; it is declined when the
    // session closed or the session gave it up.
    void chain(bool sessionOpen) {
        if (!next) return;
        Request r = std::move(*next);
        next.reset();
        if (!sessionOpen || abandoned.load() >= r.seq) {
            decline(r);
            return;
        }
        watch.begin(static_cast<int>(r.timeout));
        r.held = claimedSeq != r.seq;
        start(r);
        wipe(r);
    }

    void decline(Request& r) {
        wipe(r);
        Report declined;
        declined.kind = Report::Declined;
        declined.seq = r.seq;
        report(declined);
    }

    static void wipe(Request& r) {
        r.password.fill(0);
        r.password.clear();
    }

    // The credentials are kept no longer than the exchange.
    void forget() { wipe(cur); }

    void resetExchange() {
        running = false;
        inBuffer.clear();
        replyLines.clear();
        lastCode = 0;
        lastReply.clear();
        shownReply.clear();
        lastVerb.clear();
        inAuth = authOffered = authenticated = authMissing = dataStarted = goodbyeJustSent = pausedBeforeText = false;
        percent = 0;
        closeMessage();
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
        curl_easy_setopt(easy, CURLOPT_URL, cur.url.constData());
        curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "smtp");
        curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, errorBuffer);
        // The debug stream is how libcurl shows the server's replies; nothing
        // of it is printed or kept except reply lines and command names.
        curl_easy_setopt(easy, CURLOPT_VERBOSE, 1L);
        curl_easy_setopt(easy, CURLOPT_DEBUGFUNCTION, &Engine::debugCallback);
        curl_easy_setopt(easy, CURLOPT_DEBUGDATA, this);
        curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &Engine::discardCallback);
        curl_easy_setopt(easy, CURLOPT_NOPROGRESS, 0L);
        curl_easy_setopt(easy, CURLOPT_XFERINFOFUNCTION, &Engine::progressCallback);
        curl_easy_setopt(easy, CURLOPT_XFERINFODATA, this);
        if (!cur.user.isEmpty()) {
            curl_easy_setopt(easy, CURLOPT_USERNAME, cur.user.constData());
            curl_easy_setopt(easy, CURLOPT_PASSWORD, cur.password.constData());
        }
        if (cur.timeout > 0) {
            curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT, cur.timeout);
            curl_easy_setopt(easy, CURLOPT_SERVER_RESPONSE_TIMEOUT, cur.timeout);
            curl_easy_setopt(easy, CURLOPT_LOW_SPEED_LIMIT, 1L);
            curl_easy_setopt(easy, CURLOPT_LOW_SPEED_TIME, cur.timeout);
        }
    }

    void finish(CURLcode result) {
        running = false;
        closeMessage();
        // A refusal of the server (before the text, which was held) is its
        // answer to the message, given to its call as any other.
        const bool refusedBeforeText = lastCode >= 400 && lastCode != 421;
        if (cur.held && result != CURLE_OK && !refusedBeforeText) {
            // Nothing of it was delivered: the session starts it afresh, on a
            // new connection, when its call comes.
            dropConnection();
            Request r = cur;
            forget();
            endedSeq = cur.seq;
            endedKept = false;
            decline(r);
            chain(false);
            return;
        }
        const Op o = cur.op;
        // A reply past libcurl's bound on what one may hold (an endless line,
        // or lines without a last one): libcurl cut the connection and names
        // the bound in its error text.
        if (result == CURLE_RECV_ERROR && QByteArray(errorBuffer).startsWith("Too large response")) {
            dropConnection();
            const QString text = QStringLiteral("The server's reply was too long; the client closed the connection.");
            report({Report::Exception, cur.seq, SmtpError::ReplyTooLong, 0, text});
            finished(0, false, o == Op::Mail, SmtpError::ReplyTooLong, text);
            return;
        }
        if (authMissing || (result == CURLE_OK && o == Op::Login && !cur.user.isEmpty() && !authenticated)) {
            dropConnection();
            const QString text = authMissing
                                     ? QStringLiteral("The server offers no log-in; the user name and password were not sent.")
                                     : QStringLiteral("The server did not log the user in.");
            report({Report::Exception, cur.seq, SmtpError::NoAuthentication, 0, text});
            finished(0, false, o == Op::Mail, SmtpError::NoAuthentication, text);
            return;
        }
        if (result == CURLE_OK) {
            if (o == Op::Logout) dropConnection();
            else connectionOpen = true;
            progress(SmtpStatus::Succeeded, shownReply.isEmpty() ? lastReply : shownReply, 100);
            finished(1, o != Op::Logout, false, 0, QString());
            return;
        }
        int code = 0;
        QString text;
        bool refused = false;
        if (lastCode >= 400) {
            code = lastCode;
            text = TextUtils::ServerText(lastReply.size() > 4 ? lastReply.mid(4) : lastReply);
            // 421: the server is closing the connection.
            refused = (lastCode != 421);
        } else if (result == CURLE_OPERATION_TIMEDOUT || watch.fired()) {
            code = Err::NetworkBase + CURLE_OPERATION_TIMEDOUT;
            text = QStringLiteral("The server did not answer within %1 seconds.").arg(cur.timeout);
        } else if (result == CURLE_RECV_ERROR || result == CURLE_SEND_ERROR || result == CURLE_GOT_NOTHING) {
            code = Err::NetworkBase + result;
            text = QStringLiteral("The server closed the connection.");
        } else {
            code = Err::NetworkBase + result;
            text = QString::fromLatin1(errorBuffer[0] ? errorBuffer : curl_easy_strerror(result));
        }
        // A refused message leaves the session open. libcurl may have closed
        // its connection (saying goodbye itself): it then opens a new one for
        // the next message.
        const bool keep = (o == Op::Mail && refused);
        connectionOpen = keep && loop.hasSockets();
        if (!keep) dropConnection();
        report({Report::Exception, cur.seq, code, 0, text});
        finished(0, keep, o == Op::Mail && !refused, code, text);
    }

    static int debugCallback(CURL*, curl_infotype type, char* data, size_t size, void* userp) {
        auto* e = static_cast<Engine*>(userp);
        if (type == CURLINFO_HEADER_IN) e->onIncoming(data, size);
        else if (type == CURLINFO_HEADER_OUT) e->onOutgoing(data, size);
        if (type != CURLINFO_TEXT && !(type == CURLINFO_HEADER_OUT && e->goodbyeJustSent)) e->watch.alive();
        e->goodbyeJustSent = false;
        return 0;
    }

    static size_t discardCallback(char*, size_t size, size_t count, void*) { return size * count; }

    static size_t readCallback(char* buffer, size_t size, size_t count, void* userp) {
        auto* e = static_cast<Engine*>(userp);
        const qint64 want = static_cast<qint64>(size * count);
        if (e->cur.held) {
            // Nothing of the text goes before the claim: libcurl takes the
            // text for whole once as many bytes as the file holds went out,
            // counting the dots it doubles, so a text held back in part could
            // be ended early, cut short.
            e->pausedBeforeText = true;
            return CURL_READFUNC_PAUSE;
        }
        const qint64 n = e->file.read(buffer, want);
        return n < 0 ? CURL_READFUNC_ABORT : static_cast<size_t>(n);
    }

    static int progressCallback(void* userp, curl_off_t, curl_off_t, curl_off_t ultotal, curl_off_t ulnow) {
        auto* e = static_cast<Engine*>(userp);
        if (e->abandoned.load() >= e->cur.seq) return 1;  // stops the exchange
        if (e->cur.op == Op::Mail && e->dataStarted && ultotal > 0) {
            const int pct = static_cast<int>(std::min<curl_off_t>(99, ulnow * 100 / ultotal));
            if (pct > e->percent) {
                e->percent = pct;
                e->progress(SmtpStatus::Working, e->lastReply, pct);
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
        // libcurl's goodbye on a connection it closes after a failure.
        if (verb == "QUIT" && cur.op != Op::Logout) {
            goodbyeJustSent = true;
            watch.goodbye();
        }
    }

    void onIncoming(const char* data, size_t size) {
        TakeLines(inBuffer, data, size, [this](const QByteArray& line) { onReplyLine(line); });
    }

    // A reply of several lines is kept whole, its lines joined by blanks
    // ("550-a", "550 b" give "550 a b"), up to a bound.
    static constexpr qsizetype kMostReplyBytes = 4096;
    void joinReplyLine(const QByteArray& line) {
        if (replyLines.isEmpty()) {
            replyLines = line.left(3) + ' ' + line.mid(4);
        } else if (replyLines.size() < kMostReplyBytes) {
            replyLines += ' ' + line.mid(4);
            if (replyLines.size() > kMostReplyBytes) replyLines = replyLines.left(kMostReplyBytes) + "...";
        }
    }

    void onReplyLine(const QByteArray& heard) {
        if (heard.size() < 3) return;
        bool ok = false;
        const int code = heard.left(3).toInt(&ok);
        if (!ok) return;
        const bool last = heard.size() == 3 || heard[3] == ' ';
        if (lastVerb == "EHLO" && heard.size() > 4) {
            const QByteArray keyword = heard.mid(4).toUpper();
            if (keyword == "AUTH" || keyword.startsWith("AUTH ") || keyword.startsWith("AUTH="))
                authOffered = true;
        }
        if (!last) return joinReplyLine(heard);
        QByteArray line = heard;
        if (!replyLines.isEmpty()) {
            joinReplyLine(heard);
            line = std::exchange(replyLines, QByteArray());
        }
        if ((lastVerb == "EHLO" || lastVerb == "HELO") && code < 400 && !authOffered && !cur.user.isEmpty()) {
            // libcurl goes on without a log-in when the server offers none. A
            // user who gave a name expects to be logged in: the connection is
            // cut before any other command goes out (on the log-in, and on any
            // new connection libcurl opens later in the session).
            authMissing = true;
            dropConnection();
        }
        // libcurl says goodbye itself when it closes a connection after a
        // failure; that reply tells nothing about the failure.
        if (lastVerb == "QUIT" && cur.op != Op::Logout) {
            goodbyeSaid = code < 400;
            return;
        }
        lastCode = code;
        lastReply = line;
        if (inAuth) {
            if (code == 334) return;  // a challenge
            inAuth = false;
            if (code == 235) authenticated = true;
        }
        if (code >= 400) return;  // reported with the failure
        switch (cur.op) {
        case Op::Login:
            if (lastVerb == "NOOP") return;  // the closing check of the log-in
            shownReply = line;
            progress(SmtpStatus::Working, line, lastVerb.isEmpty() ? 25 : (lastVerb == "AUTH" ? 75 : 50));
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
            progress(SmtpStatus::Working, line, percent);
            break;
        case Op::None:
            break;
        }
    }
};

}  // namespace

// The session, on the user-interface thread: it checks what it is asked,
// hands each exchange to the engine, waits for it when blocking, and raises
// the engine's reports as events in their order.
class Smtp::Private {
public:
    explicit Private(Smtp* owner) : q(owner) {
        // An exchange past its time limit loses its connection, which ends
        // whatever libcurl waits for.
        watchTimer.setInterval(ExchangeWatch::PollMs);
        QObject::connect(&watchTimer, &QTimer::timeout, q, [this] {
            if (running && engine->watch.overdue()) engine->dropConnection();
            // Progress that did not wake the session is raised now.
            if (running) receiveAll();
        });
        engine = new Engine(loop, [this](const Report& r) {
            // From the driver's thread: handed to the session's, which is
            // woken once for all the reports that gather meanwhile. Progress
            // wakes it at most every ProgressWakeMs (the watch timer raises
            // what waits longer); a failure or the end of an exchange wakes
            // it at once, and the reports keep their order.
            const qint64 now = steadyMs();
            {
                std::lock_guard<std::mutex> lock(inboxMutex);
                inbox.push_back(r);
                if (wakePending) return;
                if (r.kind == Report::Progress && now - lastWakeMs < ProgressWakeMs) return;
                wakePending = true;
                lastWakeMs = now;
            }
            QMetaObject::invokeMethod(q, [this] { receiveAll(); }, Qt::QueuedConnection);
        });
    }

    ~Private() {
        if (waitLoop) waitLoop->quit();
        engine->abandoned.store(counter);
        forgetQueued();
        engine->dropConnection();
        loop.call([e = engine] { e->cleanup(); });
        delete engine;
        endSession();
    }

    Smtp* q;
    CurlLoop loop{QStringLiteral("smtp")};
    Engine* engine = nullptr;
    QTimer watchTimer;

    // The session.
    bool connected = false;
    QByteArray url;
    QByteArray user;
    QByteArray password;

    // The exchange the session waits for.
    quint64 counter = 0;
    quint64 seq = 0;
    bool running = false;
    QEventLoop* waitLoop = nullptr;
    int outcome = 0;
    bool sessionFailed = false;
    int failCode = 0;
    QString failText;

    std::deque<Report> reports;
    // The message the caller named to send next, handed to the engine to
    // follow the running one: its reports wait here until the call for it.
    struct Queued {
        quint64 seq = 0;
        QString file;
        Request request;
        bool declined = false;
        std::deque<Report> reports;
    } queued;
    // The queued message once its call took it over, kept until it ends in
    // case the engine declined it.
    Request taken;
    // Reports from the driver's thread not yet taken.
    std::mutex inboxMutex;
    std::deque<Report> inbox;
    bool wakePending = false;  // a call of receiveAll is on its way
    qint64 lastWakeMs = 0;
    static constexpr qint64 ProgressWakeMs = 50;
    static qint64 steadyMs() {
        return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
            .count();
    }
    bool delivering = false;

    // The session is over: the password is not kept any longer than needed.
    void endSession() {
        connected = false;
        password.fill(0);
        password.clear();
        user.clear();
    }

    void receiveAll() {
        std::deque<Report> arrived;
        {
            std::lock_guard<std::mutex> lock(inboxMutex);
            arrived.swap(inbox);
            wakePending = false;
        }
        for (const Report& r : arrived) {
            if (r.seq == seq) {
                reports.push_back(r);
            } else if (queued.seq != 0 && r.seq == queued.seq) {
                if (r.kind == Report::Declined) {
                    // What it reported before it was given up is not raised:
                    // it starts again from the beginning.
                    queued.declined = true;
                    queued.reports.clear();
                } else {
                    queued.reports.push_back(r);
                }
            }
            // The others belong to an exchange given up.
        }
        deliver();
    }

    // Events are raised one after the other: a handler that lets window
    // messages run does not get the next event inside itself.
    void deliver() {
        if (delivering) return;
        delivering = true;
        QPointer<Smtp> guard(q);
        while (!reports.empty()) {
            const Report r = reports.front();
            reports.pop_front();
            if (r.seq != seq) continue;
            switch (r.kind) {
            case Report::Progress:
                Q_EMIT q->OnProgress(r.first, r.status, r.text, r.percent);
                break;
            case Report::Exception:
                Q_EMIT q->OnException(r.first, r.text);
                break;
            case Report::Declined:
                // The engine did not start the message taken over from the
                // queue: it starts now, as any other.
                startTaken();
                break;
            case Report::Finished:
                running = false;
                watchTimer.stop();
                taken.password.fill(0);
                taken = Request{};
                outcome = r.first;
                sessionFailed = r.sessionFailed;
                failCode = r.failCode;
                failText = r.text;
                if (r.keepSession) connected = true;
                else endSession();
                if (waitLoop) waitLoop->quit();
                break;
            }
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
        reports.push_back({Report::Exception, seq, code, 0, text});
        deliver();
        return 0;
    }

    // Fills in the session's part of an exchange.
    Request withSession(Request r) {
        r.url = url;
        r.user = user;
        r.password = password;
        r.timeout = std::max(0, q->Timeout);
        return r;
    }

    void beginWaiting() {
        running = true;
        outcome = 0;
        sessionFailed = false;
        failCode = 0;
        failText.clear();
        watchTimer.start();
    }

    // Hands the exchange to the engine; when blocking, waits for its end.
    // `then` names the message the caller sends next (see Mail).
    int run(Request r, const QString& then = QString()) {
        r = withSession(r);
        r.seq = seq = ++counter;
        beginWaiting();
        engine->watch.begin(static_cast<int>(r.timeout));
        loop.post([e = engine, r] { e->start(r); });
        if (!q->Blocking) return 1;
        queue(then);
        return wait();
    }

    // Takes over the queued message, which the engine started (or is about
    // to start, or declined) when the one before it ended; its reports so far
    // are raised now, from inside the call, as they would have been.
    int runQueued(const QString& then) {
        seq = queued.seq;
        taken = queued.request;
        const bool declined = queued.declined;
        for (const Report& r : queued.reports) reports.push_back(r);
        queued = Queued{};
        beginWaiting();
        if (declined) startTaken();
        else loop.post([e = engine, s = seq] { e->claim(s); });
        queue(then);
        // A handler of these may delete the control.
        QPointer<Smtp> guard(q);
        deliver();
        if (!guard) return 0;
        return wait();
    }

    // Starts the message taken over from the queue afresh.
    void startTaken() {
        engine->watch.begin(static_cast<int>(taken.timeout));
        loop.post([e = engine, r = taken] { e->start(r); });
    }

    // What the message's first lines say the envelope is, or the refusal
    // (code and text) when they do not make one that can be sent.
    struct Envelope {
        int refusal = 0;
        QString text;
        QByteArray sender;
        QList<QByteArray> recipients;
    };
    static Envelope envelopeOf(const QString& messageFile) {
        const auto refused = [](int code, const QString& text) {
            Envelope out;
            out.refusal = code;
            out.text = text;
            return out;
        };
        QFile file(messageFile);
        if (messageFile.isEmpty() || !file.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
            return refused(SmtpError::FileNotReadable, QStringLiteral("The message file cannot be read: ") + messageFile);
        const QByteArray header = headerBlock(file);
        file.close();
        const SmtpEnvelope env = SmtpEnvelopeFromHeader(header);
        if (env.unsafe)
            return refused(SmtpError::UnsafeAddress,
                           QStringLiteral("The message's sender or recipients hold a line break or NUL character."));
        if (env.malformed)
            return refused(SmtpError::UnsafeAddress,
                           QStringLiteral("The message's sender or recipients hold an address that cannot be read."));
        if (env.sender.isEmpty()) return refused(SmtpError::NoSender, QStringLiteral("The message has no sender (From)."));
        if (env.recipients.isEmpty())
            return refused(SmtpError::NoRecipients, QStringLiteral("The message has no recipient (To or Cc)."));
        QList<QByteArray> all = env.recipients;
        all.prepend(env.sender);
        all += env.otherSenders;
        for (const QByteArray& a : all)
            if (!SmtpAddressIsSafe(a))
                return refused(SmtpError::UnsafeAddress,
                               QStringLiteral("The message holds an address that cannot be used: ") + printable(a));
        Envelope out;
        out.sender = env.sender;
        out.recipients = env.recipients;
        return out;
    }

    // The exchange that sends a message with that envelope.
    static Request mailRequest(const QString& messageFile, const Envelope& env) {
        Request r;
        r.op = Op::Mail;
        r.file = messageFile;
        r.sender = env.sender;
        r.recipients = env.recipients;
        return r;
    }

    // Hands the message the caller sends next to the engine, to follow the
    // running exchange as soon as the server accepted (or refused) it. A
    // message that would be refused is not queued: its own call refuses it.
    void queue(const QString& then) {
        if (then.isEmpty() || !running) return;
        const Envelope env = envelopeOf(then);
        if (env.refusal != 0) return;
        Request r = withSession(mailRequest(then, env));
        r.seq = ++counter;
        queued.seq = r.seq;
        queued.file = then;
        queued.request = r;
        loop.post([e = engine, r, after = seq] { e->follow(r, after); });
    }

    // A queued message the caller did not ask for next is not sent: it is
    // stopped, whether or not it started.
    void dropQueued() {
        if (queued.seq == 0) return;
        const quint64 given = queued.seq;
        forgetQueued();
        loop.post([e = engine, given] { e->cancel(given); });
    }

    void forgetQueued() {
        queued.request.password.fill(0);
        queued = Queued{};
        taken.password.fill(0);
        taken = Request{};
    }

    // Waits for the running exchange to end and raises what it reports.
    int wait() {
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

    void abort() {
        // The queued message goes with the running one.
        const quint64 given = counter;
        const bool queuedAlso = queued.seq != 0;
        forgetQueued();
        if (!running) {
            if (queuedAlso) {
                engine->abandoned.store(given);
                loop.post([e = engine, given] { e->abort(given); });
            }
            engine->dropConnection();
            endSession();
            return;
        }
        engine->abandoned.store(given);
        engine->dropConnection();  // ends any wait of libcurl's at once
        loop.post([e = engine, given] { e->abort(given); });
        seq = ++counter;  // whatever the engine still reports of it is dropped
        running = false;
        watchTimer.stop();
        endSession();
        refuse(SmtpError::Aborted, QStringLiteral("The operation was aborted."));
        if (waitLoop) waitLoop->quit();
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
    d->dropQueued();
    d->endSession();
    d->url = url;
    d->user = user.toUtf8();
    d->password = password.toUtf8();
    Request r;
    r.op = Op::Login;
    return d->run(r);
}

int Smtp::Mail(const QString& messageFile, const QString& thenFile) {
    if (d->running) return d->refuse(SmtpError::Busy, QStringLiteral("Another operation is still running."));
    QPointer<Smtp> guard(this);
    auto raiseIfSession = [&](int result) {
        if (guard && result == 0 && Blocking && d->sessionFailed) throw RuntimeError(d->failCode, d->failText);
        return result;
    };
    if (!d->connected) {
        d->dropQueued();
        return raiseIfSession(d->refuse(SmtpError::NotConnected, QStringLiteral("Not logged in to a server."), true));
    }
    if (d->queued.seq != 0 && d->queued.file == messageFile && Blocking) return raiseIfSession(d->runQueued(thenFile));
    d->dropQueued();

    const Private::Envelope env = Private::envelopeOf(messageFile);
    if (env.refusal != 0) return d->refuse(env.refusal, env.text);
    return raiseIfSession(d->run(Private::mailRequest(messageFile, env), thenFile));
}

bool Smtp::SvrConnected() const { return d->connected; }

int Smtp::SvrLogout() {
    if (d->running) return d->refuse(SmtpError::Busy, QStringLiteral("Another operation is still running."));
    d->dropQueued();
    if (!d->connected) return d->refuse(SmtpError::NotConnected, QStringLiteral("Not logged in to a server."));
    Request r;
    r.op = Op::Logout;
    return d->run(r);
}

void Smtp::Abort() { d->abort(); }
