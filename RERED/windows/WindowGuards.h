#pragma once

// Guards every window uses around its entry points.
//
// - HandlerTrap: no exception leaves a slot, event handler or timer tick. A
//   failure is written to the error log under the window's source name and
//   the handler's name (shown as ErrorLog decides), and the handler returns.
// - WindowBusy: the window's busy depth. Every entry point (handler, tick,
//   the question box's answer, a public procedure called from elsewhere)
//   counts itself for as long as it runs, waits included. A window that
//   closes asks for its release; the release (deleteLater) happens only once
//   the depth is back at 0, so no procedure of the window ever returns from a
//   wait into a destroyed object.
// - WindowEntry: both of the above, and an entry point that arrives while the
//   window is closing returns at once.
// - Pop3Hold: the one exchange the main window's POP3 session carries at a
//   time (a receive, a content fetch or a delete on the server). Taken before
//   the exchange's first wait, released by the token's scope.

#include "RuntimeError.h"
#include "UtilsMdl.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <utility>

// ---- The handler catch-all -------------------------------------------------------

// Runs body; any failure is logged with ErrorLog(error, source, procedure, True).
template <class F>
void HandlerTrap(const QString& source, const QString& procedure, F&& body) noexcept {
    try {
        body();
    } catch (...) {
        try {
            UtilsMdl::ErrorLog(CurrentError(), source, procedure, true);
        } catch (...) {
        }
    }
}

// ---- The busy depth ----------------------------------------------------------------

class WindowBusy {
public:
    // window: the object released by deleteLater; closing: the window's stop flag.
    WindowBusy(QObject* window, const bool* closing) : m_window(window), m_closing(closing) {}
    WindowBusy(const WindowBusy&) = delete;
    WindowBusy& operator=(const WindowBusy&) = delete;

    int Depth() const { return m_depth; }
    bool Closing() const { return m_closing && *m_closing; }
    bool ReleaseRequested() const { return m_releaseRequested; }

    // The window is to be released: at once (deleteLater) when nothing of it
    // runs, otherwise when the last running entry point returns.
    void ReleaseWhenIdle() {
        m_releaseRequested = true;
        if (m_depth == 0) releaseNow();
    }

    // One running entry point.
    class Scope {
    public:
        explicit Scope(WindowBusy& busy) : m_busy(busy) { ++m_busy.m_depth; }
        ~Scope() {
            if (--m_busy.m_depth == 0 && m_busy.m_releaseRequested) m_busy.releaseNow();
        }
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;

    private:
        WindowBusy& m_busy;
    };

private:
    void releaseNow() {
        if (m_released) return;
        m_released = true;
        if (m_window) m_window->deleteLater();
    }

    QPointer<QObject> m_window;
    const bool* m_closing;
    int m_depth = 0;
    bool m_releaseRequested = false;
    bool m_released = false;
};

// One entry point of a window: returns at once while the window closes,
// counts itself in the busy depth and traps every failure.
template <class F>
void WindowEntry(WindowBusy& busy, const QString& source, const QString& procedure, F&& body) noexcept {
    if (busy.Closing()) return;
    WindowBusy::Scope scope(busy);
    HandlerTrap(source, procedure, std::forward<F>(body));
}

// The same for an entry point with a result: fallback while the window closes
// or after a failure.
template <class R, class F>
R WindowEntryResult(WindowBusy& busy, const QString& source, const QString& procedure, R fallback, F&& body) noexcept {
    if (busy.Closing()) return fallback;
    WindowBusy::Scope scope(busy);
    R result = fallback;
    HandlerTrap(source, procedure, [&] { result = body(); });
    return result;
}

// ---- The POP3 hold ------------------------------------------------------------------

enum class Pop3HoldKind { None = 0, Receive, Fetch, DeleteServer };

class Pop3Hold {
public:
    Pop3Hold() = default;
    Pop3Hold(const Pop3Hold&) = delete;
    Pop3Hold& operator=(const Pop3Hold&) = delete;

    // The hold while it lives; an empty token (false) when the hold was
    // already taken by another exchange.
    class Token {
    public:
        Token() = default;
        Token(Token&& other) noexcept : m_hold(std::exchange(other.m_hold, nullptr)) {}
        Token& operator=(Token&& other) noexcept {
            if (this != &other) {
                Release();
                m_hold = std::exchange(other.m_hold, nullptr);
            }
            return *this;
        }
        ~Token() { Release(); }
        explicit operator bool() const { return m_hold != nullptr; }
        // Gives the hold back before the scope ends.
        void Release() {
            if (m_hold) m_hold->m_kind = Pop3HoldKind::None;
            m_hold = nullptr;
        }

    private:
        friend class Pop3Hold;
        explicit Token(Pop3Hold* hold) : m_hold(hold) {}
        Pop3Hold* m_hold = nullptr;
    };

    // Takes the hold for an exchange of the given kind (not None).
    [[nodiscard]] Token Take(Pop3HoldKind kind) {
        if (IsHeld() || kind == Pop3HoldKind::None) return Token();
        m_kind = kind;
        return Token(this);
    }
    bool IsHeld() const { return m_kind != Pop3HoldKind::None; }
    Pop3HoldKind Kind() const { return m_kind; }

private:
    Pop3HoldKind m_kind = Pop3HoldKind::None;
};
