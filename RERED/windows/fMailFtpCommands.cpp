// FTP file commands: download, upload, delete, new folder and rename.
//
// Each command holds the viewer's busy flag for its whole run, so it never
// runs beside a listing or another command (a download started during a
// LIST would close the session under it); a command that finds the flag
// held does nothing. Remote paths are kept as keys across every wait and
// looked up again afterwards.

#include "fMail.h"

#include "ListView.h"
#include "MsgBox.h"
#include "Runtime.h"
#include "TreeView.h"
#include "UtilsMdl.h"
#include "cFile.h"
#include "cMail.h"
#include "fFTPRecive.h"
#include "fFTPSend.h"
#include "fFTPTransfer.h"
#include "fGetFile.h"
#include "mMail.h"

#include <QAbstractItemDelegate>
#include <QPointer>
#include <QScopedValueRollback>
#include <QTimer>
#include <QTreeWidget>

namespace {

const QString kSelectFirst = QStringLiteral("Select first file/s to download");

// Files deleted in one exchange with the server, at most.
constexpr qsizetype kDeleteRun = 64;

// A new label the server can take as the last part of a path.
bool UsableName(const QString& name) {
    if (name.isEmpty()) return false;
    for (QChar c : name)
        if (c == QLatin1Char('/') || c == QLatin1Char('\r') || c == QLatin1Char('\n') || c.unicode() == 0) return false;
    return true;
}

}  // namespace

void fMail::FTPCommandsConnect() {
    // The commands act on every selected row.
    ListViewFiles->SetMultiSelect(true);
    connect(ListViewFiles, &ListView::BeforeLabelEdit, this, [this](bool* cancel) {
        WindowEntry(m_busy, QStringLiteral("fMail"), QStringLiteral("ListViewFiles_BeforeLabelEdit"),
                    [&] { ListViewFiles_BeforeLabelEdit(*cancel); });
    });
    connect(ListViewFiles, &ListView::AfterLabelEdit, this, [this](bool* cancel, const QString& text) {
        WindowEntry(m_busy, QStringLiteral("fMail"), QStringLiteral("ListViewFiles_AfterLabelEdit"),
                    [&] { ListViewFiles_AfterLabelEdit(*cancel, text); });
    });
    // An in-place edit that ends without a new label (Escape, the focus
    // elsewhere) ends the rename too.
    for (QAbstractItemView* view : {static_cast<QAbstractItemView*>(TreeViewDirectories->Widget()),
                                    static_cast<QAbstractItemView*>(ListViewFiles->Widget())})
        connect(view->itemDelegate(), &QAbstractItemDelegate::closeEditor, this, [this] { bLabelEditAllowed = false; });
}

void fMail::FTPReciveFiles(const QString& pDownloadFolder, bool pSetTargetFolder) {
    const WindowBusy::Scope busy(Busy());
    if (IsClosing() || m_ftpBusy) return;
    if (ModuleStatus != 1 && !TreeViewDirectories->isVisible()) {
        UtilsMdl::MsgBoxShow(QStringLiteral("Show FTP Viewer and then ") + kSelectFirst, MsgBoxStyle::Information);
        return;
    }
    const ListItem focused = ListViewFiles->SelectedItem();
    if (!focused.IsValid() || !oFTPRoot) {
        UtilsMdl::MsgBoxShow(kSelectFirst, MsgBoxStyle::Information);
        return;
    }
    // A row the cache does not hold (renamed in the list) counts by its icon.
    const std::shared_ptr<cFile> entry = oFTPRoot->Find(focused.Key());
    const bool folder = entry ? entry->FileType == 2 : focused.SmallIcon() == QLatin1String("FOLDER_CLOSE");
    if (folder) {
        UtilsMdl::MsgBoxShow(kSelectFirst, MsgBoxStyle::Information);
        return;
    }
    ModuleStatus = 3;
    if (pSetTargetFolder) {
        fFTPRecive* ask = fFTPRecive::Instance();
        ask->show();
        ask->activateWindow();
        return;
    }
    const QString folderTo = pDownloadFolder;
    {
        const QScopedValueRollback<bool> hold(m_ftpBusy, true);
        oMail->FTPTransfer(8, QString(), QString());
    }
    if (IsClosing()) return;
    SetPanelText(QStringLiteral("TEXT"), QString());
    auto* transfer = new fFTPTransfer;
    transfer->show();
    transfer->FillFilesArray(*ListViewFiles, folderTo, QStringLiteral("DOWNLOAD"));
    FTPRefreshIfAsked();
}

