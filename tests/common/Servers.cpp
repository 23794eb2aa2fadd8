/*
 * Runs real POP3, SMTP and FTP servers and an X display as child processes of a test, and hides
 * their start-up, readiness checks and shutdown from it. Each protocol server builds its command
 * line from a port it is handed and passes it to one shared process holder, which picks the port,
 * waits for a ready line, then for the expected greeting, and starts over on another port if the
 * first was lost. The X display does its own simpler start, since it picks its own number. Waiting
 * is mostly done in nested event loops, so the caller's timers and sockets go on working
 * meanwhile. After a constructor, check ok() before use; tests and servers exchange data through
 * files in a temporary folder, which must outlive the process.
 */
#include "Servers.h"
#include "TestSupport.h"

#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QHostAddress>
#include <QProcess>
#include <QRandomGenerator>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <cerrno>
#include <grp.h>
#include <pwd.h>
#include <signal.h>
#include <sys/prctl.h>
#include <unistd.h>

namespace testsupport {

namespace {

constexpr int kStartLimitMs = 20000;  // a server that takes longer is broken, not slow
constexpr int kStopLimitMs = 5000;    // SIGTERM, then SIGKILL
// Probing a port and starting a server on it are separate steps, so another process can take the
// port in between; start() then tries again with a new one.
constexpr int kPortAttempts = 5;

QString serverScript(const char* name) {
    return QStringLiteral(ORV_SOURCE_DIR "/tests/servers/") + QLatin1String(name);
}

// Runs a nested event loop until `done()` holds or `ms` pass; checks every few milliseconds.
bool loopUntil(const std::function<bool()>& done, int ms) {
    // A condition that already holds returns here without any event being processed.
    if (done()) return true;
    // Events of the caller are delivered while this loop runs, so its slots can run in the middle
    // of a wait.
    QEventLoop loop;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (done()) loop.quit();
    });
    QTimer deadline;
    deadline.setSingleShot(true);
    QObject::connect(&deadline, &QTimer::timeout, &loop, &QEventLoop::quit);
    poll.start(5);
    deadline.start(ms);
    loop.exec();
    // Asked once more, so a condition that came true just as the deadline fired counts as success.
    // `done` is therefore called many times and must bear that, as the callers that append output
    // in it do.
    return done();
}

// A port in 20000..31999 (below the system's range for outgoing connections)
// that nothing listens on right now.
quint16 freeHighPort() {
    for (int i = 0; i < 200; ++i) {
        // The upper bound is exclusive, so 31999 is the highest port picked.
        const auto port = static_cast<quint16>(QRandomGenerator::global()->bounded(20000, 32000));
        QTcpServer probe;
        // The probe stops listening when it goes out of scope, which leaves the port free for the
        // server but also for anyone else until the server binds it.
        if (probe.listen(QHostAddress::LocalHost, port)) return port;
    }
    return 0;
}

// None covers a refused connection, a timeout and a close before a whole line, all of which may
// pass as a server starts, so the caller polls on. Other means something else answers on the port,
// which ends the attempt.
enum class Greeting { Matched, Other, None };

// Connects to the port and reads the first line; waits on the socket's signals.
Greeting greets(quint16 port, const QByteArray& prefix, int ms) {
    QTcpSocket socket;
    QEventLoop loop;
    // An error may be signalled during connectToHost(), before exec() runs, and quitting a loop
    // that has not started has no effect. The flag keeps exec() from being entered in that case.
    bool finished = false;
    auto quit = [&] {
        finished = true;
        loop.quit();
    };
    QObject::connect(&socket, &QTcpSocket::readyRead, &loop, [&] {
        // A greeting may arrive in pieces, so the wait goes on until a line end is there.
        if (socket.canReadLine()) quit();
    });
    QObject::connect(&socket, &QTcpSocket::errorOccurred, &loop, quit);
    QObject::connect(&socket, &QTcpSocket::disconnected, &loop, quit);
    QTimer deadline;
    deadline.setSingleShot(true);
    QObject::connect(&deadline, &QTimer::timeout, &loop, quit);
    deadline.start(ms);
    socket.connectToHost(QHostAddress::LocalHost, port);
    if (!finished) loop.exec();
    // The buffer decides, not the signal that ended the wait: a server that greets and closes at
    // once still has its line read.
    if (!socket.canReadLine()) return Greeting::None;
    const Greeting result = socket.readLine().startsWith(prefix) ? Greeting::Matched : Greeting::Other;
    socket.abort();
    return result;
}

