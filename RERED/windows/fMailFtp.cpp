// The FTP viewer: the remote folder tree and file list.

#include "fMail.h"

#include "FtpListing.h"
#include "ImageList.h"
#include "ListView.h"
#include "Menus.h"
#include "OldComboBox.h"
#include "PictureBox.h"
#include "StatusBar.h"
#include "ThreeDCommand.h"
#include "RichTextBox.h"
#include "Runtime.h"
#include "SafeNames.h"
#include "TreeView.h"
#include "UtilsMdl.h"
#include "XTFtp.h"
#include "cFile.h"
#include "cMail.h"
#include "mListView.h"
#include "mMail.h"

#include <QCoreApplication>
#include <QFontMetrics>
#include <QItemSelectionModel>
#include <QLabel>
#include <QScrollBar>
#include <QStyle>
#include <QTimer>
#include <QTreeWidget>

namespace {

const QString kFtpSource = QStringLiteral("fMail");
// A command that failed without the server or the control naming why.
const QString kNoAnswer = QStringLiteral("no answer from the server");

// A remote name as the window shows it: nothing in it hides itself or
// turns the text around, and a blank name is never an empty row.
QString Shown(const QString& name) { return SafeNames::ShownName(name); }

// Lets pending window messages run.
void Pump() { QCoreApplication::processEvents(); }

// The viewer's busy flag, held for one listing.
class FtpBusyScope {
public:
    explicit FtpBusyScope(bool& flag) : m_flag(flag) { m_flag = true; }
    ~FtpBusyScope() { m_flag = false; }
    FtpBusyScope(const FtpBusyScope&) = delete;
    FtpBusyScope& operator=(const FtpBusyScope&) = delete;

private:
    bool& m_flag;
};

// The key of an entry named name in the folder with that key.
QString ChildKey(const QString& folderKey, const QString& name) {
    return folderKey.endsWith(QLatin1Char('/')) ? folderKey + name : folderKey + QLatin1Char('/') + name;
}

// Whether a row of the file list is a folder: what the cache says of its
// key, or, for a row the cache does not hold, what its icon shows.
bool RowIsFolder(cFile* root, const ListItem& row) {
    const auto entry = root ? root->Find(row.Key()) : nullptr;
    return entry ? entry->FileType == 2 : row.SmallIcon() == QLatin1String("FOLDER_CLOSE");
}

}  // namespace

