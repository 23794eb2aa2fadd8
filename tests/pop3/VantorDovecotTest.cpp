// The POP3 control against a real Dovecot on loopback.

#include "AtomicFile.h"
#include "Pop3Support.h"
#include "Servers.h"
#include "TestSupport.h"
#include "Vantor.h"
#include "VantorSocket.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>
#include <memory>

#include <csignal>

using testsupport::DovecotServer;
using testsupport::ReadFile;

namespace {

QByteArray message(const QByteArray& subject, const QByteArray& body) {
    return "Return-Path: <ann@example.org>\r\n"
           "From: Ann <ann@example.org>\r\n"
           "To: Bob <bob@example.org>\r\n"
           "Subject: " + subject + "\r\n"
           "Date: Tue, 2 Jan 2024 10:00:00 +0000\r\n"
           "Message-ID: <" + subject.toLower().replace(' ', '.') + "@example.org>\r\n"
           "\r\n" + body;
}

// Adding 2 keeps the CR LF of the last header line and leaves out the blank line, the form
// MsgHeaders() is compared with. The message must contain a blank line, since a failed search
// would give a single byte.
QByteArray headersOf(const QByteArray& m) { return m.left(m.indexOf("\r\n\r\n") + 2); }
// Adding 4 steps over both the last header line's CR LF and the blank line.
QByteArray bodyOf(const QByteArray& m) { return m.mid(m.indexOf("\r\n\r\n") + 4); }

// A body of about `size` bytes whose lines often begin with dots.
QByteArray dottedBody(qsizetype size) {
    QByteArray b;
    // The size is checked before each line is added, so the result runs somewhat past it. One
    // round of five lines starts as 3 + 12 + 11 + 68 + 2 = 96 bytes and grows as the numbers get
    // longer.
    for (int i = 0; b.size() < size; ++i) {
        switch (i % 5) {
            // A lone dot is what ends a multi-line POP3 reply, so this line survives only if the
            // server doubles the dot and the control removes the added one.
            case 0: b += ".\r\n"; break;
            // Two dots of its own travel as three, which shows that only one is taken off.
            case 1: b += "..double " + QByteArray::number(i) + "\r\n"; break;
            case 2: b += ".single " + QByteArray::number(i) + "\r\n"; break;
            case 3: b += "plain line with a . in it " + QByteArray(40, 'x') + "\r\n"; break;
            default: b += "\r\n"; break;
        }
    }
    // A fixed last line keeps the body from ending in a blank line or a lone dot, whatever line
    // the loop stopped at.
    return b + "last line\r\n";
}

// One server runs for the whole suite, while each test gets an emptied mailbox for bob, a fresh
// control and a temporary folder of its own.
class VantorDovecot : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        server = new DovecotServer({{QStringLiteral("bob"), QStringLiteral("bobs pass")},
                                    {QStringLiteral("ann"), kAnnsPassword}});
    }
    static void TearDownTestSuite() {
        delete server;
        server = nullptr;
    }
    void SetUp() override {
        // A fatal failure here keeps the test body from running, so no test goes on with a server
        // that did not start.
        ASSERT_TRUE(server->ok()) << server->error().toStdString();
        // Every test starts from an empty mailbox.
        user = QStringLiteral("bob");
        password = QStringLiteral("bobs pass");
        // A maildir keeps newly delivered messages in new and moves them to cur once a client has
        // seen them, so both must be emptied. Only bob's mailbox is cleared.
        for (const char* sub : {"/new", "/cur"}) {
            QDir box(server->mailRoot() + QLatin1Char('/') + user + QLatin1String(sub));
            for (const QString& f : box.entryList(QDir::Files)) box.remove(f);
        }
        // Made last, because makeControl() reads the user and password set above.
        v = makeControl();
    }
    // Uses the fixture's user and password as they are at the call. A test that changes the log-in
    // on v alone does not change the one subjects() uses.
    std::unique_ptr<Vantor> makeControl() {
        auto c = std::make_unique<Vantor>();
        c->setPOPHostname(QStringLiteral("127.0.0.1:%1").arg(server->port()));
        c->setPOPUsername(user);
        c->setPOPPassword(password);
        return c;
    }
    void deliver(const QByteArray& m) { server->deliver(user, m); }
    // A failed ASSERT returns from this helper only, not from the test that called it; a caller
    // that must stop has to look at HasFatalFailure() itself. The same holds for select().
    void connect(Vantor& c) {
        c.Connect();
        ASSERT_EQ(c.Error(), 0) << c.ErrorText().toStdString();
        ASSERT_EQ(c.Status(), 1);
    }
    void select(Vantor& c, qint16 n) {
        c.SetCurrentMsg(n);
        ASSERT_EQ(c.Error(), 0) << c.ErrorText().toStdString();
    }
    // The subjects in the mailbox as a new session sees them.
    QStringList subjects() {
        // A session of its own sees only what the server has committed, so deletions still pending
        // elsewhere do not count as done.
        auto c = makeControl();
        c->Connect();
        QStringList out;
        // A failed log-in becomes a one-entry list that matches no expected subjects. A comparison
        // then fails with the reason shown, and a WaitFor loop simply tries again.
        if (c->Error() != 0) return {QStringLiteral("error ") + c->ErrorText()};
        for (qint16 n = 1; n <= c->MsgCount(); ++n) {
            // The call gets a copy, so the loop counter stays right whatever happens to the
            // argument.
            qint16 k = n;
            c->SetCurrentMsg(k);
            out << c->MsgSubject();
        }
        c->Disconnect();
        return out;
    }

    static inline DovecotServer* server = nullptr;
    // A password beyond Latin-1: accents, the euro sign, Hebrew and an emoji.
    static inline const QString kAnnsPassword =
        QStringLiteral("p\u00E4ss\u20AC\u05E9") + QString::fromUtf8("\xF0\x9F\x98\x80");
    QString user, password;
    std::unique_ptr<Vantor> v;
    QTemporaryDir dir;
};

