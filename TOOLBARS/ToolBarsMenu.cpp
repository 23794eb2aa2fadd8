// The toolbars menu of the control: show and hide toolbars one by one or all
// together, and open the toolbars designer.

#include "TrovToolBar.h"

#include "ControlProps.h"
#include "MsgBox.h"
#include "RuntimeError.h"
#include "Runtime.h"
#include "TrovUtilsMdl.h"
#include "Vb.h"
#include "cButton.h"
#include "cToolBar.h"
#include "fToolBarProp.h"

#include <QAction>
#include <QCursor>
#include <QMenu>
#include <algorithm>

namespace {
// When set, PopupMenu calls this in place of a QMenu and takes the returned number as the index of
// the chosen entry; a negative number means no choice.
TrovToolBar::MenuPresenter g_presenter;
// The toolbars designer window, unless a host or test puts another in its place.
TrovToolBar::DesignerShow g_designer = &fToolBarProp::ShowDesigner;
}  // namespace

// Returns the presenter it replaces, so a caller can put it back later. Passing an empty one
// brings back the Qt menu.
TrovToolBar::MenuPresenter TrovToolBar::SetMenuPresenter(MenuPresenter presenter) {
    MenuPresenter previous = std::move(g_presenter);
    g_presenter = std::move(presenter);
    return previous;
}

// Swaps like SetMenuPresenter; with an empty designer, Properties returns without doing anything.
TrovToolBar::DesignerShow TrovToolBar::SetDesigner(DesignerShow designer) {
    DesignerShow previous = std::move(g_designer);
    g_designer = std::move(designer);
    return previous;
}

// Entries can only be appended: index must equal the current size, and a lower or higher one
// throws. The returned reference holds only until the next call, since push_back may move the
// entries.
TrovToolBar::MenuItem& TrovToolBar::ToolBarsMenuItemLoad(int index) {
    if (index != static_cast<int>(m_menu.size())) throw RuntimeError(Err::ObjectAlreadyLoaded, QStringLiteral("Object already loaded"));
    m_menu.push_back(MenuItem{QString(), true, false, true});
    return m_menu.back();
}

void TrovToolBar::ToolBarsMenuClear() { m_menu.resize(1); }

// Lays out the entries by a fixed scheme that PopupMenu and mnuSubToolbars_Click rely on: 0 is
// All, 1 a separator, 2 to n + 1 the toolbars, n + 2 a separator, n + 3 Properties. With three
// toolbars the last three parts are 2 to 4, 5 and 6. Without toolbars only entry 0 is left.
void TrovToolBar::ToolBarsMenuBuild() {
    ToolBarsMenuClear();
    const int n = Count();
    if (n > 0) {
        m_menu[0].Caption = QStringLiteral("All");
        m_menu[0].Visible = true;
        ToolBarsMenuItemLoad(1).Caption = QStringLiteral("-");
    }
    const auto toolbars = ToolBars();
    for (int i = 1; i <= n; ++i) {
        MenuItem& item = ToolBarsMenuItemLoad(i + 1);
        item.Caption = toolbars[static_cast<size_t>(i - 1)]->Caption;
        item.Visible = true;
        item.Checked = true;
    }
    if (n >= 1) {
        ToolBarsMenuItemLoad(n + 2).Caption = QStringLiteral("-");
        MenuItem& props = ToolBarsMenuItemLoad(n + 3);
        props.Caption = QStringLiteral("Properties");
        props.Visible = true;
        props.Enabled = true;
        props.Checked = false;
    }
}

QMenu* TrovToolBar::CreatePopupMenuWidget(QWidget* parent) const {
    auto* menu = new QMenu(parent);
    for (size_t i = 0; i < m_menu.size(); ++i) {
        const MenuItem& item = m_menu[i];
        if (!item.Visible) continue;
        if (item.Caption == QLatin1String("-")) {
            menu->addSeparator();
            continue;
        }
        QAction* action = menu->addAction(item.Caption);
        action->setCheckable(item.Checked);
        action->setChecked(item.Checked);
        action->setEnabled(item.Enabled);
        // Hidden entries are left out, so a position in the QMenu can differ from the index in
        // m_menu; the index therefore travels with the action.
        action->setData(static_cast<int>(i));
    }
    return menu;
}

