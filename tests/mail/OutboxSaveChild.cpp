// A second program that saves one message into the Outbox of a program
// folder, as the message window does, so a test can kill it at any step.
// Arguments: program folder, attachment file. Prints "saving" before the
// save and "saved" after it.

#include "FileSystemAccess.h"
#include "MimeMessage.h"
#include "cMail.h"
#include "mMail.h"
#include "mMailStore.h"

#include <QApplication>
#include <QDateTime>
#include <cstdio>

int main(int argc, char** argv) {
    if (argc != 3) return 2;
    QApplication app(argc, argv);
    mMail::MailFoldersSet(QString::fromLocal8Bit(argv[1]));
    mMail::EmailAddress = QStringLiteral("me@orvane.test");
    mMail::MailUserName = QStringLiteral("bob");
    mMail::gFileSystem = std::make_unique<FileSystemAccess>();
    MimeMessage mime;
    cMail mail;
    mail.oMailBuilderMIME = &mime;
    const QString path = mMail::EMailOutboxMessageFileName(mMail::OutboxFolder + QStringLiteral("SENT"),
                                                           QDateTime(QDate(2026, 12, 17), QTime(10, 0, 0)));
    std::printf("saving\n");
    std::fflush(stdout);
    const bool saved = mail.EmailUploadGeneralDART(
        QStringLiteral("The body."), QStringLiteral("Killed save"),
        {QStringList{QString(), QString()}, QStringList{QString(), QString::fromLocal8Bit(argv[2])}}, false,
        QStringLiteral("ann@x.org"), path, QString());
    std::printf(saved ? "saved\n" : "failed\n");
    std::fflush(stdout);
    return saved ? 0 : 1;
}
