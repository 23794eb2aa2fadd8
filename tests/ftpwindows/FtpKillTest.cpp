// A download of the "Files Transfer" window killed (kill -9) while the file is
// arriving: nothing is under the file's name (an old file there is whole), and
// the next download into the folder removes what the killed one left.

#include "AtomicFile.h"
#include "FtpWindowFixture.h"
#include "ListView.h"
#include "TestSupport.h"
#include "mMail.h"

#include <QDir>
#include <QPointer>
#include <QProcess>
#include <QTemporaryDir>

#include <csignal>

using namespace ftpwindowstest;
using testsupport::ReadFile;
using testsupport::WaitFor;
using testsupport::WriteFile;

namespace {

// The queue's server sends about 2 MB a second, so a large file is still
// arriving when the test kills the program fetching it.
class FtpKillTest : public FtpWindowTest {
protected:
    void SetUp() override {
        FtpWindowTest::SetUp();
        testsupport::FtpServerOptions options;
        options.writeLimit = 2 * 1024 * 1024;
        paced = std::make_unique<testsupport::FtpServer>(user(), password(), options);
        ASSERT_TRUE(paced->ok()) << paced->error().toStdString();
        mMail::FTPAddress = QStringLiteral("127.0.0.1:%1").arg(paced->port());
        ASSERT_TRUE(local.isValid());
    }

    // Bytes in the folder's temporary files.
    qint64 Arrived() const {
        qint64 n = 0;
        for (const QFileInfo& f : QDir(local.path()).entryInfoList(QDir::Files | QDir::Hidden | QDir::System))
            if (AtomicFile::IsTemporaryName(f.fileName())) n += f.size();
        return n;
    }
    QStringList LocalNames() const {
        return QDir(local.path()).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    }

    // Downloads /name in a second program and kills it once a megabyte has arrived.
    void DownloadKilled(const QString& name) {
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(s("QT_QPA_PLATFORM"), s("offscreen"));
        child.setProcessEnvironment(env);
        child.setProcessChannelMode(QProcess::MergedChannels);
        child.start(s(ORV_FTP_DOWNLOAD_CHILD),
                    {mMail::FTPAddress, user(), password(), s("/") + name, local.path()});
        ASSERT_TRUE(child.waitForStarted());
        ASSERT_TRUE(WaitFor([&] { return Arrived() >= 1024 * 1024 || child.state() == QProcess::NotRunning; },
                            std::chrono::seconds(30)))
            << child.readAllStandardOutput().constData();
        ::kill(static_cast<pid_t>(child.processId()), SIGKILL);
        ASSERT_TRUE(child.waitForFinished());
        ASSERT_EQ(child.exitStatus(), QProcess::CrashExit) << child.readAllStandardOutput().constData();
        EXPECT_GE(Arrived(), 1024 * 1024);  // the cut file is still on disk
    }

    // Downloads /name here, with the window; returns when the window is gone.
    void Download(const QString& name) {
        ListView list;
        list.SetMultiSelect(true);
        list.AddColumn(s("NAME"), s("Name"));
        list.Add(s("/") + name, name).SetSelected(true);
        QPointer<fFTPTransfer> w = new fFTPTransfer;
        w->show();
        w->FillFilesArray(list, local.path(), s("DOWNLOAD"));
        ASSERT_TRUE(WaitUntilGone(w));
    }

    std::unique_ptr<testsupport::FtpServer> paced;
    QTemporaryDir local;
};

}  // namespace

TEST_F(FtpKillTest, KilledDownloadLeavesNoCutFileAndTheNextOneClearsUp) {
    const QByteArray big = testsupport::RandomBytes(32 * 1024 * 1024, 41);
    WriteFile(paced->root() + s("/big.bin"), big);
    WriteFile(paced->root() + s("/small.txt"), "small");

    // No file of that name before: none after.
    DownloadKilled(s("big.bin"));
    EXPECT_FALSE(QFileInfo::exists(local.filePath(s("big.bin"))));

    // The next download into the folder removes what the killed one left.
    Download(s("small.txt"));
    EXPECT_EQ(Arrived(), 0);
    EXPECT_EQ(LocalNames(), QStringList{s("small.txt")});
    EXPECT_EQ(ReadFile(local.filePath(s("small.txt"))), QByteArray("small"));
}

TEST_F(FtpKillTest, KilledDownloadOverAnOldFileLeavesItWhole) {
    WriteFile(paced->root() + s("/big.bin"), testsupport::RandomBytes(32 * 1024 * 1024, 42));
    WriteFile(local.filePath(s("big.bin")), "the user's old file");

    DownloadKilled(s("big.bin"));
    EXPECT_EQ(ReadFile(local.filePath(s("big.bin"))), QByteArray("the user's old file"));

    // Downloading it again replaces it whole, and nothing cut is left.
    const QByteArray small = testsupport::RandomBytes(300 * 1024, 43);
    WriteFile(paced->root() + s("/big.bin"), small);
    Download(s("big.bin"));
    EXPECT_EQ(Arrived(), 0);
    EXPECT_EQ(ReadFile(local.filePath(s("big.bin"))), small);
}
