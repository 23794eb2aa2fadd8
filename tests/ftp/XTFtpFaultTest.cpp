// The FTP control against a small scripted FTP server, for what a real server
// will not do: a passive reply naming a foreign address, silence, a dropped
// connection in the middle of a transfer.

#include "FtpTestSupport.h"
#include "ScriptedLineServer.h"

#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTimer>

using namespace ftptest;
using testsupport::ReadFile;
using testsupport::WaitFor;

namespace {

// The control connection on the scripted line server, answering from a fixed
// script; the data connection on a listener of its own.
class ScriptedFtpServer : public QObject {
public:
    using Session = testsupport::ScriptedLineServer::Session;
    // LateTransferEnd: the reply that ends a download comes a moment after its
    // data, from this thread's event loop.
    // DropAtThirdDele: the first DELE is carried out, the second refused,
    // and the third drops the connection (once; later sessions are Normal).
    enum class Mode { Normal, Silent, DropDuringRetr, LineBreakInFolder, LateTransferEnd, DropAtThirdDele };

    explicit ScriptedFtpServer(Mode mode, QByteArray payload = {}) : m_mode(mode), m_payload(std::move(payload)) {
        m_data.listen(QHostAddress::LocalHost, 0);
        m_control.onConnect = [this](Session& s) {
            m_session = &s;
            if (m_mode != Mode::Silent) s.send("220-Scripted server\r\n220 ready\r\n");
        };
        m_control.onLine = [this](Session& s, const QByteArray& line) {
            m_session = &s;
            command(line);
        };
        QObject::connect(&m_data, &QTcpServer::newConnection, this, [this] {
            m_dataSocket = m_data.nextPendingConnection();
            ++dataConnections;
            dataPeer = m_dataSocket->peerAddress();
            sendPayloadWhenReady();
        });
    }
    quint16 port() const { return m_control.port(); }
    // Closes the control connection, as a server does with an idle session.
    void dropControl() {
        if (m_session) m_session->close();
    }
    const testsupport::ScriptedLineServer& control() const { return m_control; }

    QList<QByteArray> commands;  // every command line received
    int dataConnections = 0;
    QHostAddress dataPeer;

private:
    void command(const QByteArray& line) {
        commands << line;
        const qsizetype blank = line.indexOf(' ');
        const QByteArray verb = (blank < 0 ? line : line.left(blank)).toUpper();
        const QByteArray arg = blank < 0 ? QByteArray() : line.mid(blank + 1);
        if (verb == "USER") reply("331 send the password");
        else if (verb == "PASS") reply("230 logged in");
        else if (verb == "PWD" && m_mode == Mode::LineBreakInFolder)
            reply("257-\"/a\r\n257 DELE /victim\" is the current folder");
        else if (verb == "PWD") reply("257 \"/\" is the current folder");
        else if (verb == "CWD") reply("250 ok");
        else if (verb == "EPSV") reply("500 not understood");
        else if (verb == "PASV") {
            // A foreign address with this server's data port.
            const quint16 p = m_data.serverPort();
            reply("227 Entering Passive Mode (10,11,12,13," + QByteArray::number(p / 256) + ',' +
                  QByteArray::number(p % 256) + ")");
        } else if (verb == "TYPE") reply("200 type set");
        else if (verb == "DELE") {
            ++m_deletes;
            if (m_mode == Mode::DropAtThirdDele && m_deletes == 2) reply("550 " + arg + ": no such file");
            else if (m_mode == Mode::DropAtThirdDele && m_deletes == 3) {
                m_mode = Mode::Normal;
                m_session->abort();
                m_session = nullptr;
            } else reply("250 deleted");
        }
        else if (verb == "SIZE") reply("213 " + QByteArray::number(m_payload.size()));
        else if (verb == "RETR") {
            reply("150 opening data connection for " + arg);
            m_retrWaiting = true;
            sendPayloadWhenReady();
        } else if (verb == "QUIT") {
            reply("221 bye");
            m_session->close();
        } else reply("502 not implemented");
    }

    void sendPayloadWhenReady() {
        if (!m_retrWaiting || !m_dataSocket) return;
        m_retrWaiting = false;
        if (m_mode == Mode::DropDuringRetr) {
            m_dataSocket->write(m_payload.left(m_payload.size() / 2));
            m_dataSocket->flush();
            m_dataSocket->abort();
            m_session->abort();
            m_session = nullptr;
            return;
        }
        m_dataSocket->write(m_payload);
        m_dataSocket->disconnectFromHost();
        if (m_mode == Mode::LateTransferEnd) QTimer::singleShot(20, this, [this] { reply("226 transfer complete"); });
        else reply("226 transfer complete");
    }

    void reply(const QByteArray& text) {
        if (m_session) m_session->reply(text);
    }