// A field's value is its whole unfolded field; raw UTF-8 reads as UTF-8,
// other 8-bit bytes one character per byte; encoded-words stay for the
// reader of the list to decode.
TEST_F(VantorDovecot, HeaderValuesAreWholeUnfoldedFields) {
    const QByteArray longSubject =
        "bug demonstration: a subject of a real message, long enough that the sending program folded it\r\n"
        "\tonto a second line with a tab, which the list must show whole and not cut short at the fold";
    const QByteArray encoded = "=?utf-8?B?16nXnNeV150=?=\r\n =?utf-8?B?INei15XXnNed?=";
    // X-Raw holds valid UTF-8 and X-Latin bytes that are not, so the two ways of reading 8-bit
    // text are both met. The literal is split before the final e because e is a hex digit and
    // would be taken into the escape.
    deliver("From: =?utf-8?Q?Doe=2C_J?= <j@example.org>\r\nTo: bob@example.org\r\nSubject: " + longSubject +
            "\r\nX-Raw: " + QString::fromUtf8("Grüße").toUtf8() + "\r\nX-Latin: Gr\xfc\xdf" "e\r\n"
            "X-Encoded: " + encoded + "\r\nDate: Tue, 2 Jan 2024 10:00:00 +0000\r\n\r\nbody\r\n");
    connect(*v);
    select(*v, 1);
    // Unfolding takes out only the CR LF. The tab that began the second line stays in the value,
    // as does the space in X-Encoded below.
    EXPECT_EQ(v->MsgSubject(), QString::fromLatin1(longSubject).remove(QStringLiteral("\r\n")));
    EXPECT_EQ(v->MsgFrom(), QStringLiteral("=?utf-8?Q?Doe=2C_J?= <j@example.org>"));
    const struct {
        const char* name;
        QString value;
    } cases[] = {
        {"X-Raw", QString::fromUtf8("Grüße")},
        {"x-latin", QString::fromLatin1("Gr\xfc\xdf" "e")},
        {"X-Encoded", QString::fromLatin1(encoded).remove(QStringLiteral("\r\n"))},
    };
    // The lower-case x-latin finds the field sent as X-Latin, so names are matched without regard
    // to case.
    for (const auto& c : cases) {
        QString name = QString::fromLatin1(c.name);
        EXPECT_EQ(v->GetOtherHeader(name), c.value) << c.name;
    }
    v->Disconnect();
}

