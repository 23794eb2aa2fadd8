// The test servers themselves: each one started, spoken to over a plain
// socket, and stopped; two of a kind side by side; a taken port refused.

#include "Servers.h"
#include "TestSupport.h"

#include <QColor>
#include <QEventLoop>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

using namespace testsupport;

namespace {

// A line-oriented client that waits in a nested event loop woken by the socket.
class LineClient {
public:
    // A refused connection also ends the wait, through errorOccurred, so the state is read again
    // afterwards to tell success from failure.
    bool connectTo(quint16 port) {
        m_socket.connectToHost(QHostAddress::LocalHost, port);
        waitUntil([&] { return m_socket.state() == QAbstractSocket::ConnectedState; });
        return m_socket.state() == QAbstractSocket::ConnectedState;
    }
    // Only queues the bytes; they go out while an event loop runs, which the next waiting call
    // provides.
    void send(const QByteArray& bytes) { m_socket.write(bytes); }
    // One reply line without its CR LF; empty when none came in time.
    QByteArray line() {
        // A line left over from an earlier read is returned at once, without entering the event
        // loop.
        waitUntil([&] { return m_socket.canReadLine(); });
        // The cut of two bytes relies on CR LF endings: "+OK\r\n" gives "+OK".
        return m_socket.canReadLine() ? m_socket.readLine().chopped(2) : QByteArray();
    }
    QByteArray command(const QByteArray& text) {
        send(text + "\r\n");
        return line();
    }
    // A reply of several lines ("250-..." up to "250 ..."), joined by LF.
    QByteArray smtpReply(const QByteArray& text) {
        send(text + "\r\n");
        QByteArray all;
        // An empty line means the wait ran out or the peer left, so the loop ends with what has
        // come so far.
        for (QByteArray l = line(); !l.isEmpty(); l = line()) {
            all += l + '\n';
            // The fourth character decides: "250-SIZE" has '-' there and more lines follow, "250
            // OK" has a space and is the last. The length is tested first because at(3) must not
            // go past the end of a short line such as "250".
            if (l.size() < 4 || l.at(3) == ' ') break;
        }
        return all;
    }
    // Bytes up to and including `terminator`.
    QByteArray until(const QByteArray& terminator) {
        // The bytes are moved into m_buffer before the condition is tested, so a terminator split
        // over two reads is still found.
        waitUntil([&] { return m_buffer.contains(terminator); }, [&] { m_buffer += m_socket.readAll(); });
        return m_buffer;
    }
    // Everything until the peer closes.
    QByteArray all() {
        waitUntil([&] { return m_socket.state() == QAbstractSocket::UnconnectedState; },
                  [&] { m_buffer += m_socket.readAll(); });
        // A close by the peer also raises errorOccurred, which quits the loop without a read, so
        // bytes still held by the socket are fetched here.
        return m_buffer + m_socket.readAll();
    }

private:
    // Reports no result: it returns when the condition holds, on a socket error or after ten
    // seconds, and callers look at the state again to see which it was.
    void waitUntil(const std::function<bool()>& done, const std::function<void()>& onData = {}) {
        // Both checks run once before waiting, because data that has already arrived raises no
        // further readyRead and the loop would sit out its whole time limit.
        if (onData) onData();
        if (done()) return;
        QEventLoop loop;
        auto check = [&] {
            if (onData) onData();
            if (done()) loop.quit();
        };
        // With the loop as context object these connections end when it is destroyed, which
        // matters because the lambda holds references to locals of this call.
        QObject::connect(&m_socket, &QTcpSocket::connected, &loop, check);
        QObject::connect(&m_socket, &QTcpSocket::readyRead, &loop, check);
        QObject::connect(&m_socket, &QTcpSocket::disconnected, &loop, check);
        QObject::connect(&m_socket, &QTcpSocket::errorOccurred, &loop, &QEventLoop::quit);
        // The timer belongs to the loop too, so an early return cancels it.
        QTimer::singleShot(10000, &loop, &QEventLoop::quit);
        loop.exec();
    }
    QTcpSocket m_socket;
    // Filled by until() and all() and kept between calls. line() reads the socket directly, so
    // bytes moved in here are out of its reach.
    QByteArray m_buffer;
};

// Existing CR LF pairs are reduced to LF first; otherwise they would become CR CR LF. For example
// "a\r\nb\n" turns into "a\nb\n" and then "a\r\nb\r\n".
QByteArray crlf(QByteArray text) { return text.replace("\r\n", "\n").replace("\n", "\r\n"); }

}  // namespace

