// The FTP control against a real FTP server on loopback: log-in, listings,
// transfers with progress, abort, folder commands, closing, two sessions at
// once, and names that must never reach the server.

#include "FtpTestSupport.h"

#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QTemporaryDir>

using namespace ftptest;
using testsupport::ReadFile;
using testsupport::WaitFor;
using testsupport::WriteFile;

namespace {

// One server is shared by the tests of this suite, so those that change files on it work below a
// folder with a name of their own.
class XTFtpTest : public ::testing::Test {
protected:
    // Started once for the suite, not for each test; the tests reach it through Server().
    static void SetUpTestSuite() { ServerSlot() = std::make_unique<testsupport::FtpServer>(kUser, kPassword); }
    static void TearDownTestSuite() { ServerSlot().reset(); }
    // A fatal failure in SetUp makes the framework skip the test body, so no test runs against a
    // server that did not start.
    void SetUp() override { ASSERT_TRUE(Server().ok()) << Server().error().toStdString(); }
    // The framework builds a new fixture for each test, so each gets an empty local folder that is
    // removed afterwards.
    QTemporaryDir local;
    QString localFile(const QString& name) const { return local.path() + QLatin1Char('/') + name; }
};

// Progress reports of one transfer only grow, and exactly one completion
// report comes, last.
void ExpectOneTransfer(const Recorder& rec, const QString& verb, qint64 size) {
    const auto reports = rec.of(Event::Async);
    // Even an empty file has to give one report, the completion. A fatal failure here leaves this
    // helper but not the test that called it.
    ASSERT_FALSE(reports.empty());
    qint64 previous = 0;
    for (size_t i = 0; i < reports.size(); ++i) {
        EXPECT_EQ(reports[i].verb, verb);
        EXPECT_GE(reports[i].bytes, previous);
        previous = reports[i].bytes;
        // The flag must be set on the last report and on no other: with four reports, i = 3 gives
        // 4 == 4, and the earlier ones compare unequal.
        EXPECT_EQ(reports[i].complete, i + 1 == reports.size()) << "report " << i;
    }
    EXPECT_EQ(reports.back().bytes, size);
    // The completion carries the full size both as bytes done and as the total; for an empty file
    // both are 0.
    EXPECT_EQ(reports.back().size, size);
}

}  // namespace

TEST_F(XTFtpTest, LogsInAndReportsTheServersReplies) {
    // The helper returns a control that is set up but not yet open, as the first check on
    // ftp->Connected() shows.
    auto ftp = Connected();
    // Attached before Connect, so that the greeting and the log-in replies are recorded as well.
    Recorder rec(*ftp);
    EXPECT_FALSE(ftp->Connected());
    ASSERT_TRUE(ftp->Connect());
    EXPECT_TRUE(ftp->Connected());
    EXPECT_TRUE(rec.hasReply(QStringLiteral("CONNECT"), 220));
    EXPECT_TRUE(rec.hasReply(QStringLiteral("USER"), 331));
    EXPECT_TRUE(rec.hasReply(QStringLiteral("PASS"), 230));
    const auto logins = rec.of(Event::Login);
    // Fatal, because the next line reads element 0.
    ASSERT_EQ(logins.size(), 1u);
    EXPECT_EQ(logins[0].code, 230);
    EXPECT_TRUE(rec.of(Event::Error).empty());
    // The password does go out with PASS, so this checks that no recorded event repeats it.
    EXPECT_FALSE(rec.mentions(kPassword));
    for (const Event& e : rec.events) EXPECT_TRUE(e.onUiThread);
    EXPECT_EQ(ftp->PWD(), QStringLiteral("/"));
}

TEST_F(XTFtpTest, WrongPasswordFailsWithoutLeakingIt) {
    auto ftp = Connected();
    ftp->PassWord = QStringLiteral("not-the-password");
    Recorder rec(*ftp);
    EXPECT_FALSE(ftp->Connect());
    EXPECT_FALSE(ftp->Connected());
    const auto ftpErrors = rec.of(Event::FTPError);
    // One refused log-in is reported twice: as an FTPError with the server's own code 530, and as
    // one general Error. No Login event may come.
    ASSERT_EQ(ftpErrors.size(), 1u);
    EXPECT_EQ(ftpErrors[0].code, 530);
    EXPECT_EQ(rec.of(Event::Error).size(), 1u);
    EXPECT_TRUE(rec.of(Event::Login).empty());
    EXPECT_FALSE(rec.mentions(QStringLiteral("not-the-password")));

    // Commands of a session that never opened are refused at once.
    rec.clear();
    EXPECT_FALSE(ftp->LIST());
    // Exactly one event means the refusal came from the control itself; a reply of the server
    // would have added another.
    ASSERT_EQ(rec.events.size(), 1u);
    EXPECT_EQ(rec.events[0].code, XTFtp::ErrNotConnected);
}

