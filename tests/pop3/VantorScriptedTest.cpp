// The POP3 control against a scripted server: replies split at awkward
// places, silence, a dropped connection and other things a real server does
// not do on request.

#include "Pop3Support.h"
#include "RuntimeError.h"
#include "ScriptedServer.h"
#include "TestSupport.h"
#include "Vantor.h"
#include "VantorSocket.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>
#include <memory>

using pop3test::ManualClock;
using testsupport::ReadFile;

namespace {

const QByteArray kPlain =
    "Return-Path: <ann@example.org>\r\n"
    "From: Ann <ann@example.org>\r\n"
    "Subject: Plain one\r\n"
    "\r\n"
    "Hello Bob,\r\n"
    "see you.\r\n";

// Lines that begin with "." (the server adds a dot to each of them).
const QByteArray kDotted =
    "From: Carl <carl@example.org>\r\n"
    "Subject: Dots\r\n"
    "\r\n"
    ".\r\n"
    "..two\r\n"
    ".hidden\r\n"
    "end\r\n";

// The message without the line end of its last line: what the file and the
// body hold.
QByteArray withoutLastLineEnd(const QByteArray& m) { return m.endsWith("\r\n") ? m.chopped(2) : m; }

// Gives each test a server with two messages and a control that is set up but not connected, so
// the test can script the server before the first byte is sent. The control is held by a pointer
// because some tests destroy or replace it. It is declared last and so goes first, before the
// server and the folder.
class VantorScripted : public ::testing::Test {
protected:
    void SetUp() override {
        server.messages = {kPlain, kDotted};
        v = std::make_unique<Vantor>();
        v->setPOPHostname(server.address());
        v->setPOPUsername(QStringLiteral("bob"));
        v->setPOPPassword(QStringLiteral("secret"));
    }
    // The assertions leave only this helper, not the test that calls it: after a failed login the
    // test goes on with the failure already recorded.
    void connectOk() {
        v->Connect();
        ASSERT_EQ(v->Error(), 0) << v->ErrorText().toStdString();
        ASSERT_EQ(v->Status(), 1);
    }
    void select(qint16 n) {
        // SetCurrentMsg can write a number back into its argument. Here that is the helper's own
        // copy, so a test that needs the number has to call SetCurrentMsg itself.
        v->SetCurrentMsg(n);
        ASSERT_EQ(v->Error(), 0) << v->ErrorText().toStdString();
    }
    QString path(const char* name) const { return dir.filePath(QLatin1String(name)); }

