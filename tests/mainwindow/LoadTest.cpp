// Creating and loading the main window: its controls, timers, panels,
// toolbar and the values the load sets.

#include "MainWindowFixture.h"

#include "Database.h"

#include "ImageList.h"
#include "ListView.h"
#include "MimeMessage.h"
#include "OldComboBox.h"
#include "PictureBox.h"
#include "StatusBar.h"
#include "ThreeDCommand.h"
#include "TrovToolBar.h"
#include "Vantor.h"
#include "WindowDriver.h"
#include "RichTextBox.h"
#include "cActiveBorder.h"
#include "cMail.h"
#include "cMessage.h"
#include "Smtp.h"
#include "XTFtp.h"

#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QTimer>

using namespace mainwindowtest;

namespace {

// The tests follow the main window from bare creation through load to close, checking its state at
// each stage. Instance() only creates the window with its design values, while OpenMainWindow()
// also loads and shows it, which starts timers, fills panels and sets paths. Settings therefore
// have to be in place before the window is opened. Two tests spoil a database file first and check
// that the window still opens, that one box is shown and that the file is left alone. Tests that
// open a window repeatedly close it each round, so that the next round loads a new one.
struct TimerState {
    bool active;
    int interval;
};

TimerState state(const QTimer* t) { return {t->isActive(), t->interval()}; }

// Nothing is loaded here, so these are the values before the load; some differ afterwards, such as
// ModuleStatus going from 0 to 8 and the TimerSpeedShow interval from 800 to 450.
TEST_F(MainWindowTest, CreatedWindowHasEveryControlAndTheDesignValues) {
    fMail* w = fMail::Instance();
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Orvane"));
    // The search is for QObject because timers, image lists and menu entries are not widgets. It
    // goes by object name through all levels, and EXPECT lets one run report every missing name.
    for (const char* name :
         {"TrovToolBarMain", "StatusBarState", "ProgressBarState", "picButtons", "ListViewMessages", "txtBodyMessage",
          "ListViewAttachments", "picBodyTextCaption", "lblBodyFrom", "lblBodySent", "lblBodyRecive", "lblBodySubject",
          "lblBodyFromCaption", "lblBodySentCaption", "lblBodyReciveCaption", "lblBodySubjectCaption",
          "TreeViewDirectories", "ListViewFiles", "WebBrowser", "cmbURL", "lblBrowserAddress", "lblListCaption",
          "lblFilesCaption", "lblFolderCaption", "oMimeMessage", "oSmtpMessage", "XTFtpControl", "Vantor",
          "ImageListToolBars", "ImageListView", "TimerCheckMailInterval", "TimerAutoDisconnect",
          "TimerFetchProgressBar", "TimerSpeedShow", "mnuFileNewWindow", "mnuFileExit"})
        EXPECT_NE(w->findChild<QObject*>(QString::fromLatin1(name)), nullptr) << name;
    EXPECT_EQ(w->findChildren<ThreeDCommand*>(QStringLiteral("btnSelect")).size(), 9);  // the template and 1 to 8
    // The captions are compared letter by letter, including the blanks that pad them before the
    // colon.
    EXPECT_EQ(w->lblBodyFromCaption->text(), QStringLiteral("From    :"));
    EXPECT_EQ(w->lblBodySentCaption->text(), QStringLiteral("Sent   :"));
    EXPECT_EQ(w->lblBodyReciveCaption->text(), QStringLiteral("Recive:"));
    EXPECT_EQ(w->lblBodySubjectCaption->text(), QStringLiteral("Subject:"));
    EXPECT_EQ(w->lblBrowserAddress->text(), QStringLiteral("Address:"));
    EXPECT_EQ(w->mnuFileNewWindow->text(), QStringLiteral("New Window"));
    EXPECT_EQ(w->mnuFileExit->text(), QStringLiteral("&Exit"));
    EXPECT_EQ(w->ModuleStatus, 0);

    // The timers are off with their design intervals until the load.
    EXPECT_FALSE(w->TimerCheckMailInterval->isActive());
    EXPECT_EQ(w->TimerCheckMailInterval->interval(), 60000);
    EXPECT_EQ(w->TimerAutoDisconnect->interval(), 60000);
    EXPECT_EQ(w->TimerFetchProgressBar->interval(), 1500);
    EXPECT_EQ(w->TimerSpeedShow->interval(), 800);
    for (QTimer* t : {w->TimerAutoDisconnect, w->TimerFetchProgressBar, w->TimerSpeedShow}) EXPECT_FALSE(t->isActive());

    // The sessions are bound to this window's controls; the POP3 control is hidden.
    EXPECT_EQ(w->oMail->oMailBuilderSMTP.get(), w->oSmtpMessage);
    EXPECT_EQ(w->oMail->oMailBuilderMIME.get(), w->oMimeMessage);
    EXPECT_EQ(w->oMail->oFTPControl.get(), w->XTFtpControl);
    EXPECT_EQ(w->oMessage->oControl.data(), w->Vantor);
    EXPECT_EQ(w->oMessage->Timer(), w->TimerFetchProgressBar);
    // The window is not shown yet, so isVisible() would be false for every child. isVisibleTo()
    // tells whether the control would appear once the window does.
    EXPECT_FALSE(w->Vantor->isVisibleTo(w));
    EXPECT_FALSE(w->IsLoaded());

    // The list pictures are there under their keys.
    for (const char* key : {"MESSAGE_CLOSE", "MESSAGE_ATTACHMENT_CLOSE", "MESSAGE_OPEN", "MESSAGE_ATTACHMENT_OPEN",
                            "FILE", "FOLDER_CLOSE", "FOLDER_OPEN"})
        EXPECT_NE(w->ImageListView->Find(QString::fromLatin1(key)), nullptr) << key;
}

TEST_F(MainWindowTest, LoadSetsTimersPanelsAndNames) {
    // A setting of 0 leaves the check timer off, and a positive one turns it on.
    const struct {
        std::int32_t checkMailInterval;
        bool checkTimerOn;
    } cases[] = {{0, false}, {1, true}, {5, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.checkMailInterval);
        // The fixture's call list would otherwise carry over from the previous round and spoil the
        // exact comparison at the end.
        calls.clear();
        mMail::CheckMailInterval = c.checkMailInterval;
        // A different caption is put in first, so that finding the fetching text afterwards proves
        // the load set it.
        mMail::gProgressCaption = QStringLiteral("Encoding Content of Message No. ");
        fMail* w = OpenMainWindow();
        ASSERT_NE(w, nullptr);
        EXPECT_TRUE(w->IsLoaded());
        EXPECT_TRUE(w->isVisible());

        EXPECT_EQ(state(w->TimerCheckMailInterval).active, c.checkTimerOn);
        // The interval is the same for settings 1 and 5, so the setting does not go into the timer
        // itself; the ticks are counted separately, starting at 0.
        EXPECT_EQ(w->TimerCheckMailInterval->interval(), 60000);
        EXPECT_EQ(fMailTestAccess::CheckTicks(*w), 0);
        EXPECT_FALSE(w->TimerFetchProgressBar->isActive());
        EXPECT_EQ(w->TimerFetchProgressBar->interval(), 1500);
        EXPECT_FALSE(w->TimerSpeedShow->isActive());
        EXPECT_EQ(w->TimerSpeedShow->interval(), 450);
        EXPECT_FALSE(w->TimerAutoDisconnect->isActive());
        EXPECT_EQ(w->TimerAutoDisconnect->interval(), 60000);

        StatusPanels& panels = w->StatusBarState->Panels();
        // An ASSERT, since the panels are read by position next. Positions count from 1, and the
        // order of the keys is checked too.
        ASSERT_EQ(panels.Count(), 5);
        QStringList keys;
        for (int i = 1; i <= panels.Count(); ++i) keys << panels.Item(i).Key();
        EXPECT_EQ(keys, QStringList({"ITEMS", "TEXT", "PROGRESS", "ACCOUNT", "IMAGE"}));
        EXPECT_EQ(panels.Item(1).Style(), 1);
        EXPECT_EQ(panels.Item("ACCOUNT").Text(), QStringLiteral("bob@example.test"));
        EXPECT_EQ(w->PanelText(QStringLiteral("ACCOUNT")), QStringLiteral("bob@example.test"));

        EXPECT_EQ(w->ModuleStatus, 8);
        // The prefix is joined to the folder without a separator, so the folder names have to end
        // in one.
        EXPECT_EQ(w->sInboxMessagePre, mMail::InboxFolder + QStringLiteral("INBX"));
        EXPECT_EQ(w->sOutboxMessagePre, mMail::OutboxFolder + QStringLiteral("SENT"));
        EXPECT_EQ(mMail::gProgressCaption, QStringLiteral("Fetching Content of Message No. "));
        EXPECT_EQ(w->oMimeMessage->AttachmentDir(), mMail::AttachmentsFolder);
        EXPECT_TRUE(w->oMimeMessage->Overwrite());
        EXPECT_NE(w->oMsgBox, nullptr);
        // The browser pane waits on "about:blank" without a view until it is first shown.
        EXPECT_EQ(w->WebBrowser, nullptr);
        EXPECT_EQ(w->cmbURL->currentText(), QString());
        EXPECT_NE(w->oActiveBorder, nullptr);
        // The hover frame is drawn on the button column, so that must be the border's parent.
        // ForeColor2 is the colour of the frame's right and lower sides, here black.
        EXPECT_EQ(w->oActiveBorder->oParentControl.data(), w->picButtons);
        EXPECT_EQ(w->oActiveBorder->ForeColor2, 0u);
        EXPECT_FALSE(IsHourglass());

        // Both bands of the shipped layout, from the program folder's database.
        EXPECT_EQ(w->TrovToolBarMain->DataBaseFileName, folder().file(QStringLiteral("Toolbars.Mdb")));
        EXPECT_EQ(w->TrovToolBarMain->Count(), 2);
        EXPECT_NE(w->TrovToolBarMain->Item(QStringLiteral("MESSAGES")), nullptr);
        EXPECT_NE(w->TrovToolBarMain->Item(QStringLiteral("BROWSE")), nullptr);

        // The splash was released by the load (the start-up only showed it).
        EXPECT_EQ(calls, QStringList({"MainWindowShow", "SplashRelease"}));
        // The window has to be gone before the next round, otherwise that round would not test a
        // fresh load with its own setting.
        CloseAllMainWindows();
        ASSERT_EQ(fMail::Existing(), nullptr);
    }
}

// A damaged "Mail.Mdb": the start names it in one message, the main window
// opens on the defaults and closes (saving what it saves at its close), and
// the file keeps every byte.
TEST_F(MainWindowTest, ADamagedSettingsDatabaseIsNamedOnceAndKeptAsItWas) {
    const QString db = folder().databasePath();
    // Gives the database a row of its own before it is damaged, so there is user data in the file
    // that has to be kept.
    folder().exec(QStringLiteral("INSERT INTO FavoritesSites (SiteAddress, Title, Kept) VALUES ('https://example.org/', 'Kept', 1)"));
    {
        // The block ends the file object's life, which closes the file before its bytes are read
        // below.
        QFile f(db);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        f.resize(f.size() / 2);
    }
    // Taken after the cut: the damaged file is what must stay as it is, not the whole one.
    const QByteArray before = testsupport::ReadFile(db);
    // Recording has to start before Main(), because the box comes up during the start.
    testsupport::MsgBoxRecorder boxes;
    ASSERT_TRUE(mMail::Main());
    // Existing() only looks the window up and does not create one, so a result shows that Main()
    // opened it.
    fMail* w = fMail::Existing();
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(w->isVisible());
    ASSERT_EQ(boxes.shown().size(), 1u);
    EXPECT_TRUE(boxes.shown()[0].prompt.contains(QStringLiteral("\"") + db + QStringLiteral("\" cannot be used")))
        << boxes.shown()[0].prompt.toStdString();
    EXPECT_EQ(mMail::TimeOutMails, 20);
    CloseAllMainWindows();
    // Still one box after the close: saving at that point must neither complain again nor, as the
    // next check shows, write to the file.
    EXPECT_EQ(boxes.shown().size(), 1u);
    EXPECT_EQ(testsupport::ReadFile(db), before);
}

// The file is named in one box (ToolbarFileTest); the window itself opens whole.
TEST_F(MainWindowTest, MissingOrEmptyToolbarDatabaseLeavesAnEmptyToolbar) {
    const QString db = folder().file(QStringLiteral("Toolbars.Mdb"));
    for (bool empty : {false, true}) {
        SCOPED_TRACE(empty ? "empty file" : "no file");
        // Both rounds use the same path and each expects its own box, so a refusal remembered from
        // earlier has to be forgotten first.
        Database::ClearRefusedForTesting();
        QFile::remove(db);
        if (empty) testsupport::WriteFile(db, QByteArray());
        // Made anew in each round, so its count starts at zero.
        testsupport::MsgBoxRecorder boxes;
        fMail* w = OpenMainWindow();
        ASSERT_NE(w, nullptr);
        EXPECT_TRUE(w->isVisible());
        EXPECT_EQ(w->TrovToolBarMain->Count(), 0);
        EXPECT_EQ(boxes.shown().size(), 1u);
        EXPECT_EQ(w->StatusBarState->Panels().Count(), 5);
        EXPECT_EQ(QFileInfo(db).exists(), empty);  // nothing made in its place
        if (empty) {
            // The empty file must not be filled with a new database either.
            EXPECT_EQ(QFileInfo(db).size(), 0);
        }
        CloseAllMainWindows();
    }
}

TEST_F(MainWindowTest, EveryPaneOfTheMailViewIsVisibleAndClickable) {
    fMail* w = OpenMainWindow();
    ASSERT_NE(w, nullptr);
    ASSERT_TRUE(testsupport::WaitFor([&] { return w->isVisible(); }));
    const QRect window = w->rect();
    // The list type is spelled out because the controls have different classes and the compiler
    // could not find a common one by itself.
    for (QWidget* c : std::initializer_list<QWidget*>{w->TrovToolBarMain, w->picButtons, w->ListViewMessages,
                                                      w->picBodyTextCaption, w->txtBodyMessage, w->ListViewAttachments,
                                                      w->StatusBarState, w->ProgressBarState}) {
        SCOPED_TRACE(c->objectName().toStdString());
        EXPECT_TRUE(c->isVisible());
        // Panes may sit at different depths, so each position is converted to window coordinates
        // before the comparison.
        const QRect r(c->mapTo(w, QPoint(0, 0)), c->size());
        EXPECT_FALSE(r.isEmpty());
        EXPECT_TRUE(window.contains(r)) << r.x() << "," << r.y() << " " << r.width() << "x" << r.height();
    }
    // No two panes of the mail view overlap, but for the body, which starts
    // 20 twips (a pixel) above the header box's bottom edge.
    const QList<QWidget*> panes{w->picButtons, w->ListViewMessages, w->picBodyTextCaption, w->txtBodyMessage,
                                w->ListViewAttachments, w->StatusBarState};
    // Each pair is compared once, the earlier pane first. The exception for header box and body
    // therefore depends on the header box standing before the body in the list, and it allows an
    // overlap of at most 2 pixels. The progress bar is not in the list because it lies on the
    // status bar by design.
    for (int i = 0; i < panes.size(); ++i)
        for (int j = i + 1; j < panes.size(); ++j)
            EXPECT_FALSE(panes[i]->geometry().intersects(panes[j]->geometry()) &&
                         !(panes[i] == w->picBodyTextCaption && panes[j] == w->txtBodyMessage &&
                           panes[i]->geometry().intersected(panes[j]->geometry()).height() <= 2))
                << panes[i]->objectName().toStdString() << " / " << panes[j]->objectName().toStdString();
    // The progress bar lies on the panel "PROGRESS".
    const QRect panel = w->StatusBarState->PanelRect(w->StatusBarState->Panels().Item("PROGRESS"))
                            .translated(w->StatusBarState->mapTo(w, QPoint(0, 0)));
    // The panel's rectangle and the bar's are both in window coordinates here, so they can be
    // compared directly.
    const QRect bar(w->ProgressBarState->mapTo(w, QPoint(0, 0)), w->ProgressBarState->size());
    EXPECT_TRUE(panel.contains(bar));
    // Each side button is inside the button column.
    for (int i = 1; i <= 8; ++i) {
        // Index 0 is the template and is skipped. A button's geometry is relative to the column,
        // so it is held against the column's own rectangle, which starts at 0,0.
        ThreeDCommand* b = (*w->btnSelect)(i);
        EXPECT_TRUE(w->picButtons->rect().contains(b->geometry()))
            << i << ": " << b->geometry().bottom() << " in " << w->picButtons->height() << " toolbar "
            << w->TrovToolBarMain->height() << " client " << w->centralWidget()->height();
    }
}

}  // namespace
