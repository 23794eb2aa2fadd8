#include "fMessage.h"

#include "ListView.h"
#include "MainWindowServices.h"
#include "MessageWindowHost.h"
#include "MimeMessage.h"
#include "RichTextBox.h"
#include "Runtime.h"
#include "RuntimeError.h"
#include "UtilsMdl.h"
#include "Vb.h"
#include "cMail.h"
#include "mMail.h"
#include "mMailStore.h"

#include <QCloseEvent>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QProgressBar>
#include <QTemporaryDir>
#include <QTextDocument>
#include <QTextEdit>
#include <QTimer>

QList<RecipientsPick::Entry> fMessage::recipientsOf(QLineEdit* box) const {
    return (box == txtTo ? m_pickTo : m_pickCc).Entries(box->text());
}

namespace {

// What the encoder gets of a box: its entries with "; " between them.
QString sentOf(const QList<RecipientsPick::Entry>& entries) {
    QStringList out;
    for (const RecipientsPick::Entry& entry : entries) out << entry.sent;
    return out.join(QStringLiteral("; "));
}

}  // namespace

// OutboxFolder "SENT" user stamp ".822", the stamp stepped a second at a
// time until the message, header and companion names are all free.
QString fMessage::newMessageFileName() const {
    const QString prefix = mMail::OutboxFolder + QStringLiteral("SENT");
    QDateTime when = Now();
    for (int i = 0; i < 100000; ++i, when = when.addSecs(1)) {
        const QString name = mMail::EMailOutboxMessageFileName(prefix, when);
        bool free = true;
        for (const QString& file : mMail::EMailMessageFiles(name))
            if (QFileInfo::exists(file)) free = false;
        for (const char* extension : {mMail::kRtfExtension, mMail::kAttExtension})
            if (QFileInfo::exists(mMail::EMailCompanionFileName(name, extension))) free = false;
        if (free) return name;
    }
    return QString();
}

