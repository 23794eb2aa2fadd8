// The main toolbar's keys and the menu commands.
//
// Every command goes through one table: a command (a menu item's name, a
// toolbar key as "key:KEY", a side button as "button:TAG") and the view shown
// pick one row, which names the member it calls with its arguments. A
// command with no row for the view does nothing.

#include "fMail.h"

#include "ControlProps.h"
#include "DialUpConnection.h"
#include "ListView.h"
#include "Menus.h"
#include "RichTextBox.h"
#include "Runtime.h"
#include "TrovToolBar.h"
#include "UtilsMdl.h"
#include "cButton.h"
#include "cMail.h"
#include "cToolBar.h"
#include "fAutoSignature.h"
#include "fMessageFind.h"
#include "fProps.h"
#include "mListView.h"
#include "mMail.h"
#include "mMailStore.h"

#include <QAbstractItemView>
#include <QAction>
#include <QTreeWidget>
#include <QApplication>
#include <QClipboard>
#include <QMenu>
#include <QMimeData>
#include <QPointer>

namespace {

// Source name given to the trap helpers for menu clicks, menu refreshes and toolbar clicks, so one
// text stands for them all.
const QString kMenuSource = QStringLiteral("Mail");

// The hook sits in a function-local static, so it is built on first use and does not depend on the
// order in which globals are initialised. There is one hook for the whole program, shared by the
// windows, and it starts out empty.
fMail::CommandHook& commandHook() {
    static fMail::CommandHook hook;
    return hook;
}

// Views as a set of codes.
using ViewSet = std::uint32_t;
// Bit number code stands for that view, so view(8) is 256 and view(11) is 2048. The shift is done
// on an unsigned 32-bit value and is defined just for codes 0 to 31; inSet checks the range before
// it calls this.
constexpr ViewSet view(int code) { return ViewSet{1} << code; }
// View 1 alone, value 2. It is a subset of kFtpAll, so a row for kFtpAll also matches here and has
// to stand after a kFtpViewer row of the same command if both exist.
constexpr ViewSet kFtpViewer = view(1);
constexpr ViewSet kFtpAll = view(1) | view(2) | view(3);
// Bits 8, 9, 10 and 12: 256 + 512 + 1024 + 4096 = 5888. Code 11 is left out on purpose of the set,
// being kBrowser, so the mail views are not one unbroken range.
constexpr ViewSet kMail = view(8) | view(9) | view(10) | view(12);
constexpr ViewSet kBrowser = view(11);
// All bits set. inSet also compares with this exact value, so a set that merely lists many views
// is not treated as kAny.
constexpr ViewSet kAny = ~ViewSet{0};

// Tells whether a row's views cover the current view code.
bool inSet(ViewSet set, std::int32_t code) {
    // A code outside 0 to 30 has no bit to test, and shifting by a negative count would be
    // undefined, so such a code matches just the kAny rows. With code -1, a kMail row is refused
    // and a kAny row still acts.
    if (code < 0 || code > 30) return set == kAny;
    return (set & view(code)) != 0;
}

}  // namespace

// A row of the command table: the command, the views it acts in, what it
// calls (for the record) and the call itself.
struct CommandRow {
    // Matched byte for byte and case-sensitively against the name passed to CommandRun, prefix
    // included.
    const char* command;
    // The views in which the row may be picked. Several rows can share a command; their order in
    // the table then decides.
    ViewSet views;
    // Text handed to the command hook in place of the call. It is not parsed or executed, so it
    // has to be kept in step with run by hand. It is null just in rows whose run is null too.
    const char* call;
    // A plain function pointer, so the lambdas in the table cannot capture anything and get the
    // window as their argument. Null marks a command that is deliberately without effect in the
    // row's views.
    void (*run)(fMail& w);
};

// Gives access to the one table, which all windows share; the rows hold no window state.
struct fMailCommandTable {
    static const std::vector<CommandRow>& Rows();
};

