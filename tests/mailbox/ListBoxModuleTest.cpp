// Moving entries between list boxes.

#include "ListBox.h"
#include "ListRows.h"
#include "ListBoxModule.h"
#include "RuntimeError.h"

#include <gtest/gtest.h>

using namespace ListBoxModule;
using testsupport::FillListBox;

namespace {

// Entries as "text:data".
QStringList entries(const ListBox& list) {
    QStringList out;
    for (int i = 0; i < list.ListCount(); ++i) out << QStringLiteral("%1:%2").arg(list.List(i)).arg(list.ItemData(i));
    return out;
}

// Empty text gives an empty list; QString::split alone would return one empty string, which never
// equals the entries of an empty list box.
QStringList split(const char* text) { return text[0] ? QString::fromUtf8(text).split(QLatin1Char('|')) : QStringList(); }

const std::vector<std::pair<const char*, int>> kNames = {{"Ann", 10}, {"Bob", 20}, {"Carl", 30}, {"Dana", 40}, {"Eve", 50}};

}  // namespace

TEST(ListBoxMove, SelectedEntriesMoveInOrderWithTheirNumbers) {
    const struct {
        int multiSelect;
        // Zero-based rows, selected in this order. {3, 1} selects Dana before Bob, yet Bob is
        // expected first in the target: list order decides.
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
        FillListBox(source, kNames);
        FillListBox(target, {{"Old", 1}});
        for (int i : c.select) source.SetSelected(i, true);
        // Each unselection runs the source's click handling at once.
        std::vector<int> selectedAtClick;
        // Connected only after the selecting above, so just the clicks raised by the move are
        // recorded, each with the selection count left at that moment.
        QObject::connect(&source, &ListBox::Click, [&] { selectedAtClick.push_back(source.SelCount()); });

        ListBoxMoveSelected(source, target, c.remove);
        EXPECT_EQ(entries(source), split(c.source)) << c.multiSelect;
        EXPECT_EQ(entries(target), split(c.target)) << c.multiSelect;
        // Holds for the case with remove false too: the entries stay but lose their selection.
        EXPECT_EQ(source.SelCount(), 0);
        std::vector<int> expectedClicks;
        // Two selected entries give 1, 0. The cast comes before the subtraction so that an empty
        // selection starts at -1 and expects no click.
        for (int n = static_cast<int>(c.select.size()) - 1; n >= 0; --n) expectedClicks.push_back(n);
        EXPECT_EQ(selectedAtClick, expectedClicks) << c.multiSelect;
    }
}

TEST(ListBoxMove, AllEntriesMoveInOrderAndASortedTargetPlacesThem) {
    ListBox source;
    ListBox target;
    FillListBox(source, {{"dana", 4}, {"Bob", 2}, {"eve", 5}});
    FillListBox(target, {{"Carl", 3}});
    ListBoxMoveAll(source, target);
    EXPECT_EQ(source.ListCount(), 0);
    EXPECT_EQ(entries(target), split("Carl:3|dana:4|Bob:2|eve:5"));

    ListBox sorted;
    FillListBox(sorted, {{"Carl", 3}, {"ann", 1}});
    // Sorting is switched on after filling, so the entries already there must be reordered as
    // well.
    sorted.SetSorted(true);
    EXPECT_EQ(entries(sorted), split("ann:1|Carl:3"));
    // Passing false here still empties the source, as the last check shows.
    ListBoxMoveAll(target, sorted, false);
    // Letter case is ignored, so ann precedes Bob, and the second Carl:3 is kept beside the first.
    EXPECT_EQ(entries(sorted), split("ann:1|Bob:2|Carl:3|Carl:3|dana:4|eve:5"));
    EXPECT_EQ(target.ListCount(), 0);
}

