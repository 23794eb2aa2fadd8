// The main window's FTP viewer against a real FTP server: the tree and the
// file list after node clicks, double clicks and column sorts, start folders,
// folders that fail to list, and clicks and refreshes arriving during a LIST.

#include "FtpWindowFixture.h"
#include "ListView.h"
#include "StatusBar.h"
#include "ThreeDCommand.h"
#include "TreeView.h"
#include "Menus.h"
#include "WindowDriver.h"
#include "cMail.h"
#include "FtpListing.h"
#include "Runtime.h"

#include <QAction>
#include <QDir>
#include <QMenu>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QLocale>
#include <QScrollBar>
#include <QStyle>
#include <QTest>
#include <QTreeWidget>
#include <set>
#include <tuple>

using namespace ftpwindowstest;
using mainwindowtest::CloseAllMainWindows;
using testsupport::FtpOnDisk;
using testsupport::WaitFor;

namespace {

// Writes straight to the server's disk, not through FTP, and an existing file is truncated first.
// The bytes are flushed when f goes out of scope, so a listing made after Put returns sees the
// full size. A failed ASSERT_TRUE leaves only this helper; the calling test runs on with the
// failure recorded.
void Put(const QString& remote, const QByteArray& bytes) {
    QFile f(FtpOnDisk(remote));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << remote.toStdString();
    f.write(bytes);
}

// One file row as the tests compare it: the caption, the key of its small icon and the text of the
// size column, kept as text so that big sizes compare exactly.
struct Row {
    QString name, icon, size;
};

// List items are numbered from 1, so the loop runs to Count() inclusive. Sub-item 2 is the size;
// sub-item 1 holds the date and is checked separately where a test needs it.
std::vector<Row> Rows(ListView& list) {
    std::vector<Row> out;
    for (int i = 1; i <= list.Count(); ++i) {
        const ListItem r = list.Item(i);
        out.push_back({r.Text(), r.SmallIcon(), r.SubItem(2)});
    }
    return out;
}

QStringList Names(ListView& list) {
    QStringList out;
    for (int i = 1; i <= list.Count(); ++i) out << list.Item(i).Text();
    return out;
}

// Sends a real mouse click through the tree's viewport, so the window's own handlers run as for a
// user. The node is scrolled into view before its rectangle is taken, because NodeRect must
// describe where the node stands at the click.
void ClickNode(TreeView& tree, const QString& key) {
    TreeNode node = tree.Find(key);
    ASSERT_TRUE(node.IsValid()) << key.toStdString();
    node.EnsureVisible();
    QTest::mouseClick(tree.Widget()->viewport(), Qt::LeftButton, {}, tree.NodeRect(node).center());
}

// Opens the first row whose caption equals the text. The wrapper counts rows from 1 and
// QTreeWidget from 0, hence i - 1. A single click goes before the double click, as a user's mouse
// would send them. A missing row fails the test rather than passing silently.
void DoubleClickRow(ListView& list, const QString& text) {
    for (int i = 1; i <= list.Count(); ++i) {
        if (list.Item(i).Text() != text) continue;
        QTreeWidget* w = list.Widget();
        const QPoint at = w->visualItemRect(w->topLevelItem(i - 1)).center();
        QTest::mouseClick(w->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(w->viewport(), Qt::LeftButton, {}, at);
        return;
    }
    ADD_FAILURE() << "no row " << text.toStdString();
}

class FtpViewerTest : public FtpWindowTest {
protected:
    // The folder /view with names that tripped listing readers before.
    void MakeTree() {
        // The tree comes to fourteen entries: thirteen that are listed as files and the folder
        // v1.2. Tests below rely on that number, through the table of wanted rows and through a
        // literal 14, so an entry added here has to be added there too.
        testsupport::FreshFtpFolder(QStringLiteral("view"));
        Put(s("/view/a b.txt"), "12345");
        Put(s("/view/two  blanks .txt"), "1");
        Put(s("/view/a:b.txt"), "xy");
        Put(s("/view/#hash"), "h");
        Put(s("/view/-lead"), "l");
        Put(s("/view/README"), "12345");
        Put(s("/view/readme"), "1234567890");
        Put(s("/view/empty"), "");
        Put(s("/view/café-ñ.txt"), "utf");
        // The link's target is the relative text "README". A listing gives a link the length of
        // that text, so link.txt is expected with size 6 although README itself holds 5 bytes.
        ASSERT_TRUE(QFile::link(s("README"), FtpOnDisk(s("/view/link.txt"))));
        Put(s("/view/999999.bin"), QByteArray(999999, 'x'));
        ASSERT_TRUE(testsupport::MakeFtpFile(s("/view/big.iso"), Q_INT64_C(3) << 30));  // sparse, past 2 GiB
        // The content is written before the time is set, since a later write would stamp the file
        // with the present again. Unix style listings print a year instead of a clock time for
        // files this old, which gives the date column a second format to read.
        Put(s("/view/old.txt"), "old");
        QFile old(FtpOnDisk(s("/view/old.txt")));
        ASSERT_TRUE(old.open(QIODevice::ReadWrite));
        ASSERT_TRUE(old.setFileTime(QDateTime::currentDateTime().addYears(-3), QFileDevice::FileModificationTime));
        old.close();
        QDir().mkpath(FtpOnDisk(s("/view/v1.2")));
        Put(s("/view/v1.2/inner.txt"), "inner");
    }

    fMail* OpenViewer(const QString& startFolder) { return Viewer(startFolder); }
};

}  // namespace

TEST_F(FtpViewerTest, ListsARealTreeAndOpensFolders) {
    MakeTree();
    fMail* w = OpenViewer(s("/view"));
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->ModuleStatus, 1);
    EXPECT_EQ(w->PanelText(s("IMAGE")), s("FTP"));
    // The pictures are compared by their pixels, so the panel must show the same picture as button
    // 7 but need not share the object.
    EXPECT_EQ(w->StatusBarState->Panels().Item("IMAGE").Picture().toImage(), (*w->btnSelect)(7)->Picture().toImage());
    EXPECT_TRUE(w->TreeViewDirectories->isVisible());
    EXPECT_TRUE(w->ListViewFiles->isVisible());

