#include "fMessage.h"

#include "CommonDialog.h"
#include "CoolBar.h"
#include "ControlProps.h"
#include "FileSystemAccess.h"
#include "ImageList.h"
#include "ListView.h"
#include "MessageWindowHost.h"
#include "RichTextBox.h"
#include "Runtime.h"
#include "RuntimeError.h"
#include "TrovToolBar.h"
#include "UtilsMdl.h"
#include "mMail.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>

#include <filesystem>
#include <system_error>

namespace {
// The outer frame around the client area, in twips.
constexpr int kFrameWidth = 120;
constexpr int kFrameHeight = 405;
// The body never gets less than this.
constexpr int kMinimumBodyHeight = 500;
}  // namespace

using namespace Twips;

void fMessage::Form_Resize() {
    if ((windowState() & Qt::WindowMinimized) || bSuppress || !m_loaded) return;
    ControlsArrange();
}

void fMessage::ControlsArrange() {
    const int W = PixelsToTwips(width()) + kFrameWidth;
    const int H = PixelsToTwips(height()) + kFrameHeight;
    QWidget* TB = TrovToolBarMessage;
    SetWidth(TB, W - kFrameWidth);
    // The date keeps its width unless the system font needs more.
    SetWidth(lblSendDate, std::max(1965, PixelsToTwips(lblSendDate->sizeHint().width())));
    SetLeft(lblSendDate, W - Width(lblSendDate) - 150);
    SetLeft(lblSendDateCaption, Left(lblSendDate) - Width(lblSendDateCaption));
    SetTop(txtTo, Top(TB) + Height(TB) + Height(lblFrom) + 100);
    SetWidth(txtTo, W - Left(txtTo) - 200);
    SetTop(lblTo, Top(txtTo) + 60);
    SetLeft(lblTo, Left(txtTo));
    SetWidth(lblTo, Left(lblSendDateCaption) - Left(lblTo));
    SetTop(btnToCaption, Top(txtTo));
    SetTop(lblToCaption, Top(btnToCaption) + 20);
    SetTop(txtCC, Top(txtTo) + Height(txtTo) + 15);
    SetWidth(txtCC, Width(txtTo));
    SetTop(btnCCCaption, Top(txtCC));
    SetWidth(lblCC, Width(lblTo));
    SetTop(lblCC, Top(txtCC));
    SetLeft(lblCC, Left(txtCC));
    SetTop(lblCCCaption, Top(btnCCCaption) + 30);
    SetTop(txtSubject, Top(txtCC) + Height(txtCC) + 15);
    SetWidth(txtSubject, Width(txtTo));
    SetTop(lblSubjectCaption, Top(txtSubject) + 55);
    if (!bNew) {
        SetTop(lblFromCaption, Top(lblTo) - Height(lblFromCaption) - 100);
        SetLeft(lblFrom, Left(txtTo));
    } else {
        SetTop(lblFromCaption, Top(txtTo) - Height(lblFromCaption) - 70);
        SetLeft(lblFrom, Left(txtTo) + 50);
    }
    SetWidth(lblFrom, Width(lblTo));
    SetTop(lblFrom, Top(lblFromCaption));
    SetTop(lblSendDate, Top(lblFrom));
    SetTop(lblSendDateCaption, Top(lblSendDate));
    SetTop(txtBodyText, Top(txtSubject) + Height(txtSubject) + 80);
    SetHeight(txtBodyText, std::max(0, H - (Height(ListViewAttachments) + Top(txtBodyText)) - 530));
    SetWidth(txtBodyText, std::max(0, W - 290));
    SetTop(ListViewAttachments, Top(txtBodyText) + Height(txtBodyText) + 60);
    SetWidth(ListViewAttachments, Width(txtBodyText));
    SetWidth(ProgressBarMessage, std::max(0, Width(ListViewAttachments) - 50));
    SetLeft(ProgressBarMessage, Left(ListViewAttachments) + 20);
    SetTop(ProgressBarMessage,
           Top(ListViewAttachments) + Height(ListViewAttachments) - (Height(ProgressBarMessage) + 10));
    AttachmentsColumnsResize();
    // The smallest client area that keeps the body at its least height.
    const int least = Height(ListViewAttachments) + Top(txtBodyText) + 530 + kMinimumBodyHeight - kFrameHeight;
    // Rounded up: a pixel short would leave the body a few twips under it.
    int leastPixels = TwipsToPixels(least);
    while (PixelsToTwips(leastPixels) < least) ++leastPixels;
    if (minimumHeight() != leastPixels) setMinimumSize(TwipsToPixels(3000), leastPixels);
}

// The window opens wide enough for the toolbar's longest band at the font in
// use, so no key is cut off at its right edge.
void fMessage::ToolbarWidthFit() {
    CoolBar* bar = TrovToolBarMessage->CoolBarControl();
    if (!bar) return;
    int needed = 0;
    for (int i = 1; i <= bar->Bands().Count(); ++i) {
        const CoolBand* band = bar->Bands().Find(i);
        if (!band || !band->Visible() || !band->Child()) continue;
        const QRect items = band->Child()->childrenRect();
        if (!items.isEmpty())
            needed = std::max(needed, PixelsToTwips(items.right() + 1) + CoolBar::kChildMargin);
    }
    if (TwipsToPixels(needed) > width()) resize(TwipsToPixels(needed), height());
}