// The table lives in a friend so its rows reach the window's private members.
const std::vector<CommandRow>& fMailCommandTable::Rows() {
    // Built once, on the first call. Order matters among rows with the same command, because the
    // first match wins: narrow view sets come first and kAny last. If the kAny row of key:STOP
    // stood on top, the browser row and the empty kFtpViewer row would not be reached. key:DELETE
    // has no kAny row, so in view 11 it does nothing.
    static const std::vector<CommandRow> rows = {
        // ---- Toolbar keys
        {"key:CONNECT", kAny, "ToolsConnect()", [](fMail& w) { w.ToolsConnect(); }},
        {"key:DISCONNECT", kAny, "ToolsDisconnect()", [](fMail& w) { w.ToolsDisconnect(); }},
        {"key:STOP", kBrowser, "BrowserStop()", [](fMail& w) { w.BrowserStop(); }},
        {"key:STOP", kFtpViewer, nullptr, nullptr},
        {"key:STOP", kAny, "MessagesFetchPauseToggle()", [](fMail& w) { w.MessagesFetchPauseToggle(); }},
        {"key:DELETE", kFtpAll, "FTPFilesDelete()", [](fMail& w) { w.FTPFilesDelete(); }},
        {"key:DELETE", kMail, "EmailMessagesDeleteServer(False)", [](fMail& w) { w.EmailMessagesDeleteServer(false); }},
        {"key:DELETE_SERVER", kAny, "EmailMessagesDeleteServer(False)",
         [](fMail& w) { w.EmailMessagesDeleteServer(false); }},
        {"key:PRINT", kBrowser, "BrowserPrint()", [](fMail& w) { w.BrowserPrint(); }},
        {"key:BACK", kBrowser, "BrowserGoBack()", [](fMail& w) { w.BrowserGoBack(); }},
        {"key:NEXT", kBrowser, "BrowserGoForward()", [](fMail& w) { w.BrowserGoForward(); }},
        {"key:BROWSE_HOME", kAny, "BrowserGoHome()", [](fMail& w) { w.BrowserGoHome(); }},
        {"key:FIND", kBrowser, "BrowserGoSearch()", [](fMail& w) { w.BrowserGoSearch(); }},
        {"key:FIND", kFtpViewer, nullptr, nullptr},
        {"key:FIND", kAny, "FindWindowShow()", [](fMail& w) { w.FindWindowShow(); }},
        {"key:MESSAGE_REPLY", kAny, "EMailMessageReplyForward(REPLY)",
         [](fMail& w) { w.EMailMessageReplyForward(QStringLiteral("REPLY")); }},
        {"key:MESSAGE_FORWARD", kAny, "EMailMessageReplyForward(FORWARD)",
         [](fMail& w) { w.EMailMessageReplyForward(QStringLiteral("FORWARD")); }},
        {"key:MESSAGE_REPLY_ALL", kAny, "EMailMessageReplyForward(REPLY_ALL)",
         [](fMail& w) { w.EMailMessageReplyForward(QStringLiteral("REPLY_ALL")); }},
        {"key:MESSAGES_RECIVE", kAny, "EMailMessagesReceive()", [](fMail& w) { w.EMailMessagesReceive(); }},
        {"key:MESSAGES_SEND", kAny, "EMailMessagesSend()", [](fMail& w) { w.EMailMessagesSend(); }},
        {"key:MESSAGES_SEND_RECIVE", kAny, "EMailMessagesReceive(); EMailMessagesSend()",
         [](fMail& w) {
             // The toolbar key receives first and then sends, while the menu item for the same
             // pair sends first. The text in call names the same order, so a change here has to be
             // made there too.
             w.EMailMessagesReceive();
             w.EMailMessagesSend();
         }},
        {"key:COPY", kAny, "EditCopy()", [](fMail& w) { w.EditCopy(); }},
        {"key:PASTE", kAny, "EditPaste()", [](fMail& w) { w.EditPaste(); }},

        // ---- File
        {"mnuFileOpen", kMail, "EMailMessageEdit(False, <Outbox>, , )",
         [](fMail& w) { w.EMailMessageEdit(false, w.ModuleStatus == 10, QString(), QString()); }},
        {"mnuFileDownloadFiles", kAny, "FTPReciveFiles(DownloadFolder, False)",
         [](fMail& w) { w.FTPReciveFiles(mMail::DownloadFolder, false); }},
        {"mnuFileDownloadFilesTo", kAny, "FTPReciveFiles(DownloadFolder, True)",
         [](fMail& w) { w.FTPReciveFiles(mMail::DownloadFolder, true); }},
        {"mnuFileSendFiles", kAny, "FTPSendFiles()", [](fMail& w) { w.FTPSendFiles(); }},
        {"mnuFileAttachmentsSaveAs", kAny, "EmailMessageSaveAttachments()",
         [](fMail& w) { w.EmailMessageSaveAttachments(); }},
        {"mnuFileCraeteNewFolder", kAny, "FTPFolderCreate()", [](fMail& w) { w.FTPFolderCreate(); }},
        {"mnuFileDeleteFiles", kFtpAll, "FTPFilesDelete()", [](fMail& w) { w.FTPFilesDelete(); }},
        {"mnuFileDeleteFiles", kAny, "EMailMessagesDelete(False)", [](fMail& w) { w.EMailMessagesDelete(false); }},
        {"mnuFileRenameFile", kAny, "FileRenameStart()", [](fMail& w) { w.FileRenameStart(); }},
        {"mnuFileNewWindow", kAny, "mnuFileNewWindow_Click()", [](fMail& w) { w.mnuFileNewWindow_Click(); }},
        {"mnuFileExit", kAny, "mnuFileExit_Click()", [](fMail& w) { w.mnuFileExit_Click(); }},

        // ---- Edit
        {"mnuEditSelectAll", kFtpViewer, "ListViewSelectAll(ListViewFiles, 1)",
         [](fMail& w) { mListView::ListViewSelectAll(*w.ListViewFiles, 1); }},
        {"mnuEditSelectAll", kMail, "ListViewSelectAll(ListViewMessages, 1)",
         [](fMail& w) { mListView::ListViewSelectAll(*w.ListViewMessages, 1); }},
        {"mnuEditInvertSelection", kFtpViewer, "ListViewSelectAll(ListViewFiles, 2)",
         [](fMail& w) { mListView::ListViewSelectAll(*w.ListViewFiles, 2); }},
        {"mnuEditInvertSelection", kMail, "ListViewSelectAll(ListViewMessages, 2)",
         [](fMail& w) { mListView::ListViewSelectAll(*w.ListViewMessages, 2); }},

        // ---- View
        {"mnuViewLevelUp", kAny, "FTPTransfer(11, , , True, False)",
         [](fMail& w) {
             // The wait pointer is set before the transfer call and the normal one after it
             // returns, so it shows for as long as the call runs.
             SetHourglass();
             w.oMail->FTPTransfer(11, QString(), QString(), true, false);
             SetDefaultPointer();
         }},
        {"mnuViewFavoritesKeep", kAny, "FavoritesManagerShow()", [](fMail& w) { w.FavoritesManagerShow(); }},
        {"mnuViewFavoritesSave", kAny, "BrowserFavoritesSave()", [](fMail& w) { w.BrowserFavoritesSave(); }},
        {"mnuViewAutoSignature", kAny, "AutoSignatureEditorShow()", [](fMail& w) { w.AutoSignatureEditorShow(); }},
        {"mnuViewMessageHTML", kAny, "MessageHtmlShow()", [](fMail& w) { w.MessageHtmlShow(); }},
        {"mnuViewLargeIcons", kFtpViewer | kMail, "ListViewModeSet(0)", [](fMail& w) { w.ListViewModeSet(0); }},
        {"mnuViewSmallIcons", kFtpViewer | kMail, "ListViewModeSet(1)", [](fMail& w) { w.ListViewModeSet(1); }},
        {"mnuViewList", kFtpViewer | kMail, "ListViewModeSet(2)", [](fMail& w) { w.ListViewModeSet(2); }},
        {"mnuViewDetails", kFtpViewer | kMail, "ListViewModeSet(3)", [](fMail& w) { w.ListViewModeSet(3); }},
        {"mnuViewAcounts", kAny, "AccountsListView()",
         [](fMail& w) {
             // The menu item is greyed while mail work runs, but that state is refreshed just when
             // a menu opens or after a command. Work may have begun since then and F3 can still
             // arrive, so the condition is tested again at the moment of the call.
             if (!w.MailWorkRunning()) w.AccountsListView();
         }},
        {"mnuViewOptions", kAny, "OptionsDialogShow()",
         [](fMail& w) {
             // Tested again here for the same reason as the accounts item: the greyed state may
             // lag behind the work.
             if (!w.MailWorkRunning()) w.OptionsDialogShow();
         }},
        {"mnuViewRefresh", kFtpViewer, "FTPViewRefresh()", [](fMail& w) { w.FTPViewRefresh(QString()); }},
        {"mnuViewRefresh", kMail, "EMailFolderView(<sFolderKey>)", [](fMail& w) { w.EMailFolderView(w.sFolderKey); }},

        // ---- Tools
        {"mnuToolsOpenMessage", kAny, "EMailMessageOpen(True)", [](fMail& w) { w.EMailMessageOpen(true); }},
        {"mnuToolsNewMessage", kAny, "EMailMessageEdit(True, True, , )",
         [](fMail& w) { w.EMailMessageEdit(true, true, QString(), QString()); }},
        {"mnuToolsSendMessages", kAny, "EMailMessagesSend()", [](fMail& w) { w.EMailMessagesSend(); }},
        {"mnuToolsReciveMessages", kAny, "EMailMessagesReceive()", [](fMail& w) { w.EMailMessagesReceive(); }},
        {"mnuToolsSendReciveMessages", kAny, "EMailMessagesSend(); EMailMessagesReceive()",
         [](fMail& w) {
             // Sends before it receives, the reverse of the toolbar key.
             w.EMailMessagesSend();
             w.EMailMessagesReceive();
         }},
        {"mnuToolsMessageServerDelete", kAny, "EmailMessagesDeleteServer(False)",
         [](fMail& w) { w.EmailMessagesDeleteServer(false); }},
        {"mnuToolsMessageServerDeleteAll", kAny, "EmailMessagesDeleteServer(True)",
         [](fMail& w) { w.EmailMessagesDeleteServer(true); }},
        {"mnuToolsMessagesFetchPause", kAny, "MessagesFetchPauseToggle()",
         [](fMail& w) { w.MessagesFetchPauseToggle(); }},
        {"mnuToolsConnect", kAny, "ToolsConnect()", [](fMail& w) { w.ToolsConnect(); }},
        {"mnuToolsDisconnect", kAny, "ToolsDisconnect()", [](fMail& w) { w.ToolsDisconnect(); }},
        {"mnuToolsStopConnection", kAny, "ViewConnectionStop()", [](fMail& w) { w.ViewConnectionStop(); }},

        // ---- GoTo
        {"mnuGotoMailInbox", kAny, "EMailFolderView(INBOX)",
         [](fMail& w) { w.EMailFolderView(QStringLiteral("INBOX")); }},
        {"mnuGotoMailSentItems", kAny, "EMailFolderView(SENT_ITEMS)",
         [](fMail& w) { w.EMailFolderView(QStringLiteral("SENT_ITEMS")); }},
        {"mnuGotoMailOutbox", kAny, "EMailFolderView(OUTBOX)",
         [](fMail& w) { w.EMailFolderView(QStringLiteral("OUTBOX")); }},
        {"mnuGotoMailDeletedMessages", kAny, "EMailFolderView(DELETED)",
         [](fMail& w) { w.EMailFolderView(QStringLiteral("DELETED")); }},
        {"mnuGotoFTPViewer", kAny, "FTPViewer()", [](fMail& w) { w.FTPViewer(); }},
        {"mnuGotoInternetBrowser", kAny, "BrowserViewShow()", [](fMail& w) { w.BrowserViewShow(); }},
        {"mnuFindMessages", kAny, "FindWindowShow()", [](fMail& w) { w.FindWindowShow(); }},

        // ---- Right Click FTP Files
        {"mnuRCFTPOpenFolder", kAny, "ListViewFiles_DblClick()", [](fMail& w) { w.ListViewFiles_DblClick(); }},
        {"mnuRCFTPDownloadFiles", kAny, "FTPReciveFiles(DownloadFolder, True)",
         [](fMail& w) { w.FTPReciveFiles(mMail::DownloadFolder, true); }},
        {"mnuRCFTPDelete", kAny, "FTPFilesDelete()", [](fMail& w) { w.FTPFilesDelete(); }},
        {"mnuRCFTPReName", kAny, "FileRenameStart()", [](fMail& w) { w.FileRenameStart(); }},
        {"mnuRCFTPCreateFolder", kAny, "FTPFolderCreate()", [](fMail& w) { w.FTPFolderCreate(); }},

        // ---- Right Click Message
        {"mnuRCMessageOpen", kAny, "EMailMessageOpen(True)", [](fMail& w) { w.EMailMessageOpen(true); }},
        {"mnuRCMessageDelete", kAny, "EMailMessagesDelete(False)", [](fMail& w) { w.EMailMessagesDelete(false); }},
        {"mnuRCMessageDeleteServer", kAny, "EmailMessagesDeleteServer(False)",
         [](fMail& w) { w.EmailMessagesDeleteServer(false); }},
        {"mnuRCMessageSaveAttachments", kAny, "EmailMessageSaveAttachments()",
         [](fMail& w) { w.EmailMessageSaveAttachments(); }},
        {"mnuRCMessageReply", kAny, "EMailMessageReplyForward(REPLY)",
         [](fMail& w) { w.EMailMessageReplyForward(QStringLiteral("REPLY")); }},
        {"mnuRCMessageReplyAll", kAny, "EMailMessageReplyForward(REPLY_ALL)",
         [](fMail& w) { w.EMailMessageReplyForward(QStringLiteral("REPLY_ALL")); }},
        {"mnuRCMessageForward", kAny, "EMailMessageReplyForward(FORWARD)",
         [](fMail& w) { w.EMailMessageReplyForward(QStringLiteral("FORWARD")); }},
        {"mnuRCMessageMarkAsRead", kAny, "MessagesMarkAsRead()", [](fMail& w) { w.MessagesMarkAsRead(); }},

        // ---- Side buttons
        {"button:INBOX", kAny, "EMailFolderView(INBOX)", [](fMail& w) { w.EMailFolderView(QStringLiteral("INBOX")); }},
        {"button:OUTBOX", kAny, "EMailFolderView(OUTBOX)",
         [](fMail& w) { w.EMailFolderView(QStringLiteral("OUTBOX")); }},
        {"button:SENT_ITEM", kAny, "EMailFolderView(SENT_ITEMS)",
         [](fMail& w) { w.EMailFolderView(QStringLiteral("SENT_ITEMS")); }},
        {"button:MESSAGE_NEW", kAny, "EMailMessageEdit(True, True, , )",
         [](fMail& w) { w.EMailMessageEdit(true, true, QString(), QString()); }},
        {"button:FTP_VIEWER", kAny, "FTPViewer(); FTPViewRefresh()",
         [](fMail& w) {
             // The side button opens the viewer and then refreshes it with an empty argument. The
             // GoTo menu's item for the viewer does the first step alone.
             w.FTPViewer();
             w.FTPViewRefresh(QString());
         }},
        {"button:FTP_SEND", kAny, "FTPSendFiles()", [](fMail& w) { w.FTPSendFiles(); }},
        {"button:FTP_RECIVE", kAny, "FTPReciveFiles(DownloadFolder, True)",
         [](fMail& w) { w.FTPReciveFiles(mMail::DownloadFolder, true); }},
        {"button:BROWSER", kAny, "BrowserViewShow()", [](fMail& w) { w.BrowserViewShow(); }},
        {"button:MAIL_RESTORE", kAny, "MailLayoutRestore()", [](fMail& w) { w.MailLayoutRestore(); }},
    };
    // The reference stays valid until the program ends, because the vector is static and const.
    return rows;
}

