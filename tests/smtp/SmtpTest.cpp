// The SMTP control against a real SMTP server (aiosmtpd) on loopback: log-in,
// several messages in one session with their exact bytes and envelopes, the
// events, refusals, a server that goes away, and text that must never reach a
// command. A small scripted server stands in only for a connection that breaks
// in the middle of a message and for a server that stays silent.

#include "RuntimeError.h"
#include "Servers.h"
#include "Smtp.h"
#include "ScriptedLineServer.h"
#include "ScriptedSmtpServer.h"
#include "SmtpEnvelope.h"
#include "TestSupport.h"

#include <QTcpSocket>
#include <QTemporaryDir>
#include <QPointer>
#include <QSet>
#include <QTimer>
#include <gtest/gtest.h>

#include <memory>
#include <optional>

using namespace testsupport;

namespace {

const QString kUser = QStringLiteral("sender");
const QString kPassword = QStringLiteral("pa55-Word");

QString server(quint16 port) { return QStringLiteral("127.0.0.1:") + QString::number(port); }

// Every event of a control, in order.
struct Recorder {
    struct Progress {
        int operation, status;
        QString reply;
        int percent;
    };
    struct Exception {
        int code;
        QString text;
    };
    std::vector<Progress> progress;
    std::vector<Exception> exceptions;

    explicit Recorder(Smtp& smtp) {
        QObject::connect(&smtp, &Smtp::OnProgress, [this](int op, int status, const QString& reply, int pct) {
            progress.push_back({op, status, reply, pct});
        });
        QObject::connect(&smtp, &Smtp::OnException, [this](int code, const QString& text) {
            exceptions.push_back({code, text});
        });
    }
    void clear() {
        progress.clear();
        exceptions.clear();
    }
    std::vector<Progress> of(int operation) const {
        std::vector<Progress> out;
        for (const auto& p : progress)
            if (p.operation == operation) out.push_back(p);
        return out;
    }
};

class SmtpTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(m_dir.isValid()); }

    // Writes a message file into the temporary folder.
    QString message(const QString& name, const QByteArray& bytes) {
        const QString path = m_dir.filePath(name);
        WriteFile(path, bytes);
        return path;
    }

    QTemporaryDir m_dir;
};

QByteArray simpleMessage(const QByteArray& from, const QByteArray& to, const QByteArray& body = "Hello.\r\n") {
    return "From: " + from + "\r\nTo: " + to + "\r\nSubject: test\r\nContent-Type: text/plain\r\n\r\n" + body;
}

// ---------------------------------------------------------------------------

TEST_F(SmtpTest, LogsInWithTheRightPasswordOnly) {
    SmtpServer srv(kUser, kPassword);
    ASSERT_TRUE(srv.ok()) << srv.error().toStdString();

    struct Case {
        const char* name;
        QString user, password;
        bool loggedIn;
        int code;  // of the exception when refused
    };
    const Case cases[] = {
        {"right password", kUser, kPassword, true, 0},
        {"wrong password", kUser, QStringLiteral("wrong"), false, 535},
        {"unknown user", QStringLiteral("nobody"), kPassword, false, 535},
        {"password of another case", kUser, kPassword.toUpper(), false, 535},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Smtp smtp;
        Recorder rec(smtp);
        const int result = smtp.SvrLogin(server(srv.port()), c.user, c.password);
        EXPECT_EQ(result != 0, c.loggedIn);
        EXPECT_EQ(smtp.SvrConnected(), c.loggedIn);
        if (c.loggedIn) {
            EXPECT_TRUE(rec.exceptions.empty());
            ASSERT_FALSE(rec.progress.empty());
            EXPECT_EQ(rec.progress.back().operation, SmtpOperation::Login);
            EXPECT_EQ(rec.progress.back().status, SmtpStatus::Succeeded);
            EXPECT_EQ(rec.progress.back().percent, 100);
            EXPECT_TRUE(rec.progress.back().reply.startsWith(QLatin1String("235"))) << rec.progress.back().reply.toStdString();
            EXPECT_EQ(smtp.SvrLogout(), 1);
            EXPECT_FALSE(smtp.SvrConnected());
        } else {
            ASSERT_EQ(rec.exceptions.size(), 1u);
            EXPECT_EQ(rec.exceptions[0].code, c.code);
            for (const auto& p : rec.progress) EXPECT_NE(p.status, SmtpStatus::Succeeded);
            // A refused log-in cannot be followed by mail.
            const QString file = message(QStringLiteral("m.822"), simpleMessage("a@example.com", "b@example.com"));
            EXPECT_THROW(smtp.Mail(file), RuntimeError);
        }
        // Nothing the control reports carries the password.
        for (const auto& p : rec.progress) EXPECT_FALSE(p.reply.contains(c.password));
        for (const auto& e : rec.exceptions) EXPECT_FALSE(e.text.contains(c.password));
    }
    EXPECT_TRUE(srv.received().empty());
}