// Servers die with the test program, whatever ends it.
void dieWithParent() { ::prctl(PR_SET_PDEATHSIG, SIGKILL); }

// Returns the last `lines` lines: of 30 lines with the default 12, mid(18) drops the first 18.
// Trimming first keeps a trailing line end from counting as a line.
QString tail(const QByteArray& text, int lines = 12) {
    QList<QByteArray> all = text.trimmed().split('\n');
    if (all.size() > lines) all = all.mid(all.size() - lines);
    return QString::fromLocal8Bit(all.join('\n'));
}

// Returns false when the user or group does not exist or the change is refused, as it is for a
// process without the privilege to give files away.
bool chownNobody(const QString& path) {
    const passwd* user = ::getpwnam("nobody");
    const group* grp = ::getgrnam("nogroup");
    if (!user || !grp) return false;
    return ::chown(QFile::encodeName(path).constData(), user->pw_uid, grp->gr_gid) == 0;
}

}  // namespace

namespace detail {

// The constructor and destructor are defined here because the header only declares QProcess, and
// unique_ptr needs the complete type to delete it.
ServerProcess::ServerProcess() = default;
ServerProcess::~ServerProcess() { stop(); }

// A process that is still starting counts as running. QProcess notices an exit while events are
// processed or a wait function runs, so the answer can lag behind until then.
bool ServerProcess::running() const { return m_process && m_process->state() != QProcess::NotRunning; }

// Only a lost port is worth another attempt; other failures would repeat and end the loop at once.
// stop() clears the process and the port but leaves m_error, so the reason for the last failure
// stays readable.
bool ServerProcess::start(const QString& program, const std::function<QStringList(quint16)>& arguments,
                          const QByteArray& readyLine, const QByteArray& greeting) {
    for (int attempt = 0; attempt < kPortAttempts; ++attempt) {
        const quint16 port = freeHighPort();
        if (port == 0) {
            m_error = QStringLiteral("no free port found in 20000-31999");
            return false;
        }
        bool portTaken = false;
        // The arguments are made anew for each attempt because the port is part of them.
        if (startOnce(program, arguments(port), port, readyLine, greeting, portTaken)) return true;
        stop();
        if (!portTaken) return false;
    }
    return false;
}

bool ServerProcess::startOnce(const QString& program, const QStringList& arguments, quint16 port,
                              const QByteArray& readyLine, const QByteArray& greeting, bool& portTaken) {
    m_port = 0;
    m_error.clear();
    m_process = std::make_unique<QProcess>();
    QProcess& p = *m_process;
    p.setProgram(program);
    p.setArguments(arguments);
    // Runs in the child before the program is loaded. Linux sends this signal when the thread that
    // started the child ends, not just the whole process, so start a server from a thread that
    // outlives it.
    p.setChildProcessModifier(dieWithParent);
    p.setStandardInputFile(QProcess::nullDevice());
    p.start();
    QByteArray out;
    QByteArray err;
    const auto collect = [&] {
        out += p.readAllStandardOutput();
        err += p.readAllStandardError();
    };
    // Gathers the last output, writes the error text and decides whether the port was lost. It
    // returns false so that callers can leave with `return failed(...)`.
    const auto failed = [&](const QString& what) {
        collect();
        m_error = QStringLiteral("%1 %2: %3").arg(QFileInfo(program).fileName(), arguments.join(QLatin1Char(' ')), what);
        if (!err.trimmed().isEmpty()) m_error += QLatin1Char('\n') + tail(err);
        // Two signs mark a lost port: a normal exit with status 3, or the system's message in the
        // error output. A crash or a timeout without that message does not lead to another
        // attempt.
        portTaken = p.exitStatus() == QProcess::NormalExit && p.state() == QProcess::NotRunning && p.exitCode() == 3;
        portTaken = portTaken || err.contains("Address already in use");
        return false;
    };
    if (!p.waitForStarted(kStartLimitMs)) return failed(QStringLiteral("cannot start (%1)").arg(p.errorString()));

    QElapsedTimer clock;
    clock.start();
    // Both stages share one budget: 15 s spent on the ready line leave 5 s for the greeting. The
    // floor of 0 keeps a negative time out of the timers.
    const auto remaining = [&] { return static_cast<int>(qMax<qint64>(0, kStartLimitMs - clock.elapsed())); };
    if (!readyLine.isEmpty()) {
        // Output is appended at each check because the ready line may come in pieces; the '\n' in
        // the search keeps an unfinished line from matching.
        loopUntil([&] {
            collect();
            return out.contains(readyLine + '\n') || p.state() == QProcess::NotRunning;
        }, remaining());
        if (!out.contains(readyLine + '\n')) {
            if (p.state() == QProcess::NotRunning)
                return failed(QStringLiteral("ended with status %1 before it was ready").arg(p.exitCode()));
            return failed(QStringLiteral("not ready after %1 ms").arg(kStartLimitMs));
        }
    }
    // The server listens once its port greets; until then, poll.
    while (true) {
        if (p.state() == QProcess::NotRunning)
            return failed(QStringLiteral("ended with status %1 before port %2 answered").arg(p.exitCode()).arg(port));
        // Each try gets between 1 and 2000 ms: with 300 ms left it gets 300, and with none left 1,
        // so the port is tried one last time before the wait is given up.
        const Greeting g = greets(port, greeting, qMin(2000, qMax(1, remaining())));
        // If the process has ended, a matching greeting came from another server on that port. The
        // loop then goes round and the check at its top reports the exit.
        if (g == Greeting::Matched && p.state() != QProcess::NotRunning) break;
        if (g == Greeting::Other) {
            // Set by hand because failed() judges by exit status and error output, and here the
            // process may still be running.
            portTaken = true;
            m_error = QStringLiteral("port %1 greets with something else").arg(port);
            return false;
        }
        if (remaining() == 0) return failed(QStringLiteral("port %1 did not answer within %2 ms").arg(port).arg(kStartLimitMs));
        // A refused connection returns at once, so this pause keeps the loop from spinning; it
        // also lets QProcess notice an exit.
        loopUntil([] { return false; }, 20);
    }
    // Keep the pipes drained while the server runs.
    QObject::connect(&p, &QProcess::readyReadStandardOutput, &p, [&p] { p.readAllStandardOutput(); });
    // Connected only after the start has succeeded; until then collect() needs the error output
    // for its message.
    QObject::connect(&p, &QProcess::readyReadStandardError, &p, [&p] {
        const QByteArray text = p.readAllStandardError();
        if (!text.trimmed().isEmpty()) qInfo().noquote() << QFileInfo(p.program()).fileName() << ":" << text.trimmed();
    });
    // Set last, so port() is 0 unless a start got all the way through.
    m_port = port;
    return true;
}

// Can be called repeatedly: without a process it returns at once. The error text is kept.
void ServerProcess::stop() {
    if (!m_process) return;
    QProcess& p = *m_process;
    p.disconnect();
    if (p.state() != QProcess::NotRunning) {
        const qint64 pid = p.processId();
        // The check matters because kill() with pid 0 would signal the test's whole process group.
        if (pid > 0) ::kill(static_cast<pid_t>(pid), SIGTERM);
        // Waits in an event loop so that QProcess sees the exit and updates its state.
        if (!loopUntil([&] { return p.state() == QProcess::NotRunning; }, kStopLimitMs)) {
            p.kill();
            p.waitForFinished(kStopLimitMs);
        }
    }
    m_process.reset();
    m_port = 0;
}

void ServerProcess::kill() {
    if (!m_process || m_process->state() == QProcess::NotRunning) return;
    // The descendants by their parent ids, stopped first so that none starts another.
    std::vector<pid_t> family{static_cast<pid_t>(m_process->processId())};
    // Walks the process tree while the list grows: with 100 the parent of 101 and 101 of 102, the
    // first pass adds 101 and the second 102. An index is used because push_back may move the
    // elements and would invalidate an iterator.
    for (size_t i = 0; i < family.size(); ++i) {
        ::kill(family[i], SIGSTOP);
        for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
            bool isPid = false;
            const pid_t pid = entry.toInt(&isPid);
            if (!isPid) continue;
            // "pid (name) state ppid ...": the name may hold blanks, so read after its ')'.
            const QByteArray stat = ReadFile(QStringLiteral("/proc/%1/stat").arg(pid));
            // For "101 (a b) S 100 ..." this leaves "S 100 ...", so field 1 is the parent id 100.
            // The last ')' is sought because a name may contain one itself. An empty text yields a
            // single empty field, which the size check below skips.
            const QList<QByteArray> rest = stat.mid(stat.lastIndexOf(')') + 2).split(' ');
            if (rest.size() > 1 && rest.at(1).toInt() == family[i]) family.push_back(pid);
        }
    }
    // SIGKILL also ends stopped processes, so they need not be continued first.
    for (const pid_t pid : family) ::kill(pid, SIGKILL);
    m_process->waitForFinished(kStopLimitMs);
    stop();
}

}  // namespace detail

