// Sends an Outbox of 500 messages to a real SMTP server on loopback, then has
// curl send the same 500 files over one connection to the same server, and
// prints how fast the upload is beside curl (curl's time / ours; 1 = as fast).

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
#include <QProcess>
#include <QTemporaryDir>

#include <cstdio>

namespace {

constexpr int kMessages = 500;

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
    for (int i = 0; i < kMessages; ++i) {
        const QByteArray text = message(i);
        const QString path = mMail::EMailOutboxMessageFileName(mMail::OutboxFolder + QStringLiteral("SENT"),
                                                               start.addSecs(i));
        testsupport::WriteFile(path, text);
        mMail::EMailOutboxHeaderWrite(path);
        testsupport::WriteFile(root.path() + QStringLiteral("/curl/m%1.eml").arg(i + 1, 3, 10, QLatin1Char('0')), text);
    }

    Smtp smtp;
    cMail mail;
    mail.oMailBuilderSMTP = &smtp;
    QElapsedTimer ours;
    ours.start();
    const bool ok = mail.EmailDARTUploadOutbox();
    const double oursMs = static_cast<double>(ours.nsecsElapsed()) / 1e6;
    const size_t afterOurs = server.received().size();
    if (!ok || afterOurs != kMessages) {
        std::fprintf(stderr, "upload failed: %zu of %d messages arrived\n", afterOurs, kMessages);
        return 1;
    }

    // curl: the same files, one run, one connection; the password goes in on stdin.
    QProcess curl;
    curl.setWorkingDirectory(root.path() + QStringLiteral("/curl"));
    QElapsedTimer theirs;
    theirs.start();
    curl.start(QStringLiteral("curl"),
               {QStringLiteral("-sS"), QStringLiteral("-K"), QStringLiteral("-"), QStringLiteral("--url"),
                QStringLiteral("smtp://127.0.0.1:%1").arg(server.port()), QStringLiteral("--mail-from"),
                QStringLiteral("me@orvane.test"), QStringLiteral("--mail-rcpt"), QStringLiteral("ann@x.org"),
                QStringLiteral("--mail-rcpt"), QStringLiteral("bob@y.org"), QStringLiteral("-T"),
                QStringLiteral("m[001-%1].eml").arg(kMessages)});
    curl.write("user = \"bob:s3cret\"\n");
    curl.closeWriteChannel();
    curl.waitForFinished(600000);
    const double curlMs = static_cast<double>(theirs.nsecsElapsed()) / 1e6;
    const size_t afterCurl = server.received().size();
    if (curl.exitCode() != 0 || afterCurl != 2 * kMessages) {
        std::fprintf(stderr, "curl failed (%d): %s\n", curl.exitCode(), curl.readAllStandardError().constData());
        return 1;
    }

    std::printf("Outbox upload of %d messages: %.1f ms; curl, same files: %.1f ms\n", kMessages, oursMs, curlMs);
    std::printf("ratio (curl time / upload time, goal >= 0.8): %.2f\n", curlMs / oursMs);
    return 0;
}