void fMail::FTPFilesDelete() {
    const WindowBusy::Scope busy(Busy());
    if (IsClosing() || m_ftpBusy) return;
    if (UtilsMdl::MsgBoxShow(QStringLiteral("Are you sure you want to delete these files ?"),
                             MsgBoxStyle::YesNo | MsgBoxStyle::Question) != MsgBoxResult::Yes)
        return;
    if (IsClosing() || m_ftpBusy) return;
    SetHourglass();
    QStringList refusals;
    auto refuse = [&refusals](const QString& shown, const QString& why) {
        refusals << QLatin1Char('\'') + shown + QStringLiteral("' not deleted: ") + why;
    };
    {
        // The selection as it stands now: each command lets window messages
        // run, and the list may change meanwhile.
        const QScopedValueRollback<bool> hold(m_ftpBusy, true);
        struct Selected {
            QString key;
            QString shown;  // the name as the row shows it
            bool folder;
            bool surelyFolder;  // listed as a folder, not only taken for one
        };
        std::vector<Selected> selected;
        for (int i = 1; i <= ListViewFiles->Count(); ++i) {
            const ListItem row = ListViewFiles->Item(i);
            if (!row.Selected()) continue;
            const std::shared_ptr<cFile> entry = oFTPRoot ? oFTPRoot->Find(row.Key()) : nullptr;
            const bool folder = entry ? entry->FileType == 2 : row.SmallIcon() == QLatin1String("FOLDER_CLOSE");
            selected.push_back({row.Key(), row.Text(), folder, entry && entry->Permissions.startsWith(QLatin1Char('d'))});
        }
        for (size_t next = 0; next < selected.size();) {
            // A run of files goes to the server as one exchange, a few dozen
            // at a time so that a close lands soon; what that leaves untried
            // goes one by one below.
            if (!selected[next].folder) {
                QStringList keys;
                for (size_t i = next; i < selected.size() && !selected[i].folder && keys.size() < kDeleteRun; ++i)
                    keys << selected[i].key;
                QStringList refused;
                const int acted = FTPDeleteRun(keys, refused);
                for (int i = 0; i < acted; ++i)
                    if (!refused[i].isEmpty()) refuse(selected[next + i].shown, refused[i]);
                next += size_t(acted);
                if (IsClosing()) break;
                if (acted > 0) continue;
            }
            const Selected& item = selected[next++];
            QString refusal;
            // A folder is removed with RMD; an entry only taken for a folder
            // (one link, no extension) may be a file after all.
            bool done = FTPOperation(item.folder ? 9 : 4, item.key, QString(), refusal);
            if (!done && item.folder && !item.surelyFolder && !IsClosing()) {
                QString asFile;
                done = FTPOperation(4, item.key, QString(), asFile);
            }
            if (!done) refuse(item.shown, refusal);
            if (IsClosing()) break;
        }
    }
    if (!IsClosing()) FTPViewRefresh(QString());
    // What the server refused stays in view after the listing.
    if (!IsClosing() && !refusals.isEmpty()) SetPanelText(QStringLiteral("TEXT"), refusals.join(QStringLiteral("; ")));
    SetDefaultPointer();
}

void fMail::FTPFolderCreate() {
    const WindowBusy::Scope busy(Busy());
    if (IsClosing() || m_ftpBusy) return;
    const QString name = fGetFile::Instance()->mShow(QStringLiteral("Enter a New Folder Name"),
                                                     QStringLiteral("Create New Folder"), QString(), false, QString());
    if (name.isEmpty() || IsClosing() || m_ftpBusy) return;
    // Made in the folder the list shows (the start folder before any is
    // shown), and shown there afterwards.
    const QString folder = m_ftpShownKey.isEmpty() ? mMail::FTPInitFolder : m_ftpShownKey;
    const QString path = folder.endsWith(QLatin1Char('/')) ? folder + name : folder + QLatin1Char('/') + name;
    QString refusal;
    bool made = false;
    {
        const QScopedValueRollback<bool> hold(m_ftpBusy, true);
        made = FTPOperation(5, path, QString(), refusal);
    }
    if (IsClosing()) return;
    FTPViewRefreshAt(folder);
    if (!made && !IsClosing())
        SetPanelText(QStringLiteral("TEXT"), QLatin1Char('\'') + name + QStringLiteral("' not created: ") + refusal);
}