TEST_F(XTFtpTest, ConnectFailuresAreReported) {
    struct Case {
        const char* host;
        // Zero marks the case whose exact code is not fixed: a refused connection just has to give
        // a code above ErrNetworkBase. The other hosts are bad arguments, such as port 99999,
        // which is past the highest port, 65535.
        int error;
    } cases[] = {
        {"127.0.0.1:1", 0},  // nothing listens there
        {"127.0.0.1:99999", XTFtp::ErrInvalidArgument},
        {"bad host", XTFtp::ErrInvalidArgument},
        {"user:pw@127.0.0.1", XTFtp::ErrInvalidArgument},
        {"", XTFtp::ErrInvalidArgument},
        {"999.1.1.1:21", XTFtp::ErrInvalidArgument},  // no IPv4 address
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.host);
        // A new control for each host, so no state of an earlier failure carries over.
        auto ftp = Connected();
        ftp->RemoteHost = QString::fromLatin1(c.host);
        Recorder rec(*ftp);
        EXPECT_FALSE(ftp->Connect());
        EXPECT_FALSE(ftp->Connected());
        const auto errors = rec.of(Event::Error);
        ASSERT_EQ(errors.size(), 1u);
        if (c.error) EXPECT_EQ(errors[0].code, c.error);
        else EXPECT_GT(errors[0].code, XTFtp::ErrNetworkBase);
    }
}

TEST_F(XTFtpTest, StartFolderIsEnteredOnConnect) {
    // The space in the name checks that the start folder reaches the server unchanged.
    const QString dir = FreshFolder(QStringLiteral("start here"));
    auto ftp = Connected(dir);
    ASSERT_TRUE(ftp->Connect());
    EXPECT_EQ(ftp->PWD(), dir);

    // A start folder that does not exist is reported; the session stays open.
    auto other = Connected(QStringLiteral("/no such folder"));
    Recorder rec(*other);
    EXPECT_TRUE(other->Connect());
    EXPECT_EQ(rec.of(Event::FTPError).size(), 1u);
    EXPECT_EQ(other->PWD(), QStringLiteral("/"));
}

TEST_F(XTFtpTest, ListingOfTwoThousandEntriesArrivesAsOneBlock) {
    const QString dir = FreshFolder(QStringLiteral("many"));
    // Padding to four digits (7 gives "file 0007 #x.txt") makes name order equal number order,
    // which the checks on the first and last line rely on. The space and the # would be altered or
    // cut off if a name were put into a URL unescaped.
    for (int i = 0; i < 2000; ++i) WriteFile(OnDisk(dir) + QStringLiteral("/file %1 #x.txt").arg(i, 4, 10, QLatin1Char('0')), "x");
    auto ftp = Connected();
    ASSERT_TRUE(ftp->Connect());
    Recorder rec(*ftp);
    ftp->AsyncMode = true;  // a listing waits for its answer in either mode
    ASSERT_TRUE(ftp->LIST(dir));
    const auto blocks = rec.of(Event::DirList);
    // However many pieces the data arrives in, the listing must be handed over in a single event.
    ASSERT_EQ(blocks.size(), 1u);
    EXPECT_TRUE(blocks[0].complete);
    EXPECT_EQ(blocks[0].code, 226);
    const QStringList lines = blocks[0].text.split(QStringLiteral("\r\n"));
    // 2000 entries, each closed by CR LF, split into 2000 lines and one empty string at the end.
    // Fatal, because lines[1999] is read below.
    ASSERT_EQ(lines.size(), 2001);  // every line ends with CR LF
    EXPECT_TRUE(lines.last().isEmpty());
    EXPECT_TRUE(lines[0].endsWith(QStringLiteral(" file 0000 #x.txt"))) << lines[0].toStdString();
    EXPECT_TRUE(lines[1999].endsWith(QStringLiteral(" file 1999 #x.txt")));

    // An empty argument lists the current folder.
    ASSERT_TRUE(ftp->CWD(dir));
    // Drops what CWD reported, so the next count is about LIST alone.
    rec.clear();
    ASSERT_TRUE(ftp->LIST());
    ASSERT_EQ(rec.of(Event::DirList).size(), 1u);
    EXPECT_EQ(rec.of(Event::DirList)[0].text, blocks[0].text);

    // A folder that is not there: an error, no listing.
    rec.clear();
    EXPECT_FALSE(ftp->LIST(dir + QStringLiteral("/missing")));
    EXPECT_TRUE(rec.of(Event::DirList).empty());
    ASSERT_EQ(rec.of(Event::FTPError).size(), 1u);
    EXPECT_EQ(rec.of(Event::FTPError)[0].code, 550);
}

