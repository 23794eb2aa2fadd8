// The POP3 control against servers that send too much, too slowly, numbers it
// cannot hold, or stop in the middle of a reply: every exchange ends, holds
// little memory, takes no longer than its time-out and a second, and says
// what happened.

#include "Pop3Support.h"
#include "ScriptedServer.h"
#include "TestSupport.h"
#include "Vantor.h"
#include "VantorSocket.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <functional>
#include <memory>

namespace {

const QByteArray kPlain =
    "From: Ann <ann@example.org>\r\n"
    "Subject: Plain one\r\n"
    "\r\n"
    "Hello Bob,\r\n"
    "see you.\r\n";

const QString kTimeoutText = QStringLiteral("Program determining timeout error");
const QString kClosedText = QStringLiteral("The server closed the connection");

// The process's peak resident memory since the last resetPeakRss().
qint64 peakRssBytes() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (status.open(QIODevice::ReadOnly)) {
        for (const QByteArray& line : status.readAll().split('\n'))
            if (line.startsWith("VmHWM:")) return line.mid(6).trimmed().split(' ').value(0).toLongLong() * 1024;
    }
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return qint64(u.ru_maxrss) * 1024;
}

// Lets the next peak be measured from the memory in use now.
void resetPeakRss() {
    QFile refs(QStringLiteral("/proc/self/clear_refs"));
    if (refs.open(QIODevice::WriteOnly)) refs.write("5");
}

using Session = testsupport::ScriptedLineServer::Session;

// One scripted mailbox, one control, and what a case does with them.
struct Rig {
    explicit Rig(qint16 timeout = 1) {
        server.messages = {kPlain};
        control.setPOPHostname(server.address());
        control.setPOPUsername(QStringLiteral("bob"));
        control.setPOPPassword(QStringLiteral("secret"));
        control.setPOPTimeout(timeout);
    }
    // Answers every command correctly, except `command`, which `act` answers.
    void misbehaveOn(const QByteArray& command, std::function<void(Session&)> act) {
        server.onCommand = [this, command, act](const QByteArray& line) {
            if (line.startsWith(command)) act(*server.session());
            else server.answer(line);
        };
    }
    void logInAndSelect() {
        control.Connect();
        ASSERT_EQ(control.Error(), 0) << control.ErrorText().toStdString();
        qint16 one = 1;
        control.SetCurrentMsg(one);
        ASSERT_EQ(control.Error(), 0) << control.ErrorText().toStdString();
    }

    ScriptedServer server;
    Vantor control;
    QTemporaryDir dir;
};

// Where a misbehaving reply comes, and the call that meets it.
enum class Call { Connect, Retrieve, WriteToFile, Disconnect };

struct Outcome {
    qint64 elapsedMs = 0;
    bool fileLeft = false;
};

// Connects (and selects message 1 when the call needs a session), then times
// the one call that meets the fault.
Outcome runCall(Rig& s, Call call) {
    Outcome out;
    const QString file = s.dir.filePath(QStringLiteral("m.822"));
    if (call != Call::Connect) {
        s.logInAndSelect();
        if (::testing::Test::HasFatalFailure()) return out;
    }
    QElapsedTimer clock;
    clock.start();
    switch (call) {
        case Call::Connect: s.control.Connect(); break;
        case Call::Retrieve: s.control.RetrieveCurrentMsg(); break;
        case Call::WriteToFile: {
            QString path = file;
            s.control.WriteCurrentMsgToFile(path);
            break;
        }
        case Call::Disconnect: s.control.Disconnect(); break;
    }
    out.elapsedMs = clock.elapsed();
    out.fileLeft = QFile::exists(file);
    return out;
}

}  // namespace