TEST(Servers, DovecotServesDeliveredMessages) {
    DovecotServer server({{"alice", "secret"}, {"bob", "hunter2"}});
    ASSERT_TRUE(server.ok()) << server.error().toStdString();
    // Bare LF endings on purpose: 40 bytes in 4 lines, so the server must count 44. The second
    // message already has CR LF and counts as its 63 bytes, which makes the STAT total 107.
    const QByteArray first = "From: a@example.org\nSubject: one\n\nfirst\n";
    const QByteArray second = "From: b@example.org\r\nSubject: two\r\n\r\n.starts with a dot\r\nlast\r\n";
    server.deliver("alice", first);
    server.deliver("alice", second);
    EXPECT_TRUE(QDir(server.mailRoot() + "/alice/new").exists());

    LineClient c;
    ASSERT_TRUE(c.connectTo(server.port()));
    EXPECT_EQ(c.line(), "+OK Dovecot (Debian) ready.");
    EXPECT_TRUE(c.command("USER alice").startsWith("+OK"));
    EXPECT_TRUE(c.command("PASS secret").startsWith("+OK"));
    // Sizes count CR LF line ends; messages keep their delivery order.
    EXPECT_EQ(c.command("STAT"), "+OK 2 " + QByteArray::number(crlf(first).size() + second.size()));
    EXPECT_TRUE(c.command("RETR 2").startsWith("+OK"));
    // POP3 doubles a dot at the start of a line on the wire, so the expected text has one dot more
    // than the delivered message.
    const QByteArray stuffed = QByteArray(second).replace("\r\n.starts", "\r\n..starts");
    // The "+OK" line was already taken by command(), and the message ends in CR LF itself, so only
    // the lone dot line is added.
    EXPECT_EQ(c.until("\r\n.\r\n"), stuffed + ".\r\n");
    EXPECT_TRUE(c.command("QUIT").startsWith("+OK"));

    LineClient wrong;
    ASSERT_TRUE(wrong.connectTo(server.port()));
    // The greeting has to be read first, or each later command would get the reply to the one
    // before it.
    wrong.line();
    wrong.command("USER bob");
    EXPECT_TRUE(wrong.command("PASS not-his").startsWith("-ERR"));
}

TEST(Servers, SmtpStoresExactBytesAfterLogIn) {
    SmtpServer server("sender", "pa55");
    ASSERT_TRUE(server.ok()) << server.error().toStdString();
    LineClient c;
    ASSERT_TRUE(c.connectTo(server.port()));
    EXPECT_TRUE(c.line().startsWith("220"));
    const QByteArray ehlo = c.smtpReply("EHLO client.example");
    EXPECT_TRUE(ehlo.contains("AUTH LOGIN PLAIN")) << ehlo.toStdString();
    EXPECT_TRUE(c.smtpReply("MAIL FROM:<a@example.org>").startsWith("530")) << "mail accepted without a log-in";
    // The explicit length keeps the NUL bytes that separate the empty identity, user and password:
    // 1 + 6 + 1 + 5 = 13. A plain C string would end at the first byte.
    EXPECT_TRUE(c.smtpReply("AUTH PLAIN " + QByteArray("\0sender\0wrong", 13).toBase64()).startsWith("535"));
    // Sent on the same connection, so this also shows that a refused log-in leaves the session
    // usable.
    EXPECT_TRUE(c.smtpReply("AUTH PLAIN " + QByteArray("\0sender\0pa55", 12).toBase64()).startsWith("235"));
    EXPECT_TRUE(c.smtpReply("MAIL FROM:<a@example.org>").startsWith("250"));
    EXPECT_TRUE(c.smtpReply("RCPT TO:<b@example.org>").startsWith("250"));
    EXPECT_TRUE(c.smtpReply("RCPT TO:<c@example.net>").startsWith("250"));
    EXPECT_TRUE(c.smtpReply("DATA").startsWith("354"));
    // This is the text as it travels, with the leading dot already doubled. The space after \xe9
    // ends the hex escape, and that byte checks that 8-bit data passes unchanged.
    const QByteArray body = "Subject: t\r\n\r\n..a line that began with a dot\r\n\xe9 8-bit\r\nend\r\n";
    // The body ends in CR LF, so this dot and the CR LF added by smtpReply() form the end-of-data
    // line.
    EXPECT_TRUE(c.smtpReply(body + ".").startsWith("250"));
    EXPECT_TRUE(c.smtpReply("QUIT").startsWith("221"));

    const auto got = server.received();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].mailFrom, "a@example.org");
    EXPECT_EQ(got[0].rcptTo, (QList<QByteArray>{"b@example.org", "c@example.net"}));
    // One of the two leading dots is gone; every other byte is as sent.
    EXPECT_EQ(got[0].data, QByteArray("Subject: t\r\n\r\n.a line that began with a dot\r\n\xe9 8-bit\r\nend\r\n"));
}