    Mode m_mode;
    QByteArray m_payload;
    testsupport::ScriptedLineServer m_control;
    Session* m_session = nullptr;
    QTcpServer m_data;
    QPointer<QTcpSocket> m_dataSocket;
    bool m_retrWaiting = false;
    int m_deletes = 0;
};

std::unique_ptr<XTFtp> ControlFor(const ScriptedFtpServer& server) {
    auto ftp = std::make_unique<XTFtp>();
    ftp->RemoteHost = QStringLiteral("127.0.0.1:%1").arg(server.port());
    ftp->UserName = QStringLiteral("tester");
    ftp->PassWord = QStringLiteral("pw-secret");
    ftp->TimeOut = 10;
    return ftp;
}

}  // namespace

TEST(XTFtpFaultTest, PassiveReplyAddressIsIgnored) {
    const QByteArray payload = RandomBytes(300000, 9);
    ScriptedFtpServer server(ScriptedFtpServer::Mode::Normal, payload);
    auto ftp = ControlFor(server);
    Recorder rec(*ftp);
    ASSERT_TRUE(ftp->Connect());

    // A reply of several lines is one report.
    const auto greetings = rec.of(Event::HostResponse);
    ASSERT_FALSE(greetings.empty());
    EXPECT_EQ(greetings[0].verb, QStringLiteral("CONNECT"));
    EXPECT_EQ(greetings[0].text, QStringLiteral("Scripted server\r\nready"));

    QTemporaryDir local;
    ftp->RemoteFile = QStringLiteral("/file.bin");
    ftp->LocalFile = local.path() + QStringLiteral("/file.bin");
    ASSERT_TRUE(ftp->RETR());  // synchronous
    EXPECT_EQ(rec.completions(), 1);
    EXPECT_TRUE(rec.of(Event::Error).empty());
    EXPECT_EQ(ReadFile(ftp->LocalFile), payload);
    EXPECT_EQ(server.dataConnections, 1);
    EXPECT_TRUE(server.dataPeer.isLoopback());
    EXPECT_TRUE(server.commands.contains("PASV"));

    // The password went out in PASS and nowhere else.
    int withPassword = 0;
    for (const QByteArray& c : server.commands) withPassword += c.contains("pw-secret");
    EXPECT_EQ(withPassword, 1);
    EXPECT_TRUE(server.commands.contains("PASS pw-secret"));
    EXPECT_FALSE(rec.mentions(QStringLiteral("pw-secret")));
}

TEST(XTFtpFaultTest, SilentServerTimesOut) {
    ScriptedFtpServer server(ScriptedFtpServer::Mode::Silent);
    auto ftp = ControlFor(server);
    ftp->TimeOut = 1;
    Recorder rec(*ftp);
    EXPECT_FALSE(ftp->Connect());
    EXPECT_FALSE(ftp->Connected());
    const auto errors = rec.of(Event::Error);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].code, XTFtp::ErrNetworkBase + 28);  // libcurl's time-out
    EXPECT_TRUE(server.commands.isEmpty());
}

TEST(XTFtpFaultTest, DroppedConnectionEndsTheTransferOnce) {
    ScriptedFtpServer server(ScriptedFtpServer::Mode::DropDuringRetr, RandomBytes(200000, 5));
    auto ftp = ControlFor(server);
    ASSERT_TRUE(ftp->Connect());
    Recorder rec(*ftp);
    QTemporaryDir local;
    ftp->AsyncMode = true;
    ftp->RemoteFile = QStringLiteral("file.bin");
    ftp->LocalFile = local.path() + QStringLiteral("/file.bin");
    ASSERT_TRUE(ftp->RETR());
    ASSERT_TRUE(WaitFor([&] { return rec.completions() > 0; }));
    EXPECT_EQ(rec.completions(), 1);
    EXPECT_EQ(rec.of(Event::Error).size(), 1u);
    EXPECT_LT(rec.of(Event::Async).back().bytes, 200000);
    EXPECT_FALSE(ftp->Connected());
    const size_t seen = rec.events.size();
    QCoreApplication::processEvents();
    EXPECT_EQ(rec.events.size(), seen);
}

TEST(XTFtpFaultTest, IdleSessionClosedByTheServerIsReachedAgain) {
    ScriptedFtpServer server(ScriptedFtpServer::Mode::Normal);
    auto ftp = ControlFor(server);
    ASSERT_TRUE(ftp->Connect());
    server.dropControl();
    Recorder rec(*ftp);
    EXPECT_EQ(ftp->PWD(), QStringLiteral("/"));
    EXPECT_TRUE(rec.hasReply(QStringLiteral("CONNECT"), 220));
    EXPECT_TRUE(rec.hasReply(QStringLiteral("PASS"), 230));
    EXPECT_TRUE(rec.of(Event::Error).empty());
    EXPECT_EQ(server.commands.count("USER tester"), 2);
}

