// The receive against a scripted POP3 server, for what Dovecot will not do on
// request: a refused selection, a reply held back while the user goes on
// clicking, a window closed in the middle of a wait.

#include "ScriptedWindowFixture.h"

#include "ListView.h"
#include "Runtime.h"
#include "mMailStore.h"
#include "ScriptedServer.h"
#include "StatusBar.h"
#include "TestSupport.h"
#include "UtilsMdl.h"
#include "WindowDriver.h"

#include <QDir>
#include <QLabel>
#include <QFileInfo>
#include <QPointer>
#include <QTimer>

using namespace mainwindowtest;
using A = fMailTestAccess;

class ReceiveScriptedTest : public ScriptedWindowTest {
protected:
    QStringList headerFiles() const {
        return QDir(mMail::InboxFolder).entryList({QStringLiteral("INBX_H_*.822")}, QDir::Files);
    }
    // The commands that select a message, in the order sent.
    QList<QByteArray> selections() const {
        QList<QByteArray> out;
        for (const QByteArray& c : server.commands())
            if (c.startsWith("TOP ") || c.startsWith("RETR ") || c.startsWith("DELE ")) out << c;
        return out;
    }
};

// A refused selection costs that message only; once the session is gone the
// receive stops fetching and still reports what it got, and why the rest
// was not fetched.
TEST_F(ReceiveScriptedTest, RefusedSelectionsAreCountedOut) {
    struct Case {
        QByteArray refused;
        bool closes;
        const char* result;
        int stored;
    };
    const Case cases[] = {
        {"LIST 5", false, "4 Messages Downloaded Succsucfuly !  (4/5)", 4},
        {"LIST 4", true, "3 Messages Downloaded Succsucfuly !  (3/5)", 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.refused.constData());
        for (const QString& f : QDir(mMail::InboxFolder).entryList(QDir::Files)) QFile::remove(mMail::InboxFolder + f);
        w->EMailFolderView(QStringLiteral("INBOX"));
        server.onCommand = [&](const QByteArray& line) {
            if (line != c.refused) return server.answer(line);
            server.send("-ERR no such message\r\n");
            if (c.closes) server.closeClient();
        };
        testsupport::ModelessBoxes boxes;
        A::Receive(*w);
        EXPECT_TRUE(w->PanelText(QStringLiteral("TEXT"))
                        .startsWith(QLatin1String(c.result) + QStringLiteral("  Error Fetching Header of Message ")))
            << w->PanelText(QStringLiteral("TEXT")).toStdString();
        EXPECT_EQ(headerFiles().size(), c.stored);
        EXPECT_EQ(boxes.shown().size(), 1u);
        boxes.answer(7);
        EXPECT_EQ(A::MailState(*w), 0);
    }
}

// A mailbox larger than the session can reach is received up to its first
// 32767 messages, and the run's last words say so.
TEST_F(ReceiveScriptedTest, MailboxBeyondWhatTheSessionReachesIsSaidSo) {
    server.onCommand = [&](const QByteArray& line) {
        if (line == "STAT") return server.send("+OK 70000 5000000000\r\n");
        if (line != "UIDL 6") return server.answer(line);
        // The scripted mailbox ends here: the session ends with it.
        server.send("-ERR no such message\r\n");
        server.closeClient();
    };
    testsupport::ModelessBoxes boxes;
    A::Receive(*w);
    const QString text = w->PanelText(QStringLiteral("TEXT"));
    EXPECT_TRUE(text.startsWith(QStringLiteral("5 Messages Downloaded Succsucfuly !  (5/32767)  Error Fetching Header of Message 6: ")))
        << text.toStdString();
    EXPECT_TRUE(text.endsWith(QStringLiteral("  The mailbox holds 70000 messages; only the first 32767 can be reached.")))
        << text.toStdString();
    EXPECT_EQ(headerFiles().size(), 5);
    EXPECT_EQ(boxes.shown().size(), 1u);
    boxes.answer(7);
    EXPECT_EQ(A::MailState(*w), 0);
}

