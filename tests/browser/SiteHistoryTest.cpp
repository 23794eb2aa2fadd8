// The address history with its site records, and its table in "Mail.Mdb".

#include "BrowserTestSupport.h"

#include "OldComboBox.h"
#include "TestSupport.h"
#include "mSiteHistory.h"

#include <QDateTime>
#include <gtest/gtest.h>

using browsertest::ExpectConsistent;
using mMail::SiteHistory;
using mMail::tSiteDetails;

namespace {

QString site(int i) { return QStringLiteral("http://site%1.test/").arg(i); }

// A history of n entries, site(n - 1) at the top; kept(i) marks entry i.
void fill(SiteHistory& h, int n, const std::function<bool(int)>& kept = {}) {
    bool busy = false;
    for (int i = 0; i < n; ++i) h.HistoryAdd(site(i), busy);
    // The marks are set after the last addition because each new address shifts the entries down.
    // List entry e belongs to record e + 1, and after n additions it holds site(n - 1 - e).
    for (int e = 0; e < n; ++e)
        if (kept) h.Record(e + 1)->Kept = kept(e);
}

}  // namespace

TEST(SiteHistory, AnAddressAlreadyListedMovesUpRedatedAndKeepsItsMarkAndTitle) {
    OldComboBox box;
    SiteHistory h(box);
    // From the top the list is now site(2), site(1), site(0), with records 1, 2 and 3.
    fill(h, 3);
    h.Record(3)->Kept = true;  // entry 2: site(0)
    h.Record(3)->Title = QStringLiteral("Old title");
    h.Record(3)->DateEnter = QDateTime::currentDateTime().addDays(-3);
    bool busy = false;
    int clicks = 0;
    // HistoryAdd selects the entry itself, which raises Click. The flag is true during that click
    // and false again afterwards, so a handler can tell it from a user's choice.
    QObject::connect(&box, &OldComboBox::Click, [&] {
        EXPECT_TRUE(busy);
        ++clicks;
    });
    // Outer blanks and letter case do not count when the address is looked up, so this matches
    // site(0). The entry then shows the text as it was passed in, not the old spelling.
    h.HistoryAdd(QStringLiteral("  HTTP://SITE0.test/ "), busy);
    EXPECT_FALSE(busy);
    EXPECT_EQ(clicks, 1);
    ExpectConsistent(h);
    ASSERT_EQ(box.ListCount(), 3);
    EXPECT_EQ(box.List(0), QStringLiteral("  HTTP://SITE0.test/ "));
    EXPECT_EQ(box.List(1), site(2));
    EXPECT_EQ(box.List(2), site(1));
    EXPECT_EQ(box.ListIndex(), 0);
    // The record has moved from place 3 to place 1 along with its entry. Mark and title came with
    // it, while the date three days back was replaced by the present one.
    const tSiteDetails& top = h.Records()[1];
    EXPECT_TRUE(top.Kept);
    EXPECT_EQ(top.Title, QStringLiteral("Old title"));
    EXPECT_GT(top.DateEnter, QDateTime::currentDateTime().addSecs(-60));
    // The page's new title replaces the old one.
    h.TitleChange(QStringLiteral("New title"));
    EXPECT_EQ(h.Records()[1].Title, QStringLiteral("New title"));
    EXPECT_TRUE(h.Records()[1].Kept);

    // Still a favourite: 80 new addresses push out every entry not kept, never it.
    for (int i = 100; i < 180; ++i) h.HistoryAdd(site(i), busy);
    ExpectConsistent(h);
    // Three entries and 80 additions make 83, so three must go: site(1), site(2) and then
    // site(100). That leaves site(101) to site(179) above the favourite, which has sunk to the
    // last position, index 79.
    ASSERT_EQ(box.ListCount(), 80);
    EXPECT_EQ(box.List(79), QStringLiteral("  HTTP://SITE0.test/ "));
    EXPECT_TRUE(h.Records()[80].Kept);
    EXPECT_EQ(box.findText(site(2)), -1);
    EXPECT_EQ(box.findText(site(1)), -1);
    // A revisit of an entry not kept leaves it not kept.
    h.HistoryAdd(site(150), busy);
    // site(150) is still listed, so this only moves it to the top and pushes nothing out.
    EXPECT_EQ(box.List(0), site(150));
    EXPECT_FALSE(h.Records()[1].Kept);
}