void fMail::FTPViewerConnect() {
    connect(TreeViewDirectories, &TreeView::NodeClick, this, [this](const TreeNode& node) {
        WindowEntry(m_busy, kFtpSource, QStringLiteral("TreeViewDirectories_NodeClick"),
                    [&] { TreeViewDirectories_NodeClick(node); });
    });
    connect(TreeViewDirectories, &TreeView::Expand, this, [this](const TreeNode& node) {
        WindowEntry(m_busy, kFtpSource, QStringLiteral("TreeViewDirectories_Expand"),
                    [&] { TreeViewDirectories_Expand(node); });
    });
    connect(TreeViewDirectories, &TreeView::Collapse, this, [this](const TreeNode& node) {
        WindowEntry(m_busy, kFtpSource, QStringLiteral("TreeViewDirectories_Collapse"),
                    [&] { TreeViewDirectories_Collapse(node); });
    });
    connect(TreeViewDirectories, &TreeView::BeforeLabelEdit, this, [this](bool* cancel) {
        WindowEntry(m_busy, kFtpSource, QStringLiteral("TreeViewDirectories_BeforeLabelEdit"),
                    [&] { TreeViewDirectories_BeforeLabelEdit(*cancel); });
    });
    connect(TreeViewDirectories, &TreeView::AfterLabelEdit, this, [this](bool* cancel, const QString& text) {
        WindowEntry(m_busy, kFtpSource, QStringLiteral("TreeViewDirectories_AfterLabelEdit"),
                    [&] { TreeViewDirectories_AfterLabelEdit(*cancel, text); });
    });
    connect(ListViewFiles, &ListView::DblClick, this, [this] {
        WindowEntry(m_busy, kFtpSource, QStringLiteral("ListViewFiles_DblClick"), [&] { ListViewFiles_DblClick(); });
    });
    connect(ListViewFiles, &ListView::ColumnClick, this, [this](const ColumnHeader& column) {
        WindowEntry(m_busy, kFtpSource, QStringLiteral("ListViewFiles_ColumnClick"),
                    [&] { ListViewFiles_ColumnClick(column); });
    });
    connect(ListViewFiles, &ListView::MouseUp, this, [this](std::int16_t button, std::int16_t shift, float x, float y) {
        WindowEntry(m_busy, kFtpSource, QStringLiteral("ListViewFiles_MouseUp"),
                    [&] { ListViewFiles_MouseUp(button, shift, x, y); });
    });
    connect(ListViewFiles, &ListView::ItemClick, this, [this](const ListItem& item) {
        WindowEntry(m_busy, kFtpSource, QStringLiteral("ListViewFiles_ItemClick"), [&] { ListViewFiles_ItemClick(item); });
    });
    // Whatever changes the selection (a click, a key, Select All) the panels
    // count it and sum its sizes. A listing that refills the list writes its
    // own count.
    connect(ListViewFiles->Widget()->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
        if (m_ftpBusy) return;
        WindowEntry(m_busy, kFtpSource, QStringLiteral("ListViewFiles_SelectionChange"), [&] {
            qint64 total = 0;
            mMail::StatusBarSelectionShow(*ListViewFiles, 2, total);
        });
    });
}

void fMail::FTPViewer() {
    const WindowBusy::Scope busy(Busy());
    if (IsClosing()) return;
    ModuleStatus = 1;
    FileMenuStatesSet(1);
    for (QWidget* w : std::initializer_list<QWidget*>{lblListCaption, ListViewMessages, ListViewAttachments,
                                                      txtBodyMessage, picBodyTextCaption, WebBrowserPlace,
                                                      lblBrowserAddress, cmbURL})
        if (w) w->hide();

    // The tree takes a quarter of the place beside the side buttons, the
    // file list the rest; each under its caption.
    QWidget* client = centralWidget();
    const int captionH = lblFolderCaption->sizeHint().height();
    const int top = picButtons->y();
    const int left = picButtons->geometry().right() + 1 + TwipsToPixels(20);
    const int paneW = qMax(0, client->width() - left - TwipsToPixels(80));
    const int paneH = qMax(0, picButtons->height() - captionH);
    const int treeW = paneW / 4;
    TreeViewDirectories->PathSeparator = QStringLiteral("/");
    TreeViewDirectories->SetImageList(ImageListView);
    TreeViewDirectories->setGeometry(left, top + captionH, treeW, paneH);
    lblFolderCaption->setGeometry(left + 1, top, qMax(0, treeW - 1), captionH);
    ListViewFiles->setGeometry(left + treeW, top + captionH, paneW - treeW, paneH);
    ListViewFiles->SetSmallIcons(ImageListView);
    lblFilesCaption->setGeometry(left + treeW + 2, top, qMax(0, paneW - treeW - 4), captionH);
    for (QWidget* w : std::initializer_list<QWidget*>{TreeViewDirectories, lblFolderCaption, ListViewFiles, lblFilesCaption}) {
        w->raise();
        w->show();
    }
    FTPListFilesSetColumns();
    Pump();
}

bool fMail::FTPStillCurrent(std::uint64_t pGeneration) const {
    return !bClosing && pGeneration == m_ftpGeneration && oFTPRoot != nullptr;
}

