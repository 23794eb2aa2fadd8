// The address box's focus and typed keys, and the list's check boxes and
// keys, driven by real keys and clicks.

#include "ListView.h"
#include "OldComboBox.h"
#include "TestSupport.h"

#include <QLineEdit>
#include <QTest>
#include <QTreeWidget>
#include <gtest/gtest.h>

// Focus and key events reach the widget only in an active window, so the test waits for activation
// before it sends them.
TEST(AddressBoxControl, RaisesGotFocusAndKeyPressAndCanSwallowAKey) {
    QWidget w;
    auto* other = new QLineEdit(&w);
    auto* box = new OldComboBox(&w);
    box->move(0, 40);
    w.show();
    w.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    // Focus starts elsewhere, so that setFocus on the box below is a real change and raises
    // GotFocus once.
    other->setFocus();
    int focused = 0;
    QList<int> keys;
    QObject::connect(box, &OldComboBox::GotFocus, [&] { ++focused; });
    // The code comes by reference, and a handler that sets it to 0 swallows the key. The log is
    // written first, so 'x' appears in keys but not in the box's text "ab".
    QObject::connect(box, &OldComboBox::KeyPress, [&](std::int16_t& ascii) {
        keys << ascii;
        if (ascii == 'x') ascii = 0;
    });
    int clicks = 0;
    QObject::connect(box, &OldComboBox::Click, [&] { ++clicks; });
    box->setFocus();
    ASSERT_TRUE(testsupport::WaitFor([&] { return focused == 1; }));
    QTest::keyClicks(box, QStringLiteral("axb"));
    QTest::keyClick(box, Qt::Key_Return);
    EXPECT_EQ(keys, (QList<int>{'a', 'x', 'b', 13}));
    EXPECT_EQ(box->Text(), QStringLiteral("ab"));
    // Enter adds no entry and picks none.
    EXPECT_EQ(box->ListCount(), 0);
    EXPECT_EQ(clicks, 0);
}

// Row two is checked from code and row one by the user, so a report for the wrong row or for a
// change made in code would show in the list of keys.
TEST(ListViewControl, CheckBoxesReportUserClicksOnlyAndKeysArriveAsOldCodes) {
    ListView list;
    list.AddColumn(QStringLiteral("A"), QStringLiteral("A"), 3000);
    list.SetCheckboxes(true);
    list.SetMultiSelect(true);
    const ListItem one = list.Add(QStringLiteral("k1"), QStringLiteral("one"));
    ListItem two = list.Add(QStringLiteral("k2"), QStringLiteral("two"));
    list.resize(300, 200);
    list.show();
    QStringList checked;
    QObject::connect(&list, &ListView::ItemCheck, [&](const ListItem& item) {
        checked << item.Key() + (item.Checked() ? QStringLiteral("+") : QStringLiteral("-"));
    });
    QList<int> keys;
    QObject::connect(&list, &ListView::KeyDown, [&](std::int16_t code, std::int16_t) { keys << code; });

    // The handler is already connected here, so the empty list proves that SetChecked raises no
    // ItemCheck.
    two.SetChecked(true);
    EXPECT_TRUE(two.Checked());
    EXPECT_TRUE(checked.isEmpty());

    // A click on the check box of row one.
    QTreeWidget* tree = list.Widget();
    const QRect rect = tree->visualItemRect(tree->topLevelItem(0));
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, QPoint(rect.left() + 10, rect.center().y()));
    // Runs only when the click reported nothing, so a toggle that worked is not undone by a second
    // one.
    if (checked.isEmpty()) {
        // Styles place the box a little apart; the space bar toggles it too.
        tree->setCurrentItem(tree->topLevelItem(0));
        QTest::keyClick(tree, Qt::Key_Space);
    }
    EXPECT_EQ(checked, QStringList{QStringLiteral("k1+")});
    EXPECT_TRUE(one.Checked());

    // The space bar may have been logged above, depending on the style.
    keys.clear();
    QTest::keyClick(tree, Qt::Key_Delete);
    QTest::keyClick(tree, Qt::Key_A);
    // Delete arrives as 46, and the A key as the capital's code 65 although Shift is not held.
    EXPECT_EQ(keys, (QList<int>{46, 'A'}));
}