TEST(Servers, SmtpAcceptsAuthLogin) {
    SmtpServer server("sender", "pa55");
    ASSERT_TRUE(server.ok()) << server.error().toStdString();
    LineClient c;
    ASSERT_TRUE(c.connectTo(server.port()));
    c.line();
    c.smtpReply("EHLO client.example");
    // AUTH LOGIN asks twice, with one 334 for the user name and one for the password, each
    // answered in base64.
    EXPECT_TRUE(c.smtpReply("AUTH LOGIN").startsWith("334"));
    EXPECT_TRUE(c.smtpReply(QByteArray("sender").toBase64()).startsWith("334"));
    EXPECT_TRUE(c.smtpReply(QByteArray("pa55").toBase64()).startsWith("235"));
}

TEST(Servers, FtpListsFilesPutInItsRoot) {
    FtpServer server("ftpuser", "ftppass");
    ASSERT_TRUE(server.ok()) << server.error().toStdString();
    WriteFile(server.root() + "/notes.txt", "hello\n");
    LineClient c;
    ASSERT_TRUE(c.connectTo(server.port()));
    EXPECT_TRUE(c.line().startsWith("220"));
    EXPECT_TRUE(c.command("USER ftpuser").startsWith("331"));
    EXPECT_TRUE(c.command("PASS ftpppass-wrong").startsWith("530"));
    // The refused password used up the first USER, so the name is given again.
    EXPECT_TRUE(c.command("USER ftpuser").startsWith("331"));
    EXPECT_TRUE(c.command("PASS ftppass").startsWith("230"));
    EXPECT_EQ(c.command("PWD"), "257 \"/\" is the current directory.");
    const QByteArray pasv = c.command("PASV");
    // The reply holds four address numbers and two port numbers in parentheses.
    const auto m = QRegularExpression(R"(\((\d+),(\d+),(\d+),(\d+),(\d+),(\d+)\))").match(QString::fromLatin1(pasv));
    ASSERT_TRUE(m.hasMatch()) << pasv.toStdString();
    EXPECT_EQ(m.captured(1) + "." + m.captured(2) + "." + m.captured(3) + "." + m.captured(4), "127.0.0.1");
    LineClient data;
    // The port comes as high and low byte: 195,80 would mean 195 * 256 + 80 = 50000.
    ASSERT_TRUE(data.connectTo(static_cast<quint16>(m.captured(5).toInt() * 256 + m.captured(6).toInt())));
    EXPECT_TRUE(c.command("LIST").startsWith("1"));
    // The server marks the end of a listing by closing the data connection, so reading goes on
    // until then. The closing 226 comes separately on the control connection.
    const QByteArray listing = data.all();
    // The leading space and the CR LF pin the whole file name, so a longer name that contains it
    // would not match.
    EXPECT_TRUE(listing.contains(" notes.txt\r\n")) << listing.toStdString();
    EXPECT_TRUE(c.line().startsWith("226"));
}

