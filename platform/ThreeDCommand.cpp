/*
 * Paints a push button from its own settings and turns Qt's input events into signals with twip
 * positions and numeric key codes. Setters store a value and ask for a repaint; those for the
 * picture, bevel width and auto-size mode first run fitToPicture, which may resize the button.
 * Painting combines these settings with the pressed, checked, hover and enabled state. Press and
 * key handlers raise their signal before the base class acts, so a handler may start a drag or
 * destroy the button first.
 */
#include "ThreeDCommand.h"

#include "ControlProps.h"
#include "RuntimeError.h"
#include "Runtime.h"

#include "DragManager.h"

#include <QIcon>
#include <QKeyEvent>
#include <QPointer>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QStyle>
#include <QStyleOption>

ThreeDCommand::ThreeDCommand(QWidget* parent) : QAbstractButton(parent) {
    // Without tracking, Qt sends move events just while a mouse button is held; MouseMove is to be
    // raised for plain movement too.
    setMouseTracking(true);
    // The button takes the focus through the Tab key, not through a click.
    setFocusPolicy(Qt::TabFocus);
    connect(this, &QAbstractButton::clicked, this, [this] { Q_EMIT Click(); });
}

// Copies the fields directly instead of through the setters, so no auto-sizing runs on half-copied
// settings; the source's size is taken over as it stands. The copy ends hidden and the caller has
// to show it. Hover and pressed state are not taken over.
void ThreeDCommand::CopyTemplate(const ThreeDCommand& from) {
    setText(from.text());
    setPalette(from.palette());
    setAutoFillBackground(from.autoFillBackground());
    setFont(from.font());
    setFocusPolicy(from.focusPolicy());
    m_picture = from.m_picture;
    m_bevel = from.m_bevel;
    m_rounded = from.m_rounded;
    m_outline = from.m_outline;
    m_autoSize = from.m_autoSize;
    m_style = from.m_style;
    m_dragMode = from.m_dragMode;
    Twips::SetWidth(this, Twips::Width(&from));
    Twips::SetHeight(this, Twips::Height(&from));
    hide();
}

void ThreeDCommand::SetPicture(const QPixmap& picture) {
    m_picture = picture;
    fitToPicture();
    update();
}

void ThreeDCommand::SetBevelWidth(int width) {
    // The check comes before the store, so a refused width leaves the button as it was. A width of
    // 0 is allowed and draws no bevel.
    if (width < 0 || width > 10) throw RuntimeError(Err::InvalidPropertyValue, QStringLiteral("Invalid property value"));
    m_bevel = width;
    fitToPicture();
    update();
}

void ThreeDCommand::SetRoundedCorners(bool on) {
    m_rounded = on;
    update();
}

void ThreeDCommand::SetOutline(bool on) {
    m_outline = on;
    update();
}

void ThreeDCommand::SetAutoSize(int mode) {
    if (mode < ssNone || mode > ssButtonToPicture) throw RuntimeError(Err::InvalidPropertyValue, QStringLiteral("Invalid property value"));
    m_autoSize = mode;
    fitToPicture();
    update();
}

void ThreeDCommand::SetButtonStyle(int style) {
    if (style < ssFollowOS || style > ssBorderless) throw RuntimeError(Err::InvalidPropertyValue, QStringLiteral("Invalid property value"));
    m_style = style;
    update();
}

// Gives the button the size of its picture plus a border on each side; without a picture, or in
// another auto-size mode, the size stays. With a bevel of 2 and an outline the border is 2 + 1 + 2
// = 5 pixels, so a picture 32 pixels wide makes a button of 42 pixels, handed on in twips.
void ThreeDCommand::fitToPicture() {
    if (m_autoSize != ssButtonToPicture || m_picture.isNull()) return;
    const int border = m_bevel + (m_outline ? 1 : 0) + 2;
    Twips::SetWidth(this, PixelsToTwips(m_picture.width() + 2 * border));
    Twips::SetHeight(this, PixelsToTwips(m_picture.height() + 2 * border));
}

