#pragma once

// Holds a child program at the entry of each system call of its main thread
// that changes one of some folders: a file opened for writing or created, a
// write, a sync, a change of mode, a rename, a link or a removal. A test lets
// it run from one such call to the next and kills it (SIGKILL) while it is
// held, so the kill falls exactly between two steps of a write, where the
// window is otherwise microseconds wide. The child's other threads run free.

#include <QString>
#include <QStringList>

#include <chrono>
#include <sys/types.h>

namespace testsupport {

class FolderCallStops {
public:
    // Seizes the main thread of pid (a child of this process).
    FolderCallStops(pid_t pid, const QStringList& folders);
    ~FolderCallStops();  // a child still alive runs on, untraced
    FolderCallStops(const FolderCallStops&) = delete;
    FolderCallStops& operator=(const FolderCallStops&) = delete;

    bool ok() const { return m_attached; }
    // Runs the child to the entry of its next call that changes a folder
    // and holds it there: the call's name and the paths it names ("unlink
    // /f/x"). "" when the child ended first or the time ran out.
    QString next(std::chrono::milliseconds timeout = std::chrono::seconds(60));
    // Kills the child where it is held.
    void kill();

private:
    // Waits for the child's next stop; false when it ended or the time ran out.
    bool stopped(int& status, std::chrono::steady_clock::time_point until);
    QString change();

    pid_t m_pid;
    QStringList m_folders;
    bool m_attached = false;
    bool m_held = false;
};

// What a program run by RunKilledAtCall did: the calls that changed a
// folder, up to the one it was killed at, and what it printed.
struct KilledRun {
    QStringList calls;
    QByteArray output;
    bool ended = false;  // it ended (killed or not) within the time
};

// Starts program (offscreen) and, while it runs, kills it at the entry of its
// step-th call that changes one of folders; with step 0 it runs to its end.
KilledRun RunKilledAtCall(const QString& program, const QStringList& arguments, const QStringList& folders, int step);

}  // namespace testsupport
