// The favourites manager driven as a user drives it: keys, clicks on rows,
// check boxes, column headers and buttons of the real dialog.

#include "BrowserTestSupport.h"

#include "ListView.h"
#include "OldComboBox.h"
#include "Runtime.h"
#include "TestSupport.h"
#include "fFavorites.h"
#include "mSiteHistory.h"

#include <QHeaderView>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <gtest/gtest.h>
#include <functional>
#include <memory>

using browsertest::ExpectConsistent;
using mMail::SiteHistory;
using mMail::tSiteDetails;

namespace {

// The 45 seconds matter: a date that has lost its seconds reads 0 and can be told apart.
const QDateTime kT0(QDate(2026, 12, 17), QTime(9, 30, 45));

// One main window's address box with its history of the given sites, newest first.
struct Window {
    // Declared before the history, which is built on it, so the box is destroyed last.
    OldComboBox box;
    // Held by pointer so that a test can destroy the history while its box lives on.
    std::unique_ptr<SiteHistory> history = std::make_unique<SiteHistory>(box);
    explicit Window(const QList<tSiteDetails>& sites) {
        for (const tSiteDetails& s : sites) box.AddItem(s.SiteAddress);
        // Record 0 belongs to no entry. Three sites need four records, and entry 0 carries item
        // data 1, which leads to record 1.
        history->Records().resize(sites.size() + 1);
        for (int i = 0; i < sites.size(); ++i) {
            history->Records()[i + 1] = sites[i];
            box.SetItemData(i, i + 1);
        }
    }
};

tSiteDetails rec(const QString& address, const QString& title, int minutes, bool kept = false) {
    return tSiteDetails{address, title, kT0.addSecs(60 * minutes), kept};
}

const QString kLong = QStringLiteral("http://a-very-long-address.test/with/a/path/that/goes/on/and/on.html");

// Titles, addresses and dates each sort into a different order, so a sort by the wrong column is
// noticed. The middle site has no title, an address longer than 40 characters and is the only one
// kept.
QList<tSiteDetails> threeSites() {
    return {rec(QStringLiteral("http://b.test/"), QStringLiteral("Bravo"), 2), rec(kLong, QString(), 1, true),
            rec(QStringLiteral("http://a.test/"), QStringLiteral("Alpha"), 3)};
}

// Runs the dialog on a history; `drive` acts on it while it is open and ends
// by clicking one of its buttons.
void runDialog(SiteHistory* h, const std::function<void(fFavorites&)>& drive) {
    fFavorites dlg;
    bool driven = false;
    // Queued before mShow, because mShow returns only once the dialog has closed; the dialog's own
    // event loop then runs the steps.
    QTimer::singleShot(0, &dlg, [&] {
        EXPECT_TRUE(testsupport::WaitFor([&] { return dlg.isVisible(); }));
        drive(dlg);
        driven = true;
        // Reached when the steps end without a closing click, for instance after a failed ASSERT,
        // which returns from the lambda only. Rejecting the dialog lets mShow return instead of
        // hanging the run.
        if (dlg.isVisible()) {
            ADD_FAILURE() << "the dialog is still open";
            dlg.reject();
        }
    });
    dlg.mShow(h);
    // Catches a dialog that returned before the steps could run, in which case their checks would
    // have been skipped silently.
    EXPECT_TRUE(driven);
}

QTreeWidget* tree(fFavorites& d) { return d.ListViewFavorites->Widget(); }

// Rows count from 1 as in ListView, while the tree counts from 0. The rectangle is in viewport
// coordinates, so the click goes to the viewport; its centre is well away from the check box at
// the left.
void clickRow(fFavorites& d, int row, Qt::KeyboardModifiers mods = {}) {
    const QRect r = tree(d)->visualItemRect(tree(d)->topLevelItem(row - 1));
    QTest::mouseClick(tree(d)->viewport(), Qt::LeftButton, mods, QPoint(r.center().x(), r.center().y()));
}

void clickHeader(fFavorites& d, int column) {
    QHeaderView* header = tree(d)->header();
    // The middle of the section, since a press near its edge would start a column resize instead
    // of a sort.
    const int x = header->sectionViewportPosition(column - 1) + header->sectionSize(column - 1) / 2;
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, QPoint(x, header->height() / 2));
}

