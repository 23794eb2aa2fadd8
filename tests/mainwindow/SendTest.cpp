// Sending the Outbox from the main window to a real SMTP server (aiosmtpd
// with AUTH), a send asked twice or cut short by closing the window, and the
// accounts dialog driven by its real buttons.

#include "MainWindowFixture.h"

#include "CurlLoop.h"
#include "DeleteSendAccess.h"
#include "FolderCallStops.h"
#include "ListBox.h"
#include "ListView.h"
#include "MimeMessage.h"
#include "ProgramWindows.h"
#include "ScriptedLineServer.h"
#include "ScriptedSmtpServer.h"
#include "Servers.h"
#include "TestSupport.h"
#include "UtilsMdl.h"
#include "WindowDriver.h"
#include "cMail.h"
#include "fAccountProps.h"
#include "mMailStore.h"

#include <QApplication>
#include <QDir>
#include <QPointer>
#include <QPushButton>
#include <QSysInfo>
#include <QTimer>
#include <algorithm>
#include <atomic>

using namespace mainwindowtest;
using A = fMailDeleteTestAccess;
using testsupport::ReadFile;
using testsupport::WriteFile;

namespace {

QByteArray messageText(int n) {
    return "Date: Wed, 16 Dec 2026 10:05:0" + QByteArray::number(n) +
           " +0000\r\nFrom: Bob <bob@example.test>\r\nTo: ann@example.test\r\nSubject: Outgoing " +
           QByteArray::number(n) + "\r\nMIME-Version: 1.0\r\nContent-Type: text/plain; charset=us-ascii\r\n\r\nLine " +
           QByteArray::number(n) + "\r\n.dotted line\r\n";
}

}  // namespace

class SendTest : public MainWindowTest {
protected:
    void SetUp() override {
        MainWindowTest::SetUp();
        mMail::MailUserName = QStringLiteral("bob");
        mMail::MailUserPassword = QStringLiteral("bobs pass");
        UtilsMdl::gSilent = true;
    }
    void TearDown() override {
        UtilsMdl::gSilent = false;
        MainWindowTest::TearDown();
    }
    void open() {
        w = OpenMainWindow();
        ASSERT_NE(w, nullptr);
    }
    // Message n in the Outbox with its header file and companions; its text
    // is messageText(n) unless given.
    QString outboxMessage(int n, const QByteArray& text = QByteArray()) {
        const QDateTime when(QDate(2026, 12, 16), QTime(10, 5, n));
        const QString path = mMail::EMailOutboxMessageFileName(mMail::OutboxFolder + QStringLiteral("SENT"), when);
        WriteFile(path, text.isEmpty() ? messageText(n) : text);
        EXPECT_TRUE(mMail::EMailOutboxHeaderWrite(path));
        WriteFile(mMail::EMailCompanionFileName(path, mMail::kAttExtension), "");
        WriteFile(mMail::EMailCompanionFileName(path, mMail::kRtfExtension), "{\\rtf1 " + QByteArray::number(n) + "}");
        return path;
    }
    static QStringList namesOf(const QString& contentPath) {
        QStringList out;
        for (const QString& f : mMail::EMailMessageFiles(contentPath)) out << f.section(QLatin1Char('/'), -1);
        out.sort();
        return out;
    }
    static QStringList files(const QString& folder) { return QDir(folder).entryList(QDir::Files, QDir::Name); }
    QString text() const { return w->PanelText(QStringLiteral("TEXT")); }

    QPointer<fMail> w;
};

// An empty Outbox: the status says so and the Outbox is listed.
TEST_F(SendTest, EmptyOutboxIsReportedAndListed) {
    mMail::SMTPServerAddress = QStringLiteral("127.0.0.1:1");
    open();
    ASSERT_TRUE(testsupport::PickMenuAction(w, QStringLiteral("mnuToolsSendMessages")));
    EXPECT_EQ(A::FolderKey(*w), QStringLiteral("OUTBOX"));
    EXPECT_EQ(w->ListViewMessages->Count(), 0);
    EXPECT_EQ(text(), QStringLiteral("No Messages to Send !"));
    EXPECT_TRUE(w->TimerAutoDisconnect->isActive());
}

// Three messages reach the server byte for byte and move whole into Sent
// Items; with a wrong password nothing moves and the Outbox lists all three.
TEST_F(SendTest, OutboxGoesToTheServerAndIntoSentItems) {
    testsupport::SmtpServer smtp(QStringLiteral("bob"), QStringLiteral("bobs pass"));
    ASSERT_TRUE(smtp.ok()) << smtp.error().toStdString();
    mMail::SMTPServerAddress = QStringLiteral("127.0.0.1:%1").arg(smtp.port());
    QStringList paths;
    for (int n = 1; n <= 3; ++n) paths << outboxMessage(n);
    open();

    mMail::MailUserPassword = QStringLiteral("wrong");
    ASSERT_TRUE(testsupport::PickMenuAction(w, QStringLiteral("mnuToolsSendMessages")));
    EXPECT_TRUE(smtp.received().empty());
    EXPECT_EQ(A::FolderKey(*w), QStringLiteral("OUTBOX"));
    EXPECT_EQ(w->ListViewMessages->Count(), 3);
    EXPECT_TRUE(text().startsWith(QStringLiteral("Could not log in to '") + mMail::SMTPServerAddress + QStringLiteral("': 535")))
        << text().toStdString();

    mMail::MailUserPassword = QStringLiteral("bobs pass");
    w->EMailFolderView(QStringLiteral("INBOX"));
    ASSERT_TRUE(testsupport::PickMenuAction(w, QStringLiteral("mnuToolsSendMessages")));
    const auto received = smtp.received();
    ASSERT_EQ(received.size(), 3u);
    for (int n = 1; n <= 3; ++n) EXPECT_EQ(received[n - 1].data, messageText(n)) << n;
    QStringList expected;
    for (const QString& p : paths) expected << namesOf(p);
    expected.sort();
    EXPECT_EQ(files(mMail::SentItemsFolder), expected);
    EXPECT_EQ(files(mMail::OutboxFolder), QStringList());
    EXPECT_EQ(A::FolderKey(*w), QStringLiteral("OUTBOX"));
    EXPECT_EQ(w->ListViewMessages->Count(), 0);
    EXPECT_TRUE(w->TimerAutoDisconnect->isActive());
}

