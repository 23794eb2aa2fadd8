#pragma once

// A 3-D command button: caption and picture, a bevel of a chosen width,
// rounded corners, an outline, auto-sizing and five button styles:
// 0 follow the system, 1 raised (two-step bevel), 2 flat with a black frame,
// 3 active borders (bevel only under the mouse), 4 borderless.
// Positions of its mouse events are twips. In automatic drag mode a left
// press drags the button (see DragManager) and raises no mouse events.

#include "Export.h"

#include <QAbstractButton>
#include <QPixmap>
#include <cstdint>

class ORV_PLATFORM_API ThreeDCommand : public QAbstractButton {
    Q_OBJECT
public:
    enum ButtonStyleCode { ssFollowOS = 0, ssWin95 = 1, ssWin3X = 2, ssActiveBorders = 3, ssBorderless = 4 };
    enum AutoSizeCode { ssNone = 0, ssPictureToButton = 1, ssButtonToPicture = 2 };
    enum DragModeCode { vbManual = 0, vbAutomatic = 1 };

    explicit ThreeDCommand(QWidget* parent = nullptr);
    void CopyTemplate(const ThreeDCommand& from);

    QString Caption() const { return text(); }
    void SetCaption(const QString& caption) { setText(caption); }
    const QPixmap& Picture() const { return m_picture; }
    void SetPicture(const QPixmap& picture);
    int BevelWidth() const { return m_bevel; }
    void SetBevelWidth(int width);
    bool RoundedCorners() const { return m_rounded; }
    void SetRoundedCorners(bool on);
    bool Outline() const { return m_outline; }
    void SetOutline(bool on);
    int AutoSize() const { return m_autoSize; }
    void SetAutoSize(int mode);
    int ButtonStyle() const { return m_style; }
    // Styles outside 0 to 4 raise error 380 (invalid property value).
    void SetButtonStyle(int style);
    int DragMode() const { return m_dragMode; }
    void SetDragMode(int mode) { m_dragMode = mode; }

    QSize sizeHint() const override;

Q_SIGNALS:
    void Click();
    void MouseDown(std::int16_t Button, std::int16_t Shift, float X, float Y);
    void MouseMove(std::int16_t Button, std::int16_t Shift, float X, float Y);
    void MouseUp(std::int16_t Button, std::int16_t Shift, float X, float Y);
    // A key went down: the desktop's key code (37 Left, 38 Up, 39 Right,
    // 40 Down, 46 Delete, letters and digits as their upper-case character)
    // and the shift code (1 Shift, 2 Ctrl, 4 Alt).
    void KeyDown(std::int16_t KeyCode, std::int16_t Shift);
    void GotFocus();
    void LostFocus();

protected:
    void paintEvent(QPaintEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void focusInEvent(QFocusEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;
    void enterEvent(QEnterEvent* e) override;
    void leaveEvent(QEvent* e) override;

private:
    void fitToPicture();

    QPixmap m_picture;
    int m_bevel = 2;
    bool m_rounded = false;
    bool m_outline = false;
    int m_autoSize = ssNone;
    int m_style = ssFollowOS;
    int m_dragMode = vbManual;
    bool m_hover = false;
};