TEST_F(XTFtpTest, UploadAndDownloadKeepEveryByte) {
    const QString dir = FreshFolder(QStringLiteral("xfer"));
    auto ftp = Connected();
    ASSERT_TRUE(ftp->Connect());
    struct Case {
        const char* name;
        // The edges are a file with no data at all, a single byte, and 5242880 bytes, which cannot
        // arrive in one piece.
        qsizetype size;
    } cases[] = {{"empty.bin", 0}, {"one byte.bin", 1}, {"five #mega.bin", 5 * 1024 * 1024}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString name = QString::fromLatin1(c.name);
        // The second argument differs for each case (7, 8 and 5242887), so the larger files do not
        // share their content.
        const QByteArray bytes = RandomBytes(c.size, static_cast<quint32>(c.size) + 7);
        WriteFile(localFile(QStringLiteral("up-") + name), bytes);
        const QString remote = dir + QLatin1Char('/') + name;

        Recorder up(*ftp);
        ftp->AsyncMode = true;
        // In asynchronous mode true means just that the transfer has started; how it ended is
        // known after the completion report.
        ASSERT_TRUE(ftp->STOR(localFile(QStringLiteral("up-") + name), remote));
        ASSERT_TRUE(WaitFor([&] { return up.completions() > 0; }));
        ExpectOneTransfer(up, QStringLiteral("STOR"), c.size);
        EXPECT_TRUE(up.of(Event::Error).empty());
        EXPECT_EQ(ReadFile(OnDisk(remote)), bytes);
        EXPECT_EQ(QFileInfo(OnDisk(remote)).size(), c.size);

        // The checks on the upload are done before the download starts, because the first recorder
        // is still in scope and may see the download's reports too.
        Recorder down(*ftp);
        ftp->RemoteFile = remote;
        ftp->LocalFile = localFile(QStringLiteral("down-") + name);
        ASSERT_TRUE(ftp->RETR());
        ASSERT_TRUE(WaitFor([&] { return down.completions() > 0; }));
        ExpectOneTransfer(down, QStringLiteral("RETR"), c.size);
        EXPECT_TRUE(down.of(Event::Error).empty());
        // An empty download must still create its file, which a comparison of contents alone might
        // not show.
        EXPECT_TRUE(QFileInfo::exists(ftp->LocalFile));
        EXPECT_EQ(ReadFile(ftp->LocalFile), bytes);

        // Nothing more comes after the completion.
        const size_t seen = up.events.size() + down.events.size();
        // Gives a report that is still queued the chance to arrive; it would raise the count.
        QCoreApplication::processEvents();
        EXPECT_EQ(up.events.size() + down.events.size(), seen);
    }

    // Synchronous mode: the transfer has ended when the call returns.
    Recorder rec(*ftp);
    ftp->AsyncMode = false;
    ftp->RemoteFile = dir + QStringLiteral("/one byte.bin");
    ftp->LocalFile = localFile(QStringLiteral("sync.bin"));
    ASSERT_TRUE(ftp->RETR());
    // Read with no wait in between: in this mode the completion must have been raised before RETR
    // returned. The file is the one the loop above uploaded.
    EXPECT_EQ(rec.completions(), 1);
    EXPECT_EQ(ReadFile(ftp->LocalFile).size(), 1);
}

