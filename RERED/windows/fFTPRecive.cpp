/*
 * Asks for a local folder and passes it to the main window's FTP download. One window at a time is
 * kept in s_instance. Browse only fills the text box; Receive checks whatever the box holds, typed
 * or picked, makes it absolute, hands it on and unloads the window.
 */
#include "fFTPRecive.h"

#include "ControlProps.h"
#include "FolderPicker.h"
#include "MsgBox.h"
#include "UtilsMdl.h"
#include "fMail.h"
#include "mMail.h"

#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

// Turns null by itself when the window is destroyed, so neither accessor can return a dangling
// pointer.
QPointer<fFTPRecive> fFTPRecive::s_instance;

fFTPRecive* fFTPRecive::Instance() {
    // A window that is already closing counts as gone, so a new one takes its place.
    if (!s_instance || s_instance->IsClosing()) s_instance = new fFTPRecive();
    return s_instance;
}

fFTPRecive* fFTPRecive::Existing() {
    return s_instance && !s_instance->IsClosing() ? s_instance.data() : nullptr;
}

fFTPRecive::~fFTPRecive() = default;

fFTPRecive::fFTPRecive()
    : FtpPrepareWindow(QStringLiteral("fFTPRecive"), QStringLiteral("FTP - Download Files"), 6255, 2040) {
    Image1 = Picture("Image1", 240, 120);
    Label1 = Caption("Label1",
                     QStringLiteral("Select the Files You Want to Recive.  Set the Target Folder the Files Will Download To"),
                     1440, 120, 2775, 600, true);
    Label3 = Caption("Label3", QStringLiteral("Target Folder"), 180, 1000, 1215, 255);
    txtDownloadFolder = Twips::NewTextBox(this, QString(), 1455, 950, 3735, 350);
    txtDownloadFolder->setObjectName(QStringLiteral("txtDownloadFolder"));
    btnBrowse = Twips::NewButton(this, QStringLiteral("Browse ..."), 5280, 960, 820, 335);
    btnBrowse->setObjectName(QStringLiteral("btnBrowse"));
    btnRecive = Twips::NewButton(this, QStringLiteral("&Recive"), 2160, 1515, 945, 360);
    btnRecive->setObjectName(QStringLiteral("btnRecive"));
    btnExit = Twips::NewButton(this, QStringLiteral("&Exit"), 3360, 1515, 945, 360);
    btnExit->setObjectName(QStringLiteral("btnExit"));
    setTabOrder(txtDownloadFolder, btnBrowse);
    setTabOrder(btnBrowse, btnRecive);
    setTabOrder(btnRecive, btnExit);

    connect(btnBrowse, &QPushButton::clicked, this, [this] { Entry("btnBrowse_Click", [&] { btnBrowse_Click(); }); });
    connect(btnRecive, &QPushButton::clicked, this, [this] { Entry("btnRecive_Click", [&] { btnRecive_Click(); }); });
    connect(btnExit, &QPushButton::clicked, this, [this] { Entry("btnExit_Click", [&] { Unload(); }); });
    FitCaptions();
    txtDownloadFolder->setText(mMail::DownloadFolder);
}

void fFTPRecive::btnBrowse_Click() {
    // The picker starts at the configured folder, not at what was typed in the box.
    const QString chosen = FolderPicker::Show(mMail::DownloadFolder, QStringLiteral("Set the Download Folder"),
                                              QStringLiteral("Download folder"), 0, 0);
    // The window may have begun to close while the picker was open; its box is then left alone.
    if (IsClosing()) return;
    txtDownloadFolder->setText(chosen);
}

void fFTPRecive::btnRecive_Click() {
    // Only an existing folder takes the files; a relative one is fixed now,
    // before anything moves the current directory.
    const QString text = txtDownloadFolder->text();
    // A path that names a file is refused like a missing one, and the window stays open for
    // another try.
    if (text.isEmpty() || !QFileInfo(text).isDir()) {
        UtilsMdl::MsgBoxShow(QStringLiteral("The folder '") + text + QStringLiteral("' not exist on disk"),
                             MsgBoxStyle::Information);
        return;
    }
    // Cleaning drops a final slash, except on a root. "C:/Mail/../In/" becomes "C:/In" and gets
    // its slash back below, while "C:/" already has one.
    QString folder = QDir::cleanPath(QDir::current().absoluteFilePath(text));
    if (!folder.endsWith(QLatin1Char('/'))) folder += QLatin1Char('/');
    if (fMail* main = fMail::Existing()) main->FTPReciveFiles(folder, false);
    Unload();
}
