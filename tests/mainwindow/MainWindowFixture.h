#pragma once

// The main window on a program folder of its own: "Mail.Mdb", the six mail
// folders and a copy of the shipped "Toolbars.Mdb", the settings pointing at
// them, and window services that record what the windows were asked.

#include "MainWindowServices.h"
#include "Menus.h"
#include "MessageWindowFactory.h"
#include "Runtime.h"
#include "Servers.h"
#include "UtilsMdl.h"
#include "TestSupport.h"
#include "WindowServices.h"
#include "WindowDriver.h"
#include "fMail.h"
#include "fMessage.h"
#include "mMail.h"

#include <QPointer>
#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QDir>
#include <QFile>
#include <QStringList>
#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <vector>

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
    static bool& MultiSelect(fMail& w) { return w.bMultiSelect; }
    static QString& PreviewedKey(fMail& w) { return w.sPreviewedKey; }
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
    bool AccountsDialogRun() override {
        *m_calls << QStringLiteral("AccountsDialogRun");
        return false;
    }

private:
    QStringList* m_calls;
};

// Records every message window the main window asks for.
class RecordingFactory : public MessageWindowFactory {
public:
    explicit RecordingFactory(std::vector<MessageWindowRequest>* out) : m_out(out) {}
    void Open(const MessageWindowRequest& request) override { m_out->push_back(request); }

private:
    std::vector<MessageWindowRequest>* m_out;
};

// Records each request and opens the real message window for it.
class OpeningFactory : public MessageWindowFactory {
public:
    explicit OpeningFactory(std::vector<MessageWindowRequest>* out) : m_out(out) {}
    void Open(const MessageWindowRequest& request) override {
        m_out->push_back(request);
        opened << fMessage::Open(request);
    }
    QList<QPointer<fMessage>> opened;

private:
    std::vector<MessageWindowRequest>* m_out;
};

// Stands in for the user at every pop-up menu while it lives: notes the
// state of each item as the menu is shown and picks the item named by
// pick() (none when it is empty: the menu is dismissed).
class PopupPicker {
public:
    struct Item {
        bool visible = false;
        bool enabled = false;
    };
    PopupPicker() {
        m_old = Menus::SetPopupPresenter([this](QMenu& menu, const QPoint&) -> QAction* {
            ++m_shown;
            m_items.clear();
            QAction* chosen = nullptr;
            for (QAction* a : menu.actions()) {
                m_items[a->objectName()] = {a->isVisible(), a->isEnabled()};
                if (!m_pick.isEmpty() && a->objectName() == m_pick) chosen = a;
            }
            m_pick.clear();
            return chosen;
        });
    }
    ~PopupPicker() { Menus::SetPopupPresenter(std::move(m_old)); }
    PopupPicker(const PopupPicker&) = delete;
    PopupPicker& operator=(const PopupPicker&) = delete;

    // The item the next menu shown picks.
    void pick(const QString& name) { m_pick = name; }
    int shown() const { return m_shown; }
    // The item's state when the last menu was shown.
    Item item(const QString& name) const {
        const auto it = m_items.find(name);
        return it == m_items.end() ? Item{} : it->second;
    }

private:
    Menus::PopupPresenter m_old;
    QString m_pick;
    int m_shown = 0;
    std::map<QString, Item> m_items;
};

// File > New Window picked in first's menu: the new main window once it is
// shown, null when none came.
inline fMail* NewMainWindowFrom(fMail* first) {
    if (!testsupport::PickMenuAction(first, QStringLiteral("mnuFileNewWindow"))) return nullptr;
    fMail* second = nullptr;
    testsupport::WaitFor([&] {
        second = nullptr;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* m = qobject_cast<fMail*>(w); m && m != first && !m->IsClosing() && m->isVisible()) second = m;
        return second != nullptr;
    });
    return second;
}

// Every main window still alive, closed and released.
inline void CloseAllMainWindows() {
    // Closing one window may delete others: walk guarded pointers.
    QList<QPointer<fMail>> windows;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (fMail* m = qobject_cast<fMail*>(w)) windows << m;
    for (const QPointer<fMail>& w : windows)
        if (w) w->close();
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

// The main window of user "bob" on a real Dovecot (one per test suite), his
// mailbox emptied before each test; message windows are recorded, not shown;
// error boxes stay silent.
class DovecotWindowTest : public MainWindowTest {
protected:
    static void SetUpTestSuite() {
        server = new testsupport::DovecotServer({{QStringLiteral("bob"), QStringLiteral("bobs pass")}});
    }
    static void TearDownTestSuite() {
        delete server;
        server = nullptr;
    }
    void SetUp() override {
        MainWindowTest::SetUp();
        ASSERT_TRUE(server->ok()) << server->error().toStdString();
        for (const char* sub : {"/new", "/cur"}) {
            QDir box(server->mailRoot() + QStringLiteral("/bob") + QLatin1String(sub));
            for (const QString& f : box.entryList(QDir::Files)) box.remove(f);
        }
        mMail::MailServerAddres = QStringLiteral("127.0.0.1:%1").arg(server->port());
        mMail::MailUserName = QStringLiteral("bob");
        mMail::MailUserPassword = QStringLiteral("bobs pass");
        mMail::TimeOutMails = 10;
        mMail::DownloadMessageType = 2;
        UtilsMdl::gSilent = true;
        MessageWindowFactorySet(std::make_unique<RecordingFactory>(&windows));
        w = OpenMainWindow();
        ASSERT_NE(w, nullptr);
    }
    void TearDown() override {
        MessageWindowFactorySet(nullptr);
        UtilsMdl::gSilent = false;
        MainWindowTest::TearDown();
    }

    static inline testsupport::DovecotServer* server = nullptr;
    fMail* w = nullptr;
    std::vector<MessageWindowRequest> windows;
};

}  // namespace mainwindowtest
