/*
 * Compares each position with the control's border zone and with m_outside, kept from the previous
 * call, to tell a crossing from a stay. IsBordersCrossed emits MouseEnter on a crossing inwards,
 * but MouseExit for every position in the zone or beyond.
 */
#include "cBordersCross.h"

#include "Runtime.h"

cBordersCross::cBordersCross(QObject* parent) : QObject(parent) {}

std::int32_t cBordersCross::IsBordersCrossed(QWidget* pControl, float X, float Y, int Button, int Shift) {
    oControl = pControl;
    m_tracking = true;
    const QRect r = pControl ? pControl->geometry() : QRect();
    const double left = PixelsToTwips(r.x());
    const double top = PixelsToTwips(r.y());
    const double width = PixelsToTwips(r.width());
    const double height = PixelsToTwips(r.height());
    // With left 300, width 900 and LimitSpace 75, X up to 375 or from 1125 on is border. A null
    // control gives an empty rectangle, which counts as border everywhere.
    const bool inBorder = X <= left + LimitSpace || X >= left + width - LimitSpace || Y <= top + LimitSpace ||
                          Y >= top + height - LimitSpace;
    std::int32_t code;
    if (inBorder) {
        code = m_outside ? StayOut : CrossedOut;
        m_outside = true;
        Q_EMIT MouseExit(pControl, Button, Shift, X, Y);
    } else if (m_outside) {
        m_outside = false;
        code = CrossedIn;
        Q_EMIT MouseEnter(pControl, Button, Shift, X, Y);
    } else {
        code = StayIn;
    }
    m_lastCode = code;
    return code;
}

bool cBordersCross::ParentClearChilds(QWidget* pControl, float X, float Y, int Button, int Shift) {
    if (m_tracking) {
        m_tracking = false;
        Q_EMIT MouseEnter(pControl, Button, Shift, X, Y);
    }
    return m_tracking;
}
