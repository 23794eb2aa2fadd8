#pragma once

// A plain container with the old picture box's mouse events (positions in
// twips) and Click / DblClick.

#include "Export.h"
#include "MouseControl.h"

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

protected:
    void paintEvent(QPaintEvent* e) override;

private:
    bool m_border = false;
};
