// Names on a real FTP server that a download must not be fooled by, fetched
// through File > Download Files and through the receive window: each
// arrives directly in the target folder under its expected local name with
// the server's bytes, or is named as failed; nothing is written outside the
// target folder and no temporary file stays.

#include "FtpWindowFixture.h"
#include "HiddenNames.h"
#include "ListView.h"
#include "TestSupport.h"
#include "WindowDriver.h"
#include "fFTPRecive.h"
#include "fFTPTransfer.h"
#include "SafeNames.h"

#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

using namespace ftpwindowstest;
using testsupport::FtpOnDisk;
using testsupport::ReadFile;
using testsupport::WaitFor;
using testsupport::WriteFile;

namespace {


// Every entry below a folder, with its size (a snapshot to compare).
QStringList Tree(const QString& folder) {
    QStringList out;
    QDirIterator it(folder, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        out << it.filePath() + QLatin1Char(' ') + QString::number(it.fileInfo().size());
    }
    out.sort();
    return out;
}

struct Name {
    QString remote;  // the name on the server's disk
    QString local;   // the name it arrives under; empty: named as failed
};

class FtpHostileNamesTest : public FtpWindowTest {
protected:
    // Puts the names on the server, selects them all in the viewer and
    // downloads them both ways; checks each outcome and the folders around.
    void DownloadAll(const std::vector<Name>& names);

    // A server whose listing is what setListing gives, for the viewer to list.
    static std::unique_ptr<testsupport::FtpServer> CraftedServer() {
        testsupport::FtpServerOptions options;
        options.craftedListing = true;
        auto server = std::make_unique<testsupport::FtpServer>(user(), password(), options);
        mMail::FTPAddress = QStringLiteral("127.0.0.1:%1").arg(server->port());
        return server;
    }
};

}  // namespace

TEST_F(FtpHostileNamesTest, EveryNameArrivesInsideTheTargetOrIsNamed) {
    DownloadAll({
        {s(" lead.txt"), s(" lead.txt")},
        {s("trail.txt "), s("trail.txt ")},
        {s("a  b.txt"), s("a  b.txt")},
        {s("back\\slash.txt"), s("back_slash.txt")},
        {s("-rf"), s("-rf")},
        {s("x -> y.txt"), s("x -> y.txt")},
        {s("..."), s("...")},
        {s("*?.txt"), s("*?.txt")},
        {s("$(id).txt"), s("$(id).txt")},
    });
}

// libcurl refuses a path holding a control character, so such a file cannot
// be fetched: it is named as not transferred and leaves no temporary file.
// A 255-byte name arrives under its own name (its temporary name is cut).
TEST_F(FtpHostileNamesTest, ControlCharactersAndLongNames) {
    DownloadAll({
        {s("ctl\x07.txt"), QString()},
        {QString(251, QLatin1Char('n')) + s(".txt"), QString(251, QLatin1Char('n')) + s(".txt")},
    });
}

