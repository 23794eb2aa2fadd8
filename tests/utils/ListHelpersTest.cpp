// The list box control and the helpers that fill and search lists.

#include "Database.h"
#include "ListBox.h"
#include "RuntimeError.h"
#include "TestSupport.h"
#include "UtilsMdl.h"

#include <QApplication>
#include <QMouseEvent>
#include <gtest/gtest.h>

using namespace UtilsMdl;

namespace {

using testsupport::ErrorNumber;

// A list box that records each Click with the current index at that moment.
struct ClickLog {
    explicit ClickLog(ListBox& list) {
        QObject::connect(&list, &ListBox::Click, [this, &list] { indexes.push_back(list.ListIndex()); });
    }
    std::vector<int> indexes;
};

void fill(ListBox& list, const std::vector<std::pair<const char*, int>>& entries) {
    for (const auto& [text, data] : entries) {
        list.AddItem(QString::fromUtf8(text));
        list.SetItemData(list.NewIndex(), data);
    }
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
    const QPoint at = list.visualItemRect(list.item(2)).center();
    QMouseEvent press(QEvent::MouseButtonPress, at, list.viewport()->mapToGlobal(at), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QMouseEvent release(QEvent::MouseButtonRelease, at, list.viewport()->mapToGlobal(at), Qt::LeftButton,
                        Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(list.viewport(), &press);
    QApplication::sendEvent(list.viewport(), &release);
    EXPECT_EQ(clicks.indexes, (std::vector<int>{1, -1, 2}));
    EXPECT_EQ(list.ListIndex(), 2);

    // Removing the current entry and clearing are no clicks.
    list.RemoveItem(2);
    list.Clear();
    EXPECT_EQ(clicks.indexes, (std::vector<int>{1, -1, 2}));
}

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
    list.AddItem(QStringLiteral("left over"));
    Recordset records = db->OpenRecordset(QStringLiteral("SELECT ID, Name FROM Contacts ORDER BY rowid"));
    ListFillFromRecordset(list, QStringLiteral("Name"), QStringLiteral("ID"), records);

    const std::vector<std::pair<QString, int>> expected = {
        {QStringLiteral("Ann"), 1}, {QStringLiteral("Bob"), 7}, {QStringLiteral("Carl"), 0}, {QStringLiteral(" Dan "), 0}};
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
    ASSERT_EQ(list.ListCount(), 1);
    EXPECT_EQ(list.List(0), QStringLiteral("Ann"));
    EXPECT_EQ(list.ItemData(0), 0);

    // An empty recordset leaves the list empty.
    Recordset none = db->OpenRecordset(QStringLiteral("SELECT ID, Name FROM Contacts WHERE ID > 100"));
    ListFillFromRecordset(list, QStringLiteral("Name"), QStringLiteral("ID"), none);
    EXPECT_EQ(list.ListCount(), 0);
}

TEST(ListItemFind, FindsByTextOrItemDataTrimmedAndIgnoringCase) {
    ListBox list;
    fill(list, {{"Ann Smith", 10}, {"bob", 20}, {"  Carl  ", 30}, {"carl", 31}});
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
    for (const auto& c : cases)
        EXPECT_EQ(ListItemFind(list, c.value, ListFind::MatchExact, false, ListFind::ResultIndex, c.searchKind),
                  c.expected)
            << c.value.toString().toStdString() << " kind " << c.searchKind;
    EXPECT_TRUE(clicks.indexes.empty());
    EXPECT_EQ(list.ListIndex(), 1);
}

TEST(ListItemFind, SelectingAFoundEntryRunsTheListsClick) {
    ListBox list;
    fill(list, {{"Ann", 10}, {"Bob", 20}});
    ClickLog clicks(list);

    EXPECT_EQ(ListItemFind(list, QStringLiteral("bob "), 1, true, 1, 1), 1);
    EXPECT_EQ(list.ListIndex(), 1);
    EXPECT_EQ(clicks.indexes, (std::vector<int>{1}));

    EXPECT_EQ(ListItemFind(list, 10, 1, true, 1, 2), 0);
    EXPECT_EQ(clicks.indexes, (std::vector<int>{1, 0}));

    // Not found: the current entry stays and no click runs.
    EXPECT_EQ(ListItemFind(list, QStringLiteral("Zed"), 1, true, 1, 1), -1);
    EXPECT_EQ(list.ListIndex(), 0);
    EXPECT_EQ(clicks.indexes, (std::vector<int>{1, 0}));
}