TEST_F(XTFtpTest, FailedTransfersReportAndEndOnce) {
    const QString dir = FreshFolder(QStringLiteral("fail"));
    auto ftp = Connected();
    ASSERT_TRUE(ftp->Connect());
    ftp->AsyncMode = true;

    // A download the server refuses leaves the local file as it was.
    WriteFile(localFile(QStringLiteral("keep.txt")), "old content");
    Recorder rec(*ftp);
    ftp->RemoteFile = dir + QStringLiteral("/missing.bin");
    ftp->LocalFile = localFile(QStringLiteral("keep.txt"));
    // True although the file is missing, because the server has not been asked yet. Its 550 comes
    // later, as an FTPError, an Error and one completion.
    ASSERT_TRUE(ftp->RETR());
    ASSERT_TRUE(WaitFor([&] { return rec.completions() > 0; }));
    EXPECT_EQ(rec.completions(), 1);
    ASSERT_EQ(rec.of(Event::FTPError).size(), 1u);
    EXPECT_EQ(rec.of(Event::FTPError)[0].code, 550);
    EXPECT_EQ(rec.of(Event::Error).size(), 1u);
    // Holds only if the local file is not emptied before the server has agreed to send.
    EXPECT_EQ(ReadFile(localFile(QStringLiteral("keep.txt"))), QByteArray("old content"));

    // A local file that cannot be read starts nothing.
    rec.clear();
    // Unlike the refused download, this fails in the call itself: one error, no completion report,
    // and nothing created on the server.
    EXPECT_FALSE(ftp->STOR(localFile(QStringLiteral("no such file")), dir + QStringLiteral("/x")));
    ASSERT_EQ(rec.events.size(), 1u);
    EXPECT_EQ(rec.events[0].code, XTFtp::ErrLocalFile);
    EXPECT_FALSE(QFileInfo::exists(OnDisk(dir + QStringLiteral("/x"))));

    // The session goes on.
    EXPECT_TRUE(ftp->Connected());
    EXPECT_TRUE(ftp->LIST(dir));
}

TEST_F(XTFtpTest, AborStopsARunningTransfer) {
    const QString dir = FreshFolder(QStringLiteral("abort"));
    // 64 MiB, so that the first progress report comes long before the end and there is still a
    // transfer to stop.
    const qsizetype size = 64 * 1024 * 1024;
    ASSERT_TRUE(testsupport::MakeFtpFile(dir + QStringLiteral("/big.bin"), size));
    auto ftp = Connected();
    ASSERT_TRUE(ftp->Connect());
    ftp->AsyncMode = true;

    // Download: stopped from the first progress report, as a Skip button would.
    Recorder rec(*ftp);
    bool aborted = false;
    rec.onEvent = [&](const Event& e) {
        // The completion report is left out because it may be raised while ABOR is still running,
        // when aborted is not yet set. Once ABOR has returned true, later reports do not call it
        // again.
        if (e.kind == Event::Async && !e.complete && !aborted) aborted = ftp->ABOR();
    };
    ftp->RemoteFile = dir + QStringLiteral("/big.bin");
    ftp->LocalFile = localFile(QStringLiteral("big.bin"));
    ASSERT_TRUE(ftp->RETR());
    ASSERT_TRUE(WaitFor([&] { return rec.completions() > 0; }));
    EXPECT_TRUE(aborted);
    EXPECT_EQ(rec.completions(), 1);
    // Fewer bytes than the file holds shows that the transfer was really cut short and did not
    // simply finish.
    EXPECT_LT(rec.of(Event::Async).back().bytes, size);
    // A stop the caller asked for ends with a completion but is not reported as an error.
    EXPECT_TRUE(rec.of(Event::Error).empty());
    rec.onEvent = nullptr;
    const size_t seen = rec.events.size();
    QCoreApplication::processEvents();
    EXPECT_EQ(rec.events.size(), seen);
    EXPECT_FALSE(ftp->ABOR());  // nothing runs any more
    // libcurl drops the connection of a transfer ended early: the session
    // says so, and a new one opens.
    EXPECT_FALSE(ftp->Connected());
    // A new Connect is needed after each abort, before the control can take the upload below.
    ASSERT_TRUE(ftp->Connect());

    // Upload: stopped from outside any event.
    WriteFile(localFile(QStringLiteral("up.bin")), QByteArray(size, 'u'));
    rec.clear();
    ASSERT_TRUE(ftp->STOR(localFile(QStringLiteral("up.bin")), dir + QStringLiteral("/up.bin")));
    // One event at a time, so that ABOR comes right after the first report.
    for (int i = 0; i < 100000 && rec.of(Event::Async).empty(); ++i)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    // The loop above gives up after 100000 rounds, so this tells a missing report from a found
    // one.
    ASSERT_FALSE(rec.of(Event::Async).empty());
    // If the upload had already finished, ABOR would have nothing to stop and the checks below
    // would prove nothing.
    ASSERT_EQ(rec.completions(), 0);
    EXPECT_TRUE(ftp->ABOR());
    EXPECT_EQ(rec.completions(), 1);  // raised before ABOR returned
    EXPECT_LT(rec.of(Event::Async).back().bytes, size);

    // The control can be used again.
    EXPECT_FALSE(ftp->Connected());
    ASSERT_TRUE(ftp->Connect());
    EXPECT_TRUE(ftp->LIST(dir));
}