    QTemporaryDir dir;
    ScriptedServer server;
    std::unique_ptr<Vantor> v;
};

TEST_F(VantorScripted, GreetingInChunksIsCompleteAtItsLineEndAndIsNotTested) {
    struct Case {
        QList<QByteArray> chunks;
        QString response;
    };
    // The pieces cut the text, the line end between CR and LF, and finally every byte. The last
    // case is a refusal: the control stores it as the response and still goes on to log in.
    const std::vector<Case> cases = {
        {{"+OK hel", "lo there\r\n"}, QStringLiteral("+OK hello there")},
        {{"+OK split\r", "\n"}, QStringLiteral("+OK split")},
        {{"+", "O", "K", " ", "x", "\r", "\n"}, QStringLiteral("+OK x")},
        {{"-ERR not today\r\n"}, QStringLiteral("-ERR not today")},
    };
    for (const Case& c : cases) {
        ScriptedServer s;
        s.messages = {kPlain};
        Vantor control;
        control.setPOPHostname(s.address());
        control.setPOPUsername(QStringLiteral("bob"));
        // This callback takes the place of the normal greeting, so the control sees exactly these
        // pieces.
        s.onConnect = [&] { s.sendPaced(c.chunks, control); };
        control.Connect();
        EXPECT_EQ(control.Error(), 0) << control.ErrorText().toStdString();
        EXPECT_EQ(control.ConnectResponse(), c.response);
        EXPECT_EQ(control.MsgCount(), 1);
        ASSERT_FALSE(s.commands().isEmpty());
        EXPECT_EQ(s.commands().first(), QByteArray("USER bob"));
    }
}

TEST_F(VantorScripted, EmptyPasswordIsSentAsOneBlankAndKept) {
    v->setPOPPassword(QString());
    connectOk();
    // Two blanks follow PASS: one separates the command from its argument, the other is the
    // password put in for the empty one. The setting itself changes too, as the next check shows.
    EXPECT_TRUE(server.commands().contains(QByteArray("PASS  ")));
    EXPECT_EQ(v->POPPassword(), QStringLiteral(" "));
}

// The user name and the password reach the server as UTF-8, every
// character as it is.
TEST_F(VantorScripted, UserNameAndPasswordGoAsUtf8) {
    // The characters need two, three and four bytes in UTF-8, and the password goes beyond the
    // 16-bit range. For example, the euro sign U+20AC has to arrive as E2 82 AC.
    const QString user = QStringLiteral("b\u00F6b@\u05D0.example");
    const QString password = QStringLiteral("p\u00E4ss\u20AC\u05E9") + QString::fromUtf8("\xF0\x9F\x98\x80");
    v->setPOPUsername(user);
    v->setPOPPassword(password);
    connectOk();
    const QList<QByteArray> commands = server.commands();
    ASSERT_GE(commands.size(), 2);
    EXPECT_EQ(commands.at(0), "USER " + user.toUtf8());
    EXPECT_EQ(commands.at(1), QByteArray("PASS p\xC3\xA4ss\xE2\x82\xAC\xD7\xA9\xF0\x9F\x98\x80"));
    // A conversion to a narrower character set usually puts "?" where a character does not fit.
    EXPECT_FALSE(commands.at(1).contains('?'));
}

TEST_F(VantorScripted, RefusedReplies) {
    struct Case {
        QByteArray command;
        qint16 code;
        QString text;
    };
    const std::vector<Case> cases = {
        {"USER", 14, QStringLiteral("Error received from USER command: -ERR no such user\r\n")},
        {"PASS", 15, QStringLiteral("Error received from PASS command: -ERR no such user\r\n")},
        {"STAT", 18, QStringLiteral("Error received from STAT command: -ERR no such user\r\n")},
    };
    for (const Case& c : cases) {
        ScriptedServer s;
        Vantor control;
        control.setPOPHostname(s.address());
        control.setPOPUsername(QStringLiteral("bob"));
        // Only the command under test is refused; the others get their usual answer, so the login
        // reaches exactly that step.
        s.onCommand = [&](const QByteArray& line) {
            if (line.startsWith(c.command)) s.send("-ERR no such user\r\n");
            else s.answer(line);
        };
        control.Connect();
        EXPECT_EQ(control.Error(), c.code);
        // The reply is quoted with its line end in these texts, so code that shows or compares
        // them has to expect the trailing CR and LF.
        EXPECT_EQ(control.ErrorText(), c.text);
        EXPECT_EQ(control.Status(), 0);
        EXPECT_EQ(control.socket().state(), VantorSocket::Closed);
    }
}

TEST_F(VantorScripted, SettingsWithLineBreaksAreNeverSent) {
    struct Case {
        QString user;
        QString password;
        qint16 code;
    };
    const std::vector<Case> cases = {
        {QStringLiteral("bob\r\nDELE 1"), QStringLiteral("secret"), 14},
        {QStringLiteral("bob"), QStringLiteral("pw\nDELE 1"), 15},
        {QStringLiteral("bob"), QStringLiteral("pw") + QChar(0) + QStringLiteral("x"), 15},
    };
    for (const Case& c : cases) {
        v->setPOPUsername(c.user);
        v->setPOPPassword(c.password);
        v->Connect();
        EXPECT_EQ(v->Error(), c.code);
        EXPECT_TRUE(v->ErrorText().contains(QStringLiteral("forbidden character"))) << v->ErrorText().toStdString();
        // The message must name the problem without repeating the setting, since the setting may
        // be the password.
        EXPECT_FALSE(v->ErrorText().contains(QStringLiteral("DELE")));
        EXPECT_EQ(v->Status(), 0);
    }
    // The codes are those of a refused USER or PASS, yet no connection was opened: the settings
    // are checked before the socket is used.
    EXPECT_EQ(server.connections(), 0);
}

TEST_F(VantorScripted, SilentServerTimesOutEveryWait) {
    // 11: connected, no greeting. The clock jumps once the control has seen
    // the connection at two clock readings, i.e. inside the greeting wait.
    {
        ManualClock clock;
        int connectedReads = 0;
        clock.onRead = [&](ManualClock& c) {
            if (v->socket().state() == VantorSocket::Connected && ++connectedReads == 2) c.jump();
        };
        // An empty callback replaces the greeting, so the server accepts the connection and then
        // says nothing.
        server.onConnect = [] {};
        v->Connect();
        EXPECT_EQ(v->Error(), 11);
        EXPECT_EQ(v->ErrorText(), QStringLiteral("Connection was accepted but no data received before timeout. Connection closed"));
        EXPECT_EQ(v->ConnectResponse(), QString());
        EXPECT_EQ(v->socket().state(), VantorSocket::Closed);
    }
    // 12: not connected before the time-out (the host name needs a lookup,
    // so the first look at the socket cannot find it connected).
    {
        ManualClock clock;
        int reads = 0;
        clock.onRead = [&](ManualClock& c) {
            // The jump waits for the second reading, which leaves the control one reading at the
            // old time to begin its wait with.
            if (++reads == 2) c.jump();
        };
        v->setPOPHostname(QStringLiteral("localhost:%1").arg(server.port()));
        v->Connect();
        EXPECT_EQ(v->Error(), 12);
        EXPECT_EQ(v->ErrorText(), QStringLiteral("Timeout waiting on connect request"));
        EXPECT_EQ(v->Status(), 0);
    }
}

TEST_F(VantorScripted, SilentRepliesGiveTheirCodesWithTheTimeoutText) {
    struct Case {
        QByteArray silentOn;
        qint16 code;
        bool connected;  // the session is still open afterwards
    };
    // UIDL silence: 21 is cleared, the message is read instead (RETR answers).
    const std::vector<Case> cases = {
        {"USER", 14, false}, {"PASS", 15, false}, {"STAT", 18, false}, {"LIST", 30, false},
        {"DELE", 26, true},  {"RSET", 28, true},  {"RETR", 25, false},
    };
    for (const Case& c : cases) {
        ManualClock clock;
        ScriptedServer s;
        s.messages = {kPlain};
        Vantor control;
        control.setPOPHostname(s.address());
        control.setPOPUsername(QStringLiteral("bob"));
        s.onCommand = [&](const QByteArray& line) {
            // The clock jumps when the command arrives and no answer is sent, so the wait for that
            // very reply runs out without the test having to wait in real time.
            if (line.startsWith(c.silentOn)) clock.jump();
            else s.answer(line);
        };
        control.Connect();
        // USER, PASS and STAT already fail inside Connect, and a further call would replace their
        // code with one for not being connected. The other commands need the open session and a
        // selected message.
        if (control.Status() == 1) {
            qint16 one = 1;
            control.SetCurrentMsg(one);
            if (c.silentOn == "DELE") control.DeleteCurrentMsg();
            if (c.silentOn == "RSET") control.ResetDeletedMsgs();
            if (c.silentOn == "RETR") control.RetrieveCurrentMsg();
        }
        SCOPED_TRACE(c.silentOn.toStdString());
        EXPECT_EQ(control.Error(), c.code);
        // Only the end of the text is compared, because the part before it differs with the
        // command.
        EXPECT_TRUE(control.ErrorText().endsWith(QStringLiteral("Program determining timeout error")))
            << control.ErrorText().toStdString();
        EXPECT_EQ(control.Status(), c.connected ? 1 : 0);
    }
}

TEST_F(VantorScripted, LateReplyAfterATimeoutIsNotTakenForTheNextOne) {
    // UIDL times out; its answer arrives just before the answer to RETR. The
    // control must read the message, not the old UIDL line.
    ManualClock clock;
    server.onCommand = [&](const QByteArray& line) {
        if (line.startsWith("UIDL")) {
            clock.jump();
        } else if (line.startsWith("RETR")) {
            // The old UIDL answer also starts with "+OK", so a reader that did not drop it would
            // take it for the start of the message.
            server.send("+OK 1 late-uid\r\n");
            server.answer(line);
        } else {
            server.answer(line);
        }
    };
    connectOk();
    qint16 one = 1;
    v->SetCurrentMsg(one);
    EXPECT_EQ(v->Error(), 0) << v->ErrorText().toStdString();
    // Without an id from the server, the control builds one from the user name, the server address
    // and the message number.
    EXPECT_EQ(v->MsgUniqueID(), QStringLiteral("bob:%1:1").arg(server.address()));
    EXPECT_EQ(v->MsgContents(), QString::fromLatin1("Hello Bob,\r\nsee you."));
    EXPECT_EQ(v->MsgSubject(), QStringLiteral("Plain one"));
    EXPECT_EQ(v->Status(), 1);
}

TEST_F(VantorScripted, LateBytesOfADownloadNeverReachTheFile) {
    // The download times out halfway; the rest comes during the closing QUIT.
    ManualClock clock;
    const QByteArray reply = "+OK\r\n" + ScriptedServer::retrReply(kPlain);
    // The reply is cut in the middle, so the first part holds no terminator and the reader has to
    // keep waiting.
    const qsizetype half = reply.size() / 2;
    server.onCommand = [&](const QByteArray& line) {
        if (line.startsWith("RETR")) {
            server.send(reply.left(half));
        } else if (line == "QUIT") {
            server.send(reply.mid(half));
            server.answer(line);
        } else {
            server.answer(line);
        }
    };
    connectOk();
    select(1);
    const QString file = path("late.822");
    const VantorSocket* sock = &v->socket();
    int arrivals = 0;
    // Connected only after the message was selected, so the first arrival counted belongs to the
    // download. The jump then ends a wait that has already received data.
    QObject::connect(sock, &VantorSocket::dataArrival, [&](qint64) {
        if (++arrivals == 1) clock.jump();
    });
    QString name = file;
    v->WriteCurrentMsgToFile(name);
    EXPECT_EQ(v->Error(), 25);
    EXPECT_EQ(v->ErrorText(), QStringLiteral("Error retrieving the message: Program determining timeout error"));
    EXPECT_TRUE(server.received("QUIT"));
    // Neither the part that came in time nor the late rest is left in a file.
    EXPECT_FALSE(QFile::exists(file));
}

TEST_F(VantorScripted, TerminatorSplitAtEveryBytePosition) {
    // Every split of the reply in two arrivals, for both the file and the
    // in-memory reader; the dotted message also splits inside stuffed lines.
    for (const QByteArray& message : {kPlain, kDotted}) {
        const QByteArray reply = "+OK\r\n" + ScriptedServer::retrReply(message);
        // The cut runs from 1 to one less than the size, so neither part is empty and every
        // boundary is tried, among them those inside the final CR LF, dot, CR LF.
        for (qsizetype cut = 1; cut < reply.size(); ++cut) {
            for (bool toFile : {true, false}) {
                ScriptedServer s;
                s.messages = {message};
                Vantor control;
                control.setPOPHostname(s.address());
                control.setPOPUsername(QStringLiteral("bob"));
                s.onCommand = [&](const QByteArray& line) {
                    // The two parts are paced with the control so that they reach it as separate
                    // arrivals; sent back to back they could be read as one.
                    if (line.startsWith("RETR")) s.sendPaced({reply.left(cut), reply.mid(cut)}, control);
                    else s.answer(line);
                };
                control.Connect();
                qint16 one = 1;
                control.SetCurrentMsg(one);
                SCOPED_TRACE(testing::Message() << "cut " << cut << (toFile ? " file" : " memory"));
                if (toFile) {
                    QString file = path("split.822");
                    control.WriteCurrentMsgToFile(file);
                    ASSERT_EQ(control.Error(), 0) << control.ErrorText().toStdString();
                    // The line end before the closing dot counts as part of the terminator, so the
                    // file lacks it. The dots added for sending have to be gone: the line "."
                    // travels as ".." and is stored as ".".
                    EXPECT_EQ(ReadFile(file), withoutLastLineEnd(message));
                    // Removed so that the next round cannot pass with the file of this one.
                    QFile::remove(file);
                } else {
                    control.RetrieveCurrentMsg();
                    ASSERT_EQ(control.Error(), 0) << control.ErrorText().toStdString();
                    // The four bytes skipped are the end of the last header line and the blank
                    // line; MsgContents holds just the text after them.
                    const qsizetype body = message.indexOf("\r\n\r\n") + 4;
                    EXPECT_EQ(control.MsgContents(), QString::fromLatin1(withoutLastLineEnd(message.mid(body))));
                }
                EXPECT_EQ(control.Status(), 1);
            }
        }
    }
}

TEST_F(VantorScripted, DownloadEdgeReplies) {
    // An earlier file under the name is replaced by the message, or goes
    // with an empty one; a refused download leaves it as it was.
    struct Case {
        const char* name;
        QByteArray reply;
        qint16 code;
        bool fileExists;
        QByteArray content;
    };
    // The third reply lacks its terminator, which is sent as a second arrival. In the fourth, the
    // CR before the final line end belongs to the message, so "c\r\r\n" has to leave "c\r" in the
    // file.
    const std::vector<Case> cases = {
        {"empty message", "+OK 0 octets\r\n.\r\n", 0, false, {}},
        {"refused", "-ERR Message is deleted.\r\n", 25, true, "old content"},
        {"terminator alone in last arrival", "+OK\r\nabc\r\n", 0, true, "abc"},
        {"bare CR and LF kept", "+OK\r\na\rb\nc\r\r\n.\r\n", 0, true, "a\rb\nc\r"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedServer s;
        s.messages = {kPlain};
        // The size listed is that of the message the reply carries.
        s.listedSizes[1] = c.content.isEmpty() ? 0 : c.content.size() + 2;
        Vantor control;
        control.setPOPHostname(s.address());
        control.setPOPUsername(QStringLiteral("bob"));
        s.onCommand = [&](const QByteArray& line) {
            if (!line.startsWith("RETR")) s.answer(line);
            else if (c.reply.endsWith(".\r\n") || c.reply.startsWith("-ERR")) s.send(c.reply);
            else s.sendPaced({c.reply, ".\r\n"}, control);
        };
        control.Connect();
        qint16 one = 1;
        control.SetCurrentMsg(one);
        QString file = path("edge.822");
        // Every case starts with an old file, so the test can tell replaced, removed and untouched
        // apart.
        testsupport::WriteFile(file, "old content");
        control.WriteCurrentMsgToFile(file);
        EXPECT_EQ(control.Error(), c.code) << control.ErrorText().toStdString();
        EXPECT_EQ(QFile::exists(file), c.fileExists);
        EXPECT_EQ(ReadFile(file), c.content);
        if (c.code == 0) {
            // After a download to a file, MsgContents holds this notice and not the text of the
            // message.
            EXPECT_EQ(control.MsgContents(), QStringLiteral("Contents written to file: ") + file);
        } else {
            EXPECT_EQ(control.ErrorText(), QStringLiteral("Error retrieving the message: -ERR Message is deleted."));
            // A refused RETR ends the session, so a caller has to connect again before trying
            // another message.
            EXPECT_EQ(control.Status(), 0);
        }
        QFile::remove(file);
    }
}

TEST_F(VantorScripted, DropInTheMiddleOfAMessage) {
    for (bool toFile : {true, false}) {
        // The clock stands still: only the close can end the wait.
        ManualClock clock;
        ScriptedServer s;
        s.messages = {kPlain};
        Vantor control;
        control.setPOPHostname(s.address());
        control.setPOPUsername(QStringLiteral("bob"));
        const QByteArray reply = "+OK\r\n" + ScriptedServer::retrReply(kPlain);
        s.onCommand = [&](const QByteArray& line) {
            if (!line.startsWith("RETR")) return s.answer(line);
            // Half a reply and then the close: the bytes that did arrive must count neither as a
            // message nor as a file.
            s.send(reply.left(reply.size() / 2));
            s.closeClient();
        };
        control.Connect();
        qint16 one = 1;
        control.SetCurrentMsg(one);
        // The drop resets the session and ends the waiting reader at once.
        QString file = path("drop.822");
        if (toFile) control.WriteCurrentMsgToFile(file);
        else control.RetrieveCurrentMsg();
        SCOPED_TRACE(toFile ? "file" : "memory");
        EXPECT_EQ(control.Error(), 25);
        // The text names the closed connection and not a time-out, though the code is 25 for both.
        EXPECT_EQ(control.ErrorText(), QStringLiteral("Error retrieving the message: The server closed the connection"));
        EXPECT_EQ(control.Status(), 0);
        EXPECT_EQ(control.MsgNumber(), 0);
        EXPECT_EQ(control.socket().state(), VantorSocket::Closed);
        EXPECT_FALSE(QFile::exists(file));
    }
}

TEST_F(VantorScripted, ServerClosingBetweenCallsResetsTheSession) {
    connectOk();
    select(1);
    server.closeClient();
    // No call of the control is running, so it learns of the close only when events are handled;
    // the test has to wait for that.
    ASSERT_TRUE(testsupport::WaitFor([&] { return v->Status() == 0; }));
    // A close between calls is no error for the host: Error() stays 0, and the loss shows in
    // Status() and in the emptied message data.
    EXPECT_EQ(v->Error(), 0);
    EXPECT_EQ(v->MsgNumber(), 0);
    EXPECT_EQ(v->MsgHeaders(), QString());
    EXPECT_EQ(v->ConnectResponse(), QString());
    EXPECT_EQ(v->socket().state(), VantorSocket::Closed);
}

TEST_F(VantorScripted, QuitAnsweredButNeverClosedEndsAtTheTimeout) {
    ManualClock clock;
    server.onCommand = [&](const QByteArray& line) {
        if (line != "QUIT") return server.answer(line);
        server.send("+OK but staying\r\n");
        // From now on every look at the clock finds five more seconds gone.
        clock.onRead = [](ManualClock& c) { c.jump(5); };
    };
    connectOk();
    v->Disconnect();
    EXPECT_EQ(v->Error(), 0);
    EXPECT_EQ(v->Status(), 0);
    EXPECT_EQ(v->socket().state(), VantorSocket::Closed);
}

TEST_F(VantorScripted, StatWithoutSizeFailsAndEndsTheSessionWithQuit) {
    server.onCommand = [&](const QByteArray& line) {
        // The reply has the message count but no size. The control needs both, so a reply that
        // begins with "+OK" can still fail the login.
        if (line == "STAT") server.send("+OK 2\r\n");
        else server.answer(line);
    };
    v->Connect();
    EXPECT_EQ(v->Error(), 18);
    EXPECT_EQ(v->ErrorText(), QStringLiteral("Error received from STAT command: The mailbox size is not a whole "
                                             "number in range in the server's reply: +OK 2"));
    EXPECT_EQ(v->Status(), 0);
    EXPECT_EQ(v->socket().state(), VantorSocket::Closed);
    // The whole conversation: the session is logged in, so it ends with QUIT.
    EXPECT_EQ(server.lineServer().transcriptText(),
              "S1: +OK scripted POP3 ready\n"
              "C1: USER bob\n"
              "S1: +OK\n"
              "C1: PASS secret\n"
              "S1: +OK Logged in.\n"
              "C1: STAT\n"
              "S1: +OK 2\n"
              "C1: QUIT\n"
              "S1: +OK Logging out\n"
              "S1: [closed]\n");
}

TEST_F(VantorScripted, MailboxOverTwoGigabytesStillLogsIn) {
    server.onCommand = [&](const QByteArray& line) {
        // 5000000000 does not fit in 32 bits, signed or unsigned, so the size has to be read into
        // a wider type for the login to succeed.
        if (line == "STAT") server.send("+OK 2 5000000000\r\n");
        else server.answer(line);
    };
    connectOk();
    EXPECT_EQ(v->MsgCount(), 2);
}

TEST_F(VantorScripted, ServerWithoutUidlReadsTheWholeMessage) {
    server.supportsUidl = false;
    connectOk();
    select(1);
    EXPECT_EQ(v->MsgUniqueID(), QStringLiteral("bob:%1:1").arg(server.address()));
    EXPECT_FALSE(server.received("LIST"));
    EXPECT_FALSE(server.received("TOP"));
    // The size comes from LIST, which is not sent on this path, so 0 here means unknown. With a
    // listed size the smallest value is 1.
    EXPECT_EQ(v->MsgSizeInK(), 0);
    // Adding 2 keeps the line end of the last header and leaves out the blank line.
    EXPECT_EQ(v->MsgHeaders(), QString::fromLatin1(kPlain.left(kPlain.indexOf("\r\n\r\n") + 2)));
    // The body is there without a call to RetrieveCurrentMsg, because selecting the message has
    // already read all of it.
    EXPECT_EQ(v->MsgContents(), QStringLiteral("Hello Bob,\r\nsee you."));
    // Subject is the last header of this message, so its value ends where the kept header text
    // ends; a search that needs another line after it would miss it.
    QString last = QStringLiteral("Subject");
    EXPECT_EQ(v->GetOtherHeader(last), QStringLiteral("Plain one"));
}

TEST_F(VantorScripted, ServerRefusingTopWithZeroGetsTheShortForm) {
    server.supportsTopZero = false;
    connectOk();
    select(2);
    EXPECT_TRUE(server.received("TOP 2 0"));
    // The control first asks for zero body lines and repeats the command without the number once
    // that is refused.
    EXPECT_TRUE(server.commands().contains(QByteArray("TOP 2")));
    // The short form brings the whole message, and the control keeps it all as headers. MsgHeaders
    // can therefore contain body text with such a server.
    EXPECT_EQ(v->MsgHeaders(), QString::fromLatin1(withoutLastLineEnd(kDotted)));
    EXPECT_EQ(v->MsgSubject(), QStringLiteral("Dots"));
}

TEST_F(VantorScripted, SizeInKAndTheInMemoryLimit) {
    // The size in K is the whole number of 1024-byte blocks plus one, not a rounding up: 1023
    // gives 1, 1024 gives 2 and 65535 gives 63 + 1 = 64. The largest message read into memory is
    // therefore 65535 bytes.
    const std::vector<std::pair<qint64, qint32>> sizes = {{0, 1}, {1023, 1}, {1024, 2}, {65535, 64}, {65536, 65}};
    connectOk();
    for (const auto& [octets, k] : sizes) {
        server.listedSizes[1] = octets;
        // Selecting the same message again is needed to make the control fetch the newly listed
        // size.
        select(1);
        EXPECT_EQ(v->MsgSizeInK(), k) << octets;
        // Counting the commands shows whether the control asked the server at all; a message over
        // the limit has to be turned down before RETR is sent.
        const qsizetype before = server.commands().size();
        v->RetrieveCurrentMsg();
        EXPECT_EQ(v->Error(), 0);
        const bool sent = server.commands().size() > before;
        EXPECT_EQ(sent, k <= 64) << octets;
        // Too large is not an error: Error() stays 0 and the notice stands in MsgContents, where a
        // caller could take it for the message.
        if (k > 64) {
            EXPECT_EQ(v->MsgContents(), QStringLiteral("This message is too large (>64K) to retrieve, consider using the WriteCurrentMsgToFile method"));
        }
    }
}

TEST_F(VantorScripted, SelectingAndStateErrors) {
    // Before connecting.
    qint16 n = 1;
    v->SetCurrentMsg(n);
    EXPECT_EQ(v->Error(), 19);
    v->RetrieveCurrentMsg();
    EXPECT_EQ(v->Error(), 23);
    v->DeleteCurrentMsg();
    EXPECT_EQ(v->Error(), 27);
    v->ResetDeletedMsgs();
    EXPECT_EQ(v->Error(), 29);
    QString empty;
    // The empty name is checked before the connection, so the code is 31 and not one for being
    // disconnected. The same call gives the same code once connected and leaves the session open.
    v->WriteCurrentMsgToFile(empty);
    EXPECT_EQ(v->Error(), 31);
    EXPECT_EQ(v->ErrorText(), QStringLiteral("File error: Filename cannot be empty"));

    // Connected, nothing selected.
    connectOk();
    v->WriteCurrentMsgToFile(empty);
    EXPECT_EQ(v->Error(), 31);
    EXPECT_EQ(v->Status(), 1);
    // With nothing selected the control still sends the command, with number 0, and leaves the
    // refusal to the server. The session survives that.
    v->DeleteCurrentMsg();
    EXPECT_TRUE(server.received("DELE 0"));
    EXPECT_EQ(v->Error(), 26);
    EXPECT_EQ(v->ErrorText(), QStringLiteral("Error using the DELE (delete) command: -ERR No such message\r\n"));
    EXPECT_EQ(v->Status(), 1);
    // Retrieving with nothing selected is stricter than deleting: it gives 24 and ends the session
    // with QUIT, so the test has to connect again afterwards.
    v->RetrieveCurrentMsg();
    EXPECT_EQ(v->Error(), 24);
    EXPECT_EQ(v->Status(), 0);
    EXPECT_TRUE(server.received("QUIT"));

    // Selecting 0 re-selects the current message and hands its number back.
    connectOk();
    select(2);
    qint16 zero = 0;
    v->SetCurrentMsg(zero);
    EXPECT_EQ(zero, 2);
    EXPECT_EQ(v->MsgNumber(), 2);
    // The mailbox holds two messages, so 3 is out of range; the control reports 20 and ends the
    // session.
    qint16 tooHigh = 3;
    v->SetCurrentMsg(tooHigh);
    EXPECT_EQ(v->Error(), 20);
    EXPECT_EQ(v->Status(), 0);

    // Connect while connected: 13, and the open session is closed with QUIT.
    connectOk();
    // The command list still holds the QUITs of the earlier sessions, so the count is compared
    // with the one taken just before.
    const int quits = server.commands().count(QByteArray("QUIT"));
    v->Connect();
    EXPECT_EQ(v->Error(), 13);
    EXPECT_EQ(v->ErrorText(), QStringLiteral("Already connected"));
    EXPECT_EQ(v->Status(), 0);
    EXPECT_EQ(server.commands().count(QByteArray("QUIT")), quits + 1);
}

TEST_F(VantorScripted, HostEventsRunDuringAWaitASecondCallIsRefusedAndDisconnectEndsIt) {
    server.onCommand = [&](const QByteArray& line) {
        if (!line.startsWith("RETR")) server.answer(line);  // RETR: silence
    };
    connectOk();
    select(1);
    int ticks = 0;
    int refusal = 0;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] {
        // The call is made on the third tick, which shows that the timer fired several times while
        // RetrieveCurrentMsg was still waiting.
        if (++ticks < 3) return;
        timer.stop();
        qint16 two = 2;
        try {
            // A call made during a wait is refused by raising an error instead of setting Error(),
            // so the state of the outer call is left alone. Disconnect is the exception: it is
            // allowed and ends that wait.
            v->SetCurrentMsg(two);
        } catch (const RuntimeError& e) {
            refusal = e.Number();
        }
        v->Disconnect();
    });
    timer.start(5);
    v->RetrieveCurrentMsg();
    EXPECT_GE(ticks, 3);
    EXPECT_EQ(refusal, kVantorErrBusy);
    // The outer call returns normally with 25 after the inner Disconnect, so the host handles it
    // like another failed retrieval.
    EXPECT_EQ(v->Error(), 25);
    EXPECT_EQ(v->Status(), 0);
    EXPECT_FALSE(v->isWaiting());
    // The logged-in session was ended with QUIT, so nothing waits on the server.
    ASSERT_TRUE(testsupport::WaitFor([&] { return server.received("QUIT"); }));
    // The control works again afterwards.
    server.onCommand = nullptr;
    // The script was taken away just before, so the server answers normally again and the login
    // can succeed.
    connectOk();
}