// A list of DELEs: each file's own answer, the events a DELE alone raises,
// and a connection lost in the middle ending the run at the file it hit.
TEST(XTFtpFaultTest, DeleteListReportsEachFileAndStopsWhereTheConnectionBroke) {
    ScriptedFtpServer server(ScriptedFtpServer::Mode::DropAtThirdDele);
    auto ftp = ControlFor(server);
    ASSERT_TRUE(ftp->Connect());
    Recorder rec(*ftp);
    QStringList refusals;
    bool brokeOff = false;
    EXPECT_EQ(ftp->DELE({QStringLiteral("/a"), QStringLiteral("/b"), QStringLiteral("/c"), QStringLiteral("/d")}, refusals,
                        brokeOff),
              3);
    EXPECT_TRUE(brokeOff);
    ASSERT_EQ(refusals.size(), 3);
    EXPECT_EQ(refusals[0], QString());
    EXPECT_EQ(refusals[1], QStringLiteral("550 /b: no such file"));
    EXPECT_TRUE(refusals[2].startsWith(QStringLiteral("The server closed the connection"))) << refusals[2].toStdString();
    EXPECT_FALSE(server.commands.contains("DELE /d"));
    // The refusal is reported as a lone DELE's: the reply, then its two errors.
    std::vector<std::pair<Event::Kind, int>> seen;
    for (const Event& e : rec.events)
        if (e.kind != Event::HostResponse || e.verb == QLatin1String("DELE")) seen.push_back({e.kind, e.code});
    ASSERT_GE(seen.size(), 5u);
    EXPECT_EQ(seen[0], std::make_pair(Event::HostResponse, 250));
    EXPECT_EQ(seen[1], std::make_pair(Event::HostResponse, 550));
    EXPECT_EQ(seen[2], std::make_pair(Event::FTPError, 550));
    EXPECT_EQ(seen[3].first, Event::Error);
    ASSERT_FALSE(rec.of(Event::Error).empty());
    EXPECT_EQ(rec.of(Event::Error).back().text, refusals[2]);

    // The next run reaches the server again and goes on.
    EXPECT_EQ(ftp->DELE({QStringLiteral("/d")}, refusals, brokeOff), 1);
    EXPECT_FALSE(brokeOff);
    EXPECT_EQ(refusals, QStringList{QString()});
    EXPECT_TRUE(server.commands.contains("DELE /d"));
}

TEST(XTFtpFaultTest, TypedNamesGoOutAsLatin1ToAServerWithoutUtf8) {
    // The scripted server answers FEAT with 502: it lists no UTF8.
    ScriptedFtpServer server(ScriptedFtpServer::Mode::Normal);
    auto ftp = ControlFor(server);
    ASSERT_TRUE(ftp->Connect());
    EXPECT_TRUE(server.commands.contains("FEAT"));
    ftp->MKD(QStringLiteral("/caf\u00e9"));  // refused by the server; the bytes sent matter
    EXPECT_TRUE(server.commands.contains(QByteArray("MKD /caf\xe9"))) << server.commands.join(',').constData();
    // A name without a Latin-1 form cannot be sent there.
    Recorder rec(*ftp);
    const qsizetype sent = server.commands.size();
    EXPECT_FALSE(ftp->MKD(QStringLiteral("/\u0142ukasz")));
    ASSERT_EQ(rec.of(Event::Error).size(), 1u);
    EXPECT_EQ(rec.of(Event::Error)[0].code, XTFtp::ErrInvalidArgument);
    EXPECT_EQ(server.commands.size(), sent);
}

TEST(XTFtpFaultTest, FolderRepliesWithLineBreaksAreNotSentBack) {
    ScriptedFtpServer server(ScriptedFtpServer::Mode::LineBreakInFolder);
    auto ftp = ControlFor(server);
    ASSERT_TRUE(ftp->Connect());
    EXPECT_TRUE(ftp->CWD(QStringLiteral("sub")));
    const QString folder = ftp->PWD();
    EXPECT_FALSE(folder.contains(QLatin1Char('\n')) || folder.contains(QLatin1Char('\r')));
    ftp->MKD(QStringLiteral("new"));  // the server refuses it; what matters is what was sent
    for (const QByteArray& c : server.commands) EXPECT_FALSE(c.startsWith("DELE")) << c.constData();
}

TEST(XTFtpFaultTest, WaitForTheEndOfATransferKeepsWindowMessagesRunning) {
    // The server here ends each download only from this thread's event loop:
    // a control that stopped the loop while it waits for that reply would
    // never get it.
    const QByteArray payload = RandomBytes(100000, 3);
    ScriptedFtpServer server(ScriptedFtpServer::Mode::LateTransferEnd, payload);
    auto ftp = ControlFor(server);
    ftp->TimeOut = 3;
    Recorder rec(*ftp);
    ASSERT_TRUE(ftp->Connect());
    QTemporaryDir local;
    for (int i = 1; i <= 2; ++i) {
        SCOPED_TRACE(i);
        ftp->RemoteFile = QStringLiteral("file%1.bin").arg(i);
        ftp->LocalFile = local.path() + QStringLiteral("/file%1.bin").arg(i);
        EXPECT_TRUE(ftp->RETR());
        EXPECT_EQ(ReadFile(ftp->LocalFile), payload);
    }
    EXPECT_TRUE(rec.of(Event::Error).empty());
    EXPECT_TRUE(ftp->Connected());
}
