// Deleting messages from the main window: locally, into Deleted Items or for
// good, and on a real Dovecot server, where a row's stored number may no
// longer name its message.

#include "MainWindowFixture.h"

#include "AtomicFile.h"
#include "DeleteSendAccess.h"
#include "FolderCallStops.h"

#include "ListRows.h"
#include "ListView.h"
#include "MailboxHelpers.h"
#include "RichTextBox.h"
#include "Servers.h"
#include "StatusBar.h"
#include "TestSupport.h"
#include "UtilsMdl.h"
#include "WindowDriver.h"
#include "cMessage.h"
#include "mMailStore.h"

#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QProcess>
#include <QTimer>
#include <QTreeWidget>

#include <csignal>


using namespace mainwindowtest;
using A = fMailDeleteTestAccess;
using testsupport::MsgBoxRecorder;
using testsupport::ReadFile;
using testsupport::WriteFile;

namespace {

constexpr int kYes = 6;
constexpr int kNo = 7;
constexpr int kCancel = 2;

const QString kSure = QStringLiteral("Are you sure you want to delete these files ?");
const QString kSureServer = QStringLiteral("Arw you sure you want to delete these messages from the Mail Server ?");
const QString kDeleted = QStringLiteral("Messages Was Deleted from the Mail Server!!!");

QStringList prompts(const MsgBoxRecorder& boxes) {
    QStringList out;
    for (const auto& b : boxes.shown()) out << b.prompt;
    return out;
}

QStringList filesIn(const QString& folder) { return QDir(folder).entryList(QDir::Files, QDir::Name); }

// Selects exactly the rows with these keys, as Ctrl+clicks do.
void selectKeys(ListView& list, const QStringList& keys) {
    list.SelectAll(false);
    for (int i = 1; i <= list.Count(); ++i)
        if (keys.contains(list.Item(i).Key())) {
            ASSERT_TRUE(testsupport::ClickListRow(list, i, Qt::ControlModifier));
        }
}

}  // namespace

// ---- Local delete -------------------------------------------------------------------------

class LocalDeleteTest : public MainWindowTest {
protected:
    void SetUp() override {
        MainWindowTest::SetUp();
        mMail::MailUserName = QStringLiteral("bob");
        UtilsMdl::gSilent = true;
        w = OpenMainWindow();
        ASSERT_NE(w, nullptr);
    }
    void TearDown() override {
        UtilsMdl::gSilent = false;
        MainWindowTest::TearDown();
    }

    // Message i of the Inbox (dated i minutes on): its header file, and with
    // content its content file and companions, ".Htm" copy included.
    QString store(int i, bool content = true) {
        const QString stamp = QStringLiteral("170120261%1").arg(i, 2, 10, QLatin1Char('0')) + QStringLiteral("000");
        const QString header = mMail::InboxFolder + QStringLiteral("INBX_H_bob_") + stamp + QLatin1Char('_') +
                               QString::number(i) + QStringLiteral(".822");
        const QString block = QStringLiteral("From: ann@x.test\r\nSubject: M%1\r\nDate: Sat, 17 Jan 2026 1%2:00:00 +0000\r\n")
                                  .arg(i)
                                  .arg(i, 2, 10, QLatin1Char('0'));
        EXPECT_TRUE(mMail::EMailInboxHeaderWrite(header, block, 100));
        const QString key = mMail::EMailHeaderFileName(header, 2);
        if (content) {
            WriteFile(key, block.toLatin1() + "\r\nBody " + QByteArray::number(i) + "\r\n");
            WriteFile(mMail::EMailCompanionFileName(key, mMail::kAttExtension), "");
            WriteFile(mMail::EMailCompanionFileName(key, mMail::kRtfExtension), "{\\rtf1 Body}");
            WriteFile(mMail::EMailCompanionFileName(key, mMail::kHtmExtension), "<p>Body</p>");
        }
        return key;
    }
    QString subjectOf(int index) const { return w->ListViewMessages->Item(index).SubItem(2); }

    fMail* w = nullptr;
};

