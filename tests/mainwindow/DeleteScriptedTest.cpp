// Deleting on a scripted POP3 server, for what Dovecot will not do on
// request: a refused DELE or QUIT, a reply held back while the user goes on
// (a tick, F5, an Open, Stop Connection, closing the window), and a local
// delete while a download waits.

#include "ScriptedWindowFixture.h"

#include "DeleteSendAccess.h"

#include "ListView.h"
#include "Menus.h"
#include "ScriptedServer.h"
#include "StatusBar.h"
#include "TestSupport.h"
#include "UtilsMdl.h"
#include "WindowDriver.h"
#include "mMailStore.h"

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <QTimer>
#include <functional>


using namespace mainwindowtest;
using A = fMailDeleteTestAccess;
using testsupport::MsgBoxRecorder;

namespace {

constexpr int kYes = 6;
const QString kDeleted = QStringLiteral("Messages Was Deleted from the Mail Server!!!");

}  // namespace

class DeleteScriptedTest : public ScriptedWindowTest {
protected:
    void SetUp() override {
        ScriptedWindowTest::SetUp();
        if (HasFatalFailure()) return;
        mMail::DownloadMessageType = 2;
        testsupport::ModelessBoxes question;
        A::Receive(*w);
        question.answer(7);
        ASSERT_EQ(w->ListViewMessages->Count(), 5);
    }
    void TearDown() override {
        mMail::CheckMailInterval = 0;
        ScriptedWindowTest::TearDown();
    }
    ListItem row(int n) const {
        for (int i = 1; i <= w->ListViewMessages->Count(); ++i)
            if (w->ListViewMessages->Item(i).SubItem(2) == QStringLiteral("Scripted %1").arg(n))
                return w->ListViewMessages->Item(i);
        return ListItem();
    }
    QString headerOf(int n) const { return mMail::EMailHeaderFileName(row(n).Key(), 1); }
    QList<int> onServer() const {
        QList<int> out;
        for (int n = 1; n <= 5; ++n)
            if (mMail::EMailIsOnServer(headerOf(n))) out << n;
        return out;
    }
    // The commands of the delete's session, from its log-in on.
    QList<QByteArray> commandsSince(int start) const { return server.commands().mid(start); }
    QList<QByteArray> deletes() const {
        QList<QByteArray> out;
        for (const QByteArray& c : server.commands())
            if (c.startsWith("DELE ") || c == "QUIT") out << c;
        return out;
    }
    QStringList prompts(const MsgBoxRecorder& boxes) const {
        QStringList out;
        for (const auto& b : boxes.shown()) out << b.prompt;
        return out;
    }
    QByteArray errorLog() const { return testsupport::ReadFile(folder().file(QStringLiteral("Errors.Txt"))); }
    // Deletes every row on the server, both questions answered Yes; while the
    // reply to `line` is held back, meanwhile runs, then the reply goes out.
    // The prompts of the boxes shown.
    QStringList deleteAllHolding(const QByteArray& line, std::function<void()> meanwhile) {
        held = false;
        server.onCommand = [this, line, meanwhile](const QByteArray& command) {
            if (command != line || held) return server.answer(command);
            held = true;
            QTimer::singleShot(0, w, [this, command, meanwhile] {
                meanwhile();
                server.answer(command);
            });
        };
        w->ListViewMessages->SelectAll(true);
        MsgBoxRecorder boxes;
        boxes.answerWith({kYes, kYes, 0});
        A::DeleteServer(*w, false);
        EXPECT_TRUE(held);
        return prompts(boxes);
    }

    bool held = false;
};

