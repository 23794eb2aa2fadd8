/*
 * Draws a line inside a widget that covers just the line's bounding box. Setting an end calls
 * place, which moves and resizes the widget, and paintEvent maps the ends back into it.
 */
#include "LineControl.h"

#include "ControlProps.h"
#include "Runtime.h"

#include <QPainter>
#include <algorithm>

LineControl::LineControl(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    place();
}

void LineControl::CopyTemplate(const LineControl& from) {
    m_color = from.m_color;
    SetLine(from.m_x1, from.m_y1, from.m_x2, from.m_y2);
    hide();
}

void LineControl::SetLine(int x1, int y1, int x2, int y2) {
    m_x1 = x1;
    m_y1 = y1;
    m_x2 = x2;
    m_y2 = y2;
    place();
}

void LineControl::SetBorderColor(std::uint32_t bgr) {
    m_color = bgr;
    update();
}

void LineControl::place() {
    const int left = TwipsToPixels(std::min(m_x1, m_x2));
    const int top = TwipsToPixels(std::min(m_y1, m_y2));
    const int right = TwipsToPixels(std::max(m_x1, m_x2));
    const int bottom = TwipsToPixels(std::max(m_y1, m_y2));
    // The extra pixel keeps a horizontal or vertical line visible, as equal edges would otherwise
    // give a size of zero.
    setGeometry(left, top, right - left + 1, bottom - top + 1);
    update();
}

void LineControl::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setPen(ColorFromBgr(m_color));
    // The ends are relative to the parent, the painter to this widget.
    const QPoint a(TwipsToPixels(m_x1) - x(), TwipsToPixels(m_y1) - y());
    const QPoint b(TwipsToPixels(m_x2) - x(), TwipsToPixels(m_y2) - y());
    p.drawLine(a, b);
}
