/*
 * Turns the application's mouse events into drag events through an event filter. BeginDrag records
 * the source, its window and the grab point; MoveTo then shifts the outline and reports DragOver,
 * and DropAt ends the drag and reports DragDrop. A drag is running exactly while m_source is set,
 * and finish() clears the state. The widgets are held by QPointer because one may be destroyed
 * while the drag still refers to it.
 */
#include "DragManager.h"

#include "Runtime.h"

#include <QApplication>
#include <QCursor>
#include <QMouseEvent>
#include <QPainter>

namespace {

// The grey frame that follows the pointer; it takes no mouse input.
class DragOutline : public QWidget {
public:
    explicit DragOutline(QWidget* parent) : QWidget(parent) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
        setObjectName(QStringLiteral("orv_drag_outline"));
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        QPen pen(Qt::darkGray, 2, Qt::DotLine);
        p.setPen(pen);
        p.drawRect(rect().adjusted(1, 1, -1, -1));
    }
};

// Widgets Qt builds inside a control carry names beginning "qt_".
bool isInnerPart(const QWidget* w) { return w->objectName().startsWith(QLatin1String("qt_")); }

}  // namespace

DragManager& DragManager::Instance() {
    // The manager is a child of the application object and dies with it; the QPointer then reads
    // null, and the next call makes a new one.
    static QPointer<DragManager> instance;
    if (!instance) instance = new DragManager(QCoreApplication::instance());
    return *instance;
}

DragManager::DragManager(QObject* parent) : QObject(parent) {
    if (QCoreApplication::instance()) QCoreApplication::instance()->installEventFilter(this);
}

QWidget* DragManager::ControlAt(QWidget* window, const QPoint& global) {
    if (!window) return nullptr;
    const QPoint local = window->mapFromGlobal(global);
    if (!window->rect().contains(local)) return nullptr;
    // childAt passes over widgets that are transparent for the mouse, so the outline under the
    // pointer is never taken for the target.
    QWidget* w = window->childAt(local);
    if (!w) return window;
    while (w != window && isInnerPart(w) && w->parentWidget()) w = w->parentWidget();
    return w;
}

void DragManager::Drag(QWidget* source, int action) {
    if (!source) return;
    if (action == vbBeginDrag) {
        // The position of the last mouse event seen is preferred to the cursor's present one, so
        // the drag starts from the event that led to it.
        const QPoint pointer = m_havePointer ? m_lastPointer : QCursor::pos();
        BeginDrag(source, source->mapFromGlobal(pointer));
        return;
    }
    if (m_source != source) return;
    if (action == vbEndDrag)
        DropAt(m_havePointer ? m_lastPointer : QCursor::pos());
    else
        finish();
}

void DragManager::BeginDrag(QWidget* source, const QPoint& grab) {
    if (!source) return;
    // A drag still running is cancelled without a DragDrop or a closing vbLeave.
    if (m_source) finish();
    m_source = source;
    m_window = source->window();
    m_grab = grab;
    m_over = nullptr;
    auto* outline = new DragOutline(m_window);
    outline->resize(source->size());
    outline->move(m_window->mapFromGlobal(source->mapToGlobal(QPoint(0, 0))));
    outline->raise();
    outline->show();
    m_outline = outline;
}

void DragManager::MoveTo(const QPoint& global) {
    m_lastPointer = global;
    m_havePointer = true;
    if (!m_source || !m_window) {
        if (m_source) finish();
        return;
    }
    const QPointer<QWidget> source = m_source;
    if (m_outline) {
        // With the source held at (5, 5) and the pointer at (100, 80) in the window, the outline
        // goes to (95, 75).
        m_outline->move(m_window->mapFromGlobal(global) - m_grab);
        m_outline->raise();
    }
    QWidget* target = ControlAt(m_window, global);
    const QPointer<QWidget> previous = m_over;
    // Stored before the signals go out, so a handler that calls back into the manager finds the
    // new target.
    m_over = target;
    auto twips = [&](QWidget* w) {
        const QPoint p = w->mapFromGlobal(global);
        return std::pair<float, float>(static_cast<float>(PixelsToTwips(p.x())), static_cast<float>(PixelsToTwips(p.y())));
    };
    if (previous != target) {
        if (previous) {
            const auto [x, y] = twips(previous);
            Q_EMIT DragOver(previous, source, x, y, vbLeave);
        }
        // The vbLeave handler may have ended the drag or begun one with another source; the old
        // source then gets no vbEnter.
        if (target && m_source == source) {
            const auto [x, y] = twips(target);
            Q_EMIT DragOver(target, source, x, y, vbEnter);
        }
    } else if (target) {
        const auto [x, y] = twips(target);
        Q_EMIT DragOver(target, source, x, y, vbOver);
    }
}

void DragManager::DropAt(const QPoint& global) {
    m_lastPointer = global;
    m_havePointer = true;
    if (!m_source) return;
    const QPointer<QWidget> source = m_source;
    const QPointer<QWidget> target = ControlAt(m_window, global);
    // The drag is over before anyone hears of the drop: a handler may start
    // another one or open a window.
    finish();
    // Outside the window there is no target, so the drag ends without DragDrop.
    if (!source || !target) return;
    const QPoint p = target->mapFromGlobal(global);
    Q_EMIT DragDrop(target, source, static_cast<float>(PixelsToTwips(p.x())), static_cast<float>(PixelsToTwips(p.y())));
}

void DragManager::finish() {
    if (m_outline) {
        m_outline->hide();
        m_outline->deleteLater();
    }
    m_outline = nullptr;
    m_source = nullptr;
    m_window = nullptr;
    m_over = nullptr;
}

bool DragManager::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseMove:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
            break;
        default:
            return false;
    }
    if (!watched->isWidgetType()) return false;
    auto* me = static_cast<QMouseEvent*>(event);
    const QPoint global = me->globalPosition().toPoint();
    if (!m_source) {
        // With no drag running the filter only remembers the position and lets the event through.
        m_lastPointer = global;
        m_havePointer = true;
        return false;
    }
    // The drag owns the mouse: one event per step, whichever widget it is sent to.
    if (event->type() == QEvent::MouseMove) {
        // A repeated position is skipped, except while no target is known: the first move of a
        // drag has to report vbEnter even if the pointer has not shifted.
        if (global != m_lastPointer || m_over.isNull()) MoveTo(global);
        return true;
    }
    if (event->type() == QEvent::MouseButtonRelease) {
        // Releasing the right button while the left is still down is swallowed and the drag goes
        // on; a release that leaves no button down drops.
        if (me->button() == Qt::LeftButton || me->buttons() == Qt::NoButton) DropAt(global);
        return true;
    }
    return true;
}