// A refused DELE costs that message only and keeps the closing box away; a
// refused QUIT commits nothing, so nothing is marked and nothing claimed.
TEST_F(DeleteScriptedTest, RefusalsAreNeverReportedAsDeleted) {
    struct Case {
        QByteArray refused;
        const char* text;
        QList<int> onServer;
        QList<int> named;  // in the closing box, as the list shows them
    };
    const Case cases[] = {
        {"DELE 3", "Can't Delete Message No. 3", {3}, {3}},
        {"QUIT", nullptr, {1, 2, 3, 4, 5}, {5, 4, 3, 2, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.refused.constData());
        for (int n = 1; n <= 5; ++n) mMail::EMailServerMarkSet(headerOf(n), mMail::MarkOnServer);
        server.onCommand = [&](const QByteArray& line) {
            if (line != c.refused) return server.answer(line);
            server.send("-ERR refused\r\n");
            if (line == "QUIT") server.closeClient();
        };
        const int before = server.commands().size();
        w->ListViewMessages->SelectAll(true);
        MsgBoxRecorder boxes;
        boxes.answerWith({kYes, kYes, 0});
        A::DeleteServer(*w, false);
        EXPECT_FALSE(prompts(boxes).contains(kDeleted));
        QString notDeleted = QStringLiteral("These messages were not deleted from the Mail Server:");
        for (int n : c.named) notDeleted += QStringLiteral("\r\n'Scripted %1'").arg(n);
        ASSERT_FALSE(boxes.shown().empty());
        EXPECT_EQ(prompts(boxes).last(), notDeleted);
        const QString text = w->PanelText(QStringLiteral("TEXT"));
        if (c.text) EXPECT_EQ(text, QLatin1String(c.text));
        else EXPECT_FALSE(text.startsWith(QStringLiteral("Can't"))) << text.toStdString();
        EXPECT_EQ(onServer(), c.onServer);
        QList<QByteArray> sent;
        for (const QByteArray& cmd : commandsSince(before))
            if (cmd.startsWith("DELE ") || cmd == "QUIT") sent << cmd;
        // The list shows the newest first.
        EXPECT_EQ(sent, (QList<QByteArray>{"DELE 5", "DELE 4", "DELE 3", "DELE 2", "DELE 1", "QUIT"}));
        EXPECT_FALSE(w->Pop3().IsHeld());
    }
}

// While a DELE's reply is held, a check-mail tick, F5, an Open and a second
// delete send nothing: the session carries the delete alone.
TEST_F(DeleteScriptedTest, NothingElseUsesTheSessionDuringTheDelete) {
    mMail::CheckMailInterval = 1;
    const QStringList shown = deleteAllHolding("DELE 2", [&] {
        const int sentBefore = server.commands().size();
        A::CheckTick(*w);
        A::Receive(*w);
        A::ListIndex(*w) = row(1).Index();
        A::Open(*w, true);
        A::DeleteServer(*w, true);
        EXPECT_EQ(server.commands().size(), sentBefore);
    });
    EXPECT_EQ(shown.count(kDeleted), 1);
    EXPECT_EQ(onServer(), QList<int>());
    EXPECT_FALSE(errorLog().contains("40020")) << errorLog().toStdString();
    EXPECT_EQ(A::MailState(*w), 0);
    EXPECT_FALSE(w->Pop3().IsHeld());
}

// Stop Connection in the middle: the run ends at once, sends nothing more,
// and marks nothing, because the QUIT's answer was never read.
TEST_F(DeleteScriptedTest, StopConnectionEndsTheRun) {
    const QStringList shown =
        deleteAllHolding("DELE 2", [&] { w->MenuBar->Item(QStringLiteral("mnuToolsStopConnection"))->trigger(); });
    EXPECT_FALSE(shown.contains(kDeleted));
    // The rows are walked newest first: DELE 1 would have come next.
    EXPECT_FALSE(server.received("DELE 1"));
    EXPECT_EQ(onServer(), QList<int>({1, 2, 3, 4, 5}));
    EXPECT_FALSE(w->Pop3().IsHeld());
    EXPECT_EQ(A::MailState(*w), 0);
    EXPECT_FALSE(w->TimerAutoDisconnect->isActive());
}

// The window closed while a DELE's reply is held: the delete ends without
// touching the window, and the window is released afterwards.
TEST_F(DeleteScriptedTest, CloseDuringServerDeleteDeferredRelease) {
    const QStringList shown = deleteAllHolding("DELE 2", [&] { w->close(); });
    ASSERT_TRUE(testsupport::WaitFor([&] {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return w.isNull();
    }));
    EXPECT_FALSE(shown.contains(kDeleted));
    EXPECT_FALSE(server.received("DELE 1"));
}

// A local delete while a message's content downloads leaves that message's
// files where the download writes them; the other selected rows go.
TEST_F(DeleteScriptedTest, TheRowBeingFetchedIsNotDeletedLocally) {
    const QString fetchedKey = row(2).Key();
    const QString otherKey = row(1).Key();
    bool held = false;
    server.onCommand = [&](const QByteArray& line) {
        if (line != "RETR 2" || held) return server.answer(line);
        held = true;
        QTimer::singleShot(0, w, [&, line] {
            w->ListViewMessages->SelectAll(false);
            row(1).SetSelected(true);
            row(2).SetSelected(true);
            MsgBoxRecorder boxes;
            boxes.answerWith({kYes});
            A::Delete(*w, false);
            EXPECT_FALSE(w->ListViewMessages->Find(otherKey).IsValid());
            EXPECT_TRUE(w->ListViewMessages->Find(fetchedKey).IsValid());
            server.answer(line);
        });
    };
    A::ListIndex(*w) = row(2).Index();
    EXPECT_TRUE(A::Fetch(*w));
    EXPECT_TRUE(held);
    EXPECT_TRUE(QFileInfo::exists(fetchedKey));
    EXPECT_TRUE(QFileInfo::exists(mMail::EMailHeaderFileName(fetchedKey, 1)));
    EXPECT_FALSE(QFileInfo::exists(mMail::DeletedFolder + QFileInfo(fetchedKey).fileName()));
    EXPECT_TRUE(QFileInfo::exists(mMail::DeletedFolder + QFileInfo(mMail::EMailHeaderFileName(otherKey, 1)).fileName()));
}
