/*
 * Runs libcurl's multi interface on a thread of its own, driven by Qt events instead of a polling
 * loop. libcurl reports which sockets and which time-out it waits for; notifiers and a timer turn
 * these into calls of act, and afterAction then takes finished transfers out and calls their done
 * function. Functions that touch the multi handle or the transfers belong on the loop's thread,
 * which call and post lead to, while the set of open sockets has a mutex so that other threads can
 * shut the sockets down. ExchangeWatch is a separate clock that tells when an exchange has been
 * silent for too long.
 */
#include "CurlLoop.h"

#include <QMetaObject>
#include <QSocketNotifier>
#include <QThread>
#include <QTimer>

#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <mutex>
#include <set>

namespace {

// libcurl's global set-up must run before its other calls, and loops may be built on several
// threads at once; the flag lets the first one do it while the others wait.
void globalInit() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

}  // namespace

// The multi handle, timers, watches and transfers have no lock, so they may be touched only on the
// loop's thread.
class CurlLoop::Private {
public:
    struct Watch {
        QSocketNotifier* read = nullptr;
        QSocketNotifier* write = nullptr;
    };
    // The open-socket callback holds this object's address, so it lives on the heap and stays put
    // when its pointer is moved into the map.
    struct Transfer {
        Private* loop = nullptr;
        std::function<void(CURLcode)> done;
        std::function<void(bool)> opened;
    };

    QThread thread;
    QObject* context = nullptr;  // lives on the thread: queued calls run there
    CURLM* multi = nullptr;
    QTimer* timer = nullptr;
    QTimer* kick = nullptr;
    std::map<curl_socket_t, Watch> watches;
    std::map<CURL*, std::unique_ptr<Transfer>> transfers;
    bool closing = false;
    std::function<void(curl_socket_t)> beforeClose;

    // Guards sockets, which openSocketCallback and closeSocketCallback change on the loop's thread
    // while shutdownSockets and hasSockets may run on another.
    mutable std::mutex socketsMutex;
    std::set<curl_socket_t> sockets;

    // ---- on the loop's thread ----

    void setUp() {
        newMulti();
        timer = new QTimer(context);
        timer->setSingleShot(true);
        QObject::connect(timer, &QTimer::timeout, context, [this] { act(CURL_SOCKET_TIMEOUT, 0); });
        kick = new QTimer(context);
        kick->setSingleShot(true);
        QObject::connect(kick, &QTimer::timeout, context, [this] { actOnAll(); });
    }

    // Ends the transfers without calling their done functions. The easy handles are detached but
    // not freed; they stay with whoever passed them to start. With multi null afterwards, a late
    // act or actOnAll returns at once.
    void tearDown() {
        closing = true;
        shutdownSockets();
        for (auto& [easy, t] : transfers) curl_multi_remove_handle(multi, easy);
        transfers.clear();
        curl_multi_cleanup(multi);  // may still close sockets through the callbacks
        multi = nullptr;
        for (auto& [fd, w] : watches) retire(w);
        watches.clear();
        // The timers are stopped here, on their thread; the context and its
        // children are deleted once the thread has ended.
        timer->stop();
        kick->stop();
        timer = nullptr;
        kick = nullptr;
    }

    void newMulti() {
        multi = curl_multi_init();
        curl_multi_setopt(multi, CURLMOPT_SOCKETFUNCTION, &Private::socketCallback);
        curl_multi_setopt(multi, CURLMOPT_SOCKETDATA, this);
        curl_multi_setopt(multi, CURLMOPT_TIMERFUNCTION, &Private::timerCallback);
        curl_multi_setopt(multi, CURLMOPT_TIMERDATA, this);
    }

    // Cleaning up the multi handle is what drops the connections it keeps for reuse, so a fresh
    // one replaces it. Running transfers are dropped too, and their done functions are not called.
    void forgetConnections() {
        shutdownSockets();
        for (auto& [easy, t] : transfers) curl_multi_remove_handle(multi, easy);
        transfers.clear();
        curl_multi_cleanup(multi);
        for (auto& [fd, w] : watches) retire(w);
        watches.clear();
        if (timer) timer->stop();
        if (kick) kick->stop();
        newMulti();
    }