// The send in another program, killed (kill -9) while it is held at the
// entry of each call that changes the Outbox or Sent Items, all after the
// server took the message: after the listings of the two folders (the
// program started again) the message is listed once and whole, in Sent Items
// or, killed before its first move, in the Outbox; a send from the window
// then delivers it again only in that case. The same when Sent Items holds
// the message's names already (the message moves under a later stamp).
TEST_F(SendTest, SendKilledAtEachStepOfTheMoveListsTheMessageOnceWhole) {
    testsupport::SmtpServer smtp(QStringLiteral("bob"), QStringLiteral("bobs pass"));
    ASSERT_TRUE(smtp.ok()) << smtp.error().toStdString();
    mMail::SMTPServerAddress = QStringLiteral("127.0.0.1:%1").arg(smtp.port());
    open();
    // Runs the send, killed at the entry of its step-th call that changes a
    // folder (never when step is 0); returns the calls it made up to there.
    const auto sendKilledAt = [&](int step) {
        const testsupport::KilledRun run = testsupport::RunKilledAtCall(
            QStringLiteral(ORV_OUTBOX_SEND_CHILD),
            {folder().path(), mMail::SMTPServerAddress, QStringLiteral("bob"), QStringLiteral("bobs pass")},
            {mMail::OutboxFolder, mMail::SentItemsFolder}, step);
        EXPECT_TRUE(run.ended);
        if (step == 0) EXPECT_EQ(run.output, QByteArray("sent\n"));
        return run.calls;
    };
    // The contents of the rows a folder's listing shows, sorted.
    const auto listed = [&](const char* key) {
        w->EMailFolderView(QString::fromLatin1(key));
        QList<QByteArray> out;
        for (int i = 1; i <= w->ListViewMessages->Count(); ++i) {
            const QString content = w->ListViewMessages->Item(i).Key();
            out << (QFileInfo(content).isFile() ? ReadFile(content) : QByteArray("(no content)"));
        }
        std::sort(out.begin(), out.end());
        return out;
    };

    for (const bool nameTaken : {false, true}) {
        SCOPED_TRACE(nameTaken ? "names taken in Sent Items" : "names free");
        QList<QByteArray> before;  // what Sent Items lists besides the message
        const auto reset = [&] {
            for (const QString& f : {mMail::OutboxFolder, mMail::SentItemsFolder})
                for (const QString& name : files(f)) QFile::remove(f + name);
            const QString path = outboxMessage(1);
            if (nameTaken) {
                const QString taken = mMail::SentItemsFolder + path.section(QLatin1Char('/'), -1);
                WriteFile(taken, messageText(9));
                EXPECT_TRUE(mMail::EMailOutboxHeaderWrite(taken));
                before = {messageText(9)};
            }
        };
        reset();
        const QStringList all = sendKilledAt(0);
        ASSERT_GE(all.size(), 2) << all.join(QLatin1Char('\n')).toStdString();
        for (int step = 1; step <= all.size(); ++step) {
            SCOPED_TRACE("killed at " + all.at(step - 1).toStdString());
            reset();
            const size_t delivered = smtp.received().size();
            sendKilledAt(step);
            ASSERT_EQ(smtp.received().size(), delivered + 1);
            const QList<QByteArray> outbox = listed("OUTBOX");
            QList<QByteArray> sent = listed("SENT_ITEMS");
            const bool stayed = step == 1;
            EXPECT_EQ(outbox, stayed ? QList<QByteArray>{messageText(1)} : QList<QByteArray>());
            QList<QByteArray> expected = before;
            if (!stayed) expected << messageText(1);
            std::sort(expected.begin(), expected.end());
            EXPECT_EQ(sent, expected);

            ASSERT_TRUE(testsupport::PickMenuAction(w, QStringLiteral("mnuToolsSendMessages")));
            EXPECT_EQ(smtp.received().size(), delivered + 1 + (stayed ? 1 : 0));
            EXPECT_EQ(listed("OUTBOX"), QList<QByteArray>());
            expected = before;
            expected << messageText(1);
            std::sort(expected.begin(), expected.end());
            EXPECT_EQ(listed("SENT_ITEMS"), expected);
        }
    }
}