TEST_F(SmtpTest, SendsSeveralFilesInOneSessionWithExactBytesAndEnvelopes) {
    SmtpServer srv(kUser, kPassword);
    ASSERT_TRUE(srv.ok()) << srv.error().toStdString();

    // Lines beginning with "." (one dot alone, two dots, a dot and text) must
    // arrive as written: the dot stuffing on the wire is undone by the server.
    const QByteArray first =
        "Date: Wed, 16 Dec 2026 10:00:00 +0000\r\n"
        "From: \"Doe, Jane\" <jane@example.com>\r\n"
        "To: Bob <bob@example.net>, carol@example.org\r\n"
        "Cc: =?UTF-8?B?w4lsaXNl?= <elise@example.com>\r\n"
        "Subject: dots\r\n"
        "Content-Type: text/plain\r\n"
        "\r\n"
        ".\r\n"
        "..\r\n"
        ".leading dot\r\n"
        "a line . with dots .\r\n"
        ".\r\n"
        "\r\n"
        "end\r\n";
    const QByteArray second =
        "From: jane@example.com (Jane)\r\n"
        "To: Team: dan@example.com,\r\n"
        " erin@example.com;\r\n"
        "CC: dan@example.com\r\n"
        "Subject: folded and grouped\r\n"
        "\r\n"
        "Body with To: fake@example.com in it.\r\n"
        "From: also@example.com\r\n";
    QByteArray third = simpleMessage("<jane@example.com>", "frank@example.com", "");
    for (int i = 0; i < 20000; ++i) third += "line " + QByteArray::number(i) + " of a long message\r\n";

    const QStringList files = {message(QStringLiteral("1.822"), first), message(QStringLiteral("2.822"), second),
                               message(QStringLiteral("3.822"), third)};

    Smtp smtp;
    Recorder rec(smtp);
    ASSERT_EQ(smtp.SvrLogin(server(srv.port()), kUser, kPassword), 1);
    for (const QString& f : files) EXPECT_NE(smtp.Mail(f), 0) << f.toStdString();
    EXPECT_TRUE(smtp.SvrConnected());
    EXPECT_EQ(smtp.SvrLogout(), 1);
    EXPECT_TRUE(rec.exceptions.empty());

    const auto got = srv.received();
    ASSERT_EQ(got.size(), 3u);
    EXPECT_EQ(got[0].data, first);
    EXPECT_EQ(got[0].mailFrom, "jane@example.com");
    EXPECT_EQ(got[0].rcptTo, (QList<QByteArray>{"bob@example.net", "carol@example.org", "elise@example.com"}));
    EXPECT_EQ(got[1].data, second);
    EXPECT_EQ(got[1].mailFrom, "jane@example.com");
    EXPECT_EQ(got[1].rcptTo, (QList<QByteArray>{"dan@example.com", "erin@example.com"}));
    EXPECT_EQ(got[2].data, third);
    EXPECT_EQ(got[2].mailFrom, "jane@example.com");
    EXPECT_EQ(got[2].rcptTo, QList<QByteArray>{"frank@example.com"});

    // One connection served the session: the greeting came once, at the log-in.
    int greetings = 0;
    for (const auto& p : rec.progress)
        if (p.reply.startsWith(QLatin1String("220"))) {
            ++greetings;
            EXPECT_EQ(p.operation, SmtpOperation::Login);
        }
    EXPECT_EQ(greetings, 1);
}

TEST_F(SmtpTest, ReportsProgressFromInsideEachCall) {
    SmtpServer srv(kUser, kPassword);
    ASSERT_TRUE(srv.ok()) << srv.error().toStdString();
    QByteArray big = simpleMessage("jane@example.com", "bob@example.net", "");
    while (big.size() < 3 * 1024 * 1024) big += QByteArray(76, 'x') + "\r\n";
    const QString file = message(QStringLiteral("big.822"), big);

    Smtp smtp;
    Recorder rec(smtp);
    bool inCall = false;
    int eventsOutsideCalls = 0;
    QObject::connect(&smtp, &Smtp::OnProgress, [&] {
        if (!inCall) ++eventsOutsideCalls;
    });

    // A timer started before the call fires while the call waits: window
    // messages keep running.
    bool timerRan = false;
    bool timerRanDuringMail = false;
    QTimer::singleShot(0, [&] { timerRan = true; });

    inCall = true;
    ASSERT_EQ(smtp.SvrLogin(server(srv.port()), kUser, kPassword), 1);
    EXPECT_TRUE(timerRan);
    QTimer::singleShot(0, [&] { timerRanDuringMail = inCall; });
    ASSERT_EQ(smtp.Mail(file), 1);
    EXPECT_TRUE(timerRanDuringMail);
    ASSERT_EQ(smtp.SvrLogout(), 1);
    inCall = false;
    EXPECT_EQ(eventsOutsideCalls, 0);

    // Log-in: working steps with the server's replies, then success at 100 %.
    const auto login = rec.of(SmtpOperation::Login);
    ASSERT_GE(login.size(), 3u);
    EXPECT_TRUE(login.front().reply.startsWith(QLatin1String("220")));
    for (size_t i = 0; i + 1 < login.size(); ++i) {
        EXPECT_EQ(login[i].status, SmtpStatus::Working);
        EXPECT_LT(login[i].percent, 100);
    }
    EXPECT_EQ(login.back().status, SmtpStatus::Succeeded);

    // Mail: percentages that only grow, the last working one below 100,
    // then the server's acceptance at 100 %.
    const auto mail = rec.of(SmtpOperation::Mail);
    ASSERT_GE(mail.size(), 5u);
    int last = 0;
    int distinct = 0;
    for (size_t i = 0; i + 1 < mail.size(); ++i) {
        EXPECT_EQ(mail[i].status, SmtpStatus::Working);
        EXPECT_GE(mail[i].percent, last);
        EXPECT_LT(mail[i].percent, 100);
        if (mail[i].percent > last) ++distinct;
        last = mail[i].percent;
    }
    EXPECT_GE(distinct, 2) << "the upload should report its way through the message";
    EXPECT_EQ(mail.back().status, SmtpStatus::Succeeded);
    EXPECT_EQ(mail.back().percent, 100);
    EXPECT_EQ(mail.back().reply, QStringLiteral("250 OK"));

    const auto logout = rec.of(SmtpOperation::Logout);
    ASSERT_EQ(logout.size(), 1u);
    EXPECT_EQ(logout[0].status, SmtpStatus::Succeeded);
    EXPECT_TRUE(logout[0].reply.startsWith(QLatin1String("221")));
    ASSERT_EQ(srv.received().size(), 1u);
    EXPECT_EQ(srv.received()[0].data, big);
}