TEST_F(VantorScripted, ControlDestroyedDuringAWait) {
    server.onCommand = [&](const QByteArray& line) {
        if (!line.startsWith("RETR")) server.answer(line);
    };
    connectOk();
    select(1);
    // Runs inside the wait of RetrieveCurrentMsg, which is the only place where events are handled
    // before the failure is raised.
    QTimer::singleShot(10, [&] { v.reset(); });
    // The call goes through a plain pointer because the owning one is emptied while the call runs.
    // After the failure this pointer is dangling and must not be used.
    Vantor* raw = v.get();
    try {
        raw->RetrieveCurrentMsg();
        FAIL() << "no failure raised";
    } catch (const RuntimeError& e) {
        // A destroyed control has no Error() left to ask, so the waiting call has to raise this
        // number to its caller.
        EXPECT_EQ(e.Number(), kVantorErrDestroyed);
    }
    EXPECT_EQ(v, nullptr);
    // QUIT still reaches the server although the control is gone, which lets the logged-in session
    // end properly.
    ASSERT_TRUE(testsupport::WaitFor([&] { return server.received("QUIT"); }));
}

// Work the host queued runs while the control waits for a reply; work that
// destroys the control ends the wait.
TEST_F(VantorScripted, QueuedWorkRunsInTheWaitAndMayEndTheControl) {
    connectOk();
    bool ranWaiting = false;
    // The work is only queued here and runs when events are next handled, which is inside the wait
    // of select; isWaiting() is read at that moment.
    QMetaObject::invokeMethod(qApp, [&] { ranWaiting = v->isWaiting(); }, Qt::QueuedConnection);
    select(1);
    EXPECT_TRUE(ranWaiting);

    QMetaObject::invokeMethod(qApp, [&] { v.reset(); }, Qt::QueuedConnection);
    Vantor* raw = v.get();
    qint16 two = 2;
    try {
        // Selecting needs an answer from the server, so it waits, and the queued destruction runs
        // in that wait.
        raw->SetCurrentMsg(two);
        FAIL() << "no failure raised";
    } catch (const RuntimeError& e) {
        EXPECT_EQ(e.Number(), kVantorErrDestroyed);
    }
    EXPECT_EQ(v, nullptr);
    ASSERT_TRUE(testsupport::WaitFor([&] { return server.received("QUIT"); }));
}

