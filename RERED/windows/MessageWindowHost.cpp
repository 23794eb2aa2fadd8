#include "MessageWindowHost.h"

#include "ListView.h"
#include "TrovToolBar.h"
#include "cMail.h"
#include "fMail.h"
#include "mMailStore.h"

#include <QPointer>

namespace {

MessageWindowHost* s_registered = nullptr;

// The process-wide main window as a message window's host.
class MainWindowHost final : public MessageWindowHost {
public:
    fMail* window() const { return fMail::Existing(); }

    std::int32_t ModuleStatus() const override { return window() ? window()->ModuleStatus : 0; }
    bool MailIdle() const override {
        fMail* w = window();
        return w && !m_uploading && !w->Pop3().IsHeld() && !w->IsClosing();
    }
    QString ToolbarDatabasePath() const override {
        fMail* w = window();
        return w && w->TrovToolBarMain ? w->TrovToolBarMain->DataBaseFileName : QString();
    }
    ImageList* ToolbarImages() const override { return window() ? window()->ImageListToolBars : nullptr; }
    ImageList* ViewImages() const override { return window() ? window()->ImageListView : nullptr; }
    void OutboxRelist() override {
        if (fMail* w = window()) w->EMailFolderView(QStringLiteral("OUTBOX"));
    }
    QString SelectedMessageKey() const override {
        fMail* w = window();
        if (!w || !w->ListViewMessages) return QString();
        const ListItem row = w->ListViewMessages->SelectedItem();
        return row.IsValid() ? row.Key() : QString();
    }
    void MessageRowSet(const QString& key, const QString& subject, const std::optional<QString>& to) override {
        fMail* w = window();
        if (!w || !w->ListViewMessages) return;
        ListItem row = w->ListViewMessages->Find(key);
        if (!row.IsValid()) return;
        row.SetSubItem(2, subject);
        if (to) row.SetSubItem(1, *to);
    }
    void PreviewReload(const QString& path) override {
        fMail* w = window();
        if (w && w->txtBodyMessage && w->ListViewAttachments)
            mMail::EMailCompanionFilesLoad(path, *w->txtBodyMessage, *w->ListViewAttachments);
    }
    bool OutboxUpload() override {
        QPointer<fMail> w = window();
        if (!w || !w->oMail || m_uploading) return false;
        // The window is not released while its session sends.
        WindowBusy::Scope busy(w->Busy());
        m_uploading = true;
        bool sent = false;
        try {
            sent = w->oMail->EmailDARTUploadOutbox();
        } catch (...) {
        }
        m_uploading = false;
        return sent;
    }
    void BrowserClickLink(const QString& text, std::int32_t selStart) override {
        if (fMail* w = window()) w->BrowserClickLink(text, selStart);
    }
    void BringToFront() override {
        if (fMail* w = window()) {
            w->raise();
            w->activateWindow();
        }
    }

private:
    bool m_uploading = false;
};

}  // namespace

MessageWindowHost::~MessageWindowHost() {
    if (s_registered == this) s_registered = nullptr;
}

MessageWindowHost* MessageWindowHost::Current() {
    if (s_registered) return s_registered;
    static MainWindowHost mainWindow;
    return fMail::Existing() ? &mainWindow : nullptr;
}

void MessageWindowHost::SetCurrent(MessageWindowHost* host) { s_registered = host; }
