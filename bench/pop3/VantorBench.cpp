// Speed of the POP3 control beside peer tools, against one Dovecot on loopback.
//
//   download  WriteCurrentMsgToFile of a 64 MB message vs libcurl's easy
//             interface retrieving it into a file, both in this process and
//             both timed from log-in to log-out (ratio = libcurl / ours; goal >= 0.9)
//   select    SetCurrentMsg over 2,000 messages vs Python's poplib sending the
//             same UIDL, LIST and TOP commands, each timed inside its own
//             process from log-in to log-out (ratio = poplib / ours; goal >= 1.5)
//   idle      CPU time while a call waits 10 s on a silent server
//             (share of the wall time; goal < 2%)
//
// Each timing is the best of three runs after one warm-up run. The select
// also prints this process's CPU time per run, ours and the bare client's,
// which varies less with the machine's load than the wall times do.
//
//   pop3_bench [--short] [download|select|idle]
//
// A short run moves 1 MB, selects 50 messages and waits 2 s, once each.

#include "BenchSupport.h"
#include "Servers.h"
#include "Vantor.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <curl/curl.h>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <string>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

const QString kPassword = QStringLiteral("bench pass");

QByteArray bigMessage(qsizetype size) {
    QByteArray m = "From: Ann <ann@example.org>\r\nSubject: Big\r\n\r\n";
    m.reserve(size + 256);
    const QByteArray line = "The quick brown fox jumps over the lazy dog; 0123456789 abcdefghijklmnop\r\n";
    for (int i = 0; m.size() < size; ++i) m += (i % 50 == 0) ? "." + line : line;
    return m;
}

QByteArray smallMessage(int n) {
    return "From: Ann <ann@example.org>\r\nTo: Bob <bob@example.org>\r\nSubject: Message " + QByteArray::number(n) +
           "\r\nDate: Tue, 2 Jan 2024 10:00:00 +0000\r\nMessage-ID: <" + QByteArray::number(n) +
           "@example.org>\r\n\r\nHello,\r\nthis is message " + QByteArray::number(n) + ".\r\n";
}

// In a short run: the one run alone.
template <class F>
double bestOfThree(F&& run) {
    if (!bench::g_short) run();  // warm-up
    double best = 1e18;
    for (int i = 0; i < bench::Sized(3, 1); ++i) {
        QElapsedTimer t;
        t.start();
        if (!run()) return -1;
        best = std::min(best, t.nsecsElapsed() / 1e9);
    }
    return best;
}

Vantor* control(quint16 port, const QString& user) {
    auto* v = new Vantor;
    v->setPOPHostname(QStringLiteral("127.0.0.1:%1").arg(port));
    v->setPOPUsername(user);
    v->setPOPPassword(kPassword);
    return v;
}

// libcurl retrieving message 1 into a file, as our control does.
bool curlDownload(quint16 port, const QString& user, const QString& path) {
    std::FILE* out = std::fopen(QFile::encodeName(path).constData(), "wb");
    if (!out) return false;
    CURL* curl = curl_easy_init();
    const QByteArray url = QStringLiteral("pop3://127.0.0.1:%1/1").arg(port).toLatin1();
    const QByteArray login = (user + QLatin1Char(':') + kPassword).toLatin1();
    curl_easy_setopt(curl, CURLOPT_URL, url.constData());
    curl_easy_setopt(curl, CURLOPT_USERPWD, login.constData());
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, out);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &std::fwrite);
    const CURLcode rc = curl_easy_perform(curl);
    curl_easy_cleanup(curl);
    return std::fclose(out) == 0 && rc == CURLE_OK;
}

double cpuSeconds() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_utime.tv_sec + u.ru_stime.tv_sec + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// The same commands from a bare blocking client with no event loop: what the
// server itself allows, one command at a time.
bool bareClient(quint16 port, int count) {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    ::inet_pton(AF_INET, "127.0.0.1", &a.sin_addr);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) return false;
    int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    std::string buf;
    auto line = [&]() -> std::string {
        for (;;) {
            const auto p = buf.find("\r\n");
            if (p != std::string::npos) {
                std::string l = buf.substr(0, p + 2);
                buf.erase(0, p + 2);
                return l;
            }
            char b[65536];
            const ssize_t n = ::read(fd, b, sizeof b);
            if (n <= 0) return {};
            buf.append(b, static_cast<size_t>(n));
        }
    };
    auto send = [&](const std::string& c) { return ::write(fd, (c + "\r\n").data(), c.size() + 2) > 0; };
    bool ok = !line().empty() && send("USER many") && !line().empty() && send("PASS " + kPassword.toStdString()) &&
              line().rfind("+OK", 0) == 0;
    for (int n = 1; ok && n <= count; ++n) {
        const std::string k = std::to_string(n);
        ok = send("UIDL " + k) && !line().empty() && send("LIST " + k) && !line().empty() && send("TOP " + k + " 0");
        for (std::string l = line(); ok && l != ".\r\n"; l = line()) ok = !l.empty();
    }
    send("QUIT");
    line();
    ::close(fd);
    return ok;
}

}  // namespace