// While a reply is held back the user receives again, the timers tick, a row
// is opened and the list switches folders: none of it sends a command or
// disturbs the running receive.
TEST_F(ReceiveScriptedTest, NothingInterleavesWhileAReplyIsHeld) {
    mMail::CheckMailInterval = 1;
    bool held = false;
    server.onCommand = [&](const QByteArray& line) {
        if (line != "TOP 3 0" || held) return server.answer(line);
        held = true;
        QTimer::singleShot(0, w, [&] {
            const int sentBefore = server.commands().size();
            A::Receive(*w);
            A::CheckTick(*w);
            A::IdleTick(*w);
            EXPECT_EQ(A::CheckTicks(*w), 0);
            ListItem first = w->ListViewMessages->Item(1);
            first.SetSelected(true);
            A::ListIndex(*w) = 1;
            EXPECT_TRUE(A::Open(*w, true));
            EXPECT_EQ(A::MailState(*w), 1);
            // The user lists the Outbox and switches accounts.
            w->EMailFolderView(QStringLiteral("OUTBOX"));
            mMail::MailUserName = QStringLiteral("carl");
            EXPECT_EQ(server.commands().size(), sentBefore);
            server.answer("TOP 3 0");
        });
    };
    testsupport::ModelessBoxes boxes;
    A::Receive(*w);
    EXPECT_TRUE(held);
    EXPECT_EQ(server.connections(), 1);
    EXPECT_EQ(server.commands().count("USER bob"), 1);
    EXPECT_EQ(selections(), (QList<QByteArray>{"TOP 1 0", "TOP 2 0", "TOP 3 0", "TOP 4 0", "TOP 5 0"}));
    // Every header is stored under the account the run started with, and no
    // Inbox row went into the Outbox listing.
    EXPECT_EQ(headerFiles().size(), 5);
    EXPECT_EQ(QDir(mMail::InboxFolder).entryList({QStringLiteral("INBX_H_") + mMail::UserNameForFiles(QStringLiteral("bob")) + QStringLiteral("_*")}, QDir::Files).size(), 5);
    EXPECT_EQ(A::FolderKey(*w), QStringLiteral("OUTBOX"));
    EXPECT_EQ(w->ListViewMessages->Count(), 0);
    EXPECT_EQ(A::MailState(*w), 0);
    EXPECT_FALSE(w->Pop3().IsHeld());
    EXPECT_EQ(boxes.shown().size(), 1u);
    mMail::CheckMailInterval = 0;
}

// The window closed while a reply is held: the receive ends without touching
// the window again, and the window is released afterwards.
TEST_F(ReceiveScriptedTest, CloseDuringReceiveDeferredRelease) {
    bool held = false;
    server.onCommand = [&](const QByteArray& line) {
        if (line != "TOP 3 0" || held) return server.answer(line);
        held = true;
        QTimer::singleShot(0, w, [&] {
            w->close();
            server.answer("TOP 3 0");
        });
    };
    testsupport::ModelessBoxes boxes;
    A::Receive(*w);
    EXPECT_TRUE(held);
    ASSERT_TRUE(testsupport::WaitFor([&] {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return w.isNull();
    }));
    EXPECT_TRUE(boxes.shown().empty());
    // Nothing after the held reply selected another message.
    EXPECT_FALSE(server.received("TOP 4 0"));
}

// A connection dropped in the middle of a download leaves no content file and
// the row as it was, and a box says why.
TEST_F(ReceiveScriptedTest, DroppedDownloadLeavesNoFile) {
    server.messages = {ScriptedMessage(1) + QByteArray(20000, 'x') + "\r\n"};
    mMail::TimeOutMails = 3;
    testsupport::ModelessBoxes boxes;
    A::Receive(*w);
    ASSERT_EQ(w->ListViewMessages->Count(), 1);
    boxes.answer(7);
    server.onCommand = [&](const QByteArray& line) {
        if (!line.startsWith("RETR")) return server.answer(line);
        server.send("+OK 20100 octets\r\n" + server.messages.at(0).left(5000));
        server.closeClient();
    };
    ListItem row = w->ListViewMessages->Item(1);
    row.SetSelected(true);
    A::ListIndex(*w) = 1;
    testsupport::MsgBoxRecorder said;
    EXPECT_TRUE(A::Open(*w, true));
    EXPECT_TRUE(server.received("RETR 1"));
    ASSERT_EQ(said.shown().size(), 1u);
    EXPECT_EQ(said.shown().front().prompt.toStdString(),
              "Error Fetching Content of Message No. 1: Error retrieving the message: The server closed the connection");
    EXPECT_FALSE(QFileInfo::exists(row.Key()));
    EXPECT_TRUE(row.Bold());
    EXPECT_EQ(A::MailState(*w), 0);
    EXPECT_FALSE(w->Pop3().IsHeld());
}