// Sent Items missing (as the start-up warns), or replaced by a plain file
// between two Sends: the message the server took is named with the cause in
// the status and in "Errors.Txt" and stays listed once in the Outbox; the
// next Send, also after the window was opened again, does not deliver it
// again; once Sent Items is a folder again, the next Send moves it there
// without delivering it.
TEST_F(SendTest, AMessageSentItemsCannotTakeIsNeverSentAgain) {
    testsupport::SmtpServer smtp(QStringLiteral("bob"), QStringLiteral("bobs pass"));
    ASSERT_TRUE(smtp.ok()) << smtp.error().toStdString();
    mMail::SMTPServerAddress = QStringLiteral("127.0.0.1:%1").arg(smtp.port());
    const QString sentItems = mMail::SentItemsFolder;
    const QString sentItemsBare = sentItems.chopped(1);
    const auto send = [&] { ASSERT_TRUE(testsupport::PickMenuAction(w, QStringLiteral("mnuToolsSendMessages"))); };
    const auto errorLog = [&] { return QString::fromUtf8(ReadFile(folder().file(QStringLiteral("Errors.Txt")))); };
    const struct {
        const char* name;
        bool replacedBetween;  // false: missing before the window opens
        const char* problem;
    } cases[] = {
        {"missing", false, "does not exist"},
        {"replaced by a file", true, "is not a folder"},
    };
    UtilsMdl::gSilent = false;
    testsupport::MsgBoxRecorder boxes;
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CloseAllMainWindows();
        QFile::remove(folder().file(QStringLiteral("Errors.Txt")));
        const size_t before = smtp.received().size();
        ASSERT_TRUE(QDir(sentItems).removeRecursively());
        if (c.replacedBetween) ASSERT_TRUE(QDir().mkpath(sentItems));
        open();
        if (c.replacedBetween) {
            // A first message goes as usual.
            const QString first = outboxMessage(++n);
            send();
            ASSERT_EQ(smtp.received().size(), before + 1);
            ASSERT_EQ(files(sentItems), namesOf(first));
            ASSERT_TRUE(QDir(sentItems).removeRecursively());
            WriteFile(sentItemsBare, "not a folder");
        }
        const size_t delivered = smtp.received().size() + 1;
        const QString path = outboxMessage(++n);
        const QString subject = QStringLiteral("Outgoing %1").arg(n);
        const QString told = QStringLiteral("Sent, not moved into Sent Items: \"") + subject +
                             QStringLiteral("\" - Sent Items \"") + sentItems + QStringLiteral("\" ") +
                             QLatin1String(c.problem) + QStringLiteral(". Kept in the Outbox, not sent again.");
        size_t shown = boxes.shown().size();
        const auto stillWaiting = [&] {
            EXPECT_EQ(smtp.received().size(), delivered);
            EXPECT_EQ(text().toStdString(), told.toStdString());
            // One box for the run, with the whole text the status cuts.
            ASSERT_EQ(boxes.shown().size(), ++shown);
            EXPECT_TRUE(boxes.shown().back().prompt.contains(told)) << boxes.shown().back().prompt.toStdString();
            EXPECT_TRUE(errorLog().contains(told)) << errorLog().toStdString();
            EXPECT_EQ(files(mMail::OutboxFolder), namesOf(path));
            EXPECT_EQ(A::FolderKey(*w), QStringLiteral("OUTBOX"));
            ASSERT_EQ(w->ListViewMessages->Count(), 1);
            EXPECT_EQ(w->ListViewMessages->Item(1).Key(), path);
        };

        send();
        ASSERT_EQ(smtp.received().size(), delivered);
        EXPECT_EQ(smtp.received().back().data, messageText(n));
        stillWaiting();
        send();
        stillWaiting();
        // The mark outlives the window.
        CloseAllMainWindows();
        open();
        send();
        stillWaiting();

        if (c.replacedBetween) ASSERT_TRUE(QFile::remove(sentItemsBare));
        ASSERT_TRUE(QDir().mkpath(sentItems));
        send();
        EXPECT_EQ(boxes.shown().size(), shown);
        EXPECT_EQ(smtp.received().size(), delivered);
        EXPECT_EQ(files(mMail::OutboxFolder), QStringList());
        EXPECT_EQ(files(sentItems), namesOf(path));
        EXPECT_EQ(ReadFile(sentItems + path.section(QLatin1Char('/'), -1)), messageText(n));
        EXPECT_EQ(w->ListViewMessages->Count(), 0);
        // Nothing is left to send or to move.
        send();
        EXPECT_EQ(smtp.received().size(), delivered);
        EXPECT_EQ(text(), QStringLiteral("No Messages to Send !"));
        EXPECT_EQ(files(sentItems), namesOf(path));
    }
}

// F6 again while the upload waits: nothing is sent twice and the Outbox is
// not listed in the middle of the upload.
TEST_F(SendTest, ASecondSendDuringTheUploadDoesNothing) {
    testsupport::SmtpServer smtp(QStringLiteral("bob"), QStringLiteral("bobs pass"));
    ASSERT_TRUE(smtp.ok()) << smtp.error().toStdString();
    mMail::SMTPServerAddress = QStringLiteral("127.0.0.1:%1").arg(smtp.port());
    for (int n = 1; n <= 3; ++n) outboxMessage(n);
    open();
    bool again = false;
    QString keyDuring;
    QObject::connect(w->oMail, &cMail::ShowState, w, [&](const QString& state, qint64, qint64, int, bool) {
        if (again || !state.startsWith(QStringLiteral("Sending Message 2"))) return;
        again = true;
        QTimer::singleShot(0, w, [&] {
            testsupport::PickMenuAction(w, QStringLiteral("mnuToolsSendMessages"));
            keyDuring = A::FolderKey(*w);
        });
    });
    ASSERT_TRUE(testsupport::PickMenuAction(w, QStringLiteral("mnuToolsSendMessages")));
    EXPECT_TRUE(again);
    EXPECT_EQ(keyDuring, QStringLiteral("INBOX"));
    EXPECT_EQ(smtp.received().size(), 3u);
    EXPECT_EQ(A::FolderKey(*w), QStringLiteral("OUTBOX"));
    EXPECT_EQ(files(mMail::OutboxFolder), QStringList());
}