void TrovToolBar::PopupMenu(const QVariant& Menu, const QVariant& Flags, const QVariant& X, const QVariant& Y,
                            const QVariant& DefaultMenu) {
    // Ticks follow the bands.
    const int n = Count();
    for (int i = n; i >= 1; --i) {
        // The toolbar count can be ahead of a menu that has not been rebuilt; such toolbars have
        // no entry to tick.
        if (i + 1 >= static_cast<int>(m_menu.size())) continue;
        const CoolBand* band = m_coolBar->Bands().Find(i);
        m_menu[static_cast<size_t>(i + 1)].Checked = band && band->Visible();
    }
    QPoint at = QCursor::pos();
    if (X.isValid() && Y.isValid())
        at = mapToGlobal(QPoint(TwipsToPixels(static_cast<int>(Vb::Val(X.toString()))),
                                TwipsToPixels(static_cast<int>(Vb::Val(Y.toString())))));
    int chosen = -1;
    // The menu waits for the user: the control may be gone when it returns.
    const QPointer<TrovToolBar> self(this);
    if (g_presenter) {
        chosen = g_presenter(*this, at);
    } else {
        QMenu* menu = CreatePopupMenuWidget(this);
        if (DefaultMenu.isValid())
            for (QAction* a : menu->actions())
                if (a->data().toInt() == DefaultMenu.toInt()) menu->setDefaultAction(a);
        // The menu is a child of this control and is deleted along with it if the control goes
        // while exec runs; the guard then prevents a second deletion.
        QPointer<QMenu> guard(menu);
        if (QAction* a = menu->exec(at)) chosen = a->data().toInt();
        if (guard) guard->deleteLater();
    }
    if (self && chosen >= 0) mnuSubToolbars_Click(chosen);
}

void TrovToolBar::mnuSubToolbars_Click(int Index) {
    try {
        const int n = Count();
        if (Index < 0 || Index >= static_cast<int>(m_menu.size())) return;
        // A click reverses the entry's tick. For All the new state goes to every toolbar, each in
        // its own PassOver so that one failure does not keep the rest from being switched.
        const bool state = !m_menu[static_cast<size_t>(Index)].Checked;
        if (Index == 0) {
            for (int i = n; i >= 1; --i) {
                PassOver([&] { Item(i)->SetVisible(state); });
                if (i + 1 < static_cast<int>(m_menu.size())) m_menu[static_cast<size_t>(i + 1)].Checked = state;
            }
            m_menu[0].Checked = state;
            m_allHidden = !state;
            m_coolBar->update();
        } else if (Index >= 2 && Index <= n + 1) {
            // Toolbar 1 sits at entry 2, so entry 4 stands for toolbar 3.
            cToolBar* toolbar = m_toolBars.Find(Index - 1).get();
            if (!toolbar) return;
            toolbar->SetVisible(state);
            m_menu[static_cast<size_t>(Index)].Checked = state;
            // All follows once every toolbar shares the new state: hiding the last visible one of
            // three unticks All and sets m_allHidden. Hiding only the first of them unticks All
            // but leaves m_allHidden as it was.
            bool all = true;
            for (int i = 2; i <= n + 1 && i < static_cast<int>(m_menu.size()); ++i)
                if (m_menu[static_cast<size_t>(i)].Checked != state) all = false;
            if (all) {
                m_menu[0].Checked = state;
                m_allHidden = !state;
            } else if (!state && m_menu[0].Checked) {
                m_menu[0].Checked = false;
            }
        } else if (m_menu[static_cast<size_t>(Index)].Caption != QLatin1String("-")) {
            Properties();
        }
        fitHeightToContainer();
    } catch (...) {
        // A pick on a toolbar that is no longer there changes nothing.
    }
}

// A snapshot of the toolbars and their items. The shared pointers keep objects removed in the
// designer alive until restoreLayout can put them back; the numbers are copies, because the
// designer edits the same objects.
struct TrovToolBar::KeptLayout {
    struct Item {
        std::shared_ptr<cButton> item;
        std::int16_t id, left, top, width, height;
    };
    struct ToolBar {
        std::shared_ptr<cToolBar> toolbar;
        std::int16_t id, top, height;
        bool outLine;
        std::vector<Item> items;
    };
    std::vector<ToolBar> toolbars;
    std::int16_t toolBarsCount;
};