// Replaces the hook for all windows until the next call. Passing an empty hook takes it away
// again, since CommandRun tests the hook before using it.
void fMail::SetCommandHookForTesting(CommandHook hook) { commandHook() = std::move(hook); }

// Walks the table from the top and runs the first row that fits both the command and ModuleStatus.
// An unknown name falls out of the loop without effect. Menu clicks and toolbar keys both arrive
// here, each already inside a trap of its caller.
void fMail::CommandRun(const QString& pCommand) {
    // The table holds narrow strings, so the name is converted once here instead of once per row.
    const QByteArray command = pCommand.toLatin1();
    for (const CommandRow& row : fMailCommandTable::Rows()) {
        // For key:STOP in view 8, the browser row gives 2048 & 256 = 0 and the viewer row 2 & 256
        // = 0, so both are skipped and the kAny row toggles the fetch pause. In view 1 the viewer
        // row gives 2 & 2 = 2 and is picked.
        if (command != row.command || !inSet(row.views, ModuleStatus)) continue;
        // Returning here instead of going on keeps the search from reaching a later kAny row. It
        // also comes before the hook because call is null in these rows and has no text to pass.
        if (!row.run) return;  // this view does nothing
        // The hook gets the call's text and decides: true lets the call go ahead, false ends the
        // command with neither the call nor the menu refresh.
        if (commandHook() && !commandHook()(QString::fromLatin1(row.call))) return;
        row.run(*this);
        // The command may have changed what the menus show, such as the pause flag or whether mail
        // work is running, so the states are read again at once.
        MenuStatesRefresh();
        return;
    }
}

