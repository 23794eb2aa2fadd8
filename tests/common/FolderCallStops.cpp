/*
 * Follows a child process with Linux ptrace and halts it just before each listed file-changing
 * system call that names a path in given folders, so that it can be killed at a chosen one.
 * RunKilledAtCall starts the program and asks next() for one call after another; next() lets the
 * child run, stopped() waits for its next halt and change() decides whether the call counts. Two
 * flags carry the state: m_attached while the child is traced, m_held while it stands still and
 * must be let go before anything more can happen. Ptrace binds a tracee to one thread, so all
 * calls on an object must come from the thread that made it.
 */
#include "FolderCallStops.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/ptrace.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace testsupport {

namespace {

QString linkTarget(const QString& link) {
    char buffer[4096];
    // readlink writes no terminating NUL, so the length it returns is what bounds the text. A
    // failed or empty read gives an empty string.
    const ssize_t n = ::readlink(QFile::encodeName(link).constData(), buffer, sizeof buffer - 1);
    return n > 0 ? QFile::decodeName(QByteArray(buffer, n)) : QString();
}

// A text of the child's memory, up to its NUL.
QString childText(pid_t pid, quint64 address) {
    QFile mem(QStringLiteral("/proc/%1/mem").arg(pid));
    if (!mem.open(QIODevice::ReadOnly) || !mem.seek(static_cast<qint64>(address))) return QString();
    // A path longer than 4096 bytes is cut, and one ending sooner is trimmed at its NUL.
    // Unreadable memory gives an empty text, which matches no folder.
    QByteArray bytes = mem.read(4096);
    const qsizetype end = bytes.indexOf('\0');
    if (end >= 0) bytes.truncate(end);
    return QFile::decodeName(bytes);
}

// A descriptor of a pipe or socket gives a text such as "pipe:[123]", which lies in no folder and
// so drops out later.
QString fdPath(pid_t pid, qint64 fd) { return linkTarget(QStringLiteral("/proc/%1/fd/%2").arg(pid).arg(fd)); }

// A path as a call names it: absolute, or against a folder's descriptor or the working folder.
QString pathAt(pid_t pid, qint64 dirfd, quint64 address) {
    const QString path = childText(pid, address);
    if (path.startsWith(QLatin1Char('/')) || path.isEmpty()) return path;
    // The argument arrives in a 64-bit register, where AT_FDCWD (-100) may stand as 4294967196;
    // cut to int it is -100 again. With the working folder /tmp/x, "a.txt" becomes /tmp/x/a.txt.
    const QString base = static_cast<int>(dirfd) == AT_FDCWD ? linkTarget(QStringLiteral("/proc/%1/cwd").arg(pid))
                                                              : fdPath(pid, dirfd);
    return base + QLatin1Char('/') + path;
}

}  // namespace

FolderCallStops::FolderCallStops(pid_t pid, const QStringList& folders) : m_pid(pid) {
    for (const QString& f : folders) {
        const QFileInfo info(f);
        // The links under /proc give resolved paths, so the folders must be resolved too. A folder
        // that does not exist yet has no canonical path and is only made absolute. The slash at
        // the end keeps /tmp/a from matching /tmp/ab/file.
        const QString real = info.canonicalFilePath();
        m_folders << (real.isEmpty() ? QDir::cleanPath(info.absoluteFilePath()) : real) + QLatin1Char('/');
    }
    // Seizing attaches without stopping the child, hence the interrupt below. The option marks
    // system call stops so that they differ from a real SIGTRAP. If attaching fails, m_attached
    // stays false and next() returns an empty string at once.
    if (::ptrace(PTRACE_SEIZE, pid, nullptr, PTRACE_O_TRACESYSGOOD) != 0) return;
    m_attached = true;
    ::ptrace(PTRACE_INTERRUPT, pid, nullptr, nullptr);
    int status = 0;
    // If the stop does not come in time, m_held stays false and next() begins by waiting for it
    // instead of resuming.
    m_held = stopped(status, std::chrono::steady_clock::now() + std::chrono::seconds(10));
}