// Closing the window while the upload waits on the server stops it: the
// message the server took is in Sent Items, the others stay in the Outbox,
// and the window is released once the upload has returned.
TEST_F(SendTest, CloseDuringSendDeferredRelease) {
    testsupport::ScriptedSmtpServer smtp(testsupport::ScriptedSmtpServer::AfterFirstMessage::Stall);
    mMail::SMTPServerAddress = smtp.address();
    QStringList paths;
    for (int n = 1; n <= 3; ++n) paths << outboxMessage(n);
    open();
    bool closed = false;
    QObject::connect(w->oMail, &cMail::ShowState, w, [&](const QString& state, qint64, qint64, int, bool) {
        if (closed || !state.startsWith(QStringLiteral("Sending Message 2"))) return;
        closed = true;
        QTimer::singleShot(50, w, [&] { w->close(); });
    });
    testsupport::MsgBoxRecorder boxes;
    A::Send(*w);
    EXPECT_TRUE(closed);
    ASSERT_TRUE(testsupport::WaitFor([&] {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return w.isNull();
    }));
    EXPECT_TRUE(boxes.shown().empty());
    EXPECT_EQ(smtp.messages.load(), 1);
    EXPECT_EQ(files(mMail::SentItemsFolder), namesOf(paths.at(0)));
    QStringList waiting = namesOf(paths.at(1)) + namesOf(paths.at(2));
    waiting.sort();
    EXPECT_EQ(files(mMail::OutboxFolder), waiting);
}

// The server cuts the send of the second of three messages after its whole
// text, by closing the connection or by falling silent past the time-out:
// the status, the box and "Errors.Txt" name the message being sent and the
// one not tried; the first is in Sent Items, the other two in the Outbox.
// The send ran on one connection with one log-in, and opened none to say
// goodbye.
TEST_F(SendTest, ASendCutAfterTheTextNamesTheMessageAndTheOnesNotTried) {
    using After = testsupport::ScriptedSmtpServer::AfterFirstMessage;
    const struct {
        const char* name;
        After after;
        const char* cause;
    } cases[] = {
        {"close", After::CloseAfterNextDot, "The server closed the connection."},
        {"stall", After::StallAfterNextDot, "The server did not answer within 40 seconds."},
    };
    UtilsMdl::gSilent = false;
    open();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (const QString& f : {mMail::OutboxFolder, mMail::SentItemsFolder})
            for (const QString& name : files(f)) QFile::remove(f + name);
        QFile::remove(folder().file(QStringLiteral("Errors.Txt")));
        testsupport::ScriptedSmtpServer smtp(c.after);
        mMail::SMTPServerAddress = smtp.address();
        QStringList paths;
        for (int n = 1; n <= 3; ++n) paths << outboxMessage(n);
        // A silence is past the time-out at once once the text went out.
        QTimer silence;
        QObject::connect(&silence, &QTimer::timeout, &silence, [&] {
            if (!smtp.cutAfterDot.load()) return;
            silence.stop();
            if (c.after == After::StallAfterNextDot) ExchangeWatch::AdvanceForTesting(41000);
        });
        silence.start(10);
        testsupport::MsgBoxRecorder boxes;

        ASSERT_TRUE(testsupport::PickMenuAction(w, QStringLiteral("mnuToolsSendMessages")));

        const QString told = QStringLiteral("Sending \"Outgoing 2\" broke off: ") + QLatin1String(c.cause) +
                             QStringLiteral(" Not tried: \"Outgoing 3\".");
        EXPECT_EQ(text().toStdString(), told.toStdString());
        ASSERT_EQ(boxes.shown().size(), 1u);
        EXPECT_TRUE(boxes.shown()[0].prompt.contains(told)) << boxes.shown()[0].prompt.toStdString();
        EXPECT_TRUE(QString::fromUtf8(ReadFile(folder().file(QStringLiteral("Errors.Txt")))).contains(told));
        EXPECT_EQ(smtp.messages.load(), 1);
        EXPECT_EQ(files(mMail::SentItemsFolder), namesOf(paths.at(0)));
        QStringList waiting = namesOf(paths.at(1)) + namesOf(paths.at(2));
        waiting.sort();
        EXPECT_EQ(files(mMail::OutboxFolder), waiting);
        EXPECT_EQ(w->ListViewMessages->Count(), 2);
        // One connection, one log-in; the third message never started, and
        // nothing was said after the break.
        QByteArray exchange = "S1: 220 scripted ESMTP\nC1: EHLO " +
                              QSysInfo::machineHostName().section(QLatin1Char('.'), 0, 0).toLatin1() +
                              "\nS1: 250-scripted\nS1: 250 AUTH PLAIN\nC1: AUTH PLAIN\nS1: 334 \n"
                              "C1: AGJvYgBib2JzIHBhc3M=\nS1: 235 ok\nC1: NOOP\nS1: 250 ok\n";
        for (int n = 1; n <= 2; ++n) {
            exchange += "C1: MAIL FROM:<bob@example.test>\nS1: 250 ok\nC1: RCPT TO:<ann@example.test>\nS1: 250 ok\n"
                        "C1: DATA\nS1: 354 go on\n";
            QList<QByteArray> lines = messageText(n).split('\n');
            lines.removeLast();  // after the last line end
            for (QByteArray line : lines) exchange += "C1: " + (line.startsWith('.') ? "." + line : line).chopped(1) + '\n';
            exchange += n == 1 ? "C1: .\nS1: 250 queued\n" : "C1: .\n";
        }
        exchange += c.after == After::CloseAfterNextDot ? "S1: [closed]\n" : "C1: [closed]\n";
        EXPECT_EQ(smtp.transcriptText().toStdString(), exchange.toStdString());
    }
}

// ---- Refusals ------------------------------------------------------------------------

namespace {

// An SMTP server that refuses, at one step of the exchange, the messages
// sent by refused@example.test (at RCPT: the recipient nobody@example.test)
// and takes every other; or refuses every log-in, by its greeting or at AUTH.
class RefusingSmtpServer {
public:
    enum Step { Greeting, Auth, MailFrom, Rcpt, Data, AfterDotFull, AfterDotRejected };
    using Session = testsupport::ScriptedLineServer::Session;