// ---- Menus ---------------------------------------------------------------------------------

void fMail::MenusCreate() {
    // The global scope is spelled out to name the class rather than anything of that name inside
    // fMail. MenuBar must exist before the lines below, and the other menu methods here take a
    // null MenuBar as a sign to do nothing.
    MenuBar = new ::Menus(this);
    MenuBar->setObjectName(QStringLiteral("MenuBar"));
    struct Item {
        // Both the item's lookup name and the command sent on a click. It has to equal the table's
        // string letter for letter, odd spellings such as mnuFileCraeteNewFolder included: a
        // spelling changed on one side alone leaves the item without a row, and FileMenuStatesSet
        // uses the same names.
        const char* name;
        // The text shown; the separator entries carry "-" here. It plays no part in finding the
        // command, so it can be reworded freely.
        const char* caption;
        // Each key is given to one item. Qt treats a shortcut shared by two active actions as
        // ambiguous and triggers neither in the normal way.
        QKeySequence shortcut;
    };
    // Adds the items in the order listed, converting the narrow strings on the way.
    const auto fill = [this](QMenu* menu, std::initializer_list<Item> items) {
        for (const Item& i : items)
            MenuBar->AddItem(menu, QString::fromLatin1(i.name), QString::fromLatin1(i.caption), i.shortcut);
    };
    // An empty key sequence, for items reached by the menu alone.
    const QKeySequence none;

    // Kept in a member, unlike the Edit, View, Tools, GoTo and Help menus, which need no more than
    // a local pointer here.
    mnuFile = MenuBar->AddMenu(QStringLiteral("mnuFile"), QStringLiteral("&File"));
    fill(mnuFile, {{"mnuFileOpen", "&Open", none},
                   {"mnuFileDownloadFiles", "Download Files", none},
                   {"mnuFileDownloadFilesTo", "Download Files To ...", none},
                   {"mnuFileSendFiles", "Send Files", none},
                   {"mnuFileAttachmentsSaveAs", "Save Attachments As", none},
                   {"mnuSeperator1", "-", none},
                   {"mnuFileCraeteNewFolder", "Create New Folder", none},
                   {"mnuFileDeleteFiles", "Delete Files", none},
                   {"mnuFileRenameFile", "Rename File", none},
                   {"mnuSeperator2", "-", none},
                   {"mnuFileNewWindow", "New Window", none},
                   {"mnuSeperator8", "-", none},
                   {"mnuFileExit", "&Exit", none}});
    // Looked up by name, so this has to follow the fill that adds the items.
    mnuFileNewWindow = MenuBar->Item(QStringLiteral("mnuFileNewWindow"));
    mnuFileExit = MenuBar->Item(QStringLiteral("mnuFileExit"));

    QMenu* edit = MenuBar->AddMenu(QStringLiteral("mnuEdit"), QStringLiteral("&Edit"));
    fill(edit, {{"mnuEditSelectAll", "Select All", QKeySequence(Qt::CTRL | Qt::Key_A)},
                {"mnuEditInvertSelection", "UnSelect All", none}});

    QMenu* viewMenu = MenuBar->AddMenu(QStringLiteral("mnuView"), QStringLiteral("&View"));
    fill(viewMenu, {{"mnuViewLevelUp", "One Level Up", none},
                    {"mnuViewFavoritesKeep", "Manage Favorites", none},
                    {"mnuViewFavoritesSave", "Save &Favorites", none},
                    {"mnuViewAutoSignature", "Message Auto Signature", none},
                    {"mnuViewMessageHTML", "Show message content as HTML page", QKeySequence(Qt::Key_F8)},
                    {"mnuSeperator3", "-", none},
                    {"mnuViewLargeIcons", "Large Icons", none},
                    {"mnuViewSmallIcons", "Small Icons", none},
                    {"mnuViewList", "List", none},
                    {"mnuViewDetails", "Details", none},
                    {"mnuSeperator4", "-", none},
                    {"mnuViewAcounts", "Acounts", QKeySequence(Qt::Key_F3)},
                    {"mnuViewOptions", "Options", none},
                    {"mnuViewRefresh", "Refresh", none}});

    QMenu* tools = MenuBar->AddMenu(QStringLiteral("mnuTools"), QStringLiteral("&Tools"));
    fill(tools, {{"mnuToolsOpenMessage", "Open Message", QKeySequence(Qt::Key_F7)},
                 {"mnuToolsNewMessage", "New Mail Message", QKeySequence(Qt::CTRL | Qt::Key_N)},
                 {"mnuToolsSendMessages", "Send Mail Messages", QKeySequence(Qt::Key_F6)},
                 {"mnuToolsReciveMessages", "Recive Mail Messages", QKeySequence(Qt::Key_F5)},
                 {"mnuToolsSendReciveMessages", "Send and Recive Mail Messages", QKeySequence(Qt::Key_F9)},
                 {"mnuToolsMessageServerDelete", "Delete Message from Server", none},
                 {"mnuToolsMessageServerDeleteAll", "Delete All Messages from Server", none},
                 {"mnuToolsMessagesFetchPause", "Pause Download Messages", none},
                 {"mnuSeperator5", "-", none},
                 {"mnuToolsConnect", "Connect", none},
                 {"mnuToolsDisconnect", "Disconnect", none},
                 {"mnuToolsStopConnection", "Stop Connection", none},
                 {"mnuSeperator6", "-", none}});
    // Needed because Qt ignores a check mark set on an action that is not checkable;
    // MenuStatesRefresh later sets it from bPause. The pointer is used without a test, so the name
    // must be one that the fill above has added.
    MenuBar->Item(QStringLiteral("mnuToolsMessagesFetchPause"))->setCheckable(true);

    QMenu* go = MenuBar->AddMenu(QStringLiteral("mnuGoto"), QStringLiteral("GoTo"));
    fill(go, {{"mnuGotoMailInbox", "Mail &Inbox", none},
              {"mnuGotoMailSentItems", "Mail &Sent Items", none},
              {"mnuGotoMailOutbox", "Mail &Outbox", none},
              {"mnuGotoMailDeletedMessages", "Mail &Deleted Messages", none},
              {"mnuSeperator7", "-", none},
              {"mnuGotoFTPViewer", "&FTP Viewer", none},
              {"mnuGotoInternetBrowser", "Internet &Browser", none},
              {"mnuFindMessages", "Find Messages", none}});

    QMenu* help = MenuBar->AddMenu(QStringLiteral("mnuHelp"), QStringLiteral("&Help"));
    fill(help, {{"mnuHelpAbout", "About", none}});

    // The items of the two right-click menus have names and table rows of their own, even where
    // they call the same member as a main menu item. mnuRCFTPDownloadFiles passes True, as
    // mnuFileDownloadFilesTo does, though its caption is that of mnuFileDownloadFiles.
    mnuRightClickFTPFiles = MenuBar->AddMenu(QStringLiteral("mnuRightClickFTPFiles"), QStringLiteral("Right Click FTP Files"), false);
    fill(mnuRightClickFTPFiles, {{"mnuRCFTPOpenFolder", "Open", none},
                                 {"mnuRCFTPDownloadFiles", "Download Files", none},
                                 {"mnuRCFTPDelete", "Delete", none},
                                 {"mnuRCFTPReName", "Rename", none},
                                 {"mnuRCFTPCreateFolder", "New Folder", none}});
    // Hidden but still created, so its name can be looked up and its table row stays in place.
    MenuBar->SetVisible(QStringLiteral("mnuRCFTPOpenFolder"), false);

    mnuRightClickMessage = MenuBar->AddMenu(QStringLiteral("mnuRightClickMessage"), QStringLiteral("Right Click Message"), false);
    fill(mnuRightClickMessage, {{"mnuRCMessageOpen", "Open", none},
                                {"mnuRCMessageDelete", "Delete", none},
                                {"mnuRCMessageDeleteServer", "Delete from Server", none},
                                {"mnuRCMessageSaveAttachments", "Save Attachments", none},
                                {"mnuRCMessageSep1", "-", none},
                                {"mnuRCMessageReply", "Reply", none},
                                {"mnuRCMessageReplyAll", "Reply All", none},
                                {"mnuRCMessageForward", "Forward", none},
                                {"mnuRCMessageSep2", "-", none},
                                {"mnuRCMessageMarkAsRead", "Mark as Read", none},
                                {"mnuRCMessageCopyToFolder", "Copy to Folder", none},
                                {"mnuRCMessageMoveToFolder", "Move to Folder", none}});

    // Every item runs its command through the table, trapped on its own.
    connect(MenuBar, &::Menus::Click, this, [this](const QString& name) {
        // The item's name does double duty: with "_Click" added it names the handler for the trap,
        // as in mnuFileExit_Click, and unchanged it is the command to run.
        WindowEntry(m_busy, kMenuSource, name + QStringLiteral("_Click"), [&] { CommandRun(name); });
    });
    // States that follow the work are refreshed when a menu opens.
    for (QMenu* menu : {viewMenu, tools})
        connect(menu, &QMenu::aboutToShow, this, [this] {
            // View and Tools are the menus that hold the items MenuStatesRefresh touches: accounts
            // and options in the first, the fetch pause in the second. Refreshing on aboutToShow
            // sets them right before the user sees them. An item added to that method from another
            // menu needs its menu in this loop.
            WindowEntry(m_busy, kMenuSource, QStringLiteral("MenuStatesRefresh"), [this] { MenuStatesRefresh(); });
        });
}

