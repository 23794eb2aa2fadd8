// The main window's sessions against real servers: File > New Window gives a
// second window its own sessions, and closing a window ends its POP3 and FTP
// sessions and hangs up, whatever fails on the way.

#include "MainWindowFixture.h"

#include "ListView.h"
#include "Servers.h"
#include "StatusBar.h"
#include "Vantor.h"
#include "WindowDriver.h"
#include "XTFtp.h"
#include "cMail.h"
#include "cMessage.h"

#include <QApplication>
#include <QRegularExpression>
#include <QTimer>

using namespace mainwindowtest;
using testsupport::DovecotServer;
using testsupport::FtpServer;
using testsupport::WaitFor;

namespace {

// The subject is the only part that differs between messages. The header ends at the blank line,
// so the body is the single line "Hello.".
const QByteArray kMessage = QByteArrayLiteral(
    "From: ann@example.test\r\nTo: bob@example.test\r\nSubject: %1\r\n"
    "Date: Thu, 17 Dec 2026 03:00:00 +0000\r\n\r\nHello.\r\n");

// Works on a copy because replace() changes the array in place. It fills every "%1" in the text,
// so another one added to the body would get the subject too.
QByteArray message(const char* subject) { return QByteArray(kMessage).replace("%1", subject); }

// Records the dial-up calls; raises on hang-up when told to.
class RecordingDialUp : public DialUpConnection {
public:
    // The list stays the caller's and is only pointed to: a test can read and clear it while
    // mMail::gDialUp owns the recorder. It has to outlive every call made on this object.
    explicit RecordingDialUp(QList<bool>* calls, bool raiseOnHangUp = false)
        : m_calls(calls), m_raise(raiseOnHangUp) {}
    void SetConnected(bool& wanted) override {
        // Recorded before the raise, so a hang-up that fails still leaves its false in the list.
        // EveryClosingStepRunsWhenEarlierOnesFail relies on this to see that the hang-up was
        // tried.
        m_calls->append(wanted);
        if (m_raise && !wanted) throw RuntimeError(5, QStringLiteral("Invalid procedure call or argument"));
    }
    // Says the line is up whatever SetConnected was last told, so the answer doesn't follow the
    // recorded calls.
    bool IsConnected() const override { return true; }

private:
    QList<bool>* m_calls;
    bool m_raise;
};

// The name and password must match the mailbox that SetUp creates. The result is that of
// Connect(); on false the tests print the session's ErrorText().
bool logIn(cMessage& session, const DovecotServer& server) {
    session.SetTimeOut(20);
    session.SetUserName(QStringLiteral("bob"));
    session.SetPassword(QStringLiteral("bobs pass"));
    session.SetServerAddress(QStringLiteral("127.0.0.1:%1").arg(server.port()));
    return session.Connect();
}

// How many messages a fresh session sees in bob's mailbox.
int messagesOnServer(const DovecotServer& server) {
    // A control of its own, so the count comes from the server's mailbox and not from what a
    // window's session remembers.
    Vantor other;
    other.setPOPHostname(QStringLiteral("127.0.0.1:%1").arg(server.port()));
    other.setPOPUsername(QStringLiteral("bob"));
    other.setPOPPassword(QStringLiteral("bobs pass"));
    other.Connect();
    // A failed log-in gives -1, which can't be mistaken for an empty mailbox. The count is taken
    // before Disconnect() ends the session.
    const int n = other.Error() == 0 ? other.MsgCount() : -1;
    other.Disconnect();
    return n;
}

class MainWindowSessions : public MainWindowTest {
protected:
    void SetUp() override {
        MainWindowTest::SetUp();
        // Each test gets a new server with exactly two messages, so a deletion committed by one
        // test can't change the counts of the next.
        dovecot = std::make_unique<DovecotServer>(
            std::vector<std::pair<QString, QString>>{{QStringLiteral("bob"), QStringLiteral("bobs pass")}});
        ASSERT_TRUE(dovecot->ok()) << dovecot->error().toStdString();
        dovecot->deliver(QStringLiteral("bob"), message("first"));
        dovecot->deliver(QStringLiteral("bob"), message("second"));
    }
    void TearDown() override {
        // The base class tears down first, while the server still runs; a session left open by a
        // test then still has its server at the other end.
        MainWindowTest::TearDown();
        dovecot.reset();
    }