TEST_F(VantorDovecot, LogInCountSelectAndHeaders) {
    const QByteArray one = message("First", "one\r\n");
    const QByteArray two = message("Second", "two\r\n");
    deliver(one);
    deliver(two);
    const QString log = dir.filePath(QStringLiteral("debug.log"));
    // Set before the connection is made, so that the PASS command is among what the log records.
    v->setDebugFile(log);
    v->setDebugMode(true);
    connect(*v);
    EXPECT_EQ(v->ConnectResponse(), QStringLiteral("+OK Dovecot (Debian) ready."));
    EXPECT_EQ(v->MsgCount(), 2);
    EXPECT_EQ(v->StatusText(), QStringLiteral("Connected"));
    // Logging in selects nothing; the number is 0 until the first SetCurrentMsg().
    EXPECT_EQ(v->MsgNumber(), 0);

    select(*v, 2);
    EXPECT_EQ(v->MsgNumber(), 2);
    const QString uid2 = v->MsgUniqueID();
    EXPECT_FALSE(uid2.isEmpty());
    // The id must be the bare word from the UIDL reply, without its line end or the message number
    // before it.
    EXPECT_FALSE(uid2.contains(QLatin1Char('\r')) || uid2.contains(QLatin1Char(' ')));
    // Whole kilobytes plus one, so a size is never 0: this message has 184 bytes, and 184 / 1024 +
    // 1 is 1. An exact 1024 bytes would count as 2.
    EXPECT_EQ(v->MsgSizeInK(), two.size() / 1024 + 1);
    EXPECT_EQ(v->MsgHeaders(), QString::fromLatin1(headersOf(two)));
    EXPECT_EQ(v->MsgSubject(), QStringLiteral("Second"));
    EXPECT_EQ(v->MsgFrom(), QStringLiteral("Ann <ann@example.org>"));
    EXPECT_EQ(v->MsgReturnPath(), QStringLiteral("<ann@example.org>"));
    EXPECT_EQ(v->MsgDate(), QStringLiteral("Tue, 2 Jan 2024 10:00:00 +0000"));
    // The message has no Reply-To field, and a missing field reads as an empty string rather than
    // an error.
    EXPECT_EQ(v->MsgReplyTo(), QString());
    QString id = QStringLiteral("message-id");
    EXPECT_EQ(v->GetOtherHeader(id), QStringLiteral("<second@example.org>"));

    select(*v, 1);
    // Selecting another message must replace the id and headers held from the one before.
    EXPECT_NE(v->MsgUniqueID(), uid2);
    EXPECT_EQ(v->MsgSubject(), QStringLiteral("First"));
    v->Disconnect();
    EXPECT_EQ(v->Error(), 0);

    // The same message has the same id in the next session.
    connect(*v);
    select(*v, 2);
    EXPECT_EQ(v->MsgUniqueID(), uid2);
    v->Disconnect();

    const QByteArray text = ReadFile(log);
    EXPECT_TRUE(text.contains("Sending command:PASS ********"));
    // The password is plain ASCII, so these are the very bytes an unmasked PASS line would have
    // put in the log.
    EXPECT_FALSE(text.contains(password.toLatin1()));
}