TrovToolBar::KeptLayout TrovToolBar::keepLayout() const {
    KeptLayout kept;
    kept.toolBarsCount = ToolBarsCount;
    for (const std::shared_ptr<cToolBar>& t : m_toolBars.Items()) {
        KeptLayout::ToolBar bar{t, t->ID, t->Top, t->Height(), t->OutLine, {}};
        for (cButton* b : t->Items()) bar.items.push_back({b->shared_from_this(), b->ID, b->Left, b->Top, b->Width, b->Height});
        kept.toolbars.push_back(std::move(bar));
    }
    return kept;
}

// Returns to the snapshot in three steps: drop the toolbars it does not contain, re-add the kept
// ones in order with their items, then reset the count and bring menu and height up to date.
void TrovToolBar::restoreLayout(const KeptLayout& kept) {
    const auto wasKept = [&](const std::shared_ptr<cToolBar>& t) {
        return std::any_of(kept.toolbars.begin(), kept.toolbars.end(), [&](const KeptLayout::ToolBar& k) { return k.toolbar == t; });
    };
    // Toolbars added since go with their bands and controls; the band is
    // found by its picture box, as a new toolbar may share a deleted one's key.
    std::vector<std::shared_ptr<cToolBar>> added;
    // Gathered in a list first: it keeps each toolbar alive while it is taken out of m_detached,
    // and the collections are not changed while being walked.
    for (const auto& t : m_toolBars.Items())
        if (!wasKept(t)) added.push_back(t);
    for (const auto& t : m_detached)
        if (!wasKept(t)) added.push_back(t);
    for (const auto& t : added) {
        PassOver([&] {
            CoolBands& bands = m_coolBar->Bands();
            int band = 0;
            // A toolbar without a Control matches nothing, which leaves band at 0, and then no
            // band is removed.
            for (int i = 1; i <= bands.Count() && t->Control; ++i)
                if (bands.Item(i)->Child() == t->Control) band = i;
            t->Clear();
            if (band > 0) bands.Remove(band);
        });
        m_detached.erase(std::remove(m_detached.begin(), m_detached.end(), t), m_detached.end());
    }
    // The kept toolbars in their order, deleted ones back in their places.
    m_toolBars.Clear();
    for (const KeptLayout::ToolBar& k : kept.toolbars) {
        ToolBarCollectionAdd(k.toolbar.get(), 0);
        cToolBar& t = *k.toolbar;
        t.ID = k.id;
        t.Top = k.top;
        t.OutLine = k.outLine;
        PassOver([&] { t.SetHeight(k.height); });
        // Its items in their order, removed ones back, each where its button is drawn.
        for (cButton* b : t.Items()) t.RemoveItem(b->Key());
        for (const KeptLayout::Item& i : k.items) {
            // Added first and positioned after, so that the kept ID and geometry are what remains.
            t.AddItem(i.item);
            i.item->ID = i.id;
            i.item->Left = i.left;
            i.item->Top = i.top;
            i.item->Width = i.width;
            i.item->Height = i.height;
        }
    }
    // Written after the toolbars are re-added, so the kept count is the final one.
    ToolBarsCount = kept.toolBarsCount;
    ToolBarsMenuBuild();
    fitHeightToContainer();
}

void TrovToolBar::Properties() {
    if (!g_designer) return;
    // The designer changes the toolbar and item objects while it is open;
    // left without OK, the running toolbars are put back as they were.
    const KeptLayout kept = keepLayout();
    const QPointer<TrovToolBar> self(this);
    const bool ok = g_designer(*this, m_menuToolBar);
    if (!self) return;
    if (!ok) {
        restoreLayout(kept);
        return;
    }
    try {
        // If no toolbar has this index, the repositioning is skipped but the layout is still
        // saved.
        if (cToolBar* toolbar = m_toolBars.Find(static_cast<int>(m_menuToolBar)).get()) toolbar->ButtonsRePosition();
        toolBarsSave();
    } catch (...) {
        const RuntimeError e = CurrentError();
        TrovToolBars::UtilsMdl::MsgBoxShow(
            QStringLiteral("The toolbars could not be saved; the layout file was left as it was.\n") + e.Description(),
            MsgBoxStyle::Exclamation);
    }
}