void fMail::FTPRefreshIfAsked() {
    if (!m_ftpRefreshPending || m_ftpBusy || bClosing) return;
    m_ftpRefreshPending = false;
    const QString path = m_ftpRefreshPath;
    QPointer<fMail> self(this);
    QTimer::singleShot(0, this, [self, path] {
        if (!self) return;
        WindowEntry(self->m_busy, kFtpSource, QStringLiteral("FTPViewRefresh"), [&] { self->FTPViewRefresh(path); });
    });
}

void fMail::FTPViewRefresh(const QString& pPath) {
    const WindowBusy::Scope busy(Busy());
    if (IsClosing()) return;
    if (m_ftpBusy) {
        // Runs when the listing under way ends.
        m_ftpRefreshPending = true;
        m_ftpRefreshPath = pPath;
        return;
    }
    {
        const FtpBusyScope hold(m_ftpBusy);
        const std::uint64_t generation = ++m_ftpGeneration;
        TreeViewDirectories->Clear();
        ListViewFiles->Clear();
        lblFilesCaption->clear();
        lblFolderCaption->clear();
        oOpenFolderNode = QVariant();
        m_ftpShownKey.clear();
        oFTPRoot.reset();

        SetPanelText(QStringLiteral("IMAGE"), QStringLiteral("FTP"));
        StatusBarState->Panels().Item("IMAGE").SetPicture((*btnSelect)(7)->Picture());
        SetPanelText(QStringLiteral("ACCOUNT"), mMail::FTPAddress);
        SetPanelText(QStringLiteral("ITEMS"), QString());
        SetProgressValue(0);
        Pump();
        if (bClosing || generation != m_ftpGeneration) return;

        if (mMail::FTPAddress.isEmpty()) {
            UtilsMdl::MsgBoxShow(QStringLiteral("There is No FTP Address"), 64);
            return;
        }
        if (TimerAutoDisconnect) TimerAutoDisconnect->stop();
        if (!mMail::gDialUp) return;
        bool wanted = true;
        mMail::gDialUp->SetConnected(wanted);
        if (!mMail::gDialUp->IsConnected()) {
            SetDefaultPointer();
            return;
        }

        // A start folder that is not a full path is taken as none: the
        // server's current folder after the log-in becomes the root.
        QString folder = pPath.isEmpty() ? mMail::FTPInitFolder : pPath;
        if (!folder.startsWith(QLatin1Char('/'))) folder.clear();
        if (folder.isEmpty()) {
            if (!oMail->FTPTransfer(6, QString(), QString())) return;
            if (bClosing || generation != m_ftpGeneration) return;
            if (!oMail->FTPTransfer(12, QString(), QString())) return;
            if (bClosing || generation != m_ftpGeneration) return;
            folder = oMail->sFTPData;
            mMail::FTPInitFolder = folder;  // for this run only; the account keeps its own
        }

        TreeNode root = TreeViewDirectories->Add(TreeNode(), folder, Shown(folder));
        root.EnsureVisible();
        oFTPRoot = std::make_shared<cFile>();
        oFTPRoot->Name = folder;
        oFTPRoot->Key = folder;
        oFTPRoot->FileType = 2;
        oFTPRoot->SEPERATOR = TreeViewDirectories->PathSeparator;
        Pump();
        if (!FTPStillCurrent(generation)) return;

        FTPFolderContentGet(oFTPRoot.get());
        Pump();
        if (!FTPStillCurrent(generation)) return;
        if (TreeViewDirectories->isVisible() && TreeViewDirectories->isEnabled()) TreeViewDirectories->setFocus();
        // A start folder that could not be listed keeps its failure in view.
        if (oFTPRoot->Tag == QLatin1String("YES")) SetPanelText(QStringLiteral("TEXT"), QString());
    }
    FTPRefreshIfAsked();
}

