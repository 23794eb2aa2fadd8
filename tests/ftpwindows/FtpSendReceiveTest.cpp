// The FTP send and receive windows against a real FTP server: uploads
// compared byte for byte on the server's disk, the upload list's keys, the
// proposed target folder, and the receive window's folder checks and picker.

#include "FtpWindowFixture.h"
#include "CommonDialog.h"
#include "FolderPicker.h"
#include "ListView.h"
#include "MsgBox.h"
#include "TestSupport.h"
#include "TreeView.h"
#include "WindowDriver.h"
#include "fFTPRecive.h"
#include "fFTPSend.h"
#include "fFTPTransfer.h"
#include "fGetPath.h"

#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>
#include <deque>

using namespace ftpwindowstest;
using testsupport::FtpOnDisk;
using testsupport::ReadFile;
using testsupport::WaitFor;
using testsupport::WriteFile;

namespace {


// A window released with deleteLater is not destroyed by merely processing events in a nested
// wait, so the pending deletions are delivered here by hand. The QPointer turns null once the
// window is really destroyed, which makes this usable as a WaitFor condition.
bool Gone(const QPointer<QWidget>& w) {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return w.isNull();
}

// Drives both windows through their buttons, with a scripted answer in place of each file dialog.
// Message boxes are recorded, so a test can check both what was shown and that nothing was.
class FtpSendReceiveTest : public FtpWindowTest {
protected:
    void SetUp() override {
        FtpWindowTest::SetUp();
        ASSERT_TRUE(local.isValid());
        // Each dialog takes one path off the front of the queue. The title is noted before the
        // queue is looked at, so a dialog left without an answer is counted too.
        SetOpenDialogHandler([this](const CommonDialog& d) -> std::optional<QString> {
            opened << d.DialogTitle;
            if (chosen.empty()) return std::nullopt;
            const QString path = chosen.front();
            chosen.pop_front();
            return path;
        });
    }
    void TearDown() override {
        // Running transfers come first, since they still use the server and the temporary folder.
        // The result is not checked: after 30 seconds the teardown goes on regardless.
        WaitFor(NoTransferLeft, std::chrono::seconds(30));
        if (fFTPSend* s = fFTPSend::Existing()) s->Unload();
        if (fFTPRecive* r = fFTPRecive::Existing()) r->Unload();
        // Released now, before the main windows close and let events run.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // Both handlers refer to the fixture or to locals of a test body that has already
        // returned, so they must be gone before the base teardown lets events run.
        SetOpenDialogHandler({});
        FolderPicker::Set({});
        // The current directory belongs to the whole process, and one test moves it into the
        // temporary folder, which is deleted with the fixture.
        QDir::setCurrent(startDir);
        FtpWindowTest::TearDown();
    }

    QString Local(const QString& name, const QByteArray& bytes) {
        const QString path = local.filePath(name);
        WriteFile(path, bytes);
        return path;
    }

    // Adds each file through Browse, as the user does.
    void Add(fFTPSend& w, const QStringList& paths) {
        // One queued answer per click keeps the two in step. An empty string is still an answer,
        // unlike an empty queue, and stands for a cancelled dialog.
        for (const QString& p : paths) {
            chosen.push_back(p);
            QTest::mouseClick(w.btnBrowse, Qt::LeftButton);
        }
    }

    // Presses Send and waits until the queue has run.
    void SendAndWait(fFTPSend& w) {
        // Taken before the click, because the window destroys itself afterwards and the reference
        // must not be used again. Callers have to fetch a new window after this returns.
        QPointer<QWidget> window(&w);
        QTest::mouseClick(w.btnSend, Qt::LeftButton);
        ASSERT_TRUE(WaitFor([&] { return Gone(window); }));
        // The send window goes first and the transfer window works on alone, so the files are
        // complete only after this second wait. A failed ASSERT here leaves this helper, not the
        // calling test.
        ASSERT_TRUE(WaitFor(NoTransferLeft, std::chrono::seconds(60)));
    }


    QTemporaryDir local;
    std::deque<QString> chosen;
    QStringList opened;
    testsupport::MsgBoxRecorder boxes;
    // Read when the fixture is built, before a test body can change the directory.
    const QString startDir = QDir::currentPath();
};

}  // namespace