// The window closed while a download's reply is half sent: the fetch ends
// without touching the window, deletes nothing, and the window is released.
TEST_F(ReceiveScriptedTest, CloseDuringFetchDeferredRelease) {
    mMail::ServerDeleteMessageDefault = true;
    server.messages = {ScriptedMessage(1) + QByteArray(20000, 'x') + "\r\n"};
    testsupport::ModelessBoxes boxes;
    A::Receive(*w);
    ASSERT_EQ(w->ListViewMessages->Count(), 1);
    boxes.answer(7);
    const size_t boxesBefore = boxes.shown().size();
    const QString header = mMail::EMailHeaderFileName(w->ListViewMessages->Item(1).Key(), 1);
    server.onCommand = [&](const QByteArray& line) {
        if (!line.startsWith("RETR")) return server.answer(line);
        const QByteArray reply = "+OK 20100 octets\r\n" + ScriptedServer::retrReply(server.messages.at(0));
        server.send(reply.left(reply.size() / 2));
        QTimer::singleShot(0, w, [&, reply] {
            w->close();
            server.send(reply.mid(reply.size() / 2));
        });
    };
    ListItem row = w->ListViewMessages->Item(1);
    row.SetSelected(true);
    A::ListIndex(*w) = 1;
    A::Open(*w, true);
    ASSERT_TRUE(testsupport::WaitFor([&] {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return w.isNull();
    }));
    EXPECT_TRUE(server.received("RETR 1"));
    EXPECT_FALSE(server.received("DELE"));
    EXPECT_EQ(boxes.shown().size(), boxesBefore);
    EXPECT_TRUE(mMail::EMailIsOnServer(header));
}

// A click on another row while a download waits previews that row from its
// header only: no second download, and the fetched row still gets its size
// and icon.
TEST_F(ReceiveScriptedTest, ClickDuringDownloadSendsNothing) {
    testsupport::ModelessBoxes boxes;
    A::Receive(*w);
    ASSERT_EQ(w->ListViewMessages->Count(), 5);
    boxes.answer(7);
    const auto rowOf = [&](const QString& subject) {
        for (int i = 1; i <= w->ListViewMessages->Count(); ++i)
            if (w->ListViewMessages->Item(i).SubItem(2) == subject) return w->ListViewMessages->Item(i);
        return ListItem();
    };
    ListItem fetched = rowOf(QStringLiteral("Scripted 1"));
    const ListItem other = rowOf(QStringLiteral("Scripted 2"));
    ASSERT_TRUE(fetched.IsValid() && other.IsValid());
    bool clicked = false;
    server.onCommand = [&](const QByteArray& line) {
        if (!line.startsWith("RETR")) return server.answer(line);
        QTimer::singleShot(0, w, [&, line] {
            clicked = testsupport::ClickListRow(*w->ListViewMessages, other.Index());
            EXPECT_TRUE(testsupport::WaitFor([&] { return w->lblBodySubject->text() == QStringLiteral("Scripted 2"); }));
            // The download still owns the window's state.
            EXPECT_NE(A::MailState(*w), 0);
            server.answer(line);
        });
    };
    fetched.SetSelected(true);
    A::ListIndex(*w) = fetched.Index();
    EXPECT_TRUE(A::Open(*w, true));
    EXPECT_TRUE(clicked);
    EXPECT_EQ(server.commands().count("RETR 1"), 1);
    EXPECT_FALSE(server.received("RETR 2"));
    ASSERT_TRUE(QFileInfo::exists(fetched.Key()));
    EXPECT_EQ(fetched.SubItem(4), FormatNumber(static_cast<double>(QFileInfo(fetched.Key()).size()),
                                               QStringLiteral("#,###,###,##0")));
    EXPECT_EQ(fetched.SmallIcon(), QStringLiteral("MESSAGE_OPEN"));
    EXPECT_FALSE(fetched.Bold());
    EXPECT_TRUE(other.Bold());
    EXPECT_EQ(A::MailState(*w), 0);
    EXPECT_FALSE(w->Pop3().IsHeld());
}