    RefusingSmtpServer(Step step, QByteArray refusal)
        : m_step(step), m_refusal(std::move(refusal)), m_server(testsupport::ScriptedLineServer::Thread::Own) {
        m_server.onConnect = [this](Session& s) {
            if (m_step != Greeting) return s.reply("220 scripted ESMTP");
            s.reply(m_refusal);
            s.close();
        };
        m_server.onLine = [this](Session& s, const QByteArray& line) { command(s, line); };
        m_server.onData = [this](Session& s, const QByteArray& bytes) { data(s, bytes); };
    }
    QString address() const { return m_server.address(); }
    // Messages taken (250 after their text).
    std::atomic<int> delivered{0};
    int connections() const { return m_server.connections(); }
    std::string transcript() const { return m_server.transcriptText().toStdString(); }
    // The client's lines that begin with prefix.
    int linesStartingWith(const QByteArray& prefix) const {
        int n = 0;
        for (const QByteArray& line : m_server.lines()) n += line.toUpper().startsWith(prefix) ? 1 : 0;
        return n;
    }

private:
    void command(Session& s, const QByteArray& line) {
        const QByteArray upper = line.toUpper();
        if (m_awaitingAuth) {
            m_awaitingAuth = false;
            return s.reply(m_step == Auth ? m_refusal : QByteArray("235 2.7.0 ok"));
        }
        if (upper.startsWith("EHLO")) return s.send("250-scripted\r\n250 AUTH PLAIN\r\n");
        if (upper.startsWith("AUTH PLAIN")) {
            if (line.trimmed().size() > 10) return s.reply(m_step == Auth ? m_refusal : QByteArray("235 2.7.0 ok"));
            m_awaitingAuth = true;
            return s.reply("334 ");
        }
        if (upper.startsWith("MAIL FROM")) {
            m_refusedSender = upper.contains("REFUSED@EXAMPLE.TEST");
            return s.reply(m_refusedSender && m_step == MailFrom ? m_refusal : QByteArray("250 ok"));
        }
        if (upper.startsWith("RCPT TO"))
            return s.reply(upper.contains("NOBODY@EXAMPLE.TEST") && m_step == Rcpt ? m_refusal : QByteArray("250 ok"));
        if (upper.startsWith("DATA")) {
            if (m_refusedSender && m_step == Data) return s.reply(m_refusal);
            m_text.clear();
            s.setRaw(true);
            return s.reply("354 go on");
        }
        if (upper.startsWith("QUIT")) {
            s.reply("221 bye");
            return s.close();
        }
        s.reply("250 ok");
    }
    void data(Session& s, const QByteArray& bytes) {
        m_text += bytes;
        if (!m_text.endsWith("\r\n.\r\n")) return;
        s.setRaw(false);
        if (m_refusedSender && (m_step == AfterDotFull || m_step == AfterDotRejected)) return s.reply(m_refusal);
        ++delivered;
        s.reply("250 queued");
    }

    const Step m_step;
    const QByteArray m_refusal;
    bool m_awaitingAuth = false;
    bool m_refusedSender = false;
    QByteArray m_text;
    testsupport::ScriptedLineServer m_server;
};

// The message the server refuses, as message n.
QByteArray refusedText(int n, const QByteArray& subject = QByteArray()) {
    return "Date: Wed, 16 Dec 2026 10:05:0" + QByteArray::number(n) +
           " +0000\r\nFrom: Rita <refused@example.test>\r\nTo: ann@example.test, nobody@example.test\r\n"
           "Subject: " + (subject.isEmpty() ? "Outgoing " + QByteArray::number(n) : subject) + "\r\nMIME-Version: 1.0\r\n"
           "Content-Type: text/plain; charset=us-ascii\r\n\r\nRefused " + QByteArray::number(n) + "\r\n";
}

struct RefusalCase {
    const char* name;
    RefusingSmtpServer::Step step;
    const char* reply;
    bool middleOfThree;
    const char* shown = nullptr;  // how the reply is told (UTF-8), when not as sent
};

// A reply of three lines, as a large mail service refuses a recipient.
const char kThreeLineRefusal[] =
    "550-5.1.1 The email account that you tried to reach does not exist. Please try\r\n"
    "550-5.1.1 double-checking the recipient's email address for typos or\r\n"
    "550 5.1.1 unnecessary spaces. x12-test";

const RefusalCase kRefusals[] = {
    {"MailFromAlone", RefusingSmtpServer::MailFrom, "550 5.7.1 Sender refused", false},
    {"MailFromMiddle", RefusingSmtpServer::MailFrom, "550 5.7.1 Sender refused", true},
    {"OneOfTwoRcptAlone", RefusingSmtpServer::Rcpt, "550 5.1.1 No such user here", false},
    {"OneOfTwoRcptMiddle", RefusingSmtpServer::Rcpt, "550 5.1.1 No such user here", true},
    {"DataAlone", RefusingSmtpServer::Data, "554 5.5.1 No valid recipients", false},
    {"DataMiddle", RefusingSmtpServer::Data, "554 5.5.1 No valid recipients", true},
    {"AfterDotFullAlone", RefusingSmtpServer::AfterDotFull, "452 4.3.1 Insufficient system storage", false},
    {"AfterDotFullMiddle", RefusingSmtpServer::AfterDotFull, "452 4.3.1 Insufficient system storage", true},
    {"AfterDotRejectedAlone", RefusingSmtpServer::AfterDotRejected, "554 5.7.1 Message rejected", false},
    {"AfterDotRejectedMiddle", RefusingSmtpServer::AfterDotRejected, "554 5.7.1 Message rejected", true},
    // A reply of several lines is told whole, its lines joined.
    {"ThreeLineRcpt", RefusingSmtpServer::Rcpt, kThreeLineRefusal, true,
     "550 5.1.1 The email account that you tried to reach does not exist. Please try 5.1.1 double-checking the "
     "recipient's email address for typos or 5.1.1 unnecessary spaces. x12-test"},
    // A reply in UTF-8 is read as UTF-8; one that is not UTF-8 byte by byte.
    {"Utf8AfterDot", RefusingSmtpServer::AfterDotRejected,
     "554 5.6.0 Nachricht abgelehnt: Gr\xC3\xB6\xC3\x9F" "e \xC3\xBC" "berschritten \xE6\x97\xA5\xE6\x9C\xAC", false},
    {"Latin1Data", RefusingSmtpServer::Data, "554 5.6.0 Gr\xF6\xDF" "e", false, "554 5.6.0 Gr\xC3\xB6\xC3\x9F" "e"},
    // Control characters the server sent are blanks.
    {"ControlsMailFrom", RefusingSmtpServer::MailFrom, "550 5.7.1 \x01" "bad\x1b[31m sender\x7f", false,
     "550 5.7.1  bad [31m sender "},
};

}  // namespace

