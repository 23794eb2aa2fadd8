// A second program that sends the Outbox of a program folder, as the main
// window's Send does, so a test can kill it at any step of moving the sent
// messages into Sent Items. Arguments: program folder, SMTP server
// (host:port), user name, password. Prints "sent" or "failed" at the end.

#include "ChildEngine.h"
#include "Smtp.h"
#include "cMail.h"

#include <QApplication>
#include <cstdio>

int main(int argc, char** argv) {
    if (argc != 5) return 2;
    QApplication app(argc, argv);
    testsupport::ChildEngineSet(QString::fromLocal8Bit(argv[1]), QString::fromLocal8Bit(argv[3]),
                                QString::fromLocal8Bit(argv[4]));
    mMail::SMTPServerAddress = QString::fromLocal8Bit(argv[2]);
    Smtp smtp;
    cMail mail;
    mail.oMailBuilderSMTP = &smtp;
    const bool sent = mail.EmailDARTUploadOutbox();
    std::printf(sent ? "sent\n" : "failed\n");
    std::fflush(stdout);
    return sent ? 0 : 1;
}