TEST(VantorBounds, OverlongLinesEndTheExchangeWithoutBeingHeld) {
    // Each server sends far more than any line may hold, as fast as the
    // control reads it. Held whole, it would cost hundreds of megabytes.
    constexpr qint64 kFlood = 160LL * 1024 * 1024;
    struct Case {
        const char* name;
        QByteArray command;  // empty: at the greeting
        QByteArray before;   // sent before the endless line
        Call call;
        qint16 code;
        QString prefix;
    };
    const std::vector<Case> cases = {
        {"greeting", "", "", Call::Connect, 32, QStringLiteral("Error in the server's greeting: ")},
        {"USER reply", "USER", "", Call::Connect, 14, QStringLiteral("Error received from USER command: ")},
        {"RETR status line, to a file", "RETR", "", Call::WriteToFile, 25, QStringLiteral("Error retrieving the message: ")},
        {"RETR data line, in memory", "RETR", "+OK\r\nSubject: x\r\n", Call::Retrieve, 25,
         QStringLiteral("Error retrieving the message: ")},
        {"RETR data line, to a file", "RETR", "+OK\r\nSubject: x\r\n", Call::WriteToFile, 25,
         QStringLiteral("Error retrieving the message: ")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Rig s;
        auto flood = [&c](Session& session) {
            if (!c.before.isEmpty()) session.send(c.before);
            session.flood(kFlood);
        };
        if (c.command.isEmpty()) s.server.onConnect = [&] { flood(*s.server.session()); };
        else s.misbehaveOn(c.command, flood);
        resetPeakRss();
        const qint64 peakBefore = peakRssBytes();
        const Outcome out = runCall(s, c.call);
        EXPECT_LT(peakRssBytes() - peakBefore, 48LL * 1024 * 1024) << "the line was held in memory";
        EXPECT_EQ(s.control.Error(), c.code) << s.control.ErrorText().toStdString();
        EXPECT_TRUE(s.control.ErrorText().startsWith(c.prefix)) << s.control.ErrorText().toStdString();
        EXPECT_TRUE(s.control.ErrorText().contains(QStringLiteral("line longer than")))
            << s.control.ErrorText().toStdString();
        EXPECT_EQ(s.control.Status(), 0);
        EXPECT_EQ(s.control.socket().state(), VantorSocket::Closed);
        EXPECT_FALSE(out.fileLeft);
    }
}

TEST(VantorBounds, SlowEndlessLineEndsAtTheTimeout) {
    // A byte every 20 ms keeps the connection busy but never finishes a line:
    // the exchange ends at its time-out, not when the server gives up.
    struct Case {
        const char* name;
        QByteArray command;
        QByteArray before;
        Call call;
        qint16 code;
    };
    const std::vector<Case> cases = {
        {"greeting", "", "", Call::Connect, 11},
        {"USER reply", "USER", "", Call::Connect, 14},
        {"RETR data line, in memory", "RETR", "+OK\r\nSubject: x\r\n", Call::Retrieve, 25},
        {"RETR data line, to a file", "RETR", "+OK\r\nSubject: x\r\n", Call::WriteToFile, 25},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Rig s(1);
        auto trickle = [&c](Session& session) {
            if (!c.before.isEmpty()) session.send(c.before);
            session.trickle(20, 8000);
        };
        if (c.command.isEmpty()) s.server.onConnect = [&] { trickle(*s.server.session()); };
        else s.misbehaveOn(c.command, trickle);
        const Outcome out = runCall(s, c.call);
        EXPECT_LE(out.elapsedMs, 1000 + 1000);
        EXPECT_EQ(s.control.Error(), c.code) << s.control.ErrorText().toStdString();
        if (c.code != 11) EXPECT_TRUE(s.control.ErrorText().endsWith(kTimeoutText)) << s.control.ErrorText().toStdString();
        EXPECT_EQ(s.control.Status(), 0);
        EXPECT_FALSE(out.fileLeft);
    }
}

TEST(VantorBounds, LongHeaderLineIsAccepted) {
    // Real mail carries header lines of a few hundred kilobytes.
    const QByteArray longLine = "X-Long: " + QByteArray(300 * 1024, 'a') + "\r\n";
    const QByteArray message = "From: Ann <ann@example.org>\r\n" + longLine + "Subject: Long\r\n\r\nBody\r\n";
    Rig s(5);
    s.server.messages = {message};
    s.logInAndSelect();
    EXPECT_TRUE(s.control.MsgHeaders().contains(QString::fromLatin1(longLine)));
    QString path = s.dir.filePath(QStringLiteral("long.822"));
    s.control.WriteCurrentMsgToFile(path);
    ASSERT_EQ(s.control.Error(), 0) << s.control.ErrorText().toStdString();
    EXPECT_EQ(testsupport::ReadFile(path), message.chopped(2));
    EXPECT_EQ(s.control.Status(), 1);
}

TEST(VantorBounds, NumbersAreReadStrictly) {
    struct Case {
        QByteArray command;
        QByteArray reply;
        qint16 code;        // 0: accepted
        QString textPart;  // in ErrorText
    };
    const std::vector<Case> cases = {
        {"STAT", "+OK -5 100", 18, QStringLiteral("Error received from STAT command: The message count is not")},
        {"STAT", "+OK 5x 100", 18, QStringLiteral("+OK 5x 100")},
        {"STAT", "+OK 9223372036854775808 100", 18, QStringLiteral("message count")},
        {"STAT", "+OK 2", 18, QStringLiteral("mailbox size")},
        {"STAT", "+OK 2 1e9", 18, QStringLiteral("mailbox size")},
        {"STAT", "+OK 1 672 extra words", 0, QString()},
        {"LIST", "+OK 1 9223372036854775808", 30, QStringLiteral("Error using the LIST command: The message size is not")},
        {"LIST", "+OK 1 3000000000", 30, QStringLiteral("message size")},
        {"LIST", "+OK 1 -5", 30, QStringLiteral("message size")},
        {"LIST", "+OK 1 12ab", 30, QStringLiteral("message size")},
        {"LIST", "+OK 1", 30, QStringLiteral("message size")},
        {"LIST", "+OK 2 120", 30, QStringLiteral("message number")},
        {"LIST", "+OK 1 120 octets", 0, QString()},
        {"UIDL", "+OK one uid-1", 21, QStringLiteral("Error using the UIDL command: The message number")},
        {"UIDL", "+OK 1 ", 21, QStringLiteral("unique id")},
        {"UIDL", "+OK 1 uid\x01" "1", 21, QStringLiteral("unique id")},
        {"UIDL", "+OK 1 uid 1", 21, QStringLiteral("unique id")},
        {"UIDL", "+OK 1 uid-1 ", 21, QStringLiteral("unique id")},
        {"UIDL", "+OK 1 " + QByteArray(600, 'u'), 21, QStringLiteral("unique id")},
        {"UIDL", "+OK 1 " + QByteArray(512, 'u'), 0, QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reply.toStdString());
        Rig s(5);
        s.misbehaveOn(c.command, [&c](Session& session) { session.send(c.reply + "\r\n"); });
        s.control.Connect();
        if (c.command != "STAT" && s.control.Error() == 0) {
            qint16 one = 1;
            s.control.SetCurrentMsg(one);
        }
        EXPECT_EQ(s.control.Error(), c.code) << s.control.ErrorText().toStdString();
        if (c.code == 0) {
            EXPECT_EQ(s.control.Status(), 1);
            continue;
        }
        EXPECT_TRUE(s.control.ErrorText().contains(c.textPart)) << s.control.ErrorText().toStdString();
        EXPECT_EQ(s.control.Status(), 0);
        // The session was ended with QUIT, and nothing else was sent after the bad reply.
        const QList<QByteArray> commands = s.server.commands();
        ASSERT_GE(commands.size(), 2);
        EXPECT_EQ(commands.at(commands.size() - 2).left(4), c.command);
        EXPECT_EQ(commands.last(), QByteArray("QUIT"));
    }
}

TEST(VantorBounds, MailboxBeyondSixteenBitsReachesTheFirstMessagesAndSaysSo) {
    Rig s(5);
    s.misbehaveOn("STAT", [](Session& session) { session.send("+OK 70000 5000000000\r\n"); });
    s.control.Connect();
    EXPECT_EQ(s.control.Error(), 0) << s.control.ErrorText().toStdString();
    EXPECT_EQ(s.control.Status(), 1);
    EXPECT_EQ(s.control.MsgCount(), 32767);
    EXPECT_EQ(s.control.ServerMsgCount(), 70000);
    EXPECT_EQ(s.control.MailboxNotice(),
              QStringLiteral("The mailbox holds 70000 messages; only the first 32767 can be reached."));

    // A mailbox that fits says nothing.
    Rig t(5);
    t.control.Connect();
    EXPECT_EQ(t.control.MsgCount(), 1);
    EXPECT_EQ(t.control.MailboxNotice(), QString());
}

TEST(VantorBounds, StallsAndClosesEndWithinTheTimeoutAndSaySo) {
    // A stall: the server says nothing more (and answers no QUIT). A close:
    // the server drops the connection. Half a message comes first on RETR.
    const QByteArray half = "+OK\r\nFrom: Ann <ann@example.org>\r\nSubj";
    struct Case {
        const char* name;
        QByteArray command;  // empty: at the greeting
        QByteArray before;
        bool close;
        Call call;
        qint16 code;
        QString text;  // how ErrorText ends
    };
    const std::vector<Case> cases = {
        {"greeting stall", "", "", false, Call::Connect, 11,
         QStringLiteral("Connection was accepted but no data received before timeout. Connection closed")},
        {"greeting close", "", "", true, Call::Connect, 32, kClosedText},
        {"USER stall", "USER", "", false, Call::Connect, 14, kTimeoutText},
        {"USER close", "USER", "", true, Call::Connect, 14, kClosedText},
        {"USER close after half a line", "USER", "+O", true, Call::Connect, 14, kClosedText},
        {"RETR stall mid-body, to a file", "RETR", half, false, Call::WriteToFile, 25, kTimeoutText},
        {"RETR stall mid-body, in memory", "RETR", half, false, Call::Retrieve, 25, kTimeoutText},
        {"RETR close mid-body, to a file", "RETR", half, true, Call::WriteToFile, 25, kClosedText},
        {"RETR close mid-body, in memory", "RETR", half, true, Call::Retrieve, 25, kClosedText},
        {"QUIT stall", "QUIT", "", false, Call::Disconnect, 0, QString()},
        {"QUIT answered, never closed", "QUIT", "+OK bye\r\n", false, Call::Disconnect, 0, QString()},
        {"QUIT close", "QUIT", "", true, Call::Disconnect, 0, QString()},
    };
    constexpr qint16 kTimeout = 2;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Rig s(kTimeout);
        bool stalled = false;
        auto act = [&](Session& session) {
            stalled = true;
            if (!c.before.isEmpty()) session.send(c.before);
            if (c.close) session.close();
        };
        if (c.command.isEmpty()) s.server.onConnect = [&] { act(*s.server.session()); };
        else {
            s.server.onCommand = [&](const QByteArray& line) {
                if (stalled) return;  // a stalled server answers nothing more
                if (line.startsWith(c.command)) act(*s.server.session());
                else s.server.answer(line);
            };
        }
        const Outcome out = runCall(s, c.call);
        EXPECT_LE(out.elapsedMs, kTimeout * 1000 + 1000);
        // A close is noticed at once, long before the time-out.
        if (c.close) EXPECT_LT(out.elapsedMs, kTimeout * 1000 / 2);
        EXPECT_EQ(s.control.Error(), c.code) << s.control.ErrorText().toStdString();
        EXPECT_TRUE(s.control.ErrorText().endsWith(c.text)) << s.control.ErrorText().toStdString();
        EXPECT_EQ(s.control.Status(), 0);
        EXPECT_EQ(s.control.socket().state(), VantorSocket::Closed);
        EXPECT_FALSE(out.fileLeft);
    }
}