TEST(Servers, TwoOfAKindRunSideBySide) {
    // Both of a kind get the same credentials, so only their ports and folders keep them apart.
    DovecotServer pop1({{"u", "p"}}), pop2({{"u", "p"}});
    SmtpServer smtp1("u", "p"), smtp2("u", "p");
    FtpServer ftp1("u", "p"), ftp2("u", "p");
    XvfbDisplay x1, x2;
    // Only the first element spells out its type; the braced ones after it take the same pair
    // type.
    for (const auto& [ok, error] : {std::pair{pop1.ok(), pop1.error()}, {pop2.ok(), pop2.error()},
                                    {smtp1.ok(), smtp1.error()}, {smtp2.ok(), smtp2.error()},
                                    {ftp1.ok(), ftp1.error()}, {ftp2.ok(), ftp2.error()}})
        EXPECT_TRUE(ok) << error.toStdString();
    EXPECT_NE(pop1.port(), pop2.port());
    EXPECT_NE(smtp1.port(), smtp2.port());
    EXPECT_NE(ftp1.port(), ftp2.port());
    EXPECT_NE(pop1.mailRoot(), pop2.mailRoot());
    EXPECT_NE(ftp1.root(), ftp2.root());
    ASSERT_TRUE(x1.ok() && x2.ok());
    EXPECT_NE(x1.display(), x2.display());

    // Mail delivered to one Dovecot is not seen by the other.
    pop1.deliver("u", "Subject: x\r\n\r\nx\r\n");
    // The space after the count keeps "+OK 1 " from matching ten or more messages.
    for (auto [server, count] : {std::pair{&pop1, "+OK 1 "}, {&pop2, "+OK 0 "}}) {
        LineClient c;
        ASSERT_TRUE(c.connectTo(server->port()));
        c.line();
        c.command("USER u");
        EXPECT_TRUE(c.command("PASS p").startsWith("+OK"));
        EXPECT_TRUE(c.command("STAT").startsWith(count));
    }
}

TEST(Servers, ScriptsRefuseATakenPort) {
    QTcpServer squatter;
    // Port 0 lets the system choose a free port, which stays occupied as long as the squatter
    // lives, through all three commands.
    ASSERT_TRUE(squatter.listen(QHostAddress::LocalHost, 0));
    const QString port = QString::number(squatter.serverPort());
    QTemporaryDir dir(QStringLiteral("/tmp/orv-refuse-XXXXXX"));
    const QString scripts = QStringLiteral(ORV_SOURCE_DIR "/tests/servers/");
    const std::vector<QStringList> commands = {
        {scripts + "dovecot-pop3.sh", dir.path(), port, "u", "p"},
        {"/usr/bin/python3", scripts + "smtp-server.py", dir.path(), port, "u", "p"},
        {"/usr/bin/python3", scripts + "ftp-server.py", dir.path(), port, "u", "p"},
    };
    for (const QStringList& command : commands) {
        QProcess p;
        p.start(command.first(), command.mid(1));
        ASSERT_TRUE(WaitFor([&] { return p.state() == QProcess::NotRunning; }, std::chrono::seconds(20)));
        // The exit code and the word on standard error are checked together, so a script that
        // fails for another reason does not pass as a refusal.
        EXPECT_EQ(p.exitCode(), 3) << command.join(' ').toStdString();
        EXPECT_TRUE(p.readAllStandardError().contains("taken")) << command.join(' ').toStdString();
        EXPECT_FALSE(p.readAllStandardOutput().contains("READY"));
    }
}

TEST(Servers, XvfbTakesTheScreenSizeGiven) {
    // Differs from the 1280 by 800 that a display made without a size gives in the next test, so
    // an ignored argument would show.
    XvfbDisplay small(QSize(640, 480));
    ASSERT_TRUE(small.ok());
    QTemporaryDir dir;
    const QString shot = dir.filePath("screen.png");
    ASSERT_TRUE(small.screenshot(shot));
    QImage image;
    ASSERT_TRUE(image.load(shot));
    EXPECT_EQ(image.size(), QSize(640, 480));
}

TEST(Servers, XvfbShowsAWindowInAScreenshot) {
    XvfbDisplay display;
    ASSERT_TRUE(display.ok());
    EXPECT_TRUE(display.display().startsWith(':'));
    QProcess window;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Set for the child process only; the test's own environment stays as it is.
    env.insert("DISPLAY", display.display());
    window.setProcessEnvironment(env);
    // Centring puts the window over the middle pixel, which is the one compared with the corner
    // below.
    window.start("/usr/bin/xmessage", {"-center", "Orvane"});
    QTemporaryDir dir;
    const QString shot = dir.filePath("screen.png");
    // Until the window is drawn the screen is one colour.
    QImage image;
    const auto drawn = [&] {
        // A failed screenshot counts as not drawn yet, and WaitFor tries again.
        if (!display.screenshot(shot) || !image.load(shot)) return false;
        const QRgb corner = image.pixel(0, 0);
        return image.pixel(image.width() / 2, image.height() / 2) != corner;
    };
    EXPECT_TRUE(WaitFor(drawn, std::chrono::seconds(15)));
    EXPECT_EQ(image.size(), QSize(1280, 800));
    // The message window stays open until someone dismisses it, so it is killed, and its end
    // awaited, while the display still exists.
    window.kill();
    window.waitForFinished();
}
