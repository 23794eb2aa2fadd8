/*
 * Looks up the widget, row or menu item, checks that a user could reach it, and then sends QTest
 * events to a point computed from its current geometry. Menus and label editors open or close
 * through the event queue, so those calls end in WaitFor. WhenShown has to be armed before the
 * call that opens a modal window, since that call does not return until the window closes.
 * ModelessBoxes holds the process-wide shown hook of MsgBoxWindow while it lives, so use one at a
 * time.
 */
#include "WindowDriver.h"

#include "ListView.h"
#include "MsgBoxWindow.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

namespace testsupport {

namespace {

bool usable(const QWidget* w) { return w && w->isVisible() && w->isEnabled(); }

// The menu among the window's menus that holds action; null when none does.
QMenu* menuHolding(QWidget* window, const QAction* action) {
    for (QMenu* menu : window->findChildren<QMenu*>())
        if (menu->actions().contains(const_cast<QAction*>(action))) return menu;
    return nullptr;
}

bool clickMenuItem(QMenu* menu, QAction* action) {
    // The geometry is empty for an action that the menu does not show, and a click there would hit
    // nothing.
    const QRect r = menu->actionGeometry(action);
    if (r.isEmpty()) return false;
    QTest::mouseMove(menu, r.center());
    QTest::mouseClick(menu, Qt::LeftButton, {}, r.center());
    return true;
}

}  // namespace

QPoint CentreOf(const QWidget* w) { return w->mapToGlobal(w->rect().center()); }

bool ClickToolbarItem(QWidget* toolbar, const QString& key) {
    if (!toolbar) return false;
    QWidget* control = nullptr;
    // Calling by name spares this code the toolbar's type. It fails when no invokable takes
    // exactly one QVariant, and the direct connection has control filled on return.
    if (!QMetaObject::invokeMethod(toolbar, "ButtonControl", Qt::DirectConnection, Q_RETURN_ARG(QWidget*, control),
                                   Q_ARG(QVariant, QVariant(key))))
        return false;
    if (!usable(control)) return false;
    QTest::mouseClick(control, Qt::LeftButton, {}, control->rect().center());
    return true;
}

bool PickMenuAction(QWidget* window, const QString& name) {
    if (!window) return false;
    QAction* action = window->findChild<QAction*>(name);
    if (!action || !action->isVisible() || !action->isEnabled()) return false;

    // The menus from the outermost to the one that holds the action.
    // The climb ends at a menu of the menu bar: the bar's own overflow popup
    // also lists the bar's menus and is no part of the way.
    QMenuBar* bar = window->findChild<QMenuBar*>();
    const auto inBar = [bar](QMenu* m) { return bar && bar->actions().contains(m->menuAction()); };
    std::vector<QMenu*> chain;
    // Climbs from the action to the outside. For an action in submenu S of menu File the first
    // pass finds S and the second File, and inserting at the front leaves File, S.
    for (QMenu* m = menuHolding(window, action); m; m = inBar(m) ? nullptr : menuHolding(window, m->menuAction())) {
        chain.insert(chain.begin(), m);
        // Stops the climb if menus hold each other in a circle.
        if (chain.size() > 16) return false;
    }
    if (chain.empty()) return false;

    QMenu* first = chain.front();
    // A first menu that is already open is used as it is, since a click on its title would close
    // it. A context menu has no title in the bar, so it must be open by now.
    if (!first->isVisible()) {
        if (!inBar(first)) return false;
        const QRect title = bar->actionGeometry(first->menuAction());
        if (title.isEmpty() || !first->menuAction()->isEnabled()) return false;
        QTest::mouseClick(bar, Qt::LeftButton, {}, title.center());
        if (!WaitFor([first] { return first->isVisible(); })) return false;
    }
    for (size_t i = 1; i < chain.size(); ++i) {
        QMenu* sub = chain[i];
        if (!clickMenuItem(chain[i - 1], sub->menuAction())) return false;
        // The next click needs the geometry of a menu on screen, so wait until the submenu shows.
        if (!WaitFor([sub] { return sub->isVisible(); })) return false;
    }
    return clickMenuItem(chain.back(), action);
}

namespace {

QTreeWidgetItem* visibleRow(ListView& list, int row) {
    QTreeWidget* tree = list.Widget();
    if (!usable(tree) || row < 1 || row > tree->topLevelItemCount()) return nullptr;
    QTreeWidgetItem* item = tree->topLevelItem(row - 1);
    // Scrolling comes before the rectangle is read, because visualItemRect depends on the scroll
    // position. It stays empty for a hidden item.
    tree->scrollToItem(item);
    return tree->visualItemRect(item).isEmpty() ? nullptr : item;
}

// A point inside the row's rectangle that lies within the viewport.
QPoint rowPoint(QTreeWidget* tree, QTreeWidgetItem* item) {
    const QRect r = tree->visualItemRect(item);
    // A row wider than the viewport has its middle out of sight. With the left edge at 0, width
    // 900 and viewport 400 this takes min(450, 200) = 200.
    const int x = std::min(r.left() + r.width() / 2, r.left() + tree->viewport()->width() / 2);
    return {std::max(r.left() + 1, x), r.center().y()};
}

}  // namespace

bool ClickListRow(ListView& list, int row, Qt::KeyboardModifiers modifiers) {
    QTreeWidgetItem* item = visibleRow(list, row);
    if (!item) return false;
    QTreeWidget* tree = list.Widget();
    // Item rectangles are in viewport coordinates, so the click goes to the viewport and not to
    // the tree.
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, modifiers, rowPoint(tree, item));
    return true;
}

