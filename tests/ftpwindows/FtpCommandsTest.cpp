// The FTP file commands on a real viewer against a real FTP server: delete,
// rename in the tree and the list, new folder through the prompt, the checks
// before a download, and commands arriving while a listing waits.

#include "FtpWindowFixture.h"
#include "ListView.h"
#include "MsgBox.h"
#include "TestSupport.h"
#include "TreeView.h"
#include "WindowDriver.h"
#include "cFile.h"
#include "cMail.h"
#include "fFTPRecive.h"
#include "fFTPSend.h"
#include "fFTPTransfer.h"
#include "fGetFile.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

using Access = fMailFtpCommandsTestAccess;

using namespace ftpwindowstest;
using testsupport::FtpOnDisk;
using testsupport::WaitFor;
using testsupport::WriteFile;

namespace {

QStringList OnDisk(const QString& remoteFolder) {
    return QDir(FtpOnDisk(remoteFolder)).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name);
}

QStringList Rows(ListView& list) {
    QStringList out;
    for (int i = 1; i <= list.Count(); ++i) out << list.Item(i).Text();
    out.sort();
    return out;
}

int RowOf(ListView& list, const QString& text) {
    for (int i = 1; i <= list.Count(); ++i)
        if (list.Item(i).Text() == text) return i;
    return 0;
}



class FtpCommandsTest : public FtpWindowTest {
protected:
    void TearDown() override {
        WaitFor(NoTransferLeft, std::chrono::seconds(30));
        if (fFTPSend* s = fFTPSend::Existing()) s->Unload();
        if (fFTPRecive* r = fFTPRecive::Existing()) r->Unload();
        // Released now, before the main windows close and let events run.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        FtpWindowTest::TearDown();
    }


    // Clicks the rows with these texts, the first alone, the rest with Ctrl.
    static void Select(ListView& list, const QStringList& texts) {
        bool first = true;
        for (const QString& t : texts) {
            const int row = RowOf(list, t);
            ASSERT_GT(row, 0) << t.toStdString();
            ASSERT_TRUE(testsupport::ClickListRow(list, row, first ? Qt::NoModifier : Qt::ControlModifier));
            first = false;
        }
    }

    // Types into the label editor open in view and ends it with key.
    // Types into the label editor open in view and ends it with key; an
    // empty text empties the label.
    static bool TypeLabel(QWidget* view, const QString& text, Qt::Key key) {
        if (text.isEmpty())
            for (QLineEdit* e : view->findChildren<QLineEdit*>())
                if (e->isVisible()) {
                    e->selectAll();
                    QTest::keyClick(e, Qt::Key_Backspace);
                }
        return testsupport::TypeIntoLabelEditor(view, text, key == Qt::Key_Return);
    }

    testsupport::MsgBoxRecorder boxes;
};

}  // namespace