void fMail::FTPFolderContentGet(cFile* pFolder) {
    if (!pFolder) return;
    SetHourglass();
    SetPanelText(QStringLiteral("TEXT"), QStringLiteral("Downloading Content of Folder  '") + Shown(pFolder->Name) +
                                             QStringLiteral("' ..."));
    // The folder is found again by its key after every wait.
    const QString key = pFolder->Key;
    const QString name = pFolder->Name;
    const std::uint64_t generation = m_ftpGeneration;
    bool listed = false;
    QString refusal;
    for (int attempt = 0; attempt < 2 && !listed && !bClosing; ++attempt) {
        listed = FTPOperation(6, key, QString(), refusal);
        if (!FTPStillCurrent(generation)) {
            SetDefaultPointer();
            return;
        }
    }
    if (listed) {
        const QString data = oMail->sFTPData;
        if (auto folder = oFTPRoot->Find(key)) {
            FTPEntriesAdd(folder, data);
            folder->Tag = QStringLiteral("YES");
            FTPFolderContentList(folder.get());
        }
    } else if (!bClosing) {
        // The list keeps the folder it showed; the status bar says why this
        // one is not shown.
        SetPanelText(QStringLiteral("TEXT"),
                     QLatin1Char('\'') + Shown(name) + QStringLiteral("' not listed: ") + Shown(refusal));
    }
    SetDefaultPointer();
}

void fMail::FTPEntriesAdd(const std::shared_ptr<cFile>& pFolder, const QString& pListing) {
    const std::vector<FtpListing::Entry> entries = FtpListing::Parse(pListing);
    TreeNode parentNode = TreeViewDirectories->Find(pFolder->Key);
    bool named = false;
    // The names of one listing differ: only a folder listed before can
    // hold one of them already.
    const bool listedBefore = pFolder->SubFiles.Count() > 0;
    pFolder->SubFiles.Reserve(pFolder->SubFiles.Count() + static_cast<int>(entries.size()));
    TreeViewDirectories->BeginUpdate();
    for (const FtpListing::Entry& e : entries) {
        QString key = ChildKey(pFolder->Key, e.name);
        if (listedBefore && pFolder->SubFiles.Find(QVariant(key))) continue;  // listed before
        if (e.fileType == 2 && parentNode.IsValid() && !TreeViewDirectories->Find(key).IsValid()) {
            TreeNode node = TreeViewDirectories->Add(parentNode, key, Shown(e.name), QStringLiteral("FOLDER_CLOSE"));
            node.SetTag(QStringLiteral("NO"));
        }
        std::int32_t index = 0;
        auto child = pFolder->Add(e.name, e.fileType, key, index);
        child->Tag = QStringLiteral("NO");
        child->DateModified = e.date;
        child->Size = e.size;
        child->Group = e.group;
        child->Owner = e.owner;
        child->Permissions = e.permissions;
        if (!named) {
            SetPanelText(QStringLiteral("TEXT"), QStringLiteral("Listing Folder '") + Shown(e.name) + QLatin1Char('\''));
            named = true;
        }
    }
    TreeViewDirectories->EndUpdate();
    if (parentNode.IsValid() && parentNode.Children() > 0) parentNode.Child(1).EnsureVisible();
}

void fMail::FTPListLineParse(QString& pLine, cFile* pFolder) {
    if (pFolder) FTPEntriesAdd(pFolder->shared_from_this(), pLine);
}

