// A second program that downloads one file with the "Files Transfer" window,
// so a test can kill it in the middle. Arguments: host:port user password
// remote-file local-folder. Prints "started" once the queue is given to the
// window; ends when the window has closed.

#include "DialUpConnection.h"
#include "ListView.h"
#include "MsgBox.h"
#include "fFTPTransfer.h"
#include "mMail.h"

#include <QApplication>
#include <QPointer>
#include <cstdio>

int main(int argc, char** argv) {
    if (argc != 6) return 2;
    QApplication app(argc, argv);
    mMail::FTPAddress = QString::fromLocal8Bit(argv[1]);
    mMail::FTPUserName = QString::fromLocal8Bit(argv[2]);
    mMail::FTPPassword = QString::fromLocal8Bit(argv[3]);
    mMail::TimeOutFTP = 20;
    mMail::gDialUp = std::make_unique<DialUpConnection>();
    // A box would wait for a user: its text goes to the output instead.
    SetMsgBoxHandler([](const QString& prompt, int, const QString&) {
        std::printf("box %s\n", prompt.toLocal8Bit().constData());
        std::fflush(stdout);
        return 1;
    });
    const QString remote = QString::fromLocal8Bit(argv[4]);
    ListView list;
    list.SetMultiSelect(true);
    list.AddColumn(QStringLiteral("NAME"), QStringLiteral("Name"));
    list.Add(remote, remote.mid(remote.lastIndexOf(QLatin1Char('/')) + 1)).SetSelected(true);
    QPointer<fFTPTransfer> w = new fFTPTransfer;
    QObject::connect(w, &QObject::destroyed, &app, &QCoreApplication::quit);
    w->show();
    std::printf("started\n");
    std::fflush(stdout);
    w->FillFilesArray(list, QString::fromLocal8Bit(argv[5]), QStringLiteral("DOWNLOAD"));
    if (w.isNull()) return 0;
    return app.exec();
}
