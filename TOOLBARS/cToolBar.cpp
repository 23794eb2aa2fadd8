/*
 * Keeps one toolbar's items, separator lines and band in step with the toolbar control that hosts
 * them. Add registers the band first and then sets height and tag, which need its picture box.
 * Items are created by AddButton, stored by AddItem and parked by RemoveItem, and Clear finally
 * unloads the widgets. The band is looked up by m_key whenever height or visibility is touched, so
 * key and band must agree.
 */
#include "cToolBar.h"

#include "ControlProps.h"
#include "LineControl.h"
#include "PictureBox.h"
#include "RuntimeError.h"
#include "TrovToolBar.h"
#include "Vb.h"
#include "cButton.h"

namespace {
TrovToolBar& owner(const QPointer<TrovToolBar>& control) {
    if (!control) throw ObjectNotSetError();
    return *control;
}
}  // namespace

cToolBar::cToolBar() = default;
cToolBar::~cToolBar() = default;

cToolBar* cToolBar::Add(const QString& pKey, const QString& pCaption) {
    TrovToolBar& control = owner(oUserControl);
    // The new toolbar's number is one past the present count. It doubles as its position, which
    // SetKey and ReIndex rely on.
    ID = static_cast<std::int16_t>(control.ToolBarsCount + 1);
    SetKey(pKey.isEmpty() ? QString::number(ID) : pKey);
    Caption = pCaption;
    Control = control.ToolBarBandAdd(this);
    SetHeight(400);
    SetControlTag(Control, m_key);
    return this;
}

void cToolBar::SetKey(const QString& key) {
    if (!m_key.isEmpty() && oUserControl) {
        TrovToolBar& control = *oUserControl;
        // Taken out under the old key, so this must come before m_key changes. self holds the
        // toolbar while it is in no collection; it then goes back in at its position, ID.
        std::shared_ptr<cToolBar> self = control.TakeToolBar(m_key);
        m_key = key;
        control.ToolBarCollectionAdd(this, ID);
        SetControlTag(Control, m_key);
        return;
    }
    m_key = key;
}

void cToolBar::SetHeight(const QVariant& height) {
    m_height = Vb::CInt(height);
    // Before the picture box exists the height is only remembered.
    if (!Control) return;
    Twips::SetHeight(Control, m_height);
    if (oUserControl) {
        if (CoolBand* band = oUserControl->Bands()->Find(m_key))
            band->SetMinHeight(m_height + 20);
        else
            oUserControl->Bands()->Item(m_key);  // raises the container's "not found"
    }
    // Read back because the box is sized in whole pixels: at 15 twips per pixel, 400 twips is not
    // a whole number of them, so the real height can differ slightly. The band's minimum was set
    // from the requested value, 400 + 20 = 420.
    m_height = static_cast<std::int16_t>(Twips::Height(Control));
}

bool cToolBar::Visible() const {
    if (!oUserControl) return false;
    CoolBand* band = oUserControl->Bands()->Item(m_key);
    return band->Visible();
}

void cToolBar::SetVisible(bool visible) {
    owner(oUserControl).Bands()->Item(m_key)->SetVisible(visible);
}

cButton* cToolBar::AddButton(const QString& pKey, std::int32_t pControlType) {
    auto button = std::make_shared<cButton>();
    // Both links must be set before Add, which throws without them.
    button->oUserControl = oUserControl;
    button->Toolbar = this;
    button->Add(pKey, pControlType);
    try {
        return AddItem(button);
    } catch (...) {
        // A key used twice: the control loaded for it goes again, so no
        // orphan control is left on the band acting for the other item.
        if (oUserControl && button->Control) oUserControl->UnloadItemControl(button->Control);
        throw;
    }
}

cButton* cToolBar::AddItem(const std::shared_ptr<cButton>& pButton) {
    // Stored first: if the key is refused, the exception leaves m_detached as it was.
    m_items.Add(pButton, pButton->Key());
    for (auto it = m_detached.begin(); it != m_detached.end(); ++it)
        if (*it == pButton) {
            // An item that is back in use must leave the parked list, or Clear would handle its
            // widget twice.
            m_detached.erase(it);
            break;
        }
    return pButton.get();
}

cButton* cToolBar::Item(const QVariant& index) const { return m_items.Item(index).get(); }

std::shared_ptr<cButton> cToolBar::RemoveItem(const QVariant& index) {
    std::shared_ptr<cButton> removed = m_items.Remove(index);
    // The object stays alive (its control stays loaded) until Clear.
    m_detached.push_back(removed);
    return removed;
}

std::vector<cButton*> cToolBar::Items() const {
    std::vector<cButton*> out;
    // The pointers are borrowed; the toolbar still owns the items, so do not keep them past Clear.
    for (const auto& b : m_items.Items()) out.push_back(b.get());
    return out;
}

LineControl* cToolBar::AddSeperatorItem(LineControl* pLine) {
    ++SeperatorCount;
    auto ref = std::make_shared<LineRef>();
    ref->line = pLine;
    // Lines are keyed "1", "2" and so on without gaps, which the loop in Clear depends on. The
    // reference does not own the line and turns null once the line is destroyed.
    m_separators.Add(ref, QString::number(SeperatorCount));
    return pLine;
}

LineControl* cToolBar::SeperatorItem(int index) const { return m_separators.Item(QString::number(index))->line; }

std::shared_ptr<cToolBar> cToolBar::ReIndex(std::int16_t pNewIndex) {
    TrovToolBar& control = owner(oUserControl);
    const std::int16_t oldPosition = ID;
    // taken keeps this object alive while it is out of the collection. The band is moved last,
    // from the old position to the new one.
    std::shared_ptr<cToolBar> taken = control.TakeToolBar(static_cast<int>(oldPosition));
    control.ToolBarCollectionAdd(this, pNewIndex);
    ID = pNewIndex;
    control.ReIndex(oldPosition, pNewIndex);
    return taken;
}

void cToolBar::ButtonsRePosition() {
    for (const auto& b : m_items.Items()) b->ObjectToControl();
}

void cToolBar::Clear() {
    TrovToolBar* control = oUserControl;
    // Widgets are unloaded before the lists are emptied, since the items hold the only links used
    // to find them. Parked items have widgets too. The picture box goes last. If the toolbar
    // control is already gone, only the lists are emptied.
    for (const auto& b : m_items.Items())
        if (control && b->Control) control->UnloadItemControl(b->Control);
    for (const auto& b : m_detached)
        if (control && b->Control) control->UnloadItemControl(b->Control);
    for (int i = 1; i <= SeperatorsCount(); ++i) {
        LineControl* line = m_separators.Item(QString::number(i))->line;
        if (control && line) control->UnloadSeparatorLine(line);
    }
    m_items.Clear();
    m_detached.clear();
    if (control && Control) control->UnloadPictureBox(Control);
}