TEST_F(FtpSendReceiveTest, SendUploadsEveryListedFileByteForByte) {
    const QString dir = testsupport::FreshFtpFolder(s("pub"));
    const QByteArray five = testsupport::RandomBytes(5 * 1024 * 1024, 11);
    // The names include a blank, "#" and "%", which have a meaning of their own in a URL and would
    // reach the server altered if they were not escaped. The last file is there to be deleted from
    // the list.
    const QStringList files = {Local(s("empty"), QByteArray()), Local(s("one"), "1"), Local(s("five.bin"), five),
                               Local(s("with blank.txt"), "blank"), Local(s("#hash.txt"), "hash"),
                               Local(s("50%.txt"), "percent"), Local(s("drop.me"), "dropped")};
    mMail::FTPInitFolder = s("/");
    fFTPSend* w = fFTPSend::Instance();
    w->show();
    EXPECT_EQ(w->windowTitle(), s("FTP - Send Files"));
    EXPECT_EQ(w->txtTargetFolder->text(), s("/"));  // no main window: the start folder
    Add(*w, files);
    Add(*w, {files[3]});       // the same file twice
    Add(*w, {QString()});      // cancelled
    Add(*w, {local.filePath(s("vanished"))});
    // Seven files and three further clicks make 10 dialogs. The list has 8 rows: the repeated file
    // gets a second row, the cancelled dialog and the missing file get none.
    EXPECT_EQ(opened.size(), 10);
    EXPECT_EQ(opened.value(0), s("Select File to Send"));
    ListView& list = *w->ListViewFiles;
    ASSERT_EQ(list.Count(), 8);
    // Rows count from 1 and the array from 0, so row 3 is files[2], shown with its full path and
    // its size as plain digits, 5242880.
    EXPECT_EQ(list.Item(3).Text(), files[2]);
    EXPECT_EQ(list.Item(3).SubItem(1), QString::number(five.size()));
    EXPECT_EQ(list.Item(1).SubItem(1), s("0"));
    EXPECT_EQ(list.Item(1).SmallIcon(), s("FILE"));
    EXPECT_TRUE(boxes.shown().empty());

    // The file names cannot be edited.
    ASSERT_TRUE(testsupport::ClickListRow(list, 1));
    EXPECT_FALSE(list.StartLabelEdit());

    // Delete removes only the focused row, even with two selected.
    ASSERT_TRUE(testsupport::ClickListRow(list, 2));
    // The Ctrl+click adds row 7 to the selection and moves the focus there, so row 2 is selected
    // but not focused when Delete is pressed.
    ASSERT_TRUE(testsupport::ClickListRow(list, 7, Qt::ControlModifier));
    ASSERT_EQ(list.SelectedItem().Text(), files[6]);
    QTest::keyClick(list.Widget(), Qt::Key_Delete);
    ASSERT_EQ(list.Count(), 7);
    for (int i = 1; i <= list.Count(); ++i) EXPECT_NE(list.Item(i).Text(), files[6]);

    // Sent with nothing selected: every listed file goes.
    list.SelectAll(false);
    w->txtTargetFolder->setText(dir);
    SendAndWait(*w);
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(ReadFile(FtpOnDisk(dir + s("/") + QFileInfo(files[i]).fileName())), ReadFile(files[i])) << i;
    // Checked apart, as equal contents alone need not tell an empty file from a missing one.
    EXPECT_TRUE(QFileInfo(FtpOnDisk(dir + s("/empty"))).isFile());
    EXPECT_FALSE(QFileInfo::exists(FtpOnDisk(dir + s("/drop.me"))));
    EXPECT_TRUE(boxes.shown().empty()) << boxes.shown()[0].prompt.toStdString();
}