// 1 saved, 0 refused by a check (or nothing to save), -1 failed or refused
// for a recipient that is not an address (the window stays).
int fMessage::MessageSave(bool deliver) {
    // A message opened for reading is never rewritten.
    if (!bEdited) return 0;
    Work work(*this);
    QPointer<fMessage> self(this);
    const QList<RecipientsPick::Entry> toEntries = recipientsOf(txtTo);
    const QList<RecipientsPick::Entry> ccEntries = recipientsOf(txtCC);
    if (toEntries.isEmpty()) {
        UtilsMdl::MsgBoxShow(QStringLiteral("You did not fill destination address!"), 64, UtilsMdl::gAppTitle);
        return 0;
    }
    // No entry is left out without a word: one that yields no address stops
    // the save, and the window stays.
    for (const RecipientsPick::Entry& entry : toEntries + ccEntries) {
        if (entry.address) continue;
        UtilsMdl::MsgBoxShow(
            QLatin1Char('"') + mMail::RecipientShown(entry.shown) + QStringLiteral("\" is not an e-mail address."), 64,
            UtilsMdl::gAppTitle);
        return -1;
    }
    if (Vb::Trim(txtSubject->text()).isEmpty()) {
        const int answer = UtilsMdl::MsgBoxShow(
            QStringLiteral("You did not fill subject text. Do you want to send the message anyway ?"), 36,
            UtilsMdl::gAppTitle);
        if (!self || answer != 6) return 0;
    }
    const QString to = sentOf(toEntries);
    const bool wasNew = bNew;
    QString fileName = sMessageFileName;
    if (bNew) {
        mMail::gProgressCaption = QStringLiteral("Encoding Content of Message No. ");
        fileName = newMessageFileName();
        oCurrentMessage = MimeMessage;
    }
    // Nothing is saved under a name the window did not make or open for editing.
    if (fileName.isEmpty()) return 0;

    const int rows = ListViewAttachments->Count();
    QList<QStringList> table(3, QStringList(rows + 1));
    for (int i = 1; i <= rows; ++i) {
        table[1][i] = attachmentPath(i);
        table[2][i] = table[1][i];
    }
    ProgressBarMessage->setValue(0);
    ProgressBarMessage->show();
    ProgressBarMessage->raise();
    pump();
    if (!self) return -1;
    if (!oMail) oMail = new cMail(this);
    oMail->oMailBuilderMIME = oCurrentMessage;
    const QString cc = sentOf(ccEntries);
    QString subject = txtSubject->text();
    subject.replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
    bool encoded = false;
    const QString body = txtBodyText->Text();
    PassOver([&] { encoded = oMail->EmailUploadGeneralDART(body, subject, table, false, to, fileName, cc); });
    if (!self) return -1;
    if (!encoded) {
        ProgressBarMessage->hide();
        return -1;
    }
    sMessageFileName = fileName;
    m_saved = true;

    MessageWindowHost* host = MessageWindowHost::Current();
    const std::int32_t view = host ? host->ModuleStatus() : 0;
    const bool inOutbox = QFileInfo(fileName).absolutePath() == QFileInfo(mMail::OutboxFolder).absolutePath() ||
                          QFileInfo(fileName).absolutePath() + QLatin1Char('/') == mMail::OutboxFolder;
    if (view == 10 || wasNew || inOutbox) {
        PassOver([&] { mMail::EMailCompanionFilesSave(fileName, *txtBodyText, *ListViewAttachments); });
        // An empty body or list leaves no old companion behind.
        if (txtBodyText->editor()->document()->isEmpty())
            QFile::remove(mMail::EMailCompanionFileName(fileName, mMail::kRtfExtension));
        if (rows == 0) QFile::remove(mMail::EMailCompanionFileName(fileName, mMail::kAttExtension));
    }
    if (deliver && mMail::SendImmediately && host) {
        // An upload that meets another one running is refused; the message
        // goes with the next.
        if (host->MailIdle()) host->OutboxUpload();
        if (!self) return 1;
        host = MessageWindowHost::Current();
    }
    if (host) {
        const std::int32_t now = host->ModuleStatus();
        if (now == 10 && wasNew) {
            if (host->MailIdle()) host->OutboxRelist();
        } else if (now == 10) {
            if (host->SelectedMessageKey() == fileName) host->PreviewReload(fileName);
            host->MessageRowSet(fileName, txtSubject->text(), to);
        } else if (!wasNew) {
            host->MessageRowSet(fileName, txtSubject->text(), std::nullopt);
        }
    }
    if (!self) return 1;
    ProgressBarMessage->hide();
    bChanged = false;
    if (MainWindowServices* services = MainWindowServices::Current()) {
        services->SetPanelText(QStringLiteral("TEXT"), QString());
        services->SetProgressValue(0);
    }
    return 1;
}

bool fMessage::SaveChangesAsked(bool deliver) {
    QPointer<fMessage> self(this);
    const int answer = UtilsMdl::MsgBoxShow(QStringLiteral("The message changed. Do you want to save changes ?"), 35,
                                            UtilsMdl::gAppTitle);
    if (!self || answer == 2) return false;
    if (answer == 6) {
        // A Yes whose save did not happen keeps the window.
        if (MessageSave(deliver) != 1) return false;
        pump();
        if (!self) return false;
    }
    return true;
}

bool fMessage::MessageClose(bool pUnload, bool deliver) {
    if (bChanged && bEdited && !SaveChangesAsked(deliver)) return false;
    PassOver([&] { mMail::EMailAttachmentsDelete(*ListViewAttachments); });
    mMail::gProgressCaption = QStringLiteral("Fetching Content of Message No. ");
    if (pUnload) unloadNow();
    return true;
}

void fMessage::closeWhenIdle() {
    m_closeAsked = false;
    if (bClosing || m_work > 0) return;
    WindowEntry(m_busy, QString(), QStringLiteral("MessageClose"), [&] { MessageClose(true); });
}

void fMessage::unloadNow() {
    if (bClosing) return;
    bClosing = true;
    m_attachments.reset();
    hide();
    m_busy.ReleaseWhenIdle();
}

void fMessage::closeEvent(QCloseEvent* event) {
    event->ignore();
    if (bClosing) return;
    if (m_work > 0) {
        // Carried out once the running work has ended.
        m_closeAsked = true;
        return;
    }
    WindowEntry(m_busy, QString(), QStringLiteral("Form_QueryUnload"), [&] { MessageClose(true); });
}
