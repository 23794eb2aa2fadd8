#pragma once

// The hover frame of the main window's side buttons: a thin 3-D frame drawn
// round a button while the pointer is inside it, removed when the pointer
// leaves.

#include <QObject>
#include <QPointer>
#include <QWidget>
#include <cstdint>

class LineControl;

class cActiveBorder : public QObject {
    Q_OBJECT
public:
    explicit cActiveBorder(QObject* parent = nullptr);
    ~cActiveBorder() override;

    // 0: the frame is drawn on oParentControl; otherwise the four lines are shown.
    std::int32_t PaintMode = 0;
    // The container on which the frame is drawn.
    QPointer<QWidget> oParentControl;
    std::uint8_t BorderWidth = 1;
    std::int32_t BorderStyle = 0;
    std::uint32_t ForeColor1 = 0xFFFFFF;  // light edges (top, left)
    std::uint32_t ForeColor2 = 0x808080;  // shadow edges (bottom, right)
    QPointer<LineControl> LineUp1;
    QPointer<LineControl> LineUp2;
    QPointer<LineControl> LineDown1;
    QPointer<LineControl> LineDown2;
    // The control last passed to IsBordersCrossed.
    QPointer<QWidget> oControl;
    std::int16_t LimitSpace = 75;  // twips

    void ActiveBorderON(QWidget* pControl, bool pNegative);
    void ActiveBorderOFF();
    bool ParentActiveOFF();
    void Init();
    std::int32_t IsBordersCrossed(QWidget* pControl, float X, float Y, int Button, int Shift);

Q_SIGNALS:
    void MouseEnter(QWidget* Control, int Button, int Shift, float X, float Y);
    void MouseExit(QWidget* Control, int Button, int Shift, float X, float Y);
};
