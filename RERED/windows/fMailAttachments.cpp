// The attachments of the previewed message.

#include "fMail.h"

#include "AtomicFile.h"
#include "FolderPicker.h"
#include "ImageList.h"
#include "ListView.h"
#include "Menus.h"
#include "MsgBox.h"
#include "MimeMessage.h"
#include "Runtime.h"
#include "RuntimeError.h"
#include "SafeNames.h"
#include "StatusBar.h"
#include "UtilsMdl.h"
#include "mListView.h"
#include "mMail.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QProgressBar>
#include <QTreeWidget>

#include <cstdio>
#include <sys/stat.h>

namespace {

const QString kSource = QStringLiteral("Mail");
const QString kProcedure = QStringLiteral("EmailMessageSaveAttachments");

// Whether two paths name one file (device and inode), whatever their spelling.
// A symbolic link at b is a file of its own: saving replaces the link.
bool sameFile(const QString& a, const QString& b) {
    struct stat sa {}, sb {};
    if (::stat(QFile::encodeName(a).constData(), &sa) != 0) return false;
    if (::lstat(QFile::encodeName(b).constData(), &sb) != 0) return false;
    return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

// Whether anything (a file, a folder, a link, also a dangling one) has that name.
bool entryExists(const QString& path) {
    struct stat st {};
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0;
}

// Copies source into a new file beside target and renames it over target, so
// the old target stays whole until the copy is complete and a link at target
// is replaced, never written through. Raises on failure, naming the folder
// and the cause; target is then untouched and no temporary file is left.
void copyOver(const QString& source, const QString& target) {
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly))
        throw RuntimeError(Err::FileNotFound, QStringLiteral("File not found: %1").arg(source));
    AtomicFile out(target);
    const auto failed = [&] { return RuntimeError(Err::DiskFull, AtomicFile::FailureText(target, out.error())); };
    if (!out.open()) throw failed();
    QByteArray chunk;
    while (!(chunk = in.read(1 << 16)).isEmpty())
        if (!out.write(chunk)) throw failed();
    if (in.error() != QFileDevice::NoError) throw RuntimeError(Err::PathFileAccess, QStringLiteral("Path/File access error: %1").arg(source));
    if (!out.commit()) throw failed();
}

}  // namespace

// The list's clicks reach the window's handlers.
void fMail::AttachmentsWire() {
    connect(ListViewAttachments, &ListView::ColumnClick, this, [this](const ColumnHeader& column) {
        WindowEntry(m_busy, QStringLiteral("fMail"), QStringLiteral("ListViewAttachments_ColumnClick"),
                    [&] { ListViewAttachments_ColumnClick(column); });
    });
    connect(ListViewAttachments, &ListView::MouseUp, this, [this](std::int16_t button, std::int16_t shift, float x, float y) {
        WindowEntry(m_busy, QStringLiteral("fMail"), QStringLiteral("ListViewAttachments_MouseUp"),
                    [&] { ListViewAttachments_MouseUp(button, shift, x, y); });
    });
}

// The list's four columns, each a quarter of its width; its rows show the
// window's small pictures. Several attachments can be picked at once.
void fMail::AttachmentsListAddColumns() {
    ListView& list = *ListViewAttachments;
    list.SetSmallIcons(ImageListView);
    list.SetMultiSelect(true);
    list.ClearColumns();
    const int quarter = PixelsToTwips(list.width()) / 4;
    list.AddColumn(QStringLiteral("NAME"), QStringLiteral("File Name"), quarter);
    list.AddColumn(QStringLiteral("DATE"), QStringLiteral("Date"), quarter);
    list.AddColumn(QStringLiteral("SIZE"), QStringLiteral("Size"), quarter);
    list.AddColumn(QStringLiteral("TYPE"), QStringLiteral("Type"), quarter);
}

// The columns share the list's present width; the type column takes what is
// left.
void fMail::AttachmentsListSetColumns() {
    ListView& list = *ListViewAttachments;
    const int width = PixelsToTwips(list.width());
    list.SetColumnWidth(list.Column(QStringLiteral("NAME")).Index(), static_cast<int>(width * 1.9 / 4));
    list.SetColumnWidth(list.Column(QStringLiteral("DATE")).Index(), static_cast<int>(width * 0.8 / 4));
    const int size = list.Column(QStringLiteral("SIZE")).Index();
    list.SetColumnWidth(size, static_cast<int>(width * 0.45 / 4));
    list.Widget()->headerItem()->setText(size - 1, QStringLiteral("Size           "));
    const int type = list.Column(QStringLiteral("TYPE")).Index();
    list.SetColumnWidth(type, width - list.ColumnLeft(type) - 90);
}

