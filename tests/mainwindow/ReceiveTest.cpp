// Receiving mail into the main window, previewing rows and fetching their
// content, against a real Dovecot on loopback.

#include "MainWindowFixture.h"

#include "AtomicFile.h"
#include "ListView.h"
#include "MailboxHelpers.h"
#include "MessageWindowFactory.h"
#include "MsgBoxWindow.h"
#include "RichTextBox.h"
#include "Servers.h"
#include "StatusBar.h"
#include "TestSupport.h"
#include "UtilsMdl.h"
#include "Vantor.h"
#include "cMessage.h"
#include "fProps.h"
#include "WindowDriver.h"
#include "mMailStore.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <QSet>
#include <QTimer>
#include <QTreeWidget>

#include <QScopeGuard>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <poll.h>
#include <sys/inotify.h>
#include <unistd.h>
#include <cstring>
#include <sys/mount.h>

using namespace mainwindowtest;
using testsupport::DovecotServer;
using A = fMailTestAccess;

namespace {

QByteArray message(const QByteArray& subject, int second, const QByteArray& body = "Hello\r\n") {
    return "From: alice@example.test\r\nTo: bob@example.test\r\nSubject: " + subject +
           "\r\nDate: Thu, 17 Dec 2026 10:00:" + QByteArray::number(second).rightJustified(2, '0') +
           " +0000\r\nMessage-ID: <" + subject + "@example.test>\r\n\r\n" + body;
}

}  // namespace

class ReceiveTest : public DovecotWindowTest {
protected:
    void deliver(const QByteArray& m) { server->deliver(QStringLiteral("bob"), m); }
    // Removes the maildir file of the message with that subject.
    void removeOnServer(const QByteArray& subject) {
        for (const char* sub : {"/new", "/cur"}) {
            QDir box(server->mailRoot() + QStringLiteral("/bob") + QLatin1String(sub));
            for (const QString& f : box.entryList(QDir::Files))
                if (testsupport::ReadFile(box.filePath(f)).contains("Subject: " + subject + "\r\n")) box.remove(f);
        }
    }
    // The message as the content file holds it: the line end before the
    // terminating "." belongs to the terminator.
    QByteArray maildirMessage(const QByteArray& subject) {
        QByteArray m = maildirFile(subject);
        if (m.endsWith("\r\n")) m.chop(2);
        return m;
    }
    QByteArray maildirFile(const QByteArray& subject) {
        for (const char* sub : {"/new", "/cur"}) {
            QDir box(server->mailRoot() + QStringLiteral("/bob") + QLatin1String(sub));
            for (const QString& f : box.entryList(QDir::Files)) {
                const QByteArray bytes = testsupport::ReadFile(box.filePath(f));
                if (bytes.contains("Subject: " + subject + "\r\n")) return bytes;
            }
        }
        return {};
    }
    // Subjects a new session sees.
    QStringList serverSubjects() {
        return testsupport::MailboxSubjects(mMail::MailServerAddres, QStringLiteral("bob"), QStringLiteral("bobs pass"));
    }
    QStringList headerFiles() const {
        return QDir(mMail::InboxFolder).entryList({QStringLiteral("INBX_H_*.822")}, QDir::Files, QDir::Name);
    }
    QString text() const { return w->PanelText(QStringLiteral("TEXT")); }
    ListItem rowWithSubject(const QString& subject) const {
        for (int i = 1; i <= w->ListViewMessages->Count(); ++i)
            if (w->ListViewMessages->Item(i).SubItem(2) == subject) return w->ListViewMessages->Item(i);
        return ListItem();
    }
    // A run on a disk that fills at the second message, a large one, with
    // `more` after it: the run ends there, with one log entry and no result
    // text, and only the first message is stored and listed. Returns what
    // the run added to the log.
    QByteArray receiveUntilTheDiskFills(const QList<QByteArray>& more) {
        deliver(message("Small", 1));
        deliver("From: alice@example.test\r\nSubject: Large\r\nX-Filler: " + QByteArray(16000, 'x') +
                "\r\nDate: Thu, 17 Dec 2026 10:00:02 +0000\r\n\r\nBody\r\n");
        for (const QByteArray& m : more) deliver(m);
        const QString log = folder().file(QStringLiteral("Errors.Txt"));
        const QByteArray before = testsupport::ReadFile(log);
        {
            testsupport::FileSizeLimit limit(8 * 1024 + before.size());
            A::Receive(*w);
        }
        const QByteArray added = testsupport::ReadFile(log).mid(before.size());
        EXPECT_EQ(added.count("EMailMessageAddHeadersToList"), 1) << added.constData();
        EXPECT_EQ(text(), QString());
        EXPECT_EQ(headerFiles().size(), 1);
        EXPECT_EQ(A::NewMessages(*w), 1);
        EXPECT_TRUE(rowWithSubject(QStringLiteral("Small")).IsValid());
        EXPECT_FALSE(rowWithSubject(QStringLiteral("Large")).IsValid());
        return added;
    }
    // Clicks a row of the message list as the user does.
    void clickRow(const ListItem& row, Qt::KeyboardModifiers mods = {}) {
        QTreeWidget* tree = w->ListViewMessages->Widget();
        row.EnsureVisible();
        QTreeWidgetItem* item = tree->topLevelItem(row.Index() - 1);
        const QRect r = tree->visualItemRect(item);
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, mods, r.center());
    }

};

// New messages come in as header files and bold, greyed rows; a second run
// stores nothing again; an empty mailbox asks nothing.
TEST_F(ReceiveTest, ReceivesNewHeadersOnceAndAsksAboutThem) {
    testsupport::ModelessBoxes boxes;
    A::Receive(*w);
    EXPECT_EQ(text(), QStringLiteral("No Messages to Download !"));
    EXPECT_TRUE(boxes.shown().empty());
    EXPECT_EQ(A::MailState(*w), 0);
    EXPECT_FALSE(w->Pop3().IsHeld());

    deliver(message("One", 1));
    deliver(message("Two", 2));
    deliver(message("Three", 3));
    A::Receive(*w);
    EXPECT_EQ(text(), QStringLiteral("3 Messages Downloaded Succsucfuly !"));
    ASSERT_EQ(headerFiles().size(), 3);
    ASSERT_EQ(w->ListViewMessages->Count(), 3);
    // Newest first after the sort.
    EXPECT_EQ(w->ListViewMessages->Item(1).SubItem(2), QStringLiteral("Three"));
    for (int i = 1; i <= 3; ++i) {
        const ListItem row = w->ListViewMessages->Item(i);
        EXPECT_TRUE(row.Bold());
        EXPECT_TRUE(row.Ghosted());
        EXPECT_TRUE(row.Tag().startsWith(QStringLiteral("FALSE;MSG:")));
        EXPECT_TRUE(mMail::EMailIsOnServer(mMail::EMailHeaderFileName(row.Key(), 1)));
    }
    ASSERT_EQ(boxes.shown().size(), 1u);
    EXPECT_EQ(boxes.shown()[0].prompt, QStringLiteral("You recive 3 new message. Do you want to read it now ?"));
    EXPECT_EQ(boxes.shown()[0].title, QStringLiteral("Fetch new message"));
    boxes.answer(7);

    A::Receive(*w);
    EXPECT_EQ(text(), QStringLiteral("No Messages to Download !"));
    EXPECT_EQ(headerFiles().size(), 3);
    EXPECT_EQ(w->ListViewMessages->Count(), 3);
    EXPECT_EQ(boxes.shown().size(), 1u);
    EXPECT_EQ(A::MailState(*w), 0);
    EXPECT_FALSE(w->Pop3().IsHeld());
}