TEST_F(VantorDovecot, HostMessagesRunWhileRepliesComeQuickly) {
    // Replies from a server near by come while the control looks for them;
    // a long run of quick exchanges still lets the host's messages run.
    for (int n = 1; n <= 20; ++n) deliver(message("Quick " + QByteArray::number(n), "body\r\n"));
    connect(*v);
    QElapsedTimer clock;
    // Ticks are measured on the same clock as the loop, starting from 0, so a wait before the
    // first tick counts as a gap too.
    qint64 lastTick = 0;
    qint64 longestGap = 0;
    QTimer ticker;
    // This runs only when the control lets events through during a call, since the loop below
    // never runs an event loop itself.
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        longestGap = std::max(longestGap, clock.elapsed() - lastTick);
        lastTick = clock.elapsed();
    });
    ticker.start(5);
    clock.start();
    int selects = 0;
    while (clock.elapsed() < 1500) {
        // Goes round the mailbox: counts 0 to 19 select messages 1 to 20, and count 20 selects
        // message 1 again.
        select(*v, static_cast<qint16>(selects++ % 20 + 1));
        // select() can only return from itself on failure, so the loop has to stop here or it
        // would repeat the failure until the time is up.
        if (HasFatalFailure()) return;
    }
    // Counts the stretch after the last tick. If the timer never ran, the gap would otherwise stay
    // 0 and the test would pass; with this line it is at least 1500 ms and fails.
    longestGap = std::max(longestGap, clock.elapsed() - lastTick);
    ticker.stop();
    v->Disconnect();
    // More than one full round shows that the exchanges really were quick, averaging under 75 ms
    // each; slow replies would leave time for the timer anyway.
    EXPECT_GT(selects, 20);
    EXPECT_LT(longestGap, 750) << selects << " selects";
}

TEST_F(VantorDovecot, WrongPasswordGivesTheServersText) {
    v->setPOPPassword(QStringLiteral("not it"));
    v->Connect();
    EXPECT_EQ(v->Error(), 15);
    EXPECT_TRUE(v->ErrorText().startsWith(QStringLiteral("Error received from PASS command: -ERR ")))
        << v->ErrorText().toStdString();
    // The server's reply is passed on whole, with its line end.
    EXPECT_TRUE(v->ErrorText().endsWith(QStringLiteral("\r\n")));
    EXPECT_EQ(v->Status(), 0);
    // A refused log-in also ends the connection, so another try starts with a new Connect().
    EXPECT_EQ(v->socket().state(), VantorSocket::Closed);
}

// A password with characters beyond Latin-1 logs in: it goes as UTF-8.
TEST_F(VantorDovecot, PasswordBeyondLatin1LogsIn) {
    // Only v changes to ann; the fixture's user stays bob. Characters such as the euro sign have
    // no Latin-1 byte, so a conversion to Latin-1 would lose them and the log-in would be refused.
    v->setPOPUsername(QStringLiteral("ann"));
    v->setPOPPassword(kAnnsPassword);
    connect(*v);
    v->Disconnect();
    EXPECT_EQ(v->Error(), 0);
}

TEST_F(VantorDovecot, RetrieveIntoMemoryUndoesTheAddedDots) {
    // Small enough to stay under the 64K limit, above which the contents are replaced by a notice.
    const QByteArray m = message("Dots", dottedBody(2000));
    deliver(m);
    connect(*v);
    select(*v, 1);
    v->RetrieveCurrentMsg();
    ASSERT_EQ(v->Error(), 0) << v->ErrorText().toStdString();
    // The contents come without the message's final CR LF, hence the two bytes chopped off. The
    // headers keep theirs.
    EXPECT_EQ(v->MsgContents(), QString::fromLatin1(bodyOf(m).chopped(2)));
    EXPECT_EQ(v->MsgHeaders(), QString::fromLatin1(headersOf(m)));
}

TEST_F(VantorDovecot, DownloadOfALargeMessageIsTheStoredMessage) {
    const QByteArray big = message("Big", dottedBody(300 * 1024));
    const QByteArray small = message("Small", "tiny\r\n");
    deliver(big);
    deliver(small);
    connect(*v);
    select(*v, 1);
    EXPECT_GT(v->MsgSizeInK(), 64);
    // Too large for memory is no error: the call succeeds, and the contents hold a notice in place
    // of the body.
    v->RetrieveCurrentMsg();
    EXPECT_EQ(v->Error(), 0);
    EXPECT_TRUE(v->MsgContents().startsWith(QStringLiteral("This message is too large (>64K)")));

    QString file = dir.filePath(QStringLiteral("big.822"));
    // The download must replace an existing file completely, leaving none of the old text behind.
    testsupport::WriteFile(file, "an older file of the same name");
    v->WriteCurrentMsgToFile(file);
    ASSERT_EQ(v->Error(), 0) << v->ErrorText().toStdString();
    EXPECT_EQ(v->MsgContents(), QStringLiteral("Contents written to file: ") + file);
    const QByteArray written = ReadFile(file);
    // The file lacks the final CR LF, so it is two bytes shorter. The bytes are then compared
    // inside EXPECT_TRUE, which keeps a failure from printing 300 KB twice.
    EXPECT_EQ(written.size() + 2, big.size());
    EXPECT_TRUE(written + "\r\n" == big);

    // The session goes on normally after a download.
    select(*v, 2);
    QString second = dir.filePath(QStringLiteral("small.822"));
    v->WriteCurrentMsgToFile(second);
    EXPECT_EQ(ReadFile(second) + "\r\n", small);
    v->Disconnect();
    EXPECT_EQ(v->Error(), 0);
}