    TreeView& tree = *w->TreeViewDirectories;
    ListView& list = *w->ListViewFiles;
    // Two nodes are the root and v1.2; the thirteen files must not show up in the tree.
    ASSERT_EQ(tree.Count(), 2);
    EXPECT_EQ(tree.Node(1).Key(), s("/view"));
    EXPECT_EQ(tree.Node(2).Key(), s("/view/v1.2"));
    EXPECT_EQ(tree.Node(2).Text(), s("v1.2"));
    EXPECT_EQ(tree.Node(2).Image(), s("FOLDER_CLOSE"));

    // Every entry, with its type and full size; the captions stay empty.
    std::map<QString, std::pair<QString, QString>> want = {
        {s("a b.txt"), {s("FILE"), s("5")}},          {s("two  blanks .txt"), {s("FILE"), s("1")}},
        {s("a:b.txt"), {s("FILE"), s("2")}},          {s("#hash"), {s("FILE"), s("1")}},
        {s("-lead"), {s("FILE"), s("1")}},            {s("README"), {s("FILE"), s("5")}},
        {s("readme"), {s("FILE"), s("10")}},          {s("empty"), {s("FILE"), s("0")}},
        {s("999999.bin"), {s("FILE"), s("999999")}},  {s("big.iso"), {s("FILE"), s("3221225472")}},
        {s("old.txt"), {s("FILE"), s("3")}},          {s("v1.2"), {s("FOLDER_CLOSE"), s("0")}},
        {s("café-ñ.txt"), {s("FILE"), s("3")}},       {s("link.txt"), {s("FILE"), s("6")}},
    };
    // A map makes the comparison independent of row order, but it would also fold two rows of one
    // name into one. The item count in the status bar, checked below against want.size(), covers
    // that case. README and readme stay apart because QString keys compare by letter case.
    std::map<QString, std::pair<QString, QString>> got;
    for (const Row& r : Rows(list)) got[r.name] = {r.icon, r.size};
    for (const auto& [name, v] : want) {
        ASSERT_TRUE(got.count(name)) << name.toStdString();
        EXPECT_EQ(got[name].first, v.first) << name.toStdString();
        // A folder's size depends on the file system under the server, so only file sizes are
        // compared; the "0" given for v1.2 is not used.
        if (v.first == s("FILE")) EXPECT_EQ(got[name].second, v.second) << name.toStdString();
    }
    EXPECT_EQ(got.size(), want.size());
    EXPECT_EQ(list.Item(s("/view/a b.txt")).Text(), s("a b.txt"));  // rows keyed by full remote path
    EXPECT_EQ(w->PanelText(s("ITEMS")), QStringLiteral("%1 Items").arg(want.size()));
    EXPECT_EQ(w->PanelText(s("TEXT")), QString());
    EXPECT_EQ(w->lblFilesCaption->text(), QString());
    // An old file's date carries its year.
    const QString oldDate = list.Item(s("/view/old.txt")).SubItem(1);
    EXPECT_TRUE(oldDate.contains(QString::number(QDate::currentDate().year() - 3))) << oldDate.toStdString();

