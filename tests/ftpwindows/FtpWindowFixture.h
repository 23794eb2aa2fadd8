#pragma once

// The main window's fixture with one real FTP server for the suite and the
// current account pointing at it.

#include "FtpSuiteServer.h"
#include "MainWindowFixture.h"
#include "fFTPTransfer.h"
#include "TestSupport.h"

#include <QApplication>
#include <QPointer>

// The commands and the window state they use.
struct fMailFtpCommandsTestAccess {
    static void Delete(fMail& w) { w.FTPFilesDelete(); }
    static void NewFolder(fMail& w) { w.FTPFolderCreate(); }
    static void Send(fMail& w) { w.FTPSendFiles(); }
    static void RenameStart(fMail& w) { w.FileRenameStart(); }
    static bool& LabelEditAllowed(fMail& w) { return w.bLabelEditAllowed; }
    static bool& ViewerBusy(fMail& w) { return w.m_ftpBusy; }
};

namespace ftpwindowstest {

inline QString s(const char* t) { return QString::fromUtf8(t); }

// The transfer windows alive now (those released are gone first).
inline QList<fFTPTransfer*> TransferWindows() {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QList<fFTPTransfer*> out;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* t = qobject_cast<fFTPTransfer*>(w)) out << t;
    return out;
}
inline bool NoTransferLeft() { return TransferWindows().isEmpty(); }

// Waits until the transfer window has ended its queue and is gone.
inline bool WaitUntilGone(const QPointer<fFTPTransfer>& w) {
    return testsupport::WaitFor([&] {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return w.isNull();
    }, std::chrono::seconds(60));
}

class FtpWindowTest : public mainwindowtest::MainWindowTest {
protected:
    static void SetUpTestSuite() {
        testsupport::FtpSuiteServerSlot() = std::make_unique<testsupport::FtpServer>(user(), password());
    }
    static void TearDownTestSuite() { testsupport::FtpSuiteServerSlot().reset(); }

    void SetUp() override {
        MainWindowTest::SetUp();
        ASSERT_TRUE(testsupport::FtpSuiteServer().ok()) << testsupport::FtpSuiteServer().error().toStdString();
        mMail::FTPAddress = QStringLiteral("127.0.0.1:%1").arg(testsupport::FtpSuiteServer().port());
        mMail::FTPUserName = user();
        mMail::FTPPassword = password();
        mMail::TimeOutFTP = 20;
    }

    // The process-wide main window in the FTP view, listing the start folder.
    static fMail* Viewer(const QString& start) {
        mMail::FTPInitFolder = start;
        fMail* w = OpenMainWindow();
        if (!w) return nullptr;
        w->resize(1000, 700);
        w->FTPViewer();
        w->FTPViewRefresh(QString());
        return w;
    }

    static QString user() { return QStringLiteral("viewer"); }
    static QString password() { return QStringLiteral("viewer-Secret-7"); }
};

}  // namespace ftpwindowstest
