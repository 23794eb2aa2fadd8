/*
 * Builds a window's menus and files each menu and item by name in two hashes, which the state
 * setters search through Item(). Choosing an item by any route fires its QAction's triggered
 * signal, which AddItem connects to Click(name). Pop-ups are static and share one presenter across
 * all windows; while it is empty, Qt shows the menu itself.
 */
#include "Menus.h"

#include <QAction>
#include <QCursor>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>

namespace {

Menus::PopupPresenter& presenter() {
    static Menus::PopupPresenter p;
    return p;
}

}  // namespace

Menus::Menus(QMainWindow* window) : QObject(window), m_window(window) {}

QMenu* Menus::AddMenu(const QString& name, const QString& caption, bool inBar) {
    QMenu* menu = m_window->menuBar()->addMenu(caption);
    menu->setObjectName(name);
    menu->menuAction()->setObjectName(name);
    // Hiding the menu's action takes it out of the bar, yet the QMenu can still be popped up.
    menu->menuAction()->setVisible(inBar);
    m_menus.insert(name, menu);
    return menu;
}

QAction* Menus::AddItem(QMenu* menu, const QString& name, const QString& caption, const QKeySequence& shortcut) {
    QAction* item = caption == QLatin1String("-") ? menu->addSeparator() : menu->addAction(caption);
    item->setObjectName(name);
    if (!shortcut.isEmpty()) {
        item->setShortcut(shortcut);
        item->setShortcutContext(Qt::WindowShortcut);
        // The window holds the shortcut too, so it works while the menu is
        // closed and whatever has the focus.
        m_window->addAction(item);
    }
    connect(item, &QAction::triggered, this, [this, name] { Q_EMIT Click(name); });
    m_items.insert(name, item);
    return item;
}

QMenu* Menus::Menu(const QString& name) const { return m_menus.value(name, nullptr); }

QAction* Menus::Item(const QString& name) const {
    if (QAction* item = m_items.value(name, nullptr)) return item;
    // An item wins over a menu of the same name. A menu answers with its own action, so the
    // setters work on whole menus too.
    if (QMenu* menu = Menu(name)) return menu->menuAction();
    return nullptr;
}

void Menus::SetEnabled(const QString& name, bool enabled) {
    if (QAction* item = Item(name)) item->setEnabled(enabled);
}

void Menus::SetVisible(const QString& name, bool visible) {
    if (QAction* item = Item(name)) item->setVisible(visible);
}

void Menus::SetChecked(const QString& name, bool checked) {
    QAction* item = Item(name);
    if (!item) return;
    // An action that isn't checkable shows no mark, so the first check makes it so; unchecking
    // leaves a plain item plain.
    if (checked) item->setCheckable(true);
    item->setChecked(checked);
}

QAction* Menus::PopupMenu(QMenu* menu) {
    if (!menu) return nullptr;
    // The menu's own show signal lets its owner set the items' states first.
    QAction* chosen = nullptr;
    if (presenter()) {
        // exec() emits this itself; a presenter may not show the menu at all.
        Q_EMIT menu->aboutToShow();
        chosen = presenter()(*menu, QCursor::pos());
        // trigger() raises Click before PopupMenu returns; a disabled or hidden pick counts as
        // none.
        if (chosen && chosen->isEnabled() && chosen->isVisible()) chosen->trigger();
        else chosen = nullptr;
        return chosen;
    }
    return menu->exec(QCursor::pos());
}

Menus::PopupPresenter Menus::SetPopupPresenter(PopupPresenter p) {
    // Passing the returned presenter back in restores it, even an empty one.
    PopupPresenter old = std::move(presenter());
    presenter() = std::move(p);
    return old;
}