    // Sizes sort as numbers, both ways.
    const ColumnHeader size = list.Column(s("SIZE"));
    // Section 2 is the size column. The click lands five pixels inside the section's left edge, so
    // that it hits this header and not the border used for resizing.
    QTest::mouseClick(list.Widget()->header()->viewport(), Qt::LeftButton, {},
                      QPoint(list.Widget()->header()->sectionViewportPosition(2) + 5, 5));
    QStringList sorted = Names(list);
    const qsizetype small = sorted.indexOf(s("999999.bin")), large = sorted.indexOf(s("big.iso"));
    ASSERT_GE(small, 0);
    QTest::mouseClick(list.Widget()->header()->viewport(), Qt::LeftButton, {},
                      QPoint(list.Widget()->header()->sectionViewportPosition(2) + 5, 5));
    QStringList again = Names(list);
    EXPECT_NE(sorted, again);
    // Neither direction is assumed for the first click. Whichever way big.iso and 999999.bin stand
    // after it, the second click has to put them the other way round.
    EXPECT_EQ(sorted.indexOf(s("big.iso")) > sorted.indexOf(s("999999.bin")),
              again.indexOf(s("big.iso")) < again.indexOf(s("999999.bin")));
    Q_UNUSED(size);
    Q_UNUSED(large);
    // Names as text (letter case aside), dates as dates; each click turns
    // the order over, whichever column it is.
    auto clickColumn = [&](int column) {
        QHeaderView* header = list.Widget()->header();
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, QPoint(header->sectionViewportPosition(column) + 5, 5));
        // The direction is read back after the click, so callers check the rows against the order
        // the list reports and do not depend on which way the first click sorts.
        return list.SortOrder() == ListView::SortAscending;
    };
    // A set of two values proves that one click sorted up and the other down; two clicks in the
    // same direction would leave its size at 1.
    std::set<bool> orders;
    for (int click = 0; click < 2; ++click) {
        const bool ascending = clickColumn(0);
        orders.insert(ascending);
        const QStringList names = Names(list);
        for (qsizetype i = 1; i < names.size(); ++i) {
            // README and readme compare as equal here, so <= and >= let either one come first.
            const int order = QString::compare(names[i - 1], names[i], Qt::CaseInsensitive);
            EXPECT_TRUE(ascending ? order <= 0 : order >= 0) << names[i - 1].toStdString() << " / " << names[i].toStdString();
        }
    }
    EXPECT_EQ(orders.size(), 2u);
    for (int click = 0; click < 2; ++click) {
        const bool ascending = clickColumn(1);
        const QStringList names = Names(list);
        // old.txt is the one entry dated three years back, so it is the oldest: first when
        // ascending, last when descending.
        EXPECT_EQ(ascending ? names.first() : names.last(), s("old.txt")) << names.join(s(",")).toStdString();
    }

    // A click on the folder node lists it; the root again comes from the cache.
    ClickNode(tree, s("/view/v1.2"));
    ASSERT_TRUE(WaitFor([&] { return Names(list) == QStringList{s("inner.txt")}; }));
    EXPECT_EQ(w->lblFolderCaption->text(), s("/view/v1.2"));
    EXPECT_EQ(w->lblFilesCaption->text(), s(" Content of /view/v1.2"));
    EXPECT_EQ(tree.Find(s("/view/v1.2")).Image(), s("FOLDER_OPEN"));
    EXPECT_EQ(w->PanelText(s("ITEMS")), s("1 Items"));
    // The file is renamed on disk after the folder was listed. A new LIST would bring gone.txt, so
    // still seeing "a b.txt" proves that the rows came from the cache. That is also why the checks
    // after the click need no WaitFor.
    QDir(FtpOnDisk(s("/view"))).rename(s("a b.txt"), s("gone.txt"));  // the cache does not ask again
    ClickNode(tree, s("/view"));
    EXPECT_EQ(list.Count(), static_cast<int>(want.size()));
    EXPECT_TRUE(Names(list).contains(s("a b.txt")));
    EXPECT_EQ(tree.Find(s("/view/v1.2")).Image(), s("FOLDER_CLOSE"));

    // A double click opens a folder and does nothing for a file.
    DoubleClickRow(list, s("README"));
    // The unchanged count shows that the double click on README left the shown folder alone.
    EXPECT_EQ(list.Count(), static_cast<int>(want.size()));
    DoubleClickRow(list, s("v1.2"));
    ASSERT_TRUE(WaitFor([&] { return Names(list) == QStringList{s("inner.txt")}; }));
    // Opening a folder from the list must move the tree's selection along with it, so both panes
    // show the same folder.
    EXPECT_EQ(tree.SelectedItem().Key(), s("/view/v1.2"));

    // A picture to look at, beside the other windows' pictures.
    ClickNode(tree, s("/view"));
    const QString screens = QStringLiteral(ORV_BIN_DIR "/../screens");
    // save() does not create folders, so the path is made first; mkpath also succeeds when it is
    // already there.
    QDir().mkpath(screens);
    EXPECT_TRUE(w->grab().save(screens + QStringLiteral("/ftp-viewer.png")));
}