TEST_F(VantorScripted, DownloadEndedBeforeItsEndLeavesNoFile) {
    // The server sends half of the message and then waits; the download is
    // ended by Disconnect from the host or by the control's destruction.
    const QByteArray big = kPlain + QByteArray(64 * 1024, 'z') + "\r\n";
    server.messages = {big};
    const QByteArray reply = "+OK\r\n" + ScriptedServer::retrReply(big);
    server.onCommand = [&](const QByteArray& line) {
        if (line.startsWith("RETR")) server.send(reply.left(reply.size() / 2));
        else server.answer(line);
    };
    for (bool destroy : {false, true}) {
        SCOPED_TRACE(destroy ? "destroyed" : "Disconnect");
        // A new control for each round, since the second round destroys its own. The password is
        // left empty here, which the control sends as one blank.
        v = std::make_unique<Vantor>();
        v->setPOPHostname(server.address());
        v->setPOPUsername(QStringLiteral("bob"));
        connectOk();
        select(1);
        const QString file = path("ended.822");
        // Once part of the message is in the file, the host ends the call.
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, [&] {
            // As long as nothing has been written, the timer keeps looking; ending the call
            // earlier would not test the removal of a partial file.
            if (pop3test::ArrivingBytes(dir.path()) == 0) return;
            poll.stop();
            if (destroy) v.reset();
            else v->Disconnect();
        });
        poll.start(1);
        QString name = file;
        Vantor* raw = v.get();
        try {
            raw->WriteCurrentMsgToFile(name);
            // Only the round with Disconnect may come back from the call; the round that destroys
            // the control has to leave through the exception.
            EXPECT_FALSE(destroy);
            EXPECT_EQ(v->Error(), 25);
            EXPECT_EQ(v->ErrorText(), QStringLiteral("Error retrieving the message: Call ended by Disconnect"));
            EXPECT_EQ(v->Status(), 0);
            // The script does answer QUIT, but after a call ended this way QuitAccepted() is
            // false, so deletions cannot be taken as committed.
            EXPECT_FALSE(v->QuitAccepted());
        } catch (const RuntimeError& e) {
            EXPECT_TRUE(destroy);
            EXPECT_EQ(e.Number(), kVantorErrDestroyed);
        }
        // The timer stops itself only after it saw bytes on disk, so this proves that the host
        // ended the call and not something else.
        EXPECT_FALSE(poll.isActive());
        EXPECT_FALSE(QFile::exists(file));
        EXPECT_EQ(pop3test::ArrivingBytes(dir.path()), 0);
    }
}

