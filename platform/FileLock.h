#pragma once

// An exclusive lock on a file, held while this object holds it. The lock is
// taken on the object's own opening of the file (flock), so a second taker
// is refused whether it is another program or another window of this one,
// and the kernel lets go of it when the holder ends, a kill included: a lock
// never outlives its holder. The file is created (0600) when absent and
// never removed; its content is not used.

#include "Export.h"

#include <QString>

class ORV_PLATFORM_API FileLock {
public:
    FileLock() = default;
    ~FileLock();  // releases the lock
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;

    // Takes the lock without waiting. False when another holds it (error()
    // EWOULDBLOCK) or the file cannot be opened (error() the errno).
    bool tryLock(const QString& path);
    bool held() const { return m_fd >= 0; }
    // errno of the last tryLock that failed, 0 after one that took the lock.
    int error() const { return m_errno; }
    void release();

private:
    int m_fd = -1;
    int m_errno = 0;
};
