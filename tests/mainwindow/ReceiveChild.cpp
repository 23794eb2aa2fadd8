// A second program that opens the main window on a program folder and
// receives when told, so a test can run two programs receiving into one
// Inbox at once, or kill one while it receives. Arguments: program folder,
// POP3 server (host:port), user name, password. Prints "ready" once the
// window is shown; a line on its input starts the receive, picked in the
// Tools menu; prints "text " and the status text once the receive has ended.

#include "ChildEngine.h"
#include "WindowDriver.h"
#include "fMail.h"

#include <QApplication>
#include <cstdio>
#include <iostream>
#include <string>

int main(int argc, char** argv) {
    if (argc != 5) return 2;
    QApplication app(argc, argv);
    testsupport::ChildEngineSet(QString::fromLocal8Bit(argv[1]), QString::fromLocal8Bit(argv[3]),
                                QString::fromLocal8Bit(argv[4]));
    mMail::MailServerAddres = QString::fromLocal8Bit(argv[2]);
    mMail::TimeOutMails = 10;
    mMail::DownloadMessageType = 2;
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
