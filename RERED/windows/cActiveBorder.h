#pragma once

// The hover frame of the main window's side buttons: a thin 3-D frame drawn
// round a button while the pointer is inside it, removed when the pointer
// leaves.

#include <QObject>
#include <QPointer>
#include <QWidget>
#include <cstdint>
#include <memory>

class LineControl;
class cBordersCross;

class cActiveBorder : public QObject {
    Q_OBJECT
public:
    explicit cActiveBorder(QObject* parent = nullptr);
    ~cActiveBorder() override;

    // 0: the frame is drawn on oParentControl (a PictureBox); otherwise the
    // four lines are shown.
    std::int32_t PaintMode = 0;
    // The container on which the frame is drawn.
    QPointer<QWidget> oParentControl;
    std::uint8_t BorderWidth = 1;
    std::int32_t BorderStyle = 0;
    std::uint32_t ForeColor1 = 0xFFFFFF;  // light edges (top, left)
    std::uint32_t ForeColor2 = 0x808080;  // shadow edges (bottom, right)
    QPointer<LineControl> LineUp1;    // top
    QPointer<LineControl> LineUp2;    // left
    QPointer<LineControl> LineDown1;  // right
    QPointer<LineControl> LineDown2;  // bottom
    // The control last passed to IsBordersCrossed.
    QPointer<QWidget> oControl;
    // Width of a border zone in twips, for the host; the border test keeps
    // its own value.
    std::int16_t LimitSpace = 75;

    // Draws the frame round the control (in its container's twips), or, with
    // pNegative, draws it in the parent's background colour.
    void ActiveBorderON(QWidget* pControl, bool pNegative);
    void ActiveBorderOFF();
    // Removes the frame when a control is tracked; returns False.
    bool ParentActiveOFF();
    void Init();
    // X, Y: twips in the control's container.
    std::int32_t IsBordersCrossed(QWidget* pControl, float X, float Y, int Button, int Shift);

Q_SIGNALS:
    void MouseEnter(QWidget* Control, int Button, int Shift, float X, float Y);
    void MouseExit(QWidget* Control, int Button, int Shift, float X, float Y);

private:
    std::unique_ptr<cBordersCross> m_cross;
    bool m_tracking = false;
};
