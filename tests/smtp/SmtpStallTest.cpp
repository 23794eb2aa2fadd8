// The SMTP control against a server that stops answering, or closes the
// connection, at each point of a session: every call ends within its
// time-out and a second, and its failure says whether the server was silent
// or gone. A scripted server: a real one does not stall on request.

#include "RuntimeError.h"
#include "ScriptedLineServer.h"
#include "Smtp.h"
#include "TestSupport.h"

#include <QElapsedTimer>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <atomic>

using namespace testsupport;

namespace {

// The points where the server fails: in place of the 220 greeting, in place of the 354 reply to
// DATA, or in place of the 250 after the complete message.
enum class Stage { Greeting, Data, AfterDot };

// Serves a log-in and one message, and at `stage` falls silent for good (no
// answer to anything after, QUIT included) or closes the connection.
class StallingSmtpServer {
public:
    using Session = ScriptedLineServer::Session;
    StallingSmtpServer(Stage stage, bool close) : m_stage(stage), m_close(close), m_server(ScriptedLineServer::Thread::Own) {
        m_server.onConnect = [this](Session& s) {
            // No greeting is sent here, so the client's first wait is the one that fails.
            if (m_stage == Stage::Greeting) return fault(s);
            s.reply("220 scripted ESMTP");
        };
        m_server.onLine = [this](Session& s, const QByteArray& line) { serve(s, line); };
        m_server.onData = [this](Session& s, const QByteArray& bytes) {
            m_data += bytes;
            // The message arrives in pieces, so the end mark is looked for in all bytes gathered
            // so far and is found even when split between two of them.
            if (!m_data.endsWith("\r\n.\r\n")) return;
            // Back to lines before anything is answered, so that a following QUIT reaches serve().
            s.setRaw(false);
            if (m_stage == Stage::AfterDot) return fault(s);
            s.reply("250 queued");
        };
    }
    QString address() const { return m_server.address(); }

private:
    void fault(Session& s) {
        // Set in both modes and before the close, so serve() ignores lines that still come in.
        m_silent = true;
        if (m_close) s.close();
    }
    void serve(Session& s, const QByteArray& line) {
        if (m_silent) return;
        const QByteArray upper = line.toUpper();
        if (upper.startsWith("EHLO")) s.send("250-scripted\r\n250 AUTH PLAIN\r\n");
        else if (upper.startsWith("AUTH PLAIN") && line.trimmed().size() <= 10) {
            // AUTH PLAIN without credentials is ten characters long and gets a prompt. With user
            // "u" and password "p" on the same line it is 19 and is accepted directly.
            s.reply("334 ");
            // The next line holds only base64 and starts with no known command, so this flag is
            // what identifies it.
            m_awaitingAuth = true;
        } else if (upper.startsWith("AUTH PLAIN") || m_awaitingAuth) {
            m_awaitingAuth = false;
            s.reply("235 ok");
        }
        else if (upper.startsWith("DATA")) {
            if (m_stage == Stage::Data) return fault(s);
            s.reply("354 go on");
            // From here the bytes go to onData instead of onLine, so message text is not taken for
            // commands.
            s.setRaw(true);
        } else if (upper.startsWith("QUIT")) {
            s.reply("221 bye");
            s.close();
        } else s.reply("250 ok");
    }

    const Stage m_stage;
    const bool m_close;
    std::atomic<bool> m_silent{false};
    bool m_awaitingAuth = false;
    // Not cleared after a message, which suits one message per server; each case below makes its
    // own.
    QByteArray m_data;
    // Declared last, so it is destroyed first and its handlers do not outlive the members they
    // use.
    ScriptedLineServer m_server;
};

}  // namespace

TEST(SmtpStall, StallsAndClosesEndWithinTheTimeoutAndSaySo) {
    struct Case {
        const char* name;
        Stage stage;
        bool close;
    };
    const std::vector<Case> cases = {
        {"greeting stall", Stage::Greeting, false}, {"greeting close", Stage::Greeting, true},
        {"DATA stall", Stage::Data, false},         {"DATA close", Stage::Data, true},
        {"stall after the dot", Stage::AfterDot, false}, {"close after the dot", Stage::AfterDot, true},
    };
    // In seconds, while the clock counts milliseconds: a stall may take up to 3000, and a close
    // must be noticed in under 1000.
    constexpr int kTimeout = 2;
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("m.822"));
    WriteFile(file, "From: a@example.com\r\nTo: b@example.com\r\nSubject: s\r\n\r\nHello.\r\n");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StallingSmtpServer server(c.stage, c.close);
        Smtp smtp;
        smtp.Timeout = kTimeout;
        std::vector<QString> texts;
        QObject::connect(&smtp, &Smtp::OnException, [&texts](int, const QString& text) { texts.push_back(text); });
        QElapsedTimer clock;
        // Only the call expected to fail is timed. For the later stages the log-in has to succeed
        // first and stays outside the measurement.
        if (c.stage == Stage::Greeting) {
            clock.start();
            // A failed log-in returns 0, whereas Mail throws when its connection is lost; both
            // raise OnException as well.
            EXPECT_EQ(smtp.SvrLogin(server.address(), QStringLiteral("u"), QStringLiteral("p")), 0);
        } else {
            ASSERT_EQ(smtp.SvrLogin(server.address(), QStringLiteral("u"), QStringLiteral("p")), 1)
                << (texts.empty() ? std::string() : texts[0].toStdString());
            clock.start();
            EXPECT_THROW(smtp.Mail(file), RuntimeError);
        }
        const qint64 elapsed = clock.elapsed();
        EXPECT_LE(elapsed, kTimeout * 1000 + 1000);
        // Well below the time-out, so a close that was only noticed when the time ran out would
        // fail here.
        if (c.close) EXPECT_LT(elapsed, kTimeout * 1000 / 2) << "a close is noticed at once";
        EXPECT_FALSE(smtp.SvrConnected());
        // One failure gives exactly one event, also when the call throws.
        ASSERT_EQ(texts.size(), 1u);
        const QString expected = c.close ? QStringLiteral("The server closed the connection")
                                         : QStringLiteral("The server did not answer within %1 seconds").arg(kTimeout);
        // Only the beginning is compared, so the text may go on with more detail.
        EXPECT_TRUE(texts[0].startsWith(expected)) << texts[0].toStdString();
    }
}