// A message that is in the mailbox twice, next to itself or further on, is
// stored once in the run that reads it.
TEST_F(ReceiveTest, AMessageTwiceInTheMailboxIsStoredOnce) {
    testsupport::ModelessBoxes boxes;
    const QByteArray twice = message("Twice", 1);
    for (const QByteArray& m : {twice, twice, message("Other", 2), twice}) deliver(m);
    A::Receive(*w);
    EXPECT_EQ(text(), QStringLiteral("2 Messages Downloaded Succsucfuly !"));
    EXPECT_EQ(headerFiles().size(), 2);
    EXPECT_EQ(w->ListViewMessages->Count(), 2);
}

// Messages are known by their header, not by their number on the server.
TEST_F(ReceiveTest, NumbersThatShiftDoNotStoreAMessageAgain) {
    testsupport::ModelessBoxes boxes;
    for (int i = 0; i < 4; ++i) deliver(message(QByteArray(1, char('A' + i)), i));
    A::Receive(*w);
    ASSERT_EQ(headerFiles().size(), 4);
    boxes.answer(7);
    removeOnServer("B");
    A::Receive(*w);
    EXPECT_EQ(headerFiles().size(), 4);
    EXPECT_EQ(w->ListViewMessages->Count(), 4);
    EXPECT_EQ(boxes.shown().size(), 1u);

    // Two messages of one Date second: when the first leaves the server the
    // second takes its number, and is still stored under a name of its own.
    deliver(message("Same1", 30));
    A::Receive(*w);
    boxes.answer(7);
    ASSERT_EQ(headerFiles().size(), 5);
    removeOnServer("Same1");
    deliver(message("Same2", 30));
    // Same2 now has the number Same1 had.
    A::Receive(*w);
    EXPECT_EQ(headerFiles().size(), 6);
    EXPECT_TRUE(rowWithSubject(QStringLiteral("Same2")).IsValid());

    // Without Date and Received lines the stamp is the time of receipt, yet
    // the message is stored once.
    deliver("From: a@example.test\r\nSubject: Undated\r\n\r\nx\r\n");
    A::Receive(*w);
    A::Receive(*w);
    EXPECT_EQ(headerFiles().size(), 7);
}

// A click previews the row after the delay; a received row shows its header
// only, and nothing is fetched.
TEST_F(ReceiveTest, ClickPreviewsHeaderOnlyAndFetchesNothing) {
    testsupport::ModelessBoxes boxes;
    deliver(message("First", 1));
    deliver(message("Second", 2));
    A::Receive(*w);
    boxes.answer(7);
    ASSERT_EQ(w->ListViewMessages->Count(), 2);
    const ListItem second = rowWithSubject(QStringLiteral("First"));  // row 2 after the sort
    ASSERT_EQ(second.Index(), 2);
    A::ListIndex(*w) = 1;

    // The row at the list position: nothing.
    w->lblBodySubject->setText(QStringLiteral("untouched"));
    clickRow(w->ListViewMessages->Item(1));
    EXPECT_FALSE(w->TimerSpeedShow->isActive());

    // Ctrl-click moves the position without a preview.
    clickRow(second, Qt::ControlModifier);
    EXPECT_FALSE(w->TimerSpeedShow->isActive());
    EXPECT_EQ(A::ListIndex(*w), 2);

    // Two rows in quick succession: only the last is shown.
    clickRow(w->ListViewMessages->Item(1));
    clickRow(second);
    EXPECT_TRUE(w->TimerSpeedShow->isActive());
    EXPECT_EQ(w->lblBodySubject->text(), QStringLiteral("untouched"));
    ASSERT_TRUE(testsupport::WaitFor([&] { return w->lblBodySubject->text() == QStringLiteral("First"); }));
    EXPECT_EQ(w->lblBodyFrom->text(), second.Text());
    EXPECT_EQ(text(), QStringLiteral("PreView Message No. 1"));
    EXPECT_TRUE(second.Tag().startsWith(QStringLiteral("FALSE;")));
    EXPECT_FALSE(QFileInfo::exists(second.Key()));
    EXPECT_EQ(A::MailState(*w), 0);

    // Busy states other than idle: nothing happens.
    for (int state : {7, 1, 4, 3}) {
        A::MailState(*w) = state;
        w->lblBodySubject->setText(QStringLiteral("kept"));
        clickRow(w->ListViewMessages->Item(1));
        clickRow(second);
        QTest::qWait(0);
        w->TimerSpeedShow->stop();
        QMetaObject::invokeMethod(w->TimerSpeedShow, "timeout", Qt::DirectConnection);
        EXPECT_EQ(w->lblBodySubject->text(), QStringLiteral("kept")) << state;
        EXPECT_EQ(A::MailState(*w), state);
    }
    A::MailState(*w) = 0;
}

