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

void PictureBox::mousePressEvent(QMouseEvent* e) { m_mouse.Press(e, e->button() == Qt::LeftButton); }

void PictureBox::mouseMoveEvent(QMouseEvent* e) { m_mouse.Move(e); }

void PictureBox::mouseReleaseEvent(QMouseEvent* e) {
    m_mouse.Release(e, e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()));
}

void PictureBox::mouseDoubleClickEvent(QMouseEvent* e) { m_mouse.DoubleClick(e, e->button() == Qt::LeftButton); }

void PictureBox::paintEvent(QPaintEvent* e) {
    QWidget::paintEvent(e);
    if (!m_border) return;
    QPainter p(this);
    p.setPen(palette().color(QPalette::Dark));
    p.drawRect(rect().adjusted(0, 0, -1, -1));
}