// A click on a row's check box.
void toggleCheck(fFavorites& d, int row) {
    QTreeWidget* t = tree(d);
    QStyleOptionViewItem opt;
    opt.initFrom(t);
    opt.rect = t->visualItemRect(t->topLevelItem(row - 1));
    // Without this flag the style reserves no room for a check box and gives no usable rectangle
    // for it.
    opt.features |= QStyleOptionViewItem::HasCheckIndicator;
    // The style is asked for the place, so the click hits the box whatever style the test runs
    // under.
    const QRect box = t->style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &opt, t);
    QTest::mouseClick(t->viewport(), Qt::LeftButton, {}, box.center());
}

QStringList entries(const OldComboBox& box) {
    QStringList out;
    for (int i = 0; i < box.ListCount(); ++i) out << box.List(i);
    return out;
}

}  // namespace

// OK writes the rows back even when nothing was changed. The visible effect is on record 2: its
// empty title was shown as the first 40 characters of its address, and that text becomes its
// title.
TEST(FavoritesManager, ShowsOneRowPerRecordAndOkWithoutChangesKeepsTheHistory) {
    Window w(threeSites());
    runDialog(w.history.get(), [](fFavorites& d) {
        EXPECT_EQ(d.windowTitle(), QStringLiteral("Favorites Sites"));
        ListView& list = *d.ListViewFavorites;
        ASSERT_EQ(list.Count(), 3);
        EXPECT_EQ(list.ColumnText(1), QStringLiteral("Site Title"));
        EXPECT_EQ(list.ColumnText(2), QStringLiteral("Site Address"));
        EXPECT_EQ(list.ColumnText(3), QStringLiteral("Date"));
        EXPECT_EQ(list.Item(2).Key(), QStringLiteral("key=2"));
        EXPECT_EQ(list.Item(2).Text(), kLong.left(40));
        EXPECT_TRUE(list.Item(2).Checked());
        EXPECT_FALSE(list.Item(1).Checked());
        // SubItem(2) is the third column, as the first is the item's own text. The site is two
        // minutes after 09:30:45.
        EXPECT_EQ(list.Item(1).SubItem(2), QStringLiteral("17/12/2026 09:32:45"));
        QTest::mouseClick(d.btnOK, Qt::LeftButton);
    });
    ExpectConsistent(*w.history);
    EXPECT_EQ(entries(w.box), (QStringList{QStringLiteral("http://b.test/"), kLong, QStringLiteral("http://a.test/")}));
    const auto& r = w.history->Records();
    EXPECT_EQ(r[2].Title, kLong.left(40));
    EXPECT_TRUE(r[2].Kept);
    // The seconds survive, since no sort by date took place.
    EXPECT_EQ(r[1].DateEnter, kT0.addSecs(120));
    EXPECT_EQ(r[3].Title, QStringLiteral("Alpha"));
}

// The same steps run twice, ending in Cancel and then in OK, each on a new history. Row 1 gets
// marked, row 2 loses its mark and is then deleted.
TEST(FavoritesManager, MarksApplyOnOkAndCancelChangesNothing) {
    for (const bool ok : {false, true}) {
        Window w(threeSites());
        runDialog(w.history.get(), [&](fFavorites& d) {
            toggleCheck(d, 1);
            toggleCheck(d, 2);
            // Delete acts on the selected rows, so row 2 is selected by a click of its own and not
            // left to the check box click.
            clickRow(d, 2);
            QTest::keyClick(tree(d), Qt::Key_Delete);
            EXPECT_EQ(d.ListViewFavorites->Count(), 2);
            QTest::mouseClick(ok ? d.btnOK : d.btnCancel, Qt::LeftButton);
        });
        ExpectConsistent(*w.history);
        if (!ok) {
            EXPECT_EQ(w.box.ListCount(), 3);
            EXPECT_FALSE(w.history->Records()[1].Kept);
            EXPECT_TRUE(w.history->Records()[2].Kept);
        } else {
            // Row 2 was deleted after its mark changed; row 1 is now kept.
            EXPECT_EQ(entries(w.box), (QStringList{QStringLiteral("http://b.test/"), QStringLiteral("http://a.test/")}));
            EXPECT_TRUE(w.history->Records()[1].Kept);
            // This is Alpha, moved up from record 3 when the row before it went; it was never
            // kept.
            EXPECT_FALSE(w.history->Records()[2].Kept);
        }
    }
}

