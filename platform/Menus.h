#pragma once

// A window's menus by name: a menu bar of menus and items, and menus kept
// out of the bar that are shown as pop-ups at the pointer.
//
// Items have a caption ("&" marks the access key, "-" makes a separator), an
// Enabled, Visible and Checked state and an optional shortcut. Shortcuts work
// anywhere in the window and do nothing while their item is disabled.
// Everything is reached by the item's name; an item's QAction carries the
// name as its object name.

#include "Export.h"

#include <QHash>
#include <QKeySequence>
#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QString>
#include <functional>

class QAction;
class QMainWindow;
class QMenu;

class ORV_PLATFORM_API Menus : public QObject {
    Q_OBJECT
public:
    explicit Menus(QMainWindow* window);

    // A menu at the end of the bar; a hidden one shows only as a pop-up.
    QMenu* AddMenu(const QString& name, const QString& caption, bool inBar = true);
    // An item at the end of the menu; a caption of "-" makes a separator.
    QAction* AddItem(QMenu* menu, const QString& name, const QString& caption,
                     const QKeySequence& shortcut = QKeySequence());

    // The menu or item with that name; null when there is none.
    QMenu* Menu(const QString& name) const;
    QAction* Item(const QString& name) const;

    void SetEnabled(const QString& name, bool enabled);
    void SetVisible(const QString& name, bool visible);
    // A checked item shows a check mark.
    void SetChecked(const QString& name, bool checked);

    // Shows the menu at the pointer and runs the item chosen, if any, before
    // returning. Returns the chosen item or null.
    static QAction* PopupMenu(QMenu* menu);

    // Shows a pop-up and returns the item chosen or null (tests put a picker
    // in its place); returns the one replaced.
    using PopupPresenter = std::function<QAction*(QMenu& menu, const QPoint& globalPos)>;
    static PopupPresenter SetPopupPresenter(PopupPresenter presenter);

Q_SIGNALS:
    // An item was chosen (by click, access key or shortcut).
    void Click(const QString& name);

private:
    QPointer<QMainWindow> m_window;
    QHash<QString, QMenu*> m_menus;
    QHash<QString, QAction*> m_items;
};