// Enables or greys File items for the given view code. Each case sets just the items it names and
// the rest keep their state from before, so the result can depend on the view shown earlier.
void fMail::FileMenuStatesSet(std::int32_t pView) {
    // A call that comes before MenusCreate finds no menus and has nothing to set.
    if (!MenuBar) return;
    const auto set = [this](const char* name, bool on) { MenuBar->SetEnabled(QString::fromLatin1(name), on); };
    switch (pView) {
    case 1:
        // View 1 is the one case that enables creating folders and renaming; it is also the one
        // that sets the download and send items.
        for (const char* name : {"mnuFileCraeteNewFolder", "mnuFileDownloadFiles", "mnuFileDownloadFilesTo",
                                 "mnuFileSendFiles", "mnuFileRenameFile"})
            set(name, true);
        set("mnuFileAttachmentsSaveAs", false);
        break;
    case 11:
        // Download and send items are not touched here: coming from view 1, they stay enabled.
        for (const char* name : {"mnuFileCraeteNewFolder", "mnuFileRenameFile", "mnuFileAttachmentsSaveAs"})
            set(name, false);
        break;
    // The four codes of kMail. A mail view added to that set needs its case here as well, or its
    // File items stay as the previous view left them.
    case 8:
    case 9:
    case 10:
    case 12:
        set("mnuFileAttachmentsSaveAs", true);
        set("mnuFileCraeteNewFolder", false);
        set("mnuFileRenameFile", false);
        break;
    // Other codes, 2 and 3 among them, leave the menu as it is.
    default:
        break;
    }
}

