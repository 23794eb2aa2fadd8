// Sends an Outbox of 500 messages to a real SMTP server on loopback, then has
// libcurl's easy interface send the same 500 files over one connection to the
// same server inside this program, and prints how fast the upload is beside
// libcurl (libcurl's time / ours; 1 = as fast). Each side runs three times
// (the Outbox is filled again before each of its runs); the best time counts.

#include "BenchSupport.h"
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
#include <curl/curl.h>
#include <limits>

namespace {

constexpr int kMessages = 500;
constexpr int kRounds = 3;

QByteArray message(int n) {
    QByteArray body;
    for (int line = 0; line < 30; ++line)
        body += "Line " + QByteArray::number(line) + " of message " + QByteArray::number(n) +
                ", with some words to make it look like mail.\r\n";
    return "Date: Wed, 16 Dec 2026 10:05:00 +0000\r\n"
           "From: me@orvane.test\r\n"
           "To: Ann Lee <ann@x.org>, bob@y.org\r\n"
           "Subject: Bench " + QByteArray::number(n) + "\r\n"
           "MIME-Version: 1.0\r\n"
           "Content-Type: text/plain; charset=us-ascii\r\n"
           "\r\n" + body;
}

// The files sent over one connection by libcurl's easy interface, logged in
// as the Outbox upload is; false when any of them failed.
bool Curl(quint16 port, const QStringList& files) {
    CURL* curl = curl_easy_init();
    const QByteArray url = "smtp://127.0.0.1:" + QByteArray::number(port);
    curl_slist* rcpt = curl_slist_append(nullptr, "ann@x.org");
    rcpt = curl_slist_append(rcpt, "bob@y.org");
    curl_easy_setopt(curl, CURLOPT_URL, url.constData());
    curl_easy_setopt(curl, CURLOPT_USERNAME, "bob");
    curl_easy_setopt(curl, CURLOPT_PASSWORD, "s3cret");
    curl_easy_setopt(curl, CURLOPT_MAIL_FROM, "me@orvane.test");
    curl_easy_setopt(curl, CURLOPT_MAIL_RCPT, rcpt);
    curl_easy_setopt(curl, CURLOPT_UPLOAD, 1L);
    bool ok = true;
    for (const QString& name : files) {
        FILE* f = std::fopen(QFile::encodeName(name).constData(), "rb");
        if (!f) return false;
        curl_easy_setopt(curl, CURLOPT_READDATA, f);
        const CURLcode rc = curl_easy_perform(curl);
        std::fclose(f);
        if (rc != CURLE_OK) {
            std::fprintf(stderr, "libcurl failed: %s\n", curl_easy_strerror(rc));
            ok = false;
            break;
        }
    }
    curl_easy_cleanup(curl);
    curl_slist_free_all(rcpt);
    return ok;
}

}  // namespace

int main(int argc, char** argv) {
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
        testsupport::WriteFile(curlFiles.last(), message(i));
    }
    auto fillOutbox = [&] {
        for (int i = 0; i < kMessages; ++i) {
            const QString path = mMail::EMailOutboxMessageFileName(mMail::OutboxFolder + QStringLiteral("SENT"),
                                                                   start.addSecs(i));
            testsupport::WriteFile(path, message(i));
            mMail::EMailOutboxHeaderWrite(path);
        }
        for (const QString& f : QDir(mMail::SentItemsFolder).entryList(QDir::Files))
            QFile::remove(mMail::SentItemsFolder + f);
    };

    Smtp smtp;
    cMail mail;
    mail.oMailBuilderSMTP = &smtp;
    size_t expected = 0;
    double oursMs = std::numeric_limits<double>::infinity();
    for (int round = 0; round < kRounds; ++round) {
        fillOutbox();
        QElapsedTimer ours;
        ours.start();
        const bool ok = mail.EmailDARTUploadOutbox();
        oursMs = std::min(oursMs, static_cast<double>(ours.nsecsElapsed()) / 1e6);
        expected += kMessages;
        if (!ok || server.received().size() != expected) {
            std::fprintf(stderr, "upload failed: %zu of %zu messages arrived\n", server.received().size(), expected);
            return 1;
        }
    }

    // The control alone: the same files in one session, without the Outbox's
    // store work around each message.
    const double controlMs = bench::BestOf(kRounds, [&](int) {
        Smtp alone;
        if (alone.SvrLogin(mMail::SMTPServerAddress, mMail::MailUserName, mMail::MailUserPassword) != 1) return false;
        for (const QString& f : curlFiles)
            if (alone.Mail(f) != 1) return false;
        return alone.SvrLogout() == 1;
    });
    expected += kRounds * kMessages;
    const double curlMs = bench::BestOf(kRounds, [&](int) { return Curl(server.port(), curlFiles); });
    expected += kRounds * kMessages;
    if (controlMs < 0 || curlMs < 0 || server.received().size() != expected) {
        std::fprintf(stderr, "an upload failed\n");
        return 1;
    }

    std::printf("Outbox upload of %d messages: %.1f ms; libcurl, same files: %.1f ms\n", kMessages, oursMs, curlMs);
    std::printf("ratio (libcurl time / upload time, goal >= 0.8): %.2f\n", curlMs / oursMs);
    std::printf("the SMTP control alone, same files in one session: %.1f ms; ratio (libcurl / control): %.2f\n",
                controlMs, curlMs / controlMs);
    return 0;
}
