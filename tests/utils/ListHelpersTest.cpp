// The helpers that fill and search lists.

#include "Database.h"
#include "ListBox.h"
#include "ListRows.h"
#include "RuntimeError.h"
#include "TestSupport.h"
#include "UtilsMdl.h"

#include <QApplication>
#include <gtest/gtest.h>

using namespace UtilsMdl;
using testsupport::ClickLog;
using testsupport::FillListBox;

namespace {

using testsupport::ErrorNumber;

}  // namespace

// A row becomes an entry only if it has a name: the null name (id 2) and the empty one (id 3) are
// skipped, so six rows make four entries. An id is read as a number as far as it goes, "7x" giving
// 7, while null and "abc" give 0. The name is kept as stored, blanks included, as " Dan " shows.
TEST(ListFillFromRecordset, FillsNamesWithTheirIdsFromTheDatabase) {
    testsupport::ProgramFolder folder;
    const QVariant null;
    const std::vector<std::pair<QVariant, QVariant>> rows = {
        {1, QStringLiteral("Ann")},   {2, null},    {3, QString()},
        {QStringLiteral("7x"), QStringLiteral("Bob")}, {null, QStringLiteral("Carl")},
        {QStringLiteral("abc"), QStringLiteral(" Dan ")},
    };
    for (const auto& [id, name] : rows)
        folder.exec(QStringLiteral("INSERT INTO Contacts (ID, Name) VALUES (?, ?)"), {id, name});

    auto db = Database::Open(folder.databasePath(), Database::Mode::ReadOnly);
    ListBox list;
    // This entry is missing from the expected list, because the filling clears the list first.
    list.AddItem(QStringLiteral("left over"));
    // Entries are compared by position, so the rows must come back in the order they were
    // inserted. Sorting by ID would not give that, with one id null and two of them text.
    Recordset records = db->OpenRecordset(QStringLiteral("SELECT ID, Name FROM Contacts ORDER BY rowid"));
    ListFillFromRecordset(list, QStringLiteral("Name"), QStringLiteral("ID"), records);

    const std::vector<std::pair<QString, int>> expected = {
        {QStringLiteral("Ann"), 1}, {QStringLiteral("Bob"), 7}, {QStringLiteral("Carl"), 0}, {QStringLiteral(" Dan "), 0}};
    // Must be fatal: with more entries than expected, the loop would read past the end of the
    // vector.
    ASSERT_EQ(list.ListCount(), static_cast<int>(expected.size()));
    for (int i = 0; i < list.ListCount(); ++i) {
        EXPECT_EQ(list.List(i), expected[i].first) << i;
        EXPECT_EQ(list.ItemData(i), expected[i].second) << i;
    }
    EXPECT_TRUE(records.Eof());  // left at its end for the caller to close
}

TEST(ListFillFromRecordset, AFailureEndsTheFillingAndKeepsWhatWasAdded) {
    testsupport::ProgramFolder folder;
    folder.exec(QStringLiteral("INSERT INTO Contacts (ID, Name) VALUES (1, 'Ann'), (2, 'Bob')"));
    auto db = Database::Open(folder.databasePath(), Database::Mode::ReadOnly);
    ListBox list;

    // An id column the query does not have: the first entry is added, then the filling stops.
    Recordset records = db->OpenRecordset(QStringLiteral("SELECT ID, Name FROM Contacts ORDER BY ID"));
    ListFillFromRecordset(list, QStringLiteral("Name"), QStringLiteral("ContactID"), records);
    // Ann went in before her id was looked up, hence item data 0 although the row holds 1. Bob's
    // row was not reached.
    ASSERT_EQ(list.ListCount(), 1);
    EXPECT_EQ(list.List(0), QStringLiteral("Ann"));
    EXPECT_EQ(list.ItemData(0), 0);

    // An empty recordset leaves the list empty.
    Recordset none = db->OpenRecordset(QStringLiteral("SELECT ID, Name FROM Contacts WHERE ID > 100"));
    // Ann is still in the list here, so a count of 0 also proves that clearing does not depend on
    // there being rows.
    ListFillFromRecordset(list, QStringLiteral("Name"), QStringLiteral("ID"), none);
    EXPECT_EQ(list.ListCount(), 0);
}

TEST(ListItemFind, FindsByTextOrItemDataTrimmedAndIgnoringCase) {
    ListBox list;
    FillListBox(list, {{"Ann Smith", 10}, {"bob", 20}, {"  Carl  ", 30}, {"carl", 31}});
    // Entry 1 is the answer the empty values must give. It is selected before the click log is
    // attached, so that this selection cannot show up among the logged clicks.
    list.SetListIndex(1);
    ClickLog clicks(list);

    const struct {
        QVariant value;
        int searchKind;
        int expected;
    } cases[] = {
        {QStringLiteral(" ann smith "), ListFind::SearchText, 0},
        {QStringLiteral("BOB"), ListFind::SearchText, 1},
        {QStringLiteral("CARL"), ListFind::SearchText, 2},  // the first of two matches
        {QStringLiteral("Ann"), ListFind::SearchText, -1},
        {QStringLiteral("Zed"), ListFind::SearchText, -1},
        {QStringLiteral("20"), ListFind::SearchText, -1},
        {20, ListFind::SearchItemData, 1},
        {QStringLiteral(" 31 "), ListFind::SearchItemData, 3},
        {QStringLiteral("bob"), ListFind::SearchItemData, -1},
        {99, ListFind::SearchItemData, -1},
        // an empty value gives the current entry without a search
        {QString(), ListFind::SearchText, 1},
        {QVariant(), ListFind::SearchItemData, 1},
    };
    // The false asks for a search without selecting. Entry 1 therefore stays current through all
    // the cases, which the two empty values at the end rely on.
    for (const auto& c : cases)
        EXPECT_EQ(ListItemFind(list, c.value, ListFind::MatchExact, false, ListFind::ResultIndex, c.searchKind),
                  c.expected)
            << c.value.toString().toStdString() << " kind " << c.searchKind;
    EXPECT_TRUE(clicks.indexes.empty());
    EXPECT_EQ(list.ListIndex(), 1);
}

TEST(ListItemFind, SelectingAFoundEntryRunsTheListsClick) {
    ListBox list;
    FillListBox(list, {{"Ann", 10}, {"Bob", 20}});
    ClickLog clicks(list);

    // The bare numbers stand where the test above passes names: the final 1 searches the text and
    // the final 2, further down, the item data. The true makes the found entry current.
    EXPECT_EQ(ListItemFind(list, QStringLiteral("bob "), 1, true, 1, 1), 1);
    EXPECT_EQ(list.ListIndex(), 1);
    EXPECT_EQ(clicks.indexes, (std::vector<int>{1}));

    EXPECT_EQ(ListItemFind(list, 10, 1, true, 1, 2), 0);
    EXPECT_EQ(clicks.indexes, (std::vector<int>{1, 0}));

    // Not found: the current entry stays and no click runs.
    EXPECT_EQ(ListItemFind(list, QStringLiteral("Zed"), 1, true, 1, 1), -1);
    // Entry 0 is still current from the search for 10, and the log, which adds up over the whole
    // test, has gained nothing.
    EXPECT_EQ(list.ListIndex(), 0);
    EXPECT_EQ(clicks.indexes, (std::vector<int>{1, 0}));
}