TEST_F(FtpSendReceiveTest, TargetFolders) {
    testsupport::FreshFtpFolder(s("pub"));
    const QString file = Local(s("t.txt"), "target");
    const struct {
        const char* typed;
        const char* arrives;
    } cases[] = {{"/", "/t.txt"}, {"/pub", "/pub/t.txt"}, {"/pub/", "/pub/t.txt"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        // The second and third case arrive at the same path, so a copy left by the one before
        // would hide a failed upload.
        QFile::remove(FtpOnDisk(s(c.arrives)));
        fFTPSend* w = fFTPSend::Instance();
        Add(*w, {file});
        w->txtTargetFolder->setText(s(c.typed));
        SendAndWait(*w);
        EXPECT_EQ(ReadFile(FtpOnDisk(s(c.arrives))), QByteArray("target"));
    }

    // With the viewer on "/" and the node "/pub" selected, the window
    // proposes "//pub", which the server takes as "/pub".
    fMail* main = Viewer(s("/"));
    ASSERT_NE(main, nullptr);
    TreeView& tree = *main->TreeViewDirectories;
    ASSERT_TRUE(tree.Find(s("/pub")).IsValid());
    QTest::mouseClick(tree.Widget()->viewport(), Qt::LeftButton, {}, tree.NodeRect(tree.Find(s("/pub"))).center());
    fMailFtpCommandsTestAccess::Send(*main);
    fFTPSend* w = fFTPSend::Existing();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(main->ModuleStatus, 2);
    EXPECT_EQ(w->txtTargetFolder->text(), s("//pub"));
    EXPECT_EQ(w->ListViewFiles->SmallIcons(), main->ImageListView);
    // The loop above left this file there; without removing it the check below could pass with
    // nothing sent.
    QFile::remove(FtpOnDisk(s("/pub/t.txt")));
    Add(*w, {file});
    SendAndWait(*w);
    EXPECT_EQ(ReadFile(FtpOnDisk(s("/pub/t.txt"))), QByteArray("target"));

    // An empty list: the message, and the window stays.
    fMailFtpCommandsTestAccess::Send(*main);
    w = fFTPSend::Existing();
    ASSERT_NE(w, nullptr);
    QTest::mouseClick(w->btnSend, Qt::LeftButton);
    ASSERT_EQ(boxes.shown().size(), 1u);
    EXPECT_EQ(boxes.shown()[0].prompt, s("No Files Selected"));
    EXPECT_EQ(boxes.shown()[0].style, 64);
    EXPECT_TRUE(w->isVisible());
    // The close box unloads it like Exit; the next opening is a new window.
    QPointer<QWidget> first(w);
    w->close();
    ASSERT_TRUE(WaitFor([&] { return Gone(first); }));
    EXPECT_EQ(fFTPSend::Existing(), nullptr);
}

TEST_F(FtpSendReceiveTest, ANonLatinLocalNameArrivesAsUtf8) {
    testsupport::FreshFtpFolder(s("heb"));
    const QString file = Local(s("שלום.txt"), "shalom");
    fFTPSend* w = fFTPSend::Instance();
    Add(*w, {file});
    w->txtTargetFolder->setText(s("/heb"));
    SendAndWait(*w);
    EXPECT_EQ(ReadFile(FtpOnDisk(s("/heb/שלום.txt"))), QByteArray("shalom"));
    // The folder holds this one name, so no second copy arrived under a garbled one.
    EXPECT_EQ(QDir(FtpOnDisk(s("/heb"))).entryList(QDir::Files), QStringList{s("שלום.txt")});
}

TEST_F(FtpSendReceiveTest, ReceiveTakesOnlyAnExistingFolder) {
    const QString dir = testsupport::FreshFtpFolder(s("rcv"));
    WriteFile(FtpOnDisk(dir + s("/r.txt")), "receive me");
    QDir().mkpath(local.filePath(s("in")));
    mMail::DownloadFolder = local.path() + s("/");
    fMail* main = Viewer(dir);
    ASSERT_NE(main, nullptr);
    // Selects r.txt, the only file in the folder, as the one to download.
    ASSERT_TRUE(testsupport::ClickListRow(*main->ListViewFiles, 1));
    main->FTPReciveFiles(mMail::DownloadFolder, true);
    fFTPRecive* w = fFTPRecive::Existing();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->windowTitle(), s("FTP - Download Files"));
    EXPECT_EQ(w->txtDownloadFolder->text(), mMail::DownloadFolder);

    // Empty and missing folders are refused; the window stays.
    for (const QString& typed : {QString(), local.filePath(s("missing")), local.filePath(s("in/../nope"))}) {
        w->txtDownloadFolder->setText(typed);
        QTest::mouseClick(w->btnRecive, Qt::LeftButton);
        ASSERT_FALSE(boxes.shown().empty());
        EXPECT_EQ(boxes.shown().back().prompt, s("The folder '") + typed + s("' not exist on disk"));
        EXPECT_EQ(boxes.shown().back().style, 64);
        EXPECT_TRUE(w->isVisible());
    }
    EXPECT_EQ(boxes.shown().size(), 3u);

    // Browse: the picker starts at the download folder; its Cancel puts
    // that folder into the box, its OK the chosen one.
    QStringList asked;
    FolderPicker::Set([&](const QString& path, const QString& caption, const QString& title, int top, int left) {
        asked << path + s("|") + caption + s("|") + title + s("|") + QString::number(top) + QString::number(left);
        // The call is noted before the size is tested, so the first call sees 1 and returns the
        // path it was given, as Cancel does; later calls return "in/".
        return asked.size() == 1 ? path : local.filePath(s("in")) + s("/");
    });
    // A different text first, so that the download folder appearing in the box shows that Browse
    // wrote it.
    w->txtDownloadFolder->setText(s("typed"));
    QTest::mouseClick(w->btnBrowse, Qt::LeftButton);
    EXPECT_EQ(w->txtDownloadFolder->text(), mMail::DownloadFolder);
    QTest::mouseClick(w->btnBrowse, Qt::LeftButton);
    EXPECT_EQ(w->txtDownloadFolder->text(), local.filePath(s("in")) + s("/"));
    // The "00" at the end is top 0 and left 0, joined without a separator.
    EXPECT_EQ(asked.value(0), mMail::DownloadFolder + s("|Set the Download Folder|Download folder|00"));

    // A relative folder counts from the current directory, fixed at Receive.
    QDir::setCurrent(local.path());
    w->txtDownloadFolder->setText(s("in"));
    QPointer<QWidget> window(w);
    QTest::mouseClick(w->btnRecive, Qt::LeftButton);
    ASSERT_TRUE(WaitFor([&] { return Gone(window); }));
    ASSERT_TRUE(WaitFor(NoTransferLeft, std::chrono::seconds(30)));
    EXPECT_EQ(ReadFile(local.filePath(s("in/r.txt"))), QByteArray("receive me"));
    // Still the three refusals from above: neither the accepted folder nor the download raised a
    // box.
    EXPECT_EQ(boxes.shown().size(), 3u);
}