TEST_F(XTFtpTest, FolderAndFileCommands) {
    const QString dir = FreshFolder(QStringLiteral("cmds"));
    WriteFile(OnDisk(dir + QStringLiteral("/data file.bin")), RandomBytes(1234, 1));
    auto ftp = Connected();
    ASSERT_TRUE(ftp->Connect());
    Recorder rec(*ftp);

    ASSERT_TRUE(ftp->CWD(dir));
    EXPECT_EQ(ftp->PWD(), dir);
    // The # in the name would end the path if it were put into a URL unescaped.
    ASSERT_TRUE(ftp->MKD(QStringLiteral("sub #1")));  // relative to the current folder
    EXPECT_TRUE(QFileInfo(OnDisk(dir + QStringLiteral("/sub #1"))).isDir());
    ASSERT_TRUE(ftp->CWD(QStringLiteral("sub #1")));
    EXPECT_EQ(ftp->PWD(), dir + QStringLiteral("/sub #1"));
    ASSERT_TRUE(ftp->CDUP());
    EXPECT_EQ(ftp->PWD(), dir);
    ASSERT_TRUE(ftp->CDUP());
    EXPECT_EQ(ftp->PWD(), QStringLiteral("/"));

    EXPECT_EQ(ftp->SIZE(dir + QStringLiteral("/data file.bin")), 1234);
    // One call does the whole rename, and here also moves the file to another folder. The
    // unchanged size of 1234 shows that its content went along.
    ASSERT_TRUE(ftp->RNFR(dir + QStringLiteral("/data file.bin"), dir + QStringLiteral("/sub #1/renamed.bin")));
    EXPECT_FALSE(QFileInfo::exists(OnDisk(dir + QStringLiteral("/data file.bin"))));
    EXPECT_EQ(QFileInfo(OnDisk(dir + QStringLiteral("/sub #1/renamed.bin"))).size(), 1234);
    ASSERT_TRUE(ftp->DELE(dir + QStringLiteral("/sub #1/renamed.bin")));
    EXPECT_FALSE(QFileInfo::exists(OnDisk(dir + QStringLiteral("/sub #1/renamed.bin"))));
    // The renamed file is deleted first, so the folder is empty when it is removed.
    ASSERT_TRUE(ftp->RMD(dir + QStringLiteral("/sub #1")));
    EXPECT_FALSE(QFileInfo::exists(OnDisk(dir + QStringLiteral("/sub #1"))));
    EXPECT_TRUE(rec.of(Event::Error).empty());
    // RNFR sends two commands, and the reply to the second one is recorded under its own verb.
    EXPECT_TRUE(rec.hasReply(QStringLiteral("RNTO"), 250));
    EXPECT_TRUE(rec.hasReply(QStringLiteral("MKD"), 257));

    // What the server refuses fails with its reply, and leaves the folder as it was.
    struct Case {
        const char* what;
        // Each call is reduced to success or failure. SIZE returns a number, negative when it
        // fails, so it is compared with 0.
        std::function<bool()> call;
    } refused[] = {
        {"CWD", [&] { return ftp->CWD(dir + QStringLiteral("/gone")); }},
        {"DELE", [&] { return ftp->DELE(dir + QStringLiteral("/gone")); }},
        {"RMD", [&] { return ftp->RMD(dir + QStringLiteral("/gone")); }},
        {"RNFR", [&] { return ftp->RNFR(dir + QStringLiteral("/gone"), dir + QStringLiteral("/new")); }},
        {"SIZE", [&] { return ftp->SIZE(dir + QStringLiteral("/gone")) >= 0; }},
        {"MKD", [&] { return ftp->MKD(QStringLiteral("/")); }},
    };
    for (const Case& c : refused) {
        SCOPED_TRACE(c.what);
        rec.clear();
        EXPECT_FALSE(c.call());
        ASSERT_EQ(rec.of(Event::FTPError).size(), 1u);
        // The exact code depends on the command, but replies from 500 up are the permanent
        // refusals of FTP.
        EXPECT_GE(rec.of(Event::FTPError)[0].code, 500);
        EXPECT_EQ(rec.of(Event::Error).size(), 1u);
        // The control connection stays: no new greeting on the next command.
        EXPECT_FALSE(ftp->PWD().isEmpty());
        EXPECT_FALSE(rec.hasReply(QStringLiteral("CONNECT"), 220));
    }
    // CDUP had led back to the root before the loop, and the refused CWD must not have changed
    // that.
    EXPECT_EQ(ftp->PWD(), QStringLiteral("/"));
    EXPECT_TRUE(ftp->Connected());
    // A file the server does not have is told apart from a size not given.
    EXPECT_EQ(ftp->SIZE(dir + QStringLiteral("/gone")), XTFtp::NoSuchFile);
}

