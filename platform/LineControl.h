#pragma once

// A line control: a straight line from (X1, Y1) to (X2, Y2) in twips of its
// parent, drawn in its border colour. It takes no mouse input.

#include "Export.h"

#include <QWidget>
#include <cstdint>

class ORV_PLATFORM_API LineControl : public QWidget {
    Q_OBJECT
public:
    explicit LineControl(QWidget* parent = nullptr);
    void CopyTemplate(const LineControl& from);

    int X1() const { return m_x1; }
    int Y1() const { return m_y1; }
    int X2() const { return m_x2; }
    int Y2() const { return m_y2; }
    void SetX1(int v) { m_x1 = v; place(); }
    void SetY1(int v) { m_y1 = v; place(); }
    void SetX2(int v) { m_x2 = v; place(); }
    void SetY2(int v) { m_y2 = v; place(); }
    void SetLine(int x1, int y1, int x2, int y2);

    std::uint32_t BorderColor() const { return m_color; }
    void SetBorderColor(std::uint32_t bgr);

protected:
    void paintEvent(QPaintEvent* e) override;

private:
    void place();
    int m_x1 = 0, m_y1 = 0, m_x2 = 0, m_y2 = 0;
    std::uint32_t m_color = 0;
};