bool DoubleClickListRow(ListView& list, int row) {
    QTreeWidgetItem* item = visibleRow(list, row);
    if (!item) return false;
    QTreeWidget* tree = list.Widget();
    const QPoint at = rowPoint(tree, item);
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(tree->viewport(), Qt::LeftButton, {}, at);
    return true;
}

void TypeText(QWidget* target, const QString& text) {
    // Goes by UTF-16 unit, so an emoji arrives as two key presses, one for each surrogate. The
    // events go straight to target, whether or not it has the focus.
    for (QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(target, &press);
        QApplication::sendEvent(target, &release);
    }
}

bool ClickListColumn(ListView& list, int column, Qt::KeyboardModifiers modifiers) {
    QTreeWidget* tree = list.Widget();
    if (!usable(tree)) return false;
    QHeaderView* header = tree->header();
    if (!usable(header) || column < 1 || column > header->count() || header->isSectionHidden(column - 1)) return false;
    // The position already includes horizontal scrolling. A column at 120 that is 80 wide gives
    // 160, and one scrolled out fails the range check below.
    const int x = header->sectionViewportPosition(column - 1) + header->sectionSize(column - 1) / 2;
    if (x < 0 || x >= header->viewport()->width()) return false;
    QTest::mouseClick(header->viewport(), Qt::LeftButton, modifiers, QPoint(x, header->viewport()->height() / 2));
    return true;
}

bool TypeIntoLabelEditor(QWidget* view, const QString& text, bool commit) {
    // The view may delete the editor while the wait below runs, so a plain pointer could dangle.
    QPointer<QLineEdit> editor;
    for (QLineEdit* e : view->findChildren<QLineEdit*>())
        if (e->isVisible()) editor = e;
    if (!editor) return false;
    editor->selectAll();
    QTest::keyClicks(editor, text);
    QTest::keyClick(editor, commit ? Qt::Key_Return : Qt::Key_Escape);
    // The view commits the edit and closes the editor from its event queue.
    return WaitFor([&] { return !editor || !editor->isVisible(); });
}

std::shared_ptr<bool> WhenShown(std::function<QWidget*()> find, std::function<void(QWidget*)> action) {
    auto ran = std::make_shared<bool>(false);
    // The timer belongs to the application because it has to go on after this function returns.
    // The flag and the tick count are shared for the same reason.
    auto* timer = new QTimer(qApp);
    timer->setInterval(5);
    auto ticks = std::make_shared<int>(0);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, find, action, ran, ticks] {
        // A window that never shows must not leave the test waiting in its loop.
        if (++*ticks > 2000) {
            // 2000 ticks of 5 ms make about ten seconds. Closing the modal window ends its event
            // loop, so the blocked call returns with the flag still false.
            timer->stop();
            timer->deleteLater();
            if (QWidget* modal = QApplication::activeModalWidget()) modal->close();
            return;
        }
        QWidget* w = find();
        // Any other state, such as another modal window in front, just waits for the next tick.
        if (!w || !w->isVisible() || QApplication::activeModalWidget() != w) return;
        // The timer stops before action runs, since action may spin an event loop in which another
        // tick would run it again.
        timer->stop();
        timer->deleteLater();
        *ran = true;
        action(w);
    });
    timer->start();
    return ran;
}

// ---------------------------------------------------------------- ModelessBoxes

ModelessBoxes::ModelessBoxes() {
    MsgBoxWindow::SetShownHook([this](MsgBoxWindow& box) {
        m_shown.push_back({box.Prompt(), box.Window() ? box.Window()->windowTitle() : QString()});
        m_last = &box;
    });
}

ModelessBoxes::~ModelessBoxes() { MsgBoxWindow::SetShownHook({}); }

// m_last turns null when the box is destroyed, and a box that is closed but still exists counts as
// not open.
MsgBoxWindow* ModelessBoxes::open() const { return m_last && m_last->IsOpen() ? m_last.data() : nullptr; }

bool ModelessBoxes::answer(int answer) {
    MsgBoxWindow* box = open();
    QAbstractButton* button = box ? box->Button(answer) : nullptr;
    if (!usable(button)) return false;
    QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
    return true;
}

bool ModelessBoxes::close() {
    MsgBoxWindow* box = open();
    if (!box) return false;
    // False also when the window refuses the close event.
    return box->Window()->close();
}

}  // namespace testsupport
