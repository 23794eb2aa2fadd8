#pragma once

// The main window: the four local mail folders, the FTP viewer, the FTP send
// view and the browser pane in one window, with the main toolbar, the menus,
// the status bar and the timers.
//
// One process-wide instance (Instance/Existing) is the main-window reference
// that message windows, dialogs and the engine reach; File > New Window makes
// further, independent windows that nothing else addresses. The reference is
// cleared only when the window that holds it closes.
//
// Every command runs inline and lets window messages run during long work, so
// a tick, a click or a close can arrive in the middle of a receive, a fetch,
// a listing or a transfer. Every entry point goes through the window's guards
// (WindowGuards.h): it returns at once while the window closes, counts itself
// in the busy depth, and traps every failure. A closed window is released
// only when nothing of it runs any more. A public procedure that other
// windows call begins with
//     const WindowBusy::Scope busy(Busy());
//     if (IsClosing()) return;
// and the closing steps of a procedure that was running when the window
// closed re-arm no timer and ask nothing.
//
// The class is split into files by concern:
//   fMail.cpp             creation, load, activation, close, File > New Window, File > Exit
//   fMailLayout.cpp       placement, side buttons, status panels
//   fMailCommands.cpp     toolbar keys and menu commands
//   fMailFolders.cpp      folder listings, stored headers and the current message
//   fMailReceive.cpp      receiving, the check-mail and auto-disconnect timers, progress
//   fMailPreview.cpp      preview and content fetch
//   fMailDelete.cpp       local and server deletes, stopping a connection
//   fMailSend.cpp         sending the Outbox, switching accounts
//   fMailOpen.cpp         opening, replying, forwarding, the message list's input
//   fMailAttachments.cpp  the preview's attachments
//   fMailFtp.cpp          the FTP viewer
//   fMailFtpCommands.cpp  FTP file commands
//   fMailBrowser.cpp      the browser pane
//   fMailFavorites.cpp    address history and favourites
//   fMailMessageHost.cpp  what message windows use of the main window

#include "ControlArray.h"
#include "MainWindowServices.h"
#include "MessageWindowHost.h"
#include "TreeView.h"  // the folder tree is placed as a widget by every layout
#include "WindowGuards.h"

#include <QMainWindow>
#include <QPointer>
#include <QString>
#include <QDateTime>
#include <QElapsedTimer>
#include <QHash>
#include <QStringList>
#include <QVariant>
#include <cstdint>
#include <functional>
#include <memory>

class QAction;
class QLabel;
class QLineEdit;
class QMenu;
class QProgressBar;
class QTimer;

class ColumnHeader;
class ImageList;
class ListItem;
struct ListRowData;
class ListView;
class Menus;
class MimeMessage;
class MimePart;
class MsgBoxWindow;
class OldComboBox;
class PictureBox;
class RichTextBox;
class Smtp;
class ThreeDCommand;
class TrovStatusBar;
class TrovToolBar;
class Vantor;
class WebBrowser;
class XTFtp;
class cActiveBorder;
class cButton;
class cFile;
class cMail;
class cMessage;
class fMessageFind;
namespace mMail {
class SiteHistory;
}

// The current message's header values.
struct tMessageHeader {
    QString Subject;
    QString From;
    QString To;
    qint64 Size = 0;  // bytes
    QString Date;     // normalised
    bool HasAttachments = false;
};

class fMail : public QMainWindow, public MainWindowServices, public MessageWindowHost {
    Q_OBJECT

public:
    // The process-wide main window, created (Form_Initialize) on first use;
    // not loaded or shown.
    static fMail* Instance();
    // The process-wide main window, or null once it has closed.
    static fMail* Existing();
    // Creates, loads and shows the process-wide main window.
    static void MainWindowShow();

    // A further, independent main window (File > New Window), created and
    // loaded, not shown. It is never the process-wide window.
    static fMail* CreateWindow();

    ~fMail() override;

    // ---- Public fields --------------------------------------------------------------

    // The view shown: 1 FTP viewer, 2 FTP send view, 3 FTP receive, 8 Inbox,
    // 9 Sent Items, 10 Outbox, 11 browser, 12 Deleted Items; 0 until loaded.
    std::int32_t ModuleStatus = 0;
    // InboxFolder & "INBX" and OutboxFolder & "SENT": the start of new inbox
    // header and content file names and of new Outbox message file names.
    QString sInboxMessagePre;
    QString sOutboxMessagePre;

