/*
 * Lets the user pick or create a folder in a single shared modal dialog and returns its path. The
 * folder list, the drive list and the text line follow one another through their change handlers,
 * and signals are blocked where one control is set from another and must not answer back. The
 * process's current directory moves along with the chosen folder, so a relative path typed in the
 * line is resolved against it. OK and New both read the text line, not the list. The result starts
 * as the caller's path, and only OK on an existing folder replaces it.
 */
#include "fGetPath.h"

#include "ControlProps.h"
#include "DirListBox.h"
#include "DriveListBox.h"
#include "MsgBox.h"
#include "Runtime.h"
#include "RuntimeError.h"
#include "UtilsMdl.h"
#include "WindowGuards.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QResizeEvent>
#include <QSignalBlocker>
#include <cerrno>
#include <cstring>
#include <sys/stat.h>

namespace {

const QString kSource = QStringLiteral("fGetPath");

// Only a directory counts as an existing folder; a query that fails finds nothing.
bool FolderExists(const QString& path) { return !path.isEmpty() && QFileInfo(path).isDir(); }

}  // namespace

QPointer<fGetPath> fGetPath::s_instance;

// Built on first use without a parent and used again for later calls, so mShow has to set up
// whatever the last call may have left behind.
fGetPath* fGetPath::Instance() {
    if (!s_instance) s_instance = new fGetPath();
    return s_instance;
}

fGetPath::~fGetPath() = default;