TEST_F(FtpViewerTest, StartFolders) {
    MakeTree();
    // A trailing slash stays in the root's key, yet the keys below it do not double it: "/view/"
    // gives the child "/view/v1.2", not "/view//v1.2". For "/" the child is "/view", again with
    // one slash.
    const struct {
        const char* start;
        const char* root;     // the root node's key
        const char* child;    // the key of the folder "v1.2" or "view" under it
    } cases[] = {
        {"/view", "/view", "/view/v1.2"},
        {"/view/", "/view/", "/view/v1.2"},
        {"/", "/", "/view"},
        {"", "/", "/view"},       // none: the log-in folder
        {"view", "/view", "/view/v1.2"},  // relative: taken as none, the log-in entered it
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.start);
        fMail* w = OpenViewer(s(c.start));
        ASSERT_NE(w, nullptr);
        TreeView& tree = *w->TreeViewDirectories;
        ASSERT_GE(tree.Count(), 1);
        EXPECT_EQ(tree.Node(1).Key(), s(c.root));
        ASSERT_TRUE(tree.Find(s(c.child)).IsValid());
        ClickNode(tree, s(c.child));
        ASSERT_TRUE(WaitFor([&] { return w->ListViewFiles->Count() > 0; }));
        EXPECT_EQ(w->lblFolderCaption->text(), s(c.child));
        // Each case needs a window that reads its own start folder, so the one just used is closed
        // before the next round opens another.
        CloseAllMainWindows();
    }
}

TEST_F(FtpViewerTest, AFolderThatFailsToListLeavesTheShownFolderAndSaysWhy) {
    MakeTree();
    // The folder has to exist while the window lists /view, or the tree would have no node for it
    // to click on later.
    QDir().mkpath(FtpOnDisk(s("/view/gone")));
    // A link to a folder outside the server's root, which the server refuses to list.
    ASSERT_TRUE(QFile::link(s("/etc"), FtpOnDisk(s("/view/etclink"))));
    fMail* w = OpenViewer(s("/view"));
    ASSERT_NE(w, nullptr);
    TreeView& tree = *w->TreeViewDirectories;
    ListView& list = *w->ListViewFiles;
    ClickNode(tree, s("/view/v1.2"));
    ASSERT_TRUE(WaitFor([&] { return Names(list) == QStringList{s("inner.txt")}; }));
    ASSERT_TRUE(tree.Find(s("/view/etclink")).IsValid());

    // Removed only after the tree was built: the node stays, but the server no longer has a folder
    // to list. Together with the link this gives two different causes for the same refusal.
    QDir(FtpOnDisk(s("/view/gone"))).removeRecursively();
    for (const char* refused : {"/view/etclink", "/view/gone"}) {
        SCOPED_TRACE(refused);
        // Nothing waits after this click although the status text is checked below, so the refusal
        // has to be dealt with before the click returns.
        ClickNode(tree, s(refused));
        // The list, its captions and the tree still show the folder listed.
        EXPECT_EQ(Names(list), QStringList{s("inner.txt")});
        EXPECT_EQ(w->lblFilesCaption->text(), s(" Content of /view/v1.2"));
        EXPECT_EQ(w->lblFolderCaption->text(), s("/view/v1.2"));
        EXPECT_EQ(tree.SelectedItem().Key(), s("/view/v1.2"));
        EXPECT_EQ(tree.Find(s(refused)).Image(), s("FOLDER_CLOSE"));
        EXPECT_EQ(tree.Find(s("/view/v1.2")).Image(), s("FOLDER_OPEN"));
        // The status bar names the folder and the server's reply.
        const QString text = w->PanelText(s("TEXT"));
        // section(u'/', -1) takes the part after the last slash, so "/view/etclink" must give a
        // text beginning "'etclink' not listed: 550 ". Only the beginning is compared, as the
        // words after the reply code are the server's own.
        EXPECT_TRUE(text.startsWith(s("'") + s(refused).section(u'/', -1) + s("' not listed: 550 "))) << text.toStdString();
    }

    // Listed by the next click once it can be.
    QDir().mkpath(FtpOnDisk(s("/view/gone")));
    Put(s("/view/gone/back.txt"), "b");
    ClickNode(tree, s("/view/gone"));
    ASSERT_TRUE(WaitFor([&] { return Names(list) == QStringList{s("back.txt")}; }));
    EXPECT_EQ(w->lblFolderCaption->text(), s("/view/gone"));
    EXPECT_EQ(tree.Find(s("/view/gone")).Image(), s("FOLDER_OPEN"));
    EXPECT_EQ(w->PanelText(s("TEXT")), QString());

    // A start folder that cannot be listed says so after the refresh too.
    mMail::FTPInitFolder = s("/view/nothere");
    // The refresh takes up the start folder just set. Unlike a refused node click, which keeps the
    // old rows, this leaves the list empty, and the message names the whole path instead of its
    // last part.
    w->FTPViewRefresh(QString());
    EXPECT_EQ(list.Count(), 0);
    EXPECT_TRUE(w->PanelText(s("TEXT")).startsWith(s("'/view/nothere' not listed: 550 "))) << w->PanelText(s("TEXT")).toStdString();
}

