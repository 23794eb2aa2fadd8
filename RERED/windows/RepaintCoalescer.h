#pragma once

// Repaints of a few widgets about ten times a second while a long procedure
// runs: their updates are off while it lives, and they are painted together
// once every 100 ms, by Tick at the procedure's own pumps and by a timer of the
// coalescer's while the procedure waits elsewhere (on a server, in a
// download), so no widget goes unpainted for longer than that. Window
// messages still run at every pump, so clicks and keys are handled as they
// come.

#include <QElapsedTimer>
#include <QList>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <initializer_list>

class RepaintCoalescer {
public:
    explicit RepaintCoalescer(std::initializer_list<QWidget*> widgets) {
        for (QWidget* w : widgets)
            if (w && w->updatesEnabled()) {
                m_widgets << QPointer<QWidget>(w);
                w->setUpdatesEnabled(false);
            }
        m_clock.start();
        m_timer.setTimerType(Qt::PreciseTimer);
        m_timer.setInterval(kPaintMs);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { Paint(); });
        m_timer.start();
    }
    ~RepaintCoalescer() {
        m_timer.stop();
        for (const QPointer<QWidget>& w : m_widgets)
            if (w) w->setUpdatesEnabled(true);
    }
    // True when the next Tick paints.
    bool Due() const { return m_clock.elapsed() >= kPaintMs; }
    // Called at each pump of the loop: paints once when 100 ms have passed.
    void Tick() {
        if (Due()) Paint();
    }
    RepaintCoalescer(const RepaintCoalescer&) = delete;
    RepaintCoalescer& operator=(const RepaintCoalescer&) = delete;

private:
    static constexpr int kPaintMs = 100;

    // Paints the widgets now, in one pass, so the screen shows what they show
    // changed together; the timer's next paint comes 100 ms later.
    void Paint() {
        m_clock.restart();
        m_timer.start();
        QWidget* shown = nullptr;
        for (const QPointer<QWidget>& w : m_widgets)
            if (w) {
                w->setUpdatesEnabled(true);
                w->update();
                if (!shown && w->isVisible()) shown = w;
            }
        // The window paints every widget waiting for a paint at once.
        if (shown) shown->repaint();
        for (const QPointer<QWidget>& w : m_widgets)
            if (w) w->setUpdatesEnabled(false);
    }

    QList<QPointer<QWidget>> m_widgets;
    QElapsedTimer m_clock;
    QTimer m_timer;
};