void fMail::FTPFolderContentList(cFile* pFolder) {
    if (!pFolder) return;
    SetHourglass();
    ListViewFiles->Clear();
    // One batch: the rows are painted once.
    std::vector<ListRowData> rows;
    const auto entries = pFolder->SubFiles.Items();
    rows.reserve(entries.size());
    // Entries of one listing mostly share the entry before's stamp: its
    // text is made once for each run of them.
    QDate lastDay;
    QTime lastTime;
    QString lastDateText;
    for (const auto& entry : entries) {
        ListRowData row;
        row.key = entry->Key;
        row.text = Shown(entry->Name);
        row.smallIcon = entry->FileType == 2 ? QStringLiteral("FOLDER_CLOSE") : QStringLiteral("FILE");
        row.tag = QStringLiteral("NO");
        const QDateTime& date = entry->DateModified;
        if (date.isValid() && (date.date() != lastDay || date.time() != lastTime || lastDateText.isEmpty())) {
            lastDay = date.date();
            lastTime = date.time();
            lastDateText = FormatGeneralDate(date);
        }
        row.subItems = {date.isValid() ? lastDateText : QString(), QString::number(entry->Size)};
        rows.push_back(std::move(row));
    }
    if (!entries.empty()) {
        const auto& first = entries.front();
        SetPanelText(QStringLiteral("TEXT"), (first->FileType == 2 ? QStringLiteral("Listing Folder '")
                                                                   : QStringLiteral("Listing File '")) +
                                                 Shown(first->Name) + QLatin1Char('\''));
    }
    ListViewFiles->AddRows(rows);
    m_ftpShownKey = pFolder->Key;
    SetPanelText(QStringLiteral("ITEMS"), QString::number(ListViewFiles->Count()) + QStringLiteral(" Items"));
    SetPanelText(QStringLiteral("TEXT"), QString());
    SetDefaultPointer();
}

void fMail::FTPFolderClick(const QString& pKey) {
    const WindowBusy::Scope busy(Busy());
    if (IsClosing()) return;
    if (m_ftpBusy || !oFTPRoot) return;  // a listing runs: the click is not taken
    {
        const FtpBusyScope hold(m_ftpBusy);
        const QString key = pKey;
        std::shared_ptr<cFile> entry = oFTPRoot->Find(key);
        if (!entry) {
            if (TreeViewDirectories->SelectedItem().Index() != 1) return;
            entry = oFTPRoot;
        }
        if (entry->FileType != 2) return;
        // The captions name the folder while it is listed; when the listing
        // fails they go back to the folder the list still shows.
        const QString filesCaption = lblFilesCaption->text();
        const QString folderCaption = lblFolderCaption->text();
        lblFilesCaption->setText(QStringLiteral(" Content of ") + Shown(key));
        lblFolderCaption->setText(Shown(entry->Key));
        const std::uint64_t generation = m_ftpGeneration;
        const QString entryKey = entry->Key;
        Pump();
        if (!FTPStillCurrent(generation)) return;
        entry = oFTPRoot->Find(entryKey);
        if (!entry) return;
        if (entry->Tag == QLatin1String("YES"))
            FTPFolderContentList(entry.get());
        else
            FTPFolderContentGet(entry.get());
        if (FTPStillCurrent(generation) && m_ftpShownKey != entryKey) {
            lblFilesCaption->setText(filesCaption);
            lblFolderCaption->setText(folderCaption);
        }
    }
    FTPRefreshIfAsked();
}

void fMail::FTPListFilesAddColumns() {
    ListViewFiles->ClearColumns();
    ListViewFiles->AddColumn(QStringLiteral("NAME"), QStringLiteral("File Name"));
    ListViewFiles->AddColumn(QStringLiteral("DATE"), QStringLiteral("Date"));
    ListViewFiles->AddColumn(QStringLiteral("SIZE"), QStringLiteral("Size"), 1440, Qt::AlignRight);
}

void fMail::FTPListFilesSetColumns() {
    if (ListViewFiles->ColumnCount() < 3) return;
    // The columns fill the inside of the list with room left for the
    // vertical scroll bar, so the size column stays whole when it shows.
    QTreeWidget* view = ListViewFiles->Widget();
    const int scrollBar = view->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, view->verticalScrollBar());
    const int width = PixelsToTwips(qMax(0, view->width() - 2 * view->frameWidth() - scrollBar));
    // The size column holds at least thirteen digits at the font in use
    // (sizes reach terabytes); what it lacks comes from the name column.
    const QFontMetrics metrics(ListViewFiles->Widget()->font());
    const int sizeNeeded = PixelsToTwips(metrics.horizontalAdvance(QStringLiteral("0000000000000")) + 12);
    const int dateWidth = static_cast<int>(width * 0.8 / 3);
    int nameWidth = static_cast<int>(width * 1.8 / 3);
    const int sizeWidth = width - nameWidth - dateWidth - 90;
    if (sizeWidth < sizeNeeded) nameWidth = qMax(0, nameWidth - (sizeNeeded - sizeWidth));
    ListViewFiles->SetColumnWidth(1, nameWidth);
    ListViewFiles->SetColumnWidth(2, dateWidth);
    ListViewFiles->Widget()->headerItem()->setText(2, QStringLiteral("Size   "));
    ListViewFiles->SetColumnWidth(3, qMax(0, width - ListViewFiles->ColumnLeft(3) - 90));
}