TEST_F(FtpViewerTest, EverySizeIsWholeBesideTheScrollBar) {
    const QString dir = testsupport::FreshFtpFolder(s("many"));
    // Sizes of every width from one digit up, in a folder long enough for a
    // scroll bar.
    const QList<int> sizes{5, 96, 123, 4567, 89012, 345678, 9012345, 12345678};
    // The eight sizes have one to eight digits and take turns, so each width occurs 250 times
    // among the 2000 files. The number is padded to four digits: file0000.dat to file1999.dat.
    for (int i = 0; i < 2000; ++i)
        ASSERT_TRUE(testsupport::MakeFtpFile(dir + QStringLiteral("/file%1.dat").arg(i, 4, 10, QLatin1Char('0')),
                                             sizes[i % sizes.size()]));
    const struct {
        const char* name;
        // Qt keeps a resize within the window's minimum size, so {1, 1} asks for the smallest
        // window allowed.
        QSize window;
    } cases[] = {{"usual", {1000, 700}}, {"smallest", {1, 1}}, {"wide", {1600, 900}}};
    fMail* w = OpenViewer(dir);
    ASSERT_NE(w, nullptr);
    ListView& list = *w->ListViewFiles;
    ASSERT_EQ(list.Count(), 2000);
    QTreeWidget* view = list.Widget();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        w->resize(c.window);
        // Layout changes from the resize can still be waiting in the event queue. They are handled
        // before the viewer is laid out and the columns measured, so that the numbers belong to
        // this window size.
        QCoreApplication::processEvents();
        w->FTPViewer();
        ASSERT_TRUE(view->verticalScrollBar()->isVisible() || !w->isVisible());
        QHeaderView* header = view->header();
        const int sizeLeft = header->sectionPosition(2);
        const int sizeWidth = header->sectionSize(2);
        // The column ends inside the part of the list the scroll bar leaves.
        EXPECT_LE(sizeLeft + sizeWidth, view->viewport()->width());
        const int scrollBar = view->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, view->verticalScrollBar());
        // The same limit worked out from the outer width: both frame edges and the scroll bar's
        // own width are taken off. It still holds the column to its place when the bar is not
        // shown and the viewport is wider for it.
        EXPECT_LE(sizeLeft + sizeWidth, view->width() - 2 * view->frameWidth() - scrollBar);
        // Every size fits its cell.
        const QFontMetrics metrics(view->font());
        // Qt's item views leave the focus frame margin plus one pixel on each side of a cell's
        // text, hence the doubling. Text wider than the remainder would be cut short with dots.
        const int margins = 2 * (view->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, view) + 1);
        for (int i = 1; i <= list.Count(); ++i) {
            const QString size = list.Item(i).SubItem(2);
            // ASSERT_LE stops at the first size that does not fit, which avoids up to 2000
            // failures with one cause.
            ASSERT_LE(metrics.horizontalAdvance(size) + margins, sizeWidth) << size.toStdString();
        }
    }
}

TEST_F(FtpViewerTest, ClicksAndRefreshDuringAListing) {
    MakeTree();
    fMail* w = OpenViewer(s("/view"));
    ASSERT_NE(w, nullptr);
    TreeView& tree = *w->TreeViewDirectories;
    ListView& list = *w->ListViewFiles;

    // While the LIST of v1.2 waits for its data: a click on the root, a
    // click on v1.2 again and a refresh.
    bool injected = false;
    // The handler runs inside the click that started the LIST, so its own clicks and refresh
    // arrive while that listing is unfinished. The lambda holds references to locals of this test
    // and is disconnected once the click returns.
    QMetaObject::Connection hook = QObject::connect(
        w->oMail, &cMail::ShowState, w, [&](const QString& text, qint64, qint64, int, bool) {
            if (injected || !text.startsWith(s("LIST"))) return;
            // Set before the calls below, because they can start a LIST that reports its state
            // through the same signal. Without the flag the handler would enter itself again.
            injected = true;
            ClickNode(tree, s("/view"));
            ClickNode(tree, s("/view/v1.2"));
            w->FTPViewRefresh(QString());
        });
    ClickNode(tree, s("/view/v1.2"));
    QObject::disconnect(hook);
    ASSERT_TRUE(injected);
    // The listing ended as it began; then the refresh ran and rebuilt the tree.
    ASSERT_TRUE(WaitFor([&] { return tree.Count() == 2 && w->lblFolderCaption->text().isEmpty() && list.Count() > 2; }));
    EXPECT_EQ(tree.Node(1).Key(), s("/view"));
    ClickNode(tree, s("/view/v1.2"));
    ASSERT_TRUE(WaitFor([&] { return Names(list) == QStringList{s("inner.txt")}; }));

    // Closing the window while a LIST waits.
    injected = false;
    // A QPointer turns null when the window is destroyed, so the test can ask whether the window
    // still exists without touching freed memory.
    QPointer<fMail> guard(w);
    QObject::connect(w->oMail, &cMail::ShowState, w, [&](const QString& text, qint64, qint64, int, bool) {
        if (injected || !text.startsWith(s("LIST"))) return;
        injected = true;
        w->close();
    });
    // A folder already listed can be answered from the cache without a LIST, as the first test
    // shows. The refresh follows so that there is a LIST during which to close the window.
    ClickNode(tree, s("/view"));
    w->FTPViewRefresh(QString());
    ASSERT_TRUE(injected);
    // Either outcome is accepted here: the window is gone, or it is marked as closing. After
    // CloseAllMainWindows only the first will do.
    ASSERT_TRUE(guard.isNull() || guard->IsClosing());
    // Released once nothing of it runs.
    CloseAllMainWindows();
    EXPECT_TRUE(guard.isNull());
}

