// The main window's commands as a user reaches them: menu items clicked in
// the real menus, their shortcuts, the toolbar's keys and the side buttons,
// in every view.

#include "MainWindowFixture.h"

#include "ListView.h"
#include "WebBrowser.h"
#include "OldComboBox.h"
#include "FolderPicker.h"
#include "Menus.h"
#include "RichTextBox.h"
#include "Servers.h"
#include "UtilsMdl.h"
#include "TestSupport.h"
#include "ThreeDCommand.h"
#include "TrovToolBar.h"
#include "WindowDriver.h"
#include "cButton.h"
#include "cMessage.h"
#include "cToolBar.h"
#include "fMessageFind.h"
#include "fProps.h"
#include "mMailStore.h"

#include <functional>
#include <QDateTime>
#include <QSet>
#include <QLineEdit>
#include "MessageWindowFactory.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QDir>
#include <QTimer>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTreeWidget>

// Drives the main window with simulated clicks and keys and checks two things: which member call
// each command makes, and what that call then does. A hook set on fMail receives a text for a call
// and its return value decides whether the member runs, so the wiring tests record without side
// effects and the effect tests let the same calls through. The fixtures build on one another,
// adding mail files, recording doubles for windows, dialogs and dialling, and finally a Dovecot
// server. View codes in ModuleStatus tie them together, and this struct gives the tests access to
// the window's state.
struct fMailCommandsTestAccess {
    static std::int32_t& MailState(fMail& w) { return w.iMailState; }
    static bool& Pause(fMail& w) { return w.bPause; }
    static bool& LinkOpened(fMail& w) { return w.bLinkOpened; }
    static QString& PreviewedKey(fMail& w) { return w.sPreviewedKey; }
    static std::int32_t& ListIndex(fMail& w) { return w.iListIndex; }
    // Returned by value, unlike its neighbours: the tests read the folder key but have no need to
    // set it.
    static QString FolderKey(fMail& w) { return w.sFolderKey; }
    static std::int32_t& ResumeIndex(fMail& w) { return w.iResumeIndex; }
};

namespace mainwindowtest {
namespace {

using A = fMailCommandsTestAccess;

// Turns a UTF-8 literal into a QString. The tables hold plain char pointers, so their cells pass
// through here before they are compared with recorded text.
QString s(const char* text) { return QString::fromUtf8(text); }

// Opens one main window per test and notes the calls its commands make. With runMembers false a
// click leaves a record and nothing else; with it true the command also takes effect. The derived
// fixtures switch it on for good, while enter switches it on just for the navigation.
class CommandsTest : public MainWindowTest {
protected:
    // The window has to be visible and active before a test starts, because clicks need laid-out
    // widgets and shortcuts go to the active window.
    void SetUp() override {
        MainWindowTest::SetUp();
        w = OpenMainWindow();
        ASSERT_NE(w, nullptr);
        ASSERT_TRUE(testsupport::WaitFor([&] { return w->isVisible(); }));
        w->activateWindow();
        QApplication::setActiveWindow(w);
        // The hook reads runMembers at the time of the call, so a test can change the flag without
        // installing a new hook.
        fMail::SetCommandHookForTesting([this](const QString& call) {
            recorded << call;
            return runMembers;
        });
    }
    void TearDown() override {
        // The hook captures this fixture, so it is removed before the teardown goes on; a call
        // arriving later would write to a list that no longer exists.
        fMail::SetCommandHookForTesting({});
        MainWindowTest::TearDown();
    }

    // A view entered through its own entry; the FTP codes and the browser
    // are set directly while their views are laid out elsewhere.
    void enter(int view) {
        // Entering a view by a click needs the member to run, even in a test that otherwise just
        // records. The flag is saved here and put back after the switch.
        const bool run = runMembers;
        runMembers = true;
        switch (view) {
        case 8: QTest::mouseClick((*w->btnSelect)(2), Qt::LeftButton); break;
        case 9: QTest::mouseClick((*w->btnSelect)(3), Qt::LeftButton); break;
        case 10: QTest::mouseClick((*w->btnSelect)(4), Qt::LeftButton); break;
        case 12: clickItem("mnuGotoMailDeletedMessages"); break;
        // Codes 1, 2, 3 and 11 land here. Assigning the code changes no layout, toolbar band or
        // menu state, so a caller that depends on those sets them itself.
        default: w->ModuleStatus = view; break;
        }
        runMembers = run;
        // Drops the record left by the navigation click, so that the caller's comparison starts
        // from an empty list.
        recorded.clear();
        // A failed ASSERT leaves this helper but not the test that called it. The same holds for
        // the other helpers here that assert.
        ASSERT_EQ(w->ModuleStatus, view);
    }

    // Opens the item's menu from the menu bar and clicks the item's rectangle.
    void clickItem(const char* name) {
        // Finds the action by name, then the menu that holds it, and picks one of two routes:
        // pop-up menus go through a replaced presenter, the others are opened and clicked with the
        // mouse. Both end in the action's own trigger, so the recorded call is the same either
        // way.
        QAction* item = w->MenuBar->Item(s(name));
        ASSERT_NE(item, nullptr) << name;
        QMenu* menu = nullptr;
        // An action does not say which menu shows it, so the menus are searched for it. If several
        // held the item, the last one found would be used.
        for (QMenu* m : w->findChildren<QMenu*>())
            if (m->actions().contains(item)) menu = m;
        ASSERT_NE(menu, nullptr) << name;
        if (menu == w->mnuRightClickMessage || menu == w->mnuRightClickFTPFiles) {
            // Pop-ups are shown by the lists; the picker chooses the item.
            const auto old = Menus::SetPopupPresenter([item](QMenu&, const QPoint&) { return item; });
            Menus::PopupMenu(menu);
            // The presenter is shared by all pop-ups, so the earlier one goes back at once;
            // otherwise later pop-ups would keep choosing this item.
            Menus::SetPopupPresenter(old);
            return;
        }
        QMenuBar* bar = w->menuBar();
        // The click goes to the centre of the menu's title in the bar, which opens the menu as a
        // user would.
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(menu->menuAction()).center());
        ASSERT_TRUE(testsupport::WaitFor([&] { return menu->isVisible(); })) << name;
        // The item's rectangle is read after the menu is shown, when its layout is settled. A
        // rectangle taken earlier might not match what is on screen.
        const QRect r = menu->actionGeometry(item);
        QTest::mouseClick(menu, Qt::LeftButton, {}, r.center());
        // The result is ignored on purpose: a menu still open after the wait is closed by the next
        // line, so that it cannot catch the clicks that follow.
        testsupport::WaitFor([&] { return !menu->isVisible(); });
        if (menu->isVisible()) menu->close();
    }

    // The button of the key in the band the view shows.
    QWidget* keyButton(const char* key) {
        // Looks through the two bands in this order and skips a hidden one, so a key present in
        // both resolves to the band on show. A key that is missing, has no control or is hidden
        // gives nullptr, which the table test accepts for an empty cell.
        for (const char* band : {"MESSAGES", "BROWSE"}) {
            cToolBar* toolbar = w->TrovToolBarMain->Item(s(band));
            if (!toolbar || !toolbar->Visible()) continue;
            for (cButton* b : toolbar->Items())
                if (b->Key() == QLatin1String(key) && b->Control && b->Control->isVisible()) return b->Control;
        }
        return nullptr;
    }

