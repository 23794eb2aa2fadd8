// Downloads and uploads a 256 MB file through the mail session's FTP
// operations (a fresh session each, as a transfer window opens one) against a
// real FTP server on loopback, then has curl move the same file to and from
// the same server, and prints how fast each direction is beside curl
// (curl's time / ours; 1 = as fast). Each side runs three times; the best
// time of each counts.

#include "Servers.h"
#include "TestSupport.h"
#include "XTFtp.h"
#include "cMail.h"
#include "mMail.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <limits>

namespace {

constexpr qint64 kSize = 256LL * 1024 * 1024;
constexpr int kRounds = 3;
const QString kUser = QStringLiteral("bench");
const QString kPassword = QStringLiteral("bench-Pw1");

bool MakeFile(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly)) return false;
    QByteArray block(1024 * 1024, Qt::Uninitialized);
    for (qsizetype i = 0; i < block.size(); ++i) block[i] = static_cast<char>((i * 131 + i / 7) & 0xff);
    for (qint64 done = 0; done < kSize; done += block.size())
        if (f.write(block) != block.size()) return false;
    return true;
}

// One transfer through a fresh session; its time in ms, or a negative number on failure.
double Ours(int code, const QString& remote, const QString& local) {
    XTFtp control;
    cMail mail;
    mail.oFTPControl = &control;
    mail.sBytesTransferredCaption = QString();
    QEventLoop loop;
    bool done = false;
    QObject::connect(&mail, &cMail::ShowState, &loop, [&](const QString&, qint64, qint64, int, bool complete) {
        if (complete) {
            done = true;
            loop.quit();
        }
    });
    QElapsedTimer timer;
    timer.start();
    if (!mail.FTPTransfer(code, remote, local)) return -1;
    if (!done) loop.exec();
    const double ms = static_cast<double>(timer.nsecsElapsed()) / 1e6;
    mail.FTPTransfer(8, QString(), QString());
    return ms;
}

double Curl(const QStringList& args) {
    QProcess curl;
    QElapsedTimer timer;
    timer.start();
    curl.start(QStringLiteral("curl"), QStringList{QStringLiteral("-sS"), QStringLiteral("-K"), QStringLiteral("-")} + args);
    // The log-in goes in on stdin, never on the command line.
    curl.write(QStringLiteral("user = \"%1:%2\"\n").arg(kUser, kPassword).toUtf8());
    curl.closeWriteChannel();
    curl.waitForFinished(600000);
    const double ms = static_cast<double>(timer.nsecsElapsed()) / 1e6;
    if (curl.exitStatus() != QProcess::NormalExit || curl.exitCode() != 0) {
        std::fprintf(stderr, "curl failed: %s\n", curl.readAllStandardError().constData());
        return -1;
    }
    return ms;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    testsupport::FtpServer server(kUser, kPassword);
    if (!server.ok()) {
        std::fprintf(stderr, "FTP server did not start: %s\n", qPrintable(server.error()));
        return 1;
    }
    QTemporaryDir local;
    const QString source = local.path() + QStringLiteral("/source.bin");
    if (!MakeFile(source) || !QFile::copy(source, server.root() + QStringLiteral("/big.bin"))) {
        std::fprintf(stderr, "could not make the 256 MB file\n");
        return 1;
    }
    mMail::gDialUp = std::make_unique<DialUpConnection>();
    mMail::FTPAddress = QStringLiteral("127.0.0.1:%1").arg(server.port());
    mMail::FTPUserName = kUser;
    mMail::FTPPassword = kPassword;
    mMail::TimeOutFTP = 60;
    const QString base = QStringLiteral("ftp://127.0.0.1:%1/").arg(server.port());

    auto sizeIs = [](const QString& path) { return QFileInfo(path).size() == kSize; };
    const double inf = std::numeric_limits<double>::infinity();
    double oursDown = inf, oursUp = inf, curlDown = inf, curlUp = inf;
    for (int round = 0; round < kRounds; ++round) {
        const QString down = local.path() + QStringLiteral("/down.bin");
        const QString upRemote = QStringLiteral("/up %1.bin").arg(round);
        QFile::remove(down);
        const double od = Ours(2, QStringLiteral("/big.bin"), down);
        const double ou = Ours(1, upRemote, source);
        if (od < 0 || ou < 0 || !sizeIs(down) || !sizeIs(server.root() + upRemote)) {
            std::fprintf(stderr, "a transfer of the mail session failed\n");
            return 1;
        }
        QFile::remove(down);
        const double cd = Curl({QStringLiteral("-o"), down, base + QStringLiteral("big.bin")});
        const double cu = Curl({QStringLiteral("-T"), source, base + QStringLiteral("curl%1.bin").arg(round)});
        if (cd < 0 || cu < 0 || !sizeIs(down) || !sizeIs(server.root() + QStringLiteral("/curl%1.bin").arg(round))) {
            std::fprintf(stderr, "a transfer of curl failed\n");
            return 1;
        }
        oursDown = std::min(oursDown, od);
        oursUp = std::min(oursUp, ou);
        curlDown = std::min(curlDown, cd);
        curlUp = std::min(curlUp, cu);
        QFile::remove(server.root() + upRemote);
        QFile::remove(server.root() + QStringLiteral("/curl%1.bin").arg(round));
    }
    std::printf("256 MB download: %.1f ms; curl: %.1f ms\n", oursDown, curlDown);
    std::printf("256 MB upload:   %.1f ms; curl: %.1f ms\n", oursUp, curlUp);
    std::printf("download ratio (curl time / ours, goal >= 0.9): %.2f\n", curlDown / oursDown);
    std::printf("upload ratio   (curl time / ours, goal >= 0.9): %.2f\n", curlUp / oursUp);
    return 0;
}
