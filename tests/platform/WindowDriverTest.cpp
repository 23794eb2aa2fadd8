// The shared window driver on real widgets: list rows and headers, menus.

#include "ListView.h"
#include "TestSupport.h"
#include "WindowDriver.h"

#include <QAction>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QTreeWidget>
#include <gtest/gtest.h>

namespace {

using namespace testsupport;

// A list of rows "r1".."rN" with two columns, shown.
struct ShownList {
    // The signals are connected after the rows are added and the list is shown, so the logs hold
    // only what the test does later. Rows and keys both count from 1: row 3 has the key "k3" and
    // the size 30.
    explicit ShownList(int rows, bool multi = true) {
        list.AddColumn(QStringLiteral("NAME"), QStringLiteral("Name"), 2000);
        list.AddColumn(QStringLiteral("SIZE"), QStringLiteral("Size"), 1500);
        list.SetMultiSelect(multi);
        for (int i = 1; i <= rows; ++i) {
            ListItem item = list.Add(QStringLiteral("k%1").arg(i), QStringLiteral("r%1").arg(i));
            item.SetSubItem(1, QString::number(i * 10));
        }
        list.resize(300, 200);
        list.show();
        QObject::connect(&list, &ListView::ItemClick, [this](const ListItem& item) { clicked << item.Key(); });
        QObject::connect(&list, &ListView::ColumnClick, [this](const ColumnHeader& c) { columns << c.Key(); });
        QObject::connect(&list, &ListView::DblClick, [this] { ++doubleClicks; });
    }
    // Walks the rows from top to bottom, so the keys come in row order, whatever order they were
    // clicked in.
    QStringList selectedKeys() const {
        QStringList keys;
        for (int i = 1; i <= list.Count(); ++i)
            if (list.Item(i).Selected()) keys << list.Item(i).Key();
        return keys;
    }
    ListView list;
    QStringList clicked, columns;
    int doubleClicks = 0;
};

TEST(WindowDriver, ClicksListRowsWithModifiersAndHeaders) {
    // With 200 rows in a window 200 pixels high, rows near the end are out of sight at first.
    ShownList s(200);
    ASSERT_TRUE(ClickListRow(s.list, 3));
    // Ctrl adds row 5 to the selection and keeps row 3.
    ASSERT_TRUE(ClickListRow(s.list, 5, Qt::ControlModifier));
    EXPECT_EQ(s.selectedKeys(), (QStringList{"k3", "k5"}));
    // A row far below the visible ones is scrolled to first.
    ASSERT_TRUE(ClickListRow(s.list, 190));
    // The plain click on 190 dropped k3 and k5 and set the start of the range; Shift extends it to
    // 192.
    ASSERT_TRUE(ClickListRow(s.list, 192, Qt::ShiftModifier));
    EXPECT_EQ(s.selectedKeys(), (QStringList{"k190", "k191", "k192"}));
    // k191 is missing here: the range selected it, but it was never clicked.
    EXPECT_EQ(s.clicked, (QStringList{"k3", "k5", "k190", "k192"}));

    ASSERT_TRUE(DoubleClickListRow(s.list, 7));
    EXPECT_EQ(s.doubleClicks, 1);
    EXPECT_EQ(s.list.SelectedItem().Key(), QStringLiteral("k7"));

    ASSERT_TRUE(ClickListColumn(s.list, 2));
    ASSERT_TRUE(ClickListColumn(s.list, 1));
    // Columns count from 1 in the order they were added, so 2 is SIZE and 1 is NAME.
    EXPECT_EQ(s.columns, (QStringList{"SIZE", "NAME"}));

    // What a user could not click is refused.
    EXPECT_FALSE(ClickListRow(s.list, 0));
    // Rows run from 1 to 200, so 0 and 201 are the nearest numbers outside on either side.
    EXPECT_FALSE(ClickListRow(s.list, 201));
    EXPECT_FALSE(ClickListColumn(s.list, 3));
    s.list.setEnabled(false);
    // Row 1 exists, so the refusal comes from the disabled list alone.
    EXPECT_FALSE(ClickListRow(s.list, 1));
}

TEST(WindowDriver, PicksMenuActionsThroughTheMenuBar) {
    QMainWindow window;
    QMenu* file = window.menuBar()->addMenu(QStringLiteral("&File"));
    QAction* newWindow = file->addAction(QStringLiteral("New Window"));
    // The driver is asked for actions by object name, so the visible text and its & play no part
    // in the picks below.
    newWindow->setObjectName(QStringLiteral("mnuFileNewWindow"));
    QMenu* recent = file->addMenu(QStringLiteral("Recent"));
    // This action sits one level deeper, so picking it has to go through File and then Recent.
    QAction* first = recent->addAction(QStringLiteral("First"));
    first->setObjectName(QStringLiteral("mnuRecentFirst"));
    QAction* exit = file->addAction(QStringLiteral("&Exit"));
    exit->setObjectName(QStringLiteral("mnuFileExit"));
    exit->setEnabled(false);
    QMenu* view = window.menuBar()->addMenu(QStringLiteral("&View"));
    QAction* details = view->addAction(QStringLiteral("Details"));
    details->setObjectName(QStringLiteral("mnuViewDetails"));
    window.resize(400, 300);
    window.show();

    QStringList triggered;
    // The disabled Exit is connected too: if a refused pick still fired it, its name would appear
    // in triggered.
    for (QAction* a : {newWindow, first, exit, details})
        QObject::connect(a, &QAction::triggered, [&triggered, a] { triggered << a->objectName(); });

    EXPECT_TRUE(PickMenuAction(&window, QStringLiteral("mnuViewDetails")));
    EXPECT_TRUE(PickMenuAction(&window, QStringLiteral("mnuRecentFirst")));
    EXPECT_TRUE(PickMenuAction(&window, QStringLiteral("mnuFileNewWindow")));
    EXPECT_FALSE(PickMenuAction(&window, QStringLiteral("mnuFileExit")));
    EXPECT_FALSE(PickMenuAction(&window, QStringLiteral("mnuNoSuchItem")));
    // The exact list shows that each successful pick fired once, in the order of picking, and that
    // the two refused ones fired nothing.
    EXPECT_EQ(triggered, (QStringList{"mnuViewDetails", "mnuRecentFirst", "mnuFileNewWindow"}));
    // Each pick leaves no menu open behind it.
    EXPECT_TRUE(WaitFor([&] { return !file->isVisible() && !recent->isVisible() && !view->isVisible(); }));

    // An action of a context menu is picked while its menu is open.
    QMenu popup(&window);
    QAction* copy = popup.addAction(QStringLiteral("Copy"));
    copy->setObjectName(QStringLiteral("mnuPopupCopy"));
    int copies = 0;
    QObject::connect(copy, &QAction::triggered, [&copies] { ++copies; });
    // The action exists and its menu belongs to the window, but the menu is not open, so the pick
    // is refused.
    EXPECT_FALSE(PickMenuAction(&window, QStringLiteral("mnuPopupCopy")));
    // popup() returns at once, unlike exec(), so the test can go on, but it must wait until the
    // menu is visible before it picks.
    popup.popup(window.mapToGlobal(QPoint(50, 50)));
    ASSERT_TRUE(WaitFor([&] { return popup.isVisible(); }));
    EXPECT_TRUE(PickMenuAction(&window, QStringLiteral("mnuPopupCopy")));
    // One and not two: the refused pick above did not trigger the action.
    EXPECT_EQ(copies, 1);
}

}  // namespace
