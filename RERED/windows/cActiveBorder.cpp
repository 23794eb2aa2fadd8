/*
 * Shows and removes a frame as the pointer moves over a control. IsBordersCrossed hands each
 * position to cBordersCross and, on a crossing, calls ActiveBorderON or ActiveBorderOFF before it
 * emits MouseEnter or MouseExit. PaintMode picks between two ways of drawing: four line controls
 * that are shown and hidden, or lines painted on the PictureBox in oParentControl and painted over
 * again in its background colour. Set the public fields before Init, which applies them.
 */
#include "cActiveBorder.h"

#include "LineControl.h"
#include "PictureBox.h"
#include "Runtime.h"
#include "cBordersCross.h"

#include <exception>

namespace {

// A step whose failure is passed over.
template <typename F>
void Tolerant(F&& step) {
    // Only std::exception and what derives from it is swallowed; anything else still leaves the
    // step.
    try {
        step();
    } catch (const std::exception&) {
    }
}

}  // namespace

cActiveBorder::cActiveBorder(QObject* parent) : QObject(parent) {}

cActiveBorder::~cActiveBorder() = default;

void cActiveBorder::Init() {
    m_cross = std::make_unique<cBordersCross>();
    if (PaintMode != 0) {
        for (LineControl* line : {LineUp1.data(), LineUp2.data()})
            if (line) Tolerant([&] { line->SetBorderColor(ForeColor1); });
        for (LineControl* line : {LineDown1.data(), LineDown2.data()})
            if (line) Tolerant([&] { line->SetBorderColor(ForeColor2); });
        // The line control draws one-pixel solid lines only.
    } else if (auto* parent = qobject_cast<PictureBox*>(oParentControl.data())) {
        Tolerant([&] { parent->SetDrawWidth(BorderWidth); });
        Tolerant([&] { parent->SetDrawStyle(BorderStyle); });
    }
    Tolerant([&] { ActiveBorderOFF(); });
}

void cActiveBorder::ActiveBorderON(QWidget* pControl, bool pNegative) {
    if (!pControl) return;
    const QRect r = pControl->geometry();
    const int L = PixelsToTwips(r.x());
    const int T = PixelsToTwips(r.y());
    const int W = PixelsToTwips(r.width());
    const int H = PixelsToTwips(r.height());
    if (PaintMode != 0) {
        const auto place = [&](LineControl* line, int x1, int y1, int x2, int y2) {
            if (!line) return;
            // setParent hides a widget that gets a new parent, so show() has to come after it;
            // raise() puts the line above its siblings.
            line->setParent(pControl->parentWidget());
            line->SetLine(x1, y1, x2, y2);
            line->raise();
            line->show();
        };
        place(LineUp1, L, T, L + W, T);
        place(LineUp2, L, T, L, T + H);
        place(LineDown1, L + W, T, L + W, T + H);
        place(LineDown2, L, T + H, L + W, T + H);
        return;
    }
    auto* parent = qobject_cast<PictureBox*>(oParentControl.data());
    if (!parent) return;
    // Erasing redraws the same four lines in the background colour, so both passes must use the
    // same geometry.
    const std::uint32_t light = pNegative ? parent->BackColor() : ForeColor1;
    const std::uint32_t shadow = pNegative ? parent->BackColor() : ForeColor2;
    // The frame lies 10 twips outside at the top and left. For L 300, T 150, W 900, H 300 the top
    // line runs at y 140 from x 290 to 1200.
    parent->Line(L - 10, T - 10, L + W, T - 10, light);
    parent->Line(L - 10, T, L - 10, T + H, light);
    parent->Line(L + W, T, L + W, T + H + 10, shadow);
    parent->Line(L, T + H, L + W, T + H, shadow);
}

void cActiveBorder::ActiveBorderOFF() {
    if (PaintMode != 0) {
        for (LineControl* line : {LineUp1.data(), LineUp2.data(), LineDown1.data(), LineDown2.data()})
            if (line) line->hide();
        return;
    }
    // Nothing was framed yet: nothing to erase.
    ActiveBorderON(oControl, true);
}

std::int32_t cActiveBorder::IsBordersCrossed(QWidget* pControl, float X, float Y, int Button, int Shift) {
    // Set before the test, because ActiveBorderOFF erases round oControl when PaintMode is 0.
    oControl = pControl;
    if (!m_cross) m_cross = std::make_unique<cBordersCross>();
    const std::int32_t code = m_cross->IsBordersCrossed(pControl, X, Y, Button, Shift);
    m_tracking = true;
    if (code == cBordersCross::CrossedIn) {
        ActiveBorderON(oControl, false);
        Q_EMIT MouseEnter(oControl, Button, Shift, X, Y);
    } else if (code == cBordersCross::CrossedOut) {
        ActiveBorderOFF();
        Q_EMIT MouseExit(oControl, Button, Shift, X, Y);
    }
    return code;
}

bool cActiveBorder::ParentActiveOFF() {
    if (m_tracking) {
        m_tracking = false;
        ActiveBorderOFF();
    }
    return m_tracking;
}
