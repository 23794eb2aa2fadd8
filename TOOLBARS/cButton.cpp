/*
 * Ties one toolbar item to the widget that shows it. Add needs Toolbar and oUserControl set
 * beforehand; it has the toolbar control load the widget, tags it, reads its starting place and
 * pushes size, place and tooltip back to it. The object's fields are the master copy from then on:
 * after changing them, call ObjectToControl. The links to widget, toolbar and control are
 * QPointers that turn null when their target is destroyed, hence the tests before use.
 */
#include "cButton.h"

#include "ControlProps.h"
#include "PictureBox.h"
#include "RuntimeError.h"
#include "ThreeDCommand.h"
#include "TrovToolBar.h"
#include "TrovUtilsMdl.h"
#include "cToolBar.h"

namespace {
[[noreturn]] void notSet() {
    throw ObjectNotSetError();
}
}  // namespace

cButton::cButton() = default;
cButton::~cButton() = default;

QString cButton::DefaultToolTip(const QString& key) {
    // "PRINT" gives "Print" and "saveAs" gives "Saveas".
    return key.left(1).toUpper() + key.mid(1).toLower();
}

cButton* cButton::Add(const QString& pKey, std::int32_t pControlType) {
    if (!Toolbar || !oUserControl) notSet();
    TrovToolBar& control = *oUserControl;
    // The item joins the toolbar's collection only after Add returns, so the count does not
    // include it yet and the first item gets 1.
    ID = static_cast<std::int16_t>(Toolbar->ButtonsCount() + 1);
    SetKey(pKey.isEmpty() ? QString::number(ID) : pKey);
    ControlType = static_cast<tControlsTypes>(pControlType);
    const QString toolbarKey = Toolbar->Key();
    switch (pControlType) {
        case ControlButton: {
            std::int16_t index = 0;
            Control = control.ButtonControlLoad(toolbarKey, index);
            break;
        }
        case ControlComboBox: Control = control.ComboControlLoad(toolbarKey, 0, 0); break;
        case ControlComboBoxSorted: Control = control.ComboControlLoad(toolbarKey, 1, 0); break;
        case ControlCheckBox: Control = control.CheckControlLoad(toolbarKey, 0); break;
        default: break;
    }
    // Also reached for a control type the switch does not know, since nothing was loaded.
    if (!Control) notSet();
    // The tag reads "toolbar key;item key;", for example "File;Open;". SetKey relies on this order
    // when it rebuilds the tag.
    SetControlTag(Control, toolbarKey + QLatin1Char(';') + m_key + QLatin1Char(';'));
    if (ControlType == ControlButton) SetPicture(control.PictureGet(pKey));
    ControlToObject();
    ObjectToControl();
    return this;
}

void cButton::SetKey(const QString& pNewKey) {
    if (!m_key.isEmpty() && Toolbar) {
        const QString oldTag = ControlTag(Control);
        // The order matters: the item must leave the collection under its old key, and AddItem
        // reads the new one through Key(). self keeps the object alive in between.
        std::shared_ptr<cButton> self = Toolbar->RemoveItem(m_key);
        m_key = pNewKey;
        Toolbar->AddItem(self);
        SetControlTag(Control, TrovToolBars::UtilsMdl::StringPieceGet(oldTag, 1, QStringLiteral(";"), QStringLiteral("FORWARD")) +
                                   QLatin1Char(';') + m_key + QLatin1Char(';'));
        return;
    }
    m_key = pNewKey;
}

void cButton::ControlToObject() {
    if (!Control) notSet();
    // A Top of 0 counts as not set and becomes 30 twips.
    if (Top == 0) Top = 30;
    Left = static_cast<std::int16_t>(Twips::Left(Control));
    Height = 370;
    Width = ControlType == ControlButton ? 370 : 1500;
    if (m_key.size() >= 2) ToolTip = DefaultToolTip(m_key);
}

void cButton::ObjectToControl() {
    if (!Control) notSet();
    Twips::SetTop(Control, Top);
    Twips::SetLeft(Control, Left);
    Twips::SetWidth(Control, Width);
    // A combo box keeps the height it has; only its place and width are pushed.
    if (ControlType != ControlComboBox && ControlType != ControlComboBoxSorted) Twips::SetHeight(Control, Height);
    if (ToolTip.isEmpty() && m_key.size() >= 2) ToolTip = DefaultToolTip(m_key);
    Control->setToolTip(ToolTip);
    Control->raise();
    // A hidden widget becomes visible again whenever placement is pushed, also through
    // ButtonsRePosition.
    Control->show();
}

void cButton::SetPressed(bool pressed) {
    if (!Control) notSet();
    if (pressed) {
        SetBackColor(Control, 0xFFFFFF);
    } else {
        if (!Toolbar || !Toolbar->Control) notSet();
        SetBackColor(Control, BackColor(Toolbar->Control));
    }
}

QPixmap cButton::Picture() const { return ControlType == ControlButton ? m_picture : QPixmap(); }

void cButton::SetPicture(const QPixmap& picture) {
    // A null picture is ignored rather than clearing the old one, so a failed lookup in Add leaves
    // the button as loaded.
    if (ControlType != ControlButton || picture.isNull()) return;
    auto* button = qobject_cast<ThreeDCommand*>(Control);
    if (!button) notSet();
    button->SetPicture(picture);
    m_picture = picture;
}

std::int32_t cButton::Style() const {
    auto* button = qobject_cast<ThreeDCommand*>(Control);
    // Raised for combo and check boxes, and also when the widget is gone. FieldsFill in the
    // property window expects this and passes over it.
    if (!button) throw RuntimeError(Err::NotSupported, QStringLiteral("Object doesn't support this property or method"));
    return button->ButtonStyle();
}
