/*
 * Draws each picture with QPainter on a transparent pixmap from blank, so the button behind shows
 * through wherever nothing is painted. Triangles scales with the size it is given, while Save,
 * Remove and New use fixed coordinates that fit the 16 x 16 pixmap they create.
 */
#include "DialogPictures.h"

#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>

namespace DialogPictures {

namespace {
QPixmap blank(QSize size) {
    QPixmap p(size);
    // A new QPixmap holds undefined pixels, so it has to be filled before painting.
    p.fill(Qt::transparent);
    return p;
}
}  // namespace

QPixmap Triangles(int count, bool pointRight, bool bar, QSize size) {
    QPixmap pixmap = blank(size);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::black);
    // Keeps a pixel free above and below and stops at 8 high. With count 2, a bar and 16 x 16
    // pixels: h is 8, w 5, total 2 * 5 + 3 = 13, so x starts at 1.5 and top at 4.
    const qreal h = qMin<qreal>(size.height() - 2, 8);
    const qreal w = h / 2 + 1;
    const qreal barWidth = bar ? 2 : 0;
    const qreal total = count * w + (bar ? barWidth + 1 : 0);
    qreal x = (size.width() - total) / 2;
    const qreal top = (size.height() - h) / 2;
    // Bar first when pointing left, last when pointing right.
    if (bar && !pointRight) {
        p.drawRect(QRectF(x, top, barWidth, h));
        x += barWidth + 1;
    }
    for (int i = 0; i < count; ++i) {
        QPolygonF t;
        if (pointRight)
            t << QPointF(x, top) << QPointF(x + w, top + h / 2) << QPointF(x, top + h);
        else
            t << QPointF(x + w, top) << QPointF(x, top + h / 2) << QPointF(x + w, top + h);
        p.drawPolygon(t);
        // The next triangle starts where this one ends; total counts on there being no gap.
        x += w;
    }
    if (bar && pointRight) p.drawRect(QRectF(x + 1, top, barWidth, h));
    return pixmap;
}

QPixmap Save() {
    QPixmap pixmap = blank(QSize(16, 16));
    QPainter p(&pixmap);
    p.setPen(QColor(0x20, 0x30, 0x60));
    p.setBrush(QColor(0x40, 0x60, 0xb0));
    p.drawRect(1, 1, 13, 13);
    p.setBrush(Qt::white);
    p.drawRect(4, 1, 7, 5);
    p.setBrush(QColor(0xc0, 0xc0, 0xc0));
    p.drawRect(3, 9, 9, 5);
    return pixmap;
}

QPixmap Remove() {
    QPixmap pixmap = blank(QSize(16, 16));
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(0xc0, 0x10, 0x10), 3, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(3, 3, 12, 12);
    p.drawLine(12, 3, 3, 12);
    return pixmap;
}

QPixmap New() {
    QPixmap pixmap = blank(QSize(16, 16));
    QPainter p(&pixmap);
    QPainterPath sheet;
    sheet.moveTo(3, 1);
    sheet.lineTo(10, 1);
    sheet.lineTo(13, 4);
    sheet.lineTo(13, 14);
    sheet.lineTo(3, 14);
    sheet.closeSubpath();
    p.setPen(QColor(0x50, 0x50, 0x50));
    p.setBrush(Qt::white);
    p.drawPath(sheet);
    p.drawLine(10, 1, 10, 4);
    p.drawLine(10, 4, 13, 4);
    p.setPen(QColor(0xe0, 0xa0, 0x00));
    p.drawLine(5, 7, 11, 7);
    p.drawLine(5, 10, 11, 10);
    return pixmap;
}

}  // namespace DialogPictures
