// The list box stand-in: entries with their data, the current entry, the
// multiple selection and when it runs its Click.

#include "ListBox.h"
#include "ListRows.h"
#include "RuntimeError.h"
#include "TestSupport.h"

#include <QApplication>
#include <QMouseEvent>
#include <gtest/gtest.h>

namespace {

using testsupport::ErrorNumber;

void fill(ListBox& list, const std::vector<std::pair<const char*, int>>& entries) { testsupport::FillListBox(list, entries); }

using testsupport::ClickLog;

const std::vector<std::pair<const char*, int>> kNames = {{"Ann", 10}, {"Bob", 20}, {"Carl", 30}, {"Dana", 40}, {"Eve", 50}};

// A mouse press and release on an entry, with the keys held.
void click(ListBox& list, int index, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    const QPoint at = list.visualItemRect(list.item(index)).center();
    QMouseEvent press(QEvent::MouseButtonPress, at, list.viewport()->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton, modifiers);
    QMouseEvent release(QEvent::MouseButtonRelease, at, list.viewport()->mapToGlobal(at), Qt::LeftButton, Qt::NoButton, modifiers);
    QApplication::sendEvent(list.viewport(), &press);
    QApplication::sendEvent(list.viewport(), &release);
}

}  // namespace

TEST(ListBox, EntriesItemDataAndIndexes) {
    ListBox list;
    EXPECT_EQ(list.NewIndex(), -1);
    EXPECT_EQ(list.ListIndex(), -1);
    fill(list, {{"Ann", 10}, {"Bob", 20}, {"Carl", 30}});
    EXPECT_EQ(list.ListCount(), 3);
    EXPECT_EQ(list.NewIndex(), 2);
    EXPECT_EQ(list.List(1), QStringLiteral("Bob"));
    EXPECT_EQ(list.ItemData(2), 30);
    EXPECT_EQ(list.List(3), QString());
    EXPECT_EQ(list.ListIndex(), -1);  // adding selects nothing

    list.SetListIndex(2);
    list.RemoveItem(0);
    EXPECT_EQ(list.ListCount(), 2);
    EXPECT_EQ(list.List(0), QStringLiteral("Bob"));
    EXPECT_EQ(list.ItemData(0), 20);
    EXPECT_EQ(list.NewIndex(), -1);
    EXPECT_EQ(list.ListIndex(), 1);  // "Carl" stays current

    EXPECT_EQ(ErrorNumber([&] { list.ItemData(2); }), 381);
    EXPECT_EQ(ErrorNumber([&] { list.SetItemData(-1, 1); }), 381);
    EXPECT_EQ(ErrorNumber([&] { list.SetListIndex(2); }), 380);
    EXPECT_EQ(ErrorNumber([&] { list.SetListIndex(-2); }), 380);
    EXPECT_EQ(ErrorNumber([&] { list.RemoveItem(5); }), Err::InvalidProcedureCall);

    list.Clear();
    EXPECT_EQ(list.ListCount(), 0);
    EXPECT_EQ(list.ListIndex(), -1);
    EXPECT_EQ(list.NewIndex(), -1);
}

TEST(ListBox, ClickRunsForCodeAndUserButNotForFillingTheList) {
    ListBox list;
    list.resize(200, 120);
    list.show();
    ClickLog clicks(list);
    fill(list, {{"Ann", 1}, {"Bob", 2}, {"Carl", 3}});
    EXPECT_TRUE(clicks.indexes.empty());

    // From code: at once, with the new index already in place; -1 too.
    list.SetListIndex(1);
    EXPECT_EQ(clicks.indexes, (std::vector<int>{1}));
    list.SetListIndex(-1);
    EXPECT_EQ(clicks.indexes, (std::vector<int>{1, -1}));
    EXPECT_TRUE(list.selectedItems().isEmpty());

    // By the user: a mouse press on the third entry.
    click(list, 2);
    EXPECT_EQ(clicks.indexes, (std::vector<int>{1, -1, 2}));
    EXPECT_EQ(list.ListIndex(), 2);

    // Removing the current entry and clearing are no clicks.
    list.RemoveItem(2);
    list.Clear();
    EXPECT_EQ(clicks.indexes, (std::vector<int>{1, -1, 2}));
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

// A sorted list filled in one batch holds its entries in the order adding
// them one at a time gives: letter case ignored, equal entries in the order
// given, item data beside its text, entries already there kept before equal
// new ones. ASCII and other scripts go through different folding.
TEST(ListBox, ABatchSortsAsAddingOneAtATime) {
    const std::vector<std::vector<QString>> cases = {
        {"bob", "Ann", "BOB", "ann", "Bob", "carl", "Ann"},
        {"Zed", "a", "_x", "[y", "A", "z", "", " lead", "10", "9", "a b", "ab"},
        {"Émile", "émile", "Eve", "Zoë", "zoe", "Straße", "STRASSE", "strasse", "Ωmega", "ωmega", "Σίσυφος",
         "ΣΊΣΥΦΟΣ", "𐐀x", "𐐨x", "𐐀X", "ǅ", "ǆ", "Ǆ", "İi", "ii", "ıi"},
    };
    for (size_t c = 0; c < cases.size(); ++c) {
        SCOPED_TRACE(c);
        ListBox batch;
        ListBox single;
        for (ListBox* list : {&batch, &single}) {
            list->SetSorted(true);
            list->AddItem(QStringLiteral("bob"));
            list->SetItemData(list->NewIndex(), -1);
        }
        QList<QPair<QString, std::int32_t>> entries;
        for (size_t i = 0; i < cases[c].size(); ++i) {
            entries.append({cases[c][i], static_cast<std::int32_t>(i)});
            single.AddItem(cases[c][i]);
            single.SetItemData(single.NewIndex(), static_cast<std::int32_t>(i));
        }
        batch.AddItems(entries);
        ASSERT_EQ(batch.ListCount(), single.ListCount());
        for (int i = 0; i < single.ListCount(); ++i) {
            EXPECT_EQ(batch.List(i), single.List(i)) << i;
            EXPECT_EQ(batch.ItemData(i), single.ItemData(i)) << i;
        }
    }
}