TEST_F(FtpCommandsTest, DeleteRemovesFilesAndFoldersAndShowsWhatTheServerRefused) {
    const QString dir = testsupport::FreshFtpFolder(s("del"));
    for (const char* n : {"one.txt", "two.txt", "keep.txt"}) WriteFile(FtpOnDisk(dir + s("/") + s(n)), "x");
    WriteFile(FtpOnDisk(dir + s("/zero")), "");  // listed as a folder: one link, no extension, empty
    for (const char* n : {"empty", "empty2"}) QDir().mkpath(FtpOnDisk(dir + s("/") + s(n)));
    QDir().mkpath(FtpOnDisk(dir + s("/full")));
    WriteFile(FtpOnDisk(dir + s("/full/inner")), "i");
    fMail* w = Viewer(dir);
    ASSERT_NE(w, nullptr);
    ListView& list = *w->ListViewFiles;
    ASSERT_EQ(list.Count(), 7);

    // No keeps everything.
    Select(list, {s("one.txt"), s("two.txt")});
    boxes.answerWith({7});
    Access::Delete(*w);
    ASSERT_EQ(boxes.shown().size(), 1u);
    EXPECT_EQ(boxes.shown()[0].prompt, s("Are you sure you want to delete these files ?"));
    EXPECT_EQ(boxes.shown()[0].style, 36);
    EXPECT_EQ(OnDisk(dir).size(), 7);

    const struct {
        const char* name;
        QStringList selected;
        QStringList gone;
        QStringList refused;  // named in the status bar with the server's reply
    } cases[] = {
        {"a file", {s("one.txt")}, {s("one.txt")}, {}},
        {"an empty folder", {s("empty")}, {s("empty")}, {}},
        {"a folder with files", {s("full")}, {}, {s("full")}},
        {"a file taken for a folder", {s("zero")}, {s("zero")}, {}},
        {"a mix", {s("two.txt"), s("full"), s("empty2")}, {s("two.txt"), s("empty2")}, {s("full")}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QStringList expected = OnDisk(dir);
        for (const QString& g : c.gone) expected.removeAll(g);
        Select(list, c.selected);
        boxes.answerWith({6});
        Access::Delete(*w);
        EXPECT_EQ(OnDisk(dir), expected);
        ASSERT_TRUE(WaitFor([&] { return Rows(list) == expected; }));
        const QString text = w->PanelText(s("TEXT"));
        for (const QString& r : c.refused)
            EXPECT_TRUE(text.contains(s("'") + r + s("' not deleted: 550 "))) << text.toStdString();
        if (c.refused.isEmpty()) EXPECT_FALSE(text.contains(s("not deleted"))) << text.toStdString();
    }

    // Every selected row gets its command, even while the list changes
    // under the first one.
    WriteFile(FtpOnDisk(dir + s("/a.txt")), "a");
    QDir().mkpath(FtpOnDisk(dir + s("/b")));
    w->FTPViewRefresh(QString());
    Select(list, {s("a.txt"), s("b")});
    boxes.answerWith({6});
    bool meddled = false;
    QMetaObject::Connection hook =
        QObject::connect(w->oMail, &cMail::ShowState, w, [&](const QString& text, qint64, qint64, int, bool) {
            if (meddled || !text.startsWith(s("DELE"))) return;
            meddled = true;
            list.Clear();
            w->FTPViewRefresh(QString());  // runs after the command
        });
    Access::Delete(*w);
    QObject::disconnect(hook);
    EXPECT_TRUE(meddled);
    EXPECT_EQ(OnDisk(dir), (QStringList{s("full"), s("keep.txt")}));
    ASSERT_TRUE(WaitFor([&] { return Rows(list) == (QStringList{s("full"), s("keep.txt")}); }));

    // Nothing selected: the question, then only a refresh.
    WriteFile(FtpOnDisk(dir + s("/late.txt")), "l");
    list.SelectAll(false);
    Access::Delete(*w);
    ASSERT_TRUE(WaitFor([&] { return Rows(list).contains(s("late.txt")); }));
    EXPECT_EQ(OnDisk(dir).size(), 3);
}

// Many files go to the server a few dozen to an exchange: files the server
// refuses anywhere in the run (here two gone from the disk after the
// listing, one in the first exchange and one in a later one) are named in
// order and kept in view; every other file is deleted.
TEST_F(FtpCommandsTest, DeleteManyFilesNamesEachRefusalInOrder) {
    const QString dir = testsupport::FreshFtpFolder(s("many"));
    QStringList names;
    for (int i = 0; i < 150; ++i) names << s("f%1.txt").arg(i, 3, 10, QLatin1Char('0'));
    for (const QString& n : names) WriteFile(FtpOnDisk(dir + s("/") + n), "x");
    QDir().mkpath(FtpOnDisk(dir + s("/sub")));
    WriteFile(FtpOnDisk(dir + s("/sub/inner")), "i");
    fMail* w = Viewer(dir);
    ASSERT_NE(w, nullptr);
    ListView& list = *w->ListViewFiles;
    ASSERT_EQ(list.Count(), 151);
    list.SelectAll(true);
    const QStringList gone = {s("f003.txt"), s("f100.txt")};
    for (const QString& g : gone) ASSERT_TRUE(QFile::remove(FtpOnDisk(dir + s("/") + g)));
    QStringList deleReports;
    QMetaObject::Connection hook =
        QObject::connect(w->oMail, &cMail::ShowState, w, [&](const QString& text, qint64, qint64, int, bool) {
            if (text.startsWith(s("DELE"))) deleReports << text;
        });
    boxes.answerWith({6});
    Access::Delete(*w);
    QObject::disconnect(hook);

    EXPECT_EQ(OnDisk(dir), QStringList{s("sub")});  // the folder has a file: refused
    EXPECT_EQ(deleReports.size(), 150);  // the server's reply to each file, none lost in a run
    ASSERT_TRUE(WaitFor([&] { return Rows(list) == (QStringList{s("sub")}); }));
    const QStringList parts = w->PanelText(s("TEXT")).split(s("; "));
    ASSERT_EQ(parts.size(), 3) << parts.join(s("; ")).toStdString();
    EXPECT_TRUE(parts[0].startsWith(s("'f003.txt' not deleted: 550 "))) << parts[0].toStdString();
    EXPECT_TRUE(parts[1].startsWith(s("'f100.txt' not deleted: 550 "))) << parts[1].toStdString();
    EXPECT_TRUE(parts[2].startsWith(s("'sub' not deleted: 550 "))) << parts[2].toStdString();
}

TEST_F(FtpCommandsTest, RenameInTheTree) {
    const QString dir = testsupport::FreshFtpFolder(s("ren"));
    QDir().mkpath(FtpOnDisk(dir + s("/sub")));
    QDir().mkpath(FtpOnDisk(dir + s("/other")));
    WriteFile(FtpOnDisk(dir + s("/sub/sub")), "named like its folder");
    fMail* w = Viewer(dir);
    ASSERT_NE(w, nullptr);
    TreeView& tree = *w->TreeViewDirectories;
    QTreeWidget* view = tree.Widget();

    // The root cannot be renamed.
    tree.SetSelectedItem(tree.Find(dir));
    tree.setFocus();
    Access::RenameStart(*w);
    EXPECT_FALSE(tree.IsEditingLabel());
    EXPECT_FALSE(Access::LabelEditAllowed(*w));

    // An edit not started by the Rename command is refused.
    tree.SetSelectedItem(tree.Find(dir + s("/sub")));
    EXPECT_FALSE(tree.StartLabelEdit());

    // Escape and an empty label send nothing.
    for (const auto& [label, key] : {std::pair{s("zzz"), Qt::Key_Escape}, std::pair{QString(), Qt::Key_Return}}) {
        tree.SetSelectedItem(tree.Find(dir + s("/sub")));
        tree.setFocus();
        Access::RenameStart(*w);
        ASSERT_TRUE(tree.IsEditingLabel());
        ASSERT_TRUE(TypeLabel(view, label, key));
        EXPECT_FALSE(Access::LabelEditAllowed(*w));
        EXPECT_EQ(tree.Find(dir + s("/sub")).Text(), s("sub"));
        EXPECT_EQ(OnDisk(dir), (QStringList{s("other"), s("sub")}));
    }

    // A rename the server refuses puts the old label back.
    tree.SetSelectedItem(tree.Find(dir + s("/other")));
    tree.setFocus();
    Access::RenameStart(*w);
    ASSERT_TRUE(tree.IsEditingLabel());
    QDir(FtpOnDisk(dir + s("/other"))).removeRecursively();
    ASSERT_TRUE(TypeLabel(view, s("renamed"), Qt::Key_Return));
    EXPECT_EQ(tree.Find(dir + s("/other")).Text(), s("other"));

    // A real rename: only the last part changes; the tree is listed again.
    tree.SetSelectedItem(tree.Find(dir + s("/sub")));
    tree.setFocus();
    Access::RenameStart(*w);
    ASSERT_TRUE(TypeLabel(view, s("sub2"), Qt::Key_Return));
    EXPECT_TRUE(QFileInfo(FtpOnDisk(dir + s("/sub2/sub"))).isFile());
    ASSERT_TRUE(WaitFor([&] { return tree.Find(dir + s("/sub2")).IsValid() && !tree.Find(dir + s("/sub")).IsValid(); }));
}

TEST_F(FtpCommandsTest, RenameInTheList) {
    const QString dir = testsupport::FreshFtpFolder(s("lst"));
    QDir().mkpath(FtpOnDisk(dir + s("/sub")));
    WriteFile(FtpOnDisk(dir + s("/sub/sub")), "named like its folder");
    WriteFile(FtpOnDisk(dir + s("/sub/x.txt")), "x");
    fMail* w = Viewer(dir);
    ASSERT_NE(w, nullptr);
    TreeView& tree = *w->TreeViewDirectories;
    ListView& list = *w->ListViewFiles;
    QTreeWidget* view = list.Widget();
    auto openSub = [&] {
        QTest::mouseClick(tree.Widget()->viewport(), Qt::LeftButton, {}, tree.NodeRect(tree.Find(dir + s("/sub"))).center());
        return WaitFor([&] { return list.Count() == 2; });
    };
    ASSERT_TRUE(openSub());
    auto startOn = [&](const QString& text) {
        Select(list, {text});
        list.setFocus();
        Access::RenameStart(*w);
        return list.IsEditingLabel();
    };

    // An edit not started by the Rename command is refused.
    Select(list, {s("sub")});
    EXPECT_FALSE(list.StartLabelEdit());

    // Escape, an empty and an unchanged label send nothing.
    for (const auto& [label, key] : {std::pair{s("zzz"), Qt::Key_Escape}, std::pair{QString(), Qt::Key_Return},
                                     std::pair{s("sub"), Qt::Key_Return}}) {
        ASSERT_TRUE(startOn(s("sub")));
        ASSERT_TRUE(TypeLabel(view, label, key));
        EXPECT_FALSE(Access::LabelEditAllowed(*w));
        EXPECT_EQ(RowOf(list, s("sub")) > 0, true);
        EXPECT_EQ(OnDisk(dir + s("/sub")), (QStringList{s("sub"), s("x.txt")}));
    }

    // A refused rename puts the old label and key back.
    ASSERT_TRUE(startOn(s("x.txt")));
    QFile::remove(FtpOnDisk(dir + s("/sub/x.txt")));
    ASSERT_TRUE(TypeLabel(view, s("y.txt"), Qt::Key_Return));
    ASSERT_GT(RowOf(list, s("x.txt")), 0);
    EXPECT_EQ(list.Item(RowOf(list, s("x.txt"))).Key(), dir + s("/sub/x.txt"));

    // The file named like its folder: only the last part changes.
    ASSERT_TRUE(startOn(s("sub")));
    ASSERT_TRUE(TypeLabel(view, s("renamed"), Qt::Key_Return));
    EXPECT_EQ(OnDisk(dir + s("/sub")), QStringList{s("renamed")});
    ASSERT_GT(RowOf(list, s("renamed")), 0);
    EXPECT_EQ(list.Item(RowOf(list, s("renamed"))).Key(), dir + s("/sub/renamed"));
    EXPECT_FALSE(Access::LabelEditAllowed(*w));

    // The cache keeps the old name until the next refresh.
    QTest::mouseClick(tree.Widget()->viewport(), Qt::LeftButton, {}, tree.NodeRect(tree.Find(dir)).center());
    ASSERT_TRUE(openSub());
    EXPECT_GT(RowOf(list, s("sub")), 0);
    EXPECT_TRUE(boxes.shown().empty());
}

TEST_F(FtpCommandsTest, NewFolderGoesIntoTheFolderShown) {
    const QString dir = testsupport::FreshFtpFolder(s("mk"));
    QDir().mkpath(FtpOnDisk(dir + s("/docs/deeper")));
    fMail* w = Viewer(dir);
    ASSERT_NE(w, nullptr);
    TreeView& tree = *w->TreeViewDirectories;
    ListView& list = *w->ListViewFiles;
    auto open = [&](const QString& key) {
        QTest::mouseClick(tree.Widget()->viewport(), Qt::LeftButton, {}, tree.NodeRect(tree.Find(key)).center());
        return WaitFor([&] { return w->lblFolderCaption->text() == key; });
    };
    ASSERT_TRUE(open(dir + s("/docs")));
    ASSERT_TRUE(open(dir + s("/docs/deeper")));
    const QString shown = dir + s("/docs/deeper");

    const struct {
        const char* typed;
        Qt::Key key;
        const char* made;  // null: nothing made
        bool refused;      // the server's refusal in the status bar
    } cases[] = {
        {"made here", Qt::Key_Return, "made here", false},
        {"escaped", Qt::Key_Escape, nullptr, false},
        {"", Qt::Key_Return, nullptr, false},
        {"  blanks kept ", Qt::Key_Return, "  blanks kept ", false},
        {"תיקייה", Qt::Key_Return, "תיקייה", false},  // UTF-8 on the server's disk
        {"made here", Qt::Key_Return, nullptr, true},  // there already
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        const QStringList before = OnDisk(shown);
        auto ran = testsupport::WhenShown([] { return QApplication::activeModalWidget(); }, [&](QWidget* d) {
            auto* prompt = qobject_cast<fGetFile*>(d);
            ASSERT_NE(prompt, nullptr);
            EXPECT_EQ(prompt->windowTitle(), s("Create New Folder"));
            EXPECT_EQ(prompt->lblPrompt->text(), s("Enter a New Folder Name"));
            EXPECT_FALSE(prompt->btnBrowse->isVisible());
            // Typed key by key, each with its text (letters beyond ASCII too).
            for (QChar ch : s(c.typed))
                QTest::sendKeyEvent(QTest::Click, prompt->txtReturnString, Qt::Key_unknown, QString(ch), Qt::NoModifier);
            QTest::keyClick(prompt->txtReturnString, c.key);
        });
        Access::NewFolder(*w);
        EXPECT_TRUE(*ran);
        QStringList after = before;
        if (c.made) after << s(c.made);
        after.sort();
        EXPECT_EQ(OnDisk(shown), after);
        EXPECT_EQ(OnDisk(dir), (QStringList{s("docs")}));
        // The folder it was made in is listed again, with it.
        ASSERT_TRUE(WaitFor([&] { return Rows(list) == after; }));
        EXPECT_EQ(w->lblFolderCaption->text(), shown);
        EXPECT_EQ(w->lblFilesCaption->text(), s(" Content of ") + shown);
        EXPECT_EQ(tree.SelectedItem().Key(), shown);
        if (c.made) EXPECT_TRUE(tree.Find(shown + s("/") + s(c.made)).IsValid());
        const QString text = w->PanelText(s("TEXT"));
        if (c.refused)
            EXPECT_TRUE(text.startsWith(s("'") + s(c.typed) + s("' not created: 550 "))) << text.toStdString();
        else
            EXPECT_FALSE(text.contains(s("not created"))) << text.toStdString();
    }
    EXPECT_TRUE(boxes.shown().empty());

    // Under the start folder "/": in the start folder before any folder is
    // opened, then in the folder opened; the paths sent have one "/".
    mainwindowtest::CloseAllMainWindows();
    QDir(FtpOnDisk(s("/at root"))).removeRecursively();
    fMail* atRoot = Viewer(s("/"));
    ASSERT_NE(atRoot, nullptr);
    QStringList sent;
    QObject::connect(atRoot->oMail, &cMail::ShowState, atRoot, [&](const QString& text, qint64, qint64, int, bool) {
        if (text.startsWith(s("MKD"))) sent << text;
    });
    auto typeName = [&](const QString& name) {
        return testsupport::WhenShown([] { return QApplication::activeModalWidget(); }, [name](QWidget* d) {
            auto* prompt = qobject_cast<fGetFile*>(d);
            ASSERT_NE(prompt, nullptr);
            QTest::keyClicks(prompt->txtReturnString, name);
            QTest::keyClick(prompt->txtReturnString, Qt::Key_Return);
        });
    };
    auto ran = typeName(s("at root"));
    Access::NewFolder(*atRoot);
    EXPECT_TRUE(*ran);
    EXPECT_TRUE(QFileInfo(FtpOnDisk(s("/at root"))).isDir());
    EXPECT_TRUE(WaitFor([&] { return atRoot->TreeViewDirectories->Find(s("/at root")).IsValid(); }));
    EXPECT_TRUE(WaitFor([&] { return Rows(*atRoot->ListViewFiles).contains(s("at root")); }));

    TreeView& rootTree = *atRoot->TreeViewDirectories;
    for (const QString& key : {dir, dir + s("/docs")}) {
        const TreeNode node = rootTree.Find(key);
        ASSERT_TRUE(node.IsValid()) << key.toStdString();
        node.EnsureVisible();
        QTest::mouseClick(rootTree.Widget()->viewport(), Qt::LeftButton, {}, rootTree.NodeRect(node).center());
        ASSERT_TRUE(WaitFor([&] { return atRoot->lblFolderCaption->text() == key; }));
    }
    ran = typeName(s("in docs"));
    Access::NewFolder(*atRoot);
    EXPECT_TRUE(*ran);
    EXPECT_TRUE(QFileInfo(FtpOnDisk(dir + s("/docs/in docs"))).isDir());
    EXPECT_TRUE(WaitFor([&] { return Rows(*atRoot->ListViewFiles) == (QStringList{s("deeper"), s("in docs")}); }));
    EXPECT_EQ(atRoot->lblFolderCaption->text(), dir + s("/docs"));
    ASSERT_EQ(sent.size(), 2);
    EXPECT_EQ(sent[0], s("MKD - \"/at root\" directory created."));
    EXPECT_EQ(sent[1], s("MKD - \"") + dir + s("/docs/in docs\" directory created."));
}

TEST_F(FtpCommandsTest, DownloadChecksTheFocusedRow) {
    const QString dir = testsupport::FreshFtpFolder(s("dl"));
    WriteFile(FtpOnDisk(dir + s("/file.txt")), "file");
    QDir().mkpath(FtpOnDisk(dir + s("/folder")));
    QTemporaryDir local;
    mMail::FTPInitFolder = dir;
    fMail* w = OpenMainWindow();
    ASSERT_NE(w, nullptr);
    const QString select = s("Select first file/s to download");

    // From a mail view.
    w->EMailFolderView(s("INBOX"));
    w->FTPReciveFiles(local.path(), false);
    // Before any listing.
    w->FTPViewer();
    w->FTPReciveFiles(local.path(), false);
    ASSERT_EQ(boxes.shown().size(), 2u);
    EXPECT_EQ(boxes.shown()[0].prompt, s("Show FTP Viewer and then ") + select);
    EXPECT_EQ(boxes.shown()[0].style, 64);
    EXPECT_EQ(boxes.shown()[1].prompt, select);

    // A folder focused.
    w->FTPViewRefresh(QString());
    ListView& list = *w->ListViewFiles;
    Select(list, {s("folder")});
    w->FTPReciveFiles(local.path(), false);
    ASSERT_EQ(boxes.shown().size(), 3u);
    EXPECT_EQ(boxes.shown()[2].prompt, select);
    EXPECT_EQ(w->ModuleStatus, 1);
    EXPECT_TRUE(TransferWindows().isEmpty());

    // A row the cache does not know (renamed in the list) counts by its icon.
    ListItem renamed = list.Item(RowOf(list, s("file.txt")));
    renamed.SetKey(dir + s("/renamed.txt"));
    Select(list, {s("file.txt")});
    w->FTPReciveFiles(local.path(), false);
    ASSERT_EQ(TransferWindows().size(), 1);
    EXPECT_EQ(w->ModuleStatus, 3);
    ASSERT_TRUE(WaitFor(NoTransferLeft, std::chrono::seconds(30)));
    renamed.SetKey(dir + s("/file.txt"));

    // A file focused and a folder also selected: both queued, the folder
    // named as failed.
    Select(list, {s("folder"), s("file.txt")});
    ASSERT_EQ(list.SelectedItem().Text(), s("file.txt"));
    w->FTPReciveFiles(local.path() + s("/"), false);
    ASSERT_EQ(TransferWindows().size(), 1);
    QStringList queued;
    for (const auto& f : TransferWindows()[0]->Files()) queued << f.remote;
    queued.sort();
    EXPECT_EQ(queued, (QStringList{dir + s("/file.txt"), dir + s("/folder")}));
    ASSERT_TRUE(WaitFor(NoTransferLeft, std::chrono::seconds(30)));
    EXPECT_EQ(testsupport::ReadFile(local.filePath(s("file.txt"))), QByteArray("file"));
    EXPECT_TRUE(boxes.shown().back().prompt.contains(dir + s("/folder")));

    // With a target to ask for: the receive window, and ModuleStatus 3.
    ASSERT_TRUE(WaitFor([&] { return RowOf(list, s("file.txt")) > 0; }));  // listed again after the transfer
    Select(list, {s("file.txt")});
    w->ModuleStatus = 1;
    w->FTPReciveFiles(mMail::DownloadFolder, true);
    ASSERT_NE(fFTPRecive::Existing(), nullptr);
    EXPECT_TRUE(fFTPRecive::Existing()->isVisible());
    EXPECT_EQ(w->ModuleStatus, 3);
}

TEST_F(FtpCommandsTest, CommandsDuringAListingAreIgnored) {
    const QString dir = testsupport::FreshFtpFolder(s("busy"));
    WriteFile(FtpOnDisk(dir + s("/f.txt")), "f");
    QDir().mkpath(FtpOnDisk(dir + s("/d")));
    fMail* w = Viewer(dir);
    ASSERT_NE(w, nullptr);
    Select(*w->ListViewFiles, {s("f.txt")});
    const int modeBefore = w->ModuleStatus;

    bool injected = false;
    QObject::connect(w->oMail, &cMail::ShowState, w, [&](const QString& text, qint64, qint64, int, bool) {
        if (injected || !text.startsWith(s("LIST"))) return;
        injected = true;
        ASSERT_TRUE(Access::ViewerBusy(*w));
        Access::Delete(*w);
        Access::NewFolder(*w);
        Access::Send(*w);
        w->FTPReciveFiles(s("/tmp/"), false);
        w->FTPReciveFiles(s("/tmp/"), true);
        w->TreeViewDirectories->setFocus();
        Access::RenameStart(*w);
    });
    QTest::mouseClick(w->TreeViewDirectories->Widget()->viewport(), Qt::LeftButton, {},
                      w->TreeViewDirectories->NodeRect(w->TreeViewDirectories->Find(dir + s("/d"))).center());
    ASSERT_TRUE(injected);
    EXPECT_TRUE(boxes.shown().empty());
    EXPECT_EQ(fFTPSend::Existing(), nullptr);
    EXPECT_EQ(fFTPRecive::Existing(), nullptr);
    EXPECT_TRUE(TransferWindows().isEmpty());
    EXPECT_FALSE(w->TreeViewDirectories->IsEditingLabel());
    EXPECT_EQ(w->ModuleStatus, modeBefore);
    EXPECT_EQ(OnDisk(dir), (QStringList{s("d"), s("f.txt")}));
}