int main(int argc, char** argv) {
    bench::ShortRunTake(argc, argv);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir work;

    testsupport::DovecotServer server({{QStringLiteral("big"), kPassword}, {QStringLiteral("many"), kPassword}});
    if (!server.ok()) {
        std::fprintf(stderr, "Dovecot did not start: %s\n", qPrintable(server.error()));
        return 1;
    }
    const quint16 port = server.port();

    // One measurement alone: pop3_bench download, select or idle.
    const QString only = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
    auto runs = [&](const char* name) { return only.isEmpty() || only == QLatin1String(name); };
    double tOurs = 0, tCurl = 0, tSelect = 0, tPoplib = 0, tBare = 0, idleWall = 1, idleCpu = 0;
    double selectCpu = 0, bareCpu = 0;  // this process's CPU time per run
    bool idleOk = true;

    // Download of 64 MB.
    if (runs("download")) {
    const QByteArray big = bigMessage(bench::Sized(64, 1) * 1024 * 1024);
    server.deliver(QStringLiteral("big"), big);
    const QString ours = work.filePath(QStringLiteral("ours.822"));
    const QString theirs = work.filePath(QStringLiteral("curl.822"));
    tOurs = bestOfThree([&] {
        std::unique_ptr<Vantor> v(control(port, QStringLiteral("big")));
        v->Connect();
        qint16 one = 1;
        v->SetCurrentMsg(one);
        QString file = ours;
        v->WriteCurrentMsgToFile(file);
        const bool ok = v->Error() == 0;
        v->Disconnect();
        return ok && QFile(ours).size() == big.size() - 2;
    });
    tCurl = bestOfThree([&] {
        return curlDownload(port, QStringLiteral("big"), theirs) && QFile(theirs).size() >= big.size() - 2 - big.count("\r\n.");
    });
    QFile::remove(ours);
    QFile::remove(theirs);
    }
    if (runs("select")) {
    // Selecting each of 2,000 messages.
    const int kCount = bench::Sized(2000, 50);
    for (int n = 1; n <= kCount; ++n) server.deliver(QStringLiteral("many"), smallMessage(n));
    const double selectCpu0 = cpuSeconds();
    tSelect = bestOfThree([&] {
        std::unique_ptr<Vantor> v(control(port, QStringLiteral("many")));
        v->Connect();
        if (v->MsgCount() != kCount) return false;
        for (qint16 n = 1; n <= kCount; ++n) {
            qint16 k = n;
            v->SetCurrentMsg(k);
            if (v->Error() != 0) return false;
        }
        v->Disconnect();
        return true;
    });
    selectCpu = (cpuSeconds() - selectCpu0) / bench::Sized(4, 1);
    // The interpreter's start is left out: poplib's session is timed as ours is.
    const QString script = QStringLiteral(
        "import poplib, sys, time\n"
        "t = time.perf_counter()\n"
        "p = poplib.POP3('127.0.0.1', int(sys.argv[1]))\n"
        "p.user('many'); p.pass_(sys.argv[2])\n"
        "for n in range(1, int(sys.argv[3]) + 1):\n"
        "    p.uidl(n); p.list(n); p.top(n, 0)\n"
        "p.quit()\n"
        "print(time.perf_counter() - t)\n");
    auto poplibRun = [&]() -> double {
        QProcess py;
        py.start(QStringLiteral("/usr/bin/python3"),
                 {QStringLiteral("-c"), script, QString::number(port), kPassword, QString::number(kCount)});
        if (!py.waitForFinished(120000) || py.exitCode() != 0) return -1;
        bool ok = false;
        const double seconds = py.readAllStandardOutput().trimmed().toDouble(&ok);
        return ok ? seconds : -1;
    };
    if (!bench::g_short) poplibRun();  // warm-up
    tPoplib = 1e18;
    for (int i = 0; i < bench::Sized(3, 1) && tPoplib >= 0; ++i) {
        const double t = poplibRun();
        tPoplib = t < 0 ? -1 : std::min(tPoplib, t);
    }
    const double bareCpu0 = cpuSeconds();
    tBare = bestOfThree([&] { return bareClient(port, kCount); });
    bareCpu = (cpuSeconds() - bareCpu0) / bench::Sized(4, 1);

    }
    if (runs("idle")) {
    // Waiting on a silent server: connected, no greeting, 10 s time-out.
    QTcpServer silent;
    silent.listen(QHostAddress::LocalHost, 0);
    QList<QTcpSocket*> held;
    QObject::connect(&silent, &QTcpServer::newConnection, [&] { held << silent.nextPendingConnection(); });
    std::unique_ptr<Vantor> waiting(control(silent.serverPort(), QStringLiteral("nobody")));
    waiting->setPOPTimeout(bench::Sized(10, 2));
    const double cpu0 = cpuSeconds();
    QElapsedTimer wall;
    wall.start();
    waiting->Connect();
    idleWall = wall.nsecsElapsed() / 1e9;
    idleCpu = cpuSeconds() - cpu0;
    idleOk = waiting->Error() == 11;
    }

    std::printf("download %2d MB   ours %.3f s  libcurl %.3f s  ratio libcurl/ours %.2f (goal >= 0.9)\n",
                bench::Sized(64, 1), tOurs, tCurl, tCurl / tOurs);
    std::printf("select %-4d      ours %.3f s  poplib %.3f s   ratio poplib/ours %.2f (goal >= 1.5)\n",
                bench::Sized(2000, 50), tSelect, tPoplib, tPoplib / tSelect);
    std::printf("                 a bare blocking client %.3f s: ratio bare/ours %.2f\n", tBare,
                tSelect > 0 ? tBare / tSelect : 0.0);
    std::printf("                 CPU time per run: ours %.3f s, the bare client %.3f s\n", selectCpu, bareCpu);
    std::printf("idle wait        wall %.2f s  cpu %.3f s      cpu share        %.2f%% (goal < 2%%)%s\n", idleWall, idleCpu,
                100.0 * idleCpu / idleWall, idleOk ? "" : "  [the wait did not end with code 11]");
    return (tOurs >= 0 && tCurl >= 0 && tSelect >= 0 && tPoplib >= 0 && tBare >= 0 && idleOk) ? 0 : 1;
}
