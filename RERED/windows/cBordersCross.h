#pragma once

// Tells from mouse-move positions whether the pointer crossed a control's
// border zone inwards or outwards. Positions and the control's rectangle are
// twips in the control's container.

#include <QObject>
#include <QPointer>
#include <QWidget>
#include <cstdint>

class cBordersCross : public QObject {
    Q_OBJECT
public:
    // The crossing codes.
    enum : std::int32_t {
        CrossedIn = 1,    // from the border zone (or outside) into the interior
        StayIn = 2,       // stays in the interior
        CrossedOut = 3,   // from the interior into the border zone (or outside)
        StayOut = 4,      // stays in the border zone (or outside)
    };

    explicit cBordersCross(QObject* parent = nullptr);

    // The control last tested.
    QPointer<QWidget> oControl;
    // Width of the border zone, twips.
    std::int16_t LimitSpace = 75;

    std::int32_t IsBordersCrossed(QWidget* pControl, float X, float Y, int Button, int Shift);
    bool ParentClearChilds(QWidget* pControl, float X, float Y, int Button, int Shift);

Q_SIGNALS:
    void MouseEnter(QWidget* Control, int Button, int Shift, float X, float Y);
    void MouseExit(QWidget* Control, int Button, int Shift, float X, float Y);

private:
    bool m_outside = true;
    std::int32_t m_lastCode = 0;
    bool m_tracking = false;
};