TEST_F(VantorDovecot, LongHeaderLineIsAccepted) {
    // Real mail carries header lines of a few hundred kilobytes.
    const QByteArray m = "X-Long: " + QByteArray(300 * 1024, 'a') + "\r\n" + message("Long", "body\r\n");
    deliver(m);
    connect(*v);
    select(*v, 1);
    EXPECT_EQ(v->MsgSubject(), QStringLiteral("Long"));
    // Only the lengths are compared, to keep a failure readable. The headers are ASCII, so
    // characters and bytes count the same.
    EXPECT_EQ(v->MsgHeaders().size(), headersOf(m).size());
    QString file = dir.filePath(QStringLiteral("long.822"));
    v->WriteCurrentMsgToFile(file);
    ASSERT_EQ(v->Error(), 0) << v->ErrorText().toStdString();
    EXPECT_TRUE(ReadFile(file) + "\r\n" == m);
}

TEST_F(VantorDovecot, DownloadThatDoesNotCompleteLeavesNoFile) {
    // A message larger than what the loopback connection buffers, so that the
    // server is still sending when the download is cut: by the server's end,
    // or by Disconnect from the host.
    const QByteArray big = message("Huge", dottedBody(24 * 1024 * 1024));
    for (bool killed : {true, false}) {
        SCOPED_TRACE(killed ? "server killed" : "Disconnect");
        // Each round has a server of its own, because killing the shared one would break the tests
        // that follow.
        DovecotServer own({{user, password}});
        ASSERT_TRUE(own.ok()) << own.error().toStdString();
        own.deliver(user, big);
        Vantor c;
        c.setPOPHostname(QStringLiteral("127.0.0.1:%1").arg(own.port()));
        c.setPOPUsername(user);
        c.setPOPPassword(password);
        c.setPOPTimeout(2);
        connect(c);
        select(c, 1);
        const QString file = dir.filePath(QStringLiteral("huge.822"));
        bool cut = false;
        qint64 partial = 0;
        // The queued connection runs this from the event loop while WriteCurrentMsgToFile() is
        // still waiting, not from inside the socket's signal. Disconnect() thus comes as a host
        // would call it, in the middle of a running download.
        QObject::connect(&c.socket(), &VantorSocket::dataArrival, &c, [&](qint64) {
            // Bytes under the final name and bytes in temporary files are added up, so progress
            // shows wherever the control writes.
            partial = QFileInfo(file).size() + pop3test::ArrivingBytes(dir.path());
            // Acts once, and only after a megabyte has arrived, so there is a real partial
            // download to clean up.
            if (cut || partial < 1024 * 1024) return;
            cut = true;
            if (killed) own.kill();
            else c.Disconnect();
        }, Qt::QueuedConnection);
        QString name = file;
        QElapsedTimer clock;
        clock.start();
        c.WriteCurrentMsgToFile(name);
        // If the whole message had come before the cut, the checks below would prove nothing.
        ASSERT_TRUE(cut);
        EXPECT_GT(partial, 0);
        EXPECT_EQ(c.Error(), 25);
        // A server gone is noticed at once, not at the time-out.
        if (killed) {
            EXPECT_EQ(c.ErrorText(), QStringLiteral("Error retrieving the message: The server closed the connection"));
            // The limit equals the 2 second time-out but covers the whole call, so waiting out the
            // time-out after the kill would exceed it.
            EXPECT_LT(clock.elapsed(), 2000);
        }
        EXPECT_EQ(c.Status(), 0);
        EXPECT_FALSE(QFile::exists(file)) << QFileInfo(file).size() << " of " << big.size() << " bytes left";
    }
}