// ---- Dovecot POP3 ----

DovecotServer::DovecotServer(const std::vector<std::pair<QString, QString>>& users)
    : m_dir(QStringLiteral("/tmp/orv-dovecot-XXXXXX")) {
    if (!m_dir.isValid()) {
        m_server.setError(QStringLiteral("cannot make a folder under /tmp: ") + m_dir.errorString());
        return;
    }
    const QString root = m_dir.path();
    // The script takes the folder and the port first, then a user and a password in turn for each
    // account.
    m_server.start(serverScript("dovecot-pop3.sh"), [&](quint16 port) {
        QStringList args{root, QString::number(port)};
        for (const auto& [user, password] : users) args << user << password;
        return args;
    }, "STARTING", "+OK");
    // The end of Dovecot's own log is added to the error now, as the folder goes away with this
    // object.
    if (!m_server.running()) {
        const QByteArray log = ReadFile(root + QStringLiteral("/dovecot.log"));
        if (!log.isEmpty()) m_server.setError(m_server.error() + QStringLiteral("\ndovecot.log:\n") + tail(log));
    }
}

// The server must be down before its folder is removed; m_dir is declared first and so destroyed
// last.
DovecotServer::~DovecotServer() { m_server.stop(); }
void DovecotServer::kill() { m_server.kill(); }
bool DovecotServer::ok() const { return m_server.running(); }
QString DovecotServer::error() const { return m_server.error(); }
quint16 DovecotServer::port() const { return m_server.port(); }
QString DovecotServer::mailRoot() const { return m_dir.path() + QStringLiteral("/mail"); }