FolderCallStops::~FolderCallStops() {
    if (!m_attached) return;
    if (m_held) {
        ::ptrace(PTRACE_DETACH, m_pid, nullptr, nullptr);
        return;
    }
    // A running tracee is stopped first: only a stopped one can be let go.
    if (::ptrace(PTRACE_INTERRUPT, m_pid, nullptr, nullptr) != 0) return;
    int status = 0;
    if (stopped(status, std::chrono::steady_clock::now() + std::chrono::seconds(10)))
        ::ptrace(PTRACE_DETACH, m_pid, nullptr, nullptr);
}

bool FolderCallStops::stopped(int& status, std::chrono::steady_clock::time_point until) {
    for (;;) {
        // Looked at first without taking it: an end is the child's parent's to collect.
        siginfo_t info{};
        // With WNOHANG and nothing to report, the call succeeds and leaves si_pid at 0, which is
        // why info is cleared first.
        if (::waitid(P_PID, static_cast<id_t>(m_pid), &info, WEXITED | WSTOPPED | WNOHANG | WNOWAIT) != 0) return false;
        if (info.si_pid == m_pid) {
            if (info.si_code == CLD_EXITED || info.si_code == CLD_KILLED || info.si_code == CLD_DUMPED) return false;
            // Only a stop is taken here. An end returns false above with its status still waiting,
            // so that QProcess can collect it.
            if (::waitpid(m_pid, &status, WNOHANG) == m_pid && WIFSTOPPED(status)) return true;
        }
        if (std::chrono::steady_clock::now() > until) return false;
        // Polling, because a blocking wait would have no time limit.
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
}

QString FolderCallStops::next(std::chrono::milliseconds timeout) {
    if (!m_attached) return QString();
    // One deadline for the whole call: stops at calls of no interest use up the same time.
    const auto until = std::chrono::steady_clock::now() + timeout;
    int signal = 0;
    for (;;) {
        if (m_held) {
            // Runs the child to its next system call entry or exit, handing over a signal kept
            // from the last stop. It fails when the child is gone.
            if (::ptrace(PTRACE_SYSCALL, m_pid, nullptr, signal) != 0) return QString();
            m_held = false;
        }
        signal = 0;
        int status = 0;
        if (!stopped(status, until)) return QString();
        m_held = true;
        // A system call stop shows as SIGTRAP with bit 0x80, that is 5 + 128 = 133. Bits from 16
        // up name a ptrace event, such as the stop after an interrupt; those carry no signal to
        // pass on.
        const int stop = WSTOPSIG(status);
        if (stop == (SIGTRAP | 0x80)) {
            // On return the child is still held before the call, which has not been carried out.
            // The following next() lets it go ahead.
            const QString call = change();
            if (!call.isEmpty()) return call;
        } else if ((status >> 16) == 0) {
            // A signal for the child: it gets it when let go.
            signal = stop;
        }
    }
}

QString FolderCallStops::change() {
    __ptrace_syscall_info call{};
    // A call stops the child on entry and again on exit; only the entry counts, so each call is
    // reported once and before it takes effect.
    if (::ptrace(PTRACE_GET_SYSCALL_INFO, m_pid, sizeof call, &call) <= 0 || call.op != PTRACE_SYSCALL_INFO_ENTRY)
        return QString();
    const auto& a = call.entry.args;
    // O_RDONLY has no bit of its own, so a plain read matches none of these. Opening for reading
    // with O_CREAT or O_TRUNC does count, as it can change the folder.
    const auto writing = [](quint64 flags) { return (flags & (O_WRONLY | O_RDWR | O_CREAT | O_TRUNC)) != 0; };
    QString name;
    QStringList paths;
    switch (call.entry.nr) {
        case SYS_open: if (writing(a[1])) { name = QStringLiteral("open"); paths << pathAt(m_pid, AT_FDCWD, a[0]); } break;
        case SYS_openat: if (writing(a[2])) { name = QStringLiteral("openat"); paths << pathAt(m_pid, qint64(a[0]), a[1]); } break;
        case SYS_creat: name = QStringLiteral("creat"); paths << pathAt(m_pid, AT_FDCWD, a[0]); break;
        case SYS_write: name = QStringLiteral("write"); paths << fdPath(m_pid, qint64(a[0])); break;
        case SYS_pwrite64: name = QStringLiteral("pwrite64"); paths << fdPath(m_pid, qint64(a[0])); break;
        case SYS_writev: name = QStringLiteral("writev"); paths << fdPath(m_pid, qint64(a[0])); break;
        case SYS_pwritev: name = QStringLiteral("pwritev"); paths << fdPath(m_pid, qint64(a[0])); break;
        case SYS_fsync: name = QStringLiteral("fsync"); paths << fdPath(m_pid, qint64(a[0])); break;
        case SYS_fdatasync: name = QStringLiteral("fdatasync"); paths << fdPath(m_pid, qint64(a[0])); break;
        case SYS_ftruncate: name = QStringLiteral("ftruncate"); paths << fdPath(m_pid, qint64(a[0])); break;
        case SYS_fallocate: name = QStringLiteral("fallocate"); paths << fdPath(m_pid, qint64(a[0])); break;
        case SYS_fchmod: name = QStringLiteral("fchmod"); paths << fdPath(m_pid, qint64(a[0])); break;
        case SYS_chmod: name = QStringLiteral("chmod"); paths << pathAt(m_pid, AT_FDCWD, a[0]); break;
        case SYS_fchmodat: name = QStringLiteral("fchmodat"); paths << pathAt(m_pid, qint64(a[0]), a[1]); break;
        case SYS_unlink: name = QStringLiteral("unlink"); paths << pathAt(m_pid, AT_FDCWD, a[0]); break;
        case SYS_unlinkat: name = QStringLiteral("unlinkat"); paths << pathAt(m_pid, qint64(a[0]), a[1]); break;
        // Calls with two names give both, source first, so that a move into or out of a folder is
        // seen as well.
        case SYS_rename:
            name = QStringLiteral("rename");
            paths << pathAt(m_pid, AT_FDCWD, a[0]) << pathAt(m_pid, AT_FDCWD, a[1]);
            break;
        case SYS_renameat:
        // The newer call has the same first four arguments and is reported under the older name.
        case SYS_renameat2:
            name = QStringLiteral("renameat");
            paths << pathAt(m_pid, qint64(a[0]), a[1]) << pathAt(m_pid, qint64(a[2]), a[3]);
            break;
        case SYS_link:
            name = QStringLiteral("link");
            paths << pathAt(m_pid, AT_FDCWD, a[0]) << pathAt(m_pid, AT_FDCWD, a[1]);
            break;
        case SYS_linkat:
            name = QStringLiteral("linkat");
            paths << pathAt(m_pid, qint64(a[0]), a[1]) << pathAt(m_pid, qint64(a[2]), a[3]);
            break;
        // Calls not listed run on unreported. Adding one here shifts the step numbers of runs that
        // make it.
        default: return QString();
    }
    const auto inFolders = [&](const QString& path) {
        return std::any_of(m_folders.cbegin(), m_folders.cend(), [&](const QString& f) { return path.startsWith(f); });
    };
    // One path inside is enough: a rename from /tmp/new to a watched folder counts.
    if (!std::any_of(paths.cbegin(), paths.cend(), inFolders)) return QString();
    return name + QLatin1Char(' ') + paths.join(QLatin1Char(' '));
}

// Killed while held at the entry, the child does not carry out that call. Clearing the flags keeps
// the destructor from detaching a process that is ending; its status is left to the parent.
void FolderCallStops::kill() {
    ::kill(m_pid, SIGKILL);
    m_attached = false;
    m_held = false;
}

// Steps count from 1. With step 3 the first two calls take effect and the third is listed but not
// carried out. Step 0, or one past the last call, lets the program run to its end, which gives the
// full list.
KilledRun RunKilledAtCall(const QString& program, const QStringList& arguments, const QStringList& folders, int step) {
    KilledRun run;
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    child.setProcessEnvironment(env);
    child.start(program, arguments);
    if (!child.waitForStarted()) return run;
    {
        // The inner block matters: the destructor must let a child that is still traced go before
        // the wait below, or it would halt at its next stop with nobody to resume it.
        FolderCallStops stops(static_cast<pid_t>(child.processId()), folders);
        for (QString call = stops.next(); !call.isEmpty(); call = stops.next()) {
            run.calls << call;
            if (run.calls.size() == step) {
                stops.kill();
                break;
            }
        }
    }
    // A killed child counts as ended too; false means that it was still running after a minute.
    run.ended = child.waitForFinished(60000);
    run.output = child.readAllStandardOutput();
    return run;
}

}  // namespace testsupport
