#include "PictureBox.h"

#include "ControlProps.h"
#include "Runtime.h"

#include <QMouseEvent>
#include <QPainter>

PictureBox::PictureBox(QWidget* parent) : QWidget(parent) {
    setMouseTracking(true);
    setAutoFillBackground(true);
}

void PictureBox::CopyTemplate(const PictureBox& from) {
    setPalette(from.palette());
    setFont(from.font());
    m_border = from.m_border;
    Twips::SetWidth(this, Twips::Width(&from));
    Twips::SetHeight(this, Twips::Height(&from));
    setEnabled(from.isEnabled());
    hide();
}

void PictureBox::SetBorderStyle(bool fixedSingle) {
    m_border = fixedSingle;
    update();
}

void PictureBox::mousePressEvent(QMouseEvent* e) {
    m_pressed = e->button() == Qt::LeftButton;
    Q_EMIT MouseDown(MouseCode::Button(e->button()), MouseCode::Shift(e->modifiers()),
                     static_cast<float>(PixelsToTwips(e->position().toPoint().x())),
                     static_cast<float>(PixelsToTwips(e->position().toPoint().y())));
}

void PictureBox::mouseMoveEvent(QMouseEvent* e) {
    Q_EMIT MouseMove(MouseCode::Button(e->buttons()), MouseCode::Shift(e->modifiers()),
                     static_cast<float>(PixelsToTwips(e->position().toPoint().x())),
                     static_cast<float>(PixelsToTwips(e->position().toPoint().y())));
}

void PictureBox::mouseReleaseEvent(QMouseEvent* e) {
    const bool click = m_pressed && e->button() == Qt::LeftButton && rect().contains(e->position().toPoint());
    m_pressed = false;
    Q_EMIT MouseUp(MouseCode::Button(e->button()), MouseCode::Shift(e->modifiers()),
                   static_cast<float>(PixelsToTwips(e->position().toPoint().x())),
                   static_cast<float>(PixelsToTwips(e->position().toPoint().y())));
    if (click) Q_EMIT Click();
}

void PictureBox::mouseDoubleClickEvent(QMouseEvent* e) {
    mousePressEvent(e);
    if (e->button() == Qt::LeftButton) Q_EMIT DblClick();
}

void PictureBox::paintEvent(QPaintEvent* e) {
    QWidget::paintEvent(e);
    if (!m_border) return;
    QPainter p(this);
    p.setPen(palette().color(QPalette::Dark));
    p.drawRect(rect().adjusted(0, 0, -1, -1));
}