TEST_F(FtpViewerTest, TheRightClickOffersOpenForFoldersOnly) {
    MakeTree();
    fMail* w = OpenViewer(s("/view"));
    ASSERT_NE(w, nullptr);
    ListView& list = *w->ListViewFiles;
    QAction* open = w->MenuBar->Item(s("mnuRCFTPOpenFolder"));
    ASSERT_NE(open, nullptr);

    // The pop-up as it is shown: whether "Open" is in it, then the item picked.
    bool offered = false;
    QAction* pick = nullptr;
    // The presenter stands in for showing the pop-up and waiting for the user: it notes whether
    // "Open" is visible and returns the chosen action, or null for none. It refers to locals of
    // this test, so the previous presenter is put back at the end.
    const auto old = Menus::SetPopupPresenter([&](QMenu& menu, const QPoint&) -> QAction* {
        EXPECT_EQ(&menu, w->mnuRightClickFTPFiles);
        offered = open->isVisible();
        return pick;
    });
    auto rightClick = [&](const QString& name) {
        const ListItem row = list.FindItem(name);
        ASSERT_TRUE(row.IsValid()) << name.toStdString();
        row.EnsureVisible();
        QTreeWidget* rows = list.Widget();
        const QRect at = rows->visualItemRect(rows->topLevelItem(row.Index() - 1));
        // The row was scrolled into view first, so its rectangle lies within the viewport. Twenty
        // pixels from the left keeps the click in the first column.
        QTest::mouseClick(rows->viewport(), Qt::RightButton, {}, QPoint(at.left() + 20, at.center().y()));
    };
    // A left click counts the selection and sums its sizes past 2^31.
    ASSERT_TRUE(testsupport::ClickListRow(list, list.FindItem(s("big.iso")).Index()));
    // With a row selected the panel counts the selection, 1, and no longer the fourteen rows of
    // the folder.
    EXPECT_EQ(w->PanelText(s("ITEMS")), s("1 Items"));
    EXPECT_EQ(w->PanelText(s("TEXT")), s("Selected Items Size: 3,221,225,472 Bytes"));

    // The order matters: "empty" comes after the folder v1.2, so "Open" must be hidden again once
    // it has been shown. link.txt counts as a file.
    const struct {
        const char* row;
        bool folder;
    } cases[] = {{"README", false}, {"v1.2", true}, {"empty", false}, {"link.txt", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.row);
        rightClick(s(c.row));
        EXPECT_EQ(offered, c.folder);
    }
    EXPECT_EQ(list.Count(), 14);  // nothing was opened

    // "Open" picked on the folder lists it, as a double click does.
    pick = open;
    rightClick(s("v1.2"));
    EXPECT_TRUE(offered);
    ASSERT_TRUE(WaitFor([&] { return Names(list) == QStringList{s("inner.txt")}; }));
    EXPECT_EQ(w->TreeViewDirectories->SelectedItem().Key(), s("/view/v1.2"));
    Menus::SetPopupPresenter(old);
}

