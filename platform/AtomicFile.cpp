/*
 * Fills a hidden temporary file in the target's own folder and gives it the final name only in
 * commit. Writing opens the file on demand, and the first failure stays in m_errno, where it
 * blocks later writes and makes commit discard the file. m_tempPath names what discard still has
 * to remove. A mutex-guarded set of live paths, shared by the whole process, and the file lock
 * keep RemoveLeftovers away from files still being filled.
 */
#include "AtomicFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QRandomGenerator>
#include <QSet>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <stdio.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const QString kPrefix = QStringLiteral(".orvane-");
const QString kSuffix = QStringLiteral(".part");
// Room for the final name inside a temporary name: a name may hold 255 bytes.
constexpr qsizetype kStemBytes = 200;
constexpr int kRandomChars = 6;

// Temporary files this process is writing; a clean-up never takes them.
QMutex& liveMutex() {
    static QMutex mutex;
    return mutex;
}
QSet<QString>& liveFiles() {
    static QSet<QString> files;
    return files;
}

QByteArray encoded(const QString& path) { return QFile::encodeName(path); }

QString folderOf(const QString& path) {
    const QString folder = QDir::cleanPath(QFileInfo(path).absolutePath());
    return folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
}

QString randomChars() {
    static const char kChars[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    QString out;
    for (int i = 0; i < kRandomChars; ++i)
        out += QLatin1Char(kChars[QRandomGenerator::global()->bounded(int(sizeof kChars - 1))]);
    return out;
}

void syncFolder(const QString& folder) {
    const int fd = ::open(encoded(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

}  // namespace

AtomicFile::AtomicFile(const QString& finalPath) : m_finalPath(finalPath) {}

AtomicFile::~AtomicFile() {
    if (!m_committed) discard();
}

bool AtomicFile::open() {
    if (m_fd >= 0) return true;
    const QFileInfo target(m_finalPath);
    if (m_finalPath.isEmpty() || target.fileName().isEmpty()) {
        m_errno = ENOENT;
        return false;
    }
    // In bytes the longest name is 8 + 200 + 1 + 6 + 5 = 220, under the limit of 255. A surrogate
    // pair is cut whole, since half of one cannot be encoded.
    QString stem = target.fileName();
    while (encoded(stem).size() > kStemBytes) stem.chop(stem.back().isLowSurrogate() ? 2 : 1);
    const QString folder = folderOf(m_finalPath);
    for (int tries = 0; tries < 100; ++tries) {
        const QString candidate = folder + kPrefix + stem + QLatin1Char('.') + randomChars() + kSuffix;
        // O_EXCL refuses a name that exists, even as a symbolic link, so another writer's file is
        // not opened by mistake; only that case draws new random characters.
        const int fd = ::open(encoded(candidate).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0) {
            if (errno == EEXIST) continue;
            m_errno = errno;
            return false;
        }
        {
            QMutexLocker lock(&liveMutex());
            liveFiles().insert(candidate);
        }
        // Held until the file is renamed or removed: the mark of a live writer.
        ::flock(fd, LOCK_EX | LOCK_NB);
        m_fd = fd;
        m_tempPath = candidate;
        m_errno = 0;
        m_written = 0;
        m_committed = false;
        return true;
    }
    m_errno = EEXIST;
    return false;
}

bool AtomicFile::write(const char* data, qint64 length) {
    // Checked before open, which would reset m_errno and start a new file without the bytes lost
    // earlier.
    if (m_errno != 0) return false;
    if (m_fd < 0 && !open()) return false;
    qint64 done = 0;
    // One call may take only a part: of 10000 bytes it may accept 4096, and the next starts at
    // data + 4096 with 5904 left. A result of 0 ends the loop as a full disk.
    while (done < length) {
        const ssize_t n = ::write(m_fd, data + done, static_cast<size_t>(length - done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            m_errno = n < 0 ? errno : ENOSPC;
            return false;
        }
        done += n;
    }
    m_written += done;
    return true;
}

void AtomicFile::fail(int errnum) {
    // A zero errnum becomes EIO, because commit would take 0 for success.
    if (m_errno == 0) m_errno = errnum != 0 ? errnum : EIO;
}

void AtomicFile::closeHandle() {
    if (m_fd < 0) return;
    // close is not repeated after EINTR: Linux has released the descriptor by then, and its number
    // may already belong to another file.
    if (::close(m_fd) != 0 && m_errno == 0 && errno != EINTR) m_errno = errno;
    m_fd = -1;
}

bool AtomicFile::commit(Sync sync, bool replace) {
    if (m_committed) return true;
    if (m_fd < 0 && m_errno == 0 && !open()) return false;
    if (m_errno == 0 && sync == Sync::Durable && ::fsync(m_fd) != 0) m_errno = errno;
    closeHandle();
    if (m_errno != 0) {
        discard();
        return false;
    }
    const QByteArray from = encoded(m_tempPath);
    const QByteArray to = encoded(m_finalPath);
    // Both names are in one folder, so the move is a single step. RENAME_NOREPLACE makes the
    // existence check part of that step, leaving no gap in which another process could create the
    // name.
    const int moved = replace ? ::rename(from.constData(), to.constData())
                              : ::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE);
    if (moved != 0) {
        // Saved before discard, whose own calls may change errno.
        m_errno = errno;
        discard();
        return false;
    }
    {
        QMutexLocker lock(&liveMutex());
        liveFiles().remove(m_tempPath);
    }
    m_committed = true;
    if (sync == Sync::Durable) syncFolder(folderOf(m_finalPath));
    return true;
}

// Leaves m_errno alone, so error() still tells the cause afterwards. The cleared path makes a
// second call, such as the destructor's, do nothing.
void AtomicFile::discard() {
    closeHandle();
    if (m_tempPath.isEmpty()) return;
    ::unlink(encoded(m_tempPath).constData());
    QMutexLocker lock(&liveMutex());
    liveFiles().remove(m_tempPath);
    m_tempPath.clear();
}

QString AtomicFile::CauseText(int errnum) {
    switch (errnum) {
        case 0: return QString();
        case ENOSPC: return QStringLiteral("No space left on device");
        case EDQUOT: return QStringLiteral("Disk quota exceeded");
        case EFBIG: return QStringLiteral("File too large");
        case EIO: return QStringLiteral("Input/output error");
        case EACCES:
        case EPERM: return QStringLiteral("Permission denied");
        case EROFS: return QStringLiteral("Read-only file system");
        case ENOENT: return QStringLiteral("No such file or directory");
        default: return QString::fromLocal8Bit(::strerror(errnum));
    }
}

QString AtomicFile::FailureText(const QString& path, int errnum) {
    return QStringLiteral("Could not write to the folder '%1': %2").arg(folderOf(path), CauseText(errnum));
}

bool AtomicFile::IsTemporaryName(QStringView fileName) {
    // The shortest accepted name has 21 characters, one more than 8 + 1 + 6 + 5. In
    // ".orvane-a.Ab12Cd.part" the dot tested is at 21 - 5 - 6 - 1 = 9.
    const qsizetype minimum = kPrefix.size() + 1 + kRandomChars + kSuffix.size();
    return fileName.size() > minimum && fileName.startsWith(kPrefix) && fileName.endsWith(kSuffix) &&
           fileName.at(fileName.size() - kSuffix.size() - kRandomChars - 1) == QLatin1Char('.');
}

int AtomicFile::RemoveLeftovers(const QString& folder) {
    if (folder.isEmpty()) return 0;
    const QDir dir(folder);
    const QStringList names =
        dir.entryList({kPrefix + QStringLiteral("*") + kSuffix}, QDir::Files | QDir::Hidden | QDir::System | QDir::NoSymLinks);
    int removed = 0;
    for (const QString& name : names) {
        if (!IsTemporaryName(name)) continue;
        const QString path = dir.absoluteFilePath(name);
        {
            QMutexLocker lock(&liveMutex());
            if (liveFiles().contains(path) || liveFiles().contains(folderOf(path) + name)) continue;
        }
        const QByteArray bytes = encoded(path);
        // O_NONBLOCK keeps a named pipe with a matching name from stalling the open, and
        // O_NOFOLLOW refuses a link put there after the listing.
        const int fd = ::open(bytes.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
        if (fd < 0) continue;
        // A writer still holds its lock: the file is being filled.
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
            // Between the open and the lock a writer may have finished and renamed its file;
            // comparing device and inode numbers shows whether the name still leads to it.
            struct stat held {}, named {};
            // Still the file that was locked under that name.
            if (::fstat(fd, &held) == 0 && ::lstat(bytes.constData(), &named) == 0 && held.st_dev == named.st_dev &&
                held.st_ino == named.st_ino && ::unlink(bytes.constData()) == 0)
                ++removed;
        }
        ::close(fd);
    }
    return removed;
}

int AtomicFile::WriteWhole(const QString& path, const QByteArray& bytes, Sync sync, bool replace) {
    AtomicFile file(path);
    // An early return leaves the clean-up to the destructor. EIO stands in if no errno was kept,
    // so a failure is never reported as 0.
    if (!file.open() || !file.write(bytes) || !file.commit(sync, replace)) return file.error() != 0 ? file.error() : EIO;
    return 0;
}
