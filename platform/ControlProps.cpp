/*
 * Translates between Qt's units and a twips, BGR colour and numeric key code model. Nothing is
 * stored here: the geometry setters leave the requested twips on the widget as dynamic properties
 * and then apply the pixel equivalent, and the getters weigh the two against each other on
 * reading. The colour and input functions are plain conversions without state.
 */
#include "ControlProps.h"

#include <QKeyEvent>

#include "Runtime.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QPalette>
#include <QPushButton>
#include <QVariant>
#include <QWidget>

namespace {
constexpr const char kTag[] = "orvTag";
constexpr const char kLeft[] = "orvTwipsLeft";
constexpr const char kTop[] = "orvTwipsTop";
constexpr const char kWidth[] = "orvTwipsWidth";
constexpr const char kHeight[] = "orvTwipsHeight";

// Pixels are coarser than twips, so converting back from pixels would lose the exact number that
// was set. The stored value is therefore returned only while it still converts to the current
// pixel position or size; after a layout or the user has moved the widget, the pixels win.
int readTwips(const QWidget* w, const char* name, int pixels) {
    const QVariant v = w->property(name);
    // A property that was never set gives an invalid QVariant, which also leads to the pixel
    // conversion.
    if (v.isValid() && TwipsToPixels(v.toInt()) == pixels) return v.toInt();
    return PixelsToTwips(pixels);
}
}  // namespace

QString ControlTag(const QObject* control) {
    return control ? control->property(kTag).toString() : QString();
}

void SetControlTag(QObject* control, const QString& tag) {
    if (control) control->setProperty(kTag, tag);
}

namespace Twips {

int Left(const QWidget* w) { return readTwips(w, kLeft, w->x()); }
int Top(const QWidget* w) { return readTwips(w, kTop, w->y()); }
int Width(const QWidget* w) { return readTwips(w, kWidth, w->width()); }
int Height(const QWidget* w) { return readTwips(w, kHeight, w->height()); }

void SetLeft(QWidget* w, int twips) {
    // Stored before the move, so a handler that runs during move() already reads the exact value
    // back.
    w->setProperty(kLeft, twips);
    w->move(TwipsToPixels(twips), w->y());
}

void SetTop(QWidget* w, int twips) {
    w->setProperty(kTop, twips);
    w->move(w->x(), TwipsToPixels(twips));
}

void SetWidth(QWidget* w, int twips) {
    // Clamped before storing, so the property never holds a negative size. If the widget's size
    // limits refuse the new width, the stored value no longer matches and Width() reports the real
    // one.
    if (twips < 0) twips = 0;
    w->setProperty(kWidth, twips);
    w->resize(TwipsToPixels(twips), w->height());
}

void SetHeight(QWidget* w, int twips) {
    if (twips < 0) twips = 0;
    w->setProperty(kHeight, twips);
    w->resize(w->width(), TwipsToPixels(twips));
}

// Each setter changes one value and keeps the other three, so handlers may see intermediate
// geometry during the call.
void Move(QWidget* w, int left, int top, int width, int height) {
    SetLeft(w, left);
    SetTop(w, top);
    SetWidth(w, width);
    SetHeight(w, height);
}

}  // namespace Twips

// Red sits in the lowest byte: 0x102030 gives red 48, green 32, blue 16. Bits above the lower 24
// are ignored.
QColor ColorFromBgr(std::uint32_t bgr) {
    return QColor(static_cast<int>(bgr & 0xFF), static_cast<int>((bgr >> 8) & 0xFF), static_cast<int>((bgr >> 16) & 0xFF));
}

// Inverse of ColorFromBgr; the alpha of the colour is dropped.
std::uint32_t BgrFromColor(const QColor& c) {
    return static_cast<std::uint32_t>(c.red()) | (static_cast<std::uint32_t>(c.green()) << 8) |
           (static_cast<std::uint32_t>(c.blue()) << 16);
}

std::uint32_t BackColor(const QWidget* w) { return BgrFromColor(w->palette().color(w->backgroundRole())); }

void SetBackColor(QWidget* w, std::uint32_t bgr) {
    QPalette p = w->palette();
    p.setColor(w->backgroundRole(), ColorFromBgr(bgr));
    // Push buttons paint their face from the Button role, so it is set along with the role that
    // BackColor reads.
    p.setColor(QPalette::Button, ColorFromBgr(bgr));
    w->setPalette(p);
    // Without this a child widget may leave its background unpainted and let the parent show
    // through.
    w->setAutoFillBackground(true);
    w->update();
}

namespace MouseCode {

// The codes add up as bits: left and middle held together give 1 + 4 = 5.
std::int16_t Button(Qt::MouseButtons buttons) {
    std::int16_t b = 0;
    if (buttons & Qt::LeftButton) b |= 1;
    if (buttons & Qt::RightButton) b |= 2;
    if (buttons & Qt::MiddleButton) b |= 4;
    return b;
}

std::int16_t Shift(Qt::KeyboardModifiers modifiers) {
    std::int16_t s = 0;
    if (modifiers & Qt::ShiftModifier) s |= 1;
    if (modifiers & Qt::ControlModifier) s |= 2;
    if (modifiers & Qt::AltModifier) s |= 4;
    return s;
}

std::int16_t KeyCode(const QKeyEvent* e) {
    switch (e->key()) {
        case Qt::Key_Left: return 37;
        case Qt::Key_Up: return 38;
        case Qt::Key_Right: return 39;
        case Qt::Key_Down: return 40;
        case Qt::Key_Delete: return 46;
        case Qt::Key_Insert: return 45;
        case Qt::Key_Home: return 36;
        case Qt::Key_End: return 35;
        case Qt::Key_PageUp: return 33;
        case Qt::Key_PageDown: return 34;
        case Qt::Key_Return:
        case Qt::Key_Enter: return 13;
        case Qt::Key_Escape: return 27;
        case Qt::Key_Space: return 32;
        case Qt::Key_Tab: return 9;
        case Qt::Key_Backspace: return 8;
        case Qt::Key_Shift: return 16;
        case Qt::Key_Control: return 17;
        case Qt::Key_Alt: return 18;
        default: break;
    }
    // Qt numbers these keys by their ASCII character, so Key_A is already 65 and Key_0 is 48, and
    // the value passes through unchanged.
    if ((e->key() >= Qt::Key_A && e->key() <= Qt::Key_Z) || (e->key() >= Qt::Key_0 && e->key() <= Qt::Key_9))
        return static_cast<std::int16_t>(e->key());
    return 0;
}

}  // namespace MouseCode

namespace Twips {

QPushButton* NewButton(QWidget* parent, const QString& caption, int left, int top, int width, int height) {
    auto* b = new QPushButton(caption, parent);
    // Inside a QDialog, buttons are auto-default unless told otherwise, and Enter could then press
    // one of them.
    b->setAutoDefault(false);
    Move(b, left, top, width, height);
    return b;
}

QLineEdit* NewTextBox(QWidget* parent, const QString& text, int left, int top, int width, int height) {
    auto* t = new QLineEdit(text, parent);
    Move(t, left, top, width, height);
    return t;
}

}  // namespace Twips