void fMail::ListViewFiles_ColumnClick(const ColumnHeader& pColumnHeader) {
    // Sizes sort as numbers, dates as dates, names as text.
    std::int32_t kind = pColumnHeader.Key() == QLatin1String("SIZE") ? mListView::SortNumber : mListView::SortText;
    mListView::ListViewSortByColumn(*ListViewFiles, pColumnHeader, kind, QStringLiteral("########0"),
                                    QStringLiteral("ddd, dd/MM/yyyy HH:mm"));
}

void fMail::ListViewFiles_DblClick() {
    if (m_ftpBusy || !oFTPRoot) return;
    const ListItem item = ListViewFiles->SelectedItem();
    if (!item.IsValid()) return;
    const QString key = item.Key();
    const TreeNode node = TreeViewDirectories->Find(key);
    if (node.IsValid()) {
        TreeViewDirectories->SetSelectedItem(node);
        node.EnsureVisible();
    }
    if (!RowIsFolder(oFTPRoot.get(), item)) return;
    const auto entry = oFTPRoot->Find(key);
    FTPFolderClick(entry ? entry->Key : key);
}

void fMail::ListViewFiles_MouseUp(int Button, int Shift, float X, float Y) {
    Q_UNUSED(Shift);
    Q_UNUSED(X);
    Q_UNUSED(Y);
    if (Button == 2) {
        // "Open" is offered for a folder only; with no focused row it stays as it was.
        const ListItem item = ListViewFiles->SelectedItem();
        if (item.IsValid()) MenuBar->SetVisible(QStringLiteral("mnuRCFTPOpenFolder"), RowIsFolder(oFTPRoot.get(), item));
        Menus::PopupMenu(mnuRightClickFTPFiles);
        return;
    }
    qint64 total = 0;
    mMail::StatusBarSelectionShow(*ListViewFiles, 2, total);
}

void fMail::ListViewFiles_ItemClick(const ListItem& Item) { Q_UNUSED(Item); }

void fMail::TreeViewDirectories_NodeClick(const TreeNode& Node) {
    if (m_ftpBusy || !Node.IsValid()) return;  // a listing runs: the click is not taken
    TreeNode open = TreeViewDirectories->Find(oOpenFolderNode.toString());
    if (open.IsValid() && open != Node) open.SetImage(QStringLiteral("FOLDER_CLOSE"));
    TreeNode clicked = Node;
    clicked.SetImage(QStringLiteral("FOLDER_OPEN"));
    const QString key = Node.Key();
    const QString openBefore = oOpenFolderNode.toString();
    FTPFolderClick(key);
    TreeNode now = TreeViewDirectories->Find(key);
    if (!now.IsValid()) return;
    const auto entry = oFTPRoot ? oFTPRoot->Find(key) : nullptr;
    const QString entryKey = entry ? entry->Key : oFTPRoot && now.Index() == 1 ? oFTPRoot->Key : key;
    if (!m_ftpShownKey.isEmpty() && m_ftpShownKey != entryKey) {
        // Not listed: the tree goes back to the folder the list shows.
        now.SetImage(QStringLiteral("FOLDER_CLOSE"));
        TreeNode open = TreeViewDirectories->Find(openBefore);
        if (open.IsValid()) open.SetImage(QStringLiteral("FOLDER_OPEN"));
        const TreeNode shown = TreeViewDirectories->Find(m_ftpShownKey);
        if (shown.IsValid()) TreeViewDirectories->SetSelectedItem(shown);
        return;
    }
    oOpenFolderNode = key;
}

