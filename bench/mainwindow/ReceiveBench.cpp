// The main window's receive, against a real Dovecot on loopback:
//
//   headers  2,000 new headers received by the real window (offscreen) beside
//            Python's poplib sending the same UIDL, LIST and TOP per message
//            and writing the same header files (prefix, block, CR LF "Size: "
//            estimate; written beside the final name, renamed, one sync at the
//            end). Three rounds, the side that goes first alternating, each
//            side on a mailbox filled for it alone (so that neither finds the
//            server's index of the mailbox built by the other) and written out
//            to disk before either starts. Ratio poplib /
//            ours; goal >= 1.0.
//   linear   the same, and in each round also the window's receive of 20,000
//            headers (a mailbox of its own); then poplib's once. The receive
//            grows linearly: the best 20,000 costs at most 11 times the best
//            2,000. Best against best, each timed in the same rounds: the
//            machine's pace drifts over minutes, and one 20,000 against the
//            best of three 2,000 measured the drift as much as the growth.
//   idle     CPU time over wall time while a receive waits 10 s for a TOP
//            reply that never comes; goal < 2 % of one core.
//   memory   the receive in a child process over 2,000 and 10,000 messages,
//            all new, then all stored: the peak RSS rise over the RSS before
//            the run. Goal: flat when all are stored; for new headers no more
//            than the rows' own cost.
//
//   receive_bench [--short] [headers|linear|idle|memory]   (linear: the 2,000 rounds and 20,000)
//
// A short run receives 50 and 200 headers in one round and waits 2 s.

#include "BenchSupport.h"
#include "DialUpConnection.h"
#include "FileSystemAccess.h"
#include "ListView.h"
#include "ProgramFolder.h"
#include "Runtime.h"
#include "Servers.h"
#include "UtilsMdl.h"
#include "fMail.h"
#include "mMail.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>
#include <sys/resource.h>
#include <unistd.h>

// The window's receive, reached as its tests reach it.
struct fMailTestAccess {
    static void Receive(fMail& w) { w.EMailMessagesReceive(); }
};

namespace {

const QString kPassword = QStringLiteral("bench pass");

double cpuSeconds() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_utime.tv_sec + u.ru_stime.tv_sec + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

qint64 statusKb(const char* field) {
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly)) return -1;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith(field)) return line.mid(qstrlen(field)).trimmed().split(' ').value(0).toLongLong();
    return -1;
}

QByteArray message(int n) {
    return "From: sender" + QByteArray::number(n) + "@example.test\r\nTo: bench@example.test\r\nSubject: Message " +
           QByteArray::number(n) + "\r\nDate: Thu, 17 Dec 2026 " + QByteArray::number(10 + n / 3600 % 10) + ':' +
           QByteArray::number(n / 60 % 60).rightJustified(2, '0') + ':' + QByteArray::number(n % 60).rightJustified(2, '0') +
           " +0000\r\nMessage-ID: <" + QByteArray::number(n) + "@example.test>\r\n\r\nBody " + QByteArray::number(n) + "\r\n";
}

// A program folder with the shipped toolbar layouts and empty mail folders.
struct Program {
    bench::ProgramFolder folder;
    Program(const QString& server, const QString& user) {
        mMail::EmailAddress = QStringLiteral("bench@example.test");
        mMail::MailServerAddres = server;
        mMail::MailUserName = user;
        mMail::MailUserPassword = kPassword;
        mMail::TimeOutMails = bench::Sized(10, 2);
        mMail::CheckMailInterval = 0;
        mMail::DownloadMessageType = 2;
        UtilsMdl::gSilent = true;
        mMail::gDialUp = std::make_unique<DialUpConnection>();
        mMail::gFileSystem = std::make_unique<FileSystemAccess>();
    }
};

fMail* openWindow() {
    fMail::MainWindowShow();
    return fMail::Existing();
}

double timedReceive(fMail* w) {
    QElapsedTimer clock;
    clock.start();
    fMailTestAccess::Receive(*w);
    return clock.nsecsElapsed() / 1e9;
}