    // ---- Public procedures ------------------------------------------------------------

    // Lists the folder with that key ("INBOX", "SENT_ITEMS", "OUTBOX", "DELETED").
    void EMailFolderView(const QString& pMessagesDirrectoryName);
    // Puts the window into the mail layout.
    void EMailControlsView();
    // Fills CurrentStruc from the POP3 session's current message when pMode is 1.
    void EMailMessageToCurrentStruc(std::uint8_t pMode);
    // Switches the window to the FTP layout.
    void FTPViewer();
    // Lists the remote folder (the start folder when empty) afresh.
    void FTPViewRefresh(const QString& pPath);
    // The accounts dialog; then the window follows the account now current.
    void AccountsListView();
    // Shows the remote folder with that cache key, listing it first when needed.
    void FTPFolderClick(const QString& pKey);
    // Downloads the selected remote files, asking the target folder first
    // when pSetTargetFolder is set.
    void FTPReciveFiles(const QString& pDownloadFolder, bool pSetTargetFolder);
    // Places the controls of the mail views.
    void EMailControlsPosion();
    // Follows the link or address under the caret of a body text.
    void BrowserClickLink(const QString& pAddressText, std::int32_t pSelStart);
    // Appends one history record.
    void BrowserAddSiteDetailsItem(const QString& pURL, const QDateTime& pDate);
    // A value kept in a message row's tag.
    QVariant EmailMessageGetItem(const QString& pTag, std::uint8_t pWhatToReturn);

    // ---- Procedures other windows and later commands reach ----------------------------

    // Tools > Pause Download Messages: toggles the pause flag; clearing it
    // while a receive runs continues the receive.
    void MessagesFetchPauseToggle();

    // ---- What the engine uses of the main window -------------------------------------

    void SetPanelText(const QString& key, const QString& text) override;
    QString PanelText(const QString& key) const override;
    void SetProgressValue(int percent) override;
    int ProgressValue() const override;

    // ---- What message windows use of the main window (fMailMessageHost.cpp) ----------
    // The process-wide window is the message windows' host while it exists.

    bool MailIdle() const override;
    QString ToolbarDatabasePath() const override;
    ImageList* ToolbarImages() const override;
    ImageList* ViewImages() const override;
    void OutboxRelist() override;
    QString SelectedMessageKey() const override;
    void MessageRowSet(const QString& key, const QString& subject, const std::optional<QString>& to) override;
    void PreviewReload(const QString& path) override;
    bool OutboxUpload() override;
    void BringToFront() override;

    // ---- Controls ------------------------------------------------------------------------
    // Each widget's object name is its name here.

    TrovToolBar* TrovToolBarMain = nullptr;
    TrovStatusBar* StatusBarState = nullptr;
    QProgressBar* ProgressBarState = nullptr;
    PictureBox* picButtons = nullptr;
    std::unique_ptr<ControlArray<ThreeDCommand>> btnSelect;  // elements 1 to 8
    QLabel* lblListCaption = nullptr;
    ListView* ListViewMessages = nullptr;
    PictureBox* picBodyTextCaption = nullptr;
    QLabel* lblBodyFromCaption = nullptr;
    QLineEdit* lblBodyFrom = nullptr;
    QLabel* lblBodySentCaption = nullptr;
    QLabel* lblBodySent = nullptr;
    QLabel* lblBodyReciveCaption = nullptr;
    QLabel* lblBodyRecive = nullptr;
    QLabel* lblBodySubjectCaption = nullptr;
    QLabel* lblBodySubject = nullptr;
    RichTextBox* txtBodyMessage = nullptr;
    ListView* ListViewAttachments = nullptr;
    QLabel* lblFolderCaption = nullptr;
    TreeView* TreeViewDirectories = nullptr;
    QLabel* lblFilesCaption = nullptr;
    ListView* ListViewFiles = nullptr;
    QLabel* lblBrowserAddress = nullptr;
    OldComboBox* cmbURL = nullptr;
    // The browser pane's place; the view itself is created when the browser
    // view is first shown.
    QWidget* WebBrowserPlace = nullptr;
    ::WebBrowser* WebBrowser = nullptr;
    MimeMessage* oMimeMessage = nullptr;
    Smtp* oSmtpMessage = nullptr;
    XTFtp* XTFtpControl = nullptr;
    ::Vantor* Vantor = nullptr;  // hidden
    ImageList* ImageListToolBars = nullptr;
    ImageList* ImageListView = nullptr;
    // Ticks once a minute: each tick counts one of the CheckMailInterval minutes.
    QTimer* TimerCheckMailInterval = nullptr;
    static constexpr int kCheckMailTick = 60000;
    QTimer* TimerAutoDisconnect = nullptr;
    QTimer* TimerFetchProgressBar = nullptr;
    QTimer* TimerSpeedShow = nullptr;

