#pragma once

// The main window on a program folder of its own: "Mail.Mdb", the six mail
// folders and a copy of the shipped "Toolbars.Mdb", the settings pointing at
// them, and window services that record what the windows were asked.

#include "MainWindowServices.h"
#include "Runtime.h"
#include "TestSupport.h"
#include "WindowServices.h"
#include "fMail.h"
#include "mMail.h"

#include <QApplication>
#include <QFile>
#include <QStringList>
#include <gtest/gtest.h>
#include <memory>

// The window's state, for its tests.
struct fMailTestAccess {
    static bool& FirstActivate(fMail& w) { return w.bFirstActivate; }
    static bool& LayoutEnabled(fMail& w) { return w.bLayoutEnabled; }
    static std::int32_t CheckTicks(fMail& w) { return w.iCheckTicks; }
    static void PanelWidthsSet(fMail& w, int windowWidth) { w.StatusBarPanelsWidthsSet(windowWidth); }
    // Receiving, previewing and opening.
    static void Receive(fMail& w) { w.EMailMessagesReceive(); }
    static bool Fetch(fMail& w) { return w.EMailMessageFetch(); }
    static bool Open(fMail& w, bool fetch) { return w.EMailMessageOpen(fetch); }
    static std::int32_t& MailState(fMail& w) { return w.iMailState; }
    static std::int32_t& ListIndex(fMail& w) { return w.iListIndex; }
    static std::int32_t& ResumeIndex(fMail& w) { return w.iResumeIndex; }
    static bool& Pause(fMail& w) { return w.bPause; }
    static std::int32_t NewMessages(fMail& w) { return w.iNewMessages; }
    static QString NewestKey(fMail& w) { return w.sNewestMessageKey; }
    static QString FolderKey(fMail& w) { return w.sFolderKey; }
    static void IdleTick(fMail& w) { w.TimerAutoDisconnect_Timer(); }
    static void CheckTick(fMail& w) { w.TimerCheckMailInterval_Timer(); }
};

namespace mainwindowtest {

// Window services that record each call; the main window is the real one.
class RecordingWindows : public WindowServices {
public:
    explicit RecordingWindows(QStringList* calls) : m_calls(calls) {}
    void SplashShow() override { *m_calls << QStringLiteral("SplashShow"); }
    void SplashRelease() override { *m_calls << QStringLiteral("SplashRelease"); }
    void MainWindowShow() override {
        *m_calls << QStringLiteral("MainWindowShow");
        fMail::MainWindowShow();
    }
    bool AccountsDialogRun() override { return false; }

private:
    QStringList* m_calls;
};

// Every main window still alive, closed and released.
inline void CloseAllMainWindows() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (qobject_cast<fMail*>(w)) w->close();
    for (int i = 0; i < 5; ++i) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }
}

class MainWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        mMail::ResetForTesting();
        m_folder = std::make_unique<testsupport::ProgramFolder>();
        QFile::copy(QStringLiteral(ORV_BIN_DIR "/Toolbars.Mdb"), m_folder->file(QStringLiteral("Toolbars.Mdb")));
        mMail::MailFoldersSet(m_folder->path());
        mMail::TimeOutMails = 20;
        mMail::TimeOutFTP = 25;
        mMail::EmailAddress = QStringLiteral("bob@example.test");
        mMail::gDialUp = std::make_unique<DialUpConnection>();
        mMail::gFileSystem = std::make_unique<FileSystemAccess>();
        WindowServicesSet(std::make_unique<RecordingWindows>(&calls));
    }
    void TearDown() override {
        CloseAllMainWindows();
        WindowServicesSet(nullptr);
        mMail::ResetForTesting();
        mMail::gDialUp.reset();
        mMail::gFileSystem.reset();
        m_folder.reset();
        SetDefaultPointer();
    }

    const testsupport::ProgramFolder& folder() const { return *m_folder; }

    // The process-wide window, loaded and shown as the start-up does.
    static fMail* OpenMainWindow() {
        WindowServicesGet()->MainWindowShow();
        return fMail::Existing();
    }

    QStringList calls;

private:
    std::unique_ptr<testsupport::ProgramFolder> m_folder;
};

}  // namespace mainwindowtest
