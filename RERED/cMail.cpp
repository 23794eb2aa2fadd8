#include "cMail.h"

#include "MimeMessage.h"
#include "Runtime.h"
#include "RuntimeError.h"
#include "Smtp.h"
#include "UtilsMdl.h"
#include "mMail.h"
#include "mMailAddress.h"
#include "mMailHeaders.h"
#include "mMailStore.h"

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>

namespace {

const QString kSource = QStringLiteral("cMail");

// Adds the address of each entry of a recipient list, in order. An entry
// that yields no address is refused by name: nothing of a list is left out
// without a word.
void addRecipients(MimeAddressList& list, const QString& recipients) {
    QStringList addresses;
    for (const QString& entry : mMail::RecipientEntries(recipients)) {
        const QString address = mMail::RecipientAddress(entry);
        if (address.isEmpty())
            throw RuntimeError(Err::InvalidProcedureCall,
                               QLatin1Char('"') + entry + QStringLiteral("\" is not an e-mail address."));
        addresses << address;
    }
    for (const QString& address : addresses) list.Add(address);
}

}  // namespace

cMail::cMail(QObject* parent)
    : QObject(parent),
      oMailBuilderSMTP([this](QObject* before, Smtp* now) { smtpBound(before, now); }),
      oMailBuilderMIME(nullptr),
      oFTPControl([this](QObject* before, XTFtp* now) { ftpBound(before, now); }) {}

cMail::~cMail() = default;

void cMail::smtpBound(QObject* before, Smtp* now) {
    if (before) QObject::disconnect(before, nullptr, this, nullptr);
    if (!now) return;
    connect(now, &Smtp::OnProgress, this, &cMail::SmtpOnProgress);
    connect(now, &Smtp::OnException, this, &cMail::SmtpOnException);
}

void cMail::report(const QString& text, int percent, bool complete) {
    Q_EMIT ShowState(text, 0, 0, percent, complete);
}

void cMail::SmtpOnProgress(int operation, int status, const QString& reply, int percent) {
    const bool complete = status == 1;
    const QString shownPercent = QString::number(percent);
    if (operation == 0 || operation == 1) {
        report(reply + QStringLiteral("  ... ") + shownPercent + QStringLiteral(" %"), percent, complete);
    } else if (operation == 7) {
        report(QStringLiteral("Sending Message ") + QString::number(m_uploadPosition) + QStringLiteral(" of ") +
                   QString::number(m_uploadCount) + QStringLiteral("  ... ") + shownPercent + QStringLiteral(" %"),
               percent, complete);
    } else {
        report(QString(), percent, complete);
    }
}

void cMail::SmtpOnException(int code, const QString& text) {
    // The server's own reply: its code before its text.
    m_smtpFailure = code >= 100 && code <= 599 ? QString::number(code) + QLatin1Char(' ') + text : text;
    report(text + QStringLiteral("  (") + QString::number(code) + QLatin1Char(')'), 0, true);
}

bool cMail::EmailUploadGeneralDART(const QString& pBodyText, const QString& pSubject,
                                   const QList<QStringList>& pFilesArray, bool pDeliverNow, QString pTo,
                                   const QString& pMessageFileName, QString pCc) {
    bool result = false;
    try {
        MimeMessage* mime = oMailBuilderMIME.get();
        if (!mime) throw ObjectNotSetError();
        mime->Reset();
        mime->ToList().Clear();
        addRecipients(mime->ToList(), pTo);
        mime->CcList().Clear();
        addRecipients(mime->CcList(), pCc);
        mime->SetFrom(mMail::EmailAddress);
        mime->SetSubject(pSubject);
        mime->SubParts().Add().SetContentData(pBodyText);
        if (pFilesArray.size() < 2) throw RuntimeError(Err::SubscriptOutOfRange, QStringLiteral("Subscript out of range"));
        const QStringList& files = pFilesArray.at(1);
        for (qsizetype k = 1; k < files.size(); ++k) mime->SubParts().Add().SetContentFile(files.at(k));
        // The message and then its header file, each written whole: a
        // listing reads header files only, so it never shows a message that
        // is not whole; a message whose header file a kill cut off gets one
        // at the next listing (EMailOutboxHeadersRepair).
        const bool existed = QFileInfo(pMessageFileName).isFile();
        result = mime->Encode(pMessageFileName);
        if (!QFileInfo(pMessageFileName).isFile())
            throw RuntimeError(Err::FileNotFound, QStringLiteral("File not found: ") + pMessageFileName);
        try {
            mMail::EMailOutboxHeaderWrite(pMessageFileName);
        } catch (...) {
            // A new message without its header file is not kept.
            if (!existed) QFile::remove(pMessageFileName);
            throw;
        }
        pump();
    } catch (...) {
        UtilsMdl::ErrorLog(CurrentError(), kSource, QStringLiteral("EmailUploadGeneralDART"), true);
        return false;
    }
    if (pDeliverNow) EmailDARTUploadOutbox();
    return result;
}