    void act(curl_socket_t fd, int flags) {
        if (!multi) return;
        int still = 0;
        curl_multi_socket_action(multi, fd, flags, &still);
        afterAction();
    }

    // libcurl 7.88 can leave a transfer with nothing to watch: a passive FTP
    // data connection that it has not started yet gets no socket callback
    // and only its connect time-out to wake it (seen now and then in an FTP
    // upload right after a download: without this the transfer sat until its
    // time-out). A transfer in that state is run again shortly, whatever it
    // waits for; the check costs nothing while sockets are watched.
    void actOnAll() {
        if (!multi) return;
        int still = 0;
QT_WARNING_PUSH
QT_WARNING_DISABLE_DEPRECATED
        curl_multi_socket_all(multi, &still);
QT_WARNING_POP
        afterAction();
    }

    // Must follow each action on the multi handle, since finished transfers are announced only
    // through its message queue.
    void afterAction() {
        int left = 0;
        while (CURLMsg* m = curl_multi_info_read(multi, &left)) {
            if (m->msg != CURLMSG_DONE) continue;
            // Handle and result are copied first because the message is no longer valid once the
            // handle is removed.
            CURL* easy = m->easy_handle;
            const CURLcode result = m->data.result;
            auto it = transfers.find(easy);
            if (it == transfers.end()) continue;
            // The transfer leaves the map and the multi handle before done runs, so done may start
            // the same easy handle again.
            std::unique_ptr<Transfer> t = std::move(it->second);
            transfers.erase(it);
            curl_multi_remove_handle(multi, easy);
            if (t->done) t->done(result);
            if (!multi) return;
        }
        if (!kick) return;
        // Example: one transfer is left and both notifiers of its socket are disabled. watching
        // gives false, so actOnAll runs in 5 ms and comes back here, repeating until a socket is
        // watched or the transfer ends. A kick already pending is not restarted, as that would
        // push it back.
        if (!transfers.empty() && !watching()) {
            if (!kick->isActive()) kick->start(5);
        } else {
            kick->stop();
        }
    }

    bool watching() const {
        for (const auto& [fd, w] : watches)
            if ((w.read && w.read->isEnabled()) || (w.write && w.write->isEnabled())) return true;
        return false;
    }

    // A notifier may be retired from inside its own signal: disable it and
    // let the event loop delete it later.
    void retire(Watch& w) {
        for (QSocketNotifier* n : {w.read, w.write}) {
            if (!n) continue;
            n->setEnabled(false);
            QObject::disconnect(n, nullptr, nullptr, nullptr);
            if (closing) delete n;  // called from a queued call, never from its signal
            else n->deleteLater();
        }
        w = {};
    }

    void forget(curl_socket_t fd) {
        auto it = watches.find(fd);
        if (it == watches.end()) return;
        retire(it->second);
        watches.erase(it);
    }

    // Called by libcurl when its interest in a socket changes. The notifier pair is made once per
    // socket and then only switched: CURL_POLL_IN enables read alone, CURL_POLL_INOUT both.
    static int socketCallback(CURL*, curl_socket_t fd, int what, void* userp, void*) {
        auto* p = static_cast<Private*>(userp);
        if (what == CURL_POLL_REMOVE) {
            p->forget(fd);
            return 0;
        }
        auto it = p->watches.find(fd);
        if (it == p->watches.end()) {
            Watch w;
            w.read = new QSocketNotifier(fd, QSocketNotifier::Read, p->context);
            w.write = new QSocketNotifier(fd, QSocketNotifier::Write, p->context);
            // A new QSocketNotifier starts enabled, so both are switched off until the wanted
            // directions are set below.
            w.read->setEnabled(false);
            w.write->setEnabled(false);
            QObject::connect(w.read, &QSocketNotifier::activated, p->context, [p, fd] { p->act(fd, CURL_CSELECT_IN); });
            QObject::connect(w.write, &QSocketNotifier::activated, p->context, [p, fd] { p->act(fd, CURL_CSELECT_OUT); });
            it = p->watches.emplace(fd, w).first;
        }
        it->second.read->setEnabled(what == CURL_POLL_IN || what == CURL_POLL_INOUT);
        it->second.write->setEnabled(what == CURL_POLL_OUT || what == CURL_POLL_INOUT);
        return 0;
    }

