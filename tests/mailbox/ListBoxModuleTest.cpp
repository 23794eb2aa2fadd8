// Moving entries between list boxes, and the list box's multiple selection.

#include "ListBox.h"
#include "ListBoxModule.h"
#include "RuntimeError.h"

#include <QApplication>
#include <QMouseEvent>
#include <gtest/gtest.h>

using namespace ListBoxModule;

namespace {

void fill(ListBox& list, const std::vector<std::pair<const char*, int>>& entries) {
    for (const auto& [text, data] : entries) {
        list.AddItem(QString::fromUtf8(text));
        list.SetItemData(list.NewIndex(), data);
    }
}

// Entries as "text:data".
QStringList entries(const ListBox& list) {
    QStringList out;
    for (int i = 0; i < list.ListCount(); ++i) out << QStringLiteral("%1:%2").arg(list.List(i)).arg(list.ItemData(i));
    return out;
}

QStringList split(const char* text) { return text[0] ? QString::fromUtf8(text).split(QLatin1Char('|')) : QStringList(); }

const std::vector<std::pair<const char*, int>> kNames = {{"Ann", 10}, {"Bob", 20}, {"Carl", 30}, {"Dana", 40}, {"Eve", 50}};

void click(ListBox& list, int index, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    const QPoint at = list.visualItemRect(list.item(index)).center();
    QMouseEvent press(QEvent::MouseButtonPress, at, list.viewport()->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton, modifiers);
    QMouseEvent release(QEvent::MouseButtonRelease, at, list.viewport()->mapToGlobal(at), Qt::LeftButton, Qt::NoButton, modifiers);
    QApplication::sendEvent(list.viewport(), &press);
    QApplication::sendEvent(list.viewport(), &release);
}

}  // namespace

TEST(ListBoxMove, SelectedEntriesMoveInOrderWithTheirNumbers) {
    const struct {
        int multiSelect;
        std::vector<int> select;
        bool remove;
        const char* source;
        const char* target;
    } cases[] = {
        {ListBox::MultiSelectExtended, {3, 1}, true, "Ann:10|Carl:30|Eve:50", "Old:1|Bob:20|Dana:40"},
        {ListBox::MultiSelectSimple, {1, 3}, false, "Ann:10|Bob:20|Carl:30|Dana:40|Eve:50", "Old:1|Bob:20|Dana:40"},
        {ListBox::MultiSelectNone, {2}, true, "Ann:10|Bob:20|Dana:40|Eve:50", "Old:1|Carl:30"},
        {ListBox::MultiSelectExtended, {}, true, "Ann:10|Bob:20|Carl:30|Dana:40|Eve:50", "Old:1"},
    };
    for (const auto& c : cases) {
        ListBox source;
        ListBox target;
        source.SetMultiSelect(c.multiSelect);
        fill(source, kNames);
        fill(target, {{"Old", 1}});
        for (int i : c.select) source.SetSelected(i, true);
        // Each unselection runs the source's click handling at once.
        std::vector<int> selectedAtClick;
        QObject::connect(&source, &ListBox::Click, [&] { selectedAtClick.push_back(source.SelCount()); });

        ListBoxMoveSelected(source, target, c.remove);
        EXPECT_EQ(entries(source), split(c.source)) << c.multiSelect;
        EXPECT_EQ(entries(target), split(c.target)) << c.multiSelect;
        EXPECT_EQ(source.SelCount(), 0);
        std::vector<int> expectedClicks;
        for (int n = static_cast<int>(c.select.size()) - 1; n >= 0; --n) expectedClicks.push_back(n);
        EXPECT_EQ(selectedAtClick, expectedClicks) << c.multiSelect;
    }
}

TEST(ListBoxMove, AllEntriesMoveInOrderAndASortedTargetPlacesThem) {
    ListBox source;
    ListBox target;
    fill(source, {{"dana", 4}, {"Bob", 2}, {"eve", 5}});
    fill(target, {{"Carl", 3}});
    ListBoxMoveAll(source, target);
    EXPECT_EQ(source.ListCount(), 0);
    EXPECT_EQ(entries(target), split("Carl:3|dana:4|Bob:2|eve:5"));

    ListBox sorted;
    fill(sorted, {{"Carl", 3}, {"ann", 1}});
    sorted.SetSorted(true);
    EXPECT_EQ(entries(sorted), split("ann:1|Carl:3"));
    ListBoxMoveAll(target, sorted, false);
    EXPECT_EQ(entries(sorted), split("ann:1|Bob:2|Carl:3|Carl:3|dana:4|eve:5"));
    EXPECT_EQ(target.ListCount(), 0);
}

TEST(ListBoxStandIn, SelectionFromCodeAndByTheUserRunsClickOnce) {
    ListBox list;
    list.resize(200, 160);
    list.SetMultiSelect(ListBox::MultiSelectExtended);
    fill(list, kNames);
    list.show();
    std::vector<int> counts;
    QObject::connect(&list, &ListBox::Click, [&] { counts.push_back(list.SelCount()); });

    list.SetSelected(1, true);
    list.SetSelected(3, true);
    list.SetSelected(3, true);  // no change, no click
    EXPECT_EQ(counts, (std::vector<int>{1, 2}));
    EXPECT_TRUE(list.Selected(3));
    EXPECT_FALSE(list.Selected(0));
    EXPECT_THROW(list.Selected(5), RuntimeError);
    EXPECT_THROW(list.SetSelected(-1, true), RuntimeError);

    click(list, 4, Qt::ControlModifier);
    EXPECT_EQ(counts, (std::vector<int>{1, 2, 3}));
    click(list, 0);  // a plain click selects that entry alone
    EXPECT_EQ(counts.back(), 1);
    EXPECT_EQ(counts.size(), 4u);
    EXPECT_TRUE(list.Selected(0));

    // Single selection: selecting makes the entry current; unselecting it leaves none.
    ListBox single;
    fill(single, kNames);
    std::vector<int> current;
    QObject::connect(&single, &ListBox::Click, [&] { current.push_back(single.ListIndex()); });
    single.SetSelected(2, true);
    single.SetSelected(4, true);
    EXPECT_EQ(single.SelCount(), 1);
    single.SetSelected(2, false);  // not selected: nothing happens
    single.SetSelected(4, false);
    EXPECT_EQ(current, (std::vector<int>{2, 4, -1}));
    EXPECT_EQ(single.SelCount(), 0);
    if (qEnvironmentVariableIsSet("ORV_SCREENSHOTS")) list.grab().save(qEnvironmentVariable("ORV_SCREENSHOTS") + QStringLiteral("/listbox.png"));
}