// Yes to the question fetches the newest message into its content file;
// with deletion on, the message leaves the server at the session's QUIT.
TEST_F(ReceiveTest, YesFetchesTheNewestAndDeleteWaitsForTheQuit) {
    testsupport::ModelessBoxes boxes;
    mMail::ServerDeleteMessageDefault = true;
    deliver(message("Old", 1));
    deliver(message("Newest", 2, "Body of the newest\r\n"));
    A::Receive(*w);
    ASSERT_NE(boxes.open(), nullptr);
    ASSERT_TRUE(boxes.answer(6));
    const ListItem row = rowWithSubject(QStringLiteral("Newest"));
    ASSERT_TRUE(row.IsValid());
    ASSERT_TRUE(testsupport::WaitFor([&] { return QFileInfo::exists(row.Key()) && !row.Bold(); }));
    EXPECT_EQ(testsupport::ReadFile(row.Key()), maildirMessage("Newest"));
    EXPECT_TRUE(QFileInfo::exists(mMail::EMailCompanionFileName(row.Key(), mMail::kRtfExtension)));
    EXPECT_EQ(row.SmallIcon(), QStringLiteral("MESSAGE_OPEN"));
    EXPECT_TRUE(w->txtBodyMessage->Text().contains(QStringLiteral("Body of the newest")));
    EXPECT_TRUE(row.Tag().startsWith(QStringLiteral("TRUE;")));
    EXPECT_EQ(A::MailState(*w), 0);
    // Deleted, but not yet committed: the mark stays until the QUIT.
    const QString header = mMail::EMailHeaderFileName(row.Key(), 1);
    EXPECT_TRUE(mMail::EMailIsOnServer(header));
    EXPECT_TRUE(row.Ghosted());

    // The third idle minute quits the session: now the mark changes.
    for (int i = 0; i < 3; ++i) A::IdleTick(*w);
    EXPECT_EQ(mMail::gFileSystem->GetFile(header).Attributes(), mMail::MarkNotOnServer);
    EXPECT_FALSE(row.Ghosted());
    EXPECT_EQ(serverSubjects(), QStringList{QStringLiteral("Old")});
    EXPECT_TRUE(windows.empty());

    // Opened again, a stored message goes to a message window.
    w->ListViewMessages->SetSelectedItem(row);
    A::ListIndex(*w) = row.Index();
    EXPECT_TRUE(A::Open(*w, true));
    ASSERT_EQ(windows.size(), 1u);
    EXPECT_EQ(windows[0].sMessageFileName, row.Key());
    EXPECT_FALSE(windows[0].bNew);
    EXPECT_FALSE(windows[0].bEdited);
    EXPECT_EQ(windows[0].sForward, QString());
}

// A row whose message number changed is fetched by its new number; one whose
// message is gone fetches and deletes nothing.
TEST_F(ReceiveTest, FetchChecksWhichMessageTheNumberNames) {
    testsupport::ModelessBoxes boxes;
    mMail::ServerDeleteMessageDefault = true;
    for (int i = 0; i < 5; ++i) deliver(message(QByteArray(1, char('A' + i)), i));
    A::Receive(*w);
    boxes.answer(7);
    removeOnServer("B");

    ListItem d = rowWithSubject(QStringLiteral("D"));
    ASSERT_TRUE(d.Tag().contains(QStringLiteral(";MSG:4;")));
    w->ListViewMessages->SetSelectedItem(d);
    d.SetSelected(true);
    A::ListIndex(*w) = d.Index();
    EXPECT_TRUE(A::Open(*w, true));
    ASSERT_TRUE(QFileInfo::exists(d.Key()));
    EXPECT_EQ(testsupport::ReadFile(d.Key()), maildirMessage("D"));
    EXPECT_TRUE(d.Tag().contains(QStringLiteral(";MSG:3;")));
    for (int i = 0; i < 3; ++i) A::IdleTick(*w);
    EXPECT_EQ(serverSubjects(), (QStringList{QStringLiteral("A"), QStringLiteral("C"), QStringLiteral("E")}));

    // E leaves the server behind the window's back.
    removeOnServer("E");
    const ListItem e = rowWithSubject(QStringLiteral("E"));
    w->ListViewMessages->SetSelectedItem(e);
    A::ListIndex(*w) = e.Index();
    const QByteArray logBefore = testsupport::ReadFile(folder().file(QStringLiteral("Errors.Txt")));
    EXPECT_TRUE(A::Open(*w, true));
    EXPECT_FALSE(QFileInfo::exists(e.Key()));
    EXPECT_TRUE(e.Bold());
    const QByteArray logAfter = testsupport::ReadFile(folder().file(QStringLiteral("Errors.Txt")));
    EXPECT_EQ(logAfter.count("no longer on the server") - logBefore.count("no longer on the server"), 1);
    for (int i = 0; i < 3; ++i) A::IdleTick(*w);
    EXPECT_EQ(serverSubjects(), (QStringList{QStringLiteral("A"), QStringLiteral("C")}));
}

// The POP3 session carries one exchange at a time.
TEST_F(ReceiveTest, HeldSessionRefusesReceiveFetchAndTicks) {
    testsupport::ModelessBoxes boxes;
    deliver(message("Held", 1));
    A::Receive(*w);
    boxes.answer(7);
    ListItem row = rowWithSubject(QStringLiteral("Held"));
    A::ListIndex(*w) = row.Index();
    deliver(message("Later", 2));
    {
        Pop3Hold::Token other = w->Pop3().Take(Pop3HoldKind::DeleteServer);
        ASSERT_TRUE(other);
        A::Receive(*w);
        EXPECT_EQ(w->ListViewMessages->Count(), 1);
        EXPECT_FALSE(A::Fetch(*w));
        EXPECT_FALSE(QFileInfo::exists(row.Key()));
        // Open while held shows what is stored and fetches nothing.
        w->ListViewMessages->SetSelectedItem(row);
        row.SetSelected(true);
        EXPECT_TRUE(A::Open(*w, true));
        EXPECT_FALSE(QFileInfo::exists(row.Key()));
        EXPECT_EQ(A::MailState(*w), 0);
    }
    A::Receive(*w);
    EXPECT_EQ(w->ListViewMessages->Count(), 2);
}

// A pause keeps the place: the next run starts with the message paused at.
TEST_F(ReceiveTest, PauseResumesAtTheMessageFetchedLast) {
    testsupport::ModelessBoxes boxes;
    for (int i = 1; i <= 4; ++i) deliver(message("P" + QByteArray::number(i), i));
    A::Pause(*w) = true;
    A::Receive(*w);
    EXPECT_EQ(A::ResumeIndex(*w), 1);
    EXPECT_EQ(w->ListViewMessages->Count(), 0);
    A::Pause(*w) = false;
    A::Receive(*w);
    EXPECT_EQ(text(), QStringLiteral("4 Messages Downloaded Succsucfuly !"));
    EXPECT_EQ(headerFiles().size(), 4);
}

