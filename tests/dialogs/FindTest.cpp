// The find window on a message list built as the main window builds it: From
// as the row text, To, Subject, Sent and Size as sub-items, and the tag
// "TRUE;MSG:n;ITEM:k;".

#include "DialogsFixture.h"

#include "ListView.h"
#include "fMessageFind.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTreeWidget>
#include <memory>

namespace {

// Works the find window with clicks against a four-row list and checks which rows it reports and
// which it selects. The fixture puts the rows into a ListView through fill and hands that list to
// the window. Its search then sets the window's controls and clicks Find Next. The tests compare
// Hits() and selectedRows, both of which count rows from 1. List and window live for one test, and
// within a test each search meets the selection the search before it left.
struct Message {
    const char* from;
    const char* to;
    const char* subject;
    const char* sent;
    const char* size;
    int number;
};

// The rows are chosen so that neighbouring searches give different answers. "budget" stands in the
// subjects of rows 1 and 2 but in the sender of row 3, and the numbers 12, 120 and 112 all contain
// "12". A changed text shifts the expected rows of several tests.
const Message kMessages[] = {
    {"Ann Lee <ann@x.org>", "me@orvane.test", "Budget report", "Wed, 16/12/2026 10:05", "1200", 3},
    {"bob@y.org", "me@orvane.test", "Re: budget", "Tue, 15/12/2026 09:00", "560", 12},
    {"Cy Budget <cy@z.org>", "team@orvane.test", "Lunch", "Mon, 14/12/2026 12:30", "12000", 120},
    {"dee@w.org", "me@orvane.test", "Reports of Monday", "Mon, 14/12/2026 08:00", "812", 112},
};

// Clears first, so a test can fill the same list again. rows must not exceed the four entries of
// kMessages, as the loop does not check it.
void fill(ListView& list, int rows = 4) {
    list.Clear();
    for (int i = 0; i < rows; ++i) {
        const Message& m = kMessages[i];
        ListItem row = list.Add(QStringLiteral("/mail/INBX%1.822").arg(m.number), QLatin1String(m.from));
        row.SetSubItem(1, QLatin1String(m.to));
        row.SetSubItem(2, QLatin1String(m.subject));
        row.SetSubItem(3, QLatin1String(m.sent));
        row.SetSubItem(4, QLatin1String(m.size));
        // The second row (i = 1) gets "FALSE;MSG:12;ITEM:2;". The flag alternates, and ITEM is the
        // row counted from 1.
        row.SetTag(QStringLiteral("%1;MSG:%2;ITEM:%3;").arg(i % 2 ? QStringLiteral("FALSE") : QStringLiteral("TRUE")).arg(m.number).arg(i + 1));
    }
}

// Walks the rows upwards, so the result is in ascending order however the rows came to be
// selected.
QList<int> selectedRows(const ListView& list) {
    QList<int> rows;
    for (int i = 1; i <= list.Count(); ++i)
        if (list.Item(i).Selected()) rows << i;
    return rows;
}

// find is declared after list and is therefore destroyed first, so the window does not outlive its
// list unless a test resets the list itself.
class Find : public ::testing::Test {
protected:
    void SetUp() override {
        list = std::make_unique<ListView>();
        list->AddColumn(QStringLiteral("FROM"), QStringLiteral("From"));
        list->AddColumn(QStringLiteral("TO"), QStringLiteral("To"));
        list->AddColumn(QStringLiteral("SUBJECT"), QStringLiteral("Subject"));
        list->AddColumn(QStringLiteral("DATE"), QStringLiteral("Sent"));
        list->AddColumn(QStringLiteral("SIZE"), QStringLiteral("Size"));
        // The tests expect up to four rows selected at once. This is the list's own mode; the
        // window's chkMultiSelect is a separate switch.
        list->SetMultiSelect(true);
        fill(*list);
        list->show();
        find.oListViewControl = list.get();
        find.show();
    }
    // Sets every control on each call, so no option carries over from an earlier search. Leaving
    // out multi switches it off again.
    void search(const QString& text, int where, bool whole = false, bool matchCase = false, bool multi = false) {
        find.txtFind->setText(text);
        find.WhereOption(where)->setChecked(true);
        find.chkWhole->setChecked(whole);
        find.chkCase->setChecked(matchCase);
        find.chkMultiSelect->setChecked(multi);
        QTest::mouseClick(find.btnFindNext, Qt::LeftButton);
    }
    std::unique_ptr<ListView> list;
    fMessageFind find;
};

TEST_F(Find, EachOptionSearchesWhatItsLabelSays) {
    using W = fMessageFind::Where;
    // Whole words and case work together: "Budget" with both set hits rows 1 and 3 but not the
    // "budget" of row 2. A whole-word text may hold spaces and punctuation, as "re: budget" and
    // "Mon," do.
    const struct {
        const char* text;
        int where;
        bool whole;
        bool matchCase;
        QList<int> hits;
    } cases[] = {
        {"budget", W::WhereAll, false, false, {1, 2, 3}},
        {"budget", W::WhereAll, false, true, {2}},
        {"Budget", W::WhereAll, true, true, {1, 3}},
        {"budget", W::WhereAll, true, false, {1, 2, 3}},
        {"report", W::WhereAll, true, false, {1}},        // "Reports" is another word
        {"report", W::WhereAll, false, false, {1, 4}},
        {"team", W::WhereAll, false, false, {3}},         // the To column
        {"budget", W::WhereFirstColumn, false, false, {3}},
        {"bob@y.org", W::WhereFirstColumn, true, false, {2}},
        {"budget", W::WhereSubject, false, false, {1, 2}},
        {"re: budget", W::WhereSubject, true, false, {2}},
        {"14/12", W::WhereDate, false, false, {3, 4}},
        {"Mon,", W::WhereDate, true, true, {3, 4}},
        {"12", W::WhereSize, false, false, {1, 3, 4}},
        {"12000", W::WhereSize, true, false, {3}},
        {"nothing like it", W::WhereAll, false, false, {}},
        // An empty text is searched as it is: every row holds it.
        {"", W::WhereAll, false, false, {1, 2, 3, 4}},
    };
    // All cases share one list with multi-select on, so Hits() holds every match. After {1, 2, 3}
    // the next case must leave {2} alone, which also shows that a hit replaces the old selection.
    for (const auto& c : cases) {
        search(QLatin1String(c.text), c.where, c.whole, c.matchCase, true);
        EXPECT_EQ(find.Hits(), c.hits) << c.text << " where " << c.where;
        // No hit leaves the selection as it was.
        if (!c.hits.isEmpty()) EXPECT_EQ(selectedRows(*list), c.hits) << c.text << " where " << c.where;
        EXPECT_EQ(find.txtFind->text(), QLatin1String(c.text));
    }
}

TEST_F(Find, WithoutMultiSelectTheFirstHitAloneIsSelectedEveryTime) {
    // Row 4 does not match, so it must drop out of the selection even though the list itself
    // allows several rows.
    list->Item(4).SetSelected(true);
    search(QStringLiteral("budget"), fMessageFind::WhereAll);
    EXPECT_EQ(selectedRows(*list), QList<int>({1}));
    EXPECT_EQ(list->SelectedItem().Index(), 1);
    // Each search starts at the first row: the same hit again.
    list->SetSelectedItem(list->Item(3));
    // Row 3 matches "budget" too, so a search going on from the selected row could not end at row
    // 1.
    QTest::mouseClick(find.btnFindNext, Qt::LeftButton);
    EXPECT_EQ(selectedRows(*list), QList<int>({1}));
    // No hit leaves the selection alone.
    list->Item(4).SetSelected(true);
    // Row 4 was added to the still selected row 1, so {1, 4} is what a search without a hit has to
    // leave.
    search(QStringLiteral("zzz"), fMessageFind::WhereAll);
    EXPECT_EQ(selectedRows(*list), QList<int>({1, 4}));
}

TEST_F(Find, MessageNumberFindsThatNumberOnly) {
    // The window puts "MSG:" before the number and looks for it in the tags. Rows 3 and 4 carry
    // 120 and 112, so a plain search for the digits would hit them as well.
    search(QStringLiteral("12"), fMessageFind::WhereMessageNumber, false, false, true);
    EXPECT_EQ(find.txtFind->text(), QStringLiteral("MSG:12"));
    EXPECT_EQ(selectedRows(*list), QList<int>({2}));
    // A second click does not add the prefix again.
    QTest::mouseClick(find.btnFindNext, Qt::LeftButton);
    EXPECT_EQ(find.txtFind->text(), QStringLiteral("MSG:12"));
    EXPECT_EQ(selectedRows(*list), QList<int>({2}));
    search(QStringLiteral("MSG:120"), fMessageFind::WhereMessageNumber);
    EXPECT_EQ(find.txtFind->text(), QStringLiteral("MSG:120"));
    EXPECT_EQ(selectedRows(*list), QList<int>({3}));
    // "1" begins all of 12, 120 and 112, yet nothing may be hit, because the number has to match
    // to its end. Row 3 stays selected from the search before.
    search(QStringLiteral("1"), fMessageFind::WhereMessageNumber, false, false, true);
    EXPECT_TRUE(find.Hits().isEmpty());
    EXPECT_EQ(selectedRows(*list), QList<int>({3}));
}

TEST_F(Find, EverySearchReadsTheListAsItIsNow) {
    search(QStringLiteral("budget"), fMessageFind::WhereAll);
    EXPECT_EQ(selectedRows(*list), QList<int>({1}));
    list->Remove(1);
    QTest::mouseClick(find.btnFindNext, Qt::LeftButton);
    EXPECT_EQ(list->SelectedItem().Text(), QStringLiteral("bob@y.org"));
    list->Clear();
    // Find Next has to cope with an empty list while the text is still in the box.
    QTest::mouseClick(find.btnFindNext, Qt::LeftButton);
    EXPECT_EQ(list->Count(), 0);
    fill(*list, 3);
    find.chkMultiSelect->setChecked(true);
    QTest::mouseClick(find.btnFindNext, Qt::LeftButton);
    EXPECT_EQ(selectedRows(*list), QList<int>({1, 2, 3}));
    // The list's window goes: Find Next does nothing.
    list.reset();
    // The window's pointer turns null when the list is destroyed. The hits {1, 2, 3} of the last
    // search must go too, as they number rows that no longer exist.
    EXPECT_TRUE(find.oListViewControl.isNull());
    QTest::mouseClick(find.btnFindNext, Qt::LeftButton);
    EXPECT_TRUE(find.Hits().isEmpty());
    EXPECT_TRUE(find.isVisible());
}

TEST_F(Find, TheWindowIsModelessWithItsCaptionsAndExitCloses) {
    EXPECT_FALSE(find.isModal());
    EXPECT_EQ(find.windowTitle(), QStringLiteral("Find Message"));
    EXPECT_TRUE(find.WhereOption(fMessageFind::WhereAll)->isChecked());
    EXPECT_FALSE(find.chkWhole->isChecked() || find.chkCase->isChecked() || find.chkMultiSelect->isChecked());
    QStringList captions;
    // The options are numbered from 1 in the order of these captions.
    for (int i = 1; i <= 6; ++i) captions << find.WhereOption(i)->text();
    EXPECT_EQ(captions, QStringList({QStringLiteral("All"), QStringLiteral("First Column"), QStringLiteral("Subject"),
                                     QStringLiteral("Date"), QStringLiteral("Size"), QStringLiteral("Message Number")}));
    QTest::mouseClick(find.btnExit, Qt::LeftButton);
    EXPECT_FALSE(find.isVisible());
}

}  // namespace
