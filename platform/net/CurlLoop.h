#pragma once

// The network driver of the transfer controls: libcurl's multi interface run
// by the Qt event loop of a thread of its own, woken by socket notifiers and
// libcurl's timer.
//
// Why a thread: libcurl 7.88 still waits inside some of its calls (for the
// server's answer to a whole message, for the reply that ends a transfer,
// for a goodbye when it closes a connection). On the window's thread each of
// those waits would freeze the window for as long as the server takes; on
// this thread they stop nothing but the transfer itself. A control keeps its
// session on the window's thread, hands each exchange to the loop, and
// receives what happens as queued calls, so its events are raised on the
// window's thread, in order, never from inside libcurl.
//
// Threads: start, drive, stop and forgetConnections are called on the loop's
// thread (from a function given to post or call). post, call,
// shutdownSockets and hasSockets may be called from any thread.

#include "NetExport.h"

#include <QByteArray>
#include <QObject>

#include <curl/curl.h>

#include <atomic>
#include <functional>
#include <memory>

class ORV_NET_API CurlLoop {
public:
    // Starts the thread (named `name`). libcurl's global set-up is done once.
    explicit CurlLoop(const QString& name);
    // Stops every transfer, closes every connection and ends the thread.
    ~CurlLoop();

    CurlLoop(const CurlLoop&) = delete;
    CurlLoop& operator=(const CurlLoop&) = delete;

    // Runs `f` on the loop's thread, later.
    void post(std::function<void()> f);
    // Runs `f` on the loop's thread and returns when it has run. Meant for
    // short work after shutdownSockets, when libcurl waits on nothing.
    void call(const std::function<void()>& f);

    // Starts the transfer of `easy`; `done` is called with its result when it
    // ends (after the handle left the multi handle). The sockets the transfer
    // opens are the loop's own: `opened` (if given) is told of each new one
    // and whether it is the first socket open.
    bool start(CURL* easy, std::function<void(CURLcode)> done,
               std::function<void(bool first)> opened = {});
    // Lets libcurl act on its transfers now instead of at its timer's next
    // turn, so a transfer just started goes out at once (its `done` may be
    // called from here).
    void drive();
    // Takes `easy` out without calling its `done`.
    void stop(CURL* easy);
    // Forgets the connections libcurl keeps for reuse (closing them).
    void forgetConnections();
    // Any thread. `f` is called on the loop's thread with each socket just
    // before it is closed, for a last look at what the peer sent; an empty
    // function stops the calls.
    void setBeforeClose(std::function<void(curl_socket_t)> f);

    // Shuts down every open socket: each wait of libcurl on one ends at once
    // and the connection is seen broken.
    void shutdownSockets();
    // True while any socket is open (a connection kept for reuse counts).
    bool hasSockets() const;

private:
    class Private;
    std::unique_ptr<Private> d;
};

// Appends bytes heard on a connection to `pending` and hands each whole line
// of it, without its line end (LF or CR LF), to `line`.
template <typename F>
void TakeLines(QByteArray& pending, const char* data, size_t size, F&& line) {
    pending.append(data, static_cast<qsizetype>(size));
    qsizetype nl;
    while ((nl = pending.indexOf('\n')) >= 0) {
        QByteArray one = pending.left(nl);
        pending.remove(0, nl + 1);
        if (one.endsWith('\r')) one.chop(1);
        line(one);
    }
}

// The time limit of one exchange, kept from outside the loop's thread.
// libcurl counts its time-outs per wait, and after a failure it waits once
// more, a whole time-out, for the server's answer to its goodbye (QUIT): with
// a silent server an exchange would take twice its time-out. The loop's side
// notes every sign of life and the goodbye; the session's side asks
// `overdue` a few times a second and, when it says so, shuts the sockets
// down (CurlLoop::shutdownSockets), which ends libcurl's wait at once. So an
// exchange ends within its time-out and GoodbyeMs.
class ORV_NET_API ExchangeWatch {
public:
    // How long the goodbye after a failure may take.
    static constexpr qint64 GoodbyeMs = 500;
    // How often the session should ask.
    static constexpr int PollMs = 100;

    // Any thread. A new exchange; 0 seconds: no limit.
    void begin(int timeoutSeconds);
    // Loop's thread: bytes came or went (other than the goodbye itself).
    void alive();
    // Loop's thread: libcurl's goodbye (QUIT) on a connection it closes went
    // out; unless the server answers, the exchange ends GoodbyeMs later.
    void goodbye();
    // Session's thread: true (once) when the exchange is past its limit.
    bool overdue();
    // Whether overdue said so since begin: the server fell silent.
    bool fired() const { return m_fired.load(); }

    // Tests: every watch's clock moves on by ms, as if that much time had
    // passed without a word, so a silence past a time-out takes no real time.
    static void AdvanceForTesting(qint64 ms);

private:
    static qint64 nowMs();
    static std::atomic<qint64> s_advancedMs;
    std::atomic<qint64> m_limitMs{0};
    std::atomic<qint64> m_lastMs{0};
    std::atomic<qint64> m_goodbyeMs{0};
    std::atomic<bool> m_fired{false};
};
