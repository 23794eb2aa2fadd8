#include "PictureBox.h"

#include "ControlProps.h"
#include "Runtime.h"

#include <QMouseEvent>
#include <QPainter>

PictureBox::PictureBox(QWidget* parent) : MouseControl(parent) {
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

void PictureBox::paintEvent(QPaintEvent* e) {
    QWidget::paintEvent(e);
    if (!m_border) return;
    QPainter p(this);
    p.setPen(palette().color(QPalette::Dark));
    p.drawRect(rect().adjusted(0, 0, -1, -1));
}