// Mail work that a change of account or settings must not cut into.
bool fMail::MailWorkRunning() const { return m_pop3Hold.IsHeld() || iMailState != 0 || (oMail && oMail->IsUploading()); }

// Brings three items in line with the current work: accounts and options are greyed while mail
// work runs, and the pause item is ticked while bPause is set. It runs when the View or Tools menu
// opens and after each command that was carried out.
void fMail::MenuStatesRefresh() {
    if (!MenuBar) return;
    // Read once, so both items get the same answer.
    const bool busy = MailWorkRunning();
    MenuBar->SetEnabled(QStringLiteral("mnuViewAcounts"), !busy);
    MenuBar->SetEnabled(QStringLiteral("mnuViewOptions"), !busy);
    MenuBar->SetChecked(QStringLiteral("mnuToolsMessagesFetchPause"), bPause);
}

// ---- Commands of their own --------------------------------------------------------------

void fMail::ToolsConnect() {
    // The dial-up object is prepared first and then told to connect. It is a global used without a
    // null test, so it must have been created before this command can run.
    bool flag = false;
    mMail::gDialUp->DialPrepare(flag);
    bool connected = true;
    mMail::gDialUp->SetConnected(connected);
    // Comes last, so the normal pointer is back whatever the steps before have set.
    SetDefaultPointer();
}