// A message named to follow goes out as soon as the one before it was
// accepted, while no call runs; its events wait for the call that sends it
// and come there in the order a call of its own gives them.
TEST_F(SmtpTest, AMessageNamedToFollowGoesOutEarlyWithItsEventsInItsOwnCall) {
    SmtpServer srv(kUser, kPassword);
    ASSERT_TRUE(srv.ok()) << srv.error().toStdString();
    QList<QByteArray> texts;
    QStringList files;
    for (int n = 1; n <= 3; ++n) {
        // A line that starts with a dot goes out with its dot doubled.
        texts << simpleMessage("jane@example.com", "bob@example.net",
                               "Message " + QByteArray::number(n) + "\r\n.dotted line\r\n");
        files << message(QStringLiteral("%1.822").arg(n), texts.last());
    }
    Smtp smtp;
    Recorder rec(smtp);
    // What a call raised: status and reply, a run of like events counted once
    // (how many percentages the upload reports depends on its pace).
    const auto steps = [&] {
        QStringList out;
        for (const auto& p : rec.of(SmtpOperation::Mail)) {
            const QString step = QString::number(p.status) + QLatin1Char(' ') + p.reply;
            if (out.isEmpty() || out.last() != step) out << step;
        }
        rec.clear();
        return out;
    };
    ASSERT_EQ(smtp.SvrLogin(server(srv.port()), kUser, kPassword), 1);
    rec.clear();

    ASSERT_EQ(smtp.Mail(files[0], files[1]), 1);
    const QStringList first = steps();
    ASSERT_FALSE(first.isEmpty());
    EXPECT_TRUE(first.last().startsWith(QLatin1String("1 250"))) << first.join(QLatin1Char('|')).toStdString();
    // The second starts before its call, all but its text: the server has
    // not taken it, and nothing is raised meanwhile.
    WaitFor([] { return false; }, std::chrono::milliseconds(200));
    EXPECT_EQ(srv.received().size(), 1u);
    EXPECT_TRUE(rec.progress.empty());
    EXPECT_TRUE(rec.exceptions.empty());

    ASSERT_EQ(smtp.Mail(files[1], files[2]), 1);
    EXPECT_EQ(steps(), first);
    // A call for the message named, without one named after it.
    ASSERT_EQ(smtp.Mail(files[2]), 1);
    EXPECT_EQ(steps(), first);
    EXPECT_EQ(smtp.SvrLogout(), 1);
    EXPECT_TRUE(rec.exceptions.empty());
    const auto got = srv.received();
    ASSERT_EQ(got.size(), 3u);
    for (int n = 0; n < 3; ++n) EXPECT_EQ(got[n].data, texts[n]);
}

// A message named to follow that its call never claims (the caller stopped,
// logged out or gave up) is never delivered: the server has its sender and
// recipients but none of its text, and the message stays the caller's to send
// again.
TEST_F(SmtpTest, AMessageNamedToFollowIsNotDeliveredWhenItsCallNeverComes) {
    const QList<QByteArray> texts = {simpleMessage("jane@example.com", "bob@example.net", "One\r\n"),
                                     simpleMessage("jane@example.com", "bob@example.net", "Two\r\n")};
    const QStringList files = {message(QStringLiteral("1.822"), texts[0]), message(QStringLiteral("2.822"), texts[1])};
    for (const char* next : {"SvrLogout", "Abort", "Mail of another", "destroyed"}) {
        SCOPED_TRACE(next);
        SmtpServer srv(kUser, kPassword);
        ASSERT_TRUE(srv.ok()) << srv.error().toStdString();
        {
            Smtp smtp;
            ASSERT_EQ(smtp.SvrLogin(server(srv.port()), kUser, kPassword), 1);
            ASSERT_EQ(smtp.Mail(files[0], files[1]), 1);
            WaitFor([] { return false; }, std::chrono::milliseconds(200));
            const QByteArray what(next);
            // Stopping it cost its connection: no other is opened only to
            // say goodbye, and none was said.
            if (what == "SvrLogout") EXPECT_EQ(smtp.SvrLogout(), 0);
            else if (what == "Abort") smtp.Abort();
            else if (what == "Mail of another") EXPECT_EQ(smtp.Mail(files[0]), 1);
        }
        WaitFor([] { return false; }, std::chrono::milliseconds(200));
        const auto got = srv.received();
        const bool again = QByteArray(next) == "Mail of another";
        ASSERT_EQ(got.size(), again ? 2u : 1u);
        for (const auto& m : got) EXPECT_EQ(m.data, texts[0]);
    }
}