bool cMail::EmailDARTUploadOutbox() {
    // One upload at a time: a second one asked for while the first waits on
    // the server is refused.
    if (m_uploading) return false;
    m_uploading = true;
    m_uploadStopped = false;
    const auto done = qScopeGuard([this] { m_uploading = false; });
    try {
        return uploadOutbox();
    } catch (...) {
        UtilsMdl::ErrorLog(CurrentError(), kSource, QStringLiteral("EmailDARTUploadOutbox"), true);
        return false;
    }
}

void cMail::UploadStop() {
    if (!m_uploading) return;
    m_uploadStopped = true;
    if (Smtp* smtp = oMailBuilderSMTP.get()) smtp->Abort();
}

bool cMail::uploadOutbox() {
    m_uploadNamesMessages = false;
    if (!mMail::gFileSystem) throw ObjectNotSetError();
    QStringList messages;
    QStringList taken;  // taken by the server at an earlier send, marked so
    for (const FileEntry& entry : mMail::gFileSystem->FilesMatching(mMail::OutboxFolder + QStringLiteral("SENT*.822"))) {
        if (entry.Name().startsWith(QLatin1String("SENT_H_"))) continue;
        (mMail::EMailOutboxSentMarked(entry.Path()) ? taken : messages) << entry.Path();
    }
    // What the server took before and Sent Items could not take then moves
    // now; it is never sent again.
    QStringList notMoved;
    for (const QString& path : taken) sentMessageMove(path, true, notMoved);
    m_uploadCount = static_cast<int>(messages.size());
    if (m_uploadCount == 0) {
        m_uploadNamesMessages = !notMoved.isEmpty();
        report(m_uploadNamesMessages ? uploadSummary({}, notMoved) : QStringLiteral("No Messages to Send !"), 0, true);
        notMovedTell(notMoved, true);
        return false;
    }

    if (!mMail::gDialUp) throw ObjectNotSetError();
    bool wanted = true;
    mMail::gDialUp->SetConnected(wanted);
    if (!mMail::gDialUp->IsConnected()) {
        if (!notMoved.isEmpty()) report(uploadSummary({}, notMoved), 0, true);
        notMovedTell(notMoved, true);
        return false;
    }

    if (!oMailBuilderSMTP) throw ObjectNotSetError();
    oMailBuilderSMTP->Timeout = 40;
    oMailBuilderSMTP->Blocking = true;

    const QString server = mMail::SMTPServerAddress;
    report(QStringLiteral("Connecting to '") + server + QStringLiteral("'  ..."), 0, false);
    m_smtpFailure.clear();
    const int login = oMailBuilderSMTP->SvrLogin(server, mMail::MailUserName, mMail::MailUserPassword);
    pump();
    if (login == 0) {
        // The status must not go on saying "Connecting"; it says why, in the
        // server's words.
        QString text = QStringLiteral("Could not log in to '") + server + QLatin1Char('\'');
        if (!m_smtpFailure.isEmpty()) text += QStringLiteral(": ") + m_smtpFailure;
        UtilsMdl::ErrorLog(text, kSource, QStringLiteral("EmailDARTUploadOutbox"), false);
        report(withSummary(text, {}, notMoved), 0, true);
        notMovedTell(notMoved, true);
        return false;
    }
    report(QStringLiteral("Connected to '") + server + QLatin1Char('\''), 0, true);

    // Each message the server refused, by its subject, with the server's reply.
    QStringList notSent;
    for (int i = 1; i <= m_uploadCount && !m_uploadStopped; ++i) {
        m_uploadPosition = i;
        bool sent = false;
        const QString path = messages.at(i - 1);
        m_smtpFailure.clear();
        try {
            report(QStringLiteral("Sending Message ") + QString::number(i) + QStringLiteral(" of ") +
                       QString::number(m_uploadCount) + QStringLiteral("  ... "),
                   0, false);
            Smtp* smtp = oMailBuilderSMTP.get();
            if (!smtp) throw ObjectNotSetError();
            // The next message may go out while this one's result is taken.
            sent = smtp->Mail(path, i < m_uploadCount ? messages.at(i) : QString()) != 0;
            if (m_uploadStopped && !sent) {
                notMovedTell(notMoved, false);
                return false;
            }
        } catch (...) {
            if (m_uploadStopped) {
                notMovedTell(notMoved, false);
                return false;
            }
            // What ended it: the server's reply with its code, else the
            // failure's own text.
            const QString cause = m_smtpFailure.isEmpty() ? CurrentError().Description() : m_smtpFailure;
            if (Smtp* smtp = oMailBuilderSMTP.get()) smtp->Abort();
            // The session is over: the user is told which message it was
            // sending and which it did not try. They stay in the Outbox.
            QString text = QStringLiteral("Sending ") + quotedSubject(path) + QStringLiteral(" broke off: ") + cause;
            if (i < m_uploadCount) {
                if (!text.endsWith(QLatin1Char('.'))) text += QLatin1Char('.');
                text += QStringLiteral(" Not tried: ") + subjectsNamed(messages.mid(i)) + QLatin1Char('.');
            }
            // The messages taken but not moved are named here too.
            text = withSummary(text, notSent, notMoved);
            report(text, 0, true);
            UtilsMdl::ErrorLog(text, kSource, QStringLiteral("EmailDARTUploadOutbox"), true);
            return false;
        }
        QApplication::beep();
        if (sent && QFileInfo(path).isFile()) sentMessageMove(path, false, notMoved);
        if (!sent) {
            // It stays in the Outbox, and the user is told why.
            const QString named = quotedSubject(path) + QStringLiteral(" - ") + m_smtpFailure;
            notSent << named;
            UtilsMdl::ErrorLog(QStringLiteral("Not sent: ") + named + QStringLiteral(" (") + QFileInfo(path).fileName() +
                                   QLatin1Char(')'),
                               kSource, QStringLiteral("EmailDARTUploadOutbox"), false);
        }
    }

    if (m_uploadStopped) {
        notMovedTell(notMoved, false);
        return false;
    }
    if (oMailBuilderSMTP && oMailBuilderSMTP->SvrConnected()) oMailBuilderSMTP->SvrLogout();
    const QString summary = uploadSummary(notSent, notMoved);
    m_uploadNamesMessages = !summary.isEmpty();
    if (m_uploadNamesMessages) report(summary, 0, true);
    notMovedTell(notMoved, true);
    return true;
}