TEST_F(FtpViewerTest, ListingsNoPlainServerSendsShowOnlyUsableNames) {
    testsupport::FtpServerOptions options;
    options.craftedListing = true;
    testsupport::FtpServer crafted(user(), password(), options);
    ASSERT_TRUE(crafted.ok()) << crafted.error().toStdString();
    // No "total" line; a Unix listing with a DOS part, lines to pass over and
    // a last line without its line end.
    crafted.setListing(
        "-rw-r--r--   1 o        g               5 Jan 01 12:00 first.txt\r\n"
        "drwxr-xr-x   2 o        g            4096 Feb 29  2024 leap\r\n"
        "-rw-r--r--   1 o        g      5000000000 Mar 03  2020 huge.bin\r\n"
        "lrwxrwxrwx   1 o        g              10 Jan 01 12:00 link.txt -> target.txt\r\n"
        "-rw-r--r--   1 o        g               1 Jan 01 12:00 ../../evil.txt\r\n"
        "-rw-r--r--   1 o        g               1 Jan 01 12:00 ..\r\n"
        "-rw-r--r--   1 o        g               9 Jan 01 12:00 first.txt\r\n"
        "\r\n"
        "nothing a listing holds\r\n"
        "01-02-24  10:30AM       <DIR>          dosdir\r\n"
        "01-02-24  10:30AM                  123 dos  file.txt\r\n"
        "-rw-r--r--   1 o        g               7 Jan 01 12:00 last line.txt");
    // Set before the window opens, because the viewer logs in to this address while it is being
    // built.
    mMail::FTPAddress = QStringLiteral("127.0.0.1:%1").arg(crafted.port());
    fMail* w = OpenViewer(s("/"));
    ASSERT_NE(w, nullptr);
    ListView& list = *w->ListViewFiles;

    // A vector of tuples keeps order and repeats, so the rows must come in the order of the
    // listing, and a second first.txt would be noticed.
    std::vector<std::tuple<QString, QString, QString>> got;
    for (const Row& r : Rows(list)) got.emplace_back(r.name, r.icon, r.size);
    const std::vector<std::tuple<QString, QString, QString>> want = {
        {s("first.txt"), s("FILE"), s("5")},
        {s("leap"), s("FOLDER_CLOSE"), s("4096")},
        {s("huge.bin"), s("FILE"), s("5000000000")},
        {s("link.txt"), s("FILE"), s("10")},
        {s("dosdir"), s("FOLDER_CLOSE"), s("0")},
        {s("dos  file.txt"), s("FILE"), s("123")},
        {s("last line.txt"), s("FILE"), s("7")},
    };
    EXPECT_EQ(got, want);
    EXPECT_EQ(w->PanelText(s("ITEMS")), s("7 Items"));
    EXPECT_FALSE(list.Item(s("/leap")).SubItem(1).isEmpty());  // 29 Feb read as a date
    TreeView& tree = *w->TreeViewDirectories;
    // The root and the two folders, one from a Unix line and one from a DOS line, in listing
    // order.
    ASSERT_EQ(tree.Count(), 3);
    EXPECT_EQ(tree.Node(2).Key(), s("/leap"));
    EXPECT_EQ(tree.Node(3).Key(), s("/dosdir"));
}

// Whatever changes the selection, the menu's Select All, keys or clicks, the
// panels count the rows selected and sum their sizes.
TEST_F(FtpViewerTest, EveryChangeOfTheSelectionIsCountedAndSummed) {
    testsupport::FreshFtpFolder(s("many"));
    // The files are f001 to f501 with sizes 1 to 501, so selecting all of them sums to 501 * 502 /
    // 2 = 125751, enough to need a thousands separator.
    constexpr int kFiles = 501;
    for (int n = 1; n <= kFiles; ++n) Put(QStringLiteral("/many/f%1").arg(n, 3, 10, QLatin1Char('0')), QByteArray(n, 'x'));
    fMail* w = OpenViewer(s("/many"));
    ASSERT_NE(w, nullptr);
    ListView& list = *w->ListViewFiles;
    ASSERT_TRUE(WaitFor([&] { return list.Count() == kFiles; }));
    // Each file's size is the number in its name.
    const auto sizeOf = [&](int row) { return list.Item(row).Text().mid(1).toLongLong(); };
    const auto panelsOf = [&](const std::vector<int>& rows) {
        qint64 total = 0;
        for (int r : rows) total += sizeOf(r);
        // The locale is fixed so that the grouping does not depend on the machine: all rows give
        // "501 Items | Selected Items Size: 125,751 Bytes". No rows give "0 Items" and 0 bytes,
        // not the folder's full count.
        return QStringLiteral("%1 Items | Selected Items Size: %2 Bytes").arg(rows.size()).arg(QLocale(QLocale::English, QLocale::UnitedStates).toString(total));
    };
    const auto panels = [&] { return w->PanelText(s("ITEMS")) + s(" | ") + w->PanelText(s("TEXT")); };
    QTreeWidget* rows = list.Widget();

    struct Step {
        const char* what;
        std::function<void()> act;
        int count;  // rows selected after it
    };
    // Each step starts from the selection the one before it left, so they cannot be reordered
    // freely. Down after Select All leaves one row, and two Shift+Down make it three. From row 10,
    // Shift+End takes rows 10 to 501, which is 501 - 9 = 492, and the Ctrl+click on row 20 leaves
    // 491.
    const Step steps[] = {
        {"a click on the first row", [&] { ASSERT_TRUE(testsupport::ClickListRow(list, 1)); }, 1},
        {"Edit > Select All", [&] { ASSERT_TRUE(testsupport::PickMenuAction(w, s("mnuEditSelectAll"))); }, kFiles},
        {"Down", [&] { QTest::keyClick(rows, Qt::Key_Down); }, 1},
        {"Shift+Down twice", [&] {
             QTest::keyClick(rows, Qt::Key_Down, Qt::ShiftModifier);
             QTest::keyClick(rows, Qt::Key_Down, Qt::ShiftModifier);
         }, 3},
        {"Ctrl+A", [&] { QTest::keyClick(rows, Qt::Key_A, Qt::ControlModifier); }, kFiles},
        {"Edit > Invert Selection", [&] { ASSERT_TRUE(testsupport::PickMenuAction(w, s("mnuEditInvertSelection"))); }, 0},
        {"a click on row 10", [&] { ASSERT_TRUE(testsupport::ClickListRow(list, 10)); }, 1},
        {"Shift+End", [&] { QTest::keyClick(rows, Qt::Key_End, Qt::ShiftModifier); }, kFiles - 9},
        {"a Ctrl+click taking one row out", [&] { ASSERT_TRUE(testsupport::ClickListRow(list, 20, Qt::ControlModifier)); }, kFiles - 10},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        step.act();
        // The selected rows are read from the list itself, and the expected panel text is worked
        // out from them. The count in the step then catches an action that did not select what it
        // should.
        std::vector<int> selected;
        for (int r = 1; r <= list.Count(); ++r)
            if (list.Item(r).Selected()) selected.push_back(r);
        ASSERT_EQ(static_cast<int>(selected.size()), step.count);
        EXPECT_EQ(panels().toStdString(), panelsOf(selected).toStdString());
    }
}

