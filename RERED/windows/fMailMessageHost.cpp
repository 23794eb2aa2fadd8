// What message windows use of the main window: the view shown, whether mail
// work runs, the toolbar layout and pictures, the Outbox listing and rows,
// the preview and the session's upload.

#include "fMail.h"

#include "ListView.h"
#include "RichTextBox.h"
#include "TrovToolBar.h"
#include "cMail.h"
#include "mMailStore.h"

#include <QPointer>

namespace {
const QString kSource = QStringLiteral("fMail");
}

bool fMail::MailIdle() const {
    return !bClosing && iMailState == 0 && !m_outboxUploading && !m_pop3Hold.IsHeld();
}

QString fMail::ToolbarDatabasePath() const {
    return TrovToolBarMain ? TrovToolBarMain->DataBaseFileName : QString();
}

ImageList* fMail::ToolbarImages() const { return ImageListToolBars; }

ImageList* fMail::ViewImages() const { return ImageListView; }

void fMail::OutboxRelist() {
    WindowEntry(m_busy, kSource, QStringLiteral("OutboxRelist"),
                [&] { EMailFolderView(QStringLiteral("OUTBOX")); });
}

QString fMail::SelectedMessageKey() const {
    if (!ListViewMessages) return QString();
    const ListItem row = ListViewMessages->SelectedItem();
    return row.IsValid() ? row.Key() : QString();
}

void fMail::MessageRowSet(const QString& key, const QString& subject, const std::optional<QString>& to) {
    if (bClosing || !ListViewMessages) return;
    ListItem row = ListViewMessages->Find(key);
    if (!row.IsValid()) return;
    row.SetSubItem(2, subject);
    if (to) row.SetSubItem(1, *to);
}

void fMail::PreviewReload(const QString& path) {
    WindowEntry(m_busy, kSource, QStringLiteral("PreviewReload"), [&] {
        if (txtBodyMessage && ListViewAttachments)
            mMail::EMailCompanionFilesLoad(path, *txtBodyMessage, *ListViewAttachments);
    });
}

// The window is not released while its session sends; one upload at a time.
bool fMail::OutboxUpload() {
    if (bClosing || !oMail || m_outboxUploading) return false;
    const WindowBusy::Scope busy(m_busy);
    m_outboxUploading = true;
    bool sent = false;
    try {
        sent = oMail->EmailDARTUploadOutbox();
    } catch (...) {
        // The session reported its failure itself; the message stays in the Outbox.
        PassOver([] { UtilsMdl::ErrorLog(CurrentError(), kSource, QStringLiteral("OutboxUpload"), false); });
    }
    m_outboxUploading = false;
    return sent;
}

void fMail::BringToFront() {
    if (bClosing) return;
    raise();
    activateWindow();
}