void fMail::ToolsDisconnect() {
    // The running connection is stopped before the dial-up line is taken down; the steps after
    // this one mirror ToolsConnect with false in place of true.
    ViewConnectionStop();
    bool flag = false;
    mMail::gDialUp->DialPrepare(flag);
    bool connected = false;
    mMail::gDialUp->SetConnected(connected);
    SetDefaultPointer();
}

void fMail::EditCopy() {
    // Works on the message body whichever control has the focus. The clipboard is cleared before
    // the selection is read, so its former content is gone even when nothing is selected. Just the
    // plain text of the selection is put there.
    QClipboard* clipboard = QApplication::clipboard();
    clipboard->clear();
    clipboard->setText(txtBodyMessage->SelText());
    txtBodyMessage->setFocus();
}

void fMail::EditPaste() {
    const QMimeData* data = QApplication::clipboard()->mimeData();
    // Pastes when the clipboard holds RTF or plain text. RTF is asked for separately because a
    // clipboard can offer it without a text format, and data is tested for null before use. With
    // anything else, such as an image alone, neither the text nor the focus changes.
    if (RichTextBox::ClipboardHasRTF() || (data && data->hasText())) {
        txtBodyMessage->Paste();
        txtBodyMessage->setFocus();
    }
}

void fMail::ListViewModeSet(int pView) {
    // View 1 shows the file list; any other code goes to the message list. The table calls this
    // just for kFtpViewer and kMail, with modes 0 to 3, so the browser view does not get here
    // through a menu.
    if (ModuleStatus == 1)
        ListViewFiles->SetView(pView);
    else
        ListViewMessages->SetView(pView);
}

// Each selected bold row whose header file becomes its content is read; a
// row that cannot be marked stays bold and the others go on.
void fMail::MessagesMarkAsRead() {
    // Rows count from 1 to Count() inclusive, so an empty list skips the loop.
    for (int i = 1; i <= ListViewMessages->Count(); ++i) {
        ListItem row = ListViewMessages->Item(i);
        // Bold is the mark of a message not yet read, so rows already plain are passed over and
        // their files are not touched again.
        if (!row.Selected() || !row.Bold()) continue;
        // The file is changed first and the row follows just on success, so the list does not show
        // a message as read while its header still says otherwise.
        if (mMail::EMailMarkAsRead(row.Key())) row.SetBold(false);
    }
}