TEST(VantorBounds, NothingIsSentOnAConnectionThatHasEnded) {
    // The reply that ends the connection: a line past its bound (the control
    // drops the connection), or the server's close after part of a line.
    // Whatever call met it, the session is over: Status 0, the error of that
    // call, no further command sent, and a later call is refused as made
    // while disconnected rather than raised.
    constexpr qint64 kFlood = 8LL * 1024 * 1024;
    struct Case {
        const char* name;
        QByteArray command;
        bool close;  // false: an endless line
        qint16 code;
        QString text;
    };
    const std::vector<Case> cases = {
        {"TOP endless", "TOP", false, 22, QStringLiteral("Error using the TOP command: The server sent a line longer than")},
        {"TOP closed", "TOP", true, 22, QStringLiteral("Error using the TOP command: The server closed the connection")},
        {"DELE endless", "DELE", false, 26,
         QStringLiteral("Error using the DELE (delete) command: The server sent a line longer than")},
        {"RSET endless", "RSET", false, 28,
         QStringLiteral("Error using the RSET (reset) command: The server sent a line longer than")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Rig s(5);
        s.misbehaveOn(c.command, [&c](Session& session) {
            if (c.close) {
                session.send("+OK top follows\r\nSubject: cut");
                session.close();
            } else {
                session.flood(kFlood);
            }
        });
        s.control.Connect();
        ASSERT_EQ(s.control.Error(), 0) << s.control.ErrorText().toStdString();
        const auto call = [&] {
            qint16 one = 1;
            if (c.command == "TOP") s.control.SetCurrentMsg(one);
            else if (c.command == "DELE") s.control.DeleteCurrentMsg();
            else s.control.ResetDeletedMsgs();
        };
        EXPECT_EQ(testsupport::ErrorNumber(call), 0);
        EXPECT_EQ(s.control.Error(), c.code) << s.control.ErrorText().toStdString();
        EXPECT_TRUE(s.control.ErrorText().startsWith(c.text)) << s.control.ErrorText().toStdString();
        EXPECT_EQ(s.control.Status(), 0);
        EXPECT_EQ(s.control.socket().state(), VantorSocket::Closed);
        const QList<QByteArray> commands = s.server.commands();
        ASSERT_FALSE(commands.isEmpty());
        EXPECT_TRUE(commands.last().startsWith(c.command)) << commands.join(" | ").toStdString();
        EXPECT_EQ(commands.count(commands.last()), 1) << commands.join(" | ").toStdString();

        qint16 two = 1;
        EXPECT_EQ(testsupport::ErrorNumber([&] { s.control.SetCurrentMsg(two); }), 0);
        EXPECT_EQ(s.control.Error(), 19);
        EXPECT_EQ(s.server.commands(), commands);
    }
}
