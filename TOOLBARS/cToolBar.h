#pragma once

// One toolbar of the toolbar control: a band with its picture box, the items
// on it (in order, reached by position or key) and its separator lines.

#include "KeyedCollection.h"
#include "ToolBarsExport.h"
#include "tControlsTypes.h"

#include <QObject>
#include <QPointer>
#include <QVariant>
#include <cstdint>
#include <memory>
#include <vector>

class TrovToolBar;
class cButton;
class LineControl;
class PictureBox;

class TROV_TOOLBARS_API cToolBar : public QObject, public std::enable_shared_from_this<cToolBar> {
    Q_OBJECT
public:
    cToolBar();
    ~cToolBar() override;

    // Public fields.
    QPointer<TrovToolBar> oUserControl;
    std::int16_t SeperatorCount = 0;
    std::int16_t ID = 0;
    QString Caption;
    std::int16_t Top = 0;
    bool OutLine = false;
    QPointer<PictureBox> Control;
    QVariant ItemData;

    // Number, key, caption, band and picture box, height 400.
    cToolBar* Add(const QString& pKey = QString(), const QString& pCaption = QString());

    QString Key() const { return m_key; }
    // A toolbar that already has a key is re-keyed in the control's collection.
    void SetKey(const QString& key);

    std::int16_t Height() const { return m_height; }
    // Sets the picture box's height and the band's minimum height (+ 20).
    void SetHeight(const QVariant& height);

    bool Visible() const;
    void SetVisible(bool visible);

    cButton* AddButton(const QString& pKey, std::int32_t pControlType);
    cButton* AddItem(const std::shared_ptr<cButton>& pButton);
    // By position (a number) or key (a text); raises the collection's error.
    cButton* Item(const QVariant& index) const;
    // Takes the item out of the items collection; its control stays.
    std::shared_ptr<cButton> RemoveItem(const QVariant& index);
    std::int16_t ButtonsCount() const { return static_cast<std::int16_t>(m_items.Count()); }
    std::vector<cButton*> Items() const;

    LineControl* AddSeperatorItem(LineControl* pLine);
    LineControl* SeperatorItem(int index) const;
    std::int16_t SeperatorsCount() const { return static_cast<std::int16_t>(m_separators.Count()); }

    // Moves this toolbar and its band to position pNewIndex; returns the
    // toolbar that was taken out of the control's collection.
    std::shared_ptr<cToolBar> ReIndex(std::int16_t pNewIndex);
    void ButtonsRePosition();
    // Unloads the item controls, the separator lines and the picture box.
    void Clear();

private:
    struct LineRef {
        QPointer<LineControl> line;
    };
    KeyedCollection<cButton> m_items;
    KeyedCollection<LineRef> m_separators;
    std::vector<std::shared_ptr<cButton>> m_detached;
    std::int16_t m_height = 0;
    QString m_key;
};