// A message named to follow that the server does not take (it stops answering
// after the first message) is stopped, not waited for, by the next call when
// that is not the call for it; it raises no event of its own.
TEST_F(SmtpTest, AMessageNamedToFollowStopsWhenTheNextCallIsAnother) {
    const QString first = message(QStringLiteral("1.822"), simpleMessage("a@example.com", "b@example.com"));
    const QString second = message(QStringLiteral("2.822"), simpleMessage("a@example.com", "c@example.com"));
    for (const char* next : {"Abort", "SvrLogout"}) {
        SCOPED_TRACE(next);
        ScriptedSmtpServer srv(ScriptedSmtpServer::AfterFirstMessage::Stall);
        Smtp smtp;
        smtp.Timeout = 60;
        Recorder rec(smtp);
        ASSERT_EQ(smtp.SvrLogin(srv.address(), kUser, kPassword), 1);
        ASSERT_EQ(smtp.Mail(first, second), 1);
        rec.clear();
        // The second's MAIL FROM waits unanswered.
        WaitFor([] { return false; }, std::chrono::milliseconds(100));
        if (QByteArray(next) == "Abort") {
            smtp.Abort();
            EXPECT_FALSE(smtp.SvrConnected());
            EXPECT_THROW(smtp.Mail(second), RuntimeError);
            ASSERT_EQ(rec.exceptions.size(), 1u);
            EXPECT_EQ(rec.exceptions[0].code, SmtpError::NotConnected);
        } else {
            // Stopping it cost the session's connection: no other is opened
            // only to say goodbye.
            EXPECT_EQ(smtp.SvrLogout(), 0);
            EXPECT_FALSE(srv.quitSeen.load());
            EXPECT_FALSE(srv.transcriptText().contains("C2:")) << srv.transcriptText().constData();
            EXPECT_TRUE(rec.exceptions.empty());
        }
        EXPECT_TRUE(rec.of(SmtpOperation::Mail).empty());
        EXPECT_EQ(srv.messages.load(), 1);
    }
}

TEST_F(SmtpTest, RefusedMessageLeavesTheSessionForTheNext) {
    SmtpServer srv(kUser, kPassword);
    ASSERT_TRUE(srv.ok()) << srv.error().toStdString();
    // A recipient that cannot be read keeps the whole message unsent.
    const QString good1 = message(QStringLiteral("1.822"), simpleMessage("jane@example.com", "bob@example.net", "one\r\n"));
    const QString refused = message(QStringLiteral("2.822"),
                                    simpleMessage("jane@example.com", "carol@example.org, broken@@example.org", "two\r\n"));

    const QString good3 = message(QStringLiteral("3.822"), simpleMessage("jane@example.com", "dan@example.com", "three\r\n"));

    Smtp smtp;
    Recorder rec(smtp);
    ASSERT_EQ(smtp.SvrLogin(server(srv.port()), kUser, kPassword), 1);
    EXPECT_EQ(smtp.Mail(good1), 1);
    rec.clear();
    int result = -1;
    EXPECT_NO_THROW(result = smtp.Mail(refused));
    EXPECT_EQ(result, 0);
    ASSERT_EQ(rec.exceptions.size(), 1u);
    EXPECT_EQ(rec.exceptions[0].code, SmtpError::UnsafeAddress);
    EXPECT_FALSE(rec.exceptions[0].text.isEmpty());
    EXPECT_TRUE(smtp.SvrConnected());

    EXPECT_EQ(smtp.Mail(good3), 1);
    EXPECT_EQ(smtp.SvrLogout(), 1);

    const auto got = srv.received();
    ASSERT_EQ(got.size(), 2u);
    EXPECT_TRUE(got[0].data.endsWith("one\r\n"));
    EXPECT_TRUE(got[1].data.endsWith("three\r\n"));
}

TEST_F(SmtpTest, MailWithoutLogInIsRefusedByTheServer) {
    // An empty user name logs in without AUTH; this server then wants one.
    SmtpServer srv(kUser, kPassword);
    ASSERT_TRUE(srv.ok()) << srv.error().toStdString();
    Smtp smtp;
    Recorder rec(smtp);
    ASSERT_EQ(smtp.SvrLogin(server(srv.port()), QString(), QString()), 1);
    EXPECT_EQ(smtp.Mail(message(QStringLiteral("m.822"), simpleMessage("a@example.com", "b@example.com"))), 0);
    ASSERT_EQ(rec.exceptions.size(), 1u);
    EXPECT_EQ(rec.exceptions[0].code, 530);
    EXPECT_TRUE(srv.received().empty());
}

TEST_F(SmtpTest, UserNameForAServerWithoutLogInFails) {
    // The bare aiosmtpd offers no AUTH. A client that skipped the log-in
    // silently would send mail the user meant to send as someone logged in.
    detail::ServerProcess bare;
    ASSERT_TRUE(bare.start(QStringLiteral("/usr/bin/python3"), [](quint16 port) {
        return QStringList{QStringLiteral("-m"), QStringLiteral("aiosmtpd"), QStringLiteral("-n"),
                           QStringLiteral("-l"), QStringLiteral("127.0.0.1:") + QString::number(port)};
    }, QByteArray(), "220")) << bare.error().toStdString();

    Smtp smtp;
    Recorder rec(smtp);
    EXPECT_EQ(smtp.SvrLogin(server(bare.port()), kUser, kPassword), 0);
    EXPECT_FALSE(smtp.SvrConnected());
    ASSERT_EQ(rec.exceptions.size(), 1u);
    EXPECT_EQ(rec.exceptions[0].code, SmtpError::NoAuthentication);

    // Without a user name there is nothing to log in with: that is fine.
    rec.clear();
    EXPECT_EQ(smtp.SvrLogin(server(bare.port()), QString(), QString()), 1);
    EXPECT_TRUE(rec.exceptions.empty());
    EXPECT_EQ(smtp.SvrLogout(), 1);
}

TEST_F(SmtpTest, ServerThatGoesAwayEndsTheSession) {
    auto srv = std::make_unique<SmtpServer>(kUser, kPassword);
    ASSERT_TRUE(srv->ok()) << srv->error().toStdString();
    const QString address = server(srv->port());
    const QString file = message(QStringLiteral("m.822"), simpleMessage("a@example.com", "b@example.com"));

    Smtp smtp;
    Recorder rec(smtp);
    ASSERT_EQ(smtp.SvrLogin(address, kUser, kPassword), 1);
    srv.reset();  // the server stops

    try {
        smtp.Mail(file);
        ADD_FAILURE() << "Mail should raise when the server is gone";
    } catch (const RuntimeError& e) {
        ASSERT_EQ(rec.exceptions.size(), 1u);
        EXPECT_EQ(e.Number(), rec.exceptions[0].code);
        EXPECT_EQ(e.Description(), rec.exceptions[0].text);
        EXPECT_FALSE(e.Description().isEmpty());
    }
    EXPECT_FALSE(smtp.SvrConnected());
    // Nothing more is tried on a broken session.
    EXPECT_THROW(smtp.Mail(file), RuntimeError);
    EXPECT_EQ(rec.exceptions.back().code, SmtpError::NotConnected);
}

