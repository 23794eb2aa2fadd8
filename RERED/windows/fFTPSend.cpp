/*
 * Collects local files for an FTP upload and hands them to a transfer window. Browsing adds a row
 * holding a file's full path and size, and sending copies the rows into that window's own queue,
 * after which this window unloads. One static pointer tracks the current window, and a window that
 * is closing counts as absent. Steps that let events run are followed by a closing check before
 * the list is touched again.
 */
#include "fFTPSend.h"

#include "CommonDialog.h"
#include "ControlProps.h"
#include "FileSystemAccess.h"
#include "ListView.h"
#include "MsgBox.h"
#include "Runtime.h"
#include "RuntimeError.h"
#include "TreeView.h"
#include "UtilsMdl.h"
#include "fFTPTransfer.h"
#include "fMail.h"
#include "mMail.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>

QPointer<fFTPSend> fFTPSend::s_instance;

// The QPointer turns null by itself when the window is destroyed. A window still closing is not
// reused: a new one takes its place in s_instance.
fFTPSend* fFTPSend::Instance() {
    if (!s_instance || s_instance->IsClosing()) s_instance = new fFTPSend();
    return s_instance;
}

fFTPSend* fFTPSend::Existing() { return s_instance && !s_instance->IsClosing() ? s_instance.data() : nullptr; }

// Defined here, where CommonDialog is complete, because the header only forward-declares it and
// the unique_ptr must be able to delete it.
fFTPSend::~fFTPSend() = default;

fFTPSend::fFTPSend()
    : FtpPrepareWindow(QStringLiteral("fFTPSend"), QStringLiteral("FTP - Send Files"), 6330, 3495),
      CmnDlgFiles(std::make_unique<CommonDialog>(this)) {
    ImageView = Picture("ImageView", 360, 120);
    Label1 = Caption("Label1",
                     QStringLiteral("Select the Files You Want to Send.  Set the Target Folder the Files Will Download To"),
                     1320, 120, 2775, 600, true);
    lblSourceCaption = Caption("lblSourceCaption", QStringLiteral("Files to Send"), 240, 1020, 975, 255);
    ListViewFiles = new ListView(this);
    ListViewFiles->setObjectName(QStringLiteral("ListViewFiles"));
    ListViewFiles->SetMultiSelect(true);
    Twips::Move(ListViewFiles, 1320, 1020, 3870, 1380);
    btnBrowse = Twips::NewButton(this, QStringLiteral("Browse ..."), 5280, 1040, 920, 335);
    btnBrowse->setObjectName(QStringLiteral("btnBrowse"));
    lblTargetCaption = Caption("lblTargetCaption", QStringLiteral("Target Folder"), 240, 2550, 975, 255);
    txtTargetFolder = Twips::NewTextBox(this, QString(), 1350, 2490, 3855, 350);
    txtTargetFolder->setObjectName(QStringLiteral("txtTargetFolder"));
    btnSend = Twips::NewButton(this, QStringLiteral("&Send"), 2040, 3000, 945, 360);
    btnSend->setObjectName(QStringLiteral("btnSend"));
    btnExit = Twips::NewButton(this, QStringLiteral("&Exit"), 3240, 3000, 945, 360);
    btnExit->setObjectName(QStringLiteral("btnExit"));
    setTabOrder(btnBrowse, txtTargetFolder);
    setTabOrder(txtTargetFolder, btnSend);
    setTabOrder(btnSend, btnExit);
    setTabOrder(btnExit, ListViewFiles);

    connect(btnBrowse, &QPushButton::clicked, this, [this] { Entry("btnBrowse_Click", [&] { btnBrowse_Click(); }); });
    connect(btnSend, &QPushButton::clicked, this, [this] { Entry("btnSend_Click", [&] { btnSend_Click(); }); });
    connect(btnExit, &QPushButton::clicked, this, [this] { Entry("btnExit_Click", [&] { Unload(); }); });
    connect(ListViewFiles, &ListView::KeyDown, this, [this](std::int16_t key, std::int16_t shift) {
        Entry("ListViewFiles_KeyDown", [&] { ListViewFiles_KeyDown(key, shift); });
    });
    FitCaptions();
    // The file names cannot be edited.
    connect(ListViewFiles, &ListView::BeforeLabelEdit, this, [](bool* cancel) { *cancel = true; });
    // Runs last because it fills controls created above and measures the list. s_instance is
    // assigned only after the constructor returns, so Existing() does not yet give this window
    // here.
    Entry("Form_Load", [&] { Form_Load(); });
}