fGetPath::fGetPath() {
    setObjectName(QStringLiteral("fGetPath"));
    setWindowTitle(QStringLiteral("Choose Path"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::WindowMinMaxButtonsHint);
    setModal(true);
    setMinimumSize(TwipsToPixels(kMinWidth), TwipsToPixels(kMinHeight));

    DirPaths = new DirListBox(this);
    DirPaths->setObjectName(QStringLiteral("DirPaths"));
    Twips::Move(DirPaths, 180, 1060, 3975, 3015);
    lblCaption = new QLabel(this);
    lblCaption->setObjectName(QStringLiteral("lblCaption"));
    lblCaption->setTextFormat(Qt::PlainText);
    Twips::Move(lblCaption, 195, 360, 3975, 330);
    // The access key is each caption's first letter.
    btnCancel = Twips::NewButton(this, QStringLiteral("&ביטול"), 2260, 4670, 890, 380);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    btnOK = Twips::NewButton(this, QStringLiteral("&אישור"), 1260, 4670, 890, 380);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnOK->setDefault(true);
    txtPath = Twips::NewTextBox(this, QString(), 170, 650, 3970, 360);
    txtPath->setObjectName(QStringLiteral("txtPath"));
    DriveList = new DriveListBox(this);
    DriveList->setObjectName(QStringLiteral("DriveList"));
    Twips::Move(DriveList, 180, 4140, 4000, 315);
    btnNew = Twips::NewButton(this, QStringLiteral("&חדש"), 3280, 4670, 890, 380);
    btnNew->setObjectName(QStringLiteral("btnNew"));

    setTabOrder(DirPaths, btnCancel);
    setTabOrder(btnCancel, btnOK);
    setTabOrder(btnOK, txtPath);
    setTabOrder(txtPath, DriveList);
    setTabOrder(DriveList, btnNew);

    connect(btnOK, &QPushButton::clicked, this,
            [this] { HandlerTrap(kSource, QStringLiteral("btnOK_Click"), [&] { btnOK_Click(); }); });
    connect(btnCancel, &QPushButton::clicked, this,
            [this] { HandlerTrap(kSource, QStringLiteral("btnCancel_Click"), [&] { btnCancel_Click(); }); });
    connect(btnNew, &QPushButton::clicked, this,
            [this] { HandlerTrap(kSource, QStringLiteral("btnNew_Click"), [&] { FolderCreate(); }); });
    connect(DriveList, &DriveListBox::Change, this,
            [this] { HandlerTrap(kSource, QStringLiteral("DriveList_Change"), [&] { DriveList_Change(); }); });
    connect(DirPaths, &DirListBox::Change, this,
            [this] { HandlerTrap(kSource, QStringLiteral("DirPaths_Change"), [&] { DirPaths_Change(); }); });
    connect(DirPaths, &DirListBox::Click, this,
            [this] { HandlerTrap(kSource, QStringLiteral("DirPaths_Click"), [&] { DirPaths_Click(); }); });
}

// The strings and numbers are taken by value because mShow works on references and writes its
// defaults into them; the caller's own variables stay as they were.
QString fGetPath::Show(QString pDefaultPath, QString pCaption, QString pTitle, int pTop, int pLeft) {
    return Instance()->mShow(pDefaultPath, pCaption, pTitle, pTop, pLeft);
}

QString fGetPath::mShow(QString& pDefaultPath, QString& pCaption, QString& pTitle, int& pTop, int& pLeft) {
    // Every opening starts from the design place and size.
    resize(TwipsToPixels(kDesignWidth), TwipsToPixels(kDesignHeight));
    // 0 stands for "not given", so a window cannot be placed at exactly 0 in either direction; it
    // gets the design place instead.
    move(TwipsToPixels(pLeft != 0 ? pLeft : kDesignLeft), TwipsToPixels(pTop != 0 ? pTop : kDesignTop));
    if (pCaption.isEmpty()) pCaption = QStringLiteral("Select a Folder");
    lblCaption->setText(pCaption);
    if (pTitle.isEmpty()) pTitle = QStringLiteral("Folder Select");
    setWindowTitle(pTitle);

    // Stored before the fallbacks below change the path, so Cancel gives back exactly what the
    // caller passed. With a default of "/gone" that does not exist, the dialog opens on AppPath()
    // but Cancel still returns "/gone"; an empty default returns empty.
    m_result = pDefaultPath;
    if (pDefaultPath.isEmpty()) pDefaultPath = QDir::currentPath();
    if (!FolderExists(pDefaultPath)) pDefaultPath = AppPath();
    // From here on a failing step is passed over.
    PassOver([&] { DirPaths->SetPath(pDefaultPath); });
    PassOver([&] {
        // Without the blocker, setting the drive could run DriveList_Change, which would move the
        // folder list away from the default path to the drive's own.
        const QSignalBlocker quiet(DriveList);
        DriveList->SetDrive(DirPaths->Path());
    });
    // The current directory belongs to the whole process, and it is not put back when the dialog
    // closes.
    PassOver([&] { QDir::setCurrent(DirPaths->Path()); });
    // Set after the lists, so the line shows the default path whatever their change handlers wrote
    // or if one of the steps above failed.
    txtPath->setText(pDefaultPath);

    exec();
    return m_result;
}

// Accepts only an existing folder and returns it absolute, cleaned and with one slash at the end:
// "/tmp/a/../b" gives "/tmp/b/", while "/" stays "/" because it already ends in one. For a missing
// folder the dialog stays open even after a Yes, so the user sees the new folder and presses OK
// again.
void fGetPath::btnOK_Click() {
    const QString text = txtPath->text();
    if (FolderExists(text)) {
        QString folder = QDir::cleanPath(QDir::current().absoluteFilePath(text));
        if (!folder.endsWith(QLatin1Char('/'))) folder += QLatin1Char('/');
        m_result = folder;
        accept();
        return;
    }
    if (UtilsMdl::MsgBoxShow(QStringLiteral("Folder Not Exist.  Do You Want to Create It"),
                             MsgBoxStyle::YesNo | MsgBoxStyle::Question) == MsgBoxResult::Yes)
        FolderCreate();
}

void fGetPath::btnCancel_Click() { reject(); }

// Creates the folder named in the text line, for the New button and for a Yes in btnOK_Click. An
// empty line is not stopped here; mkdir refuses it and the user sees that error.
void fGetPath::FolderCreate() {
    const QString text = txtPath->text();
    if (FolderExists(text)) {
        UtilsMdl::MsgBoxShow(QStringLiteral("This folder already exist !!!"), MsgBoxStyle::Information);
        return;
    }
    try {
        // The list's position is noted before the list is read again and its path changes. It may
        // not exist in the new folder's list, which is why setting it back may fail unnoticed.
        const int kept = DirPaths->ListIndex();
        // mkdir makes one level only, so a path whose parent is missing fails and shows the
        // system's message. The process's umask takes its bits off 0777. A relative name counts
        // from the current directory, as it does in FolderExists.
        if (::mkdir(QFile::encodeName(text).constData(), 0777) != 0)
            throw RuntimeError(75, QString::fromLocal8Bit(std::strerror(errno)));
        DirPaths->Refresh();
        DirPaths->SetPath(text);
        PassOver([&] { DirPaths->SetListIndex(kept); });
        DirPaths->setFocus();
    } catch (...) {
        UtilsMdl::MsgBoxShow(CurrentError().Description(), MsgBoxStyle::Information);
    }
}

// Moves the folder list to the chosen drive. If the drive can't be opened, the drive list goes
// back to the one of the folder still shown, with its signals blocked so that this handler is not
// started again.
void fGetPath::DriveList_Change() {
    try {
        DirPaths->SetPath(DriveList->Drive());
    } catch (...) {
        const QSignalBlocker quiet(DriveList);
        DriveList->SetDrive(DirPaths->Path());
    }
}

// Runs when the list's path changes, also from SetPath in the other handlers, so those need not
// update the text line themselves.
void fGetPath::DirPaths_Change() {
    txtPath->setText(DirPaths->Path());
    QDir::setCurrent(DirPaths->Path());
}

// Takes the path of the clicked row, which can differ from the path the list has open. A single
// click is thus enough to choose a folder for OK.
void fGetPath::DirPaths_Click() {
    const QString path = DirPaths->List(DirPaths->ListIndex());
    txtPath->setText(path);
    QDir::setCurrent(path);
}

void fGetPath::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    HandlerTrap(kSource, QStringLiteral("Form_Resize"), [&] { Form_Resize(); });
}

