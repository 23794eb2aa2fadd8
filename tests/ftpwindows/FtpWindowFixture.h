#pragma once

// The main window's fixture with one real FTP server for the suite and the
// current account pointing at it.

#include "FtpSuiteServer.h"
#include "MainWindowFixture.h"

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

    static QString user() { return QStringLiteral("viewer"); }
    static QString password() { return QStringLiteral("viewer-Secret-7"); }
};

}  // namespace ftpwindowstest