TEST(FavoritesManager, SortingSetsTheHistorysOrderAndADateSortDropsTheSeconds) {
    const struct {
        int column;
        QStringList order;
        bool secondsDropped;
    } cases[] = {
        // The list starts ascending, so the first click sorts descending.
        {1, {kLong, QStringLiteral("http://b.test/"), QStringLiteral("http://a.test/")}, false},
        {2, {QStringLiteral("http://b.test/"), QStringLiteral("http://a.test/"), kLong}, false},
        {3, {QStringLiteral("http://a.test/"), QStringLiteral("http://b.test/"), kLong}, true},
    };
    for (const auto& c : cases) {
        Window w(threeSites());
        runDialog(w.history.get(), [&](fFavorites& d) {
            clickHeader(d, c.column);
            QTest::mouseClick(d.btnOK, Qt::LeftButton);
        });
        ExpectConsistent(*w.history);
        EXPECT_EQ(entries(w.box), c.order) << c.column;
        for (int i = 1; i <= 3; ++i)
            EXPECT_EQ(w.history->Records()[i].DateEnter.time().second(), c.secondsDropped ? 0 : 45) << c.column;
        // New addresses go above the first row.
        bool busy = false;
        // The new address becomes entry 0, so the row that was first after the sort must now be
        // entry 1.
        w.history->HistoryAdd(QStringLiteral("http://new.test/"), busy);
        EXPECT_EQ(w.box.List(1), c.order.first());
    }
}

// Rows 2 and 3 are selected and row 3 is current. Deleting both leaves row 1, which must then be
// selected, so that a further Delete has a row to act on.
TEST(FavoritesManager, DeleteKeepsTheRowBeforeTheCurrentSelected) {
    Window w(threeSites());
    runDialog(w.history.get(), [](fFavorites& d) {
        clickRow(d, 2);
        clickRow(d, 3, Qt::ControlModifier);
        ASSERT_EQ(d.ListViewFavorites->SelectedItem().Index(), 3);
        QTest::keyClick(tree(d), Qt::Key_Delete);
        ASSERT_EQ(d.ListViewFavorites->Count(), 1);
        EXPECT_TRUE(d.ListViewFavorites->Item(1).Selected());
        EXPECT_EQ(d.ListViewFavorites->SelectedItem().Index(), 1);
        // Delete all, then once more on the empty list.
        QTest::keyClick(tree(d), Qt::Key_Delete);
        QTest::keyClick(tree(d), Qt::Key_Delete);
        EXPECT_EQ(d.ListViewFavorites->Count(), 0);
        QTest::mouseClick(d.btnOK, Qt::LeftButton);
    });
    EXPECT_EQ(w.box.ListCount(), 0);
    // Only record 0 is left, which keeps the rule of one record more than entries.
    EXPECT_EQ(w.history->Records().size(), 1);
}