    // libcurl must not be re-entered from its own callback, so even a delay of 0 goes through the
    // timer and act runs on a later turn of the event loop. A negative value means no time-out is
    // wanted; long ones are capped at a day, 86,400,000 ms, which fits an int.
    static int timerCallback(CURLM*, long ms, void* userp) {
        auto* p = static_cast<Private*>(userp);
        if (!p->timer) return 0;
        if (ms < 0) p->timer->stop();
        else p->timer->start(static_cast<int>(std::min<long>(ms, 24L * 3600 * 1000)));
        return 0;
    }

    static curl_socket_t openSocketCallback(void* userp, curlsocktype, curl_sockaddr* address) {
        auto* t = static_cast<Transfer*>(userp);
        Private* p = t->loop;
        bool first = false;
        curl_socket_t s;
        {
            // Creating and recording the socket under one lock means that shutdownSockets on
            // another thread cannot run between the two and miss it.
            std::lock_guard<std::mutex> lock(p->socketsMutex);
            s = ::socket(address->family, address->socktype | SOCK_CLOEXEC, address->protocol);
            if (s == CURL_SOCKET_BAD) return s;
            first = p->sockets.empty();
            p->sockets.insert(s);
        }
        // Called after the lock is released, so the function may itself use hasSockets or
        // shutdownSockets. It gets true when no other socket was open.
        if (t->opened) t->opened(first);
        return s;
    }

    static int closeSocketCallback(void* userp, curl_socket_t s) {
        auto* p = static_cast<Private*>(userp);
        // Runs while the descriptor is still open and without the mutex held.
        if (p->beforeClose) p->beforeClose(s);
        {
            // The number is taken out before the close; otherwise shutdownSockets could hit an
            // unrelated descriptor that had been given the same number.
            std::lock_guard<std::mutex> lock(p->socketsMutex);
            p->sockets.erase(s);
        }
        // A closed socket is watched no more: its number may come back for the next one.
        p->forget(s);
        return ::close(s);
    }

    // ---- any thread ----

    void shutdownSockets() {
        // Only shuts the sockets down, which wakes whatever waits on them; closing is left to
        // libcurl through closeSocketCallback.
        std::lock_guard<std::mutex> lock(socketsMutex);
        for (curl_socket_t s : sockets) ::shutdown(s, SHUT_RDWR);
    }
};

CurlLoop::CurlLoop(const QString& name) : d(std::make_unique<Private>()) {
    globalInit();
    d->context = new QObject;
    d->context->moveToThread(&d->thread);
    d->thread.setObjectName(name);
    d->thread.start();
    // Waits until setUp has run, so the multi handle and timers exist when the constructor
    // returns, and the timers belong to the loop's thread.
    call([this] { d->setUp(); });
}

CurlLoop::~CurlLoop() {
    call([this] { d->tearDown(); });
    d->thread.quit();
    d->thread.wait();
    // The context may be deleted from here only because its thread has ended.
    delete d->context;
}

void CurlLoop::post(std::function<void()> f) {
    QMetaObject::invokeMethod(d->context, std::move(f), Qt::QueuedConnection);
}

// Returns after f has run. On the loop's own thread f runs directly, since a blocking queued call
// to the same thread would deadlock.
void CurlLoop::call(const std::function<void()>& f) {
    if (QThread::currentThread() == &d->thread) {
        f();
        return;
    }
    QMetaObject::invokeMethod(d->context, f, Qt::BlockingQueuedConnection);
}