void fFTPSend::Form_Load() {
    // The folder shown in the main window's tree, else the start folder.
    QString target = mMail::FTPInitFolder;
    if (fMail* main = fMail::Existing()) {
        const TreeNode node = main->TreeViewDirectories->SelectedItem();
        if (main->TreeViewDirectories->isVisible() && node.IsValid()) target = node.FullPath();
    }
    txtTargetFolder->setText(target);
    FilesListInit();
}

void fFTPSend::FilesListInit() {
    fMail* main = fMail::Existing();
    ListViewFiles->SetSmallIcons(main ? main->ImageListView : nullptr);
    ListViewFiles->ClearColumns();
    const int width = Twips::Width(ListViewFiles);
    ListViewFiles->AddColumn(QStringLiteral("NAME"), QStringLiteral("File Name"), width * 3 / 4);
    ListViewFiles->AddColumn(QStringLiteral("SIZE"), QStringLiteral("Size      "), 1440, Qt::AlignRight);
    // The size column gives up its initial 1440 for whatever is left beside the name column, less
    // 90. With a width of 3870 the name column asks for 2902 (integer division); qMax stops a
    // narrow list from yielding a negative width.
    ListViewFiles->SetColumnWidth(2, qMax(0, width - ListViewFiles->ColumnLeft(2) - 90));
}

void fFTPSend::btnBrowse_Click() {
    QString filter = QStringLiteral("*.*");
    std::int32_t flags = CommonDialogFlags::FileMustExist | CommonDialogFlags::PathMustExist;
    const QString path =
        UtilsMdl::FileOpenDialogShow(*CmnDlgFiles, filter, QString(), flags, QStringLiteral("Select File to Send"));
    // An empty path or the bare filter coming back counts as no choice.
    if (path.isEmpty() || path == QLatin1String("*.*")) return;
    if (IsClosing()) return;
    // A file that went between the choice and now adds nothing.
    qint64 size = 0;
    if (!PassOver([&] { size = mMail::gFileSystem->GetFile(path).Size(); })) return;
    // The row text must stay the full path, since the transfer window reads it as the local file
    // to upload. That is also why label edits are cancelled.
    ListItem row = ListViewFiles->Add(QString(), path, QStringLiteral("FILE"));
    // Subitem 1 is the column addressed as 2 in FilesListInit.
    row.SetSubItem(1, QString::number(size));
}

void fFTPSend::ListViewFiles_KeyDown(int KeyCode, int Shift) {
    Q_UNUSED(Shift);
    if (KeyCode != 46) return;
    const ListItem focused = ListViewFiles->SelectedItem();
    // One row goes per key press, even when several are selected.
    if (focused.IsValid()) ListViewFiles->Remove(focused.Index());
}

void fFTPSend::btnSend_Click() {
    if (ListViewFiles->Count() == 0) {
        UtilsMdl::MsgBoxShow(QStringLiteral("No Files Selected"), MsgBoxStyle::Information);
        return;
    }
    // FillFilesArray skips unselected rows, so all are selected first.
    ListViewFiles->SelectAll(true);
    pump();
    if (IsClosing()) return;
    auto* transfer = new fFTPTransfer;
    transfer->show();
    // The target folder is joined with each file's own name: "/pub" and "a.txt" give "/pub/a.txt",
    // while "/" gives "/a.txt". The rows are copied before the call returns, so unloading the list
    // afterwards loses nothing.
    transfer->FillFilesArray(*ListViewFiles, txtTargetFolder->text(), QStringLiteral("UPLOAD"));
    Unload();
}