void fGetPath::Form_Resize() {
    if (isMinimized()) return;
    const int w = PixelsToTwips(width()), h = PixelsToTwips(height());
    // Growing the window raises a new resize event, so the layout is left to that call rather than
    // done twice.
    if (w < kMinWidth || h < kMinHeight) {
        resize(TwipsToPixels(qMax(w, kMinWidth)), TwipsToPixels(qMax(h, kMinHeight)));
        return;  // the resize comes back here with the new size
    }
    const int listWidth = w - 450;
    // The list gets the height the other controls leave. With the constructor's heights that is h
    // - (360 + 315 + 330 + 380 + 1050) = h - 2435, so the drive list starts at h - 1345 and the
    // buttons at h - 860, apart from pixel rounding.
    const int listHeight = h - (Twips::Height(txtPath) + Twips::Height(DriveList) + Twips::Height(lblCaption) +
                                Twips::Height(btnOK) + 1050);
    const int listLeft = Twips::Left(DirPaths), listTop = Twips::Top(DirPaths);
    // Moved first, because the drive list is placed by the list's height as it then is, and the
    // buttons by the drive list.
    Twips::Move(DirPaths, listLeft, listTop, listWidth, qMax(0, listHeight));
    Twips::SetWidth(txtPath, listWidth);
    Twips::SetWidth(DriveList, listWidth);
    Twips::SetWidth(lblCaption, listWidth);
    Twips::SetTop(DriveList, listTop + Twips::Height(DirPaths) + 30);
    const int buttonsTop = Twips::Top(DriveList) + Twips::Height(DriveList) + 170;
    // The buttons are set from the right: New ends at the list's right edge, and Cancel and OK
    // follow to its left with gaps of 160. With a list 3975 wide at 180 and buttons 890 wide,
    // their left edges are 3265, 2215 and 1165.
    Twips::SetLeft(btnNew, listLeft + listWidth - Twips::Width(btnNew));
    Twips::SetTop(btnNew, buttonsTop);
    Twips::SetLeft(btnCancel, Twips::Left(btnNew) - Twips::Width(btnCancel) - 160);
    Twips::SetTop(btnCancel, buttonsTop);
    Twips::SetLeft(btnOK, Twips::Left(btnCancel) - Twips::Width(btnOK) - 160);
    Twips::SetTop(btnOK, buttonsTop);
}