TEST_F(XTFtpTest, QuitAndLocalCloseEndTheSession) {
    auto ftp = Connected();
    ASSERT_TRUE(ftp->Connect());
    Recorder rec(*ftp);
    EXPECT_TRUE(ftp->QUIT());
    EXPECT_FALSE(ftp->Connected());
    EXPECT_TRUE(rec.hasReply(QStringLiteral("QUIT"), 221));
    rec.clear();
    EXPECT_FALSE(ftp->CDUP());
    // The single event is the control's own error; a command sent on the closed session would have
    // left more.
    ASSERT_EQ(rec.events.size(), 1u);
    EXPECT_EQ(rec.events[0].code, XTFtp::ErrNotConnected);

    // A closed session opens again; a local close says nothing to the server.
    ASSERT_TRUE(ftp->Connect());
    rec.clear();
    ftp->LocalClose();
    EXPECT_FALSE(ftp->Connected());
    EXPECT_TRUE(rec.events.empty());
    // Quitting a closed session counts as success and raises no event, so a caller need not check
    // the state first.
    EXPECT_TRUE(ftp->QUIT());  // nothing left to quit
    EXPECT_TRUE(rec.events.empty());

}

// Closing from an event while a command waits ends that command. The server
// holds the listing's data back, so the close always comes while LIST waits.
TEST(XTFtpCloseTest, LocalCloseFromAnEventEndsTheWaitingCommand) {
    testsupport::FtpServerOptions options;
    // Longer than the 20 second time-out set below, so LIST could not succeed by waiting. A
    // time-out would leave an Error event, and the test checks that there is none.
    options.listDelaySeconds = 30;
    // A server of its own, so the delay does not slow down the tests that share the other one.
    testsupport::FtpServer slow(kUser, kPassword, options);
    ASSERT_TRUE(slow.ok()) << slow.error().toStdString();
    auto ftp = std::make_unique<XTFtp>();
    ftp->RemoteHost = QStringLiteral("127.0.0.1:%1").arg(slow.port());
    ftp->UserName = kUser;
    ftp->PassWord = kPassword;
    ftp->TimeOut = 20;
    ftp->AsyncMode = false;
    ASSERT_TRUE(ftp->Connect());
    Recorder rec(*ftp);
    rec.onEvent = [&](const Event& e) {
        // The reply to EPSV comes before any listing data, so this close runs inside LIST, which
        // has to notice it when the handler returns.
        if (e.kind == Event::HostResponse && e.verb == QLatin1String("EPSV")) ftp->LocalClose();
    };
    EXPECT_FALSE(ftp->LIST(QStringLiteral("/")));
    EXPECT_FALSE(ftp->Connected());
    EXPECT_TRUE(rec.of(Event::DirList).empty());
    // A close the caller asked for is no error, though LIST itself returns false.
    EXPECT_TRUE(rec.of(Event::Error).empty());
    // Otherwise an EPSV reply in the new session would close that one too.
    rec.onEvent = nullptr;
    ASSERT_TRUE(ftp->Connect());
    EXPECT_FALSE(ftp->PWD().isEmpty());  // the session opens again and answers
}

TEST_F(XTFtpTest, OneSessionRefusesASecondCommandWhileTransferring) {
    const QString dir = FreshFolder(QStringLiteral("busy"));
    // 32 MiB, enough to keep the upload running while the next two calls are made.
    WriteFile(localFile(QStringLiteral("up.bin")), QByteArray(32 * 1024 * 1024, 'b'));
    auto ftp = Connected();
    ASSERT_TRUE(ftp->Connect());
    ftp->AsyncMode = true;
    Recorder rec(*ftp);
    ASSERT_TRUE(ftp->STOR(localFile(QStringLiteral("up.bin")), dir + QStringLiteral("/up.bin")));
    EXPECT_FALSE(ftp->LIST(dir));
    EXPECT_FALSE(ftp->STOR(localFile(QStringLiteral("up.bin")), dir + QStringLiteral("/other.bin")));
    const auto errors = rec.of(Event::Error);
    // Each refused call adds one error, and the running upload adds none.
    ASSERT_EQ(errors.size(), 2u);
    EXPECT_EQ(errors[0].code, XTFtp::ErrBusy);
    ASSERT_TRUE(WaitFor([&] { return rec.completions() > 0; }));
    // The refused calls must not disturb the upload: all 33554432 bytes have to be there.
    EXPECT_EQ(QFileInfo(OnDisk(dir + QStringLiteral("/up.bin"))).size(), 32 * 1024 * 1024);
    EXPECT_FALSE(QFileInfo::exists(OnDisk(dir + QStringLiteral("/other.bin"))));
    EXPECT_TRUE(ftp->LIST(dir));
}