    std::unique_ptr<DovecotServer> dovecot;
};

TEST_F(MainWindowSessions, NewWindowOpensBesideTheFirstWithItsOwnSessions) {
    fMail* first = OpenMainWindow();
    ASSERT_NE(first, nullptr);
    // Gives the first window a text that the second must not show: the empty panel checked below
    // would fail if the two shared or copied it.
    first->SetPanelText(QStringLiteral("TEXT"), QStringLiteral("first's text"));
    fMail* second = NewMainWindowFrom(first);
    ASSERT_NE(second, nullptr);

    EXPECT_TRUE(second->IsLoaded());
    // The new window is shifted right and down by 500 twips, about 33 pixels at 96 dpi (1440 twips
    // to the inch).
    EXPECT_EQ(second->pos(), first->pos() + QPoint(TwipsToPixels(500), TwipsToPixels(500)));
    EXPECT_EQ(second->size(), first->size());
    EXPECT_EQ(second->ModuleStatus, 8);
    EXPECT_EQ(second->StatusBarState->Panels().Count(), 5);
    EXPECT_EQ(second->PanelText(QStringLiteral("TEXT")), QString());

    // The process-wide window stays the first.
    EXPECT_EQ(fMail::Existing(), first);
    EXPECT_EQ(MainWindowServices::Current(), first);

    // Each window logs in with its own session, both at once.
    EXPECT_NE(second->oMessage, first->oMessage);
    EXPECT_NE(second->oMail, first->oMail);
    EXPECT_NE(second->XTFtpControl, first->XTFtpControl);
    ASSERT_TRUE(logIn(*first->oMessage, *dovecot)) << first->oMessage->ErrorText().toStdString();
    ASSERT_TRUE(logIn(*second->oMessage, *dovecot)) << second->oMessage->ErrorText().toStdString();
    // Asked only after the second log-in, so a second session that pushed out the first would show
    // here.
    EXPECT_TRUE(first->oMessage->ConnectStatus());
    EXPECT_TRUE(second->oMessage->ConnectStatus());
    EXPECT_EQ(first->oMessage->MessagesCount(), 2);
    EXPECT_EQ(second->oMessage->MessagesCount(), 2);
}

TEST_F(MainWindowSessions, ClosingTheNewWindowLeavesTheFirstReachable) {
    fMail* first = OpenMainWindow();
    ASSERT_NE(first, nullptr);
    QPointer<fMail> second = NewMainWindowFrom(first);
    ASSERT_FALSE(second.isNull());
    ASSERT_TRUE(testsupport::PickMenuAction(second, QStringLiteral("mnuFileExit")));
    ASSERT_TRUE(WaitFor([&] {
        // Qt holds back deferred deletions while no event loop of the right level runs, so they
        // are sent by hand. Without this the QPointer might never become null and the wait would
        // run out.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return second.isNull();
    }));

    EXPECT_EQ(fMail::Existing(), first);
    EXPECT_EQ(MainWindowServices::Current(), first);
    // The engine's status writer still reaches the first window.
    ListView list;
    // The list has a column but no rows, and the total is 0, hence "0 Items" and "0 Bytes" below.
    // The call names no window, so the texts can reach the first one only through the process-wide
    // reference.
    list.AddColumn(QStringLiteral("A"), QStringLiteral("A"));
    qint64 total = 0;
    mMail::StatusBarSelectionShow(list, 1, total);
    EXPECT_EQ(first->PanelText(QStringLiteral("ITEMS")), QStringLiteral("0 Items"));
    EXPECT_EQ(first->PanelText(QStringLiteral("TEXT")), QStringLiteral("Selected Items Size: 0 Bytes"));
}

TEST_F(MainWindowSessions, ClosingTheFirstLeavesNoReferenceAndTheSecondWorking) {
    QPointer<fMail> first = OpenMainWindow();
    ASSERT_FALSE(first.isNull());
    fMail* second = NewMainWindowFrom(first);
    ASSERT_NE(second, nullptr);
    first->close();
    // The references must be null as soon as close() returns, without waiting for the window's
    // deletion. From here on the test no longer uses the first window.
    EXPECT_EQ(fMail::Existing(), nullptr);
    EXPECT_EQ(MainWindowServices::Current(), nullptr);

    // Nothing takes the first's place; the engine's writer does nothing.
    ListView list;
    qint64 total = 0;
    const QString itemsBefore = second->PanelText(QStringLiteral("ITEMS"));
    EXPECT_NO_THROW(mMail::StatusBarSelectionShow(list, 1, total));
    EXPECT_EQ(second->PanelText(QStringLiteral("ITEMS")), itemsBefore);

    // The second window goes on: its session and its own New Window.
    EXPECT_FALSE(second->IsClosing());
    ASSERT_TRUE(logIn(*second->oMessage, *dovecot)) << second->oMessage->ErrorText().toStdString();
    EXPECT_EQ(second->oMessage->MessagesCount(), 2);
    fMail* third = NewMainWindowFrom(second);
    ASSERT_NE(third, nullptr);
    // Opening a third window does not fill the empty place either: the process-wide reference
    // stays null.
    EXPECT_EQ(fMail::Existing(), nullptr);
}

TEST_F(MainWindowSessions, ClosingQuitsThePop3AndFtpSessionsAndHangsUp) {
    FtpServer ftp(QStringLiteral("carol"), QStringLiteral("carols pass"));
    ASSERT_TRUE(ftp.ok()) << ftp.error().toStdString();
    mMail::FTPAddress = QStringLiteral("127.0.0.1:%1").arg(ftp.port());
    mMail::FTPUserName = QStringLiteral("carol");
    mMail::FTPPassword = QStringLiteral("carols pass");
    QList<bool> dialUp;
    mMail::gDialUp = std::make_unique<RecordingDialUp>(&dialUp);

    QPointer<fMail> w = OpenMainWindow();
    ASSERT_FALSE(w.isNull());
    ASSERT_TRUE(logIn(*w->oMessage, *dovecot));
    // POP3 only marks a message on DELE and removes it when the session ends with QUIT. A
    // connection merely dropped would leave both messages, so the count of 1 after the close
    // proves the QUIT.
    ASSERT_TRUE(w->oMessage->DeleteFromServer(1));  // pending until the session's QUIT

    QStringList reports;
    // The connection ends with oMail, its context object, so no report is taken from a mail object
    // that is gone.
    QObject::connect(w->oMail, &cMail::ShowState, w->oMail,
                     [&](const QString& text, qint64, qint64, int, bool) { reports << text; });
    ASSERT_TRUE(w->oMail->FTPTransfer(12, QString(), QString()));
    // A true from FTPTransfer is not yet the end of the transfer, so the test waits for both the
    // connection and the received data. The reports tell how far it got if the wait fails.
    ASSERT_TRUE(WaitFor([&] { return w->XTFtpControl->Connected() && !w->oMail->sFTPData.isEmpty(); }))
        << reports.join(QLatin1Char('\n')).toStdString();
    // Drops what opening and connecting recorded, so that the lists hold only what the close
    // itself causes.
    dialUp.clear();
    reports.clear();

    testsupport::MsgBoxRecorder boxes;
    w->close();
    EXPECT_TRUE(boxes.shown().empty());
    EXPECT_EQ(messagesOnServer(*dovecot), 1);  // the deletion was committed
    // The server's answer to QUIT ("221 Goodbye.") reached the session.
    EXPECT_EQ(reports.filter(QRegularExpression(QStringLiteral("^QUIT - Goodbye"))).size(), 1)
        << reports.join(QLatin1Char('\n')).toStdString();
    // The close may already have deleted the window; a null pointer then counts as not connected.
    EXPECT_FALSE(w.isNull() ? false : w->XTFtpControl->Connected());
    // Exactly one call, and it is the hang-up: a second hang-up or a new dial would fail as well.
    EXPECT_EQ(dialUp, QList<bool>({false}));
    EXPECT_EQ(fMail::Existing(), nullptr);
    EXPECT_EQ(MainWindowServices::Current(), nullptr);
}

TEST_F(MainWindowSessions, EveryClosingStepRunsWhenEarlierOnesFail) {
    auto ftp = std::make_unique<FtpServer>(QStringLiteral("carol"), QStringLiteral("carols pass"));
    ASSERT_TRUE(ftp->ok());
    mMail::FTPAddress = QStringLiteral("127.0.0.1:%1").arg(ftp->port());
    mMail::FTPUserName = QStringLiteral("carol");
    mMail::FTPPassword = QStringLiteral("carols pass");
    QList<bool> dialUp;
    // The hang-up raises this time, so the close meets two failures: this one and the lost FTP
    // server.
    mMail::gDialUp = std::make_unique<RecordingDialUp>(&dialUp, true);

    QPointer<fMail> w = OpenMainWindow();
    ASSERT_FALSE(w.isNull());
    ASSERT_TRUE(w->oMail->FTPTransfer(12, QString(), QString()));
    ASSERT_TRUE(WaitFor([&] { return w->XTFtpControl->Connected() && !w->oMail->sFTPData.isEmpty(); }));
    ASSERT_TRUE(logIn(*w->oMessage, *dovecot));
    ASSERT_TRUE(w->oMessage->DeleteFromServer(2));
    // Stopped only after the FTP session is up and has data, so the close finds an open session
    // whose server no longer answers.
    ftp.reset();  // the FTP server is gone before the close
    dialUp.clear();

    testsupport::MsgBoxRecorder boxes;
    w->close();
    EXPECT_TRUE(boxes.shown().empty());        // failures are logged, never shown
    EXPECT_EQ(dialUp, QList<bool>({false}));   // the hang-up was tried ...
    EXPECT_EQ(messagesOnServer(*dovecot), 1);  // ... and the POP3 session was quit
    EXPECT_EQ(fMail::Existing(), nullptr);     // the reference is cleared last, still
    EXPECT_EQ(MainWindowServices::Current(), nullptr);
    const QByteArray log = testsupport::ReadFile(folder().file(QStringLiteral("Errors.Txt")));
    // The number and text of the RuntimeError raised by RecordingDialUp, written as the text
    // followed by the number in brackets.
    EXPECT_TRUE(log.contains("Invalid procedure call or argument  [5]")) << log.toStdString();
    EXPECT_TRUE(log.contains("Source File Name   : fMail"));
}

// The program keeps running while any window is open: closing the first main
// window leaves the second, and the end comes with the last one. The copies
// of attachments extracted during the run go only then.
TEST_F(MainWindowSessions, TheProgramEndsWithItsLastWindowAndThenRemovesExtractedAttachments) {
    const QString extracted = mMail::AttachmentsFolder + QStringLiteral("report.pdf");
    testsupport::WriteFile(extracted, QByteArrayLiteral("%PDF"));
    // Only "report.pdf" is noted as extracted. "user-file.txt" lies in the same folder without a
    // note, so its survival shows that the removal goes by the notes and does not empty the
    // folder.
    FileSystemAccess::NoteExtractedFile(extracted);
    const QString kept = mMail::AttachmentsFolder + QStringLiteral("user-file.txt");
    testsupport::WriteFile(kept, QByteArrayLiteral("mine"));

    QPointer<fMail> first = OpenMainWindow();
    QPointer<fMail> second = NewMainWindowFrom(first);
    ASSERT_NE(second, nullptr);

    QStringList steps;
    QTimer guard;
    guard.setSingleShot(true);
    // If closing the last window did not end the program, exec() would never return. After 20
    // seconds the guard ends it with 1, which fails the status check instead of hanging the run.
    QObject::connect(&guard, &QTimer::timeout, [] { QCoreApplication::exit(1); });
    guard.start(20000);
    // The windows are closed from inside the running event loop, because a quit asked for before
    // exec() starts would have no effect.
    QTimer::singleShot(0, [&] {
        first->close();
        steps << QStringLiteral("first closed");
        // The pause lets the loop handle whatever the first close set off. Had that close ended
        // the program, exec() would return before this step and the list of steps would stop at
        // "first closed".
        QTimer::singleShot(50, [&] {
            steps << (QFile::exists(extracted) ? QStringLiteral("attachment kept") : QStringLiteral("attachment gone"));
            second->close();
            steps << QStringLiteral("second closed");
        });
    });
    const int status = QApplication::exec();
    guard.stop();
    EXPECT_EQ(status, 0);
    EXPECT_EQ(steps, QStringList({"first closed", "attachment kept", "second closed"}));
    // Looked at only after exec() has returned: the file was still there with one window open and
    // must be gone once the program's loop has ended.
    EXPECT_FALSE(QFile::exists(extracted));
    EXPECT_TRUE(QFile::exists(kept));
}

}  // namespace
