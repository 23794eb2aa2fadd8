// The real program started from a program folder of its own.

#include "CopiedProgram.h"
#include "Servers.h"
#include "TestSupport.h"
#include "mMail.h"
#include "mMailStore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <csignal>
#include <sys/stat.h>

using testsupport::WaitFor;

namespace {

using testsupport::CopiedProgram;
using testsupport::StopProgram;
using testsupport::WindowTree;

TEST(Startup, WithoutADatabaseTheMainWindowOpensAndNothingIsCreated) {
    testsupport::XvfbDisplay x;
    ASSERT_TRUE(x.ok());
    CopiedProgram program;
    QProcess p;
    program.start(p, x.display());
    ASSERT_TRUE(p.waitForStarted());
    EXPECT_TRUE(WaitFor([&] { return WindowTree(x.display()).contains(QStringLiteral("\"Orvane\"")); },
                        std::chrono::seconds(30)))
        << WindowTree(x.display()).toStdString();
    EXPECT_EQ(p.state(), QProcess::Running);
    StopProgram(p);
    QStringList expected = program.copied();
    expected.sort();
    EXPECT_EQ(program.listing(), expected);
}

TEST(Startup, AnEmptySettingsTableIsFilledWithTheDefaults) {
    CopiedProgram program;
    program.makeDatabase();
    QProcess p;
    program.start(p);
    ASSERT_TRUE(p.waitForStarted());
    const auto rows = [&] {
        QProcess q;
        q.start(QStringLiteral("sqlite3"), {program.file(QStringLiteral("Mail.Mdb")),
                                            QStringLiteral("SELECT TimeOutMails||'|'||ProfileName||'|'||InboxFolder FROM Globals")});
        q.waitForFinished(10000);
        return QString::fromUtf8(q.readAllStandardOutput()).trimmed();
    };
    EXPECT_TRUE(WaitFor([&] { return !rows().isEmpty(); }, std::chrono::seconds(30)));
    EXPECT_EQ(rows(), QStringLiteral("20|MS Exchange Settings|") + program.path() + QStringLiteral("/Inbox/"));
    EXPECT_EQ(p.state(), QProcess::Running);
    StopProgram(p);
}

TEST(Startup, AMissingDefaultAccountEndsTheProgramWithoutAMainWindow) {
    testsupport::XvfbDisplay x;
    ASSERT_TRUE(x.ok());
    CopiedProgram program;
    program.makeDatabase();
    QProcess fill;
    // Existing folders, so no start-up box waits for an answer.
    for (const char* folder : {"Outbox", "DeletedItems", "Attachments", "Downloads"})
        ASSERT_TRUE(QDir(program.path()).mkdir(QLatin1String(folder)));
    fill.start(QStringLiteral("sqlite3"), {program.file(QStringLiteral("Mail.Mdb")),
                                           QStringLiteral("INSERT INTO Globals (AcountDefaultID, InboxFolder, SentItemsFolder) "
                                                          "VALUES (5, '/tmp/', '/tmp/')")});
    ASSERT_TRUE(fill.waitForFinished(10000));
    QProcess p;
    program.start(p, x.display());
    ASSERT_TRUE(p.waitForFinished(30000));
    EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(p.exitCode(), 2);
    EXPECT_FALSE(WindowTree(x.display()).contains(QStringLiteral("\"Orvane\"")));
}

// Whatever the umask the program was started with, the files it makes are
// the user's alone: the error log it writes quietly at start (a message
// whose date does not read) and the attachment of the message it shows.
TEST(Startup, TheFilesTheProgramMakesArePrivate) {
    CopiedProgram program;
    program.makeDatabase();
    const QString dir = program.path();
    for (const char* folder : {"Inbox", "SentItems", "Outbox", "DeletedItems", "Attachments", "Downloads"})
        ASSERT_TRUE(QDir(dir).mkdir(QLatin1String(folder)));
    QProcess fill;
    fill.start(QStringLiteral("sqlite3"),
               {program.file(QStringLiteral("Mail.Mdb")),
                QStringLiteral("INSERT INTO Globals (InboxFolder, SentItemsFolder, OutboxFolder, DeletedFolder, AttachmentsFolder, "
                               "DownloadFolder) VALUES ('%1/Inbox/', '%1/SentItems/', '%1/Outbox/', '%1/DeletedItems/', "
                               "'%1/Attachments/', '%1/Downloads/')")
                    .arg(dir)});
    ASSERT_TRUE(fill.waitForFinished(10000));
    ASSERT_EQ(fill.exitCode(), 0);

    const QString block = QStringLiteral("From: ann@example.org\r\nSubject: Private\r\nDate: sometime soon\r\n"
                                         "MIME-Version: 1.0\r\nContent-Type: multipart/mixed; boundary=\"b\"\r\n");
    const QString header = mMail::EMailInboxHeaderFileName(dir + QStringLiteral("/Inbox/INBX"), QStringLiteral("17122026100000"), 1);
    ASSERT_TRUE(mMail::EMailInboxHeaderWrite(header, block, 300));
    testsupport::WriteFile(mMail::EMailHeaderFileName(header, 2),
                           block.toLatin1() + "\r\n--b\r\nContent-Type: text/plain\r\n\r\nSee the file.\r\n--b\r\n"
                                              "Content-Type: application/octet-stream\r\n"
                                              "Content-Disposition: attachment; filename=\"notes.bin\"\r\n"
                                              "Content-Transfer-Encoding: base64\r\n\r\nAAECAwQF\r\n--b--\r\n");
    const QStringList before = program.listing();

    QProcess p;
    const mode_t saved = ::umask(0);
    program.start(p);
    ::umask(saved);
    ASSERT_TRUE(p.waitForStarted());
    const QString log = program.file(QStringLiteral("Errors.Txt"));
    const QString attachment = dir + QStringLiteral("/Attachments/notes.bin");
    EXPECT_TRUE(WaitFor([&] { return QFileInfo::exists(log) && QFileInfo::exists(attachment); }, std::chrono::seconds(30)))
        << program.listing().join(QLatin1Char(' ')).toStdString() << " / "
        << QDir(dir + QStringLiteral("/Attachments")).entryList(QDir::Files).join(QLatin1Char(' ')).toStdString();
    StopProgram(p);
    for (const QString& file : {log, attachment}) {
        if (!QFileInfo::exists(file)) continue;
        struct stat st {};
        ASSERT_EQ(::stat(QFile::encodeName(file).constData(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0600u) << file.toStdString() << " is " << std::oct << (st.st_mode & 0777);
    }
}

}  // namespace
