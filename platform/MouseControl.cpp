/*
 * Turns Qt mouse events into signals with button and shift codes and twip positions. The press
 * handler notes in m_pressed whether the left button went down; the release handler uses that note
 * to decide on a Click.
 */
#include "MouseControl.h"

#include "ControlProps.h"
#include "Runtime.h"

#include <QMouseEvent>

namespace {

struct Args {
    std::int16_t button;
    std::int16_t shift;
    float x;
    float y;
};

// Press and release pass the one button that changed; a move passes the buttons held down.
Args argsOf(const QMouseEvent* e, Qt::MouseButtons buttons) {
    const QPoint at = e->position().toPoint();
    return {MouseCode::Button(buttons), MouseCode::Shift(e->modifiers()), static_cast<float>(PixelsToTwips(at.x())),
            static_cast<float>(PixelsToTwips(at.y()))};
}

}  // namespace

void MouseControl::mousePressEvent(QMouseEvent* e) {
    m_pressed = e->button() == Qt::LeftButton;
    const Args a = argsOf(e, e->button());
    Q_EMIT MouseDown(a.button, a.shift, a.x, a.y);
}

void MouseControl::mouseMoveEvent(QMouseEvent* e) {
    const Args a = argsOf(e, e->buttons());
    Q_EMIT MouseMove(a.button, a.shift, a.x, a.y);
}

void MouseControl::mouseReleaseEvent(QMouseEvent* e) {
    // Worked out before m_pressed is cleared on the next line.
    const bool click = m_pressed && e->button() == Qt::LeftButton && rect().contains(e->position().toPoint());
    m_pressed = false;
    const Args a = argsOf(e, e->button());
    Q_EMIT MouseUp(a.button, a.shift, a.x, a.y);
    if (click) Q_EMIT Click();
}

void MouseControl::mouseDoubleClickEvent(QMouseEvent* e) {
    // Qt sends this event in place of the second press, so MouseDown is raised here and the second
    // release can give a Click.
    mousePressEvent(e);
    if (e->button() == Qt::LeftButton) Q_EMIT DblClick();
}