// One selected message in each situation: the files that move into Deleted
// Items, those deleted for good, and what stays.
TEST_F(LocalDeleteTest, EachFileOfTheMessageMovesOrGoes) {
    struct Case {
        const char* name;
        bool content;
        bool permanent;
        bool fromDeletedItems;  // the message lies in Deleted Items and is deleted there
        bool nameTaken;         // Deleted Items holds a message of the same names
        QStringList deletedAfter;  // names in Deleted Items afterwards ("*" : the new stamp)
    };
    const QString base = QStringLiteral("INBXbob17012026105000_5");
    const QString header = QStringLiteral("INBX_H_bob_17012026105000_5.822");
    const QStringList all = {base + ".822", base + ".Att", base + ".RTF", header};
    const Case cases[] = {
        {"header only", false, false, false, false, {header}},
        {"with companions", true, false, false, false, all},
        {"permanent", true, true, false, false, {}},
        {"inside Deleted Items", true, false, true, false, {base + ".Htm"}},
        {"name taken", true, false, false, true, {"*"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const QString& folder : {mMail::InboxFolder, mMail::DeletedFolder})
            for (const QString& f : filesIn(folder)) QFile::remove(folder + f);
        store(4);
        const QString key = store(5, c.content);
        store(6);
        QByteArray takenBytes;
        if (c.nameTaken) {
            for (const QString& name : all) WriteFile(mMail::DeletedFolder + name, "older " + name.toLatin1());
            takenBytes = ReadFile(key);
        }
        if (c.fromDeletedItems) {
            for (const QString& name : filesIn(mMail::InboxFolder))
                if (name.contains(QLatin1String("_5"))) QFile::rename(mMail::InboxFolder + name, mMail::DeletedFolder + name);
            w->EMailFolderView(QStringLiteral("DELETED"));
        } else {
            w->EMailFolderView(QStringLiteral("INBOX"));
        }
        ListItem row = w->ListViewMessages->Find(c.fromDeletedItems ? mMail::DeletedFolder + QFileInfo(key).fileName() : key);
        ASSERT_TRUE(row.IsValid());
        selectKeys(*w->ListViewMessages, {row.Key()});

        MsgBoxRecorder boxes;
        boxes.answerWith({kYes});
        if (c.permanent) A::Delete(*w, true);
        else ASSERT_TRUE(testsupport::PickMenuAction(w, QStringLiteral("mnuFileDeleteFiles")));
        EXPECT_EQ(prompts(boxes), QStringList({kSure}));
        EXPECT_FALSE(w->ListViewMessages->Find(row.Key()).IsValid());

        // The ".Htm" copy stays where it was; nothing else of the message does.
        const QString from = c.fromDeletedItems ? mMail::DeletedFolder : mMail::InboxFolder;
        QStringList left;
        for (const QString& f : filesIn(from))
            if (f.contains(QLatin1String("_5"))) left << f;
        EXPECT_EQ(left, c.content ? QStringList({base + ".Htm"}) : QStringList()) << left.join(' ').toStdString();

        QStringList deleted = filesIn(mMail::DeletedFolder);
        if (c.nameTaken) {
            // The old ones stay as they were; the message moved whole under
            // the next free stamp.
            for (const QString& name : all) {
                EXPECT_TRUE(deleted.contains(name)) << name.toStdString();
                EXPECT_EQ(ReadFile(mMail::DeletedFolder + name), "older " + name.toLatin1());
            }
            EXPECT_EQ(ReadFile(mMail::DeletedFolder + QStringLiteral("INBXbob17012026105001_5.822")), takenBytes);
            EXPECT_TRUE(deleted.contains(QStringLiteral("INBX_H_bob_17012026105001_5.822")));
            EXPECT_EQ(deleted.size(), 8);
        } else {
            QStringList expected = c.deletedAfter;
            expected.sort();
            EXPECT_EQ(deleted, expected);
        }
        // Deleted Items listed only this message; the Inbox two more.
        const int rowsLeft = c.fromDeletedItems ? 0 : 2;
        EXPECT_EQ(w->ListViewMessages->Count(), rowsLeft);
        EXPECT_EQ(w->PanelText(QStringLiteral("ITEMS")), QStringLiteral("%1 Items").arg(rowsLeft));
    }
}

// Rows 4, 5 and 9 of ten go, from the last up; row 3 is then selected and
// previewed. After the first row goes, the new first row is. No deletes
// nothing.
TEST_F(LocalDeleteTest, SelectedRowsGoAndTheRowAboveIsPreviewed) {
    QStringList keys;
    for (int i = 1; i <= 10; ++i) keys << store(i);
    w->EMailFolderView(QStringLiteral("INBOX"));
    ASSERT_EQ(w->ListViewMessages->Count(), 10);
    QStringList order = testsupport::RowKeys(*w->ListViewMessages);
    selectKeys(*w->ListViewMessages, {order.at(3), order.at(4), order.at(8)});

    {
        MsgBoxRecorder boxes;
        boxes.answerWith({kNo});
        ASSERT_TRUE(testsupport::PickMenuAction(w, QStringLiteral("mnuFileDeleteFiles")));
        EXPECT_EQ(w->ListViewMessages->Count(), 10);
        EXPECT_EQ(filesIn(mMail::DeletedFolder), QStringList());
    }

    MsgBoxRecorder boxes;
    boxes.answerWith({kYes});
    ASSERT_TRUE(testsupport::PickMenuAction(w, QStringLiteral("mnuFileDeleteFiles")));
    QStringList expected = order;
    expected.removeAt(8);
    expected.removeAt(4);
    expected.removeAt(3);
    EXPECT_EQ(testsupport::RowKeys(*w->ListViewMessages), expected);
    EXPECT_EQ(testsupport::RowKeys(*w->ListViewMessages, true), QStringList({order.at(2)}));
    EXPECT_EQ(A::ListIndex(*w), 3);
    EXPECT_EQ(A::PreviewedKey(*w), order.at(2));
    EXPECT_EQ(w->lblBodySubject->text(), subjectOf(3));
    EXPECT_EQ(w->PanelText(QStringLiteral("ITEMS")), QStringLiteral("7 Items"));
    EXPECT_EQ(filesIn(mMail::DeletedFolder).size(), 12);

    selectKeys(*w->ListViewMessages, {expected.at(0)});
    ASSERT_TRUE(testsupport::PickMenuAction(w, QStringLiteral("mnuFileDeleteFiles")));
    EXPECT_EQ(testsupport::RowKeys(*w->ListViewMessages, true), QStringList({expected.at(1)}));
    EXPECT_EQ(A::PreviewedKey(*w), expected.at(1));
    EXPECT_EQ(w->PanelText(QStringLiteral("ITEMS")), QStringLiteral("6 Items"));
}

// A file that cannot be moved ends the delete where it stood: logged, the
// rows not yet handled stay, the count is not touched.
TEST_F(LocalDeleteTest, AFileThatCannotMoveEndsTheDelete) {
    for (int i = 1; i <= 3; ++i) store(i);
    w->EMailFolderView(QStringLiteral("INBOX"));
    const QString items = w->PanelText(QStringLiteral("ITEMS"));
    mMail::DeletedFolder = folder().path() + QStringLiteral("/NoSuchFolder/");
    w->ListViewMessages->SelectAll(true);
    MsgBoxRecorder boxes;
    boxes.answerWith({kYes});
    ASSERT_TRUE(testsupport::PickMenuAction(w, QStringLiteral("mnuFileDeleteFiles")));
    EXPECT_EQ(w->ListViewMessages->Count(), 3);
    EXPECT_EQ(w->PanelText(QStringLiteral("ITEMS")), items);
    EXPECT_EQ(filesIn(mMail::InboxFolder).size(), 15);
    const QByteArray log = ReadFile(folder().file(QStringLiteral("Errors.Txt")));
    EXPECT_TRUE(log.contains("EMailMessagesDelete")) << log.toStdString();
}

// ---- Delete on the server ---------------------------------------------------------------

namespace {

QByteArray serverMessage(int i) {
    return "From: alice@example.test\r\nTo: bob@example.test\r\nSubject: M" + QByteArray::number(i) +
           "\r\nDate: Thu, 17 Dec 2026 10:00:0" + QByteArray::number(i) + " +0000\r\nMessage-ID: <m" +
           QByteArray::number(i) + "@example.test>\r\n\r\nBody " + QByteArray::number(i) + "\r\n";
}

}  // namespace

class DeleteServerTest : public DovecotWindowTest {
protected:
    void SetUp() override {
        DovecotWindowTest::SetUp();
        if (HasFatalFailure()) return;
        // Five messages received: header files only, rows greyed as on the server.
        for (int i = 1; i <= 5; ++i) server->deliver(QStringLiteral("bob"), serverMessage(i));
        testsupport::ModelessBoxes question;
        A::Receive(*w);
        question.answer(kNo);
        ASSERT_EQ(w->ListViewMessages->Count(), 5);
    }

    void removeOnServer(int i) {
        for (const char* sub : {"/new", "/cur"}) {
            QDir box(server->mailRoot() + QStringLiteral("/bob") + QLatin1String(sub));
            for (const QString& f : box.entryList(QDir::Files))
                if (ReadFile(box.filePath(f)).contains("Subject: M" + QByteArray::number(i) + "\r\n")) box.remove(f);
        }
    }
    QStringList serverSubjects() const {
        return testsupport::MailboxSubjects(mMail::MailServerAddres, QStringLiteral("bob"), QStringLiteral("bobs pass"));
    }
    static QStringList subjects(std::initializer_list<int> numbers) {
        QStringList out;
        for (int n : numbers) out << QStringLiteral("M%1").arg(n);
        return out;
    }
    ListItem row(int i) const {
        for (int r = 1; r <= w->ListViewMessages->Count(); ++r)
            if (w->ListViewMessages->Item(r).SubItem(2) == QStringLiteral("M%1").arg(i)) return w->ListViewMessages->Item(r);
        return ListItem();
    }
    QString headerOf(int i) const { return mMail::EMailHeaderFileName(row(i).Key(), 1); }
    // Which of the five are marked as still on the server, and greyed.
    QList<int> onServer() const {
        QList<int> out;
        for (int i = 1; i <= 5; ++i) {
            const bool marked = mMail::EMailIsOnServer(headerOf(i));
            EXPECT_EQ(row(i).Ghosted(), marked) << i;
            if (marked) out << i;
        }
        return out;
    }
    void select(std::initializer_list<int> numbers) {
        QStringList keys;
        for (int n : numbers) keys << row(n).Key();
        selectKeys(*w->ListViewMessages, keys);
    }
    QString text() const { return w->PanelText(QStringLiteral("TEXT")); }
    static QString notDownloaded(int i) {
        return QStringLiteral("This message not yet completly download.\r\n'M%1'\r\nDo you want to delete it anyway ?").arg(i);
    }
};

// The question for rows without content: No skips the first, Yes deletes the
// second and asks no more. Marks follow the accepted QUIT.
TEST_F(DeleteServerTest, NoThenYesOnRowsWithoutContentAsksTwice) {
    select({1, 2, 3});
    MsgBoxRecorder boxes;
    boxes.answerWith({kYes, kNo, kYes, 0});
    ASSERT_TRUE(testsupport::PickMenuAction(w, QStringLiteral("mnuToolsMessageServerDelete")));
    // The list shows the newest first: M3, M2, M1.
    EXPECT_EQ(prompts(boxes), QStringList({kSureServer, notDownloaded(3), notDownloaded(2), kDeleted}));
    EXPECT_EQ(boxes.shown().at(2).style, 35);
    EXPECT_EQ(serverSubjects(), subjects({3, 4, 5}));
    EXPECT_EQ(onServer(), QList<int>({3, 4, 5}));
    EXPECT_FALSE(text().startsWith(QStringLiteral("Can't"))) << text().toStdString();
    EXPECT_FALSE(w->TimerAutoDisconnect->isActive());
    EXPECT_EQ(A::Hold(*w).Kind(), Pop3HoldKind::None);
}

// A download killed in the middle (kill -9 of the program fetching it) is
// never shown as complete: after the next listing the row is still not
// downloaded, the half-written file is gone, and the server delete asks
// before deleting the message.
TEST_F(DeleteServerTest, KilledDownloadIsNotShownAsCompleteAndTheDeleteAsks) {
    QByteArray big = "From: alice@example.test\r\nTo: bob@example.test\r\nSubject: M6\r\n"
                     "Date: Thu, 17 Dec 2026 10:00:06 +0000\r\nMessage-ID: <6@example.test>\r\n\r\n";
    while (big.size() < 24 * 1024 * 1024) big += QByteArray(78, 'z') + "\r\n";
    server->deliver(QStringLiteral("bob"), big);
    {
        testsupport::ModelessBoxes question;
        A::Receive(*w);
        question.answer(kNo);
    }
    ASSERT_TRUE(row(6).IsValid());
    const QString content = row(6).Key();
    const auto arrived = [&] {
        qint64 n = QFileInfo(content).size();
        for (const QFileInfo& f : QDir(mMail::InboxFolder).entryInfoList(QDir::Files | QDir::Hidden))
            if (AtomicFile::IsTemporaryName(f.fileName())) n += f.size();
        return n;
    };
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    child.setProcessEnvironment(env);
    child.start(QStringLiteral(ORV_FETCH_CHILD), {mMail::MailServerAddres, QStringLiteral("bob"),
                                                  QStringLiteral("bobs pass"), QStringLiteral("6"), content});
    ASSERT_TRUE(child.waitForStarted());
    ASSERT_TRUE(testsupport::WaitFor([&] { return arrived() >= 1024 * 1024 || child.state() == QProcess::NotRunning; },
                                     std::chrono::seconds(60)));
    ::kill(static_cast<pid_t>(child.processId()), SIGKILL);
    ASSERT_TRUE(child.waitForFinished());
    ASSERT_EQ(child.exitStatus(), QProcess::CrashExit);

    w->EMailFolderView(QStringLiteral("INBOX"));
    EXPECT_FALSE(QFileInfo::exists(content));
    EXPECT_EQ(arrived(), 0);
    ASSERT_TRUE(row(6).IsValid());
    EXPECT_TRUE(row(6).Bold());
    EXPECT_NE(row(6).SmallIcon(), QStringLiteral("MESSAGE_OPEN"));

    // The killed session's lock on the mailbox goes with its connection.
    ASSERT_TRUE(testsupport::WaitFor([&] { return serverSubjects().size() == 6; }));
    select({6});
    MsgBoxRecorder boxes;
    boxes.answerWith({kYes, kYes, 0});
    ASSERT_TRUE(testsupport::PickMenuAction(w, QStringLiteral("mnuToolsMessageServerDelete")));
    EXPECT_EQ(prompts(boxes), QStringList({kSureServer, notDownloaded(6), kDeleted}));
    EXPECT_EQ(serverSubjects(), subjects({1, 2, 3, 4, 5}));
}

// The download of M5 in another program, killed (kill -9) while it is held
// at the entry of its n-th call that changes the Inbox (its check that the
// folder can be written, then the download): the row shows as downloaded
// only when its content is the whole message; the listing clears what the
// kill left. Killed while it checks the folder, the row is not downloaded
// and the server delete asks before deleting the message.
TEST_F(DeleteServerTest, FetchKilledAtEachStepShowsOnlyAWholeMessageAsDownloaded) {
    const QString content = row(5).Key();
    const auto leftovers = [] {
        QStringList out;
        for (const QString& name : QDir(mMail::InboxFolder).entryList(QDir::Files | QDir::Hidden))
            if (AtomicFile::IsTemporaryName(name)) out << name;
        return out;
    };
    // Runs the download, killed at the entry of its step-th call that changes
    // the Inbox (never when step is 0); returns the calls it made up to there.
    const auto fetchKilledAt = [&](int step) {
        // The last session's hold on the mailbox has gone.
        EXPECT_TRUE(testsupport::WaitFor([&] { return serverSubjects().size() == 5; }));
        const testsupport::KilledRun run = testsupport::RunKilledAtCall(
            QStringLiteral(ORV_FETCH_CHILD),
            {mMail::MailServerAddres, QStringLiteral("bob"), QStringLiteral("bobs pass"), QStringLiteral("5"), content},
            {mMail::InboxFolder}, step);
        EXPECT_TRUE(run.ended);
        if (step == 0) EXPECT_TRUE(run.output.contains("done 0")) << run.output.constData();
        return run.calls;
    };

    // A download that is not killed shows its steps and the whole content.
    const QStringList all = fetchKilledAt(0);
    ASSERT_GE(all.size(), 3) << all.join(QLatin1Char('\n')).toStdString();
    const QByteArray whole = ReadFile(content);
    ASSERT_TRUE(whole.contains("Subject: M5"));
    QFile::remove(content);

    for (int step = 1; step <= all.size(); ++step) {
        SCOPED_TRACE("killed at " + all.at(step - 1).toStdString());
        fetchKilledAt(step);
        w->EMailFolderView(QStringLiteral("INBOX"));
        EXPECT_EQ(leftovers(), QStringList());
        ASSERT_TRUE(row(5).IsValid());
        const bool stored = QFileInfo::exists(content);
        EXPECT_EQ(row(5).SmallIcon() == QStringLiteral("MESSAGE_OPEN"), stored);
        EXPECT_EQ(row(5).Bold(), !stored);
        if (stored) {
            EXPECT_EQ(ReadFile(content), whole);
            QFile::remove(content);
        }
    }

    // Killed at the check's write: nothing looks downloaded, and the delete asks.
    const QStringList calls = fetchKilledAt(2);
    ASSERT_EQ(calls.size(), 2);
    EXPECT_TRUE(calls.last().startsWith(QLatin1String("write"))) << calls.last().toStdString();
    w->EMailFolderView(QStringLiteral("INBOX"));
    EXPECT_FALSE(QFileInfo::exists(content));
    EXPECT_TRUE(row(5).Bold());
    EXPECT_TRUE(testsupport::WaitFor([&] { return serverSubjects().size() == 5; }));
    select({5});
    MsgBoxRecorder boxes;
    boxes.answerWith({kYes, kNo, 0});
    ASSERT_TRUE(testsupport::PickMenuAction(w, QStringLiteral("mnuToolsMessageServerDelete")));
    EXPECT_EQ(prompts(boxes).mid(0, 2), QStringList({kSureServer, notDownloaded(5)}));
    EXPECT_EQ(serverSubjects(), subjects({1, 2, 3, 4, 5}));
}

// Cancel ends the run: the row asked about and the later ones stay; what was
// deleted before is committed. A Mark-as-Read row (its content file is its
// header file) asks as a row without content does.
TEST_F(DeleteServerTest, CancelEndsTheRunAndMarkAsReadRowsStillAsk) {
    // The rows are walked newest first: M3 (downloaded), M2 (Mark as Read), M1.
    WriteFile(row(3).Key(), serverMessage(3));
    ASSERT_TRUE(mMail::EMailMarkAsRead(row(2).Key()));
    select({1, 2, 3});
    MsgBoxRecorder boxes;
    boxes.answerWith({kYes, kCancel, 0});
    ASSERT_TRUE(testsupport::PickMenuAction(w, QStringLiteral("mnuToolsMessageServerDelete")));
    EXPECT_EQ(prompts(boxes), QStringList({kSureServer, notDownloaded(2), kDeleted}));
    EXPECT_EQ(serverSubjects(), subjects({1, 2, 4, 5}));
    EXPECT_EQ(onServer(), QList<int>({1, 2, 4, 5}));
}

// A stored number is checked before DELE: with M2 gone, M4's row (number 4)
// deletes M4, now number 3, and M5 stays; a message another client removed
// is not found and nothing else goes.
TEST_F(DeleteServerTest, ShiftedNumbersDeleteTheRowsOwnMessageOnly) {
    removeOnServer(2);
    WriteFile(row(4).Key(), serverMessage(4));
    WriteFile(row(2).Key(), serverMessage(2));
    {
        select({4});
        MsgBoxRecorder boxes;
        boxes.answerWith({kYes, 0});
        A::DeleteServer(*w, false);
        EXPECT_EQ(prompts(boxes), QStringList({kSureServer, kDeleted}));
        EXPECT_EQ(serverSubjects(), subjects({1, 3, 5}));
        EXPECT_EQ(onServer(), QList<int>({1, 2, 3, 5}));
    }
    select({2});
    MsgBoxRecorder boxes;
    boxes.answerWith({kYes, 0});
    A::DeleteServer(*w, false);
    EXPECT_EQ(prompts(boxes),
              QStringList({kSureServer, QStringLiteral("These messages were not deleted from the Mail Server:\r\n'M2'")}));
    EXPECT_EQ(text(), QStringLiteral("Can't Delete Message No. 2"));
    EXPECT_EQ(serverSubjects(), subjects({1, 3, 5}));
    EXPECT_EQ(onServer(), QList<int>({1, 2, 3, 5}));
}

// Another client changed the mailbox after the listing: M1, M4 and M5 were
// removed, M6 arrived. In a session opened before the change the server
// refuses to show the removed ones; in a new one the numbers have shifted
// (M2 and M3 are now 1 and 2). Either way the run goes on past the rows that
// are gone (the list shows M5 and M4 first), deletes M2 and M3 where they now
// are, deletes nothing else, and names the two it could not delete.
TEST_F(DeleteServerTest, AChangedMailboxDeletesEverySelectedMessageStillThere) {
    for (bool sessionOpenBefore : {true, false}) {
        SCOPED_TRACE(sessionOpenBefore ? "session opened before the change" : "new session");
        if (!sessionOpenBefore) {
            // The mailbox of the first case again: M1 to M5.
            for (const char* sub : {"/new", "/cur"}) {
                QDir box(server->mailRoot() + QStringLiteral("/bob") + QLatin1String(sub));
                for (const QString& f : box.entryList(QDir::Files)) box.remove(f);
            }
            for (int i = 1; i <= 5; ++i) server->deliver(QStringLiteral("bob"), serverMessage(i));
            for (int i = 1; i <= 5; ++i) mMail::EMailServerMarkSet(headerOf(i), mMail::MarkOnServer);
        }
        for (int i = 2; i <= 5; ++i) WriteFile(row(i).Key(), serverMessage(i));
        if (sessionOpenBefore) ASSERT_TRUE(A::Connect(*w));
        for (int gone : {1, 4, 5}) removeOnServer(gone);
        server->deliver(QStringLiteral("bob"), serverMessage(6));
        select({2, 3, 4, 5});
        MsgBoxRecorder boxes;
        boxes.answerWith({kYes, 0});
        A::DeleteServer(*w, false);
        EXPECT_EQ(prompts(boxes),
                  QStringList({kSureServer, QStringLiteral("These messages were not deleted from the Mail Server:\r\n'M5'\r\n'M4'")}));
        EXPECT_EQ(serverSubjects(), subjects({6}));
        EXPECT_EQ(onServer(), QList<int>({1, 4, 5}));
        EXPECT_FALSE(A::Hold(*w).IsHeld());
    }
}

// Rows that name no message on the server: Outbox and Sent Items rows (their
// "number" is read from the end of a name that holds none). The mailbox
// stays as it was and nothing claims a delete.
TEST_F(DeleteServerTest, RowsOfOtherFoldersChangeNothingOnTheServer) {
    struct Case {
        const char* folderKey;
        QString folder;
        const char* user;
    };
    const Case cases[] = {
        {"OUTBOX", mMail::OutboxFolder, "bob"},
        {"SENT_ITEMS", mMail::SentItemsFolder, "bob"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.user);
        const QString name = QStringLiteral("SENT") + QLatin1String(c.user) + QStringLiteral("17122026100000.822");
        WriteFile(c.folder + name, serverMessage(2));
        ASSERT_TRUE(mMail::EMailOutboxHeaderWrite(c.folder + name));
        w->EMailFolderView(QLatin1String(c.folderKey));
        ASSERT_GE(w->ListViewMessages->Count(), 1);
        w->ListViewMessages->SelectAll(true);
        MsgBoxRecorder boxes;
        boxes.answerWith({kYes, 0});
        A::DeleteServer(*w, false);
        EXPECT_EQ(prompts(boxes), QStringList({kSureServer}));
        EXPECT_EQ(serverSubjects(), subjects({1, 2, 3, 4, 5}));
        QFile::remove(c.folder + name);
    }
}

// Delete All removes every message and leaves the marks as they were.
TEST_F(DeleteServerTest, DeleteAllEmptiesTheMailbox) {
    MsgBoxRecorder boxes;
    boxes.answerWith({kYes, 0});
    ASSERT_TRUE(testsupport::PickMenuAction(w, QStringLiteral("mnuToolsMessageServerDeleteAll")));
    EXPECT_EQ(prompts(boxes), QStringList({kSureServer, kDeleted}));
    EXPECT_EQ(serverSubjects(), QStringList());
    EXPECT_EQ(onServer(), QList<int>({1, 2, 3, 4, 5}));
    EXPECT_FALSE(text().startsWith(QStringLiteral("Can't"))) << text().toStdString();
}