void DovecotServer::deliver(const QString& user, const QByteArray& message) {
    // Dovecot numbers new messages in the order of the time stamps in their
    // file names, so every delivery gets a later stamp than the one before.
    static qint64 lastStamp = 0;
    qint64 stamp = QDateTime::currentMSecsSinceEpoch() * 1000;
    // The stamp counts microseconds but the clock gives milliseconds, so two deliveries within one
    // millisecond would get the same value; the second takes the last stamp plus one. The stamp is
    // shared by all servers in this process.
    if (stamp <= lastStamp) stamp = lastStamp + 1;
    lastStamp = stamp;
    const QString box = mailRoot() + QLatin1Char('/') + user;
    // The empty entry stands for the mailbox folder itself, which needs the same owner as its
    // subfolders.
    for (const char* sub : {"", "/new", "/cur", "/tmp"}) {
        QDir().mkpath(box + QLatin1String(sub));
        chownNobody(box + QLatin1String(sub));
    }
    // A stamp of 1700000000000045 gives "1700000000.M000045P" and the process id. The padding to
    // six digits keeps the microsecond parts the same width, so they compare in order of time.
    const QString name = QStringLiteral("%1.M%2P%3.orvane")
                             .arg(stamp / 1000000)
                             .arg(stamp % 1000000, 6, 10, QLatin1Char('0'))
                             .arg(::getpid());
    const QString partial = box + QStringLiteral("/tmp/") + name;
    QFile f(partial);
    // A failed open or a short write only logs a warning and leaves the mailbox's new/ untouched.
    if (!f.open(QIODevice::WriteOnly) || f.write(message) != message.size()) {
        qWarning() << "cannot write" << partial;
        return;
    }
    // Closing writes out what QFile still buffers, which has to happen before the rename makes the
    // file visible.
    f.close();
    chownNobody(partial);
    // Dovecot sees the message only once it is whole.
    QFile::rename(partial, box + QStringLiteral("/new/") + name);
}

// ---- SMTP ----

