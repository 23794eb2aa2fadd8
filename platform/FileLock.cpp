/*
 * The lock lives as long as the descriptor in m_fd, which is stored only once flock succeeds.
 */
#include "FileLock.h"

#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

FileLock::~FileLock() { release(); }

bool FileLock::tryLock(const QString& path) {
    release();
    // O_CLOEXEC keeps programs started from here from inheriting the descriptor and holding the
    // lock.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
        m_errno = errno;
        return false;
    }
    int locked;
    do {
        locked = ::flock(fd, LOCK_EX | LOCK_NB);
    } while (locked != 0 && errno == EINTR);
    if (locked != 0) {
        m_errno = errno;
        ::close(fd);
        return false;
    }
    m_fd = fd;
    m_errno = 0;
    return true;
}

void FileLock::release() {
    if (m_fd < 0) return;
    ::close(m_fd);
    m_fd = -1;
}
