// Progress reports of the mailbox session during downloads that the scripted
// server paces, and the faults a real server will not make.

#include "Pop3Support.h"
#include "RuntimeError.h"
#include "ScriptedServer.h"
#include "TestSupport.h"
#include "Vantor.h"
#include "cMessage.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>
#include <limits>

using testsupport::ReadFile;

namespace {

struct ProgressEvent {
    int percent;
    qint64 bytes;
    qint64 total;
};

QByteArray messageOfSize(qsizetype size) {
    QByteArray m = "From: Ann <ann@example.org>\r\nSubject: Paced\r\n\r\n";
    for (int i = 0; m.size() < size; ++i) m += "line " + QByteArray::number(i) + ' ' + QByteArray(70, 'y') + "\r\n";
    return m;
}

class MailboxProgress : public ::testing::Test {
protected:
    void SetUp() override {
        control.setPOPHostname(server.address());
        control.setPOPUsername(QStringLiteral("bob"));
        control.setPOPPassword(QStringLiteral("pw"));
        timer.setInterval(1);
        session.oControl = &control;
        session.SetTimer(&timer);
        session.MessageFileName = dir.filePath(QStringLiteral("INBXbob01012024100000_1.822"));
        QObject::connect(&session, &cMessage::Progress, [this](int p, qint64 b, qint64 t) {
            events.push_back({p, b, t});
            if (onProgress) onProgress(p, b, t);
        });
    }

    // RETR 1 sends the reply's first `firstPart` bytes at once and the rest
    // only once a tick has reported at least `reported` bytes of the file, or
    // closes the connection instead (dropAfterFirstPart).
    void paceRetr(qsizetype firstPart, bool dropAfterFirstPart = false, qint64 reported = 1) {
        server.onCommand = [this, firstPart, dropAfterFirstPart, reported](const QByteArray& line) {
            if (!line.startsWith("RETR")) return server.answer(line);
            const QByteArray reply = "+OK\r\n" + ScriptedServer::retrReply(server.messages.at(0));
            server.send(reply.left(firstPart));
            if (dropAfterFirstPart) return server.closeClient();
            onProgress = [this, reply, firstPart, reported](int, qint64 bytes, qint64) {
                if (bytes < reported || restSent) return;
                restSent = true;
                server.send(reply.mid(firstPart));
            };
        };
    }