// A receive into a long list: the new rows come in batches while the run
// goes on (a long list is laid out again for each batch, so the batches come
// further apart), and at the end each new message has one row, the list is
// in date order, newest first, and the newest row is the one selected.
TEST_F(ReceiveTest, ALongListTakesTheNewRowsInBatchesAndEndsInDateOrder) {
    testsupport::ModelessBoxes boxes;
    constexpr int kStored = 6000;
    constexpr int kNew = 600;  // past 500: the folder is synced beside the run once
    const QString user = mMail::CurrentUserForFiles();
    const QDateTime first(QDate(2026, 12, 1), QTime(8, 0));
    for (int n = 1; n <= kStored; ++n) {
        const QDateTime sent = first.addSecs(60 * n);
        const QString block = QStringLiteral("From: old@example.test\r\nSubject: Old %1\r\nDate: ").arg(n) +
                              QLocale::c().toString(sent, QStringLiteral("ddd, d MMM yyyy HH:mm:ss")) + QStringLiteral(" +0000");
        const QString name = QStringLiteral("INBX_H_") + user + QLatin1Char('_') + mMail::EMailStamp(sent) +
                             QStringLiteral("_%1.822").arg(n);
        ASSERT_TRUE(mMail::EMailInboxHeaderWriteUnsynced(mMail::InboxFolder + name, block, 100));
    }
    w->EMailFolderView(QStringLiteral("INBOX"));
    ASSERT_EQ(w->ListViewMessages->Count(), kStored);
    // Each new message a minute after the one before, all after the stored ones.
    for (int n = 1; n <= kNew; ++n) {
        const QDateTime sent(QDate(2026, 12, 17), QTime(0, 0).addSecs(60 * n));
        deliver("From: alice@example.test\r\nTo: bob@example.test\r\nSubject: New " + QByteArray::number(n) +
                "\r\nDate: " + QLocale::c().toString(sent, QStringLiteral("ddd, d MMM yyyy HH:mm:ss")).toLatin1() +
                " +0000\r\nMessage-ID: <new" + QByteArray::number(n) + "@example.test>\r\n\r\nHello\r\n");
    }

    std::vector<int> seen;
    QTimer look;
    QObject::connect(&look, &QTimer::timeout, [&] { seen.push_back(w->ListViewMessages->Count()); });
    look.start(5);
    A::Receive(*w);
    look.stop();

    EXPECT_EQ(text(), QStringLiteral("%1 Messages Downloaded Succsucfuly !").arg(kNew));
    ASSERT_EQ(w->ListViewMessages->Count(), kStored + kNew);
    // Rows went in while the run went on, not only at its end.
    EXPECT_TRUE(std::any_of(seen.begin(), seen.end(), [](int c) { return c > kStored && c < kStored + kNew; }));
    QSet<QString> subjects;
    QDateTime previous;
    for (int i = 1; i <= w->ListViewMessages->Count(); ++i) {
        const ListItem row = w->ListViewMessages->Item(i);
        subjects.insert(row.SubItem(2));
        const QDateTime sent = QDateTime::fromString(row.SubItem(3).mid(5), QStringLiteral("dd/MM/yyyy HH:mm"));
        ASSERT_TRUE(sent.isValid()) << row.SubItem(3).toStdString();
        if (i > 1) ASSERT_LE(sent, previous) << "row " << i;
        previous = sent;
    }
    EXPECT_EQ(subjects.size(), kStored + kNew);
    EXPECT_EQ(w->ListViewMessages->Item(1).SubItem(2), QStringLiteral("New %1").arg(kNew));
    EXPECT_EQ(w->ListViewMessages->SelectedItem().Key(), w->ListViewMessages->Item(1).Key());
    EXPECT_EQ(headerFiles().size(), kStored + kNew);
    boxes.answer(7);
}

// A timed receive while another folder is listed: the view stays, no result
// text, no Inbox row goes into that list; Yes lists the Inbox and opens the
// new row.
TEST_F(ReceiveTest, TimedReceiveLeavesAnotherFolderAloneAndYesListsTheInbox) {
    testsupport::ModelessBoxes boxes;
    mMail::CheckMailInterval = 1;
    w->EMailFolderView(QStringLiteral("OUTBOX"));
    ASSERT_EQ(w->ModuleStatus, 10);
    w->SetPanelText(QStringLiteral("TEXT"), QStringLiteral("before"));
    deliver(message("Timed", 1));
    A::CheckTick(*w);
    EXPECT_EQ(w->ModuleStatus, 10);
    EXPECT_EQ(w->ListViewMessages->Count(), 0);
    EXPECT_EQ(headerFiles().size(), 1);
    EXPECT_NE(text(), QStringLiteral("1 Messages Downloaded Succsucfuly !"));
    EXPECT_TRUE(w->TimerCheckMailInterval->isActive());
    ASSERT_EQ(boxes.shown().size(), 1u);

    ASSERT_TRUE(boxes.answer(6));
    ASSERT_TRUE(testsupport::WaitFor([&] { return w->ModuleStatus == 8 && A::MailState(*w) == 0; }));
    const ListItem row = rowWithSubject(QStringLiteral("Timed"));
    ASSERT_TRUE(row.IsValid());
    EXPECT_EQ(row.Key(), A::NewestKey(*w));
    ASSERT_TRUE(testsupport::WaitFor([&] { return QFileInfo::exists(row.Key()); }));
    mMail::CheckMailInterval = 0;
}

// "Check every N min." receives every N minutes, whether the interval was
// there when the window loaded or set in the options dialog. The timer runs
// on a clock of the test's own: each second of the minutes passed counts
// towards the timer's interval while it runs, and the timer goes off each
// time its interval is full. Receives are counted as the server's log-ins.
TEST_F(ReceiveTest, TheCheckTimerReceivesOnceEveryIntervalOfMinutes) {
    const QString log = QFileInfo(server->mailRoot() + QStringLiteral("/../dovecot.log")).absoluteFilePath();
    const auto logins = [&] { return testsupport::ReadFile(log).count("Login: user=<bob>"); };
    const auto passMinutes = [&](int minutes) {
        QTimer* timer = w->TimerCheckMailInterval;
        qint64 running = 0;
        for (int second = 1; second <= minutes * 60; ++second) {
            if (!timer->isActive()) {
                running = 0;
                continue;
            }
            running += 1000;
            if (running < timer->interval()) continue;
            running = 0;
            QMetaObject::invokeMethod(timer, "timeout");
        }
    };
    const struct {
        const char* how;
        int interval;
        int minutes;
        int receives;
    } cases[] = {{"at load", 1, 3, 3}, {"at load", 2, 4, 2}, {"options", 1, 3, 3}, {"options", 3, 6, 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.how) + " every " + std::to_string(c.interval));
        CloseAllMainWindows();
        const bool atLoad = QByteArray(c.how) == "at load";
        mMail::CheckMailInterval = atLoad ? c.interval : 0;
        w = OpenMainWindow();
        ASSERT_NE(w, nullptr);
        if (!atLoad) {
            const auto ran = testsupport::WhenShown([] { return qobject_cast<fProps*>(QApplication::activeModalWidget()); },
                                                    [&](QWidget* d) {
                                                        auto* dialog = static_cast<fProps*>(d);
                                                        dialog->txtCheckMailInterval->selectAll();
                                                        QTest::keyClicks(dialog->txtCheckMailInterval, QString::number(c.interval));
                                                        QTest::mouseClick(dialog->btnOK, Qt::LeftButton);
                                                    });
            ASSERT_TRUE(testsupport::PickMenuAction(w, QStringLiteral("mnuViewOptions")));
            ASSERT_TRUE(testsupport::WaitFor([&] { return *ran; }));
            ASSERT_EQ(mMail::CheckMailInterval, c.interval);
        }
        ASSERT_TRUE(w->TimerCheckMailInterval->isActive());
        const qsizetype before = logins();
        passMinutes(c.minutes);
        ASSERT_TRUE(testsupport::WaitFor([&] { return logins() >= before + c.receives; }));
        // A last receive of the test's own: every log-in before it is in the log.
        A::Receive(*w);
        ASSERT_TRUE(testsupport::WaitFor([&] { return logins() >= before + c.receives + 1; }));
        EXPECT_EQ(logins() - before, c.receives + 1);
    }
    mMail::CheckMailInterval = 0;
}