class SendRefusedTest : public SendTest, public ::testing::WithParamInterface<RefusalCase> {
protected:
    QByteArray errorLog() const { return ReadFile(folder().file(QStringLiteral("Errors.Txt"))); }
};

// A message the server refuses, at any step, stays in the Outbox and is
// named with the server's reply in the status after the run and in
// "Errors.Txt"; the messages around it go out and into Sent Items.
TEST_P(SendRefusedTest, ARefusedMessageIsNamedWithTheServersReply) {
    const RefusalCase& c = GetParam();
    RefusingSmtpServer smtp(c.step, c.reply);
    mMail::SMTPServerAddress = smtp.address();
    QStringList sent;
    if (c.middleOfThree) sent << outboxMessage(1);
    const QString refused = outboxMessage(2, refusedText(2));
    if (c.middleOfThree) sent << outboxMessage(3);
    open();
    testsupport::MsgBoxRecorder boxes;

    ASSERT_TRUE(testsupport::PickMenuAction(w, QStringLiteral("mnuToolsSendMessages")));

    EXPECT_EQ(smtp.delivered.load(), static_cast<int>(sent.size()));
    EXPECT_EQ(files(mMail::OutboxFolder), namesOf(refused));
    QStringList inSent;
    for (const QString& p : sent) inSent << namesOf(p);
    inSent.sort();
    EXPECT_EQ(files(mMail::SentItemsFolder), inSent);
    EXPECT_EQ(A::FolderKey(*w), QStringLiteral("OUTBOX"));
    EXPECT_EQ(w->ListViewMessages->Count(), 1);
    const QString shown = QString::fromUtf8(c.shown ? c.shown : c.reply);
    EXPECT_EQ(text().toStdString(), (QStringLiteral("Not sent: \"Outgoing 2\" - ") + shown).toStdString());
    // The log's entry, in UTF-8.
    const QByteArray log = errorLog();
    const QByteArray entry = "\r\nError Description  : Not sent: \"Outgoing 2\" - " + shown.toUtf8() + " (" +
                             QFileInfo(refused).fileName().toUtf8() + ")\r\nSource File Name   : cMail\r\n";
    EXPECT_TRUE(log.contains(entry)) << log.constData();
    EXPECT_FALSE(log.contains("Outgoing 1")) << log.constData();
    EXPECT_TRUE(boxes.shown().empty());
    // The session ends on the connection it has, with a goodbye there. A
    // refusal before the message's text closes the connection (the client
    // says goodbye on it), and the message after it opens the only other one;
    // none is opened only to say goodbye.
    const bool beforeText = c.step != RefusingSmtpServer::AfterDotFull && c.step != RefusingSmtpServer::AfterDotRejected;
    const int connections = c.middleOfThree && beforeText ? 2 : 1;
    EXPECT_EQ(smtp.connections(), connections) << smtp.transcript();
    EXPECT_EQ(smtp.linesStartingWith("AUTH"), connections);
    EXPECT_EQ(smtp.linesStartingWith("QUIT"), connections);
}

INSTANTIATE_TEST_SUITE_P(EachStep, SendRefusedTest, ::testing::ValuesIn(kRefusals),
                         [](const ::testing::TestParamInfo<RefusalCase>& info) { return std::string(info.param.name); });

// "Errors.Txt" keeps every character: a message named beyond Latin-1,
// refused in UTF-8, is logged in UTF-8, byte for byte.
TEST_F(SendTest, ARefusalIsLoggedInUtf8) {
    const QByteArray reply = "554 5.6.0 Nachricht abgelehnt: Gr\xC3\xB6\xC3\x9F" "e \xE6\x97\xA5\xE6\x9C\xAC \xE2\x82\xAC";
    RefusingSmtpServer smtp(RefusingSmtpServer::AfterDotRejected, reply);
    mMail::SMTPServerAddress = smtp.address();
    // The subject "Grüße 日本 €" as an encoded word.
    const QString refused = outboxMessage(1, refusedText(1, "=?UTF-8?B?" + QByteArray("Gr\xC3\xBC\xC3\x9F" "e \xE6\x97\xA5\xE6\x9C\xAC \xE2\x82\xAC").toBase64() + "?="));
    open();
    ASSERT_TRUE(testsupport::PickMenuAction(w, QStringLiteral("mnuToolsSendMessages")));

    const QByteArray named = "Not sent: \"Gr\xC3\xBC\xC3\x9F" "e \xE6\x97\xA5\xE6\x9C\xAC \xE2\x82\xAC\" - " + reply;
    EXPECT_EQ(text().toStdString(), named.toStdString());
    const QByteArray log = ReadFile(folder().file(QStringLiteral("Errors.Txt")));
    const qsizetype at = log.indexOf("\r\nError Description  : ");
    ASSERT_GT(at, 0) << log.constData();
    EXPECT_EQ(log.mid(at), "\r\nError Description  : " + named + " (" + QFileInfo(refused).fileName().toUtf8() +
                               ")\r\nSource File Name   : cMail\r\nProcedure Name     : EmailDARTUploadOutbox\r\n"
                               "**------------------------------------------**\r\n");
}