void fMail::ListViewAttachments_ColumnClick(const ColumnHeader& pColumnHeader) {
    std::int32_t kind = mListView::SortText;
    mListView::ListViewSortByColumn(*ListViewAttachments, pColumnHeader, kind, QStringLiteral("########0"),
                                    QStringLiteral("ddd, dd/MM/yyyy HH:mm"));
}

void fMail::ListViewAttachments_MouseUp(int Button, int Shift, float X, float Y) {
    Q_UNUSED(Shift);
    Q_UNUSED(X);
    Q_UNUSED(Y);
    if (Button != 2) {
        qint64 total = 0;
        mMail::StatusBarSelectionShow(*ListViewAttachments, 2, total);
        return;
    }
    MessageMenuItemsShow(false);
    MenuBar->SetEnabled(QStringLiteral("mnuRCMessageSaveAttachments"), ListViewAttachments->Count() > 0);
    ::Menus::PopupMenu(mnuRightClickMessage);
}

// Moves the selected attachments of the previewed message into a folder the
// user picks. The files come from a fresh load of that message, never from
// the names in the list alone; a target that exists is replaced only when the
// user says so, and only once the copy is complete.
void fMail::EmailMessageSaveAttachments() {
    try {
        // 1., 2. The message the attachment list shows.
        bool anySelected = false;
        for (int i = 1; i <= ListViewMessages->Count() && !anySelected; ++i)
            anySelected = ListViewMessages->Item(i).Selected();
        const QString key = sPreviewedKey;
        if (!anySelected || key.isEmpty()) return;

        // 5. The names picked, in list order; with none there is nothing to ask.
        QStringList names;
        for (int i = 1; i <= ListViewAttachments->Count(); ++i) {
            const ListItem row = ListViewAttachments->Item(i);
            if (row.Selected()) names << row.Text();
        }
        if (names.isEmpty()) return;

        // 3., 4.
        StatusPanel text = StatusBarState->Panels().Item("TEXT");
        const QString remembered = text.Text();
        oMimeMessage->SetAttachmentDir(mMail::AttachmentsFolder);
        if (!oMimeMessage->Load(key)) return;
        if (bClosing) return;
        QHash<QString, QString> files;  // file name -> the file this load wrote
        const auto take = [&files](const QString& path) {
            if (!path.isEmpty()) files.insert(QFileInfo(path).fileName(), path);
        };
        for (const MimePart& part : oMimeMessage->Parts()) take(part.ContentFile());
        take(oMimeMessage->ContentFile());
        text.SetText(remembered);
        ProgressBarState->setValue(0);

        // 6.
        QString folder = FolderPicker::Show(QString(), QStringLiteral("Choose Folder"),
                                            QStringLiteral("Folder for Attachments Files"), 0, 0);
        if (bClosing || folder.isEmpty()) return;
        if (!folder.endsWith(QLatin1Char('/'))) folder += QLatin1Char('/');
        // Copies cut off by a killed run are removed before new ones are made.
        AtomicFile::RemoveLeftovers(folder);

        // 7., 8.
        for (const QString& name : names) {
            if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String("..") ||
                name.contains(QLatin1Char('/')) || name.contains(QChar(0)) || !SafeNames::IsSafeFileName(name)) {
                UtilsMdl::ErrorLog(QStringLiteral("Attachment name not saved: \"%1\"").arg(name), kSource, kProcedure, false);
                continue;
            }
            const QString source = files.value(name);
            if (source.isEmpty() || !QFileInfo(source).isFile()) {
                UtilsMdl::ErrorLog(QStringLiteral("The message holds no attachment \"%1\"").arg(name), kSource,
                                   kProcedure, false);
                continue;
            }
            const QString target = folder + name;
            if (target == source || sameFile(source, target)) continue;  // already where it is to go
            if (entryExists(target)) {
                const int answer = UtilsMdl::MsgBoxShow(QStringLiteral("The file allready exist.") + QChar(13) +
                                                            QStringLiteral("Would you like to overwrite the file ?"),
                                                        MsgBoxStyle::YesNoCancel | MsgBoxStyle::Question, QString());
                if (bClosing || answer == MsgBoxResult::Cancel) return;
                if (answer != MsgBoxResult::Yes) continue;  // No: the old file and the attachment stay
            }
            copyOver(source, target);
            if (!QFile::remove(source))
                UtilsMdl::ErrorLog(QStringLiteral("Can't remove %1").arg(source), kSource, kProcedure, false);
        }
    } catch (...) {
        if (bClosing) return;
        UtilsMdl::ErrorLog(CurrentError(), kSource, kProcedure, true);
    }
}