TEST_F(SmtpTest, TextThatWouldBreakACommandIsRefused) {
    SmtpServer srv(kUser, kPassword);
    ASSERT_TRUE(srv.ok()) << srv.error().toStdString();
    const QString good = server(srv.port());

    struct Login {
        const char* name;
        QString server, user, password;
    };
    const QChar nul(0);
    const Login logins[] = {
        {"CR in user", good, kUser + QStringLiteral("\rRSET"), kPassword},
        {"LF in user", good, kUser + QStringLiteral("\nRSET"), kPassword},
        {"NUL in user", good, kUser + nul + QStringLiteral("x"), kPassword},
        {"CR LF in password", good, kUser, kPassword + QStringLiteral("\r\nQUIT")},
        {"NUL in password", good, kUser, QStringLiteral("a") + nul + kPassword},
        {"LF in server", QStringLiteral("127.0.0.1\n:25"), kUser, kPassword},
        {"path in server", good + QStringLiteral("/x"), kUser, kPassword},
        {"user in server", QStringLiteral("me@") + good, kUser, kPassword},
        {"port zero", QStringLiteral("127.0.0.1:0"), kUser, kPassword},
        {"port too high", QStringLiteral("127.0.0.1:65536"), kUser, kPassword},
        {"port not a number", QStringLiteral("127.0.0.1:2a"), kUser, kPassword},
        {"empty host", QStringLiteral(":25"), kUser, kPassword},
        {"host name outside ASCII", QString::fromUtf8("h\xc3\xa9te.example:25"), kUser, kPassword},
        {"bare IPv6 address", QStringLiteral("::1"), kUser, kPassword},
    };
    for (const Login& l : logins) {
        SCOPED_TRACE(l.name);
        Smtp smtp;
        Recorder rec(smtp);
        EXPECT_EQ(smtp.SvrLogin(l.server, l.user, l.password), 0);
        EXPECT_TRUE(rec.progress.empty()) << "nothing should have been said to a server";
        ASSERT_EQ(rec.exceptions.size(), 1u);
        EXPECT_EQ(rec.exceptions[0].code, SmtpError::InvalidArgument);
    }

    // Addresses that would end the command or add to it never reach the server.
    struct Msg {
        const char* name;
        QByteArray bytes;
        int code;
    };
    const Msg msgs[] = {
        {"CR inside a recipient", simpleMessage("a@example.com", "b@example.com\rRCPT TO:<c@example.com>"), SmtpError::UnsafeAddress},
        {"parameter after a bare recipient", simpleMessage("a@example.com", "b@example.com NOTIFY=NEVER"), SmtpError::UnsafeAddress},
        {"angle inside an address", simpleMessage("a@example.com", "<b@example.com<x>"), SmtpError::UnsafeAddress},
        {"parameter after a bare sender", simpleMessage("a@example.com SIZE=1", "b@example.com"), SmtpError::UnsafeAddress},
        {"no sender", "To: b@example.com\r\n\r\nbody\r\n", SmtpError::NoSender},
        {"empty sender", simpleMessage("", "b@example.com"), SmtpError::NoSender},
        {"no recipient", "From: a@example.com\r\nSubject: x\r\n\r\nTo: b@example.com\r\n", SmtpError::NoRecipients},
    };
    Smtp smtp;
    Recorder rec(smtp);
    ASSERT_EQ(smtp.SvrLogin(good, kUser, kPassword), 1);
    int n = 0;
    for (const Msg& m : msgs) {
        SCOPED_TRACE(m.name);
        rec.clear();
        int result = -1;
        EXPECT_NO_THROW(result = smtp.Mail(message(QStringLiteral("bad%1.822").arg(++n), m.bytes)));
        EXPECT_EQ(result, 0);
        EXPECT_TRUE(rec.of(SmtpOperation::Mail).empty());
        ASSERT_EQ(rec.exceptions.size(), 1u);
        EXPECT_EQ(rec.exceptions[0].code, m.code);
        EXPECT_TRUE(smtp.SvrConnected());
    }
    rec.clear();
    EXPECT_EQ(smtp.Mail(m_dir.filePath(QStringLiteral("missing.822"))), 0);
    ASSERT_EQ(rec.exceptions.size(), 1u);
    EXPECT_EQ(rec.exceptions[0].code, SmtpError::FileNotReadable);
    EXPECT_EQ(smtp.SvrLogout(), 1);
    EXPECT_TRUE(srv.received().empty());
}