TEST_F(FtpSendReceiveTest, WithoutTheMainWindowReceiveOnlyCloses) {
    const QString dir = testsupport::FreshFtpFolder(s("rcv2"));
    WriteFile(FtpOnDisk(dir + s("/r.txt")), "r");
    mMail::DownloadFolder = local.path() + s("/");
    fMail* main = Viewer(dir);
    ASSERT_NE(main, nullptr);
    ASSERT_TRUE(testsupport::ClickListRow(*main->ListViewFiles, 1));
    main->FTPReciveFiles(mMail::DownloadFolder, true);
    // Guarded, because closing the main windows lets events run that could destroy this window as
    // well.
    QPointer<fFTPRecive> w = fFTPRecive::Existing();
    ASSERT_TRUE(w);
    mainwindowtest::CloseAllMainWindows();
    ASSERT_EQ(fMail::Existing(), nullptr);
    const QPointer<QWidget> window(w.data());
    QTest::mouseClick(w->btnRecive, Qt::LeftButton);
    ASSERT_TRUE(WaitFor([&] { return Gone(window); }));
    // Checked at once, without waiting: the click must not have started a transfer at all.
    EXPECT_TRUE(NoTransferLeft());
    EXPECT_TRUE(QDir(local.path()).entryList(QDir::Files).isEmpty());

    // The send window proposes the start folder and shows no icons.
    mMail::FTPInitFolder = s("/start");
    fFTPSend* send = fFTPSend::Instance();
    EXPECT_EQ(send->txtTargetFolder->text(), s("/start"));
    // With a main window the list uses that window's own image list; here there is none to use.
    EXPECT_EQ(send->ListViewFiles->SmallIcons(), nullptr);
}
