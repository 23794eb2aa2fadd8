// A second program that downloads one message with the POP3 control, so a
// test can kill it in the middle. Arguments: host:port user password number
// target. Prints "selected" once the message is selected, then "done" and
// the control's error number when the download has ended.

#include "Vantor.h"

#include <QApplication>
#include <cstdio>

int main(int argc, char** argv) {
    if (argc != 6) return 2;
    QApplication app(argc, argv);
    Vantor control;
    control.setPOPHostname(QString::fromLocal8Bit(argv[1]));
    control.setPOPUsername(QString::fromLocal8Bit(argv[2]));
    control.setPOPPassword(QString::fromLocal8Bit(argv[3]));
    control.Connect();
    if (control.Error() != 0) return 3;
    qint16 number = static_cast<qint16>(QByteArray(argv[4]).toInt());
    control.SetCurrentMsg(number);
    if (control.Error() != 0) return 4;
    std::printf("selected\n");
    std::fflush(stdout);
    QString target = QString::fromLocal8Bit(argv[5]);
    control.WriteCurrentMsgToFile(target);
    std::printf("done %d\n", int(control.Error()));
    std::fflush(stdout);
    control.Disconnect();
    return 0;
}