    // Menus: the menu bar's six menus and the two right-click menus, every
    // item by its name (MenuBar->Item("mnuEditSelectAll")).
    ::Menus* MenuBar = nullptr;
    QMenu* mnuFile = nullptr;
    QAction* mnuFileNewWindow = nullptr;
    QAction* mnuFileExit = nullptr;
    QMenu* mnuRightClickFTPFiles = nullptr;
    QMenu* mnuRightClickMessage = nullptr;

    // Sets the File menu items' enabled states for the view entered
    // (1 FTP viewer, 8 to 10 and 12 mail views, 11 browser).
    void FileMenuStatesSet(std::int32_t pView);

    // Tests only: receives every member the command table calls, as
    // "Member(arguments)", and answers whether it runs; an empty function
    // removes it.
    using CommandHook = std::function<bool(const QString& call)>;
    static void SetCommandHookForTesting(CommandHook hook);

    // ---- Objects the window owns ----------------------------------------------------------

    cMail* oMail = nullptr;
    cMessage* oMessage = nullptr;
    std::unique_ptr<cActiveBorder> oActiveBorder;
    MsgBoxWindow* oMsgBox = nullptr;  // the modeless question after a receive

    // ---- Guards (public so tests and the window's own helpers see them) ---------------

    // Busy depth and deferred release of this window.
    WindowBusy& Busy() { return m_busy; }
    // The POP3 session's one exchange at a time.
    Pop3Hold& Pop3() { return m_pop3Hold; }
    // True from the close on; never cleared.
    bool IsClosing() const { return bClosing; }
    // True once Form_Load has run.
    bool IsLoaded() const { return m_loaded; }

protected:
    std::int32_t ViewShown() const override { return ModuleStatus; }
    void changeEvent(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    fMail();

    // ---- Life cycle (fMail.cpp) -----------------------------------------------------------
    void Form_Initialize();
    void Form_Load();
    void Form_Activate();
    void Form_Unload();
    void Form_Terminate();
    void mnuFileNewWindow_Click();
    void mnuFileExit_Click();
    void ToolBarsMainLoad();
    void createControls();
    void shutdown();
    void stopRunningWork();

    // ---- Layout, side buttons and status panels (fMailLayout.cpp) ---------------------
    void Form_Resize();
    void WindowLayout();
    void SideButtonsWire();
    void HeaderBoxDesignPlace();
    void StatusBarPanelsSet();
    void StatusBarPanelsWidthsSet(int pWindowWidth);
    // Panel "ITEMS" = the number of rows of the message list, in a mail view.
    void ItemsPanelShow();
    void btnSelect_Click(int Index);
    void btnSelect_MouseMove(int Index, int Button, int Shift, float X, float Y);
    void picButtons_MouseMove(int Button, int Shift, float X, float Y);

    // ---- Toolbar and menu commands (fMailCommands.cpp) --------------------------------
    void TrovToolBarMain_ButtonClick(cButton* Button, short Index);
    void TrovToolBarMain_HeightChanged(float NewHeight);
    void TrovToolBarMain_Resize();
    void MenusCreate();
    // Runs the command of a menu item (its name), a toolbar key ("key:" and
    // the key) or a side button ("button:" and its tag) for the view shown.
    void CommandRun(const QString& pCommand);
    // The states that follow the window's work: Acounts and Options while
    // mail work runs, the Pause check mark.
    void MenuStatesRefresh();
    bool MailWorkRunning() const;
    void ToolsConnect();
    void ToolsDisconnect();
    void EditCopy();
    void EditPaste();
    void ListViewModeSet(int pView);
    void MessagesMarkAsRead();
    void FileRenameStart();
    void MessageHtmlShow();
    void MailLayoutRestore();
    // Dialog openers: the options dialog, the signature editor, the find window.
    void OptionsDialogShow();
    void AutoSignatureEditorShow();
    void FindWindowShow();

    // ---- Folder views and stored headers (fMailFolders.cpp) ---------------------------
    void EMailMessageListItemAdd(const tMessageHeader& pRecord, QString& pFile, const QString& pMode,
                                 std::int32_t& pNumber, ListItem* pRow);
    void EMailListMessagesAddColumns();
    void EMailListMessagesSetColumns(const QString& pKey);
    void EMailListColumnsFit();
    void ListViewMessages_ColumnClick(const ColumnHeader& pColumnHeader);
    void EMailHeaderFileRead(const QString& pFile);
    // pFile: the header file, whose name dates a message without a Date line.
    bool EMailHeaderTextRead(const QString& pText, const QString& pFile);
    ListRowData EMailMessageRowMake(const tMessageHeader& pRecord, const QString& pHeaderFile,
                                    const QString& pContentFile, const QString& pMode, std::int32_t pNumber,
                                    int pOnServer);
    QString EMailHeaderFieldGet(const QString& pName, const QString& pText);
    void EmailLoadMessageFromFile(const QString& pFile, bool pDeleteAttachments, const ListItem& pRow);
    bool EMailInboxListCurrent();
    void EMailMessageHtmlCheck(const QString& pFile);

    // ---- Receiving (fMailReceive.cpp) ---------------------------------------------------
    void EMailMessagesReceive();
    bool EMaiServerConnect(std::int16_t& pMode);
    void EMailMessageAddHeadersToList();
    void ReceivedRowsAdd();
    void ReceivedHeadersTake();
    void ReceivedHeaderStore();
    bool ReceivedStoreSettle(bool whole = true);
    void TimerCheckMailInterval_Timer();
    void TimerAutoDisconnect_Timer();
    void oMail_ShowState(const QString& pStatString, qint64 pFileSize, qint64 pTransferredBytes, int pPrecent,
                         bool pComplete);
    void oMessage_Progress(int pPercent, qint64 pBytes, qint64 pTotal);
    void oMessage_Response(const QString& pText);
    void oMimeMessage_OnProgress(int nPercentComplete, int nStatus, MimePart* oPart);
    void oSmtpMessage_OnProgress();
    void oMsgBox_Terminate(int pAnswer);
    bool Pop3SessionQuit();
    void NewMailAnswerYes();
    void NewMailAnswerWhenIdle();

    // ---- Preview and fetch (fMailPreview.cpp) -------------------------------------------
    void ListViewMessages_ItemClick(const ListItem& Item);
    // The row the find window found: shown as a plain click on it shows it.
    void MessageFindFound(const ListItem& Item);
    void TimerSpeedShow_Timer();
    void EMailMessagePreView();
    bool EMailMessageFetch();
    void FetchFailureSay(const QString& pPath, std::int32_t pNumber, int pWriteErrno, bool pForReceive);
    QString Pop3FailureText();
    // Whether the POP3 control's session is open; false when it cannot tell.
    bool Pop3SessionOpen();
    void PreviewWire();
    std::int32_t EMailMessageNumberConfirm(const QString& pHeaderFile, std::int32_t pNumber);

    // ---- Deleting (fMailDelete.cpp) -------------------------------------------------------
    void EMailMessagesDelete(bool pPermanent);
    void EmailMessagesDeleteServer(bool pAll);
    void ViewConnectionStop();

    // ---- Sending (fMailSend.cpp) ------------------------------------------------------------
    void EMailMessagesSend();
    // An upload's progress while it runs: the text at once, the bar's value
    // when the bar is painted and at the end.
    void SendStateShow(const QString& text, int percent);

    // ---- Opening, replying, forwarding (fMailOpen.cpp) ----------------------------------
    void ListViewMessages_DblClick();
    void ListViewMessages_KeyDown(int KeyCode, int Shift);
    void ListViewMessages_KeyUp(int KeyCode, int Shift);
    void ListViewMessages_MouseDown(int Button, int Shift, float X, float Y);
    void ListViewMessages_MouseUp(int Button, int Shift, float X, float Y);
    bool EMailMessageOpen(bool pFetch);
    void EMailMessageEdit(bool pNewFlag, bool pEditFlag, const QString& pMode, const QString& pToText);
    void EMailMessageReplyForward(const QString& pMode);
    bool EMailMessageContentFetch(bool pShow);
    void OpenWire();
    void MessageListSelectionShow();
    // Shows or hides the right-click menu's items that act on whole messages.
    void MessageMenuItemsShow(bool pVisible);

    // ---- Attachments of the preview (fMailAttachments.cpp) -------------------------------
    void AttachmentsListAddColumns();
    void AttachmentsListSetColumns();
    void ListViewAttachments_ColumnClick(const ColumnHeader& pColumnHeader);
    void ListViewAttachments_MouseUp(int Button, int Shift, float X, float Y);
    void EmailMessageSaveAttachments();
    void AttachmentsWire();

    // ---- FTP viewer (fMailFtp.cpp) ------------------------------------------------------------
    void FTPFolderContentGet(cFile* pFolder);
    void FTPListLineParse(QString& pLine, cFile* pFolder);
    void FTPFolderContentList(cFile* pFolder);
    void FTPListFilesAddColumns();
    void FTPListFilesSetColumns();
    void ListViewFiles_ColumnClick(const ColumnHeader& pColumnHeader);
    void ListViewFiles_DblClick();
    void ListViewFiles_MouseUp(int Button, int Shift, float X, float Y);
    void ListViewFiles_ItemClick(const ListItem& Item);
    void TreeViewDirectories_NodeClick(const TreeNode& Node);
    void TreeViewDirectories_Expand(const TreeNode& Node);
    void TreeViewDirectories_Collapse(const TreeNode& Node);
    void FTPViewerConnect();
    // Adds the listed entries to the folder and, for folders, the tree.
    void FTPEntriesAdd(const std::shared_ptr<cFile>& pFolder, const QString& pListing);
    // Whether a listing's result still belongs to the tree shown.
    bool FTPStillCurrent(std::uint64_t pGeneration) const;
    // Runs, from the event queue, a refresh asked while the viewer was busy.
    void FTPRefreshIfAsked();
    // Runs one FTP operation of oMail; False when it failed, with the
    // server's reply (or the control's failure) in pRefusal.
    bool FTPOperation(int pMode, const QString& pRemote, const QString& pLocal, QString& pRefusal);
    // Deletes files in one exchange: how many were acted on, from the first,
    // each with its refusal (empty when deleted) as FTPOperation names it.
    int FTPDeleteRun(const QStringList& pRemote, QStringList& pRefusals);
    QString FTPFirstError(const std::function<void()>& run);
    // Lists the start folder afresh, then opens the folders down to pKey
    // again, so the list shows pKey when it is still there.
    void FTPViewRefreshAt(const QString& pKey);

    // ---- FTP file commands (fMailFtpCommands.cpp) ---------------------------------------
    void FTPFilesDelete();
    void FTPFolderCreate();
    void FTPSendFiles();
    void ListViewFiles_BeforeLabelEdit(bool& pCancel);
    void ListViewFiles_AfterLabelEdit(bool& pCancel, const QString& pNewString);
    void TreeViewDirectories_BeforeLabelEdit(bool& pCancel);
    void TreeViewDirectories_AfterLabelEdit(bool& pCancel, const QString& pNewString);
    void FTPCommandsConnect();
    // Renames the remote entry at pOldPath to the label pNewLabel while a
    // Rename command's edit runs; True when the server did it (pNewPath:
    // its new path). An empty, unchanged or unusable label sends nothing.
    bool FTPRenameRemote(const QString& pOldPath, const QString& pNewLabel, QString& pNewPath);

    // ---- Browser pane (fMailBrowser.cpp) ------------------------------------------------------
    void BrowserViewShow();
    void BrowserAddressNevigate(QString& pAddress);
    void BrowserStop();
    void BrowserGoBack();
    void BrowserGoForward();
    void BrowserGoHome();
    void BrowserGoSearch();
    void BrowserPrint();
    void cmbURL_Click();
    void cmbURL_GotFocus();
    void cmbURL_KeyPress(int& KeyAscii);
    void txtBodyMessage_Click();
    void BrowserControlsConnect();
    void BrowserViewSwitch();
    void BrowserCreate();
    void WebBrowser_BeforeNavigate2(const QString& URL, const QString& TargetFrameName, bool& Cancel);
    void WebBrowser_CommandStateChange(int Command, bool Enable);
    void WebBrowser_ProgressChange(int Progress, int ProgressMax);
    void WebBrowser_StatusTextChange(const QString& Text);

    // ---- Address history and favourites (fMailFavorites.cpp) -----------------------------
    void BrowserHistoryAdd(const QString& pAddress);
    void BrowserFavoritesSave();
    void BrowserFavoritesLoad();
    void WebBrowser_TitleChange(const QString& Text);
    // View > Manage Favorites: the favourites manager on this window's history.
    void FavoritesManagerShow();

    // ---- Window state -------------------------------------------------------------------------

    // Busy state of the mail work: 0 idle, 1 receiving, 2 fetching a
    // message's content, 3 previewing, 4 connecting, 7 listing a folder.
    std::int32_t iMailState = 0;
    bool bPause = false;         // pause flag of the receive loop
    bool bClosing = false;       // stop flag: set by the close, never cleared
    std::int32_t iResumeIndex = 0;
    std::int32_t iMessageNumber = 0;
    std::int32_t iMessagesCount = 0;
    std::int32_t iNewMessages = 0;
    QString sNewestMessageKey;
    std::int32_t iListIndex = 0;
    bool bMultiSelect = false;
    std::int32_t iItemCounter = 0;
    QString sFolderKey;
    bool bColumnsFitted = false;
    bool bMessageLoaded = false;
    tMessageHeader CurrentStruc;
    std::int32_t iCheckTicks = 0;
    std::int32_t iIdleTicks = 0;
    bool bLinkOpened = false;
    std::shared_ptr<cFile> oFTPRoot;
    // The viewer's listing (and the FTP commands) run one at a time; a
    // refresh asked meanwhile runs when the running one ends. The
    // generation counts the trees built: a listing whose tree was rebuilt
    // while it waited drops its result.
    bool m_ftpBusy = false;
    bool m_ftpRefreshPending = false;
    QString m_ftpRefreshPath;
    std::uint64_t m_ftpGeneration = 0;
    QVariant oOpenFolderNode;  // the tree node shown open (its key)
    QString m_ftpShownKey;      // the folder whose entries the file list shows
    bool bLabelEditAllowed = false;
    bool bLayoutEnabled = false;
    bool bFirstActivate = false;
    bool bBusy = false;  // the address box's refill flag
    QString sPreviewedKey;  // key of the row the preview shows
    bool m_sideButtonLeaving = false;
    QPointer<fMessageFind> m_findWindow;  // the open find window, if any
    // This window's address history: the entries of cmbURL and their records.
    mMail::SiteHistory* oSiteHistory = nullptr;
    bool bBrowserViewSwitching = false;  // BrowserViewShow runs
    bool bBrowserViewAgain = false;      // a layout was asked for meanwhile

    // The receive's run (its names, stored headers) while one runs.
    struct ReceiveRun* m_receiveRun = nullptr;
    // A fetch the receive makes runs under the receive's POP3 hold.
    bool m_fetchForReceive = false;
    // Why the last fetch stored nothing, as it was said; empty when it did
    // not fail or failed only to write.
    QString m_fetchFailure;
    // Set when the last fetch told the user in a box why it stored nothing.
    bool m_fetchFailureShown = false;
    // Set when the last connect step told the user in a box why it failed.
    bool m_connectFailureShown = false;
    // The status bar's paints while an upload reports its progress.
    class RepaintCoalescer* m_sendPaint = nullptr;
    // The bar's value an upload reported last and that is not set yet; -1 when none.
    int m_sendPercent = -1;
    // The last paint of a message load's progress.
    QElapsedTimer m_mimeProgressPaint;
    // Yes to the new-mail question, waiting for the window to be idle.
    bool m_answerYesPending = false;
    // The open POP3 session: the number its receive saw for each header file,
    // and the header files whose DELE it accepted (marked at its QUIT).
    QHash<QString, std::int32_t> m_sessionNumbers;
    QStringList m_sessionDeletes;

    // ---- Internal --------------------------------------------------------------------------------
    bool m_outboxUploading = false;  // a message window's upload runs on oMail
    bool m_loaded = false;
    bool m_shutdownDone = false;
    bool m_isProcessWide = false;
    WindowBusy m_busy{this, &bClosing};
    Pop3Hold m_pop3Hold;
    static QPointer<fMail> s_instance;

    friend struct fMailTestAccess;  // the window's tests read its state
    friend struct fMailCommandTable;  // the command table calls private members
    friend struct fMailCommandsTestAccess;  // and the commands' tests
    friend struct fMailFoldersTestAccess;  // and the folder views' tests
    friend struct fMailDeleteTestAccess;   // and the delete, send and account tests
    friend struct fMailFtpCommandsTestAccess;  // and the FTP commands' tests
};