// A header that cannot be written ends the run with one entry and is not counted.
TEST_F(ReceiveTest, UnwritableInboxEndsTheRunOnce) {
    testsupport::ModelessBoxes boxes;
    deliver(message("W1", 1));
    deliver(message("W2", 2));
    // A file where the Inbox folder was: every write into it fails.
    const QString inbox = mMail::InboxFolder.chopped(1);
    ASSERT_TRUE(QDir(inbox).removeRecursively());
    { QFile blocker(inbox); ASSERT_TRUE(blocker.open(QIODevice::WriteOnly)); }
    const QByteArray before = testsupport::ReadFile(folder().file(QStringLiteral("Errors.Txt")));
    A::Receive(*w);
    QFile::remove(inbox);
    ASSERT_TRUE(QDir().mkpath(inbox));
    const QByteArray after = testsupport::ReadFile(folder().file(QStringLiteral("Errors.Txt")));
    const QByteArray added = after.mid(before.size());
    EXPECT_EQ(added.count("EMailMessageAddHeadersToList"), 1) << added.constData();
    // The entry names the folder and the cause; the status is cleared.
    EXPECT_TRUE(added.contains(AtomicFile::FailureText(mMail::InboxFolder + QStringLiteral("x"), ENOTDIR).toUtf8()))
        << added.constData();
    EXPECT_EQ(text(), QString());
    EXPECT_FALSE(added.contains("FileSaveBinary")) << added.constData();
    EXPECT_EQ(A::NewMessages(*w), 0);
    EXPECT_TRUE(boxes.shown().empty());
    EXPECT_EQ(A::MailState(*w), 0);
    // The next run stores both.
    A::Receive(*w);
    EXPECT_EQ(headerFiles().size(), 2);
}

// Yes while the window is busy runs once it is idle again; mail delivered
// after a fetch's log-in is seen by the next receive, which logs in anew.
TEST_F(ReceiveTest, YesWaitsForIdleAndTheNextReceiveSeesNewMail) {
    testsupport::ModelessBoxes boxes;
    deliver(message("Waiting", 1));
    A::Receive(*w);
    const ListItem row = rowWithSubject(QStringLiteral("Waiting"));
    A::MailState(*w) = 7;
    ASSERT_TRUE(boxes.answer(6));
    QTest::qWait(300);
    EXPECT_FALSE(QFileInfo::exists(row.Key()));
    A::MailState(*w) = 0;
    ASSERT_TRUE(testsupport::WaitFor([&] { return QFileInfo::exists(row.Key()) && A::MailState(*w) == 0; }));
    EXPECT_TRUE(w->oMessage->ConnectStatus());

    deliver(message("After the fetch", 2));
    A::Receive(*w);
    EXPECT_EQ(text(), QStringLiteral("1 Messages Downloaded Succsucfuly !"));
    EXPECT_TRUE(rowWithSubject(QStringLiteral("After the fetch")).IsValid());
}

// A stored message previews from its companions, or from the message itself
// when it has none; the Inbox shows the content file's time as received.
TEST_F(ReceiveTest, StoredMessagePreviewsFromCompanionsOrTheMessage) {
    testsupport::ModelessBoxes boxes;
    deliver(message("Other", 1));
    deliver(message("Stored", 2, "Stored body text\r\n"));
    A::Receive(*w);
    ASSERT_TRUE(boxes.answer(6));
    ListItem stored = rowWithSubject(QStringLiteral("Stored"));
    ListItem other = rowWithSubject(QStringLiteral("Other"));
    ASSERT_TRUE(testsupport::WaitFor([&] { return QFileInfo::exists(stored.Key()) && A::MailState(*w) == 0; }));

    const QString time = QLocale::c().toString(QFileInfo(stored.Key()).lastModified(), QStringLiteral("ddd, dd/MM/yyyy HH:mm"));
    for (bool withCompanions : {true, false}) {
        SCOPED_TRACE(withCompanions);
        if (!withCompanions) {
            QFile::remove(mMail::EMailCompanionFileName(stored.Key(), mMail::kRtfExtension));
            QFile::remove(mMail::EMailCompanionFileName(stored.Key(), mMail::kAttExtension));
        }
        clickRow(other);
        ASSERT_TRUE(testsupport::WaitFor([&] { return w->lblBodySubject->text() == QStringLiteral("Other"); }));
        EXPECT_TRUE(w->txtBodyMessage->Text().isEmpty());
        clickRow(stored);
        ASSERT_TRUE(testsupport::WaitFor([&] { return w->lblBodySubject->text() == QStringLiteral("Stored"); }));
        EXPECT_TRUE(w->txtBodyMessage->Text().contains(QStringLiteral("Stored body text")));
        EXPECT_EQ(w->lblBodyRecive->text(), time);
        EXPECT_EQ(A::MailState(*w), 0);
    }
}

