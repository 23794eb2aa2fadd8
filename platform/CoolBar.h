#pragma once

// A band container: bands stacked one per row, each with a key, a child
// widget, a minimum height and a visibility. The container's height is the sum
// of the rows of its visible bands (all sizes in twips); with every band hidden
// a thin strip stays, so the container can still be clicked. It reports height
// changes (HeightChanged, not while a band is being added), its own resizes,
// and the mouse over its free area.

#include "Export.h"
#include "MouseControl.h"

#include <QPointer>
#include <QVariant>
#include <QWidget>
#include <cstdint>
#include <memory>
#include <vector>

class CoolBar;

class ORV_PLATFORM_API CoolBand {
public:
    int Index() const;
    const QString& Key() const { return m_key; }
    void SetKey(const QString& key) { m_key = key; }
    const QString& Caption() const { return m_caption; }
    void SetCaption(const QString& caption);
    QWidget* Child() const { return m_child; }
    void SetChild(QWidget* child);
    int MinHeight() const { return m_minHeight; }
    void SetMinHeight(int twips);
    bool Visible() const { return m_visible; }
    void SetVisible(bool visible);
    bool NewRow() const { return m_newRow; }
    void SetNewRow(bool newRow);
    int Image() const { return m_image; }
    void SetImage(int image) { m_image = image; }
    QVariant Tag;

    // The row height this band takes while visible, in twips.
    int RowHeight() const;

private:
    friend class CoolBar;
    friend class CoolBands;
    explicit CoolBand(CoolBar* owner) : m_owner(owner) {}
    CoolBar* m_owner;
    QString m_key;
    QString m_caption;
    QPointer<QWidget> m_child;
    int m_minHeight = 0;
    bool m_visible = true;
    bool m_newRow = false;
    int m_image = 0;
};

// The bands of one container, positions counted from 1.
class ORV_PLATFORM_API CoolBands {
public:
    // Adds a band before position index (0 or omitted: at the end). Raises
    // 35600 for a position beyond the end + 1.
    CoolBand* Add(int index = 0, const QString& key = QString(), const QString& caption = QString(),
                  int image = 0, bool newRow = false, QWidget* child = nullptr, bool visible = true);
    // By position (a number) or key (a text, letter case ignored); raises
    // 35600 for a position out of range and 35601 for a key not found.
    CoolBand* Item(const QVariant& index) const;
    CoolBand* Find(const QVariant& index) const;
    void Remove(const QVariant& index);
    int Count() const;

private:
    friend class CoolBar;
    explicit CoolBands(CoolBar* owner) : m_owner(owner) {}
    CoolBar* m_owner;
};

class ORV_PLATFORM_API CoolBar : public MouseControl {
    Q_OBJECT
public:
    explicit CoolBar(QWidget* parent = nullptr);
    ~CoolBar() override;

    CoolBands& Bands() { return m_bandsApi; }
    // Height of the container in twips (sum of the visible rows).
    int HeightTwips() const { return m_height; }

    // Geometry of the rows, in twips.
    static constexpr int kRowPadding = 30;   // above and below each band's child
    static constexpr int kGripWidth = 150;   // the grip at the left of each band
    static constexpr int kEmptyHeight = 90;  // the strip left when no band shows
    static constexpr int kChildMargin = 250; // the container width a child does not get

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

Q_SIGNALS:
    void HeightChanged(float NewHeight);
    void Resize();

protected:
    void paintEvent(QPaintEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;

private:
    friend class CoolBand;
    friend class CoolBands;
    // Places the children and recomputes the height; HeightChanged is not
    // raised while a band is being added.
    void relayout(bool report = true);
    int positionOf(const CoolBand* band) const;

    std::vector<std::unique_ptr<CoolBand>> m_bands;
    CoolBands m_bandsApi{this};
    int m_height = kEmptyHeight;
};