SmtpServer::SmtpServer(const QString& user, const QString& password) {
    if (!m_dir.isValid()) {
        m_server.setError(QStringLiteral("cannot make a temporary folder: ") + m_dir.errorString());
        return;
    }
    m_server.start(QStringLiteral("/usr/bin/python3"), [&](quint16 port) {
        return QStringList{serverScript("smtp-server.py"), m_dir.path(), QString::number(port), user, password};
    }, "READY", "220");
}

SmtpServer::~SmtpServer() { m_server.stop(); }
bool SmtpServer::ok() const { return m_server.running(); }
QString SmtpServer::error() const { return m_server.error(); }
quint16 SmtpServer::port() const { return m_server.port(); }

std::vector<SmtpServer::Received> SmtpServer::received() const {
    std::vector<Received> out;
    // Finished messages only: the server writes each under a hidden name first.
    const QDir messages(m_dir.path() + QStringLiteral("/messages"));
    // Messages are returned in the order of their folder names, sorted as text.
    for (const QString& name : messages.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name)) {
        const QString folder = messages.filePath(name) + QLatin1Char('/');
        Received r;
        r.mailFrom = ReadFile(folder + QStringLiteral("mail-from"));
        // A line end after the last recipient makes split() return an empty piece, which is
        // dropped.
        for (const QByteArray& line : ReadFile(folder + QStringLiteral("rcpt-to")).split('\n'))
            if (!line.isEmpty()) r.rcptTo << line;
        r.data = ReadFile(folder + QStringLiteral("data"));
        out.push_back(std::move(r));
    }
    return out;
}

// ---- FTP ----

FtpServer::FtpServer(const QString& user, const QString& password) : FtpServer(user, password, std::nullopt) {}

// Passing options, even all at their defaults, selects the crafted server; the constructor without
// them passes nullopt and gets the plain one.
FtpServer::FtpServer(const QString& user, const QString& password, const FtpServerOptions& options)
    : FtpServer(user, password, std::optional<FtpServerOptions>(options)) {}

FtpServer::FtpServer(const QString& user, const QString& password, const std::optional<FtpServerOptions>& options) {
    // Clients are served the "home" subfolder, so the log and the listing file beside it do not
    // show up among their files.
    if (!m_dir.isValid() || !QDir(m_dir.path()).mkdir(QStringLiteral("home"))) {
        m_server.setError(QStringLiteral("cannot make a temporary folder: ") + m_dir.errorString());
        return;
    }
    QStringList extra;
    if (options) {
        if (options->craftedListing) {
            // Creates an empty listing file before the server is started with its path.
            setListing(QByteArray());
            extra << QStringLiteral("--listing") << m_dir.path() + QStringLiteral("/listing.bin");
        }
        if (options->listDelaySeconds > 0) extra << QStringLiteral("--list-delay") << QString::number(options->listDelaySeconds);
        if (options->endlessListing) extra << QStringLiteral("--endless");
        if (options->writeLimit > 0) extra << QStringLiteral("--write-limit") << QString::number(options->writeLimit);
        // 0 is a real setting here, a drop before the first byte, so the option is off only when
        // negative. The same goes for cutUploadAfter, while for the delays and the write limit 0
        // means off.
        if (options->dropAfter >= 0) extra << QStringLiteral("--drop-after") << QString::number(options->dropAfter);
        if (!options->sizeReply.isEmpty()) extra << QStringLiteral("--size-reply") << options->sizeReply;
        if (options->sizeSilent) extra << QStringLiteral("--size-silent");
        if (options->rawNames) extra << QStringLiteral("--raw-names");
        if (options->finalDelaySeconds > 0) extra << QStringLiteral("--final-delay") << QString::number(options->finalDelaySeconds);
        if (!options->finalReply.isEmpty()) extra << QStringLiteral("--final-reply") << options->finalReply;
        if (options->cutUploadAfter >= 0) extra << QStringLiteral("--cut-upload") << QString::number(options->cutUploadAfter);
        if (!options->cutUploadReply.isEmpty()) extra << QStringLiteral("--cut-reply") << options->cutUploadReply;
        if (options->cutUploadRemoves) extra << QStringLiteral("--cut-removes");
    }
    const char* script = options ? "crafted-ftp-server.py" : "ftp-server.py";
    m_server.start(QStringLiteral("/usr/bin/python3"), [&](quint16 port) {
        return QStringList{serverScript(script), root(), QString::number(port), user, password,
                           m_dir.path() + QStringLiteral("/ftp.log")} + extra;
    }, "READY", "220");
}