TEST(SiteHistory, PastTheLimitTheLastEntryNotKeptGoes) {
    // With 80 entries, entry e holds site(79 - e). The last one is site(0). When entries 77 to 79
    // are kept, the last free one is entry 76, site(3). When all are kept, the 79th position
    // counted from 1 is entry 78, site(1).
    const struct {
        const char* name;
        int entries;
        std::function<bool(int)> kept;
        QString gone;  // the address removed by one more
    } cases[] = {
        {"last not kept", 80, {}, site(0)},
        {"last three kept", 80, [](int e) { return e >= 77; }, site(3)},
        {"all kept: position 79 goes", 80, [](int) { return true; }, site(1)},
    };
    for (const auto& c : cases) {
        OldComboBox box;
        SiteHistory h(box);
        // The marks are given by list position before the extra address arrives, and that address
        // then forces exactly one removal.
        fill(h, c.entries, c.kept);
        bool busy = false;
        h.HistoryAdd(QStringLiteral("http://new.test/"), busy);
        ExpectConsistent(h);
        EXPECT_EQ(box.ListCount(), 80) << c.name;
        EXPECT_EQ(box.List(0), QStringLiteral("http://new.test/")) << c.name;
        EXPECT_EQ(box.findText(c.gone), -1) << c.name;
        // Every entry still carries its own record.
        for (int e = 1; e < box.ListCount(); ++e) EXPECT_EQ(h.Records()[e + 1].SiteAddress, box.List(e)) << c.name;
        // Counting the marks shows that none was lost or gained by the shift. Three stay when a
        // free entry goes, and 79 of 80 stay when a kept one had to go, as the new entry starts
        // without a mark.
        if (c.kept) {
            int kept = 0;
            for (const tSiteDetails& r : h.Records()) kept += r.Kept;
            // The std::string makes this a comparison of text; two char pointers would be compared
            // by address.
            EXPECT_EQ(kept, c.name == std::string("last three kept") ? 3 : 79) << c.name;
        }
    }
}

TEST(SiteHistory, TitlesGoToTheSelectedEntrysRecord) {
    OldComboBox box;
    SiteHistory h(box);
    fill(h, 2);
    h.TitleChange(QStringLiteral("Top page"));
    EXPECT_EQ(h.Records()[1].Title, QStringLiteral("Top page"));
    EXPECT_EQ(h.Records()[2].Title, QString());
    // A foreign item data changes no record.
    box.SetItemData(0, 77);
    h.TitleChange(QStringLiteral("Lost"));
    EXPECT_EQ(h.Records()[1].Title, QStringLiteral("Top page"));
}

TEST(SiteHistoryTable, SaveAndLoadRoundTripNewestFirst) {
    testsupport::ProgramFolder folder;
    // The 120 milliseconds are there to show that the stored date keeps fractions of a second; the
    // comparison with t0 further down is exact.
    const QDateTime t0 = QDateTime(QDate(2026, 12, 1), QTime(10, 0, 5, 120));
    // Five rows in mixed date order, with a Null in each column in turn: site(2) has no title and
    // no mark, one row has no address and one has no date.
    folder.exec(QStringLiteral("INSERT INTO FavoritesSites (SiteAddress, DateEnter, Title, Kept) VALUES "
                               "(?, ?, ?, 1), (?, ?, NULL, NULL), (?, ?, ?, 0), (NULL, ?, ?, 0), (?, NULL, ?, 0)"),
                {site(1), t0, QStringLiteral("One"),  //
                 site(2), t0.addSecs(60),             //
                 site(3), t0.addSecs(-60), QStringLiteral("Oldest"), t0.addSecs(120), QStringLiteral("No address"),
                 site(5), QStringLiteral("No date")});
    OldComboBox box;
    SiteHistory h(box);
    ASSERT_TRUE(h.Load(folder.databasePath()));
    ExpectConsistent(h);
    // A Null date sorts first in the table and so loads as the oldest row,
    // dated now.
    const QStringList expected{QString(), site(2), site(1), site(3), site(5)};
    ASSERT_EQ(box.ListCount(), 5);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(box.List(i), expected[i]) << i;
    // Loading selects nothing, unlike HistoryAdd, which selects the entry it puts on top.
    EXPECT_EQ(box.ListIndex(), -1);
    EXPECT_EQ(h.Records()[3].DateEnter, t0);
    EXPECT_TRUE(h.Records()[3].Kept);
    EXPECT_EQ(h.Records()[3].Title, QStringLiteral("One"));
    // A Null mark reads as not kept and a Null title as an empty one.
    EXPECT_FALSE(h.Records()[2].Kept);
    EXPECT_EQ(h.Records()[2].Title, QString());
    EXPECT_GT(h.Records()[5].DateEnter, QDateTime::currentDateTime().addSecs(-60));

    ASSERT_TRUE(h.Save(folder.databasePath()));
    // Still five rows: saving replaces the table's content. Appending would give ten.
    EXPECT_EQ(folder.scalar(QStringLiteral("SELECT COUNT(*) FROM FavoritesSites")).toInt(), 5);
    // Dates are stored as sortable text; Kept as 1 and 0.
    EXPECT_EQ(folder.scalar(QStringLiteral("SELECT SiteAddress FROM FavoritesSites ORDER BY DateEnter DESC LIMIT 1")).toString(),
              site(5));
    EXPECT_EQ(folder.scalar(QStringLiteral("SELECT Kept FROM FavoritesSites WHERE SiteAddress = ?"), {site(1)}).toInt(), 1);
    OldComboBox again;
    SiteHistory h2(again);
    ASSERT_TRUE(h2.Load(folder.databasePath()));
    ASSERT_EQ(again.ListCount(), 5);
    EXPECT_EQ(again.List(0), site(5));
    for (int i = 1; i <= 5; ++i) {
        // Records are paired by address and not by position, because the two lists need not have
        // the same order. The row without an address is found by its empty text.
        const int j = again.findText(h2.Records()[i].SiteAddress);
        ASSERT_GE(j, 0);
        const tSiteDetails& a = h.Records()[box.findText(h2.Records()[i].SiteAddress) + 1];
        EXPECT_EQ(h2.Records()[i].Title, a.Title);
        EXPECT_EQ(h2.Records()[i].Kept, a.Kept);
        EXPECT_EQ(h2.Records()[i].DateEnter, a.DateEnter);
    }
}

