/*
 * Keeps drawn lines in an off-screen image and paints that image over the background, with an
 * optional border on top. Line converts twips to pixels, enlarges m_canvas when needed, draws into
 * it and asks for a repaint; paintEvent only copies the result. A null m_canvas means nothing is
 * stored, which is the state Cls returns to. Pen width and style apply to later lines, not to
 * those already drawn.
 */
#include "PictureBox.h"

#include "ControlProps.h"
#include "Runtime.h"
#include "RuntimeError.h"

#include <QMouseEvent>
#include <QPainter>
#include <algorithm>

PictureBox::PictureBox(QWidget* parent) : MouseControl(parent) {
    // Lets MouseMove arrive while no button is held.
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

void PictureBox::SetDrawWidth(int width) { m_drawWidth = qMax(1, width); }

void PictureBox::SetDrawStyle(int style) {
    if (style < 0 || style > 6) throw RuntimeError(Err::InvalidPropertyValue, QStringLiteral("Invalid property value"));
    m_drawStyle = style;
}

// rgb() carries an alpha byte on top, 0xFFRRGGBB; the mask drops it.
std::uint32_t PictureBox::BackColor() const { return palette().color(QPalette::Window).rgb() & 0xFFFFFFu; }

void PictureBox::SetBackColor(std::uint32_t rgb) {
    QPalette p = palette();
    p.setColor(QPalette::Window, QColor::fromRgb(rgb & 0xFFFFFFu));
    setPalette(p);
    setAutoFillBackground(true);
    // A new background clears the drawing, as the old box did.
    Cls();
}

void PictureBox::Line(int x1, int y1, int x2, int y2, std::uint32_t colour) {
    const QPoint a(TwipsToPixels(x1), TwipsToPixels(y1));
    const QPoint b(TwipsToPixels(x2), TwipsToPixels(y2));
    // The canvas grows to hold the line and never shrinks, so lines drawn
    // while the box was small stay when it grows.
    const QSize need(std::max({width(), a.x() + m_drawWidth + 1, b.x() + m_drawWidth + 1, 1}),
                     std::max({height(), a.y() + m_drawWidth + 1, b.y() + m_drawWidth + 1, 1}));
    // In a box 100 pixels wide, a line of width 1 ending at x = 150 needs 150 + 1 + 1 = 152
    // pixels.
    if (m_canvas.isNull() || m_canvas.width() < need.width() || m_canvas.height() < need.height()) {
        // expandedTo takes the larger of each dimension, so growing in width does not cut the
        // height.
        QImage grown(need.expandedTo(m_canvas.size()), QImage::Format_ARGB32_Premultiplied);
        grown.fill(Qt::transparent);
        if (!m_canvas.isNull()) {
            QPainter copy(&grown);
            copy.drawImage(0, 0, m_canvas);
        }
        m_canvas = grown;
    }
    if (m_drawStyle == 5) return;
    // Indexed by m_drawStyle; the range check in SetDrawStyle keeps it within these seven entries.
    static const Qt::PenStyle kStyles[] = {Qt::SolidLine,   Qt::DashLine,       Qt::DotLine,  Qt::DashDotLine,
                                           Qt::DashDotDotLine, Qt::NoPen,       Qt::SolidLine};
    QPainter p(&m_canvas);
    // Writes the pen's pixels in place of those there instead of blending with them.
    p.setCompositionMode(QPainter::CompositionMode_Source);
    QPen pen(QColor::fromRgb(colour & 0xFFFFFFu), m_drawWidth, kStyles[m_drawStyle], Qt::SquareCap);
    p.setPen(pen);
    if (a == b)
        p.drawPoint(a);
    else
        p.drawLine(a, b);
    update();
}

void PictureBox::Cls() {
    m_canvas = QImage();
    update();
}

void PictureBox::paintEvent(QPaintEvent* e) {
    QWidget::paintEvent(e);
    if (!m_canvas.isNull()) {
        QPainter c(this);
        c.drawImage(0, 0, m_canvas);
    }
    if (!m_border) return;
    QPainter p(this);
    p.setPen(palette().color(QPalette::Dark));
    // A one-pixel outline reaches one pixel past the given width: for a box 100 wide, the -1 puts
    // the right edge at x = 99, still inside.
    p.drawRect(rect().adjusted(0, 0, -1, -1));
}