    ScriptedServer server;
    Vantor control;
    QTimer timer;
    cMessage session;
    QTemporaryDir dir;
    std::vector<ProgressEvent> events;
    std::function<void(int, qint64, qint64)> onProgress;
    bool restSent = false;
};

TEST_F(MailboxProgress, TicksReportTheFileWhileItGrowsAndTheEndReportsAll) {
    const QByteArray m = messageOfSize(200 * 1024);
    server.messages = {m};
    paceRetr(80 * 1024);
    ASSERT_TRUE(session.Connect());
    ASSERT_TRUE(session.FetchContent(1)) << session.ErrorText().toStdString();
    EXPECT_TRUE(restSent);
    EXPECT_FALSE(timer.isActive());

    const QByteArray written = ReadFile(session.MessageFileName);
    EXPECT_TRUE(written + "\r\n" == m);
    const qint64 expected = (m.size() / 1024 + 1) * 1009;
    ASSERT_GE(events.size(), 2u);
    bool sawPart = false;
    for (size_t i = 0; i + 1 < events.size(); ++i) {
        const ProgressEvent& e = events[i];
        EXPECT_EQ(e.total, expected);
        EXPECT_EQ(e.percent, std::min<qint64>(99, e.bytes * 100 / expected));
        if (e.bytes > 0 && e.bytes < written.size()) sawPart = true;
    }
    EXPECT_TRUE(sawPart);
    EXPECT_EQ(events.back().percent, 100);
    EXPECT_EQ(events.back().bytes, written.size());
    EXPECT_EQ(events.back().total, written.size());
}

TEST_F(MailboxProgress, ReportsOfAFileBeyondItsEstimateStayBelow100UntilTheEnd) {
    // Listed sizes far below the true size; the last one makes the file pass
    // 21,474,836 bytes, where bytes x 100 leaves 32 bits.
    struct Case {
        qsizetype size;
        qint64 listed;
        qsizetype firstPart;
        qint64 reported;  // a tick reports at least this much before the download ends
    } cases[] = {
        {60 * 1024, 100, 40 * 1024, 1},
        {23 * 1000 * 1000, 21 * 1000 * 1000, 22 * 1000 * 1000, 21474837},
    };
    for (const Case& c : cases) {
        events.clear();
        restSent = false;
        server.messages = {messageOfSize(c.size)};
        server.listedSizes[1] = c.listed;
        paceRetr(c.firstPart, false, c.reported);
        ASSERT_TRUE(session.Connect());
        ASSERT_TRUE(session.FetchContent(1)) << session.ErrorText().toStdString();
        const qint64 expected = (c.listed / 1024 + 1) * 1009;
        bool sawPart = false;
        for (size_t i = 0; i + 1 < events.size(); ++i) {
            const ProgressEvent& e = events[i];
            EXPECT_EQ(e.total, expected) << c.size;
            EXPECT_EQ(e.percent, std::min<qint64>(99, e.bytes * 100 / expected)) << c.size;
            if (e.bytes >= c.reported) sawPart = true;
        }
        EXPECT_TRUE(sawPart) << c.size;
        EXPECT_TRUE(restSent) << c.size;
        EXPECT_EQ(events.back().percent, 100);
        EXPECT_EQ(events.back().bytes, QFileInfo(session.MessageFileName).size());
        EXPECT_TRUE(session.Disconnect());
        EXPECT_TRUE(session.QuitAccepted());
    }
}

TEST_F(MailboxProgress, AnUnfinishedDownloadIsFalseLeavesNoFileAndNeverReports100) {
    // The server drops the connection halfway, or the host disconnects while
    // the rest is awaited. The first part is well beyond the size the server
    // listed, so every tick could claim the whole message.
    for (bool dropped : {true, false}) {
        SCOPED_TRACE(dropped ? "dropped" : "Disconnect");
        events.clear();
        restSent = false;
        server.messages = {messageOfSize(100 * 1024)};
        server.listedSizes[1] = 10 * 1024;
        paceRetr(60 * 1024, dropped, std::numeric_limits<qint64>::max());
        ASSERT_TRUE(session.Connect());
        // Once the server has gone, every wait of the control is past its time-out.
        pop3test::ManualClock clock;
        clock.onRead = [this](pop3test::ManualClock& c) {
            if (!server.clientConnected()) c.jump();
        };
        QMetaObject::Connection hostStops;
        if (!dropped) {
            hostStops = QObject::connect(&session, &cMessage::Progress, [this](int, qint64 bytes, qint64) {
                if (bytes > 0) control.Disconnect();
            });
        }
        EXPECT_FALSE(session.FetchContent(1));
        QObject::disconnect(hostStops);
        EXPECT_EQ(session.ErrorNo().toInt(), 25);
        EXPECT_FALSE(timer.isActive());
        EXPECT_FALSE(restSent);
        EXPECT_FALSE(QFile::exists(session.MessageFileName));
        for (const ProgressEvent& e : events) EXPECT_LT(e.percent, 100) << e.bytes;
        EXPECT_FALSE(session.QuitAccepted());  // the session ended without an answered QUIT
        onProgress = nullptr;
        server.onCommand = nullptr;
    }
}

TEST_F(MailboxProgress, WithoutAControlOrAConnectionTheResultsAreFalse) {
    // Not connected: nothing is sent.
    EXPECT_FALSE(session.Disconnect());
    EXPECT_FALSE(session.ConnectStatus());
    EXPECT_TRUE(server.commands().isEmpty());
    EXPECT_FALSE(session.FetchHeader(1));

    // The password read back is the one written, even when empty.
    session.SetPassword(QString());
    EXPECT_EQ(session.Password(), QString());

    // No control bound: the trapping members give their failure results,
    // the others raise.
    cMessage unbound;
    unbound.MessageFileName = dir.filePath(QStringLiteral("x.822"));
    EXPECT_FALSE(unbound.Connect());
    EXPECT_FALSE(unbound.Disconnect());
    EXPECT_FALSE(unbound.FetchHeader(1));
    EXPECT_FALSE(unbound.FetchContent(1));
    EXPECT_EQ(unbound.GetDate(true), QString());
    EXPECT_THROW(unbound.MessagesCount(), RuntimeError);
    EXPECT_THROW(unbound.ConnectStatus(), RuntimeError);
    EXPECT_FALSE(unbound.DeleteFromServer(1));

    // A number the control cannot take fails without a command.
    server.messages = {messageOfSize(100)};
    ASSERT_TRUE(session.Connect());
    const qsizetype sent = server.commands().size();
    EXPECT_FALSE(session.FetchHeader(70000));
    EXPECT_FALSE(session.FetchContent(70000));
    EXPECT_EQ(server.commands().size(), sent);
}

}  // namespace