void FtpHostileNamesTest::DownloadAll(const std::vector<Name>& names) {
    const QString dir = testsupport::FreshFtpFolder(s("hostile"));
    int n = 0;
    for (const Name& name : names) WriteFile(FtpOnDisk(dir + s("/") + name.remote), QByteArray::number(++n) + " bytes");

    for (bool throughReceiveWindow : {false, true}) {
        SCOPED_TRACE(throughReceiveWindow ? "receive window" : "File > Download Files");
        QTemporaryDir outer;
        const QString target = outer.filePath(s("target"));
        QDir().mkpath(target);
        const QStringList outside = Tree(outer.path()), here = Tree(QDir::currentPath());
        mMail::DownloadFolder = target + s("/");
        testsupport::MsgBoxRecorder boxes;
        fMail* w = Viewer(dir);
        ASSERT_NE(w, nullptr);
        ListView& list = *w->ListViewFiles;
        ASSERT_GT(list.Count(), 0);
        list.SelectAll(true);
        ASSERT_TRUE(testsupport::ClickListRow(list, 1, Qt::ControlModifier));
        ASSERT_TRUE(testsupport::ClickListRow(list, 1, Qt::ControlModifier));  // focused, still all selected
        if (throughReceiveWindow) {
            ASSERT_TRUE(testsupport::PickMenuAction(w, s("mnuFileDownloadFilesTo")));
            fFTPRecive* r = fFTPRecive::Existing();
            ASSERT_NE(r, nullptr);
            r->txtDownloadFolder->setText(target);  // typed without "/"
            QTest::mouseClick(r->btnRecive, Qt::LeftButton);
        } else {
            ASSERT_TRUE(testsupport::PickMenuAction(w, s("mnuFileDownloadFiles")));
        }
        ASSERT_TRUE(WaitFor(NoTransferLeft, std::chrono::seconds(60)));

        QStringList arrived = QDir(target).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
        QStringList expected, failed;
        n = 0;
        for (const Name& name : names) {
            ++n;
            if (name.local.isEmpty()) {
                failed << SafeNames::ShownName(dir + s("/") + name.remote);
                continue;
            }
            expected << name.local;
            EXPECT_EQ(ReadFile(target + s("/") + name.local), QByteArray::number(n) + " bytes") << name.remote.toStdString();
        }
        arrived.sort();
        expected.sort();
        EXPECT_EQ(arrived, expected);
        if (failed.isEmpty()) {
            EXPECT_TRUE(boxes.shown().empty()) << boxes.shown()[0].prompt.toStdString();
        } else {
            ASSERT_EQ(boxes.shown().size(), 1u);
            for (const QString& path : failed) EXPECT_TRUE(boxes.shown()[0].prompt.contains(path)) << path.toStdString();
        }
        // Nothing beside the target folder or in the current directory.
        QStringList outsideNow = Tree(outer.path());
        outsideNow.erase(std::remove_if(outsideNow.begin(), outsideNow.end(),
                                        [&](const QString& e) { return e.startsWith(target + s("/")); }),
                         outsideNow.end());
        QStringList outsideBefore = outside;
        EXPECT_EQ(outsideNow, outsideBefore);
        EXPECT_EQ(Tree(QDir::currentPath()), here);
        mainwindowtest::CloseAllMainWindows();
    }
}

// Names a real server will not list, from a crafted listing: the listing
// reader skips every one that would leave the folder, so none reaches the
// list or the target folder; the usable one beside them arrives.
TEST_F(FtpHostileNamesTest, CraftedNamesNeverLeaveTheTarget) {
    const auto server = CraftedServer();
    ASSERT_TRUE(server->ok()) << server->error().toStdString();
    testsupport::FtpServer& crafted = *server;
    QDir().mkpath(crafted.root() + s("/c"));
    WriteFile(crafted.root() + s("/c/ok.txt"), "fine");
    WriteFile(crafted.root() + s("/evil.txt"), "evil");
    crafted.setListing("-rw-r--r--   1 u g 4 Jan 01  2026 ok.txt\r\n"
                       "-rw-r--r--   1 u g 4 Jan 01  2026 ../../evil.txt\r\n"
                       "-rw-r--r--   1 u g 4 Jan 01  2026 a/b\r\n"
                       "drwxr-xr-x   2 u g 0 Jan 01  2026 ..\r\n"
                       "drwxr-xr-x   2 u g 0 Jan 01  2026 .\r\n");
    QTemporaryDir outer;
    const QString target = outer.filePath(s("target"));
    QDir().mkpath(target);
    const QStringList outside = Tree(outer.path()), here = Tree(QDir::currentPath());
    testsupport::MsgBoxRecorder boxes;
    mMail::DownloadFolder = target + s("/");
    fMail* w = Viewer(s("/c"));
    ASSERT_NE(w, nullptr);
    ListView& list = *w->ListViewFiles;
    ASSERT_EQ(list.Count(), 1);
    EXPECT_EQ(list.Item(1).Text(), s("ok.txt"));
    ASSERT_TRUE(testsupport::ClickListRow(list, 1));
    ASSERT_TRUE(testsupport::PickMenuAction(w, s("mnuFileDownloadFiles")));
    ASSERT_TRUE(WaitFor(NoTransferLeft, std::chrono::seconds(60)));
    EXPECT_EQ(QDir(target).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList{s("ok.txt")});
    EXPECT_EQ(ReadFile(target + s("/ok.txt")), QByteArray("fine"));
    QStringList outsideNow = Tree(outer.path());
    outsideNow.removeIf([&](const QString& e) { return e.startsWith(target + s("/")); });
    EXPECT_EQ(outsideNow, outside);
    EXPECT_EQ(Tree(QDir::currentPath()), here);
    EXPECT_TRUE(boxes.shown().empty());
}

