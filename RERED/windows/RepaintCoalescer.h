#pragma once

// Repaints of a few widgets at most about ten times a second while a long
// procedure runs: their updates are off while it lives, and Tick paints them
// once when 100 ms have passed since the last paint. Window messages still
// run at every pump, so clicks and keys are handled as they come.

#include <QElapsedTimer>
#include <QList>
#include <QPointer>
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
    }
    ~RepaintCoalescer() {
        for (const QPointer<QWidget>& w : m_widgets)
            if (w) w->setUpdatesEnabled(true);
    }
    // True when the next Tick paints.
    bool Due() const { return m_clock.elapsed() >= 100; }
    // Called at each pump of the loop: paints once when 100 ms have passed.
    void Tick() {
        if (!Due()) return;
        m_clock.restart();
        for (const QPointer<QWidget>& w : m_widgets)
            if (w) {
                w->setUpdatesEnabled(true);
                if (w->isVisible()) w->repaint();
                w->setUpdatesEnabled(false);
            }
    }
    RepaintCoalescer(const RepaintCoalescer&) = delete;
    RepaintCoalescer& operator=(const RepaintCoalescer&) = delete;

private:
    QList<QPointer<QWidget>> m_widgets;
    QElapsedTimer m_clock;
};