TEST(SmtpEnvelopeTest, AddressListsAndEnvelopes) {
    struct Case {
        const char* value;
        QList<QByteArray> addresses;
        bool complete = true;
    };
    const Case cases[] = {
        {"a@example.com", {"a@example.com"}},
        {" Bob <bob@example.net> , carol@example.org ", {"bob@example.net", "carol@example.org"}},
        {"\"Doe, Jane\" <jane@example.com>", {"jane@example.com"}},
        {"\"x <y@z>\" <real@example.com>", {"real@example.com"}},
        {"jane@example.com (Jane, <not@this>)", {"jane@example.com"}},
        {"Team: dan@example.com, erin@example.com;, frank@example.com", {"dan@example.com", "erin@example.com", "frank@example.com"}},
        {"undisclosed-recipients:;", {}},
        {"<@relay.example:user@example.com>", {"user@example.com"}},
        {"", {}},
        {"b@example.com NOTIFY=NEVER", {"b@example.com", "NOTIFY=NEVER"}},  // the second is refused
        {"<b@example.com<x>", {"b@example.com", "x"}},
        // A line break (folded or not) separates two addresses, never glues them.
        {"a@example.com\r\n b@example.com", {"a@example.com", "b@example.com"}},
        {"a@example.com\nb@example.com", {"a@example.com", "b@example.com"}},
        {"\"At @ home\" <h@example.com> (x@y)", {"h@example.com"}},
        // Addresses the parser cannot read, or reads only in part.
        {"carol@example.org, broken@@example.org", {"carol@example.org"}, false},
        {"a@b@c", {"a@b"}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        bool complete = !c.complete;
        EXPECT_EQ(SmtpAddressList(c.value, &complete), c.addresses);
        EXPECT_EQ(complete, c.complete);
    }

    const SmtpEnvelope env = SmtpEnvelopeFromHeader(
        "from: First <first@example.com>, second@example.com\r\n"
        "To: a@example.com,\r\n"
        "\tB <b@example.com>\n"
        "Reply-To: r@example.com\r\n"
        "Bcc: hidden@example.com\r\n"
        "cc: A@EXAMPLE.COM, c@example.com\r\n"
        "\r\n"
        "To: body@example.com\r\n");
    EXPECT_EQ(env.sender, "first@example.com");
    EXPECT_EQ(env.otherSenders, QList<QByteArray>{"second@example.com"});
    EXPECT_EQ(env.recipients, (QList<QByteArray>{"a@example.com", "b@example.com", "c@example.com"}));
    EXPECT_FALSE(env.malformed);
    EXPECT_TRUE(SmtpEnvelopeFromHeader("From: a@example.com\r\nTo: b@@example.com\r\n\r\n").malformed);

    for (const char* bad : {"", "a", "@example.com", "a@", "a b@example.com", "a@example.com>", "<a@example.com",
                            "a@example.com\r", "a\n@example.com", "a@exa\tmple.com"})
        EXPECT_FALSE(SmtpAddressIsSafe(bad)) << bad;
    for (const char* good : {"a@example.com", "first.last+tag@sub.example.org", "\"quoted\"@example.com"})
        EXPECT_TRUE(SmtpAddressIsSafe(good)) << good;
}

// ---------------------------------------------------------------------------
// Faults a real server does not make on request.

// Greets, logs anyone in and accepts the envelope; then, by its mode, closes
// the connection part-way through the message, never says anything at all,
// accepts each message only once this thread's event loop has run again,
// takes each message and never answers it, or (AuthOnlyOnce) refuses every
// recipient on the first connection and offers no log-in on later ones.
class ScriptedServer {
public:
    using Session = ScriptedLineServer::Session;
    enum Mode { DropDuringData, Silent, AcceptLater, NeverAccept, AuthOnlyOnce };
    explicit ScriptedServer(Mode mode) : m_mode(mode) {
        m_server.onConnect = [this](Session& s) {
            ++connections;
            if (m_mode != Silent) s.reply("220 scripted ESMTP");  // Silent: the connection stays open and mute
        };
        m_server.onLine = [this](Session& s, const QByteArray& line) { command(s, line.trimmed().toUpper()); };
        m_server.onData = [this](Session& s, const QByteArray& bytes) { data(s, bytes); };
    }
    quint16 port() const { return m_server.port(); }
    const ScriptedLineServer& lines() const { return m_server; }
    int connections = 0;
    int messages = 0;
    QByteArray dataSeen;
    QList<QByteArray> commands;  // "connection-number COMMAND", upper case

private:
    void command(Session& s, const QByteArray& line) {
        const int number = s.number();
        if (m_inAuth.remove(number)) {
            s.reply("235 2.7.0 Authentication successful");  // any credentials will do
            return;
        }
        commands << QByteArray::number(number) + ' ' + line.left(4);
        if (line.startsWith("EHLO")) {
            if (m_mode == AuthOnlyOnce && number > 1) s.send("250-scripted\r\n250 8BITMIME\r\n");
            else s.send("250-scripted\r\n250 AUTH PLAIN\r\n");
        } else if (line.startsWith("RCPT") && m_mode == AuthOnlyOnce && number == 1) {
            s.reply("550 5.1.1 No such user");
        } else if (line.startsWith("AUTH")) {
            m_inAuth.insert(number);
            s.reply("334 ");
        } else if (line.startsWith("DATA")) {
            s.reply("354 End data with <CR><LF>.<CR><LF>");
            s.setRaw(true);
        } else if (line.startsWith("QUIT")) {
            s.reply("221 Bye");
            s.close();
        } else {
            s.reply("250 OK");
        }
    }
    void data(Session& s, const QByteArray& bytes) {
        dataSeen += bytes;
        if (m_mode == AcceptLater || m_mode == NeverAccept) {
            if (!dataSeen.endsWith("\r\n.\r\n")) return;
            s.setRaw(false);
            ++messages;
            if (m_mode == AcceptLater) QTimer::singleShot(0, s.socket(), [&s] { s.reply("250 OK queued"); });
            return;
        }
        if (dataSeen.size() > 100) s.abort();  // gone in the middle of the message
    }

    Mode m_mode;
    QSet<int> m_inAuth;  // connections whose next line is the credentials
    ScriptedLineServer m_server;
};

TEST_F(SmtpTest, ConnectionLostInTheMiddleOfAMessageRaises) {
    ScriptedServer srv(ScriptedServer::DropDuringData);
    QByteArray big = simpleMessage("a@example.com", "b@example.com", "");
    while (big.size() < 512 * 1024) big += QByteArray(70, 'y') + "\r\n";

    Smtp smtp;
    Recorder rec(smtp);
    ASSERT_EQ(smtp.SvrLogin(server(srv.port()), kUser, kPassword), 1)
        << (rec.exceptions.empty() ? std::string() : rec.exceptions[0].text.toStdString());
    EXPECT_THROW(smtp.Mail(message(QStringLiteral("big.822"), big)), RuntimeError);
    EXPECT_FALSE(smtp.SvrConnected());
    ASSERT_EQ(rec.exceptions.size(), 1u);
    EXPECT_GT(rec.exceptions[0].code, Err::NetworkBase);  // not a reply of the server: the connection broke
    for (const auto& p : rec.of(SmtpOperation::Mail)) EXPECT_NE(p.status, SmtpStatus::Succeeded);
}

TEST_F(SmtpTest, WaitForTheServersAcceptanceKeepsWindowMessagesRunning) {
    // The server here answers the end of each message only from this
    // thread's event loop: a control that stopped the loop while it waits
    // for that answer would never get it.
    ScriptedServer srv(ScriptedServer::AcceptLater);
    Smtp smtp;
    smtp.Timeout = 5;
    Recorder rec(smtp);
    ASSERT_EQ(smtp.SvrLogin(server(srv.port()), kUser, kPassword), 1);
    for (int i = 1; i <= 2; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(smtp.Mail(message(QStringLiteral("m%1.822").arg(i), simpleMessage("a@example.com", "b@example.com"))), 1);
        ASSERT_FALSE(rec.progress.empty());
        EXPECT_EQ(rec.progress.back().reply, QStringLiteral("250 OK queued"));
    }
    EXPECT_EQ(srv.messages, 2);
    EXPECT_EQ(srv.connections, 1);
    EXPECT_EQ(smtp.SvrLogout(), 1);
    EXPECT_TRUE(rec.exceptions.empty());
}

TEST_F(SmtpTest, NewConnectionWithoutLogInIsNeverUsed) {
    // After a refused message libcurl opens a new connection for the next
    // one and logs in again. A server that then offers no log-in must not get
    // the message as if from someone not logged in.
    ScriptedServer srv(ScriptedServer::AuthOnlyOnce);
    const QString file = message(QStringLiteral("m.822"), simpleMessage("a@example.com", "b@example.com"));
    Smtp smtp;
    Recorder rec(smtp);
    ASSERT_EQ(smtp.SvrLogin(server(srv.port()), kUser, kPassword), 1);
    int result = -1;
    EXPECT_NO_THROW(result = smtp.Mail(file));
    EXPECT_EQ(result, 0);
    ASSERT_EQ(rec.exceptions.size(), 1u);
    EXPECT_EQ(rec.exceptions[0].code, 550);
    EXPECT_TRUE(smtp.SvrConnected());

    try {
        smtp.Mail(file);
        ADD_FAILURE() << "Mail should raise when the session cannot log in any more";
    } catch (const RuntimeError& e) {
        EXPECT_EQ(e.Number(), SmtpError::NoAuthentication);
    }
    EXPECT_FALSE(smtp.SvrConnected());
    ASSERT_EQ(rec.exceptions.size(), 2u);
    EXPECT_EQ(rec.exceptions[1].code, SmtpError::NoAuthentication);
    EXPECT_GE(srv.connections, 2);
    for (const QByteArray& c : srv.commands) {
        if (c.startsWith("1 ")) continue;
        EXPECT_TRUE(c.endsWith("EHLO") || c.endsWith("HELO")) << c.constData();
    }
}

TEST_F(SmtpTest, SilentServerTimesOut) {
    ScriptedServer srv(ScriptedServer::Silent);
    Smtp smtp;
    smtp.Timeout = 1;
    Recorder rec(smtp);
    EXPECT_EQ(smtp.SvrLogin(server(srv.port()), kUser, kPassword), 0);
    EXPECT_EQ(srv.connections, 1);
    ASSERT_EQ(rec.exceptions.size(), 1u);
    EXPECT_EQ(rec.exceptions[0].code, Err::NetworkBase + 28);  // libcurl: operation timed out
    EXPECT_FALSE(smtp.SvrConnected());
}

TEST_F(SmtpTest, AbortEndsAWaitingCallAndANewSessionFollows) {
    // The scripted server takes the message but never answers it, so only
    // Abort ends the wait; it comes from an event handler or from a timer
    // that fires while the call waits.
    SmtpServer real(kUser, kPassword);
    ASSERT_TRUE(real.ok()) << real.error().toStdString();
    const QString big = [&] {
        QByteArray m = simpleMessage("a@example.com", "b@example.com", "");
        while (m.size() < 256 * 1024) m += QByteArray(70, 'z') + "\r\n";
        return message(QStringLiteral("big.822"), m);
    }();
    const QString small = message(QStringLiteral("small.822"), simpleMessage("a@example.com", "b@example.com"));

    for (bool fromHandler : {true, false}) {
        SCOPED_TRACE(fromHandler ? "from an event handler" : "from a timer");
        ScriptedServer srv(ScriptedServer::NeverAccept);
        Smtp smtp;
        smtp.Timeout = 60;
        Recorder rec(smtp);
        ASSERT_EQ(smtp.SvrLogin(server(srv.port()), kUser, kPassword), 1);
        QMetaObject::Connection onEvent;
        QTimer poll;
        if (fromHandler) {
            onEvent = QObject::connect(&smtp, &Smtp::OnProgress, &smtp, [&](int op, int, const QString&, int) {
                if (op == SmtpOperation::Mail) smtp.Abort();
            });
        } else {
            QObject::connect(&poll, &QTimer::timeout, [&] {
                if (srv.messages == 1) smtp.Abort();
            });
            poll.start(5);
        }
        int result = -1;
        EXPECT_NO_THROW(result = smtp.Mail(big));
        poll.stop();
        QObject::disconnect(onEvent);
        EXPECT_EQ(result, 0);
        EXPECT_FALSE(smtp.SvrConnected());
        ASSERT_FALSE(rec.exceptions.empty());
        EXPECT_EQ(rec.exceptions.back().code, SmtpError::Aborted);
        for (const auto& p : rec.progress) EXPECT_NE(p.status == SmtpStatus::Succeeded && p.operation == SmtpOperation::Mail, true);

        // The same control goes on with a new session elsewhere.
        ASSERT_EQ(smtp.SvrLogin(server(real.port()), kUser, kPassword), 1);
        EXPECT_EQ(smtp.Mail(small), 1);
        EXPECT_EQ(smtp.SvrLogout(), 1);
    }
    const auto got = real.received();
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[1].data, simpleMessage("a@example.com", "b@example.com"));
}