void fMail::FTPSendFiles() {
    const WindowBusy::Scope busy(Busy());
    if (IsClosing() || m_ftpBusy) return;
    ModuleStatus = 2;
    {
        const QScopedValueRollback<bool> hold(m_ftpBusy, true);
        oMail->FTPTransfer(8, QString(), QString());
    }
    if (IsClosing()) return;
    SetPanelText(QStringLiteral("TEXT"), QString());
    fFTPSend* send = fFTPSend::Instance();
    send->show();
    send->activateWindow();
    FTPRefreshIfAsked();
}

// ---- Renaming in place ------------------------------------------------------------------

bool fMail::FTPRenameRemote(const QString& pOldPath, const QString& pNewLabel, QString& pNewPath) {
    if (!bLabelEditAllowed || m_ftpBusy || !oFTPRoot) return false;
    // The old label is the entry's own name: the row may show it with
    // control characters replaced.
    const std::shared_ptr<cFile> entry = oFTPRoot->Find(pOldPath);
    const QString oldLabel = entry ? entry->Name : pOldPath.mid(pOldPath.lastIndexOf(QLatin1Char('/')) + 1);
    if (!UsableName(pNewLabel) || pNewLabel == oldLabel || !pOldPath.endsWith(oldLabel)) return false;
    pNewPath = pOldPath.left(pOldPath.size() - oldLabel.size()) + pNewLabel;
    const QScopedValueRollback<bool> hold(m_ftpBusy, true);
    return oMail->FTPTransfer(7, pOldPath, pNewPath);
}

void fMail::ListViewFiles_BeforeLabelEdit(bool& pCancel) {
    if (!bLabelEditAllowed || m_ftpBusy) pCancel = true;
}

void fMail::ListViewFiles_AfterLabelEdit(bool& pCancel, const QString& pNewString) {
    const ListItem item = ListViewFiles->SelectedItem();
    const QString oldPath = item.Key();
    QString newPath;
    const bool renamed = item.IsValid() && FTPRenameRemote(oldPath, pNewString, newPath);
    bLabelEditAllowed = false;
    if (!renamed) {
        // The list keeps the name the server has.
        pCancel = true;
        return;
    }
    // The cache keeps the old entry until the next refresh.
    ListItem renamedRow = item;
    PassOver([&] { renamedRow.SetKey(newPath); });
}

void fMail::TreeViewDirectories_BeforeLabelEdit(bool& pCancel) {
    // The root is the start folder: renaming it would leave the next
    // refresh listing a folder that no longer exists.
    const TreeNode node = TreeViewDirectories->SelectedItem();
    if (!bLabelEditAllowed || m_ftpBusy || !node.IsValid() || !node.Parent().IsValid()) pCancel = true;
}

void fMail::TreeViewDirectories_AfterLabelEdit(bool& pCancel, const QString& pNewString) {
    const TreeNode node = TreeViewDirectories->SelectedItem();
    QString newPath;
    const bool renamed = node.IsValid() && node.Parent().IsValid() && FTPRenameRemote(node.Key(), pNewString, newPath);
    bLabelEditAllowed = false;
    if (!renamed) {
        pCancel = true;
        return;
    }
    // The tree is listed afresh from the start folder, once this edit has ended.
    QPointer<fMail> self(this);
    QTimer::singleShot(0, this, [self] {
        if (!self) return;
        WindowEntry(self->m_busy, QStringLiteral("fMail"), QStringLiteral("FTPViewRefresh"),
                    [&] { self->FTPViewRefresh(mMail::FTPInitFolder); });
    });
}
