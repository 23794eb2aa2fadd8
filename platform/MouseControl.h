#pragma once

// A control that raises the old mouse events from its Qt mouse events:
// MouseDown, MouseMove, MouseUp with button, shift code and position in
// twips, Click for a left press and release inside it, and DblClick.

#include "Export.h"

#include <QWidget>
#include <cstdint>

class ORV_PLATFORM_API MouseControl : public QWidget {
    Q_OBJECT
public:
    using QWidget::QWidget;

Q_SIGNALS:
    void Click();
    void DblClick();
    void MouseDown(std::int16_t Button, std::int16_t Shift, float X, float Y);
    void MouseMove(std::int16_t Button, std::int16_t Shift, float X, float Y);
    void MouseUp(std::int16_t Button, std::int16_t Shift, float X, float Y);

protected:
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;

private:
    bool m_pressed = false;
};
