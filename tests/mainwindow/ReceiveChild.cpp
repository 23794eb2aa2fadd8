// A second program that opens the main window on a program folder and
// receives when told, so a test can run two programs receiving into one
// Inbox at once, or kill one while it receives. Arguments: program folder,
// POP3 server (host:port), user name, password. Prints "ready" once the
// window is shown; a line on its input starts the receive, picked in the
// Tools menu; prints "text " and the status text once the receive has ended.

#include "DialUpConnection.h"
#include "FileSystemAccess.h"
#include "Runtime.h"
#include "UtilsMdl.h"
#include "WindowDriver.h"
#include "fMail.h"
#include "mMail.h"

#include <QApplication>
#include <cstdio>
#include <iostream>
#include <string>

int main(int argc, char** argv) {
    if (argc != 5) return 2;
    QApplication app(argc, argv);
    const QString folder = QString::fromLocal8Bit(argv[1]);
    SetAppPathForTesting(folder);
    mMail::MailFoldersSet(folder);
    mMail::MailServerAddres = QString::fromLocal8Bit(argv[2]);
    mMail::MailUserName = QString::fromLocal8Bit(argv[3]);
    mMail::MailUserPassword = QString::fromLocal8Bit(argv[4]);
    mMail::EmailAddress = QStringLiteral("bob@example.test");
    mMail::TimeOutMails = 10;
    mMail::DownloadMessageType = 2;
    UtilsMdl::gSilent = true;
    mMail::gFileSystem = std::make_unique<FileSystemAccess>();
    mMail::gDialUp = std::make_unique<DialUpConnection>();
    fMail::MainWindowShow();
    fMail* w = fMail::Existing();
    if (!w) return 3;
    std::printf("ready\n");
    std::fflush(stdout);
    std::string line;
    std::getline(std::cin, line);
    if (!testsupport::PickMenuAction(w, QStringLiteral("mnuToolsReciveMessages"))) return 4;
    std::printf("text %s\n", w->PanelText(QStringLiteral("TEXT")).toUtf8().constData());
    std::fflush(stdout);
    return 0;
}