TEST_F(VantorScripted, QuitAcceptedFollowsTheServersAnswer) {
    // Only "+OK" to QUIT commits the deletions; the control says which it was,
    // whether the host ended the session or the control ended it after a failure.
    struct Case {
        const char* name;
        QByteArray answer;  // empty: no answer until the time-out
        bool byHost;        // Disconnect, or a refused RETR that ends the session
        bool accepted;
    };
    const Case cases[] = {
        {"accepted", "+OK Logging out\r\n", true, true},
        {"refused", "-ERR Deletions failed\r\n", true, false},
        {"silent", "", true, false},
        {"accepted after a failure", "+OK bye\r\n", false, true},
        {"refused after a failure", "-ERR not committed\r\n", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ManualClock clock;
        ScriptedServer s;
        s.messages = {kPlain};
        s.onCommand = [&](const QByteArray& line) {
            if (line.startsWith("RETR")) return s.send("-ERR Message is gone\r\n");
            if (line != "QUIT") return s.answer(line);
            if (c.answer.isEmpty()) {
                // The clock begins to run only at QUIT. Earlier steps see it standing still and
                // cannot time out by accident.
                clock.onRead = [](ManualClock& k) { k.jump(5); };
                return;
            }
            s.send(c.answer);
            s.closeClient();
        };
        Vantor control;
        control.setPOPHostname(s.address());
        control.setPOPUsername(QStringLiteral("bob"));
        control.Connect();
        ASSERT_EQ(control.Error(), 0);
        qint16 one = 1;
        control.SetCurrentMsg(one);
        // A deletion is pending, which is the situation in which the answer to QUIT matters to the
        // caller.
        control.DeleteCurrentMsg();
        ASSERT_EQ(control.Error(), 0);
        EXPECT_FALSE(control.QuitAccepted());
        if (c.byHost) {
            control.Disconnect();
            // Disconnect gives no error even if the server refuses QUIT or stays silent, so
            // QuitAccepted() is the place to learn of it.
            EXPECT_EQ(control.Error(), 0);
        } else {
            control.RetrieveCurrentMsg();
            // The code of the first failure stays, whatever the server then answers to the closing
            // QUIT.
            EXPECT_EQ(control.Error(), 25);
        }
        EXPECT_EQ(control.Status(), 0);
        EXPECT_EQ(control.QuitAccepted(), c.accepted);
        EXPECT_EQ(s.commands().count(QByteArray("QUIT")), 1);
        // The clock has to stop running before the next login, or the waits of that login would
        // time out as well.
        clock.onRead = nullptr;
        // A new session has sent no QUIT yet.
        s.onCommand = nullptr;
        control.Connect();
        EXPECT_EQ(control.Status(), 1);
        // The earlier result must be cleared on connecting; in the accepted cases it would
        // otherwise still read true for a session that has not ended.
        EXPECT_FALSE(control.QuitAccepted());
    }
}

TEST_F(VantorScripted, RefusedConnection) {
    v->setPOPHostname(QStringLiteral("127.0.0.1:%1").arg(pop3test::closedPort()));
    v->Connect();
    // 10061 is the Winsock number for a refused connection, so a socket failure shows its own
    // number beside the small codes of the control. The wording is left open and only has to be
    // there.
    EXPECT_EQ(v->Error(), 10061);
    EXPECT_FALSE(v->ErrorText().isEmpty());
    EXPECT_EQ(v->Status(), 0);
    EXPECT_EQ(v->socket().state(), VantorSocket::Closed);
}

TEST_F(VantorScripted, BlankHostAndUser) {
    // One blank counts as no host name. The host is checked before the user name, so the user name
    // has to be the only thing missing to get 17.
    v->setPOPHostname(QStringLiteral(" "));
    v->Connect();
    EXPECT_EQ(v->Error(), 16);
    EXPECT_EQ(v->ErrorText(), QStringLiteral("Hostname cannot be blank"));
    v->setPOPHostname(server.address());
    v->setPOPUsername(QString());
    v->Connect();
    EXPECT_EQ(v->Error(), 17);
    EXPECT_EQ(v->ErrorText(), QStringLiteral("Username cannot be blank"));
}

}  // namespace