// A fetched message with an attachment keeps the clip icon its load set, and
// its companions list the attachment.
TEST_F(ReceiveTest, FetchedMessageWithAttachmentShowsTheClip) {
    testsupport::ModelessBoxes boxes;
    deliver("From: alice@example.test\r\nTo: bob@example.test\r\nSubject: Clip\r\n"
            "Date: Thu, 17 Dec 2026 10:00:05 +0000\r\nMessage-ID: <clip@example.test>\r\nMIME-Version: 1.0\r\n"
            "Content-Type: multipart/mixed; boundary=\"b1\"\r\n\r\n"
            "--b1\r\nContent-Type: text/plain\r\n\r\nSee the file\r\n"
            "--b1\r\nContent-Type: application/octet-stream; name=\"notes.bin\"\r\n"
            "Content-Disposition: attachment; filename=\"notes.bin\"\r\nContent-Transfer-Encoding: base64\r\n\r\n"
            "AAECAwQFBgc=\r\n--b1--\r\n");
    A::Receive(*w);
    ASSERT_TRUE(boxes.answer(6));
    const ListItem row = rowWithSubject(QStringLiteral("Clip"));
    ASSERT_TRUE(row.IsValid());
    ASSERT_TRUE(testsupport::WaitFor([&] { return QFileInfo::exists(row.Key()) && A::MailState(*w) == 0; }));
    EXPECT_EQ(row.SmallIcon(), QStringLiteral("MESSAGE_ATTACHMENT_OPEN"));
    EXPECT_FALSE(row.Bold());
    EXPECT_TRUE(testsupport::ReadFile(mMail::EMailCompanionFileName(row.Key(), mMail::kAttExtension)).contains("notes.bin"));
    EXPECT_TRUE(w->txtBodyMessage->Text().contains(QStringLiteral("See the file")));
    ASSERT_EQ(w->ListViewAttachments->Count(), 1);
    EXPECT_EQ(w->ListViewAttachments->Item(1).Text(), QStringLiteral("notes.bin"));
}

// An Outbox row previews its addressee where an Inbox row shows the sender.
TEST_F(ReceiveTest, OutboxPreviewShowsTheAddressee) {
    const QString header = mMail::OutboxFolder + QStringLiteral("SENT_H_bob_05012024100000.822");
    mMail::FileSaveBinary(header, QStringLiteral("From: bob@example.test\r\nTo: Cy <cy@example.test>\r\n"
                                                 "Subject: Out\r\nDate: Fri, 05 Jan 2024 10:00:00 +0000\r\n\r\n"));
    w->EMailFolderView(QStringLiteral("OUTBOX"));
    ASSERT_EQ(w->ListViewMessages->Count(), 1);
    // The list position is cleared so that the click previews the row.
    const ListItem row = w->ListViewMessages->Item(1);
    A::ListIndex(*w) = 0;
    clickRow(row);
    ASSERT_TRUE(testsupport::WaitFor([&] { return w->lblBodySubject->text() == QStringLiteral("Out"); }));
    EXPECT_TRUE(w->lblBodyFrom->text().contains(QStringLiteral("cy@example.test"))) << w->lblBodyFrom->text().toStdString();
    EXPECT_FALSE(w->lblBodyFrom->text().contains(QStringLiteral("bob@example.test")));
}

// A disk that fills in the middle of a run: the run ends at the header that
// could not be written, with one entry, and counts only what was stored.
TEST_F(ReceiveTest, FullDiskEndsTheRunAtTheFailedHeader) {
    testsupport::ModelessBoxes boxes;
    const QByteArray added = receiveUntilTheDiskFills({message("After", 3)});
    EXPECT_TRUE(added.contains(AtomicFile::FailureText(mMail::InboxFolder + QStringLiteral("x"), EFBIG).toUtf8()))
        << added.constData();
    EXPECT_FALSE(rowWithSubject(QStringLiteral("After")).IsValid());
    boxes.answer(7);
    EXPECT_EQ(A::MailState(*w), 0);
    EXPECT_FALSE(w->Pop3().IsHeld());
    // With room again the next run stores the rest.
    A::Receive(*w);
    EXPECT_EQ(headerFiles().size(), 3);
}

// The same when the header that cannot be written is the mailbox's last: the
// run still ends there, with no result text, and the next run stores it.
TEST_F(ReceiveTest, FullDiskAtTheLastHeaderEndsTheRunThere) {
    testsupport::ModelessBoxes boxes;
    receiveUntilTheDiskFills({});
    boxes.answer(7);
    EXPECT_EQ(A::MailState(*w), 0);
    A::Receive(*w);
    EXPECT_EQ(headerFiles().size(), 2);
    EXPECT_TRUE(rowWithSubject(QStringLiteral("Large")).IsValid());
}

// A disk that fills during a fetch (the content file may not grow past a
// limit): one box names the Inbox folder
// and the cause, the status does not go on showing the download, the row
// stays not downloaded and nothing lies under the content file's name. With
// room again the same row fetches whole.
TEST_F(ReceiveTest, FullDiskDuringFetchIsSaidOnceAndStoresNothing) {
    testsupport::ModelessBoxes question;
    deliver(message("Big", 1, QByteArray("A line of the body that fills the message.\r\n").repeated(5000)));
    A::Receive(*w);
    question.answer(7);
    const ListItem row = rowWithSubject(QStringLiteral("Big"));
    ASSERT_TRUE(row.IsValid());
    const QString inbox = QDir::cleanPath(QFileInfo(mMail::InboxFolder).absoluteFilePath()) + QLatin1Char('/');
    {
        testsupport::MsgBoxRecorder boxes;
        testsupport::FileSizeLimit limit(64 * 1024);
        A::ListIndex(*w) = row.Index();
        EXPECT_FALSE(A::Fetch(*w));
        ASSERT_EQ(boxes.shown().size(), 1u);
        EXPECT_EQ(boxes.shown().front().prompt,
                  QStringLiteral("Could not write to the folder '%1': File too large").arg(inbox));
    }
    EXPECT_EQ(text(), QString());
    EXPECT_FALSE(QFileInfo::exists(row.Key()));
    EXPECT_TRUE(row.Bold());
    EXPECT_NE(row.SmallIcon(), QStringLiteral("MESSAGE_OPEN"));
    EXPECT_EQ(QDir(mMail::InboxFolder).entryList({QStringLiteral(".*.part")}, QDir::Files | QDir::Hidden), QStringList());
    EXPECT_EQ(A::MailState(*w), 0);
    EXPECT_FALSE(w->Pop3().IsHeld());

    testsupport::MsgBoxRecorder boxes;
    A::ListIndex(*w) = row.Index();
    EXPECT_TRUE(A::Fetch(*w));
    EXPECT_TRUE(boxes.shown().empty());
    EXPECT_EQ(testsupport::ReadFile(row.Key()), maildirMessage("Big"));
}

