// Downloads and uploads a 256 MB file through the mail session's FTP
// operations (a fresh session each, as a transfer window opens one) against a
// real FTP server on loopback, and has libcurl's easy interface move the same
// file to and from the same server inside this program, then prints how fast
// each direction is beside libcurl (libcurl's time / ours; 1 = as fast). Each
// side runs three times; the best time of each counts.
//
//   ftp_bench [--short]      (a short run: 1 MB, once each way)

#include "BenchSupport.h"
#include "Servers.h"
#include "TestSupport.h"
#include "XTFtp.h"
#include "cMail.h"
#include "mMail.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <algorithm>
#include <curl/curl.h>
#include <cstdio>
#include <limits>

namespace {

qint64 kSize = 256LL * 1024 * 1024;
int kRounds = 3;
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

// One transfer through a fresh session, closed again at its end.
bool Ours(int code, const QString& remote, const QString& local) {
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
    if (!mail.FTPTransfer(code, remote, local)) return false;
    if (!done) loop.exec();
    mail.FTPTransfer(8, QString(), QString());
    return true;
}

// One transfer by libcurl's easy interface on a connection of its own:
// `upload` sends `local` to `url`, otherwise `url` is saved as `local`.
bool Curl(const QByteArray& url, const QString& local, bool upload) {
    FILE* f = std::fopen(QFile::encodeName(local).constData(), upload ? "rb" : "wb");
    if (!f) return false;
    CURL* curl = curl_easy_init();
    curl_easy_setopt(curl, CURLOPT_URL, url.constData());
    curl_easy_setopt(curl, CURLOPT_USERNAME, kUser.toLatin1().constData());
    curl_easy_setopt(curl, CURLOPT_PASSWORD, kPassword.toLatin1().constData());
    if (upload) {
        curl_easy_setopt(curl, CURLOPT_UPLOAD, 1L);
        curl_easy_setopt(curl, CURLOPT_READDATA, f);
        curl_easy_setopt(curl, CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(kSize));
    } else {
        curl_easy_setopt(curl, CURLOPT_WRITEDATA, f);
    }
    const CURLcode rc = curl_easy_perform(curl);
    curl_easy_cleanup(curl);
    std::fclose(f);
    if (rc != CURLE_OK) std::fprintf(stderr, "libcurl failed: %s\n", curl_easy_strerror(rc));
    return rc == CURLE_OK;
}

}  // namespace

int main(int argc, char** argv) {
    bench::ShortRunTake(argc, argv);
    kSize = bench::Sized(256LL, 1LL) * 1024 * 1024;
    kRounds = bench::Sized(3, 1);
    QCoreApplication app(argc, argv);
    testsupport::FtpServer server(kUser, kPassword);
    if (!server.ok()) {
        std::fprintf(stderr, "FTP server did not start: %s\n", qPrintable(server.error()));
        return 1;
    }
    QTemporaryDir local;
    const QString source = local.path() + QStringLiteral("/source.bin");
    if (!MakeFile(source) || !QFile::copy(source, server.root() + QStringLiteral("/big.bin"))) {
        std::fprintf(stderr, "could not make the file to move\n");
        return 1;
    }
    mMail::gDialUp = std::make_unique<DialUpConnection>();
    mMail::FTPAddress = QStringLiteral("127.0.0.1:%1").arg(server.port());
    mMail::FTPUserName = kUser;
    mMail::FTPPassword = kPassword;
    mMail::TimeOutFTP = 60;
    const QByteArray base = "ftp://127.0.0.1:" + QByteArray::number(server.port()) + '/';

    auto sizeIs = [](const QString& path) { return QFileInfo(path).size() == kSize; };
    const QString down = local.path() + QStringLiteral("/down.bin");
    auto fresh = [&](const QString& path) { return !QFile::exists(path) || QFile::remove(path); };
    const double oursDown = bench::BestOf(kRounds, [&](int) {
        return fresh(down) && Ours(2, QStringLiteral("/big.bin"), down) && sizeIs(down);
    });
    const double oursUp = bench::BestOf(kRounds, [&](int round) {
        const QString remote = QStringLiteral("/up %1.bin").arg(round);
        return Ours(1, remote, source) && sizeIs(server.root() + remote) && QFile::remove(server.root() + remote);
    });
    const double curlDown = bench::BestOf(kRounds, [&](int) {
        return fresh(down) && Curl(base + "%2Fbig.bin", down, false) && sizeIs(down);
    });
    const double curlUp = bench::BestOf(kRounds, [&](int round) {
        const QString remote = QStringLiteral("/curl%1.bin").arg(round);
        return Curl(base + "%2Fcurl" + QByteArray::number(round) + ".bin", source, true) &&
               sizeIs(server.root() + remote) && QFile::remove(server.root() + remote);
    });
    if (oursDown < 0 || oursUp < 0 || curlDown < 0 || curlUp < 0) {
        std::fprintf(stderr, "a transfer failed\n");
        return 1;
    }
    std::printf("%lld MB download: %.1f ms; libcurl: %.1f ms\n", static_cast<long long>(kSize >> 20), oursDown, curlDown);
    std::printf("%lld MB upload:   %.1f ms; libcurl: %.1f ms\n", static_cast<long long>(kSize >> 20), oursUp, curlUp);
    std::printf("download ratio (libcurl time / ours, goal >= 0.9): %.2f\n", curlDown / oursDown);
    std::printf("upload ratio   (libcurl time / ours, goal >= 0.9): %.2f\n", curlUp / oursUp);
    return 0;
}