TEST_F(XTFtpTest, TwoControlsWorkSideBySide) {
    const QString dir = FreshFolder(QStringLiteral("two"));
    // The two files get different content, so data that ended up in the wrong transfer would fail
    // the comparisons below.
    const QByteArray down = RandomBytes(8 * 1024 * 1024, 3);
    const QByteArray up = RandomBytes(8 * 1024 * 1024, 4);
    WriteFile(OnDisk(dir + QStringLiteral("/down.bin")), down);
    WriteFile(localFile(QStringLiteral("up.bin")), up);

    auto browse = Connected();
    auto transfer = Connected();
    ASSERT_TRUE(browse->Connect());
    ASSERT_TRUE(transfer->Connect());
    Recorder recBrowse(*browse), recTransfer(*transfer);
    browse->AsyncMode = transfer->AsyncMode = true;

    ASSERT_TRUE(browse->CWD(dir));
    // A relative name, which is looked up in the folder this control has just entered.
    browse->RemoteFile = QStringLiteral("down.bin");
    browse->LocalFile = localFile(QStringLiteral("down.bin"));
    ASSERT_TRUE(browse->RETR());
    // Started before the download is waited for, so the two controls have transfers open at the
    // same time.
    ASSERT_TRUE(transfer->STOR(localFile(QStringLiteral("up.bin")), dir + QStringLiteral("/up.bin")));
    ASSERT_TRUE(WaitFor([&] { return recBrowse.completions() > 0 && recTransfer.completions() > 0; }));
    ExpectOneTransfer(recBrowse, QStringLiteral("RETR"), down.size());
    ExpectOneTransfer(recTransfer, QStringLiteral("STOR"), up.size());
    EXPECT_EQ(ReadFile(localFile(QStringLiteral("down.bin"))), down);
    EXPECT_EQ(ReadFile(OnDisk(dir + QStringLiteral("/up.bin"))), up);

    // Each keeps its own folder, and closing one leaves the other open.
    EXPECT_EQ(browse->PWD(), dir);
    EXPECT_EQ(transfer->PWD(), QStringLiteral("/"));
    EXPECT_TRUE(transfer->QUIT());
    EXPECT_TRUE(browse->Connected());
    recBrowse.clear();
    ASSERT_TRUE(browse->LIST());
    ASSERT_EQ(recBrowse.of(Event::DirList).size(), 1u);
    // The file was uploaded by the other control, so the listing shows the server's present state.
    EXPECT_TRUE(recBrowse.of(Event::DirList)[0].text.contains(QStringLiteral("up.bin")));
    EXPECT_FALSE(recBrowse.hasReply(QStringLiteral("CONNECT"), 220));  // the same control connection
}