// A fetch into an Inbox that cannot be written, read-only or with no byte
// free: one box names the Inbox folder and the cause, the status does not go
// on showing the download, and the row stays not downloaded with nothing
// under its content file's name.
TEST_F(ReceiveTest, FetchIntoAnInboxThatCannotBeWrittenNamesTheFolderAndTheCause) {
    const QString inbox = QDir::cleanPath(QFileInfo(mMail::InboxFolder).absoluteFilePath()) + QLatin1Char('/');
    const QByteArray mountPoint = QFile::encodeName(inbox);
    struct Case {
        const char* cause;
        bool readOnly;  // else full
    };
    int second = 0;
    for (const Case& c : {Case{"Read-only file system", true}, Case{"No space left on device", false}}) {
        SCOPED_TRACE(c.cause);
        // A full Inbox is a small file system of its own, filled after the receive.
        if (!c.readOnly && ::mount("tmpfs", mountPoint.constData(), "tmpfs", 0, "size=64k,mode=0700") != 0)
            GTEST_SKIP() << "mounting a tmpfs is not permitted here: " << std::strerror(errno);
        const auto unmount = qScopeGuard([&] { ::umount2(mountPoint.constData(), MNT_DETACH); });
        const QByteArray subject = QByteArray("Kept") + QByteArray::number(++second);
        deliver(message(subject, second));
        testsupport::ModelessBoxes question;
        A::Receive(*w);
        question.answer(7);
        const ListItem row = rowWithSubject(QString::fromLatin1(subject));
        ASSERT_TRUE(row.IsValid());
        if (c.readOnly) {
            // The folder bound over itself, read-only.
            if (::mount(mountPoint.constData(), mountPoint.constData(), nullptr, MS_BIND, nullptr) != 0 ||
                ::mount(nullptr, mountPoint.constData(), nullptr, MS_BIND | MS_REMOUNT | MS_RDONLY, nullptr) != 0)
                GTEST_SKIP() << "binding a folder read-only is not permitted here: " << std::strerror(errno);
        } else {
            QFile filler(inbox + QStringLiteral("filler"));
            ASSERT_TRUE(filler.open(QIODevice::WriteOnly));
            const QByteArray block(4096, 'f');
            while (filler.write(block) == block.size() && filler.flush()) {
            }
        }
        testsupport::MsgBoxRecorder boxes;
        A::ListIndex(*w) = row.Index();
        EXPECT_FALSE(A::Fetch(*w));
        ASSERT_EQ(boxes.shown().size(), 1u);
        EXPECT_EQ(boxes.shown().front().prompt,
                  QStringLiteral("Could not write to the folder '%1': %2").arg(inbox, QLatin1String(c.cause)));
        EXPECT_EQ(text(), QString());
        EXPECT_FALSE(QFileInfo::exists(row.Key()));
        EXPECT_TRUE(row.Bold());
        EXPECT_EQ(A::MailState(*w), 0);
        EXPECT_FALSE(w->Pop3().IsHeld());
    }
}

// ---- One receive at a time, one account's listings ------------------------------------

namespace {

const QString kReceivingElsewhere = QStringLiteral("Another window or program is receiving mail");

fMail* otherMainWindow(const fMail* first) {
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* m = qobject_cast<fMail*>(widget); m && m != first && !m->IsClosing() && m->isVisible()) return m;
    return nullptr;
}

// The main window in another program on the same program folder: started
// ready to receive, told to, and what its status said when it ended.
class ReceivingProgram {
public:
    ReceivingProgram(const QString& programFolder, const QString& server) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        m_process.setProcessEnvironment(env);
        m_process.start(QStringLiteral(ORV_RECEIVE_CHILD),
                        {programFolder, server, QStringLiteral("bob"), QStringLiteral("bobs pass")});
    }
    ~ReceivingProgram() {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished();
        }
    }
    bool ready() {
        m_output += m_process.readAllStandardOutput();
        return m_output.contains("ready\n");
    }
    void receive() {
        m_process.write("go\n");
        m_process.waitForBytesWritten(10000);
    }
    // The status text once it has ended; "" when it did not end well.
    QString text() {
        if (!m_process.waitForFinished(120000) || m_process.exitCode() != 0) return QString();
        m_output += m_process.readAllStandardOutput();
        const qsizetype at = m_output.indexOf("text ");
        return at < 0 ? QString() : QString::fromUtf8(m_output.mid(at + 5)).trimmed();
    }
    void kill() {
        signal(SIGKILL);
        m_process.waitForFinished();
    }
    void signal(int number) { ::kill(static_cast<pid_t>(m_process.processId()), number); }

private:
    QProcess m_process;
    QByteArray m_output;
};

}  // namespace

// The header files a window's list shows, by name, in name order.
QStringList listedHeaderFiles(const fMail* window) {
    QStringList names;
    for (int i = 1; i <= window->ListViewMessages->Count(); ++i)
        names << mMail::EMailHeaderFileName(window->ListViewMessages->Item(i).Key(), 1).section(QLatin1Char('/'), -1);
    names.sort();
    return names;
}

// File > New Window, and a receive picked in the new window while the first
// receives (whole messages) into the same Inbox: the second stores nothing
// and says so, and shows the Inbox as the first has filled it so far; every
// message is stored once. The second's own receive afterwards stores nothing
// again, and both windows list the Inbox as it stands on disk.
TEST_F(ReceiveTest, ASecondWindowReceivingMeanwhileDoesNothingAndSaysSo) {
    mMail::DownloadMessageType = 1;
    for (int i = 1; i <= 40; ++i) deliver(message("Twice" + QByteArray::number(i), i % 60));
    ASSERT_TRUE(testsupport::PickMenuAction(w, QStringLiteral("mnuFileNewWindow")));
    QPointer<fMail> second;
    ASSERT_TRUE(testsupport::WaitFor([&] { return (second = otherMainWindow(w)) != nullptr; }));

    // The second's receive is picked once the first has stored a message.
    bool picked = false;
    QString secondText;
    int secondRows = 0;
    QTimer during;
    during.setInterval(0);
    QObject::connect(&during, &QTimer::timeout, [&] {
        if (picked || headerFiles().isEmpty()) return;
        picked = true;
        during.stop();
        EXPECT_TRUE(testsupport::PickMenuAction(second, QStringLiteral("mnuToolsReciveMessages")));
        secondText = second->PanelText(QStringLiteral("TEXT"));
        secondRows = second->ListViewMessages->Count();
    });
    ASSERT_EQ(second->ListViewMessages->Count(), 0);
    during.start();
    ASSERT_TRUE(testsupport::PickMenuAction(w, QStringLiteral("mnuToolsReciveMessages")));
    during.stop();
    ASSERT_TRUE(picked);
    EXPECT_EQ(secondText.toStdString(), kReceivingElsewhere.toStdString());
    EXPECT_GE(secondRows, 1);
    EXPECT_EQ(headerFiles().size(), 40);
    EXPECT_EQ(listedHeaderFiles(w).join(QLatin1Char(' ')).toStdString(), headerFiles().join(QLatin1Char(' ')).toStdString());
    // The busy text stays until the second window acts again.
    EXPECT_EQ(second->PanelText(QStringLiteral("TEXT")).toStdString(), kReceivingElsewhere.toStdString());

    ASSERT_FALSE(second.isNull());
    ASSERT_TRUE(testsupport::PickMenuAction(second, QStringLiteral("mnuToolsReciveMessages")));
    EXPECT_EQ(second->PanelText(QStringLiteral("TEXT")).toStdString(), "No Messages to Download !");
    EXPECT_EQ(headerFiles().size(), 40);
    EXPECT_EQ(listedHeaderFiles(second).join(QLatin1Char(' ')).toStdString(), headerFiles().join(QLatin1Char(' ')).toStdString());
    EXPECT_EQ(second->PanelText(QStringLiteral("ITEMS")).toStdString(), "40 Items");
    EXPECT_EQ(listedHeaderFiles(w).join(QLatin1Char(' ')).toStdString(), headerFiles().join(QLatin1Char(' ')).toStdString());
}