TEST(SiteHistoryTable, EqualDatesKeepTheTablesOrderAndAHundredRowsStayAHundred) {
    testsupport::ProgramFolder folder;
    const QDateTime t = QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5));
    // Rows 0 and 1 share the date t, and row i from 2 on is i seconds later. Site(99) is therefore
    // the newest, and only the last two places depend on how equal dates are ordered.
    for (int i = 0; i < 100; ++i)
        folder.exec(QStringLiteral("INSERT INTO FavoritesSites (SiteAddress, DateEnter, Title, Kept) VALUES (?, ?, '', 0)"),
                    {site(i), i < 2 ? t : t.addSecs(i)});
    OldComboBox box;
    SiteHistory h(box);
    ASSERT_TRUE(h.Load(folder.databasePath()));
    ASSERT_EQ(box.ListCount(), 100);
    EXPECT_EQ(box.List(0), site(99));
    // The two rows of one date: the one the table returns last is newer.
    EXPECT_EQ(box.List(98), site(1));
    EXPECT_EQ(box.List(99), site(0));
    bool busy = false;
    h.HistoryAdd(QStringLiteral("http://new.test/"), busy);
    // The load brought in more than the 80 entries that additions alone reach. One more address
    // removes one entry and does not cut the list down to 80.
    EXPECT_EQ(box.ListCount(), 100);
    ExpectConsistent(h);
}

TEST(SiteHistoryTable, AnEmptyListLeavesTheTableAndAFailedSaveKeepsTheOldRows) {
    testsupport::ProgramFolder folder;
    testsupport::MsgBoxRecorder boxes;
    folder.exec(QStringLiteral("INSERT INTO FavoritesSites (SiteAddress, DateEnter, Title, Kept) VALUES ('http://old.test/', "
                               "'2026-01-01T00:00:00.000', 'Old', 1)"));
    OldComboBox box;
    SiteHistory h(box);
    // Saving an empty list succeeds without touching the table, so the row put in above is still
    // there.
    ASSERT_TRUE(h.Save(folder.databasePath()));
    EXPECT_EQ(folder.scalar(QStringLiteral("SELECT COUNT(*) FROM FavoritesSites")).toInt(), 1);

    fill(h, 60);
    // The 50th row written raises.
    folder.exec(QStringLiteral("CREATE TRIGGER fail50 BEFORE INSERT ON FavoritesSites "
                               "WHEN (SELECT COUNT(*) FROM FavoritesSites) >= 49 "
                               "BEGIN SELECT RAISE(ABORT, 'disk full'); END"));
    // Of the 60 rows, 49 are already written when the trigger raises. Removing the old row and
    // writing the new ones must therefore be undone together; otherwise the count below would not
    // be 1.
    EXPECT_FALSE(h.Save(folder.databasePath()));
    EXPECT_EQ(folder.scalar(QStringLiteral("SELECT COUNT(*) FROM FavoritesSites")).toInt(), 1);
    EXPECT_EQ(folder.scalar(QStringLiteral("SELECT Title FROM FavoritesSites")).toString(), QStringLiteral("Old"));
    // The failure is told once, not once per row, and the database's own words reach both the box
    // and the error file.
    ASSERT_EQ(boxes.shown().size(), 1u);
    EXPECT_TRUE(boxes.shown()[0].prompt.contains(QStringLiteral("disk full")));
    EXPECT_TRUE(testsupport::ReadFile(folder.file(QStringLiteral("Errors.Txt"))).contains("disk full"));
    // The list is untouched by the failure.
    EXPECT_EQ(box.ListCount(), 60);
    ExpectConsistent(h);
}

TEST(SiteHistoryTable, WithoutADatabaseNothingLoadsAndAnUnreadableOneIsLogged) {
    testsupport::ProgramFolder folder(false, false);
    testsupport::MsgBoxRecorder boxes;
    OldComboBox box;
    SiteHistory h(box);
    fill(h, 2);
    // A database file that does not exist is no error: Load returns true, shows no box and leaves
    // the two entries listed.
    EXPECT_TRUE(h.Load(folder.databasePath()));
    EXPECT_TRUE(boxes.shown().empty());
    testsupport::WriteFile(folder.databasePath(), "not a database at all, just some words");
    // A file that is there but cannot be read as a database does fail, with a single box. The list
    // must not be emptied before the read has succeeded, as the two entries below have to survive.
    EXPECT_FALSE(h.Load(folder.databasePath()));
    EXPECT_EQ(box.ListCount(), 2);
    ExpectConsistent(h);
    EXPECT_EQ(boxes.shown().size(), 1u);
}
