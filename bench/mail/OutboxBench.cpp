// Sends an Outbox of 500 messages to a real SMTP server on loopback, then has
// libcurl's easy interface send the same 500 files over one connection to the
// same server inside this program, and prints how fast the upload is beside
// libcurl (libcurl's time / ours; 1 = as fast). Each side runs five times,
// the sides taking turns (the Outbox is filled again before each of its
// runs); the best time counts.
//
//   mail_bench [--short]      (a short run: 10 messages, one round)

#include "BenchSupport.h"
#include "SmtpPeer.h"
#include "Servers.h"
#include "TestSupport.h"
#include "Smtp.h"
#include "cMail.h"
#include "mMail.h"
#include "mMailStore.h"

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QStringList>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <limits>

namespace {

int kMessages = 500;
int kRounds = 5;

}  // namespace

int main(int argc, char** argv) {
    bench::ShortRunTake(argc, argv);
    kMessages = bench::Sized(500, 10);
    kRounds = bench::Sized(5, 1);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    // Qt's caches and run-time files go to a folder of this run.
    QTemporaryDir home;
    for (const char* var : {"XDG_CACHE_HOME", "XDG_RUNTIME_DIR"}) {
        const QString dir = home.path() + QLatin1Char('/') + QLatin1String(var);
        QDir().mkpath(dir);
        QFile::setPermissions(dir, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        qputenv(var, QFile::encodeName(dir));
    }
    QApplication app(argc, argv);
    testsupport::SmtpServer server(QStringLiteral("bob"), QStringLiteral("s3cret"));
    if (!server.ok()) {
        std::fprintf(stderr, "SMTP server did not start: %s\n", qPrintable(server.error()));
        return 1;
    }
    QTemporaryDir root;
    for (const char* f : {"Outbox", "SentItems", "curl"}) QDir(root.path()).mkdir(QLatin1String(f));
    mMail::OutboxFolder = root.path() + QStringLiteral("/Outbox/");
    mMail::SentItemsFolder = root.path() + QStringLiteral("/SentItems/");
    mMail::EmailAddress = QStringLiteral("me@orvane.test");
    mMail::MailUserName = QStringLiteral("bob");
    mMail::MailUserPassword = QStringLiteral("s3cret");
    mMail::SMTPServerAddress = QStringLiteral("127.0.0.1:%1").arg(server.port());
    mMail::gDialUp = std::make_unique<DialUpConnection>();
    mMail::gFileSystem = std::make_unique<FileSystemAccess>();

    const QDateTime start(QDate(2026, 12, 16), QTime(0, 0, 0));
    QStringList curlFiles;
    for (int i = 0; i < kMessages; ++i) {
        curlFiles << root.path() + QStringLiteral("/curl/m%1.eml").arg(i + 1, 3, 10, QLatin1Char('0'));
        testsupport::WriteFile(curlFiles.last(), bench::OutboxMessageText(i));
    }
    auto fillOutbox = [&] {
        for (int i = 0; i < kMessages; ++i) {
            const QString path = mMail::EMailOutboxMessageFileName(mMail::OutboxFolder + QStringLiteral("SENT"),
                                                                   start.addSecs(i));
            testsupport::WriteFile(path, bench::OutboxMessageText(i));
            mMail::EMailOutboxHeaderWrite(path);
        }
        return bench::SentItemsSetAside(mMail::SentItemsFolder);
    };

    Smtp smtp;
    cMail mail;
    mail.oMailBuilderSMTP = &smtp;
    size_t expected = 0;
    const double inf = std::numeric_limits<double>::infinity();
    double oursMs = inf, controlMs = inf, curlMs = inf;
    const auto keepBest = [](double& best, const QElapsedTimer& clock) {
        best = std::min(best, static_cast<double>(clock.nsecsElapsed()) / 1e6);
    };
    // The Outbox upload, the Outbox filled before the clock starts.
    const auto upload = [&] {
        if (!fillOutbox()) return false;
        QElapsedTimer clock;
        clock.start();
        const bool ok = mail.EmailDARTUploadOutbox();
        keepBest(oursMs, clock);
        return ok;
    };
    // The control alone: the same files in one session, without the
    // Outbox's store work around each message.
    const auto control = [&] {
        QElapsedTimer clock;
        clock.start();
        Smtp alone;
        if (alone.SvrLogin(mMail::SMTPServerAddress, mMail::MailUserName, mMail::MailUserPassword) != 1) return false;
        for (const QString& f : curlFiles)
            if (alone.Mail(f) != 1) return false;
        const bool ok = alone.SvrLogout() == 1;
        keepBest(controlMs, clock);
        return ok;
    };
    const auto peer = [&] {
        QElapsedTimer clock;
        clock.start();
        const bool ok = bench::SmtpPeerSend(server.port(), curlFiles);
        keepBest(curlMs, clock);
        return ok;
    };
    // The best time of each counts.
    const bool ok = bench::TakeTurns(kRounds, {upload, control, peer}, [&] {
        expected += kMessages;
        return server.received().size() == expected;
    });
    if (!ok) {
        std::fprintf(stderr, "an upload failed: %zu of %zu messages arrived\n", server.received().size(), expected);
        return 1;
    }

    std::printf("Outbox upload of %d messages: %.1f ms; libcurl, same files: %.1f ms\n", kMessages, oursMs, curlMs);
    std::printf("ratio (libcurl time / upload time, goal >= 0.8): %.2f\n", curlMs / oursMs);
    std::printf("the SMTP control alone, same files in one session: %.1f ms; ratio (libcurl / control): %.2f\n",
                controlMs, curlMs / controlMs);
    return 0;
}