    fMail* w = nullptr;
    // One entry per hook call. A command that runs two members can still be one entry, with the
    // two names joined by a semicolon.
    QStringList recorded;
    // The hook's return value: false records the call and stops there, true lets the member run.
    bool runMembers = false;
    // Lives as long as the fixture and gathers the message boxes shown meanwhile. Its list is not
    // emptied between steps, so later code remembers a start index instead.
    testsupport::MsgBoxRecorder boxes;
};

// A cell: the call the table makes, "" for nothing, "disabled" for an item
// the view disables.
struct Row {
    // The prefix is four characters long, and the test passes the text from the fifth character on
    // to keyButton.
    const char* command;  // a menu item's name, or "key:" and a toolbar key
    const char* ftp;      // view 1
    const char* mail;     // views 8, 9, 10, 12 (an Outbox difference is spelt out in the call)
    const char* browser;  // view 11
};

// Cells are compared letter for letter with the single recorded text, so names in angle brackets
// are literal parts of it. The order inside a cell matters: the menu's send-and-receive item sends
// first, while the toolbar key of the same purpose receives first. The two delete commands also
// differ in the mail views: the menu item deletes messages, the DELETE key deletes from the
// server.
const Row kRows[] = {
    {"mnuFileOpen", "", "EMailMessageEdit(False, <Outbox>, , )", ""},
    {"mnuFileDownloadFiles", "FTPReciveFiles(DownloadFolder, False)", "FTPReciveFiles(DownloadFolder, False)",
     "FTPReciveFiles(DownloadFolder, False)"},
    {"mnuFileDownloadFilesTo", "FTPReciveFiles(DownloadFolder, True)", "FTPReciveFiles(DownloadFolder, True)",
     "FTPReciveFiles(DownloadFolder, True)"},
    {"mnuFileSendFiles", "FTPSendFiles()", "FTPSendFiles()", "FTPSendFiles()"},
    {"mnuFileAttachmentsSaveAs", "disabled", "EmailMessageSaveAttachments()", "disabled"},
    {"mnuFileCraeteNewFolder", "FTPFolderCreate()", "disabled", "disabled"},
    {"mnuFileDeleteFiles", "FTPFilesDelete()", "EMailMessagesDelete(False)", "EMailMessagesDelete(False)"},
    {"mnuFileRenameFile", "FileRenameStart()", "disabled", "disabled"},
    {"mnuEditSelectAll", "ListViewSelectAll(ListViewFiles, 1)", "ListViewSelectAll(ListViewMessages, 1)", ""},
    {"mnuEditInvertSelection", "ListViewSelectAll(ListViewFiles, 2)", "ListViewSelectAll(ListViewMessages, 2)", ""},
    {"mnuViewLevelUp", "FTPTransfer(11, , , True, False)", "FTPTransfer(11, , , True, False)",
     "FTPTransfer(11, , , True, False)"},
    {"mnuViewFavoritesKeep", "FavoritesManagerShow()", "FavoritesManagerShow()", "FavoritesManagerShow()"},
    {"mnuViewFavoritesSave", "BrowserFavoritesSave()", "BrowserFavoritesSave()", "BrowserFavoritesSave()"},
    {"mnuViewAutoSignature", "AutoSignatureEditorShow()", "AutoSignatureEditorShow()", "AutoSignatureEditorShow()"},
    {"mnuViewMessageHTML", "MessageHtmlShow()", "MessageHtmlShow()", "MessageHtmlShow()"},
    {"mnuViewLargeIcons", "ListViewModeSet(0)", "ListViewModeSet(0)", ""},
    {"mnuViewSmallIcons", "ListViewModeSet(1)", "ListViewModeSet(1)", ""},
    {"mnuViewList", "ListViewModeSet(2)", "ListViewModeSet(2)", ""},
    {"mnuViewDetails", "ListViewModeSet(3)", "ListViewModeSet(3)", ""},
    {"mnuViewAcounts", "AccountsListView()", "AccountsListView()", "AccountsListView()"},
    {"mnuViewOptions", "OptionsDialogShow()", "OptionsDialogShow()", "OptionsDialogShow()"},
    {"mnuViewRefresh", "FTPViewRefresh()", "EMailFolderView(<sFolderKey>)", ""},
    {"mnuToolsOpenMessage", "EMailMessageOpen(True)", "EMailMessageOpen(True)", "EMailMessageOpen(True)"},
    {"mnuToolsNewMessage", "EMailMessageEdit(True, True, , )", "EMailMessageEdit(True, True, , )",
     "EMailMessageEdit(True, True, , )"},
    {"mnuToolsSendMessages", "EMailMessagesSend()", "EMailMessagesSend()", "EMailMessagesSend()"},
    {"mnuToolsReciveMessages", "EMailMessagesReceive()", "EMailMessagesReceive()", "EMailMessagesReceive()"},
    {"mnuToolsSendReciveMessages", "EMailMessagesSend(); EMailMessagesReceive()",
     "EMailMessagesSend(); EMailMessagesReceive()", "EMailMessagesSend(); EMailMessagesReceive()"},
    {"mnuToolsMessageServerDelete", "EmailMessagesDeleteServer(False)", "EmailMessagesDeleteServer(False)",
     "EmailMessagesDeleteServer(False)"},
    {"mnuToolsMessageServerDeleteAll", "EmailMessagesDeleteServer(True)", "EmailMessagesDeleteServer(True)",
     "EmailMessagesDeleteServer(True)"},
    {"mnuToolsMessagesFetchPause", "MessagesFetchPauseToggle()", "MessagesFetchPauseToggle()",
     "MessagesFetchPauseToggle()"},
    {"mnuToolsConnect", "ToolsConnect()", "ToolsConnect()", "ToolsConnect()"},
    {"mnuToolsDisconnect", "ToolsDisconnect()", "ToolsDisconnect()", "ToolsDisconnect()"},
    {"mnuToolsStopConnection", "ViewConnectionStop()", "ViewConnectionStop()", "ViewConnectionStop()"},
    {"mnuGotoMailInbox", "EMailFolderView(INBOX)", "EMailFolderView(INBOX)", "EMailFolderView(INBOX)"},
    {"mnuGotoMailSentItems", "EMailFolderView(SENT_ITEMS)", "EMailFolderView(SENT_ITEMS)",
     "EMailFolderView(SENT_ITEMS)"},
    {"mnuGotoMailOutbox", "EMailFolderView(OUTBOX)", "EMailFolderView(OUTBOX)", "EMailFolderView(OUTBOX)"},
    {"mnuGotoMailDeletedMessages", "EMailFolderView(DELETED)", "EMailFolderView(DELETED)", "EMailFolderView(DELETED)"},
    {"mnuGotoFTPViewer", "FTPViewer()", "FTPViewer()", "FTPViewer()"},
    {"mnuGotoInternetBrowser", "BrowserViewShow()", "BrowserViewShow()", "BrowserViewShow()"},
    {"mnuFindMessages", "FindWindowShow()", "FindWindowShow()", "FindWindowShow()"},
    {"mnuHelpAbout", "", "", ""},
    {"mnuRCFTPDownloadFiles", "FTPReciveFiles(DownloadFolder, True)", "FTPReciveFiles(DownloadFolder, True)",
     "FTPReciveFiles(DownloadFolder, True)"},
    {"mnuRCFTPDelete", "FTPFilesDelete()", "FTPFilesDelete()", "FTPFilesDelete()"},
    {"mnuRCFTPReName", "FileRenameStart()", "FileRenameStart()", "FileRenameStart()"},
    {"mnuRCFTPCreateFolder", "FTPFolderCreate()", "FTPFolderCreate()", "FTPFolderCreate()"},
    {"mnuRCMessageOpen", "EMailMessageOpen(True)", "EMailMessageOpen(True)", "EMailMessageOpen(True)"},
    {"mnuRCMessageDelete", "EMailMessagesDelete(False)", "EMailMessagesDelete(False)", "EMailMessagesDelete(False)"},
    {"mnuRCMessageDeleteServer", "EmailMessagesDeleteServer(False)", "EmailMessagesDeleteServer(False)",
     "EmailMessagesDeleteServer(False)"},
    {"mnuRCMessageSaveAttachments", "EmailMessageSaveAttachments()", "EmailMessageSaveAttachments()",
     "EmailMessageSaveAttachments()"},
    {"mnuRCMessageReply", "EMailMessageReplyForward(REPLY)", "EMailMessageReplyForward(REPLY)",
     "EMailMessageReplyForward(REPLY)"},
    {"mnuRCMessageReplyAll", "EMailMessageReplyForward(REPLY_ALL)", "EMailMessageReplyForward(REPLY_ALL)",
     "EMailMessageReplyForward(REPLY_ALL)"},
    {"mnuRCMessageForward", "EMailMessageReplyForward(FORWARD)", "EMailMessageReplyForward(FORWARD)",
     "EMailMessageReplyForward(FORWARD)"},
    {"mnuRCMessageMarkAsRead", "MessagesMarkAsRead()", "MessagesMarkAsRead()", "MessagesMarkAsRead()"},
    {"mnuRCMessageCopyToFolder", "", "", ""},
    {"mnuRCMessageMoveToFolder", "", "", ""},
    // The toolbar's keys, clicked on the band the view shows.
    {"key:CONNECT", "ToolsConnect()", "ToolsConnect()", ""},
    {"key:DISCONNECT", "ToolsDisconnect()", "ToolsDisconnect()", ""},
    {"key:STOP", "", "MessagesFetchPauseToggle()", "BrowserStop()"},
    {"key:MESSAGES_RECIVE", "EMailMessagesReceive()", "EMailMessagesReceive()", ""},
    {"key:MESSAGES_SEND", "EMailMessagesSend()", "EMailMessagesSend()", ""},
    {"key:MESSAGES_SEND_RECIVE", "EMailMessagesReceive(); EMailMessagesSend()",
     "EMailMessagesReceive(); EMailMessagesSend()", ""},
    {"key:MESSAGE_REPLY", "EMailMessageReplyForward(REPLY)", "EMailMessageReplyForward(REPLY)", ""},
    {"key:MESSAGE_REPLY_ALL", "EMailMessageReplyForward(REPLY_ALL)", "EMailMessageReplyForward(REPLY_ALL)", ""},
    {"key:MESSAGE_FORWARD", "EMailMessageReplyForward(FORWARD)", "EMailMessageReplyForward(FORWARD)", ""},
    {"key:DELETE", "FTPFilesDelete()", "EmailMessagesDeleteServer(False)", ""},
    {"key:DELETE_SERVER", "EmailMessagesDeleteServer(False)", "EmailMessagesDeleteServer(False)", ""},
    {"key:COPY", "EditCopy()", "EditCopy()", ""},
    {"key:PASTE", "EditPaste()", "EditPaste()", ""},
    {"key:FIND", "", "FindWindowShow()", "BrowserGoSearch()"},
    {"key:BACK", "", "", "BrowserGoBack()"},
    {"key:NEXT", "", "", "BrowserGoForward()"},
    {"key:BROWSE_HOME", "", "", "BrowserGoHome()"},
    {"key:PRINT", "", "", "BrowserPrint()"},
};

// Every menu item and toolbar key in every view calls what its cell says
// (the members are recorded, not run); after the whole table the window
// still works and nothing was logged.
TEST_F(CommandsTest, EveryCommandIsWiredInEveryView) {
    for (int view : {1, 8, 9, 10, 12, 11}) {
        for (const Row& row : kRows) {
            // View 1 reads the FTP column and view 11 the browser column; 8, 9, 10 and 12 share
            // the mail column. A row such as mnuFileRenameFile therefore expects FileRenameStart()
            // in view 1 and a disabled item in the four mail views.
            const char* cell = view == 1 ? row.ftp : view == 11 ? row.browser : row.mail;
            SCOPED_TRACE(std::string(row.command) + " in view " + std::to_string(view));
            // The view is entered anew for each row, so no row depends on what the one before it
            // clicked. It also empties the records.
            enter(view);
            if (view == 11) {
                // The browser view shows its own band.
                w->TrovToolBarMain->Item(s("MESSAGES"))->SetVisible(false);
                w->TrovToolBarMain->Item(s("BROWSE"))->SetVisible(true);
                if (view != 11) continue;
                // enter merely assigned the code for this view, so the File menu's enabled states
                // are still those of the previous one. They are set here before the cells marked
                // disabled are checked.
                w->FileMenuStatesSet(11);
            } else if (view == 1) {
                // As for the browser: view 1 was set by its code alone, so its menu states have to
                // be brought up to date by hand.
                w->FileMenuStatesSet(1);
            }
            const QString command = s(row.command);
            if (command.startsWith(s("key:"))) {
                QWidget* button = keyButton(row.command + 4);
                // An empty cell covers two cases, a key that is not on show and a key that is
                // there but calls nothing. Both must leave the records empty.
                if (!*cell) {
                    // A key the view's band does not show, or one that does nothing.
                    if (button) QTest::mouseClick(button, Qt::LeftButton);
                    EXPECT_EQ(recorded, QStringList());
                    continue;
                }
                ASSERT_NE(button, nullptr);
                QTest::mouseClick(button, Qt::LeftButton);
            } else {
                QAction* item = w->MenuBar->Item(command);
                ASSERT_NE(item, nullptr);
                // A disabled item is not clicked; its state is the whole expectation for that
                // cell.
                if (QLatin1String(cell) == QLatin1String("disabled")) {
                    EXPECT_FALSE(item->isEnabled());
                    continue;
                }
                EXPECT_TRUE(item->isEnabled());
                clickItem(row.command);
            }
            // An empty cell becomes an empty list, not a list holding one empty text, since a
            // command that does nothing makes no hook call.
            EXPECT_EQ(recorded, *cell ? QStringList{s(cell)} : QStringList());
            recorded.clear();
        }
        // The bands were swapped by hand for the browser, so they are swapped back by hand; the
        // closing check needs the mail layout.
        if (view == 11) {
            w->TrovToolBarMain->Item(s("BROWSE"))->SetVisible(false);
            w->TrovToolBarMain->Item(s("MESSAGES"))->SetVisible(true);
        }
    }
    // The window still works: the Inbox lists again.
    runMembers = true;
    enter(8);
    EXPECT_TRUE(w->isVisible());
    // Errors raised by a handler end up in this log instead of failing the click, so an empty log
    // shows that no row failed unnoticed.
    EXPECT_TRUE(testsupport::ReadFile(folder().file(s("Errors.Txt"))).isEmpty());
}

// The side buttons call their members, and the FTP codes 2 and 3 tell the
// toolbar's DELETE, STOP and FIND apart from the FTP viewer.
TEST_F(CommandsTest, SideButtonsAndTheFtpCodes) {
    // Button 7 is one click with two calls in one record: it shows the FTP viewer and then
    // refreshes it. Since runMembers is false, none of these clicks changes the view for the next.
    const struct {
        int index;
        const char* call;
    } buttons[] = {
        {1, "EMailMessageEdit(True, True, , )"},  {2, "EMailFolderView(INBOX)"},
        {3, "EMailFolderView(SENT_ITEMS)"},        {4, "EMailFolderView(OUTBOX)"},
        {5, "FTPSendFiles()"},                     {6, "FTPReciveFiles(DownloadFolder, True)"},
        {7, "FTPViewer(); FTPViewRefresh()"},      {8, "BrowserViewShow()"},
    };
    for (const auto& b : buttons) {
        SCOPED_TRACE(b.index);
        QTest::mouseClick((*w->btnSelect)(b.index), Qt::LeftButton);
        EXPECT_EQ(recorded, QStringList{s(b.call)});
        recorded.clear();
    }
    // Under codes 2 and 3 DELETE acts on FTP files as it does in view 1, but STOP and FIND call
    // their mail members, where view 1 expects no call at all.
    const struct {
        const char* key;
        const char* call;
    } keys[] = {{"DELETE", "FTPFilesDelete()"}, {"STOP", "MessagesFetchPauseToggle()"}, {"FIND", "FindWindowShow()"}};
    for (int view : {2, 3}) {
        for (const auto& k : keys) {
            SCOPED_TRACE(std::string(k.key) + " " + std::to_string(view));
            enter(view);
            QTest::mouseClick(keyButton(k.key), Qt::LeftButton);
            EXPECT_EQ(recorded, QStringList{s(k.call)});
        }
        // Refresh and Select All both make calls in view 1. Under codes 2 and 3 they must make
        // none, so one empty list after both clicks is enough.
        enter(view);
        clickItem("mnuViewRefresh");
        clickItem("mnuEditSelectAll");
        EXPECT_EQ(recorded, QStringList());
    }
}

// Shortcuts run their items window-wide, and not while the item is disabled.
TEST_F(CommandsTest, ShortcutsRunTheirItems) {
    enter(8);
    // With the focus in the list, a key the list took for itself would fail to reach its menu item
    // and show up as a missing record.
    w->ListViewMessages->setFocus();
    const struct {
        QKeySequence key;
        const char* call;
    } cases[] = {
        {QKeySequence(Qt::Key_F5), "EMailMessagesReceive()"},
        {QKeySequence(Qt::Key_F6), "EMailMessagesSend()"},
        {QKeySequence(Qt::Key_F7), "EMailMessageOpen(True)"},
        {QKeySequence(Qt::Key_F8), "MessageHtmlShow()"},
        {QKeySequence(Qt::Key_F9), "EMailMessagesSend(); EMailMessagesReceive()"},
        {QKeySequence(Qt::Key_F3), "AccountsListView()"},
        {QKeySequence(Qt::CTRL | Qt::Key_N), "EMailMessageEdit(True, True, , )"},
        {QKeySequence(Qt::CTRL | Qt::Key_A), "ListViewSelectAll(ListViewMessages, 1)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.call);
        recorded.clear();
        // The key goes to the window, not to a menu, so the call can come from the shortcut alone.
        // No dialog or editor opens, because the members are held back.
        QTest::keySequence(w, c.key);
        EXPECT_EQ(recorded, QStringList{s(c.call)});
    }
    // F3 while a receive runs: the item is disabled and the key does nothing.
    A::MailState(*w) = 1;

    // The enabled states are worked out when the menu is about to open. Emitting the signal by
    // hand updates them without showing the menu, and the shortcut then follows the item's state.
    Q_EMIT w->MenuBar->Menu(s("mnuView"))->aboutToShow();
    EXPECT_FALSE(w->MenuBar->Item(s("mnuViewAcounts"))->isEnabled());
    EXPECT_FALSE(w->MenuBar->Item(s("mnuViewOptions"))->isEnabled());
    recorded.clear();
    QTest::keySequence(w, QKeySequence(Qt::Key_F3));
    EXPECT_EQ(recorded, QStringList());
    A::MailState(*w) = 0;
    // The states do not follow the flag by themselves; the signal has to be emitted again before
    // the item can be seen enabled.
    Q_EMIT w->MenuBar->Menu(s("mnuView"))->aboutToShow();
    EXPECT_TRUE(w->MenuBar->Item(s("mnuViewAcounts"))->isEnabled());
}

// Every caption, shortcut and separator of the menus as the user sees them.
TEST_F(CommandsTest, MenusCarryTheirCaptionsAndShortcuts) {
    // Flattens a menu into text: a separator becomes a dash and a shortcut follows its caption
    // after a tab, as in "Acounts", tab, "F3". A single comparison then covers wording, order,
    // separators and shortcuts. Hidden actions are listed as well.
    const auto captions = [&](const char* menu) {
        QStringList out;
        for (QAction* a : w->MenuBar->Menu(s(menu))->actions())
            out << (a->isSeparator() ? s("-") : a->text() + (a->shortcut().isEmpty() ? QString() : s("\t") + a->shortcut().toString()));
        return out;
    };
    QStringList bar;
    // Unlike the captions helper, this loop leaves out hidden entries, so the list is what the bar
    // shows.
    for (QAction* a : w->menuBar()->actions())
        if (a->isVisible()) bar << a->text();
    // The captions are compared exactly, ampersands and spelling included, so changing a visible
    // text means changing it here too.
    EXPECT_EQ(bar, (QStringList{s("&File"), s("&Edit"), s("&View"), s("&Tools"), s("GoTo"), s("&Help")}));
    EXPECT_EQ(captions("mnuFile"),
              (QStringList{s("&Open"), s("Download Files"), s("Download Files To ..."), s("Send Files"),
                           s("Save Attachments As"), s("-"), s("Create New Folder"), s("Delete Files"), s("Rename File"),
                           s("-"), s("New Window"), s("-"), s("&Exit")}));
    EXPECT_EQ(captions("mnuEdit"), (QStringList{s("Select All\tCtrl+A"), s("UnSelect All")}));
    EXPECT_EQ(captions("mnuView"),
              (QStringList{s("One Level Up"), s("Manage Favorites"), s("Save &Favorites"), s("Message Auto Signature"),
                           s("Show message content as HTML page\tF8"), s("-"), s("Large Icons"), s("Small Icons"),
                           s("List"), s("Details"), s("-"), s("Acounts\tF3"), s("Options"), s("Refresh")}));
    EXPECT_EQ(captions("mnuTools"),
              (QStringList{s("Open Message\tF7"), s("New Mail Message\tCtrl+N"), s("Send Mail Messages\tF6"),
                           s("Recive Mail Messages\tF5"), s("Send and Recive Mail Messages\tF9"),
                           s("Delete Message from Server"), s("Delete All Messages from Server"),
                           s("Pause Download Messages"), s("-"), s("Connect"), s("Disconnect"), s("Stop Connection"),
                           s("-")}));
    EXPECT_EQ(captions("mnuGoto"),
              (QStringList{s("Mail &Inbox"), s("Mail &Sent Items"), s("Mail &Outbox"), s("Mail &Deleted Messages"),
                           s("-"), s("&FTP Viewer"), s("Internet &Browser"), s("Find Messages")}));
    EXPECT_EQ(captions("mnuHelp"), QStringList{s("About")});
    EXPECT_EQ(captions("mnuRightClickFTPFiles"),
              (QStringList{s("Open"), s("Download Files"), s("Delete"), s("Rename"), s("New Folder")}));
    // The caption list above would contain this item whether or not it is shown, so its being
    // hidden needs a check of its own.
    EXPECT_FALSE(w->MenuBar->Item(s("mnuRCFTPOpenFolder"))->isVisible());
    EXPECT_EQ(captions("mnuRightClickMessage"),
              (QStringList{s("Open"), s("Delete"), s("Delete from Server"), s("Save Attachments"), s("-"), s("Reply"),
                           s("Reply All"), s("Forward"), s("-"), s("Mark as Read"), s("Copy to Folder"),
                           s("Move to Folder")}));
    EXPECT_EQ(w->MenuBar->Menu(s("mnuRightClickMessage"))->title(), s("Right Click Message"));
    EXPECT_EQ(w->MenuBar->Menu(s("mnuRightClickFTPFiles"))->title(), s("Right Click FTP Files"));
}

// Real effects of the commands that act on the window itself.
class CommandEffectsTest : public CommandsTest {
protected:
    // The user name is set before the window opens, so the window starts with it. runMembers is
    // turned on afterwards, since the base SetUp does not touch it.
    void SetUp() override {
        mMail::MailUserName = s("bob");
        CommandsTest::SetUp();
        runMembers = true;
    }
    // Inbox messages from..to whose content is not stored (bold rows).
    void inboxMessages(int from, int to) {
        // The number fills the seconds, the last part of the file name and the subject. For 3 the
        // name is INBX_H_bob_02012024100003_3.822 and the time 10:00:03. There is room for one
        // digit, so from and to must lie between 1 and 9. A higher number means a newer message.
        for (int i = from; i <= to; ++i) {
            const QString header = mMail::InboxFolder + s("INBX_H_bob_0201202410000%1_%1.822").arg(i);
            const QString text = s("From: Ann <ann@x.test>\r\nTo: bob@x.test\r\nSubject: m%1\r\nDate: Tue, 02 Jan 2024 10:00:0%1 +0000\r\n"
                                   "Content-Type: text/plain; charset=us-ascii\r\n").arg(i);
            // Just the header file is written. The missing content is what makes the row bold once
            // the folder is listed.
            ASSERT_TRUE(mMail::EMailInboxHeaderWrite(header, text, 100));
            mMail::MailUserName = s("bob");
        }
    }
    // Counts the selected rows. The list numbers its items from 1 up to and including Count().
    int selected() const {
        int n = 0;
        for (int i = 1; i <= w->ListViewMessages->Count(); ++i) n += w->ListViewMessages->Item(i).Selected();
        return n;
    }
};

// Takes a listed Inbox through selection, view modes, refresh and Mark as Read in turn, with each
// stage building on the rows left by the one before.
TEST_F(CommandEffectsTest, SelectAllViewModesRefreshAndMarkAsRead) {
    inboxMessages(1, 3);
    // The files must exist before the view is entered, because entering it is what lists them.
    enter(8);
    ASSERT_EQ(w->ListViewMessages->Count(), 3);
    clickItem("mnuEditSelectAll");
    EXPECT_EQ(selected(), 3);
    // Despite its name the item clears the selection. From three selected rows it must leave none.
    clickItem("mnuEditInvertSelection");
    EXPECT_EQ(selected(), 0);

    const struct {
        const char* item;
        int view;
    } modes[] = {{"mnuViewLargeIcons", 0}, {"mnuViewSmallIcons", 1}, {"mnuViewList", 2}, {"mnuViewDetails", 3}};
    for (const auto& m : modes) {
        clickItem(m.item);
        EXPECT_EQ(w->ListViewMessages->View(), m.view) << m.item;
    }

    // Refresh picks up a header file added on disk.
    inboxMessages(4, 4);
    // Writing the fourth header changes nothing in the open list by itself; the count goes from 3
    // to 4 through this command.
    clickItem("mnuViewRefresh");
    EXPECT_EQ(w->ListViewMessages->Count(), 4);

    // Mark as Read: the two selected bold rows get their content and lose
    // the bold; a row whose header file is gone stays bold and the other goes on.
    ListItem first = w->ListViewMessages->Item(1);
    ListItem second = w->ListViewMessages->Item(2);
    ASSERT_TRUE(first.Bold());
    // Without multiple selection, selecting the second row could drop the first, and the command
    // would then see one row.
    w->ListViewMessages->SetMultiSelect(true);
    first.SetSelected(true);
    second.SetSelected(true);
    // The row's key names the content file; this call derives the header file that belongs to it.
    // The paths are taken before the command runs, because the first one is needed to delete the
    // file.
    const QString firstHeader = mMail::EMailHeaderFileName(first.Key(), 1);
    const QString secondHeader = mMail::EMailHeaderFileName(second.Key(), 1);
    QFile::remove(firstHeader);
    clickItem("mnuRCMessageMarkAsRead");
    // The first row is the one whose header was deleted. It stays unread, and its failure must not
    // stop the loop before the second row.
    EXPECT_TRUE(first.Bold());
    EXPECT_FALSE(second.Bold());
    // The second row's content file must now exist and match its header file byte for byte.
    EXPECT_EQ(testsupport::ReadFile(second.Key()), testsupport::ReadFile(secondHeader));
}

// Opens the signature editor from the View menu, notes its title and dismisses it through Cancel.
TEST_F(CommandEffectsTest, ViewAutoSignatureOpensTheEditor) {
    QString title;
    // Installed before the click, because a modal dialog can hold clickItem until it is closed; a
    // handler set up afterwards would come too late. The returned flag tells whether the handler
    // ran.
    const auto ran = testsupport::WhenShown([] { return QApplication::activeModalWidget(); }, [&](QWidget* d) {
        title = d->windowTitle();
        auto* cancel = d->findChild<QPushButton*>(s("btnCancel"));
        // Closing the dialog when no Cancel button is found keeps the test from hanging on a
        // dialog nobody dismisses.
        if (cancel) QTest::mouseClick(cancel, Qt::LeftButton);
        else d->close();
    });
    clickItem("mnuViewAutoSignature");
    EXPECT_TRUE(testsupport::WaitFor([&] { return *ran; }));
    EXPECT_EQ(title, s("Auto Signature"));
    // Confirms that the editor is really gone; a modal left open would block the clicks of later
    // steps.
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

// Covers the pause flag with its menu tick, the calls made to the dial-up component, and copy and
// paste between the message body and the clipboard.
TEST_F(CommandEffectsTest, PauseConnectAndTheClipboard) {
    enter(8);
    QAction* pause = w->MenuBar->Item(s("mnuToolsMessagesFetchPause"));
    clickItem("mnuToolsMessagesFetchPause");
    EXPECT_TRUE(A::Pause(*w));
    EXPECT_TRUE(pause->isChecked());
    recorded.clear();
    // The key and the menu item toggle the same flag, so this click undoes the one above and
    // clears the tick too.
    QTest::mouseClick(keyButton("STOP"), Qt::LeftButton);
    EXPECT_EQ(recorded, QStringList{s("MessagesFetchPauseToggle()")});
    EXPECT_FALSE(A::Pause(*w));
    EXPECT_FALSE(pause->isChecked());

    // Connect and Disconnect reach the dial-up component, which reports
    // "not connected" until told otherwise.
    struct DialDouble : DialUpConnection {
        // Points to the test's own list, so the results can still be read after the double has
        // been replaced.
        QStringList* calls;
        bool connected = false;
        explicit DialDouble(QStringList* c) : calls(c) {}
        // Remembers the wanted state, which lets IsConnected answer as a real line would after the
        // command.
        void SetConnected(bool& wanted) override {
            connected = wanted;
            *calls << (wanted ? s("SetConnected(True)") : s("SetConnected(False)"));
        }
        bool IsConnected() const override { return connected; }
        void DialPrepare(bool& flag) override { *calls << (flag ? s("DialPrepare(True)") : s("DialPrepare(False)")); }
    };
    QStringList dial;
    // The double holds a pointer to a local list, so it must be replaced before this function
    // returns.
    mMail::gDialUp = std::make_unique<DialDouble>(&dial);
    clickItem("mnuToolsConnect");
    EXPECT_TRUE(mMail::gDialUp->IsConnected());
    clickItem("mnuToolsDisconnect");
    EXPECT_FALSE(mMail::gDialUp->IsConnected());
    // DialPrepare comes before SetConnected both when connecting and when disconnecting, and gets
    // False each time.
    EXPECT_EQ(dial, (QStringList{s("DialPrepare(False)"), s("SetConnected(True)"), s("DialPrepare(False)"),
                                 s("SetConnected(False)")}));
    // The window's close reaches the component too: a plain one from here on.
    mMail::gDialUp = std::make_unique<DialUpConnection>();

    // COPY puts the body's selected text on the clipboard as plain text;
    // PASTE prefers the rich text.
    w->txtBodyMessage->SetText(s("hello world"));
    // The selection starts at 0 and is 5 long, which picks "hello" out of "hello world".
    w->txtBodyMessage->SetSelStart(0);
    w->txtBodyMessage->SetSelLength(5);
    QTest::mouseClick(keyButton("COPY"), Qt::LeftButton);
    EXPECT_EQ(QApplication::clipboard()->text(), s("hello"));

    // The clipboard takes ownership of this object when it is set, so it is not deleted here.
    auto* both = new QMimeData;
    both->setText(s("plain"));
    // The same rich text is offered under two format names, so that the paste finds it whichever
    // one it asks for.
    both->setData(s("text/rtf"), QByteArray("{\\rtf1\\ansi rich}"));
    both->setData(s("application/rtf"), QByteArray("{\\rtf1\\ansi rich}"));
    QApplication::clipboard()->setMimeData(both);
    w->txtBodyMessage->SetText(QString());
    QTest::mouseClick(keyButton("PASTE"), Qt::LeftButton);
    EXPECT_TRUE(w->txtBodyMessage->Text().contains(s("rich"))) << w->txtBodyMessage->Text().toStdString();
    // Both forms were on the clipboard. The absence of "plain" shows that the rich one was used
    // instead of the plain one, not in addition to it.
    EXPECT_FALSE(w->txtBodyMessage->Text().contains(s("plain")));
}

// View > Options opens the options dialog modally: Cancel stores nothing;
// OK stores the edits in "Mail.Mdb" and switches the check-mail timer on for
// an interval above 0 and off for 0.
TEST_F(CommandEffectsTest, OptionsFromTheMenuStoreOnOkAndSwitchTheTimer) {
    enter(8);
    // Saves the current settings first, so the table holds values to compare with and the Cancel
    // case has something it could wrongly overwrite.
    mMail::GlobalsSave(QString());
    // Reads one column straight from the database, so the check does not depend on the program's
    // own copy in memory.
    const auto stored = [&](const char* column) {
        return folder().scalar(s("SELECT %1 FROM Globals").arg(QLatin1String(column))).toInt();
    };
    const int timeOutBefore = mMail::TimeOutMails;
    ASSERT_EQ(stored("TimeOutMails"), timeOutBefore);
    // One full visit to the dialog: arm the handler, open the dialog by the menu, type both
    // values, then press OK or Cancel. It also checks that the dialog was modal and is gone
    // afterwards.
    const auto options = [&](const char* timeOut, const char* interval, bool ok) {
        bool modal = false;
        const auto ran = testsupport::WhenShown([] { return qobject_cast<fProps*>(QApplication::activeModalWidget()); },
                                                [&](QWidget* d) {
                                                    auto* dialog = static_cast<fProps*>(d);
                                                    modal = dialog->isModal();
                                                    for (auto [box, text] : {std::pair{dialog->txtTimeOutMails, timeOut},
                                                                             std::pair{dialog->txtCheckMailInterval, interval}}) {
                                                        // Selecting the old text first makes the typed
                                                        // digits replace it; otherwise 33 would be added to
                                                        // whatever the box already held.
                                                        box->selectAll();
                                                        QTest::keyClicks(box, s(text));
                                                    }
                                                    QTest::mouseClick(ok ? dialog->btnOK : dialog->btnCancel, Qt::LeftButton);
                                                });
        clickItem("mnuViewOptions");
        EXPECT_TRUE(testsupport::WaitFor([&] { return *ran; }));
        EXPECT_TRUE(modal);
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    };

    // Starting from a stopped timer makes the check after Cancel meaningful: if the timer runs
    // then, Cancel must have started it.
    w->TimerCheckMailInterval->stop();
    options("77", "2", false);
    EXPECT_EQ(stored("TimeOutMails"), timeOutBefore);
    EXPECT_EQ(mMail::TimeOutMails, timeOutBefore);
    EXPECT_FALSE(w->TimerCheckMailInterval->isActive());

    // An interval of 2 is above 0, so OK has to store it and start the timer stopped above.
    options("33", "2", true);
    EXPECT_EQ(stored("TimeOutMails"), 33);
    EXPECT_EQ(stored("CheckMailInterval"), 2);
    EXPECT_EQ(mMail::TimeOutMails, 33);
    EXPECT_TRUE(w->TimerCheckMailInterval->isActive());

    // The time-out is typed unchanged, so the interval of 0 alone accounts for the timer stopping.
    options("33", "0", true);
    EXPECT_EQ(stored("CheckMailInterval"), 0);
    EXPECT_FALSE(w->TimerCheckMailInterval->isActive());
    // None of the three visits may raise a message box, the one with 0 included.
    EXPECT_TRUE(boxes.shown().empty());
}

// GoTo > Find Messages and the toolbar's FIND open one modeless find window
// on the message list; a second opening brings the same window back; a hit
// is selected in the main list; after Exit the next FIND opens a new one.
TEST_F(CommandEffectsTest, FindOpensOneModelessWindowOnTheMessageList) {
    inboxMessages(1, 3);
    enter(8);
    // Lists the find windows on screen. Hidden ones are left out, so after hide() the list is
    // empty until the window is shown again.
    const auto findWindows = [] {
        QList<fMessageFind*> out;
        for (QWidget* top : QApplication::topLevelWidgets())
            if (auto* f = qobject_cast<fMessageFind*>(top); f && f->isVisible()) out << f;
        return out;
    };
    clickItem("mnuFindMessages");
    ASSERT_EQ(findWindows().size(), 1);
    // A QPointer turns null when its object is deleted, which is how the test later sees that Exit
    // destroyed the window and did not just hide it.
    QPointer<fMessageFind> find = findWindows().front();
    EXPECT_FALSE(find->isModal());
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    EXPECT_EQ(find->oListViewControl.data(), w->ListViewMessages);

    // The subjects are m1, m2 and m3, so searching the subject for "m2" has exactly one hit.
    QTest::keyClicks(find->txtFind, s("m2"));
    find->WhereOption(fMessageFind::WhereSubject)->click();
    QTest::mouseClick(find->btnFindNext, Qt::LeftButton);
    QStringList selectedSubjects;
    // The subjects of the selected rows are gathered from the main window's list, since that is
    // where the find window must show its hit. Column 2 holds the subject.
    for (int i = 1; i <= w->ListViewMessages->Count(); ++i)
        if (w->ListViewMessages->Item(i).Selected()) selectedSubjects << w->ListViewMessages->Item(i).SubItem(2);
    EXPECT_EQ(selectedSubjects, QStringList{s("m2")});

    // The main window goes on working while it is open; FIND brings it back.
    clickItem("mnuGotoMailOutbox");
    EXPECT_EQ(w->ModuleStatus, 10);
    enter(8);
    find->hide();
    QTest::mouseClick(keyButton("FIND"), Qt::LeftButton);
    ASSERT_EQ(findWindows().size(), 1);
    // The same object and the search text still in place show that the window was brought back and
    // not built again.
    EXPECT_EQ(findWindows().front(), find.data());
    EXPECT_EQ(find->txtFind->text(), s("m2"));

    QTest::mouseClick(find->btnExit, Qt::LeftButton);
    EXPECT_TRUE(testsupport::WaitFor([&] { return find.isNull(); }));
    clickItem("mnuFindMessages");
    ASSERT_EQ(findWindows().size(), 1);
    // The empty search box marks a fresh window; a reused one would still hold "m2".
    EXPECT_EQ(findWindows().front()->txtFind->text(), QString());
}

// The band of a key is disabled while its command runs and enabled again
// afterwards, also after a failure, which is logged under the toolbar's name.
TEST_F(CommandEffectsTest, TheBandIsDisabledWhileItsCommandRuns) {
    enter(8);
    // The key clicked below sits in the first band. The second is watched to make sure that one
    // band's command leaves the other enabled.
    QWidget* band = w->TrovToolBarMain->Item(s("MESSAGES"))->Control;
    QWidget* browse = w->TrovToolBarMain->Item(s("BROWSE"))->Control;
    // Both start at the opposite of what is expected, so the test fails if the hook is never
    // reached.
    bool bandEnabledInside = true, otherEnabledInside = false;
    // The hook runs in the middle of the command, which is the moment when the band should be
    // disabled. It returns true, so the command goes on as usual.
    fMail::SetCommandHookForTesting([&](const QString&) {
        bandEnabledInside = band->isEnabled();
        otherEnabledInside = browse->isEnabled();
        return true;
    });
    QTest::mouseClick(keyButton("MESSAGE_REPLY"), Qt::LeftButton);
    EXPECT_FALSE(bandEnabledInside);
    EXPECT_TRUE(otherEnabledInside);
    EXPECT_TRUE(band->isEnabled());

    // Throwing from the hook stands in for a member that fails. The band must be enabled on this
    // path as well, or its keys would stay dead after one error.
    fMail::SetCommandHookForTesting([&](const QString&) -> bool { throw RuntimeError(5, s("Invalid procedure call")); });
    QTest::mouseClick(keyButton("MESSAGE_REPLY"), Qt::LeftButton);
    EXPECT_TRUE(band->isEnabled());
    const QByteArray log = testsupport::ReadFile(folder().file(s("Errors.Txt")));
    // The log names the toolbar's handler, which shows that the error was caught there and not
    // further out.
    EXPECT_TRUE(log.contains("TrovToolBarMain_ButtonClick")) << log.constData();
    EXPECT_TRUE(log.contains("Mail"));
    // The window goes on.
    fMail::SetCommandHookForTesting({});
    // With the hook removed, members run without being recorded, so the change of view itself is
    // checked.
    clickItem("mnuGotoMailOutbox");
    EXPECT_EQ(w->ModuleStatus, 10);
}

// The restore after a link opened the browser follows the list shown; a
// second click lists the Inbox. F8 writes the previewed message's HTML copy
// only, and nothing without a preview.
TEST_F(CommandEffectsTest, LinkRestoreAndTheHtmlCopy) {
    inboxMessages(1, 2);
    enter(10);
    // These two assignments set up the state after a clicked link: the browser code is current and
    // the window remembers that a link brought it there. The Outbox is still the folder last
    // listed.
    A::LinkOpened(*w) = true;
    w->ModuleStatus = 11;
    recorded.clear();
    // This button normally lists the Inbox. After a link it restores the earlier layout instead,
    // so the view returns to 10 and the folder stays OUTBOX.
    QTest::mouseClick((*w->btnSelect)(2), Qt::LeftButton);
    EXPECT_EQ(recorded, QStringList{s("MailLayoutRestore()")});
    EXPECT_EQ(w->ModuleStatus, 10);
    EXPECT_EQ(A::FolderKey(*w), s("OUTBOX"));
    // A resize lays the window out again. If the restore had set just the code and not the rest of
    // the layout, this would bring it to light.
    w->resize(w->width() + 20, w->height());
    EXPECT_EQ(w->ModuleStatus, 10);
    EXPECT_TRUE(w->ListViewMessages->isVisible());
    // The restore is used up by the first click, so the second has the button's usual effect and
    // leads to the Inbox, view 8.
    QTest::mouseClick((*w->btnSelect)(2), Qt::LeftButton);
    EXPECT_EQ(w->ModuleStatus, 8);

    // A Ctrl+click on another row moves the list's index but not the preview:
    // F8 writes nothing under the clicked row's name.
    {
        QTreeWidget* tree = w->ListViewMessages->Widget();
        // Takes the list's numbering, which starts at 1, and subtracts one for the tree widget,
        // which starts at 0.
        const auto click = [&](int index, Qt::KeyboardModifiers mods) {
            QTreeWidgetItem* item = tree->topLevelItem(index - 1);
            QTest::mouseClick(tree->viewport(), Qt::LeftButton, mods, tree->visualItemRect(item).center());
        };
        click(1, {});
        const QString previewed = A::PreviewedKey(*w);
        click(2, Qt::ControlModifier);
        const QString clicked = w->ListViewMessages->Item(2).Key();
        // Guards the checks below: if both rows had the same key, a copy written for the wrong
        // message could not be told apart.
        ASSERT_NE(clicked, previewed);
        recorded.clear();
        QTest::keySequence(w, QKeySequence(Qt::Key_F8));
        EXPECT_EQ(recorded, QStringList{s("MessageHtmlShow()")});
        EXPECT_EQ(A::PreviewedKey(*w), previewed);
        // The copy's name would be the row's key with everything from the last dot replaced by
        // .Htm. No such file may appear for the row that was clicked but not previewed.
        EXPECT_FALSE(QFile::exists(clicked.left(clicked.lastIndexOf(QLatin1Char('.'))) + s(".Htm")));
    }

    // No preview: F8 does nothing.
    recorded.clear();
    // The preview key is emptied while the list index points at row 2, so an F8 that went by the
    // index would write a file for that row.
    A::PreviewedKey(*w).clear();
    A::ListIndex(*w) = 2;
    const QString rowKey = w->ListViewMessages->Item(2).Key();
    const QString htm = mMail::EMailHeaderFileName(rowKey, 1);
    QTest::keySequence(w, QKeySequence(Qt::Key_F8));
    EXPECT_EQ(recorded, QStringList{s("MessageHtmlShow()")});
    EXPECT_FALSE(QFile::exists(rowKey.left(rowKey.lastIndexOf(QLatin1Char('.'))) + s(".Htm")));
    Q_UNUSED(htm);
}

// What every command does, run for real through its menu item, key or
// pop-up menu: the window it shows (modal or not), the view or state it
// changes, the file it moves or writes, the session or the dial-up line it
// asks. A command whose member does nothing fails its row. Each row of the
// table above has its command here, in a view where it acts.
class CommandTableEffectsTest : public CommandEffectsTest {
protected:
    // Reports the line as down whatever was asked of it, so a command that needs a connection asks
    // for one each time. The wanted state is noted but not kept, and DialPrepare is noted without
    // its flag.
    struct DialRecorder : DialUpConnection {
        QStringList* calls;
        explicit DialRecorder(QStringList* c) : calls(c) {}
        void SetConnected(bool& wanted) override { *calls << (wanted ? s("SetConnected(True)") : s("SetConnected(False)")); }
        bool IsConnected() const override { return false; }
        void DialPrepare(bool&) override { *calls << s("DialPrepare"); }
    };
    void SetUp() override {
        CommandEffectsTest::SetUp();
        // Requests for message windows are stored in a list instead of opening windows, so a check
        // can read what was asked for.
        MessageWindowFactorySet(std::make_unique<RecordingFactory>(&requests));
        // Notes the title the picker was called with and returns a null string, so no folder is
        // chosen and no dialog waits for an answer.
        oldPicker = FolderPicker::Set([this](const QString&, const QString&, const QString& title, int, int) {
            pickerAsked << title;
            return QString();
        });
        mMail::gDialUp = std::make_unique<DialRecorder>(&dial);
        // Every modal window is noted by its class and closed as Cancel would.
        modalCloser = new QTimer(w);
        // The timer also fires while a modal dialog runs its own event loop, so a click that opens
        // one gets control back after about ten milliseconds.
        modalCloser->setInterval(10);
        QObject::connect(modalCloser, &QTimer::timeout, [this] {
            if (QWidget* m = QApplication::activeModalWidget()) {
                modals << QString::fromLatin1(m->metaObject()->className());
                // Rejecting is what Cancel does for a QDialog; another kind of modal widget is
                // closed instead. The class name is noted before that, while the widget surely
                // exists.
                if (auto* d = qobject_cast<QDialog*>(m)) d->reject();
                else m->close();
            }
        });
        modalCloser->start();
    }
    // The factory, picker and dial-up component are global and the doubles refer to members of
    // this fixture, so they are replaced before it goes. Other open windows are closed as well,
    // with main windows left to the base teardown.
    void TearDown() override {
        MessageWindowFactorySet(nullptr);
        FolderPicker::Set(oldPicker);
        mMail::gDialUp = std::make_unique<DialUpConnection>();
        for (QWidget* top : QApplication::topLevelWidgets())
            if (top->isVisible() && !qobject_cast<fMail*>(top)) top->close();
        CommandEffectsTest::TearDown();
    }
    // The Inbox with three messages, the first stored and previewed.
    void mailView() {
        inboxMessages(1, 3);
        // Lists the headers first, because the path of the content file is taken from the key of
        // the first row.
        enterBy("mnuGotoMailInbox", 8);
        // The newest (m3) stored, with a text and one attachment.
        testsupport::WriteFile(w->ListViewMessages->Item(1).Key(),
                               "From: Ann <ann@x.test>\r\nTo: bob@x.test\r\nSubject: m3\r\n"
                               "Date: Tue, 02 Jan 2024 10:00:03 +0000\r\nMIME-Version: 1.0\r\n"
                               "Content-Type: multipart/mixed; boundary=b\r\n\r\n--b\r\n"
                               "Content-Type: text/plain\r\n\r\nhello\r\n--b\r\n"
                               "Content-Type: application/pdf; name=\"x.pdf\"\r\n"
                               "Content-Disposition: attachment; filename=\"x.pdf\"\r\n"
                               "Content-Transfer-Encoding: base64\r\n\r\nJVBERi0=\r\n--b--\r\n");
        // The content was written after the first listing, so the folder is listed again to show
        // and preview it. The checks below rely on row 1 being the previewed one.
        enterBy("mnuGotoMailInbox", 8);
        ASSERT_EQ(A::PreviewedKey(*w), w->ListViewMessages->Item(1).Key());
    }
    // The FTP viewer's layout with two file rows, the first selected and focused.
    void ftpView() {
        // Fills the list by hand, so the FTP commands have rows to act on without a server. The
        // focus is set because the commands are meant to act on this list.
        enterBy("mnuGotoFTPViewer", 1);
        w->ListViewFiles->Clear();
        ListItem row = w->ListViewFiles->Add(s("/a.txt"), s("a.txt"), s("FILE"));
        w->ListViewFiles->Add(s("/c.txt"), s("c.txt"), s("FILE"));
        w->ListViewFiles->SetSelectedItem(row);
        w->ListViewFiles->Widget()->setFocus();
    }
    // Enters a view through its menu item and checks the code it leads to. Unlike enter, it keeps
    // the records, which clearRecords empties later.
    void enterBy(const char* item, int view) {
        clickItem(item);
        ASSERT_EQ(w->ModuleStatus, view) << item;
    }
    // Sends a command by the route its name implies: a name with the key prefix goes to the
    // toolbar button, the others through the menus.
    void trigger(const char* command) {
        const QString c = s(command);
        if (c.startsWith(s("key:"))) {
            QWidget* button = keyButton(command + 4);
            ASSERT_NE(button, nullptr) << command;
            QTest::mouseClick(button, Qt::LeftButton);
        } else {
            clickItem(command);
        }
    }
    // Called once the view is ready, so that what was recorded on the way there does not count as
    // the command's doing. The list of message boxes is kept; its present length is noted as the
    // new starting point.
    void clearRecords() {
        recorded.clear();
        requests.clear();
        dial.clear();
        modals.clear();
        calls.clear();
        pickerAsked.clear();
        boxesBefore = boxes.shown().size();
    }
    // A message box with that prompt was shown since the records were cleared.
    bool boxShown(const char* prompt) const {
        // Starts at the remembered index, so a box from an earlier row cannot satisfy this one.
        // Comparing the beginning of the prompt leaves room for text that varies at the end.
        for (size_t i = boxesBefore; i < boxes.shown().size(); ++i)
            if (boxes.shown()[i].prompt.startsWith(s(prompt))) return true;
        return false;
    }
    bool anyBox() const { return boxes.shown().size() > boxesBefore; }
    // Compares class names as text, which works for a window whose type is not included here.
    // shownWindow is the typed counterpart, for checks that need the object itself.
    bool windowShown(const char* className) const {
        for (QWidget* top : QApplication::topLevelWidgets())
            if (top->isVisible() && QLatin1String(top->metaObject()->className()) == QLatin1String(className)) return true;
        return false;
    }
    // Returns the first visible window of the type, or nullptr. The caller does not own it.
    template <class T>
    T* shownWindow() const {
        for (QWidget* top : QApplication::topLevelWidgets())
            if (auto* t = qobject_cast<T*>(top); t && t->isVisible()) return t;
        return nullptr;
    }

    std::vector<MessageWindowRequest> requests;
    QStringList dial;
    QStringList modals;
    QTimer* modalCloser = nullptr;
    // The number of boxes already shown at the last clearRecords; boxes from this index on belong
    // to the current row.
    size_t boxesBefore = 0;
    QStringList pickerAsked;
    // The picker that was in place before SetUp, kept so that TearDown can restore it.
    FolderPicker::Function oldPicker;
};

// One row of the effect table: get the view ready, arrange, trigger the command, check.
struct Effect {
    const char* command;
    char view;  // 'm' the Inbox, 'f' the FTP viewer
    // Runs after clearRecords, so anything it sets off counts toward the row's records.
    std::function<void()> arrange;  // may be empty
    std::function<void()> check;
};

// The lambdas up front build the checks that several rows share; the table then names a command, a
// view and its check. A last loop compares the table with kRows, so a command added there without
// an effect row fails the test.
TEST_F(CommandTableEffectsTest, EveryCommandDoesWhatItsRowSays) {
    // Returns a check for exactly one requested message window. The arguments are captured by
    // value because the check runs long after this call has returned. A stored message must be
    // named by the key of row 1, a new one by no file at all.
    const auto request = [this](const char* forward, bool isNew, bool stored) {
        return [=, this] {
            ASSERT_EQ(requests.size(), 1u);
            EXPECT_EQ(requests[0].sForward, s(forward));
            EXPECT_EQ(requests[0].bNew, isNew);
            EXPECT_EQ(requests[0].sMessageFileName, stored ? w->ListViewMessages->Item(1).Key() : QString());
        };
    };
    const auto box = [this](const char* prompt) { return [=, this] { EXPECT_TRUE(boxShown(prompt)); }; };
    // Compares the whole list, so a second dialog opened by the same command fails the row.
    const auto modal = [this](const char* cls) { return [=, this] { EXPECT_EQ(modals, QStringList{s(cls)}); }; };
    // Looks for the request anywhere in the list, because these commands may ask more of the line
    // than this one thing.
    const auto dialAsked = [this] { EXPECT_TRUE(dial.contains(s("SetConnected(True)"))) << dial.join(',').toStdString(); };
    const auto noServer = box("There is No Mail Server Address");
    const auto listed = [this](const char* key, int view) {
        return [=, this] {
            EXPECT_EQ(w->ModuleStatus, view);
            EXPECT_EQ(A::FolderKey(*w), s(key));
        };
    };
    // One of three messages leaves the list, so two remain. The filter on _H_ counts header files,
    // so the message's content file does not raise the number.
    const auto movedToDeleted = [this] {
        EXPECT_EQ(w->ListViewMessages->Count(), 2);
        EXPECT_EQ(QDir(mMail::DeletedFolder).entryList(QDir::Files).filter(s("_H_")).size(), 1);
    };
    // The list is chosen when the check runs, from the view then current, so the same check serves
    // the Inbox and the FTP viewer.
    const auto selectedCount = [this](int n) {
        return [=, this] {
            int selected = 0;
            ListView* list = w->ModuleStatus == 1 ? w->ListViewFiles : w->ListViewMessages;
            for (int i = 1; i <= list->Count(); ++i) selected += list->Item(i).Selected();
            EXPECT_EQ(selected, n);
        };
    };
    const auto viewMode = [this](int mode) {
        return [=, this] { EXPECT_EQ((w->ModuleStatus == 1 ? w->ListViewFiles : w->ListViewMessages)->View(), mode); };
    };
    const auto paused = [this] { EXPECT_TRUE(A::Pause(*w)); };
    const auto sendWindow = [this] {
        EXPECT_EQ(w->ModuleStatus, 2);
        EXPECT_TRUE(windowShown("fFTPSend"));
    };
    const auto selectFirst = box("Select first file/s to download");
    // Closes the window it found, so the next row that looks for one cannot find this one.
    const auto findWindow = [this] {
        fMessageFind* find = shownWindow<fMessageFind>();
        ASSERT_NE(find, nullptr);
        EXPECT_FALSE(find->isModal());
        EXPECT_EQ(find->oListViewControl.data(), w->ListViewMessages);
        find->close();
    };
    const auto unbolded = [this] { EXPECT_FALSE(w->ListViewMessages->Item(2).Bold()); };
    // Row 1 is already stored and not bold, so marking it would show nothing. The selection is
    // moved to row 2, whose content is missing.
    const auto selectSecond = [this] {
        w->ListViewMessages->SetMultiSelect(true);
        w->ListViewMessages->Item(2).SetSelected(true);
        w->ListViewMessages->Item(1).SetSelected(false);
    };
    // Compares the full list, so the order counts and a second connection attempt would fail the
    // row.
    const auto connectAsked = [this] {
        EXPECT_EQ(dial, (QStringList{s("DialPrepare"), s("SetConnected(True)")}));
    };
    const auto disconnectAsked = [this] {
        EXPECT_EQ(dial, (QStringList{s("DialPrepare"), s("SetConnected(False)")}));
    };
    // The one attachment of the stored message has to be selected first, and the picker's title
    // then shows that the save got as far as asking for a folder.
    const auto selectAttachment = [this] {
        ASSERT_EQ(w->ListViewAttachments->Count(), 1);
        w->ListViewAttachments->Item(1).SetSelected(true);
    };
    const auto attachmentsAsked = [this] { EXPECT_EQ(pickerAsked, QStringList{s("Folder for Attachments Files")}); };
    const auto htmlBody = [this] {
        w->txtBodyMessage->SetText(s("<html><body>page</body></html>"));
        boxes.answerWith({7});
    };

    // Some commands appear twice, once per view, where the effect differs: deleting moves a
    // message in the Inbox but asks a question and dials in the FTP viewer. Clearing the selection
    // is told from a true inversion here: with one of two FTP rows selected, inverting would leave
    // one, and the check wants none.
    const Effect effects[] = {
        {"mnuFileOpen", 'm', {}, request("", false, true)},
        {"mnuFileDownloadFiles", 'm', {}, box("Show FTP Viewer and then Select first file/s to download")},
        {"mnuFileDownloadFilesTo", 'f', {}, selectFirst},
        {"mnuFileSendFiles", 'm', {}, sendWindow},
        {"mnuFileAttachmentsSaveAs", 'm', selectAttachment, attachmentsAsked},
        {"mnuFileCraeteNewFolder", 'f', {}, modal("fGetFile")},
        {"mnuFileDeleteFiles", 'f', {}, [this] {
             // The question must come first and the connection after it; seeing the request to
             // dial shows that the command went on past the question.
             EXPECT_TRUE(boxShown("Are you sure you want to delete these files ?"));
             EXPECT_TRUE(dial.contains(s("SetConnected(True)")));
         }},
        {"mnuFileDeleteFiles", 'm', {}, movedToDeleted},
        {"mnuFileRenameFile", 'f', {}, [this] {
             // Renaming happens in the list itself, so the sign of it is a visible line editor
             // inside the list, not a dialog.
             QLineEdit* editor = w->ListViewFiles->findChild<QLineEdit*>();
             ASSERT_NE(editor, nullptr);
             EXPECT_TRUE(editor->isVisible());
             EXPECT_TRUE(testsupport::TypeIntoLabelEditor(w->ListViewFiles->Widget(), s("b.txt"), false));
         }},
        {"mnuFileNewWindow", 'm', {}, [this] {
             // Counts the visible main windows: the one under test and the new one make 2. The
             // clean-up after the row closes the extra one.
             int windows = 0;
             for (QWidget* top : QApplication::topLevelWidgets()) windows += qobject_cast<fMail*>(top) && top->isVisible();
             EXPECT_EQ(windows, 2);
         }},
        {"mnuEditSelectAll", 'm', {}, selectedCount(3)},
        {"mnuEditSelectAll", 'f', {}, selectedCount(2)},
        {"mnuEditInvertSelection", 'm', {}, selectedCount(0)},
        {"mnuEditInvertSelection", 'f', {}, selectedCount(0)},
        {"mnuViewLevelUp", 'f', {}, dialAsked},
        {"mnuViewFavoritesKeep", 'm', {}, modal("fFavorites")},
        {"mnuViewFavoritesSave", 'm', [this] { w->cmbURL->AddItem(s("http://saved.example/")); },
         [this] { EXPECT_GE(folder().scalar(s("SELECT COUNT(*) FROM FavoritesSites")).toInt(), 1); }},
        {"mnuViewAutoSignature", 'm', {}, modal("fAutoSignature")},
        {"mnuViewMessageHTML", 'm', htmlBody, box("Do you want show HTML Page")},
        {"mnuViewLargeIcons", 'm', {}, viewMode(0)},
        {"mnuViewSmallIcons", 'f', {}, viewMode(1)},
        {"mnuViewList", 'm', {}, viewMode(2)},
        {"mnuViewDetails", 'f', [this] { w->ListViewFiles->SetView(0); }, viewMode(3)},
        {"mnuViewAcounts", 'm', {}, [this] { EXPECT_EQ(calls, QStringList{s("AccountsDialogRun")}); }},
        {"mnuViewOptions", 'm', {}, modal("fProps")},
        {"mnuViewRefresh", 'm', [this] { inboxMessages(4, 4); }, [this] { EXPECT_EQ(w->ListViewMessages->Count(), 4); }},
        {"mnuViewRefresh", 'f', [] { mMail::FTPAddress = s("127.0.0.1:1"); }, dialAsked},
        {"mnuToolsOpenMessage", 'm', {}, request("", false, true)},
        {"mnuToolsNewMessage", 'm', {}, request("", true, false)},
        {"mnuToolsSendMessages", 'f', {}, listed("OUTBOX", 10)},
        {"mnuToolsReciveMessages", 'm', {}, noServer},
        {"mnuToolsSendReciveMessages", 'f', {}, [&] {
             // Both halves leave a mark. The missing server address is reported by the receive,
             // and the final view tells the order: sending leads to the Outbox, receiving to the
             // Inbox, so ending in view 8 means the receive came last.
             noServer();
             listed("INBOX", 8)();  // the receive, second, lists the Inbox
         }},
        {"mnuToolsMessageServerDelete", 'm', {}, noServer},
        {"mnuToolsMessageServerDeleteAll", 'm', {}, noServer},
        {"mnuToolsMessagesFetchPause", 'm', {}, paused},
        {"mnuToolsConnect", 'm', {}, connectAsked},
        {"mnuToolsDisconnect", 'm', {}, disconnectAsked},
        {"mnuGotoMailInbox", 'f', {}, listed("INBOX", 8)},
        {"mnuGotoMailSentItems", 'm', {}, listed("SENT_ITEMS", 9)},
        {"mnuGotoMailOutbox", 'm', {}, listed("OUTBOX", 10)},
        {"mnuGotoMailDeletedMessages", 'm', {}, listed("DELETED", 12)},
        {"mnuGotoFTPViewer", 'm', {}, [this] {
             EXPECT_EQ(w->ModuleStatus, 1);
             EXPECT_TRUE(w->TreeViewDirectories->isVisible());
         }},
        {"mnuGotoInternetBrowser", 'm', {}, [this] {
             EXPECT_EQ(w->ModuleStatus, 11);
             ASSERT_NE(w->WebBrowser, nullptr);
             EXPECT_TRUE(w->WebBrowser->isVisible());
         }},
        {"mnuFindMessages", 'm', {}, findWindow},
        {"mnuRCFTPDownloadFiles", 'f', {}, selectFirst},
        {"mnuRCFTPDelete", 'f', {}, box("Are you sure you want to delete these files ?")},
        {"mnuRCFTPReName", 'f', {}, [this] {
             ASSERT_NE(w->ListViewFiles->findChild<QLineEdit*>(), nullptr);
             EXPECT_TRUE(testsupport::TypeIntoLabelEditor(w->ListViewFiles->Widget(), s("b.txt"), false));
         }},
        {"mnuRCFTPCreateFolder", 'f', {}, modal("fGetFile")},
        {"mnuRCMessageOpen", 'm', {}, request("", false, true)},
        {"mnuRCMessageDelete", 'm', {}, movedToDeleted},
        {"mnuRCMessageDeleteServer", 'm', {}, noServer},
        {"mnuRCMessageSaveAttachments", 'm', selectAttachment, attachmentsAsked},
        {"mnuRCMessageReply", 'm', {}, request("REPLY", false, true)},
        {"mnuRCMessageReplyAll", 'm', {}, request("REPLY_ALL", false, true)},
        {"mnuRCMessageForward", 'm', {}, request("FORWARD", false, true)},
        {"mnuRCMessageMarkAsRead", 'm', selectSecond, unbolded},
        {"key:CONNECT", 'm', {}, connectAsked},
        {"key:DISCONNECT", 'f', {}, disconnectAsked},
        {"key:STOP", 'm', {}, paused},
        {"key:MESSAGES_RECIVE", 'f', {}, noServer},
        {"key:MESSAGES_SEND", 'm', {}, listed("OUTBOX", 10)},
        {"key:MESSAGES_SEND_RECIVE", 'm', {}, [&] {
             // The reverse of the menu item: the receive comes first and reports the missing
             // address, then the send leaves the window on view 10.
             noServer();
             listed("OUTBOX", 10)();  // the send, second, lists the Outbox
         }},
        {"key:MESSAGE_REPLY", 'm', {}, request("REPLY", false, true)},
        {"key:MESSAGE_REPLY_ALL", 'm', {}, request("REPLY_ALL", false, true)},
        {"key:MESSAGE_FORWARD", 'm', {}, request("FORWARD", false, true)},
        {"key:DELETE", 'f', {}, box("Are you sure you want to delete these files ?")},
        {"key:DELETE", 'm', {}, noServer},
        {"key:DELETE_SERVER", 'f', {}, noServer},
        {"key:COPY", 'm', [this] {
             // Six characters from the start of "copied words" give "copied".
             w->txtBodyMessage->SetText(s("copied words"));
             w->txtBodyMessage->SetSelStart(0);
             w->txtBodyMessage->SetSelLength(6);
         }, [] { EXPECT_EQ(QApplication::clipboard()->text(), s("copied")); }},
        {"key:PASTE", 'm', [this] {
             // With plain text alone on the clipboard, this row takes the path used when no rich
             // text is offered.
             QApplication::clipboard()->setText(s("pasted"));
             w->txtBodyMessage->SetText(QString());
         }, [this] { EXPECT_EQ(w->txtBodyMessage->Text().trimmed(), s("pasted")); }},
        {"key:FIND", 'm', {}, findWindow},
    };

    // The commands that have had their turn, compared with the wiring table at the end.
    QSet<QString> covered;
    for (const Effect& e : effects) {
        SCOPED_TRACE(std::string(e.command) + (e.view == 'f' ? " in the FTP viewer" : " in the Inbox"));
        if (e.view == 'f') ftpView();
        else mailView();
        // The view is set up before this line and the arrangement follows it, so neither the
        // navigation nor earlier rows show up in the check.
        clearRecords();
        if (e.arrange) e.arrange();
        trigger(e.command);
        // Gives work that the command put off to the event loop a chance to happen before the
        // check.
        QCoreApplication::processEvents();
        e.check();
        covered << s(e.command);
        // Back to one window on a clean Inbox for the next row.
        for (QWidget* top : QApplication::topLevelWidgets())
            if (top != w && top->isVisible() && !qobject_cast<QMenu*>(top)) top->close();
        // The rows that pause the download leave the flag on, and a toggle in a later row would
        // then turn it off.
        A::Pause(*w) = false;
        // Both folders are emptied because the checks count exactly, for example three rows before
        // a deletion and one header file after it.
        for (const QString& f : QDir(mMail::InboxFolder).entryList(QDir::Files)) QFile::remove(mMail::InboxFolder + f);
        for (const QString& f : QDir(mMail::DeletedFolder).entryList(QDir::Files)) QFile::remove(mMail::DeletedFolder + f);
        // An ASSERT in a helper or a check ends just that function, so the loop has to stop
        // itself; otherwise the following rows would fail for the same cause.
        if (HasFatalFailure()) return;
    }
    // Every command with a call in the table above has its effect checked,
    // apart from the browser view's own keys (the browser's tests drive
    // those); Stop Connection needs an open session and is checked on
    // Dovecot below.
    covered << s("mnuToolsStopConnection");
    for (const Row& row : kRows) {
        // The browser column is left out of this test. A row such as key:BACK, empty in the other
        // two columns, therefore needs no effect here, while mnuFileOpen, with a mail cell, does.
        const bool calls = *row.ftp || (*row.mail && QLatin1String(row.mail) != QLatin1String("disabled"));
        if (calls) EXPECT_TRUE(covered.contains(s(row.command))) << row.command;
    }
}

// The receive commands against a real Dovecot on loopback.
class ReceiveCommandsTest : public CommandsTest {
protected:
    // The server is started once for the suite, because starting it for each test would be slow.
    // Tests therefore share its mailbox, which SetUp empties.
    static void SetUpTestSuite() { server = new testsupport::DovecotServer({{s("bob"), s("bobs pass")}}); }
    static void TearDownTestSuite() {
        delete server;
        server = nullptr;
    }
    // The server is checked first, so a start that failed is reported with its own message and not
    // as a receive that finds nothing.
    void SetUp() override {
        ASSERT_TRUE(server->ok()) << server->error().toStdString();
        // Maildir keeps unseen mail in new and seen mail in cur. Both are emptied, since the tests
        // expect exact numbers of messages.
        for (const char* sub : {"/new", "/cur"}) {
            QDir box(server->mailRoot() + s("/bob") + QLatin1String(sub));
            for (const QString& f : box.entryList(QDir::Files)) box.remove(f);
        }
        CommandsTest::SetUp();
        // The port is given after the host, because the test server does not listen on a fixed
        // one.
        mMail::MailServerAddres = s("127.0.0.1:%1").arg(server->port());
        mMail::MailUserName = s("bob");
        mMail::MailUserPassword = s("bobs pass");
        mMail::TimeOutMails = 10;
        mMail::DownloadMessageType = 2;
        UtilsMdl::gSilent = true;
        runMembers = true;
        enter(8);
    }
    void TearDown() override {
        // The flag is global and was set for these tests, so it is reset before the next fixture
        // starts.
        UtilsMdl::gSilent = false;
        CommandsTest::TearDown();
    }
    // Puts numbered messages into the mailbox. The number becomes minutes and seconds, so each
    // gets its own time: message 75 is dated 10:01:15. The prefix keeps the subjects of a second
    // batch apart from the first.
    void deliver(int count, const QByteArray& prefix = "R") {
        for (int i = 1; i <= count; ++i)
            server->deliver(s("bob"), "From: alice@example.test\r\nTo: bob@example.test\r\nSubject: " + prefix + QByteArray::number(i) +
                                          "\r\nDate: Thu, 17 Dec 2026 10:" + QByteArray::number(i / 60).rightJustified(2, '0') + ":" +
                                          QByteArray::number(i % 60).rightJustified(2, '0') + " +0000\r\n\r\nHello\r\n");
    }
    // Counts the header files on disk. This shows progress during a receive, independently of what
    // the list displays.
    int headerFiles() const {
        return int(QDir(mMail::InboxFolder).entryList({s("INBX_H_*.822")}, QDir::Files).size());
    }
    // Runs check on each turn of the event loop until it returns true.
    void duringTheRun(std::function<bool()> check) {
        auto* timer = new QTimer(w);
        timer->setInterval(0);
        QObject::connect(timer, &QTimer::timeout, timer, [timer, check] {
            if (check()) timer->stop();
        });
        timer->start();
    }

    // Shared by the tests of the suite; created and deleted by the two suite functions above.
    static inline testsupport::DovecotServer* server = nullptr;
};

// F5 lists the new messages as bold rows; the receive key's band is off
// while its run goes on and back afterwards.
TEST_F(ReceiveCommandsTest, F5ListsBoldRowsAndTheKeysBandWaitsForTheRun) {
    deliver(3);
    QTest::keySequence(w, QKeySequence(Qt::Key_F5));
    ASSERT_TRUE(testsupport::WaitFor([&] { return w->ListViewMessages->Count() == 3; }));
    for (int i = 1; i <= 3; ++i) EXPECT_TRUE(w->ListViewMessages->Item(i).Bold()) << i;

    // A larger second batch makes the run last long enough to be observed. With the first three it
    // brings the total to 153.
    deliver(150, "S");
    QWidget* band = w->TrovToolBarMain->Item(s("MESSAGES"))->Control.data();
    ASSERT_NE(band, nullptr);
    int seenRunning = 0, seenEnabled = 0;
    // Takes up to three samples, and just while the state says a receive is running. Adding the
    // enabled flag to a sum means that one sample with the band enabled is enough to fail.
    duringTheRun([&] {
        if (A::MailState(*w) != 1) return false;
        ++seenRunning;
        seenEnabled += band->isEnabled();
        return seenRunning >= 3;
    });
    QTest::mouseClick(keyButton("MESSAGES_RECIVE"), Qt::LeftButton);
    ASSERT_TRUE(testsupport::WaitFor([&] { return A::MailState(*w) == 0; }));
    // Without this line the next check would also pass if no sample had been taken at all.
    EXPECT_GT(seenRunning, 0);
    EXPECT_EQ(seenEnabled, 0);
    EXPECT_TRUE(band->isEnabled());
    EXPECT_EQ(headerFiles(), 153);
}

// Tools > Stop Connection quits the POP3 session a paused receive left open.
TEST_F(ReceiveCommandsTest, StopConnectionQuitsTheOpenSession) {
    // There must be enough messages for the receive to be caught halfway through.
    deliver(40);
    duringTheRun([&] {
        // Waits for three stored headers, so the pause falls within the run and leaves a place to
        // resume from.
        if (A::MailState(*w) != 1 || headerFiles() < 3) return false;
        A::Pause(*w) = true;
        return true;
    });
    QTest::keySequence(w, QKeySequence(Qt::Key_F5));
    // The state alone would also be 0 before the start or after a full run. A resume index other
    // than 0 shows that the receive stopped partway.
    ASSERT_TRUE(testsupport::WaitFor([&] { return A::MailState(*w) == 0 && A::ResumeIndex(*w) != 0; }));
    // A paused receive keeps its session open. If it were closed already, the command below would
    // have nothing to do and the test would prove nothing.
    ASSERT_TRUE(w->oMessage->ConnectStatus());
    clickItem("mnuToolsStopConnection");
    EXPECT_TRUE(testsupport::WaitFor([&] { return !w->oMessage->ConnectStatus(); }));
    A::Pause(*w) = false;
}

// STOP in the middle of a receive keeps the place; the next F5 goes on from
// there and stores every message once. F3 meanwhile opens nothing.
TEST_F(ReceiveCommandsTest, StopKeepsThePlaceAndF3WaitsForTheRun) {
    deliver(120);
    bool stopped = false;
    int f3Pressed = 0;
    // Acts once, after five headers are stored: it presses F3, looks for dialogs, then clicks
    // STOP. Both keys thus arrive while the receive is still going on.
    duringTheRun([&] {
        if (A::MailState(*w) != 1 || headerFiles() < 5) return false;
        if (f3Pressed == 0) {
            QTest::keySequence(w, QKeySequence(Qt::Key_F3));
            f3Pressed = 1;
            // F3 normally opens the accounts dialog, so no visible dialog may be found at this
            // moment.
            for (QWidget* top : QApplication::topLevelWidgets())
                EXPECT_FALSE(qobject_cast<QDialog*>(top) && top->isVisible()) << top->objectName().toStdString();
        }
        QTest::mouseClick(keyButton("STOP"), Qt::LeftButton);
        stopped = true;
        return true;
    });
    QTest::keySequence(w, QKeySequence(Qt::Key_F5));
    ASSERT_TRUE(testsupport::WaitFor([&] { return A::MailState(*w) == 0 || A::ResumeIndex(*w) != 0; }));
    // If the receive had finished before the timer acted, the checks on the kept place would mean
    // nothing.
    ASSERT_TRUE(stopped);
    EXPECT_EQ(f3Pressed, 1);
    const int resume = A::ResumeIndex(*w);
    EXPECT_GT(resume, 0);
    const int before = headerFiles();
    // Fewer than 120 headers show that STOP took effect before the end, so the second run has
    // messages left to fetch.
    EXPECT_LT(before, 120);

    // STOP left the pause on. It is lifted here so that the next F5 can run through.
    A::Pause(*w) = false;
    QTest::keySequence(w, QKeySequence(Qt::Key_F5));
    // Waits for exactly 120. Fetching a message again under a new name would push the count past
    // that, and the wait would then run out.
    ASSERT_TRUE(testsupport::WaitFor([&] { return headerFiles() == 120 && A::MailState(*w) == 0; }))
        << headerFiles();
    // A finished run sets the index back to 0, so the next receive starts from the beginning.
    EXPECT_EQ(A::ResumeIndex(*w), 0);
}

}  // namespace
}  // namespace mainwindowtest
