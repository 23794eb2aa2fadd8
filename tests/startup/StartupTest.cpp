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
#include <QScopeGuard>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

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
// The preview deletes the attachment it extracted once the message is
// shown, so the file lives only for a moment: its arrival is watched for
// (the kernel queues it, however late the test looks) and the file is held
// open the moment it is seen, which keeps its mode readable after the
// program has removed it. The program's umask is read while it runs.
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

    const QString attachments = dir + QStringLiteral("/Attachments");
    const int watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(watch, 0);
    const auto watchEnd = qScopeGuard([watch] { ::close(watch); });
    ASSERT_GE(::inotify_add_watch(watch, QFile::encodeName(attachments).constData(), IN_CREATE | IN_MOVED_TO), 0);
    int held = -1;
    const auto heldEnd = qScopeGuard([&held] {
        if (held >= 0) ::close(held);
    });
    bool arrived = false;
    // Reads the queued events; on the attachment's arrival holds the file.
    const auto attachmentArrived = [&] {
        alignas(inotify_event) char buffer[4096];
        for (ssize_t n; (n = ::read(watch, buffer, sizeof buffer)) > 0;) {
            for (ssize_t at = 0; at < n;) {
                const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
                at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
                if (event->len == 0 || std::strcmp(event->name, "notes.bin") != 0) continue;
                arrived = true;
                if (held < 0)
                    held = ::open(QFile::encodeName(attachments + QStringLiteral("/notes.bin")).constData(),
                                  O_PATH | O_CLOEXEC);
            }
        }
        return arrived;
    };

    QProcess p;
    const mode_t saved = ::umask(0);
    program.start(p);
    ::umask(saved);
    ASSERT_TRUE(p.waitForStarted());
    const QString log = program.file(QStringLiteral("Errors.Txt"));
    EXPECT_TRUE(WaitFor([&] { return attachmentArrived() && QFileInfo::exists(log); }, std::chrono::seconds(30)))
        << program.listing().join(QLatin1Char(' ')).toStdString();
    QFile status(QStringLiteral("/proc/%1/status").arg(p.processId()));
    ASSERT_TRUE(status.open(QIODevice::ReadOnly));
    EXPECT_TRUE(status.readAll().contains("\nUmask:\t0077\n"));
    StopProgram(p);
    const auto expectPrivate = [](const struct stat& st, const QString& file) {
        EXPECT_EQ(st.st_mode & 0777, 0600u) << file.toStdString() << " is " << std::oct << (st.st_mode & 0777);
    };
    struct stat st {};
    if (QFileInfo::exists(log)) {
        ASSERT_EQ(::stat(QFile::encodeName(log).constData(), &st), 0);
        expectPrivate(st, log);
    }
    // Held unless the program removed it before the test could look.
    if (held >= 0) {
        ASSERT_EQ(::fstat(held, &st), 0);
        expectPrivate(st, QStringLiteral("notes.bin"));
    }
}

}  // namespace