TEST_F(FtpViewerTest, ALongListingShowsEachLineAsItReadsAlone) {
    testsupport::FtpServerOptions options;
    options.craftedListing = true;
    testsupport::FtpServer crafted(user(), password(), options);
    ASSERT_TRUE(crafted.ok()) << crafted.error().toStdString();
    // Runs of one stamp, a stamp that comes back after others, folders
    // among the files.
    const char* stamps[] = {"Jan 01 12:00", "Jan 01 12:00", "Jun 30  2019", "Dec 31 23:59", "Jan 01 12:01"};
    QStringList lines;
    for (int i = 0; i < 1500; ++i)
        lines << QStringLiteral("%1 1 o g %2 %3 entry %4")
                     .arg(i % 7 == 3 ? s("drwxr-xr-x") : s("-rw-r--r--"))
                     .arg(i * 37)
                     .arg(s(stamps[(i / 4) % 5]))
                     .arg(i, 4, 10, QLatin1Char('0'));
    crafted.setListing(lines.join(s("\r\n")).toUtf8());
    mMail::FTPAddress = QStringLiteral("127.0.0.1:%1").arg(crafted.port());
    fMail* w = OpenViewer(s("/"));
    ASSERT_NE(w, nullptr);
    ListView& list = *w->ListViewFiles;
    TreeView& tree = *w->TreeViewDirectories;

    ASSERT_EQ(list.Count(), lines.size());
    EXPECT_EQ(w->PanelText(s("ITEMS")), s("1500 Items"));
    int folders = 0;
    for (int i = 0; i < lines.size(); ++i) {
        // The line parsed by itself is the yardstick. If reading the whole listing carried a date,
        // type or size over from a neighbouring line, the row would differ from it.
        const auto e = FtpListing::ParseLine(lines[i]);
        ASSERT_TRUE(e.has_value());
        const ListItem row = list.Item(i + 1);
        EXPECT_EQ(std::make_tuple(row.Key(), row.Text(), row.SmallIcon(), row.SubItem(1), row.SubItem(2)),
                  std::make_tuple(s("/") + e->name, e->name, e->fileType == 2 ? s("FOLDER_CLOSE") : s("FILE"),
                                  FormatGeneralDate(e->date), QString::number(e->size)))
            << lines[i].toStdString();
        if (e->fileType != 2) continue;
        ++folders;
        ASSERT_GT(tree.Count(), folders);
        const TreeNode node = tree.Node(folders + 1);
        EXPECT_EQ(std::make_tuple(node.Key(), node.Text(), node.Image(), node.Parent()),
                  std::make_tuple(row.Key(), e->name, s("FOLDER_CLOSE"), tree.Node(1)));
    }
    EXPECT_EQ(tree.Count(), folders + 1);
    // The listed folder opens in the tree with its open picture.
    EXPECT_TRUE(tree.Node(1).Expanded());
    EXPECT_EQ(tree.Node(1).Image(), s("FOLDER_OPEN"));
    // The image key alone does not prove that a picture reached the widget, so the icon of the Qt
    // item is checked too.
    EXPECT_FALSE(tree.Widget()->topLevelItem(0)->icon(0).isNull());
}