// Two programs on one program folder receiving 400 messages, the second
// told to while the first is held (SIGSTOP) as it writes its first header
// file: the second does nothing and says so, the first receives them all,
// and every message is stored once. A program killed (kill -9) while it
// receives holds nothing afterwards: the next receive stores the rest, each
// message once.
TEST_F(ReceiveTest, TwoProgramsReceivingAtOnceStoreEachMessageOnce) {
    for (int i = 1; i <= 400; ++i) deliver(message("Many" + QByteArray::number(i), i % 60));
    {
        ReceivingProgram one(folder().path(), mMail::MailServerAddres);
        ReceivingProgram two(folder().path(), mMail::MailServerAddres);
        ASSERT_TRUE(testsupport::WaitFor([&] { return one.ready() && two.ready(); }, std::chrono::seconds(60)));
        const int watch = ::inotify_init1(IN_CLOEXEC);
        const auto unwatch = qScopeGuard([&] { ::close(watch); });
        ASSERT_GE(::inotify_add_watch(watch, QFile::encodeName(mMail::InboxFolder).constData(), IN_CREATE), 0);
        one.receive();
        pollfd created{watch, POLLIN, 0};
        ASSERT_EQ(::poll(&created, 1, 60000), 1);
        one.signal(SIGSTOP);
        two.receive();
        EXPECT_EQ(two.text().toStdString(), kReceivingElsewhere.toStdString());
        one.signal(SIGCONT);
        EXPECT_EQ(one.text().toStdString(), "400 Messages Downloaded Succsucfuly !");
        EXPECT_EQ(headerFiles().size(), 400);
    }

    for (int i = 1; i <= 200; ++i) deliver(message("Later" + QByteArray::number(i), i % 60));
    {
        ReceivingProgram killed(folder().path(), mMail::MailServerAddres);
        ASSERT_TRUE(testsupport::WaitFor([&] { return killed.ready(); }, std::chrono::seconds(60)));
        killed.receive();
        ASSERT_TRUE(testsupport::WaitFor([&] { return headerFiles().size() > 400; }, std::chrono::seconds(60)));
        killed.kill();
    }
    // The killed session's hold on the mailbox goes with its connection.
    ASSERT_TRUE(testsupport::WaitFor([&] { return serverSubjects().size() == 600; }, std::chrono::seconds(30)));
    testsupport::ModelessBoxes question;
    A::Receive(*w);
    question.close();
    EXPECT_NE(text(), kReceivingElsewhere);
    EXPECT_EQ(headerFiles().size(), 600);
}

// Accounts "bob" and "bob_2" on one server receive into one Inbox, and each
// has a sent and a deleted message: each account's Inbox, Sent Items and
// Deleted Items list its own messages only.
TEST_F(ReceiveTest, EachAccountListsItsOwnMailOnly) {
    DovecotServer two({{QStringLiteral("bob"), QStringLiteral("bobs pass")}, {QStringLiteral("bob_2"), QStringLiteral("bob2s pass")}});
    ASSERT_TRUE(two.ok()) << two.error().toStdString();
    mMail::MailServerAddres = QStringLiteral("127.0.0.1:%1").arg(two.port());
    const QList<std::pair<QString, QString>> accounts = {{QStringLiteral("bob_2"), QStringLiteral("bob2s pass")},
                                                         {QStringLiteral("bob"), QStringLiteral("bobs pass")}};
    int second = 0;
    for (const auto& [user, password] : accounts) {
        two.deliver(user, message("For " + user.toLatin1(), ++second));
        mMail::MailUserName = user;
        mMail::MailUserPassword = password;
        testsupport::ModelessBoxes question;
        A::Receive(*w);
        question.answer(7);
        // A sent message, and a received one deleted.
        const QString sent = mMail::EMailOutboxMessageFileName(mMail::SentItemsFolder + QStringLiteral("SENT"),
                                                               QDateTime(QDate(2026, 12, 16), QTime(10, 5, second)));
        testsupport::WriteFile(sent, message("Sent by " + user.toLatin1(), second));
        ASSERT_TRUE(mMail::EMailOutboxHeaderWrite(sent));
        ASSERT_TRUE(mMail::EMailInboxHeaderWrite(
            mMail::EMailInboxHeaderFileName(mMail::DeletedFolder + QStringLiteral("INBX"), QStringLiteral("16122026100500"), second),
            QStringLiteral("Subject: Deleted of ") + user, 10));
    }
    for (const auto& [user, password] : accounts) {
        SCOPED_TRACE(user.toStdString());
        mMail::MailUserName = user;
        const QString u = QRegularExpression::escape(user);
        const std::pair<const char*, QString> views[] = {{"INBOX", QStringLiteral("INBX") + u + QStringLiteral("\\d{14}_\\d+\\.822")},
                                                         {"SENT_ITEMS", QStringLiteral("SENT") + u + QStringLiteral("\\d{14}\\.822")},
                                                         {"DELETED", QStringLiteral("INBX") + u + QStringLiteral("\\d{14}_\\d+\\.822")}};
        for (const auto& [key, name] : views) {
            SCOPED_TRACE(key);
            w->EMailFolderView(QString::fromLatin1(key));
            const QRegularExpression own(QRegularExpression::anchoredPattern(name));
            ASSERT_EQ(w->ListViewMessages->Count(), 1);
            const QString listed = w->ListViewMessages->Item(1).Key().section(QLatin1Char('/'), -1);
            EXPECT_TRUE(own.match(listed).hasMatch()) << listed.toStdString();
        }
    }
}