void fMail::TreeViewDirectories_Expand(const TreeNode& Node) {
    TreeNode node = Node;
    if (node.Children() > 0) node.SetImage(QStringLiteral("FOLDER_OPEN"));
}

void fMail::TreeViewDirectories_Collapse(const TreeNode& Node) {
    TreeNode node = Node;
    if (node.Children() > 0) node.SetImage(QStringLiteral("FOLDER_CLOSE"));
}

// Runs `run` and returns the first failure the control reported meanwhile
// (a refusal from the server or a failure of its own), trimmed.
QString fMail::FTPFirstError(const std::function<void()>& run) {
    QString reported;
    QMetaObject::Connection heard;
    if (XTFtp* control = oMail->oFTPControl.get())
        heard = connect(control, &XTFtp::Error, this, [&reported](int, const QString& description, bool*) {
            if (reported.isEmpty()) reported = description.trimmed();
        });
    run();
    disconnect(heard);
    return reported;
}

bool fMail::FTPOperation(int pMode, const QString& pRemote, const QString& pLocal, QString& pRefusal) {
    pRefusal.clear();
    bool done = false;
    const QString reported = FTPFirstError([&] { done = oMail->FTPTransfer(pMode, pRemote, pLocal); });
    if (!done) pRefusal = reported.isEmpty() ? kNoAnswer : reported;
    return done;
}

int fMail::FTPDeleteRun(const QStringList& pRemote, QStringList& pRefusals) {
    bool brokeOff = false;
    int acted = 0;
    const QString reported = FTPFirstError([&] { acted = oMail->FTPDeleteFiles(pRemote, pRefusals, brokeOff); });
    if (acted < 0) {
        // No session: the first file fails as a lone delete would.
        pRefusals = {reported.isEmpty() ? kNoAnswer : reported};
        return 1;
    }
    for (QString& refusal : pRefusals) refusal = refusal.trimmed();
    // A run stopped with no cause named reads as a lone delete's would.
    if (brokeOff && acted > 0 && pRefusals[acted - 1].isEmpty()) pRefusals[acted - 1] = kNoAnswer;
    return acted;
}

void fMail::FTPViewRefreshAt(const QString& pKey) {
    FTPViewRefresh(QString());
    if (IsClosing() || !oFTPRoot || pKey == oFTPRoot->Key) return;
    const QString rootKey = oFTPRoot->Key;
    QString prefix = rootKey.endsWith(QLatin1Char('/')) ? rootKey : rootKey + QLatin1Char('/');
    if (!pKey.startsWith(prefix)) return;
    // Each folder on the way is listed by opening it, as a click would.
    QString key = rootKey;
    for (const QString& name : pKey.mid(prefix.size()).split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        key = ChildKey(key, name);
        if (!oFTPRoot || !oFTPRoot->Find(key)) return;
        const TreeNode node = TreeViewDirectories->Find(key);
        if (node.IsValid()) {
            TreeViewDirectories->SetSelectedItem(node);
            node.EnsureVisible();
        }
        FTPFolderClick(key);
        if (IsClosing() || m_ftpShownKey != key) return;
    }
    TreeNode open = TreeViewDirectories->Find(oOpenFolderNode.toString());
    if (open.IsValid()) open.SetImage(QStringLiteral("FOLDER_CLOSE"));
    TreeNode shown = TreeViewDirectories->Find(key);
    if (shown.IsValid()) {
        shown.SetImage(QStringLiteral("FOLDER_OPEN"));
        oOpenFolderNode = key;
    }
}