// The child of the memory measurement: one receive, all new then all stored.
int memoryChild(quint16 port, const QString& user) {
    Program program(QStringLiteral("127.0.0.1:%1").arg(port), user);
    fMail* w = openWindow();
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    const auto resetPeak = [&] {
        if (clear.open(QIODevice::WriteOnly)) {
            clear.write("5");
            clear.close();
        }
    };
    resetPeak();
    qint64 before = statusKb("VmRSS:");
    fMailTestAccess::Receive(*w);
    const qint64 riseNew = statusKb("VmHWM:") - before;
    const int rows = w->ListViewMessages->Count();
    resetPeak();
    before = statusKb("VmRSS:");
    fMailTestAccess::Receive(*w);
    const qint64 riseStored = statusKb("VmHWM:") - before;
    // What listing that Inbox costs: the rows' own share.
    resetPeak();
    before = statusKb("VmRSS:");
    w->EMailFolderView(QStringLiteral("INBOX"));
    const qint64 riseListing = statusKb("VmHWM:") - before;
    std::printf("%lld %lld %lld %d\n", static_cast<long long>(riseNew), static_cast<long long>(riseStored),
                static_cast<long long>(riseListing), rows);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    bench::ShortRunTake(argc, argv);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (argc == 4 && QByteArray(argv[1]) == "memory-child")
        return memoryChild(static_cast<quint16>(QByteArray(argv[2]).toUInt()), QString::fromLocal8Bit(argv[3]));

    const QString only = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
    const auto runs = [&](const char* name) { return only.isEmpty() || only == QLatin1String(name); };
    bool ok = true;

    const int kRounds = bench::Sized(3, 1);
    std::vector<std::pair<QString, QString>> users{{QStringLiteral("m2000"), kPassword},
                                                   {QStringLiteral("m10000"), kPassword}};
    for (int round = 0; round < kRounds; ++round)
        for (const char* side : {"o", "p"}) users.emplace_back(QStringLiteral("h2000%1%2").arg(QLatin1String(side)).arg(round), kPassword);
    for (int round = 0; round < kRounds; ++round) users.emplace_back(QStringLiteral("h20000o%1").arg(round), kPassword);
    users.emplace_back(QStringLiteral("h20000p"), kPassword);
    testsupport::DovecotServer server(users);
    if (!server.ok()) {
        std::fprintf(stderr, "Dovecot did not start: %s\n", qPrintable(server.error()));
        return 1;
    }
    const QString address = QStringLiteral("127.0.0.1:%1").arg(server.port());

    if (runs("headers") || runs("linear")) {
        // One side's receive of a mailbox filled for it: seconds, -1 on failure.
        const auto ours = [&](const QString& user, int count) {
            Program program(address, user);
            fMail* w = openWindow();
            const double seconds = timedReceive(w);
            const int stored = QDir(mMail::InboxFolder).entryList({QStringLiteral("INBX_H_*.822")}, QDir::Files).size();
            const int rows = w->ListViewMessages->Count();
            w->close();
            for (int i = 0; i < 5; ++i) {
                QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
                QCoreApplication::processEvents();
            }
            if (stored != count || rows != count) {
                std::fprintf(stderr, "%s: %d files, %d rows of %d\n", qPrintable(user), stored, rows, count);
                return -1.0;
            }
            return seconds;
        };
        const auto poplib = [&](const QString& user, int count) {
            QTemporaryDir pyFolder;
            const QString script = QStringLiteral(
                "import os, poplib, sys, time\n"
                "port, password, count, folder, user = int(sys.argv[1]), sys.argv[2], int(sys.argv[3]), sys.argv[4], sys.argv[5]\n"
                "t = time.perf_counter()\n"
                "p = poplib.POP3('127.0.0.1', port)\n"
                "p.user(user); p.pass_(password)\n"
                "for n in range(1, count + 1):\n"
                "    p.uidl(n); size = int(p.list(n).split()[2]); lines = p.top(n, 0)[1]\n"
                "    block = b'\\r\\n'.join(lines).rstrip(b'\\r\\n')\n"
                "    text = block + b'\\r\\nSize: ' + str(int(round((size + 1023) // 1024 * 1.009 * 1000))).encode()\n"
                "    data = bytes([8, 0, min(len(text), 65535) & 255, min(len(text), 65535) >> 8]) + text\n"
                "    name = os.path.join(folder, 'INBX_H_%s_%d.822' % (user, n))\n"
                "    with open(name + '.part', 'wb') as f: f.write(data)\n"
                "    os.chmod(name + '.part', 0o444); os.rename(name + '.part', name)\n"
                "p.quit()\n"
                "fd = os.open(folder, os.O_RDONLY); os.fsync(fd); os.close(fd); os.sync()\n"
                "print(time.perf_counter() - t)\n");
            QProcess py;
            py.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), script, QString::number(server.port()),
                                                          kPassword, QString::number(count), pyFolder.path(), user});
            if (py.waitForFinished(1800000) && py.exitCode() == 0) return py.readAllStandardOutput().trimmed().toDouble();
            std::fprintf(stderr, "%s\n", py.readAllStandardError().constData());
            return -1.0;
        };
        // The delivered mail is on disk before either side starts: whichever
        // went first would otherwise pay for writing out both mailboxes.
        const auto fill = [&](const QString& user, int count) {
            for (int n = 1; n <= count; ++n) server.deliver(user, message(n));
            ::sync();
        };

        const int kCount = bench::Sized(2000, 50);
        const int kLarge = bench::Sized(20000, 200);
        const bool linear = runs("linear");
        double best = 0;
        double worst = 1e9;
        double oursBest = 1e9;
        double poplibBest = 1e9;
        double largeBest = 1e9;
        QStringList largeTimes;
        for (int round = 0; round < kRounds; ++round) {
            const QString mine = QStringLiteral("h2000o%1").arg(round);
            const QString theirs = QStringLiteral("h2000p%1").arg(round);
            fill(mine, kCount);
            fill(theirs, kCount);
            double o = 0;
            double p = 0;
            if (round % 2 == 0) {
                o = ours(mine, kCount);
                p = poplib(theirs, kCount);
            } else {
                p = poplib(theirs, kCount);
                o = ours(mine, kCount);
            }
            std::printf("headers %-5d round %d (%s first)  ours %.3f s  poplib %.3f s   ratio poplib/ours %.2f (goal >= 1.0)\n",
                        kCount, round + 1, round % 2 == 0 ? "ours" : "poplib", o, p, p / o);
            std::fflush(stdout);
            ok = ok && o > 0 && p > 0;
            if (o > 0 && p > 0) {
                best = std::max(best, p / o);
                worst = std::min(worst, p / o);
                oursBest = std::min(oursBest, o);
                poplibBest = std::min(poplibBest, p);
            }
            if (linear) {
                const QString large = QStringLiteral("h20000o%1").arg(round);
                fill(large, kLarge);
                const double l = ours(large, kLarge);
                std::printf("headers %-5d round %d  ours %.3f s\n", kLarge, round + 1, l);
                std::fflush(stdout);
                ok = ok && l > 0;
                if (l > 0) largeBest = std::min(largeBest, l);
                largeTimes << QString::number(l, 'f', 2);
            }
        }
        if (best > 0)
            std::printf("headers %-5d ratio poplib/ours %.2f - %.2f over %d rounds\n", kCount, worst, best, kRounds);

        if (linear) {
            fill(QStringLiteral("h20000p"), kLarge);
            const double p = poplib(QStringLiteral("h20000p"), kLarge);
            ok = ok && p > 0;
            std::printf("headers %-5d poplib %.3f s (its own %d / best %d: %.1fx)\n", kLarge, p, kLarge, kCount,
                        p / poplibBest);
            std::printf("headers %-5d ours %s s; best %d / best %d: ours %.1fx (goal <= 11)\n", kLarge,
                        qPrintable(largeTimes.join(QStringLiteral(", "))), kLarge, kCount, largeBest / oursBest);
        }
    }

    if (runs("idle")) {
        // Answers the log-in and one message's selection, then keeps silent at TOP.
        QTcpServer silent;
        silent.listen(QHostAddress::LocalHost, 0);
        QList<QTcpSocket*> clients;
        QObject::connect(&silent, &QTcpServer::newConnection, [&] {
            QTcpSocket* s = silent.nextPendingConnection();
            clients << s;
            s->write("+OK ready\r\n");
            QObject::connect(s, &QTcpSocket::readyRead, s, [s] {
                while (s->canReadLine()) {
                    const QByteArray line = s->readLine().trimmed();
                    if (line.startsWith("STAT")) s->write("+OK 1 100\r\n");
                    else if (line.startsWith("UIDL")) s->write("+OK 1 uid-1\r\n");
                    else if (line.startsWith("LIST")) s->write("+OK 1 100\r\n");
                    else if (line.startsWith("TOP")) continue;
                    else s->write("+OK\r\n");
                }
            });
        });
        Program program(QStringLiteral("127.0.0.1:%1").arg(silent.serverPort()), QStringLiteral("idle"));
        fMail* w = openWindow();
        const double cpu0 = cpuSeconds();
        const double wall = timedReceive(w);
        const double cpu = cpuSeconds() - cpu0;
        std::printf("idle wait        wall %.2f s  cpu %.3f s      cpu share %.2f%% (goal < 2%%)\n", wall, cpu,
                    100.0 * cpu / wall);
        ok = ok && wall >= mMail::TimeOutMails - 1;
        w->close();
    }

    if (runs("memory")) {
        const std::pair<const char*, int> mailboxes[] = {{"m2000", bench::Sized(2000, 50)},
                                                         {"m10000", bench::Sized(10000, 200)}};
        for (const auto& [user, count] : mailboxes)
            for (int n = 1; n <= count; ++n) server.deliver(QLatin1String(user), message(n));
        for (const auto& [user, count] : mailboxes) {
            QProcess child;
            child.start(QCoreApplication::applicationFilePath(),
                        {QStringLiteral("memory-child"), QString::number(server.port()), QLatin1String(user)});
            if (!child.waitForFinished(600000) || child.exitCode() != 0) {
                std::fprintf(stderr, "memory child failed: %s\n", child.readAllStandardError().constData());
                ok = false;
                continue;
            }
            const QList<QByteArray> f = child.readAllStandardOutput().trimmed().split('\n').last().split(' ');
            std::printf("memory %-6d    peak RSS rise: new %lld KB, stored %lld KB; listing the Inbox %lld KB (%s rows)\n",
                        count, f.value(0).toLongLong(), f.value(1).toLongLong(), f.value(2).toLongLong(),
                        f.value(3).constData());
        }
    }
    SetAppPathForTesting(QString());
    return ok ? 0 : 1;
}