// Call on the loop's thread. False means libcurl refused the handle, and done will not be called.
bool CurlLoop::start(CURL* easy, std::function<void(CURLcode)> done, std::function<void(bool)> opened) {
    auto t = std::make_unique<Private::Transfer>();
    t->loop = d.get();
    t->done = std::move(done);
    t->opened = std::move(opened);
    curl_easy_setopt(easy, CURLOPT_OPENSOCKETFUNCTION, &Private::openSocketCallback);
    curl_easy_setopt(easy, CURLOPT_OPENSOCKETDATA, t.get());
    curl_easy_setopt(easy, CURLOPT_CLOSESOCKETFUNCTION, &Private::closeSocketCallback);
    // Closing gets the loop, not the transfer, because a kept connection can outlive the transfer
    // that opened it.
    curl_easy_setopt(easy, CURLOPT_CLOSESOCKETDATA, d.get());
    d->transfers[easy] = std::move(t);
    if (curl_multi_add_handle(d->multi, easy) != CURLM_OK) {
        d->transfers.erase(easy);
        return false;
    }
    return true;
}

void CurlLoop::drive() { d->act(CURL_SOCKET_TIMEOUT, 0); }

// Drops the transfer without calling done; a handle that has finished or is unknown is ignored.
void CurlLoop::stop(CURL* easy) {
    auto it = d->transfers.find(easy);
    if (it == d->transfers.end()) return;
    curl_multi_remove_handle(d->multi, easy);
    d->transfers.erase(it);
}

void CurlLoop::forgetConnections() { d->forgetConnections(); }

void CurlLoop::setBeforeClose(std::function<void(curl_socket_t)> f) {
    call([this, &f] { d->beforeClose = std::move(f); });
}

void CurlLoop::shutdownSockets() { d->shutdownSockets(); }

bool CurlLoop::hasSockets() const {
    std::lock_guard<std::mutex> lock(d->socketsMutex);
    return !d->sockets.empty();
}

// ---------------------------------------------------------------------------

std::atomic<qint64> ExchangeWatch::s_advancedMs{0};

void ExchangeWatch::AdvanceForTesting(qint64 ms) { s_advancedMs += ms; }

// A steady clock, so changes to the system time do not matter, plus the shift added by
// AdvanceForTesting.
qint64 ExchangeWatch::nowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
               .count() +
           s_advancedMs.load();
}

void ExchangeWatch::begin(int timeoutSeconds) {
    m_fired = false;
    m_goodbyeMs = 0;
    m_lastMs = nowMs();
    // Widened before multiplying: 3,000,000 seconds would overflow an int as milliseconds. Zero or
    // less turns the watch off.
    m_limitMs = timeoutSeconds > 0 ? qint64(timeoutSeconds) * 1000 : 0;
}

void ExchangeWatch::alive() {
    m_lastMs = nowMs();
    // The server answered: a goodbye sent before (libcurl closing some other
    // connection it kept) is over.
    m_goodbyeMs = 0;
}

// Keeps the time of the first goodbye, so repeated ones do not extend the wait; 0 stands for none.
void ExchangeWatch::goodbye() {
    if (m_goodbyeMs.load() == 0) m_goodbyeMs = nowMs();
}

// Gives true at most once per begin. With a 30 second time-out, the silence must exceed 30,000 ms
// plus two poll intervals, unless a goodbye has gone unanswered for longer than GoodbyeMs.
bool ExchangeWatch::overdue() {
    const qint64 limit = m_limitMs.load();
    if (limit <= 0 || m_fired.load()) return false;
    const qint64 now = nowMs();
    const qint64 bye = m_goodbyeMs.load();
    // libcurl's own time-out comes first and names the failure; this is the
    // backstop for a wait that does not end by itself.
    const bool late = (bye != 0 && now - bye > GoodbyeMs) || now - m_lastMs.load() > limit + 2 * PollMs;
    if (late) m_fired = true;
    return late;
}