// Names that would disguise themselves, listed by a server: the list shows
// each made visible (never an empty row), the transfer window names a failed
// one the same way, and a download is written under the name with its hidden
// characters replaced (a blank name under the fallback name).
TEST_F(FtpHostileNamesTest, HiddenCharactersAreShownInTheListAndReplacedOnDisk) {
    const auto server = CraftedServer();
    ASSERT_TRUE(server->ok()) << server->error().toStdString();
    testsupport::FtpServer& crafted = *server;
    QDir().mkpath(crafted.root() + s("/c"));
    // One listing line each: names with a line end or a control character
    // cannot be listed (the table's rules are checked on them directly).
    // A blank name is no usable entry of a listing: it is not listed.
    std::vector<testsupport::HiddenName> names;
    QString blank;
    for (const testsupport::HiddenName& n : testsupport::HiddenNames()) {
        if (std::any_of(n.name.cbegin(), n.name.cend(), [](QChar c) { return c.unicode() < 0x20 || (c.unicode() >= 0x7F && c.unicode() < 0xA0); }))
            continue;
        if (n.written.isEmpty()) {
            if (blank.isEmpty()) blank = n.name;
        } else {
            names.push_back(n);
        }
    }
    const QString gone = QString::fromUtf16(u"gone\u202Etxt.exe");  // listed, not on the server
    QByteArray listing;
    int k = 0;
    for (const auto& n : names) {
        WriteFile(crafted.root() + s("/c/") + n.name, QByteArray::number(++k));
        listing += "-rw-r--r--   1 u g 1 Jan 01  2026 " + n.name.toUtf8() + "\r\n";
    }
    listing += "-rw-r--r--   1 u g 1 Jan 01  2026 " + gone.toUtf8() + "\r\n";
    WriteFile(crafted.root() + s("/c/") + blank, "blank");
    listing += "-rw-r--r--   1 u g 1 Jan 01  2026 " + blank.toUtf8() + "\r\n";
    crafted.setListing(listing);

    QTemporaryDir outer;
    const QString target = outer.filePath(s("target"));
    QDir().mkpath(target);
    testsupport::MsgBoxRecorder boxes;
    mMail::DownloadFolder = target + s("/");
    fMail* w = Viewer(s("/c"));
    ASSERT_NE(w, nullptr);
    ListView& list = *w->ListViewFiles;
    QStringList shown, expected;
    for (int i = 1; i <= list.Count(); ++i) shown << list.Item(i).Text();
    for (const auto& n : names) expected << n.shown;
    expected << QString::fromUtf16(u"gone\uFFFDtxt.exe");
    shown.sort();
    expected.sort();
    EXPECT_EQ(shown, expected);

    list.SelectAll(true);
    ASSERT_TRUE(testsupport::ClickListRow(list, 1, Qt::ControlModifier));
    ASSERT_TRUE(testsupport::ClickListRow(list, 1, Qt::ControlModifier));  // focused, still all selected
    ASSERT_TRUE(testsupport::PickMenuAction(w, s("mnuFileDownloadFiles")));
    ASSERT_TRUE(WaitFor(NoTransferLeft, std::chrono::seconds(60)));

    QStringList arrived = QDir(target).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
    QStringList written;
    k = 0;
    for (const auto& n : names) {
        ++k;
        written << n.written;
        EXPECT_EQ(ReadFile(target + s("/") + n.written), QByteArray::number(k)) << n.name.toStdString();
    }
    arrived.sort();
    written.sort();
    EXPECT_EQ(arrived, written);
    ASSERT_EQ(boxes.shown().size(), 1u);
    EXPECT_EQ(boxes.shown()[0].prompt, s("These files were not transferred:\n") + QString::fromUtf16(u"/c/gone\uFFFDtxt.exe"));
    mainwindowtest::CloseAllMainWindows();

    // A blank name queued from a list that shows it arrives under the
    // fallback name.
    ListView queue;
    queue.SetMultiSelect(true);
    queue.AddColumn(s("NAME"), s("Name"));
    queue.Add(s("/c/") + blank, SafeNames::ShownName(blank)).SetSelected(true);
    QPointer<fFTPTransfer> t = new fFTPTransfer;
    t->FillFilesArray(queue, target, s("DOWNLOAD"));
    ASSERT_TRUE(WaitFor([&] {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return t.isNull();
    }, std::chrono::seconds(60)));
    EXPECT_EQ(ReadFile(target + s("/") + SafeNames::FallbackName()), QByteArray("blank"));
}