// Starts the in-place rename in whichever of the two controls has the focus, and leaves
// bLabelEditAllowed true just when an edit has really started.
void fMail::FileRenameStart() {
    // Set before StartLabelEdit, so the flag already holds while the edit is being opened; each
    // path that starts nothing takes it back.
    bLabelEditAllowed = true;
    QWidget* active = focusWidget();
    // The focus may lie in a child of the list rather than in the list itself, so ancestors count
    // too. Without a focus widget active is null, neither control matches and the last branch
    // clears the flag.
    if (ListViewFiles && (active == ListViewFiles || ListViewFiles->isAncestorOf(active))) {
        if (!ListViewFiles->StartLabelEdit()) bLabelEditAllowed = false;
    } else if (TreeViewDirectories && (active == TreeViewDirectories || TreeViewDirectories->isAncestorOf(active))) {
        // The folder tree's own rename starts from its selected node.
        if (!TreeViewDirectories->StartLabelEdit()) bLabelEditAllowed = false;
    } else {
        bLabelEditAllowed = false;  // nothing to rename
    }
}

// The message last previewed, when the list still has the current row.
void fMail::MessageHtmlShow() {
    // An empty key means that no message has been previewed, so there is nothing to show.
    if (sPreviewedKey.isEmpty()) return;
    // iListIndex counts from 1. In a list of 5 rows, 0 and 6 are both refused, which covers a list
    // that has shrunk or been emptied since the index was set.
    if (iListIndex < 1 || iListIndex > ListViewMessages->Count()) return;
    EMailMessageHtmlCheck(sPreviewedKey);
}

// Modal; OK stores the settings and switches the check-mail timer itself.
// Each opening fills the dialog afresh from the settings.
void fMail::OptionsDialogShow() {
    // The dialog comes from Instance and is not deleted here. exec blocks until it is closed; its
    // result is not needed, as the dialog does its own storing.
    fProps* dialog = fProps::Instance();
    dialog->exec();
}

// The editor is released when it closes: each opening reads the file and the setting afresh.
void fMail::AutoSignatureEditorShow() {
    // A local object, destroyed when this method returns, so mShow must not return before the
    // editor is finished with.
    fAutoSignature editor(this);
    editor.mShow();
}

// Modeless and one at a time: a second opening brings the open window to
// the front. It searches this window's message list and is released when it
// closes.
void fMail::FindWindowShow() {
    // The window deletes itself on closing, so this test relies on m_findWindow reading as null
    // from then on; a plain pointer would still hold the old address and the lines below would use
    // a destroyed object.
    if (!m_findWindow) {
        m_findWindow = new fMessageFind(this);
        m_findWindow->setAttribute(Qt::WA_DeleteOnClose);
        // Connected just when the window is created. Connecting on each opening would make one
        // find call MessageFindFound several times.
        connect(m_findWindow, &fMessageFind::Found, this, [this](const ListItem& first) {
            WindowEntry(m_busy, QStringLiteral("fMail"), QStringLiteral("fMessageFind_Found"),
                        [&] { MessageFindFound(first); });
        });
    }
    // Set on each opening, also for a window that is already there, so the search works on this
    // window's list in any case.
    m_findWindow->oListViewControl = ListViewMessages;
    // show alone would not bring an already visible window forward, so raise puts it on top and
    // activateWindow asks for the keyboard focus.
    m_findWindow->show();
    m_findWindow->raise();
    m_findWindow->activateWindow();
}

// ---- The toolbar ---------------------------------------------------------------------------

void fMail::TrovToolBarMain_ButtonClick(cButton* Button, short Index) {
    // The button is identified by its key, so the index is not needed.
    Q_UNUSED(Index);
    if (!Button) return;
    // The button's tag holds several pieces parted by semicolons, and piece 1 names the band the
    // button belongs to. The band is needed to switch off the whole group and not just this
    // button.
    const QString bandKey = UtilsMdl::StringPieceGet(ControlTag(Button->Control.data()), 1, QStringLiteral(";"),
                                                     QStringLiteral("FORWARD"));
    // A guarded pointer, because the command can run long enough for the widget to be destroyed
    // meanwhile; it then reads as null. It also stays null when no band has that key, and the
    // command runs all the same.
    QPointer<QWidget> band;
    if (cToolBar* toolbar = TrovToolBarMain->Item(bandKey)) band = toolbar->Control.data();
    // A disabled widget gets no mouse clicks, so the band's buttons cannot start a second command
    // while this one is still running.
    if (band) band->setEnabled(false);
    // The band comes back also after a failure, and not at all when the
    // window went meanwhile.
    struct BandEnable {
        // Refers to the guarded pointer above instead of copying the raw address, so the
        // destructor sees whether the widget still exists. band is declared first and therefore
        // outlives this object.
        QPointer<QWidget>& band;
        ~BandEnable() {
            if (band) band->setEnabled(true);
        }
    } enableAgain{band};
    // Copied before the command runs, so the button is not needed any more afterwards. A key such
    // as STOP becomes the command "key:STOP".
    const QString key = Button->Key();
    HandlerTrap(kMenuSource, QStringLiteral("TrovToolBarMain_ButtonClick"),
                [&] { CommandRun(QStringLiteral("key:") + key); });
}

void fMail::TrovToolBarMain_HeightChanged(float NewHeight) {
    Q_UNUSED(NewHeight);
    // The new height is not used: WindowLayout works the whole layout out again. While
    // bLayoutEnabled is off, the event is ignored and no layout is kept pending here.
    if (bLayoutEnabled) WindowLayout();
}

// Does nothing: the layout follows the toolbar through its HeightChanged event.
void fMail::TrovToolBarMain_Resize() {}