// A program killed in the middle of a download (kill -9) leaves nothing under
// the content file's name, only a temporary file that the next clean-up
// removes; the next download of the message is whole.
TEST_F(VantorDovecot, KilledDownloadLeavesNothingUnderTheFinalName) {
    const QByteArray big = message("Huge", dottedBody(24 * 1024 * 1024));
    deliver(big);
    const QString file = dir.filePath(QStringLiteral("INBXbob17122026100000_1.822"));
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Lets the child run on a machine without a display.
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    child.setProcessEnvironment(env);
    child.start(QStringLiteral(ORV_FETCH_CHILD),
                {QStringLiteral("127.0.0.1:%1").arg(server->port()), user, password, QStringLiteral("1"), file});
    ASSERT_TRUE(child.waitForStarted());
    // Killed once a megabyte has arrived, wherever it is written.
    const auto arrived = [&] { return QFileInfo(file).size() + pop3test::ArrivingBytes(dir.path()); };
    // A child that ends by itself also stops the wait. The exit status check below then reports it
    // with its output, instead of a minute passing first.
    ASSERT_TRUE(testsupport::WaitFor([&] { return arrived() >= 1024 * 1024 || child.state() == QProcess::NotRunning; },
                                     std::chrono::seconds(60)));
    ::kill(static_cast<pid_t>(child.processId()), SIGKILL);
    ASSERT_TRUE(child.waitForFinished());
    // CrashExit means the signal ended the child; a normal exit would mean the download had
    // finished or failed before the kill.
    ASSERT_EQ(child.exitStatus(), QProcess::CrashExit) << child.readAllStandardOutput().constData();

    EXPECT_FALSE(QFileInfo::exists(file)) << QFileInfo(file).size() << " of " << big.size() << " bytes under the name";
    // SIGKILL gives the process no chance to clean up, so the megabyte that had arrived is still
    // there in the temporary file.
    EXPECT_GE(pop3test::ArrivingBytes(dir.path()), 1024 * 1024);
    EXPECT_EQ(AtomicFile::RemoveLeftovers(dir.path()), 1);
    EXPECT_EQ(pop3test::ArrivingBytes(dir.path()), 0);

    // The killed session's lock on the mailbox goes with its connection.
    ASSERT_TRUE(testsupport::WaitFor([&] {
        // Tried again until the server has let go of the killed session. The successful try leaves
        // v logged in for the download below.
        v->Connect();
        return v->Error() == 0;
    }));
    select(*v, 1);
    QString name = file;
    v->WriteCurrentMsgToFile(name);
    ASSERT_EQ(v->Error(), 0) << v->ErrorText().toStdString();
    EXPECT_TRUE(ReadFile(file) + "\r\n" == big);
    // Hidden files are listed as well, so a leftover temporary file with a dot name would show up
    // here.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QFileInfo(file).fileName()});
}

TEST_F(VantorDovecot, DownloadIntoAnUnwritablePlaceFails) {
    deliver(message("One", "x\r\n"));
    connect(*v);
    select(*v, 1);
    // The parent folders do not exist and are not created for the caller.
    QString file = dir.filePath(QStringLiteral("no/such/folder/m.822"));
    v->WriteCurrentMsgToFile(file);
    EXPECT_EQ(v->Error(), 31);
    EXPECT_EQ(v->ErrorText(), QStringLiteral("File error: Error attempting to open file"));
    // A file error is a local matter: the session stays open and can be used for other messages.
    EXPECT_EQ(v->Status(), 1);
}

TEST_F(VantorDovecot, DeleteResetAndDisconnect) {
    for (const char* s : {"A", "B", "C"}) deliver(message(s, "body\r\n"));
    connect(*v);
    select(*v, 1);
    v->DeleteCurrentMsg();
    EXPECT_EQ(v->Error(), 0);
    // Takes back the deletion of message 1. Only message 2, deleted afterwards, is gone at the
    // end, which leaves A and C.
    v->ResetDeletedMsgs();
    EXPECT_EQ(v->Error(), 0);
    select(*v, 2);
    v->DeleteCurrentMsg();
    EXPECT_EQ(v->Error(), 0);
    // Stays false until a QUIT has been answered, so a host can tell marked deletions from
    // committed ones.
    EXPECT_FALSE(v->QuitAccepted());
    v->Disconnect();
    EXPECT_EQ(v->Error(), 0);
    EXPECT_TRUE(v->QuitAccepted());
    EXPECT_EQ(v->Status(), 0);
    EXPECT_EQ(v->socket().state(), VantorSocket::Closed);
    EXPECT_EQ(subjects(), (QStringList{"A", "C"}));
}