void fMessage::AttachmentsColumnsSet() {
    MessageWindowHost* host = MessageWindowHost::Current();
    ListViewAttachments->SetSmallIcons(host ? host->ViewImages() : nullptr);
    ListViewAttachments->ClearColumns();
    const int w = Width(ListViewAttachments);
    ListViewAttachments->AddColumn(QStringLiteral("NAME"), QStringLiteral("File Name"), static_cast<int>(w * 1.9 / 4));
    ListViewAttachments->AddColumn(QStringLiteral("DATE"), QStringLiteral("Date"), static_cast<int>(w * 0.8 / 4));
    ListViewAttachments->AddColumn(QStringLiteral("SIZE"), QStringLiteral("Size        "), static_cast<int>(w * 0.5 / 4), Qt::AlignRight);
    ListViewAttachments->AddColumn(QStringLiteral("TYPE"), QStringLiteral("Type"), 0);
    AttachmentsColumnsResize();
}

void fMessage::AttachmentsColumnsResize() {
    if (ListViewAttachments->ColumnCount() < 4) return;
    const int w = Width(ListViewAttachments);
    ListViewAttachments->SetColumnWidth(1, static_cast<int>(w * 1.9 / 4));
    ListViewAttachments->SetColumnWidth(2, static_cast<int>(w * 0.8 / 4));
    ListViewAttachments->SetColumnWidth(3, static_cast<int>(w * 0.5 / 4));
    ListViewAttachments->SetColumnWidth(4, std::max(0, w - ListViewAttachments->ColumnLeft(4) - 50));
}

void fMessage::AttachmentAdd() {
    QString filter = QStringLiteral("*.*");
    std::int32_t flags = 0;
    const QString path = UtilsMdl::FileOpenDialogShow(*cmnDlg, filter, QString(), flags, QString());
    if (path.isEmpty() || !QFileInfo(path).isFile()) return;
    // A file the list holds already is not added again.
    if (ListViewAttachments->Find(path).IsValid()) return;
    PassOver([&] {
        const FileEntry file = mMail::gFileSystem ? mMail::gFileSystem->GetFile(path) : FileSystemAccess().GetFile(path);
        ListItem row = ListViewAttachments->Add(path, path, QStringLiteral("FILE"));
        row.SetSubItem(1, FormatDate(file.DateModified(), QStringLiteral("ddd, dd/MM/yyyy HH:mm")));
        row.SetSubItem(2, QString::number(file.Size()));
        row.SetSubItem(3, file.TypeText());
    });
}

void fMessage::AttachmentsRemoveSelected() {
    for (int i = ListViewAttachments->Count(); i >= 1; --i)
        if (ListViewAttachments->Item(i).Selected()) ListViewAttachments->Remove(i);
}

void fMessage::ListViewAttachments_KeyUp(int KeyCode, int) {
    if (KeyCode == 46 && bEdited) AttachmentsRemoveSelected();
}

// Each row that names a loaded attachment by its name alone gets a private
// copy: another window's load,
// close or save in the shared attachments folder cannot touch it. The row's
// tag holds the copy's path.
void fMessage::attachmentsPrivateCopies(const QStringList& written) {
    const int rows = ListViewAttachments->Count();
    if (rows == 0) return;
    m_attachments = std::make_unique<QTemporaryDir>(mMail::AttachmentsFolder + QStringLiteral(".window-XXXXXX"));
    if (!m_attachments->isValid()) return;
    for (int i = 1; i <= rows; ++i) {
        ListItem row = ListViewAttachments->Item(i);
        const QString text = row.Text();
        if (text != UtilsMdl::PathGetFileName(text)) continue;
        QString source;
        if (written.size() == rows) source = written.at(i - 1);
        for (const QString& file : written)
            if (source.isEmpty() && QFileInfo(file).fileName() == text) source = file;
        if (source.isEmpty()) source = mMail::AttachmentsFolder + text;
        if (!QFileInfo(source).isFile()) continue;
        QDir folder(m_attachments->path());
        const QString sub = folder.filePath(QString::number(i));
        folder.mkpath(sub);
        const QString copy = sub + QLatin1Char('/') + text;
        // A copy, not a hard link: a link shares the bytes, and a file
        // rewritten in place would change under it. The kernel copies it
        // (copy_file_range or sendfile) rather than a read and write loop.
        std::error_code failed;
        if (!std::filesystem::copy_file(QFile::encodeName(source).toStdString(), QFile::encodeName(copy).toStdString(),
                                        failed))
            continue;
        row.SetTag(copy);
    }
}

// The file attached for a row: its private copy, its full path, or the
// attachments folder's file of that name.
QString fMessage::attachmentPath(int index) const {
    const ListItem row = ListViewAttachments->Item(index);
    if (!row.Tag().isEmpty() && QFileInfo(row.Tag()).isFile()) return row.Tag();
    const QString text = row.Text();
    if (text != UtilsMdl::PathGetFileName(text)) return text;
    return mMail::AttachmentsFolder + text;
}
