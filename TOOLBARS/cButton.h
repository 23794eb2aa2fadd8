#pragma once

// One item of a toolbar: a 3-D button, a combo box (sorted or not) or a check
// box, with its placement in twips and its tooltip.

#include "ToolBarsExport.h"
#include "tControlsTypes.h"

#include <QObject>
#include <QPixmap>
#include <QPointer>
#include <QVariant>
#include <QWidget>
#include <cstdint>
#include <memory>

class TrovToolBar;
class cToolBar;

class TROV_TOOLBARS_API cButton : public QObject, public std::enable_shared_from_this<cButton> {
    Q_OBJECT
public:
    cButton();
    ~cButton() override;

    // Public fields.
    QPointer<TrovToolBar> oUserControl;
    std::int16_t ID = 0;
    QString Caption;
    std::int16_t Top = 0;
    std::int16_t Left = 0;
    std::int16_t Width = 0;
    std::int16_t Height = 0;
    std::uint8_t OutLine = 0;
    QString ToolTip;
    QPointer<QWidget> Control;
    tControlsTypes ControlType = ControlButton;
    QPointer<cToolBar> Toolbar;
    QVariant ItemData;

    // Loads and places the item's control.
    cButton* Add(const QString& pKey, std::int32_t pControlType);

    QString Key() const { return m_key; }
    // An item that already has a key is re-keyed: it moves to the end of its
    // toolbar's items and its control's tag follows.
    void SetKey(const QString& pNewKey);

    // White back colour when pressed, the toolbar's back colour when not.
    void SetPressed(bool pressed);
    // Pushes placement and tooltip to the control and raises it.
    void ObjectToControl();

    QPixmap Picture() const;
    void SetPicture(const QPixmap& picture);
    QString PictureFileName() const { return m_pictureFileName; }
    // The 3-D button's style (0 to 4).
    std::int32_t Style() const;

    // The tooltip made from a key: first character upper case, the rest lower.
    static QString DefaultToolTip(const QString& key);

private:
    void ControlToObject();

    QString m_key;
    QString m_pictureFileName;
    QPixmap m_picture;
};