// A refused log-in, by the greeting or at AUTH, is shown and logged with the
// server's own reply; nothing is sent.
TEST_F(SendTest, ARefusedLogInIsShownWithTheServersReply) {
    const struct {
        const char* name;
        RefusingSmtpServer::Step step;
        const char* reply;
    } cases[] = {
        {"greeting", RefusingSmtpServer::Greeting, "421 4.3.2 Service not available"},
        {"AUTH", RefusingSmtpServer::Auth, "535 5.7.8 Authentication credentials invalid"},
    };
    const QString path = outboxMessage(1);
    open();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RefusingSmtpServer smtp(c.step, c.reply);
        mMail::SMTPServerAddress = smtp.address();
        w->EMailFolderView(QStringLiteral("INBOX"));
        ASSERT_TRUE(testsupport::PickMenuAction(w, QStringLiteral("mnuToolsSendMessages")));
        const QString shown = QStringLiteral("Could not log in to '") + smtp.address() + QStringLiteral("': ") +
                              QLatin1String(c.reply);
        EXPECT_EQ(text(), shown);
        EXPECT_TRUE(QString::fromLatin1(ReadFile(folder().file(QStringLiteral("Errors.Txt")))).contains(shown));
        EXPECT_EQ(smtp.delivered.load(), 0);
        EXPECT_EQ(files(mMail::OutboxFolder), namesOf(path));
        EXPECT_EQ(w->ListViewMessages->Count(), 1);
    }
}

// ---- Several accounts in one Outbox ----------------------------------------------------

struct SharedOutboxCase {
    const char* name;
    const char* first;   // saves message 1
    const char* second;  // saves message 2
    const char* sender;  // sends the Outbox
};

const SharedOutboxCase kSharedOutbox[] = {
    {"BobSendsBob_2s", "bob", "bob_2", "bob"},  {"Bob_2SendsBobs", "bob", "bob_2", "bob_2"},
    {"BobSendsBobXs", "bob", "bob.x", "bob"},   {"BobXSendsBobs", "bob", "bob.x", "bob.x"},
    {"BobSendsCarols", "bob", "carol", "bob"},
};

class SharedOutboxTest : public SendTest, public ::testing::WithParamInterface<SharedOutboxCase> {
protected:
    QStringList rowKeys() const {
        QStringList keys;
        for (int i = 1; i <= w->ListViewMessages->Count(); ++i) keys << w->ListViewMessages->Item(i).Key();
        keys.sort();
        return keys;
    }
};

// Two accounts, one user name beginning with the other's, each save a
// message into the Outbox they share. Each account's listing shows both
// messages once, keyed to their own files, and writes nothing; a Send under
// either account delivers both once, and each leaves the Outbox whole, its
// header file included, for Sent Items, where its own account lists it.
TEST_P(SharedOutboxTest, EachMessageIsListedOnceAndLeavesWithItsOwnHeaderFile) {
    const SharedOutboxCase& c = GetParam();
    const QStringList users{QString::fromLatin1(c.first), QString::fromLatin1(c.second)};
    const QString sender = QString::fromLatin1(c.sender);
    testsupport::SmtpServer smtp(sender, QStringLiteral("pass of ") + sender);
    ASSERT_TRUE(smtp.ok()) << smtp.error().toStdString();
    mMail::SMTPServerAddress = QStringLiteral("127.0.0.1:%1").arg(smtp.port());
    QStringList paths;
    for (int i = 0; i < 2; ++i) {
        mMail::MailUserName = users.at(i);
        paths << outboxMessage(i + 1);
    }
    paths.sort();
    const QStringList saved = files(mMail::OutboxFolder);
    ASSERT_EQ(saved.size(), 8);
    open();

    for (const QString& user : users) {
        mMail::MailUserName = user;
        w->EMailFolderView(QStringLiteral("OUTBOX"));
        EXPECT_EQ(rowKeys(), paths) << user.toStdString();
        EXPECT_EQ(files(mMail::OutboxFolder), saved) << user.toStdString();
    }

    mMail::MailUserName = sender;
    mMail::MailUserPassword = QStringLiteral("pass of ") + sender;
    ASSERT_TRUE(testsupport::PickMenuAction(w, QStringLiteral("mnuToolsSendMessages")));
    QList<QByteArray> delivered;
    for (const auto& r : smtp.received()) delivered << r.data;
    std::sort(delivered.begin(), delivered.end());
    EXPECT_EQ(delivered, (QList<QByteArray>{messageText(1), messageText(2)}));
    EXPECT_EQ(files(mMail::OutboxFolder), QStringList());
    EXPECT_EQ(files(mMail::SentItemsFolder), saved);
    EXPECT_EQ(A::FolderKey(*w), QStringLiteral("OUTBOX"));
    EXPECT_EQ(w->ListViewMessages->Count(), 0);

    for (int i = 0; i < 2; ++i) {
        mMail::MailUserName = users.at(i);
        w->EMailFolderView(QStringLiteral("OUTBOX"));
        EXPECT_EQ(w->ListViewMessages->Count(), 0) << users.at(i).toStdString();
        w->EMailFolderView(QStringLiteral("SENT_ITEMS"));
        const QString sent = mMail::SentItemsFolder + QStringLiteral("SENT") + users.at(i) +
                             QStringLiteral("1612202610050%1.822").arg(i + 1);
        EXPECT_EQ(rowKeys(), QStringList{sent}) << users.at(i).toStdString();
    }
    EXPECT_EQ(files(mMail::SentItemsFolder), saved);

    // A second Send finds nothing to send.
    mMail::MailUserName = sender;
    ASSERT_TRUE(testsupport::PickMenuAction(w, QStringLiteral("mnuToolsSendMessages")));
    EXPECT_EQ(smtp.received().size(), 2u);
}

