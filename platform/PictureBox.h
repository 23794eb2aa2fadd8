#pragma once

// A plain container with the old picture box's mouse events (positions in
// twips) and Click / DblClick.

#include "Export.h"
#include "MouseControl.h"

#include <QImage>
#include <QWidget>
#include <cstdint>

class ORV_PLATFORM_API PictureBox : public MouseControl {
    Q_OBJECT
public:
    explicit PictureBox(QWidget* parent = nullptr);
    // Copies the template's size, colour and border.
    void CopyTemplate(const PictureBox& from);

    bool BorderStyle() const { return m_border; }
    void SetBorderStyle(bool fixedSingle);

    // Line drawing. Lines are kept on a canvas of the box's own, so they
    // survive repaints until drawn over; erasing a line is drawing it again
    // in the background colour.
    // DrawWidth: pen width in pixels (at least 1). DrawStyle: 0 solid,
    // 1 dash, 2 dot, 3 dash-dot, 4 dash-dot-dot, 5 transparent, 6 inside solid.
    int DrawWidth() const { return m_drawWidth; }
    void SetDrawWidth(int width);
    int DrawStyle() const { return m_drawStyle; }
    void SetDrawStyle(int style);
    // The background colour as 0xRRGGBB.
    std::uint32_t BackColor() const;
    void SetBackColor(std::uint32_t rgb);
    // A line from (x1, y1) to (x2, y2), twips in the box's client area, in
    // the colour 0xRRGGBB, both end points drawn.
    void Line(int x1, int y1, int x2, int y2, std::uint32_t colour);
    // Removes every line drawn.
    void Cls();

protected:
    void paintEvent(QPaintEvent* e) override;

private:
    bool m_border = false;
    int m_drawWidth = 1;
    int m_drawStyle = 0;
    QImage m_canvas;  // transparent where nothing was drawn
};