QSize ThreeDCommand::sizeHint() const {
    const int border = 2 * (m_bevel + 2);
    // A button with neither picture nor caption counts as 16 by 16 pixels; with the default bevel
    // of 2 the hint becomes 24 by 24.
    QSize s = m_picture.isNull() ? QSize(16, 16) : m_picture.size();
    if (!text().isEmpty()) s.setWidth(s.width() + fontMetrics().horizontalAdvance(text()) + 4);
    return s + QSize(border, border);
}

void ThreeDCommand::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing, m_rounded);
    const QRect r = rect();
    const QColor back = palette().color(QPalette::Button);
    const bool sunken = isDown() || isChecked();

    QPainterPath shape;
    // The half-pixel inset puts a one-pixel line on the centres of the edge pixels, so
    // antialiasing does not smear it over two rows.
    if (m_rounded)
        shape.addRoundedRect(QRectF(r).adjusted(0.5, 0.5, -0.5, -0.5), 4, 4);
    else
        shape.addRect(QRectF(r));
    p.fillPath(shape, back);

    // Which bevel to draw.
    bool bevel = true;
    // A borderless button gets its bevel while it is pressed or checked, and an active-borders
    // button also while the mouse is over it and it is enabled. The other styles keep the bevel at
    // all times.
    if (m_style == ssBorderless) bevel = sunken;
    if (m_style == ssActiveBorders) bevel = sunken || (m_hover && isEnabled());
    const QColor light = back.lighter(150);
    const QColor shadow = back.darker(160);
    const QColor darkShadow = back.darker(300);
    if (bevel && m_bevel > 0 && !m_rounded) {
        // Each turn draws one ring, a pixel further in than the last. Swapping light and shadow
        // makes the button look pressed; in the two-step style the outermost ring of a raised
        // button gets the darkest shade at the bottom and right.
        for (int i = 0; i < m_bevel; ++i) {
            const QRect b = r.adjusted(i, i, -1 - i, -1 - i);
            QColor topLeft = sunken ? shadow : light;
            QColor bottomRight = sunken ? light : (m_style == ssWin95 && i == 0 ? darkShadow : shadow);
            p.setPen(topLeft);
            p.drawLine(b.topLeft(), b.topRight());
            p.drawLine(b.topLeft(), b.bottomLeft());
            p.setPen(bottomRight);
            p.drawLine(b.bottomLeft(), b.bottomRight());
            p.drawLine(b.topRight(), b.bottomRight());
        }
    } else if (bevel && m_bevel > 0) {
        // The rounded shape is a single path, so its bevel is one stroke in one colour, without
        // separate light and dark sides.
        p.setPen(QPen(sunken ? shadow : light, m_bevel));
        p.drawPath(shape);
    }
    if (m_outline || m_style == ssWin3X) {
        p.setPen(Qt::black);
        if (m_rounded)
            p.drawPath(shape);
        else
            p.drawRect(r.adjusted(0, 0, -1, -1));
    }

    // Picture and caption, centred; shifted by one pixel while pressed.
    const int inset = m_bevel + (m_outline ? 1 : 0) + 1;
    QRect inner = r.adjusted(inset, inset, -inset, -inset);
    if (sunken) inner.translate(1, 1);
    // Works on a local copy: scaling starts from the full picture at each paint, so repeated
    // resizing does not degrade it.
    QPixmap pic = m_picture;
    if (!pic.isNull() && m_autoSize == ssPictureToButton)
        pic = pic.scaled(inner.size(), Qt::KeepAspectRatio, Qt::SmoothTransformation);
    if (!pic.isNull() && !isEnabled()) pic = QIcon(pic).pixmap(pic.size(), QIcon::Disabled);
    // "&" marks the access key: it is underlined, not shown.
    const QString caption = text();
    // Used for measuring; the drawing below gets the raw caption and lets Qt treat the marks. "&&"
    // is parked as a control character while single marks are removed, so "Save && E&xit" is
    // measured as "Save & Exit".
    QString shown = caption;
    shown.replace(QLatin1String("&&"), QLatin1String("\x01")).remove(QLatin1Char('&')).replace(QLatin1Char('\x01'), QLatin1Char('&'));
    const int textWidth = caption.isEmpty() ? 0 : fontMetrics().horizontalAdvance(shown);
    const int gap = (!pic.isNull() && textWidth > 0) ? 3 : 0;
    const int total = (pic.isNull() ? 0 : pic.width()) + gap + textWidth;
    // Picture, gap and text are centred as one block: 16 + 3 + 41 = 60 pixels in an inner width of
    // 100 start 20 pixels in.
    int x = inner.left() + (inner.width() - total) / 2;
    if (!pic.isNull()) {
        p.drawPixmap(x, inner.top() + (inner.height() - pic.height()) / 2, pic);
        x += pic.width() + gap;
    }
    if (textWidth > 0) {
        p.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::ButtonText));
        p.drawText(QRect(x, inner.top(), textWidth + 1, inner.height()),
                   Qt::AlignVCenter | Qt::AlignLeft | Qt::TextShowMnemonic, caption);
    }
    if (hasFocus() && m_style != ssBorderless) {
        QStyleOptionFocusRect opt;
        opt.initFrom(this);
        opt.rect = inner.adjusted(1, 1, -1, -1);
        style()->drawPrimitive(QStyle::PE_FrameFocusRect, &opt, &p, this);
    }
}