// A message the server refuses to show (deleted in this session, or removed
// from the maildir by another client since the log-in) is that message's
// answer: the session stays open, the next message is selected, and the
// deletion made before is committed by the QUIT.
TEST_F(VantorDovecot, ARefusedMessageLeavesTheSessionOpen) {
    for (bool removedOutside : {false, true}) {
        SCOPED_TRACE(removedOutside ? "removed by another client" : "deleted in this session");
        // SetUp() runs once per test, not per round, so the messages left by the first round are
        // cleared here.
        for (const char* sub : {"/new", "/cur"}) {
            QDir box(server->mailRoot() + QLatin1Char('/') + user + QLatin1String(sub));
            for (const QString& f : box.entryList(QDir::Files)) box.remove(f);
        }
        for (const char* s : {"A", "B", "C"}) deliver(message(s, "body\r\n"));
        connect(*v);
        select(*v, 1);
        v->DeleteCurrentMsg();
        ASSERT_EQ(v->Error(), 0);
        qint16 refused = 1;
        if (removedOutside) {
            refused = 2;
            // Done after the log-in, so the session still counts message 2 although its file is
            // gone. The file is found by its contents, since maildir file names do not carry the
            // subject.
            for (const char* sub : {"/new", "/cur"}) {
                QDir box(server->mailRoot() + QLatin1Char('/') + user + QLatin1String(sub));
                for (const QString& f : box.entryList(QDir::Files))
                    if (testsupport::ReadFile(box.filePath(f)).contains("Subject: B\r\n")) box.remove(f);
            }
        }
        v->SetCurrentMsg(refused);
        EXPECT_EQ(v->Error(), 25);
        EXPECT_TRUE(v->ErrorText().startsWith(QStringLiteral("Error retrieving the message: -ERR "))) << v->ErrorText().toStdString();
        EXPECT_EQ(v->Status(), 1);
        // Numbers hold for the whole session: C is still message 3 after A was marked deleted or
        // B's file vanished.
        select(*v, 3);
        EXPECT_EQ(v->MsgSubject(), QStringLiteral("C"));
        v->Disconnect();
        EXPECT_TRUE(v->QuitAccepted());
        // A goes in both rounds through the QUIT. B stays in the first, giving B and C, and was
        // removed from outside in the second, leaving C alone.
        EXPECT_EQ(subjects(), removedOutside ? QStringList{"C"} : QStringList({"B", "C"}));
    }
}

TEST_F(VantorDovecot, DestroyingAConnectedControlCommitsItsDeletions) {
    for (const char* s : {"A", "B"}) deliver(message(s, "body\r\n"));
    connect(*v);
    select(*v, 2);
    v->DeleteCurrentMsg();
    ASSERT_EQ(v->Error(), 0);
    // The destructor has to end the session with QUIT, since the server drops pending deletions
    // when a connection just breaks off.
    v.reset();
    // The server commits once it has read QUIT; look until it has.
    ASSERT_TRUE(testsupport::WaitFor([&] { return subjects() == QStringList{"A"}; }));
}

TEST_F(VantorDovecot, ClosingWithoutQuitKeepsEverything) {
    // The reverse check: a connection dropped without QUIT rolls deletions back.
    deliver(message("A", "body\r\n"));
    connect(*v);
    select(*v, 1);
    v->DeleteCurrentMsg();
    // Closes the socket beneath the control, so no QUIT is sent. The cast is needed because
    // socket() is const here.
    const_cast<VantorSocket&>(v->socket()).close();
    EXPECT_EQ(subjects(), QStringList{"A"});
}

}  // namespace