// Replaces the whole file, so nothing of a longer earlier listing remains.
void FtpServer::setListing(const QByteArray& bytes) {
    QFile f(m_dir.path() + QStringLiteral("/listing.bin"));
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate)) f.write(bytes);
}

QByteArray FtpServer::log() const {
    QFile f(m_dir.path() + QStringLiteral("/ftp.log"));
    // A log that does not exist yet reads as empty.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

FtpServer::~FtpServer() { m_server.stop(); }
bool FtpServer::ok() const { return m_server.running(); }
QString FtpServer::error() const { return m_server.error(); }
quint16 FtpServer::port() const { return m_server.port(); }
QString FtpServer::root() const { return m_dir.path() + QStringLiteral("/home"); }

// ---- Xvfb ----

XvfbDisplay::XvfbDisplay(QSize screen) : m_process(std::make_unique<QProcess>()) {
    QProcess& p = *m_process;
    // -displayfd: Xvfb picks a free display itself and writes its number once it accepts clients.
    p.setProgram(QStringLiteral("/usr/bin/Xvfb"));
    // Descriptor 1 is standard output, so the display number arrives through the pipe read below.
    // -noreset keeps the server from resetting when its last client leaves.
    p.setArguments({QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"), QStringLiteral("0"),
                    QStringLiteral("%1x%2x24").arg(screen.width()).arg(screen.height()), QStringLiteral("-nolisten"), QStringLiteral("tcp"),
                    QStringLiteral("-noreset")});
    p.setChildProcessModifier(dieWithParent);
    p.setStandardInputFile(QProcess::nullDevice());
    p.start();
    QByteArray out;
    // Waiting for the line end keeps the first digit of "57" from being taken as the number.
    loopUntil([&] {
        out += p.readAllStandardOutput();
        return out.contains('\n') || p.state() == QProcess::NotRunning;
    }, kStartLimitMs);
    bool number = false;
    const int n = out.trimmed().toInt(&number);
    // On failure m_display stays empty, which makes ok() false; a process that is still alive is
    // ended by the destructor.
    if (p.state() == QProcess::NotRunning || !number) {
        qWarning().noquote() << "Xvfb did not start:" << tail(p.readAllStandardError());
        return;
    }
    m_display = QStringLiteral(":%1").arg(n);
    QObject::connect(&p, &QProcess::readyReadStandardError, &p, [&p] { p.readAllStandardError(); });
}

XvfbDisplay::~XvfbDisplay() {
    QProcess& p = *m_process;
    p.disconnect();
    if (p.state() == QProcess::NotRunning) return;
    p.terminate();
    // As for the other servers, a polite request comes first and a kill follows after 5 s.
    if (!loopUntil([&] { return p.state() == QProcess::NotRunning; }, kStopLimitMs)) {
        p.kill();
        p.waitForFinished(kStopLimitMs);
    }
}

QProcessEnvironment XvfbDisplay::environment() const {
    // Works on a copy, so the test's own environment is unchanged; pass the result to the program
    // that should appear on this display.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    env.insert(QStringLiteral("DISPLAY"), m_display);
    return env;
}

// Both parts are needed: the number stays set even if Xvfb ends later.
bool XvfbDisplay::ok() const { return !m_display.isEmpty() && m_process->state() == QProcess::Running; }
QString XvfbDisplay::display() const { return m_display; }

bool XvfbDisplay::screenshot(const QString& pngPath) const {
    if (!ok()) return false;
    QProcess import;
    import.setChildProcessModifier(dieWithParent);
    import.start(QStringLiteral("/usr/bin/import"),
                 {QStringLiteral("-display"), m_display, QStringLiteral("-window"), QStringLiteral("root"),
                  QStringLiteral("png:") + pngPath});
    if (!loopUntil([&] { return import.state() == QProcess::NotRunning; }, 30000)) {
        import.kill();
        import.waitForFinished();
        return false;
    }
    if (import.exitStatus() != QProcess::NormalExit || import.exitCode() != 0) {
        qWarning().noquote() << "import failed:" << tail(import.readAllStandardError());
        return false;
    }
    // A clean exit is not enough: a missing or empty file has size 0 and counts as failure.
    return QFileInfo(pngPath).size() > 0;
}

}  // namespace testsupport