TEST_F(XTFtpTest, NamesWithLineBreaksOrNulNeverReachTheServer) {
    const QString dir = FreshFolder(QStringLiteral("inject"));
    WriteFile(OnDisk(dir + QStringLiteral("/victim")), "keep");
    WriteFile(localFile(QStringLiteral("up.bin")), "data");
    auto ftp = Connected();
    ASSERT_TRUE(ftp->Connect());
    Recorder rec(*ftp);
    // A full path, so a smuggled DELE would hit this file whatever the current folder is.
    const QString victim = dir + QStringLiteral("/victim");
    // CR LF, LF alone, CR alone and NUL are tried separately, since a filter for the pair would
    // let a single character pass.
    const QString bad[] = {
        QStringLiteral("x\r\nDELE ") + victim,
        QStringLiteral("x\nDELE ") + victim,
        QStringLiteral("x\rDELE ") + victim,
        QStringLiteral("x") + QChar(0) + QStringLiteral("y"),
    };
    for (const QString& name : bad) {
        // Built anew for each name, since the lambdas refer to the loop variable. The second RNFR
        // case uses an existing old name, so the new name alone can be the reason for the refusal.
        const std::pair<const char*, std::function<bool()>> calls[] = {
            {"CWD", [&] { return ftp->CWD(name); }},
            {"DELE", [&] { return ftp->DELE(name); }},
            {"MKD", [&] { return ftp->MKD(name); }},
            {"RMD", [&] { return ftp->RMD(name); }},
            {"LIST", [&] { return ftp->LIST(name); }},
            {"RNFR old", [&] { return ftp->RNFR(name, QStringLiteral("new")); }},
            {"RNFR new", [&] { return ftp->RNFR(victim, name); }},
            {"SIZE", [&] { return ftp->SIZE(name) >= 0; }},
            {"RETR", [&] {
                 // RETR takes its names from these two properties, so the bad name has to be
                 // refused when the call reads them.
                 ftp->RemoteFile = name;
                 ftp->LocalFile = localFile(QStringLiteral("down.bin"));
                 return ftp->RETR();
             }},
            {"STOR", [&] { return ftp->STOR(localFile(QStringLiteral("up.bin")), name); }},
        };
        for (const auto& [what, call] : calls) {
            SCOPED_TRACE(what);
            rec.clear();
            EXPECT_FALSE(call());
            ASSERT_EQ(rec.events.size(), 1u);  // the refusal, and no reply of the server
            EXPECT_EQ(rec.events[0].kind, Event::Error);
            EXPECT_EQ(rec.events[0].code, XTFtp::ErrInvalidArgument);
        }
    }
    EXPECT_EQ(ReadFile(OnDisk(victim)), QByteArray("keep"));
    // The refusal comes before the local file is created, so a bad remote name leaves nothing
    // behind.
    EXPECT_FALSE(QFileInfo::exists(localFile(QStringLiteral("down.bin"))));
    EXPECT_TRUE(ftp->Connected());

    // The same for the log-in texts.
    for (int field = 0; field < 3; ++field) {
        // One text is bad in each round, the user name, then the password, then the start folder,
        // while the other two keep their good values.
        auto other = Connected();
        (field == 0 ? other->UserName : field == 1 ? other->PassWord : other->InitDir) =
            QStringLiteral("x\r\nDELE ") + victim;
        Recorder r(*other);
        EXPECT_FALSE(other->Connect());
        // No greeting was recorded, so the texts are checked before the connection is opened.
        ASSERT_EQ(r.events.size(), 1u);
        EXPECT_EQ(r.events[0].code, XTFtp::ErrInvalidArgument);
    }
    EXPECT_EQ(ReadFile(OnDisk(victim)), QByteArray("keep"));
}

TEST_F(XTFtpTest, ControlMayGoAwayInsideItsOwnEvents) {
    const QString dir = FreshFolder(QStringLiteral("gone"));
    WriteFile(OnDisk(dir + QStringLiteral("/big.bin")), QByteArray(16 * 1024 * 1024, 'g'));

    // During a transfer, from a progress report (a window closing).
    {
        auto ftp = Connected();
        ASSERT_TRUE(ftp->Connect());
        ftp->AsyncMode = true;
        // The handler deletes the control itself, so the smart pointer has to give up ownership or
        // it would be deleted twice.
        XTFtp* raw = ftp.release();
        QPointer<XTFtp> alive(raw);
        // The control is deleted while it is raising the event, so after the signal its code must
        // not touch its own members.
        QObject::connect(raw, &XTFtp::OnAsyncEvent, raw, [raw](qint64, qint64, const QString&, bool) { delete raw; });
        raw->RemoteFile = dir + QStringLiteral("/big.bin");
        raw->LocalFile = localFile(QStringLiteral("big.bin"));
        ASSERT_TRUE(raw->RETR());
        // The guarded pointer turns null once the control is destroyed; the raw one must not be
        // used from then on.
        ASSERT_TRUE(WaitFor([&] { return alive.isNull(); }));
    }
    // During a command that waits, from a server reply.
    {
        auto ftp = Connected();
        ASSERT_TRUE(ftp->Connect());
        XTFtp* raw = ftp.release();
        QPointer<XTFtp> alive(raw);
        QObject::connect(raw, &XTFtp::OnHostResponse, raw, [raw](int, const QString& verb, const QString&) {
            // This only queues the deletion, yet it has to be carried out by the time LIST
            // returns. LIST therefore has to finish and give its result without relying on the
            // object still being there.
            if (verb == QLatin1String("EPSV")) raw->deleteLater();
        });
        EXPECT_FALSE(raw->LIST(dir));
        EXPECT_TRUE(alive.isNull());
    }
    // The server is still there for others.
    auto ftp = Connected();
    ASSERT_TRUE(ftp->Connect());
    EXPECT_TRUE(ftp->LIST(dir));
}
