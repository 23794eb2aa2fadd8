// Files written whole or not at all: a finished write, a full file system
// (a file-size limit, a small tmpfs), and a writer killed in the middle.

#include "AtomicFile.h"
#include "TestSupport.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

QStringList entries(const QString& folder) {
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
}

mode_t modeOf(const QString& path) {
    struct stat st {};
    ::stat(QFile::encodeName(path).constData(), &st);
    return st.st_mode & 07777;
}

// A write that fails part-way: the final name holds what it held before (or
// nothing), the error says why, and no temporary file stays.
void expectFailedWriteKeepsOldState(const QString& folder, int expectedErrno) {
    const QString fresh = folder + QStringLiteral("/fresh.822");
    const QString kept = folder + QStringLiteral("/kept.822");
    testsupport::WriteFile(kept, "the old message");
    const QByteArray big(512 * 1024, 'x');
    for (const QString& target : {fresh, kept}) {
        AtomicFile file(target);
        ASSERT_TRUE(file.open());
        const bool written = file.write(big) && file.write(big);
        EXPECT_FALSE(written && file.commit()) << target.toStdString();
        EXPECT_EQ(file.error(), expectedErrno) << file.errorText().toStdString();
    }
    EXPECT_FALSE(QFileInfo::exists(fresh));
    EXPECT_EQ(testsupport::ReadFile(kept), "the old message");
    EXPECT_EQ(entries(folder), QStringList{QStringLiteral("kept.822")});
    EXPECT_EQ(AtomicFile::WriteWhole(fresh, big + big), expectedErrno);
    EXPECT_EQ(entries(folder), QStringList{QStringLiteral("kept.822")});
}

}  // namespace

TEST(AtomicFile, CommitPutsThePrivateFileWholeUnderItsName) {
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("INBXbob01012024000000_1.822"));
    testsupport::WriteFile(target, "old");
    ::chmod(QFile::encodeName(target).constData(), 0644);
    {
        AtomicFile file(target);
        ASSERT_TRUE(file.open());
        EXPECT_TRUE(AtomicFile::IsTemporaryName(QFileInfo(file.temporaryPath()).fileName()));
        EXPECT_EQ(QFileInfo(file.temporaryPath()).absolutePath(), QFileInfo(target).absolutePath());
        ASSERT_TRUE(file.write("new ") && file.write(QByteArray("content")));
        // Until the commit the old file stands.
        EXPECT_EQ(testsupport::ReadFile(target), "old");
        ASSERT_TRUE(file.commit());
    }
    EXPECT_EQ(testsupport::ReadFile(target), "new content");
    EXPECT_EQ(modeOf(target), 0600u);
    EXPECT_EQ(entries(dir.path()), QStringList{QFileInfo(target).fileName()});

    // Not over a name that is taken, when asked so; nothing stays behind.
    AtomicFile again(target);
    EXPECT_FALSE(again.write("other") && again.commit(AtomicFile::Sync::Closed, false));
    EXPECT_EQ(again.error(), EEXIST);
    EXPECT_EQ(testsupport::ReadFile(target), "new content");
    EXPECT_EQ(entries(dir.path()).size(), 1);

    // A name of 255 bytes still gets a temporary name the file system takes.
    const QString longName = dir.filePath(QString(251, QLatin1Char('n')) + QStringLiteral(".822"));
    EXPECT_EQ(AtomicFile::WriteWhole(longName, "long"), 0);
    EXPECT_EQ(testsupport::ReadFile(longName), "long");
}

TEST(AtomicFile, FileSizeLimitFailsTheWriteAndKeepsTheOldState) {
    QTemporaryDir dir;
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit saved{};
    ::getrlimit(RLIMIT_FSIZE, &saved);
    rlimit limited = saved;
    limited.rlim_cur = 256 * 1024;
    ::setrlimit(RLIMIT_FSIZE, &limited);
    expectFailedWriteKeepsOldState(dir.path(), EFBIG);
    ::setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, oldHandler);
    EXPECT_EQ(AtomicFile::FailureText(dir.filePath(QStringLiteral("a.822")), EFBIG),
              QStringLiteral("Could not write to the folder '%1/': File too large").arg(QDir::cleanPath(dir.path())));
}

TEST(AtomicFile, FullFileSystemFailsTheWriteAndKeepsTheOldState) {
    QTemporaryDir dir;
    const QByteArray mountPoint = QFile::encodeName(dir.path());
    if (::mount("tmpfs", mountPoint.constData(), "tmpfs", 0, "size=256k,mode=0700") != 0)
        GTEST_SKIP() << "mounting a tmpfs is not permitted here: " << std::strerror(errno);
    expectFailedWriteKeepsOldState(dir.path(), ENOSPC);
    EXPECT_EQ(AtomicFile::FailureText(dir.filePath(QStringLiteral("a.822")), ENOSPC),
              QStringLiteral("Could not write to the folder '%1/': No space left on device").arg(QDir::cleanPath(dir.path())));
    ::umount2(mountPoint.constData(), MNT_DETACH);
}

// A writer killed in the middle leaves nothing under the final name; the
// clean-up removes its file, and never the file of a writer still at work
// (in another process or in this one).
TEST(AtomicFile, KilledWriterLeavesOnlyATemporaryThatTheCleanUpRemoves) {
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("download.bin"));
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::close(ready[0]);
        AtomicFile file(target);
        if (!file.open() || !file.write(QByteArray(1 << 20, 'p'))) ::_exit(1);
        ::write(ready[1], "w", 1);
        for (;;) ::pause();
    }
    ::close(ready[1]);
    char marker = 0;
    ASSERT_EQ(::read(ready[0], &marker, 1), 1);
    ::close(ready[0]);
    ASSERT_EQ(entries(dir.path()).size(), 1);
    // The writer is alive: its file stays.
    EXPECT_EQ(AtomicFile::RemoveLeftovers(dir.path()), 0);
    EXPECT_EQ(entries(dir.path()).size(), 1);

    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_FALSE(QFileInfo::exists(target));
    const QString leftover = entries(dir.path()).value(0);
    EXPECT_TRUE(AtomicFile::IsTemporaryName(leftover)) << leftover.toStdString();

    // A writer of this process started meanwhile keeps its file too.
    AtomicFile live(dir.filePath(QStringLiteral("live.bin")));
    ASSERT_TRUE(live.open() && live.write("still arriving"));
    // A user's file that merely looks alike is not ours to remove.
    testsupport::WriteFile(dir.filePath(QStringLiteral(".notes.part")), "mine");
    EXPECT_EQ(AtomicFile::RemoveLeftovers(dir.path()), 1);
    EXPECT_FALSE(entries(dir.path()).contains(leftover));
    ASSERT_TRUE(live.commit());
    EXPECT_EQ(entries(dir.path()), (QStringList{QStringLiteral(".notes.part"), QStringLiteral("live.bin")}));
}