// An empty date cell must come back as an invalid date, with the rest of the record intact. The
// title sort takes the row from 2 to 1, so a lookup by position would pair it with another site's
// record.
TEST(FavoritesManager, ARecordWithoutADateKeepsItsRecordOnOk) {
    QList<tSiteDetails> sites = threeSites();
    sites[1].DateEnter = QDateTime();
    Window w(sites);
    runDialog(w.history.get(), [](fFavorites& d) {
        EXPECT_EQ(d.ListViewFavorites->Item(2).SubItem(2), QString());
        clickHeader(d, 1);  // the row moves: its record is found by its key
        QTest::mouseClick(d.btnOK, Qt::LeftButton);
    });
    ExpectConsistent(*w.history);
    // These two stop the test at once, since the checks below rely on the undated site being
    // record 1.
    ASSERT_EQ(w.box.ListCount(), 3);
    ASSERT_EQ(w.box.List(0), kLong);
    EXPECT_FALSE(w.history->Records()[1].DateEnter.isValid());
    EXPECT_TRUE(w.history->Records()[1].Kept);
    // The former first site, dated two minutes after the base time, is now second and keeps its
    // own date.
    EXPECT_EQ(w.history->Records()[2].DateEnter, kT0.addSecs(120));
}

// Two windows are alive together, so a dialog that took its history from anywhere but the argument
// of mShow would change the wrong one.
TEST(FavoritesManager, WorksOnTheOpenersHistoryOnlyAndOnlyClosesWhenItIsGone) {
    Window first(threeSites());
    Window second({rec(QStringLiteral("http://z.test/"), QStringLiteral("Zulu"), 0)});
    runDialog(second.history.get(), [](fFavorites& d) {
        toggleCheck(d, 1);
        QTest::mouseClick(d.btnOK, Qt::LeftButton);
    });
    EXPECT_TRUE(second.history->Records()[1].Kept);
    EXPECT_EQ(first.box.ListCount(), 3);
    EXPECT_FALSE(first.history->Records()[1].Kept);

    runDialog(first.history.get(), [&](fFavorites& d) {
        // The dialog was opened on this history and must notice that it no longer exists; OK then
        // has nothing to write to. The box is a separate object and keeps its three entries.
        first.history.reset();  // the window closed while the dialog was open
        QTest::mouseClick(d.btnOK, Qt::LeftButton);
    });
    EXPECT_EQ(first.box.ListCount(), 3);
}

// Forty rows overflow the list and bring a scroll bar, for which the columns leave more room: 350
// twips instead of 90.
TEST(FavoritesManager, SizeLimitsAndColumnWidths) {
    QList<tSiteDetails> many;
    for (int i = 0; i < 40; ++i) many << rec(QStringLiteral("http://s%1.test/").arg(i), QString(), i);
    for (const bool scrolls : {false, true}) {
        Window w(scrolls ? many : threeSites());
        runDialog(w.history.get(), [&](fFavorites& d) {
            ListView& list = *d.ListViewFavorites;
            const int date = list.ColumnWidth(3);
            EXPECT_GE(date, 1800);
            // What remains is split one to two between title and address. With a list 6000 wide
            // and a date column of 1800, the reserve is 1890 and the columns get 1370 and 2740.
            // The tolerance of 15 twips is one pixel at 96 dots per inch.
            const int reserve = date + (scrolls ? 350 : 90);
            const int width = PixelsToTwips(list.width());
            EXPECT_NEAR(list.ColumnWidth(1), (width - reserve) / 3, 15) << scrolls;
            EXPECT_NEAR(list.ColumnWidth(2), 2 * (width - reserve) / 3, 15) << scrolls;
            // Far below the smallest size, so the dialog has to hold its limits: at least 4785
            // twips wide and 5595 high.
            d.resize(50, 50);
            // 4920 x 6015 outside: the client area less the frame and caption.
            EXPECT_TRUE(testsupport::WaitFor([&] { return PixelsToTwips(d.width()) >= 4920 - 120 - 15; }));
            EXPECT_GE(PixelsToTwips(d.height()), 6015 - 405 - 15);
            d.resize(TwipsToPixels(12000), TwipsToPixels(9000));
            // Margins as at design: 165 twips either side.
            EXPECT_TRUE(testsupport::WaitFor([&] { return PixelsToTwips(list.width()) >= 12000 - 330 - 15; }));
            // After growing, the buttons still share one line and stay below the list.
            EXPECT_EQ(d.btnOK->y(), d.btnCancel->y());
            EXPECT_GT(d.btnOK->y(), list.geometry().bottom());
            QTest::mouseClick(d.btnCancel, Qt::LeftButton);
        });
    }
}
