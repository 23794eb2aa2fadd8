#pragma once

// A file that is later trusted whole (fetched message content, received
// header files, FTP downloads, saved attachments, the Outbox message and its
// header file) is written here: under a temporary name in its own folder,
// flushed, then renamed onto its final name. A kill, a crash or a full disk
// leaves either the old state or the new one, never a cut file under the
// final name.
//
// The temporary name is "." "orvane-" name "." six random characters ".part":
// hidden, and matched by no listing pattern of the mail folders. While it is
// written the file holds an exclusive lock, so RemoveLeftovers tells the
// leftovers of a run that was killed from a file another writer (this
// process or another) is still filling.
//
// New files are private to the user (0600). A failure keeps the errno of the
// first failing call, so the caller can say what went wrong: no space,
// quota, file too large, an I/O error.

#include "Export.h"

#include <QByteArray>
#include <QString>

class ORV_PLATFORM_API AtomicFile {
public:
    enum class Sync {
        Durable,  // the file's data reach the disk before the rename, the folder after it
        Closed    // closed (which reports a late write failure), not synced: working copies
    };

    explicit AtomicFile(const QString& finalPath);
    ~AtomicFile();  // removes the temporary file unless it was committed
    AtomicFile(const AtomicFile&) = delete;
    AtomicFile& operator=(const AtomicFile&) = delete;

    // Creates the temporary file (0600). False, with error(), when it cannot.
    bool open();
    bool isOpen() const { return m_fd >= 0; }
    // The open descriptor, for writers that take one (the descriptor stays ours).
    int handle() const { return m_fd; }
    // Writes all of data; false (and every later write refused) on the first failure.
    bool write(const char* data, qint64 length);
    bool write(const QByteArray& data) { return write(data.constData(), data.size()); }
    // Bytes written so far.
    qint64 size() const { return m_written; }
    // Notes a failure found by a writer that used handle().
    void fail(int errnum);

    // Flushes, closes and renames the file onto its final name. replace false:
    // never over an entry that exists (then false with error() EEXIST). On
    // failure the temporary file is removed and nothing is under the final name
    // that was not there before.
    bool commit(Sync sync = Sync::Durable, bool replace = true);
    // Removes the temporary file; nothing reaches the final name.
    void discard();

    const QString& finalPath() const { return m_finalPath; }
    const QString& temporaryPath() const { return m_tempPath; }
    // errno of the first failure, 0 when there was none.
    int error() const { return m_errno; }
    // The cause of error() in words.
    QString errorText() const { return CauseText(m_errno); }

    // "No space left on device", "Disk quota exceeded", "File too large",
    // "Input/output error", or the system's text for other numbers.
    static QString CauseText(int errnum);
    // The message a user is shown for a file that could not be written:
    // it names the file's folder and the cause.
    static QString FailureText(const QString& path, int errnum);
    // True for a name (no folder) made by this class for a temporary file.
    static bool IsTemporaryName(QStringView fileName);
    // Removes the temporary files of the folder that no writer holds any more
    // (left by a run that was killed). Returns how many it removed.
    static int RemoveLeftovers(const QString& folder);
    // Writes bytes as a whole file; 0 or the errno of the failure.
    static int WriteWhole(const QString& path, const QByteArray& bytes, Sync sync = Sync::Durable, bool replace = true);

private:
    void closeHandle();

    QString m_finalPath;
    QString m_tempPath;
    int m_fd = -1;
    int m_errno = 0;
    qint64 m_written = 0;
    bool m_committed = false;
};