INSTANTIATE_TEST_SUITE_P(Accounts, SharedOutboxTest, ::testing::ValuesIn(kSharedOutbox),
                         [](const ::testing::TestParamInfo<SharedOutboxCase>& info) { return std::string(info.param.name); });

// ---- The accounts dialog ---------------------------------------------------------------

class AccountsTest : public SendTest {
protected:
    void SetUp() override {
        SendTest::SetUp();
        WindowServicesSet(std::make_unique<ProgramWindows>());
        folder().exec(QStringLiteral("INSERT INTO Accounts (ID, Name, MailUserName, EmailAddress, MailServerAddres) "
                                     "VALUES (1, 'Carl', 'carl', 'carl@x.test', '127.0.0.1:1')"));
    }
    // Opens Acounts (F3) in the window's menu and presses button in the dialog.
    bool pressInDialog(QPushButton* fAccountProps::*button) {
        auto ran = testsupport::WhenShown(
            [] { return static_cast<QWidget*>(qobject_cast<fAccountProps*>(QApplication::activeModalWidget())); },
            [button](QWidget* d) {
                auto* dialog = static_cast<fAccountProps*>(d);
                if (dialog->lstAccounts->ListCount() > 0) dialog->lstAccounts->setCurrentRow(0);
                (dialog->*button)->click();
            });
        const bool picked = testsupport::PickMenuAction(w, QStringLiteral("mnuViewAcounts"));
        return picked && *ran;
    }
};

// Cancel changes nothing; OK in Sent Items lists the Inbox under the new
// account's prefixes; OK in the browser view changes only the prefixes and
// the attachment folder.
TEST_F(AccountsTest, TheWindowFollowsAConfirmedAccount) {
    open();
    w->EMailFolderView(QStringLiteral("SENT_ITEMS"));
    const QString inboxPre = w->sInboxMessagePre;
    mMail::InboxFolder = folder().path() + QStringLiteral("/Inbox/");

    ASSERT_TRUE(pressInDialog(&fAccountProps::btnCancel));
    EXPECT_EQ(A::FolderKey(*w), QStringLiteral("SENT_ITEMS"));
    EXPECT_EQ(mMail::MailUserName, QStringLiteral("bob"));

    ASSERT_TRUE(pressInDialog(&fAccountProps::btnConnect));
    EXPECT_EQ(mMail::MailUserName, QStringLiteral("carl"));
    EXPECT_EQ(A::FolderKey(*w), QStringLiteral("INBOX"));
    EXPECT_EQ(w->sInboxMessagePre, mMail::InboxFolder + QStringLiteral("INBX"));
    EXPECT_EQ(w->sOutboxMessagePre, mMail::OutboxFolder + QStringLiteral("SENT"));
    EXPECT_EQ(w->oMimeMessage->AttachmentDir(), mMail::AttachmentsFolder);
    EXPECT_TRUE(w->oMimeMessage->Overwrite());
    Q_UNUSED(inboxPre)
}

// A paused receive of one account does not go on for the next: after OK the
// next receive logs in as the new account and starts at message 1.
TEST_F(AccountsTest, AConfirmedAccountForgetsAPausedReceive) {
    testsupport::DovecotServer dovecot({{QStringLiteral("bob"), QStringLiteral("bobs pass")},
                                        {QStringLiteral("carl"), QStringLiteral("carls pass")}});
    ASSERT_TRUE(dovecot.ok()) << dovecot.error().toStdString();
    const auto message = [](const char* subject, int second) {
        return QByteArray("From: a@x.test\r\nSubject: ") + subject + "\r\nDate: Thu, 17 Dec 2026 10:00:0" +
               QByteArray::number(second) + " +0000\r\n\r\nbody\r\n";
    };
    for (int i = 1; i <= 3; ++i) dovecot.deliver(QStringLiteral("bob"), message("bob", i));
    for (int i = 1; i <= 3; ++i) dovecot.deliver(QStringLiteral("carl"), message("carl", i));
    const QString address = QStringLiteral("127.0.0.1:%1").arg(dovecot.port());
    mMail::MailServerAddres = address;
    folder().exec(QStringLiteral("UPDATE Accounts SET MailServerAddres=?, MailUserPassword=? WHERE ID=1"),
                  {address, QStringLiteral("carls pass")});
    mMail::DownloadMessageType = 2;
    open();

    // Account bob's receive is paused after its first message.
    testsupport::ModelessBoxes question;
    A::Pause(*w) = true;
    A::Receive(*w);
    A::Pause(*w) = false;
    ASSERT_GT(A::ResumeIndex(*w), 0);
    ASSERT_LT(w->ListViewMessages->Count(), 3);

    ASSERT_TRUE(pressInDialog(&fAccountProps::btnConnect));
    EXPECT_EQ(A::ResumeIndex(*w), 0);
    A::Receive(*w);
    QStringList carl;
    for (const QString& f : QDir(mMail::InboxFolder).entryList({QStringLiteral("INBX_H_carl_*")}, QDir::Files)) carl << f;
    EXPECT_EQ(carl.size(), 3) << carl.join(' ').toStdString();
}