void cMail::sentMessageMove(const QString& path, bool marked, QStringList& notMoved) {
    QString cause;
    try {
        const QString moved = mMail::EMailMessageMove(path, mMail::SentItemsFolder);
        // In Sent Items the mark has done its work.
        if (marked && !moved.isEmpty()) PassOver([&] { mMail::EMailOutboxSentMarkSet(moved, false); });
        return;
    } catch (...) {
        const QString problem = mMail::FolderProblem(mMail::SentItemsFolder);
        cause = problem.isEmpty() ? CurrentError().Description()
                                  : QStringLiteral("Sent Items \"") + mMail::SentItemsFolder + QStringLiteral("\" ") + problem;
    }
    // It stays in the Outbox, marked, so that no send sends it again.
    if (!marked && QFileInfo(path).isFile()) {
        try {
            mMail::EMailOutboxSentMarkSet(path, true);
        } catch (...) {
            cause += QStringLiteral(" (it could not be marked as sent either, so the next Send sends it again: ") +
                     CurrentError().Description() + QLatin1Char(')');
        }
    }
    notMoved << quotedSubject(path) + QStringLiteral(" - ") + cause;
}

QString cMail::notMovedText(const QStringList& notMoved) {
    QString text = QStringLiteral("Sent, not moved into Sent Items: ") + notMoved.join(QStringLiteral("; "));
    if (!text.endsWith(QLatin1Char('.'))) text += QLatin1Char('.');
    return text + QStringLiteral(" Kept in the Outbox, not sent again.");
}

void cMail::notMovedTell(const QStringList& notMoved, bool show) {
    if (notMoved.isEmpty()) return;
    UtilsMdl::ErrorLog(notMovedText(notMoved), kSource, QStringLiteral("EmailDARTUploadOutbox"), show);
}

QString cMail::uploadSummary(const QStringList& notSent, const QStringList& notMoved) {
    QStringList parts;
    if (!notSent.isEmpty()) parts << QStringLiteral("Not sent: ") + notSent.join(QStringLiteral("; "));
    if (!notMoved.isEmpty()) parts << notMovedText(notMoved);
    return parts.join(QStringLiteral("  "));
}

QString cMail::withSummary(const QString& text, const QStringList& notSent, const QStringList& notMoved) {
    const QString summary = uploadSummary(notSent, notMoved);
    return summary.isEmpty() ? text : text + QStringLiteral("  ") + summary;
}

QString cMail::quotedSubject(const QString& path) { return QLatin1Char('"') + outboxSubject(path) + QLatin1Char('"'); }

QString cMail::subjectsNamed(const QStringList& paths) {
    // A long Outbox is named in part.
    constexpr qsizetype kNamed = 10;
    QStringList named;
    for (qsizetype k = 0; k < paths.size() && k < kNamed; ++k) named << quotedSubject(paths.at(k));
    QString text = named.join(QStringLiteral("; "));
    if (paths.size() > kNamed) text += QStringLiteral(" and %1 more").arg(paths.size() - kNamed);
    return text;
}

QString cMail::outboxSubject(const QString& path) {
    QString subject;
    PassOver([&] {
        const mMail::HeaderFile header = mMail::EMailHeaderFileLoad(mMail::EMailHeaderFileName(path, 1));
        if (header.Opened) subject = mMail::EMailHeaderValuesGet(header.Text).Subject;
    });
    return subject;
}

bool cMail::CDORecipientsGet(QString& /*pReturnNames*/, QString& /*pReturnEmailAddresses*/) { return false; }
