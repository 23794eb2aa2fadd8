#pragma once

// A plain container with the old picture box's mouse events (positions in
// twips) and Click / DblClick.

#include "ControlProps.h"
#include "Export.h"

#include <QWidget>
#include <cstdint>

class ORV_PLATFORM_API PictureBox : public QWidget {
    Q_OBJECT
public:
    explicit PictureBox(QWidget* parent = nullptr);
    // Copies the template's size, colour and border.
    void CopyTemplate(const PictureBox& from);

    bool BorderStyle() const { return m_border; }
    void SetBorderStyle(bool fixedSingle);

Q_SIGNALS:
    void Click();
    void DblClick();
    void MouseDown(std::int16_t Button, std::int16_t Shift, float X, float Y);
    void MouseMove(std::int16_t Button, std::int16_t Shift, float X, float Y);
    void MouseUp(std::int16_t Button, std::int16_t Shift, float X, float Y);

protected:
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void paintEvent(QPaintEvent* e) override;

private:
    bool m_border = false;
    OldMouseEvents<PictureBox> m_mouse{this};
};
