#pragma once

// Dragging a control within its window, the way the desktop did it: a drag
// begins (on a press in automatic mode, or when code asks for it), an outline
// of the control's size follows the pointer, the controls the pointer passes
// over get DragOver (enter, leave, over), and releasing the mouse button drops
// the control on the control under the pointer, which gets DragDrop. While a
// drag runs, the mouse release belongs to the drag: the source gets no MouseUp
// and no Click. Positions handed to the events are twips of the target.
//
// There is no modal loop: the drag follows the ordinary mouse events of the
// application, so timers and the release keep working.

#include "Export.h"

#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QWidget>

class ORV_PLATFORM_API DragManager : public QObject {
    Q_OBJECT
public:
    // The actions of a control's Drag method.
    enum DragAction { vbCancel = 0, vbBeginDrag = 1, vbEndDrag = 2 };
    // The states of DragOver.
    enum DragOverState { vbEnter = 0, vbLeave = 1, vbOver = 2 };

    // The one manager of the application (made on first use).
    static DragManager& Instance();

    // The Drag method of a control: begin (the outline keeps the point of the
    // control the pointer holds), end with a drop where the pointer is, or
    // cancel. Ending or cancelling while source is not being dragged does nothing.
    void Drag(QWidget* source, int action = vbBeginDrag);
    // Begins dragging source held at grab (pixels of the source).
    void BeginDrag(QWidget* source, const QPoint& grab);

    bool Dragging() const { return !m_source.isNull(); }
    QWidget* Source() const { return m_source; }
    // The outline that follows the pointer (null while no drag runs).
    QWidget* Outline() const { return m_outline; }

    // What the mouse does during a drag, in global pixels (tests call these
    // the way the mouse events do).
    void MoveTo(const QPoint& global);
    void DropAt(const QPoint& global);

    // The control a drop at a global point goes to: the innermost visible
    // control of window under the point (parts Qt builds inside a control,
    // like a list's viewport, count as that control); null outside the window.
    static QWidget* ControlAt(QWidget* window, const QPoint& global);

Q_SIGNALS:
    // The pointer entered, left or moved over target; X, Y in twips of target.
    void DragOver(QWidget* target, QWidget* source, float X, float Y, int State);
    // source was dropped on target; X, Y: the pointer in twips of target.
    void DragDrop(QWidget* target, QWidget* source, float X, float Y);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit DragManager(QObject* parent);
    void finish();

    QPointer<QWidget> m_source;
    QPointer<QWidget> m_window;
    QPointer<QWidget> m_outline;
    QPointer<QWidget> m_over;
    QPoint m_grab;
    QPoint m_lastPointer;
    bool m_havePointer = false;
};