TEST_F(SmtpTest, WithoutBlockingCallsReturnAtOnceAndEventsTellTheEnd) {
    SmtpServer srv(kUser, kPassword);
    ASSERT_TRUE(srv.ok()) << srv.error().toStdString();
    Smtp smtp;
    smtp.Blocking = false;
    Recorder rec(smtp);
    auto finished = [&](int op) {
        return WaitFor([&] {
            for (const auto& p : rec.progress)
                if (p.operation == op && p.status == SmtpStatus::Succeeded) return true;
            return !rec.exceptions.empty();
        });
    };
    EXPECT_EQ(smtp.SvrLogin(server(srv.port()), kUser, kPassword), 1);
    EXPECT_TRUE(rec.of(SmtpOperation::Login).empty() || rec.of(SmtpOperation::Login).back().status != SmtpStatus::Succeeded);
    // A second call while the first runs is refused.
    EXPECT_EQ(smtp.SvrLogout(), 0);
    ASSERT_EQ(rec.exceptions.size(), 1u);
    EXPECT_EQ(rec.exceptions[0].code, SmtpError::Busy);
    rec.exceptions.clear();
    ASSERT_TRUE(finished(SmtpOperation::Login));
    EXPECT_TRUE(smtp.SvrConnected());
    EXPECT_EQ(smtp.Mail(message(QStringLiteral("m.822"), simpleMessage("a@example.com", "b@example.com"))), 1);
    ASSERT_TRUE(finished(SmtpOperation::Mail));
    EXPECT_EQ(smtp.SvrLogout(), 1);
    ASSERT_TRUE(finished(SmtpOperation::Logout));
    EXPECT_TRUE(rec.exceptions.empty());
    EXPECT_EQ(srv.received().size(), 1u);
}

}  // namespace