TEST_F(VantorScripted, DownloadShorterThanTheListedSizeIsNotStored) {
    // The message ends with its line end, which belongs to the terminator; the
    // server's size counts it. Fewer bytes than the server listed is a cut
    // message; a listed size at or below what arrived is whole.
    const qint64 whole = kPlain.size();
    const struct {
        qint64 listed;
        bool stored;
    } cases[] = {{whole, true}, {whole / 2, true}, {0, true}, {whole + 1, false}, {whole * 10, false}};
    connectOk();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.listed);
        server.listedSizes[1] = c.listed;
        // Selecting again makes the control read the new listed size; all cases share one session.
        select(1);
        const QString file = path("listed.822");
        QString name = file;
        v->WriteCurrentMsgToFile(name);
        EXPECT_EQ(QFile::exists(file), c.stored);
        // The reply was read up to its terminator, so even the incomplete case leaves the session
        // open and usable, unlike a failed RETR.
        EXPECT_EQ(v->Status(), 1);
        if (c.stored) {
            EXPECT_EQ(v->Error(), 0) << v->ErrorText().toStdString();
            EXPECT_EQ(testsupport::ReadFile(file), withoutLastLineEnd(kPlain));
        } else {
            EXPECT_EQ(v->Error(), 31);
            EXPECT_EQ(v->ErrorText(), QStringLiteral("File error: Message incomplete: %1 of %2 bytes arrived")
                                          .arg(whole - 2)
                                          .arg(c.listed));
        }
        QFile::remove(file);
        // Hidden files are listed as well, so a partial file left under another name would be
        // noticed.
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList());
    }
}
