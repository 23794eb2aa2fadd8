// The FTP control against a server that stops answering, or closes the
// connection, at each point of a download: every call ends within its
// time-out and a second, and its failure says whether the server was silent
// or gone. A scripted server: a real one does not stall on request.

#include "FtpTestSupport.h"
#include "ScriptedLineServer.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>

using namespace ftptest;

namespace {

// The point at which the server faults: Pasv gives no data address, MidTransfer stops after half
// the payload, and FinalReply sends the whole payload but never the reply that ends the transfer.
enum class Stage { Pasv, MidTransfer, FinalReply };

// Serves a log-in and a download, and at `stage` falls silent for good (no
// answer to anything after, QUIT included; the data connection stays open
// where it is open) or closes its connections.
class StallingFtpServer : public QObject {
public:
    using Session = testsupport::ScriptedLineServer::Session;
    StallingFtpServer(Stage stage, bool close) : m_stage(stage), m_close(close) {
        // Port 0 lets the system pick a free port; the PASV branch later reads the number back
        // with serverPort().
        m_data.listen(QHostAddress::LocalHost, 0);
        m_control.onConnect = [](Session& s) { s.reply("220 ready"); };
        m_control.onLine = [this](Session& s, const QByteArray& line) { command(s, line); };
        // The data connection and the RETR line can arrive in either order, so this handler and
        // the RETR branch both call sendWhenReady, which acts once it has both.
        QObject::connect(&m_data, &QTcpServer::newConnection, this, [this] {
            m_dataSocket = m_data.nextPendingConnection();
            sendWhenReady();
        });
    }
    QString address() const { return QStringLiteral("127.0.0.1:%1").arg(m_control.port()); }
    static QByteArray payload() { return QByteArray(300000, 'p'); }

private:
    // Each path to here starts from a command, so m_session is already set. The silent flag is set
    // in both modes, so a line that still arrives after a close gets no answer either.
    void fault() {
        m_silent = true;
        if (!m_close) return;
        // At the Pasv stage no data connection exists yet, hence the check.
        if (m_dataSocket) m_dataSocket->abort();
        m_session->close();
    }
    void command(Session& s, const QByteArray& line) {
        m_session = &s;
        if (m_silent) return;
        // EPSV is refused with 500 to bring the client to PASV, where the first stage has its
        // fault.
        const QByteArray verb = line.split(' ').value(0).toUpper();
        if (verb == "USER") s.reply("331 password");
        else if (verb == "PASS") s.reply("230 logged in");
        else if (verb == "PWD") s.reply("257 \"/\" is the current folder");
        else if (verb == "CWD") s.reply("250 ok");
        else if (verb == "EPSV") s.reply("500 not understood");
        else if (verb == "PASV") {
            if (m_stage == Stage::Pasv) return fault();
            const quint16 p = m_data.serverPort();
            // The port travels as two numbers, high part first: 50000 becomes 195,80, because 195
            // * 256 + 80 = 50000.
            s.reply("227 Entering Passive Mode (127,0,0,1," + QByteArray::number(p / 256) + ',' +
                    QByteArray::number(p % 256) + ")");
        } else if (verb == "TYPE") s.reply("200 type set");
        else if (verb == "SIZE") s.reply("213 " + QByteArray::number(payload().size()));
        else if (verb == "RETR") {
            s.reply("150 opening data connection");
            m_retr = true;
            sendWhenReady();
        } else if (verb == "QUIT") {
            s.reply("221 bye");
            s.close();
        } else s.reply("502 not implemented");
    }
    void sendWhenReady() {
        if (!m_retr || !m_dataSocket) return;
        // Clearing the flag makes one RETR send one payload, even if another data connection comes
        // in.
        m_retr = false;
        if (m_stage == Stage::MidTransfer) {
            // Half of 300000 is 150000 bytes. The flush pushes them towards the client before the
            // fault, since abort() discards what is still buffered.
            m_dataSocket->write(payload().left(payload().size() / 2));
            m_dataSocket->flush();
            return fault();
        }
        m_dataSocket->write(payload());
        // The end of the data connection marks the end of the file, so the client has nothing left
        // to wait for but the final reply.
        m_dataSocket->disconnectFromHost();
        fault();  // the final reply never comes
    }

    const Stage m_stage;
    const bool m_close;
    // Never goes back to false, so a server object is good for one fault; the test builds a new
    // one for each case.
    bool m_silent = false;
    bool m_retr = false;
    testsupport::ScriptedLineServer m_control;
    Session* m_session = nullptr;
    QTcpServer m_data;
    QPointer<QTcpSocket> m_dataSocket;
};

}  // namespace

TEST(XTFtpStallTest, StallsAndClosesEndWithinTheTimeoutAndSaySo) {
    struct Case {
        const char* name;
        Stage stage;
        bool close;
    };
    const std::vector<Case> cases = {
        {"PASV stall", Stage::Pasv, false},
        {"PASV close", Stage::Pasv, true},
        {"stall mid-transfer", Stage::MidTransfer, false},
        {"close mid-transfer", Stage::MidTransfer, true},
        {"final reply stall", Stage::FinalReply, false},
        {"close before the final reply", Stage::FinalReply, true},
    };
    // In seconds. A stall may take up to 3000 ms in the checks below, while a close has to show in
    // under 1000 ms, well before the time-out could be what ended the call.
    constexpr int kTimeout = 2;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Declared before the control, so it is destroyed after it and outlives the control's
        // connection.
        StallingFtpServer server(c.stage, c.close);
        XTFtp ftp;
        ftp.RemoteHost = server.address();
        ftp.UserName = QStringLiteral("tester");
        ftp.PassWord = QStringLiteral("pw");
        ftp.TimeOut = kTimeout;
        ASSERT_TRUE(ftp.Connect());
        // Attached after Connect, so the log-in leaves no events in the counts below.
        Recorder rec(ftp);
        QTemporaryDir local;
        ftp.RemoteFile = QStringLiteral("/file.bin");
        ftp.LocalFile = local.filePath(QStringLiteral("file.bin"));
        QElapsedTimer clock;
        clock.start();
        EXPECT_FALSE(ftp.RETR());
        const qint64 elapsed = clock.elapsed();
        EXPECT_LE(elapsed, kTimeout * 1000 + 1000);
        if (c.close) EXPECT_LT(elapsed, kTimeout * 1000 / 2) << "a close is noticed at once";
        // A failed transfer still gives one completion report, so a caller waiting for the end is
        // not left hanging.
        EXPECT_EQ(rec.completions(), 1);
        const auto errors = rec.of(Event::Error);
        ASSERT_EQ(errors.size(), 1u);
        const QString expected = c.close ? QStringLiteral("The server closed the connection")
                                         : QStringLiteral("The server did not answer within %1 seconds").arg(kTimeout);
        // Just the start of the text is compared; the control may add details after it.
        EXPECT_TRUE(errors[0].text.startsWith(expected)) << errors[0].text.toStdString();
    }
}