void ThreeDCommand::mousePressEvent(QMouseEvent* e) {
    DragManager& drags = DragManager::Instance();
    if (m_dragMode == vbAutomatic && e->button() == Qt::LeftButton) {
        drags.BeginDrag(this, e->position().toPoint());
        // Returning before the base class sees the press keeps the button from going down, so this
        // press does not lead to a click.
        return;
    }
    // A MouseDown handler may delete the button; the guarded pointer tells so before the base
    // class is called on it.
    const QPointer<ThreeDCommand> self(this);
    Q_EMIT MouseDown(MouseCode::Button(e->button()), MouseCode::Shift(e->modifiers()),
                     static_cast<float>(PixelsToTwips(e->position().toPoint().x())),
                     static_cast<float>(PixelsToTwips(e->position().toPoint().y())));
    // A handler that began dragging the button owns the mouse from here on.
    if (!self || drags.Source() == this) return;
    QAbstractButton::mousePressEvent(e);
}

void ThreeDCommand::mouseMoveEvent(QMouseEvent* e) {
    // A move event carries no button of its own, so the set of held buttons is reported here,
    // while press and release report the button that changed.
    Q_EMIT MouseMove(MouseCode::Button(e->buttons()), MouseCode::Shift(e->modifiers()),
                     static_cast<float>(PixelsToTwips(e->position().toPoint().x())),
                     static_cast<float>(PixelsToTwips(e->position().toPoint().y())));
    QAbstractButton::mouseMoveEvent(e);
}

void ThreeDCommand::mouseReleaseEvent(QMouseEvent* e) {
    Q_EMIT MouseUp(MouseCode::Button(e->button()), MouseCode::Shift(e->modifiers()),
                   static_cast<float>(PixelsToTwips(e->position().toPoint().x())),
                   static_cast<float>(PixelsToTwips(e->position().toPoint().y())));
    QAbstractButton::mouseReleaseEvent(e);
}

void ThreeDCommand::keyPressEvent(QKeyEvent* e) {
    const QPointer<ThreeDCommand> self(this);
    // Kept in a local, so the arrow key test after the signal reads nothing from a button that the
    // handler may have deleted.
    const std::int16_t code = MouseCode::KeyCode(e);
    Q_EMIT KeyDown(code, MouseCode::Shift(e->modifiers()));
    // Arrow keys belong to the KeyDown handler; they do not move the focus.
    if (code >= 37 && code <= 40) return;
    if (self) QAbstractButton::keyPressEvent(e);
}

void ThreeDCommand::focusInEvent(QFocusEvent* e) {
    QAbstractButton::focusInEvent(e);
    // The signal comes after the base class has dealt with the focus, so nothing of the button is
    // used once a handler has run.
    Q_EMIT GotFocus();
}

void ThreeDCommand::focusOutEvent(QFocusEvent* e) {
    QAbstractButton::focusOutEvent(e);
    Q_EMIT LostFocus();
}

void ThreeDCommand::enterEvent(QEnterEvent* e) {
    m_hover = true;
    // The bevel of the active-borders style depends on the hover flag, so the button must be
    // repainted when the flag changes.
    update();
    QAbstractButton::enterEvent(e);
}

void ThreeDCommand::leaveEvent(QEvent* e) {
    m_hover = false;
    update();
    QAbstractButton::leaveEvent(e);
}
