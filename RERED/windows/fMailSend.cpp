// Sending the Outbox and switching accounts.

#include "fMail.h"

#include "MimeMessage.h"
#include "RepaintCoalescer.h"
#include "StatusBar.h"
#include "XTFtp.h"
#include "cMail.h"
#include "mMail.h"
#include "mMailStore.h"

#include <QProgressBar>
#include <QScopeGuard>
#include <QTimer>

void fMail::EMailMessagesSend() {
    if (bClosing) return;
    // One upload at a time: a send asked for while one runs does nothing,
    // and lists nothing in the middle of the running one.
    if (!oMail || oMail->IsUploading()) return;
    // The window is released only after the upload returned.
    WindowBusy::Scope busy(m_busy);
    // 1.
    TimerAutoDisconnect->stop();
    iIdleTicks = 0;
    // 2. Its progress and results reach the status bar through oMail_ShowState,
    // painted at most ten times a second.
    bool sent = false;
    {
        RepaintCoalescer paint({static_cast<QWidget*>(StatusBarState), static_cast<QWidget*>(ProgressBarState)});
        m_sendPaint = &paint;
        m_sendPercent = -1;
        const auto paintEnd = qScopeGuard([this] {
            // The bar shows the last value reported.
            if (m_sendPercent >= 0) ProgressBarState->setValue(m_sendPercent);
            m_sendPercent = -1;
            m_sendPaint = nullptr;
        });
        sent = oMail->EmailDARTUploadOutbox();
    }
    if (bClosing) return;
    const QString result = PanelText(QStringLiteral("TEXT"));
    // 3. The Outbox, with what is still waiting; not while a receive, a
    // fetch or a delete on the server works in the list. The listing clears
    // the status text; why nothing or not everything was sent stays readable.
    if (!m_pop3Hold.IsHeld()) {
        EMailFolderView(QString::fromLatin1(mMail::kFolderOutbox));
        if (bClosing) return;
        if (!sent || oMail->UploadNamesMessages()) SetPanelText(QStringLiteral("TEXT"), result);
    }
    // 4.
    TimerAutoDisconnect->start();
}

void fMail::SendStateShow(const QString& text, int percent) {
    if (percent >= 0 && percent <= 100) m_sendPercent = percent;
    if (!text.isEmpty()) StatusBarState->Panels().Item("TEXT").SetText(text);
    // The bar is not painted between two paints of the coalescer: its value
    // (which costs a style and accessibility round each time) is set only
    // right before one.
    if (!m_sendPaint->Due()) return;
    if (m_sendPercent >= 0) ProgressBarState->setValue(m_sendPercent);
    m_sendPercent = -1;
    m_sendPaint->Tick();
}

void fMail::AccountsListView() {
    if (bClosing) return;
    // The account does not change under running mail work.
    if (MailWorkRunning()) return;
    WindowBusy::Scope busy(m_busy);
    // 1.
    if (!mMail::AccountsDialogShow()) return;
    if (bClosing) return;
    // A paused receive of the old account is not resumed for the new one.
    iResumeIndex = 0;
    // 2.
    sInboxMessagePre = mMail::InboxFolder + QLatin1String(mMail::kInboxPrefix);
    sOutboxMessagePre = mMail::OutboxFolder + QLatin1String(mMail::kOutboxPrefix);
    // 3.
    oMimeMessage->SetAttachmentDir(mMail::AttachmentsFolder);
    oMimeMessage->SetOverwrite(true);
    // 4.
    switch (ModuleStatus) {
    case 1:
        if (XTFtp* ftp = oMail->oFTPControl.get(); ftp && ftp->Connected())
            oMail->FTPTransfer(8, QString(), QString(), true, false);
        if (bClosing) return;
        FTPViewRefresh(QString());
        break;
    case 8:
    case 9:
    case 10:
    case 12:
        EMailFolderView(QString::fromLatin1(mMail::kFolderInbox));
        break;
    default:
        break;
    }
}