namespace {

TEST_F(SmtpTest, ControlDeletedWhileACallWaits) {
    // The window holding the control may close while a message goes out.
    SmtpServer srv(kUser, kPassword);
    ASSERT_TRUE(srv.ok()) << srv.error().toStdString();
    const QString file = message(QStringLiteral("m.822"), simpleMessage("a@example.com", "b@example.com"));

    for (bool direct : {false, true}) {
        SCOPED_TRACE(direct ? "deleted at once" : "deleted later");
        auto* smtp = new Smtp;
        QPointer<Smtp> alive(smtp);
        ASSERT_EQ(smtp->SvrLogin(server(srv.port()), kUser, kPassword), 1);
        bool done = false;
        QObject::connect(smtp, &Smtp::OnProgress, smtp, [&, smtp](int op, int, const QString&, int) {
            if (op != SmtpOperation::Mail || done) return;
            done = true;
            if (direct) delete smtp;
            else smtp->deleteLater();
        });
        int result = -1;
        EXPECT_NO_THROW(result = smtp->Mail(file));
        EXPECT_TRUE(result == 0 || result == 1);
        EXPECT_TRUE(WaitFor([&] { return alive.isNull(); }));
    }
}

}  // namespace

// A reply that never ends (one endless line, or continuation lines without
// end) is cut by the client at its bound, and said so: the server did not
// close anything.
TEST_F(SmtpTest, AnEndlessReplyIsCutAndNamedAsTooLong) {
    const struct {
        const char* name;
        QByteArray start, pattern;
    } cases[] = {
        {"one endless line", "250-", "x"},
        {"endless continuation lines", "250-scripted\r\n", "250-SIZE 1000000 PIPELINING 8BITMIME\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedLineServer srv(ScriptedLineServer::Thread::Own);
        srv.onConnect = [](ScriptedLineServer::Session& s) { s.reply("220 scripted ESMTP"); };
        srv.onLine = [&c](ScriptedLineServer::Session& s, const QByteArray& line) {
            if (!line.toUpper().startsWith("EHLO")) return;
            s.send(c.start);
            s.flood(1LL << 40, c.pattern);
        };
        Smtp smtp;
        smtp.Timeout = 20;
        Recorder rec(smtp);
        EXPECT_EQ(smtp.SvrLogin(server(srv.port()), kUser, kPassword), 0);
        EXPECT_FALSE(smtp.SvrConnected());
        ASSERT_EQ(rec.exceptions.size(), 1u);
        EXPECT_EQ(rec.exceptions[0].code, SmtpError::ReplyTooLong);
        EXPECT_TRUE(rec.exceptions[0].text.startsWith(QStringLiteral("The server's reply was too long")))
            << rec.exceptions[0].text.toStdString();
        EXPECT_FALSE(srv.received("AUTH"));
    }
}
