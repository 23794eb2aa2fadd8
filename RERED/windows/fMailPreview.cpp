// The delayed preview of the clicked message and the fetch of a message's content.

#include "fMail.h"
#include "AtomicFile.h"

#include "ListView.h"
#include "MimeMessage.h"
#include "RichTextBox.h"
#include "Runtime.h"
#include "RuntimeError.h"
#include "StatusBar.h"
#include "UtilsMdl.h"
#include "Vb.h"
#include "cMessage.h"
#include "mMail.h"
#include "mMailAddress.h"
#include "mMailStore.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QSet>
#include <QTimer>

namespace {

const QString kSource = QStringLiteral("fMail");
const QString kSizeFormat = QStringLiteral("#,###,###,##0");

QString fileTime(const QString& path) {
    return QLocale::c().toString(QFileInfo(path).lastModified(), QStringLiteral("ddd, dd/MM/yyyy HH:mm"));
}

bool fileExists(const QString& path) { return !path.isEmpty() && QFileInfo(path).isFile(); }

}  // namespace

// The list's clicks and double-clicks reach the window's handlers. A long
// body shows its first screen at once and takes in the rest in steps while
// the window goes on.
void fMail::PreviewWire() {
    txtBodyMessage->SetFillInSteps(true);
    connect(ListViewMessages, &ListView::ItemClick, this, [this](const ListItem& item) {
        WindowEntry(m_busy, kSource, QStringLiteral("ListViewMessages_ItemClick"), [&] { ListViewMessages_ItemClick(item); });
    });
    connect(ListViewMessages, &ListView::DblClick, this, [this] {
        WindowEntry(m_busy, kSource, QStringLiteral("ListViewMessages_DblClick"), [&] { ListViewMessages_DblClick(); });
    });
}

// A click on the row the preview shows does nothing; a click on any other
// row, also on the one already at the list position (a double-click may have
// left the preview on the row before), shows it after the delay.
void fMail::ListViewMessages_ItemClick(const ListItem& Item) {
    TimerSpeedShow->stop();
    iListIndex = Item.Index();
    if (!bMultiSelect && Item.Key() != sPreviewedKey) TimerSpeedShow->start();
}

// The row the find window found becomes the list position and is previewed
// after the delay, as a plain click on it would make it.
void fMail::MessageFindFound(const ListItem& Item) {
    if (!Item.IsValid()) return;
    bMultiSelect = false;
    ListViewMessages_ItemClick(Item);
}

void fMail::TimerSpeedShow_Timer() {
    TimerSpeedShow->stop();
    EMailMessagePreView();
}

// Whether the row's content can be fetched from the server: an Inbox message
// still on the server, with a number to ask for.
static bool rowFetchable(const QString& contentPath, std::int32_t number) {
    if (number <= 0) return false;
    const QString name = UtilsMdl::PathGetFileName(contentPath);
    if (!name.startsWith(QLatin1String(mMail::kInboxPrefix))) return false;
    return mMail::EMailIsOnServer(mMail::EMailHeaderFileName(contentPath, 1));
}

void fMail::EMailMessagePreView() {
    if (iMailState != 0 && iMailState != 2) return;
    if (bClosing) return;
    WindowBusy::Scope busy(m_busy);
    // The busy state this preview owns (the opener's 2 included); another
    // procedure's state found at the end is left alone. A 2 found while a
    // download holds the session is the download's (this preview came from a
    // click during its wait), not an opener's.
    const bool askedToFetch = iMailState == 2 && m_pop3Hold.Kind() != Pop3HoldKind::Fetch;
    std::int32_t owned = askedToFetch ? 2 : -1;
    try {
        // 2.
        ProgressBarState->setValue(0);
        ListViewAttachments->Clear();
        bLinkOpened = false;
        txtBodyMessage->SetText(QString());
        txtBodyMessage->SetSelBullet(false);
        sPreviewedKey.clear();

        // 3. The row is taken once, as a handle.
        ListItem row = ListViewMessages->Item(iListIndex);
        const std::int32_t tagNumber = EmailMessageGetItem(row.Tag(), 2).toInt();
        iMessageNumber = tagNumber == 0 ? row.Index() : tagNumber;
        const std::int32_t number = iMessageNumber;

        // 4.
        const QString path = row.Key();
        enum class Mode { Stored, Fetch, HeaderOnly } mode = Mode::HeaderOnly;
        // A message marked as read holds only its header: it is fetched when
        // asked, and otherwise shown as a header.
        if (mMail::EMailContentStored(path)) mode = Mode::Stored;
        else if (askedToFetch && mMail::DownloadMessageType != 4 && !m_pop3Hold.IsHeld() && rowFetchable(path, tagNumber))
            mode = Mode::Fetch;
        sPreviewedKey = path;

        // 5., 6.
        lblBodySubject->setText(row.SubItem(2));
        lblBodySent->setText(row.SubItem(3));
        if (ModuleStatus == 8) {
            lblBodyFrom->setText(row.Text());
            lblBodyRecive->setText(mode == Mode::Stored ? fileTime(path) : QString());
        } else {
            lblBodyFrom->setText(row.SubItem(1));
        }

        // 7.
        oMimeMessage->Reset();
        oMimeMessage->SetAttachmentDir(mMail::AttachmentsFolder);
        pump();
        if (bClosing) return;
        if (!row.IsValid()) throw RuntimeError(35600, QStringLiteral("Index out of bounds"));

        StatusPanel text = StatusBarState->Panels().Item("TEXT");
        const QString previewText = QStringLiteral("PreView Message No. ") + QString::number(number);
        // 8.
        switch (mode) {
        case Mode::Fetch: {
            iMailState = 2;
            owned = 2;
            const bool ok = EMailMessageFetch();
            if (bClosing) return;
            // The fetch ended its own busy state.
            if (iMailState == 0) owned = 0;
            if (ok) text.SetText(previewText);
            break;
        }
        case Mode::Stored: {
            text.SetText(previewText);
            // The state of a download in progress is left to it.
            if (iMailState == 0 || owned >= 0) {
                iMailState = 3;
                owned = 3;
            }
            pump();
            if (bClosing) return;
            if (!row.IsValid()) throw RuntimeError(35600, QStringLiteral("Index out of bounds"));
            const bool companions = fileExists(mMail::EMailCompanionFileName(path, mMail::kRtfExtension)) ||
                                    fileExists(mMail::EMailCompanionFileName(path, mMail::kAttExtension));
            // A message stored without its companions is shown from the message itself.
            if (companions) mMail::EMailCompanionFilesLoad(path, *txtBodyMessage, *ListViewAttachments);
            else EmailLoadMessageFromFile(path, true, row);
            break;
        }
        case Mode::HeaderOnly:
            text.SetText(previewText);
            break;
        }

        // 9.
        if (mode != Mode::HeaderOnly && row.IsValid()) {
            mMail::LinksPaint(*txtBodyMessage);
            const QString tag = row.Tag();
            row.SetTag(QStringLiteral("TRUE;MSG:") + QString::number(EmailMessageGetItem(tag, 2).toInt()) +
                       QStringLiteral(";ITEM:") + QString::number(EmailMessageGetItem(tag, 3).toInt()) +
                       QLatin1Char(';'));
            ProgressBarState->setValue(0);
        }
    } catch (...) {
        if (bClosing) return;
        PassOver([] { UtilsMdl::ErrorLog(CurrentError(), kSource, QStringLiteral("EMailMessagePreView"), true); });
    }
    if (bClosing) return;
    // 10.
    if (owned >= 0 && iMailState == owned) iMailState = 0;
    SetDefaultPointer();
}

// Makes sure the number still names the message of the header file before
// anything is downloaded or deleted by it: a number this session's receive
// saw for the header is taken as it is; otherwise the session looks for the
// message (each message selected at most once per session). Returns the
// number that holds it, 0 when the mailbox no longer holds it.
std::int32_t fMail::EMailMessageNumberConfirm(const QString& pHeaderFile, std::int32_t pNumber) {
    const auto seen = m_sessionNumbers.constFind(pHeaderFile);
    if (seen != m_sessionNumbers.constEnd() && seen.value() == pNumber) return pNumber;
    const QString stored = mMail::FileLoadBinary(pHeaderFile, 0);
    const std::int32_t found = oMessage->LocateMessage(pNumber, stored, [this] { return bClosing; });
    if (found > 0) m_sessionNumbers.insert(pHeaderFile, found);
    return found;
}

// The POP3 control's text for the failure of its last call, on one line;
// empty when it reported none.
QString fMail::Pop3FailureText() {
    QString text;
    PassOver([&] {
        if (oMessage->ErrorNo().toInt() != 0) text = oMessage->ErrorText();
    });
    while (text.endsWith(QLatin1Char('\n')) || text.endsWith(QLatin1Char('\r'))) text.chop(1);
    return text;
}

bool fMail::Pop3SessionOpen() {
    bool open = false;
    PassOver([&] { open = oMessage->ConnectStatus(); });
    return open;
}

// Says once why the fetch of message pNumber stored nothing. A file that
// could not be written (pWriteErrno) names its folder and the cause in a box,
// and the status does not go on showing the download. A session that failed
// after the log-in gives the control's text: the status shows it and keeps
// it, "Errors.Txt" gets it, and a fetch the user started shows it in a box
// (a fetch of the receive leaves it to the receive's result, through
// m_fetchFailure).
void fMail::FetchFailureSay(const QString& pPath, std::int32_t pNumber, int pWriteErrno, bool pForReceive) {
    StatusPanel text = StatusBarState->Panels().Item("TEXT");
    if (pWriteErrno != 0) {
        text.SetText(QString());
        m_fetchFailureShown = true;
        UtilsMdl::MsgBoxShow(AtomicFile::FailureText(pPath, pWriteErrno), 16, QString());
        return;
    }
    const QString cause = Pop3FailureText();
    if (cause.isEmpty()) return;
    m_fetchFailure = QStringLiteral("Error Fetching Content of Message No. ") + QString::number(pNumber) +
                     QStringLiteral(": ") + cause;
    text.SetText(m_fetchFailure);
    UtilsMdl::ErrorLog(m_fetchFailure, kSource, QStringLiteral("EMailMessageFetch"), false);
    if (pForReceive) return;
    m_fetchFailureShown = true;
    UtilsMdl::MsgBoxShow(m_fetchFailure, 16, QString());
}

bool fMail::EMailMessageFetch() {
    if (bClosing) return false;
    m_fetchFailure.clear();
    m_fetchFailureShown = false;
    const bool forReceive = m_fetchForReceive;
    Pop3Hold::Token hold;
    if (!forReceive) {
        hold = m_pop3Hold.Take(Pop3HoldKind::Fetch);
        if (!hold) return false;
    }
    WindowBusy::Scope busy(m_busy);
    bool result = false;
    try {
        // 3. The row is taken once, as a handle.
        ListItem row = ListViewMessages->Item(iListIndex);
        const QString path = row.Key();
        std::int32_t number = EmailMessageGetItem(row.Tag(), 2).toInt();
        const QString headerFile = mMail::EMailHeaderFileName(path, 1);
        if (!rowFetchable(path, number)) return false;
        SetHourglass();
        iMessageNumber = number;

        // 4.
        txtBodyMessage->SetSelFontName(QStringLiteral("Arial"));
        txtBodyMessage->SetSelFontSize(10);
        txtBodyMessage->SetText(QString());
        txtBodyMessage->SetSelStart(0);
        txtBodyMessage->SetSelColor(Qt::black);
        txtBodyMessage->SetSelUnderline(false);

        // 5.
        TimerAutoDisconnect->stop();
        TimerCheckMailInterval->stop();
        ProgressBarState->setValue(0);

        // 6.
        std::int16_t mode = 2;
        const bool connected = EMaiServerConnect(mode);
        if (bClosing) return false;
        // The connect step's own box said why: the fetch says it no more.
        if (!connected) m_fetchFailureShown = m_connectFailureShown;
        if (connected) {
            StatusPanel text = StatusBarState->Panels().Item("TEXT");
            const std::int32_t confirmed = EMailMessageNumberConfirm(headerFile, number);
            if (bClosing) return false;
            if (confirmed <= 0 && !Pop3SessionOpen() && !Pop3FailureText().isEmpty()) {
                // The session failed while the message was looked for.
                FetchFailureSay(path, number, 0, forReceive);
                if (bClosing) return false;
            } else if (confirmed <= 0) {
                const QString gone = QStringLiteral("Message No. ") + QString::number(number) +
                                     QStringLiteral(" is no longer on the server");
                text.SetText(gone);
                UtilsMdl::ErrorLog(gone + QStringLiteral(": ") + headerFile, kSource,
                                   QStringLiteral("EMailMessageFetch"), false);
            } else {
                if (confirmed != number && row.IsValid()) {
                    const QString tag = row.Tag();
                    row.SetTag(UtilsMdl::StringPieceGet(tag, 1, QStringLiteral(";"), QStringLiteral("FORWARD")) +
                               QStringLiteral(";MSG:") + QString::number(confirmed) + QStringLiteral(";ITEM:") +
                               QString::number(EmailMessageGetItem(tag, 3).toInt()) + QLatin1Char(';'));
                }
                number = confirmed;
                iMessageNumber = number;

                // 7.
                text.SetText(QStringLiteral("Fetching Content of Message No. ") + QString::number(number) +
                             QStringLiteral(" ..."));
                pump();
                if (bClosing) return false;

                // 8. A message marked as read holds its header copy there.
                const bool markedRead = fileExists(path) && !mMail::EMailContentStored(path);
                oMessage->MessageFileName = path;
                const bool ok = oMessage->FetchContent(number);
                result = ok;
                // 9.
                QApplication::beep();
                // 10.
                if (bClosing) return result;
                // A failed download leaves nothing at the content path, and
                // says why.
                if (!ok && fileExists(path)) QFile::remove(path);
                // It stays marked as read.
                if (!ok && markedRead) PassOver([&] { mMail::EMailMarkAsRead(path); });
                if (!ok) {
                    FetchFailureSay(path, number, oMessage->FetchWriteFailure(), forReceive);
                    if (bClosing) return result;
                }
                // 11.
                if (fileExists(path) && row.IsValid())
                    row.SetSubItem(4, FormatNumber(static_cast<double>(QFileInfo(path).size()), kSizeFormat));
                // 12.
                if (ok && row.IsValid()) {
                    row.SetSmallIcon(QStringLiteral("MESSAGE_OPEN"));
                    EmailLoadMessageFromFile(path, false, row);
                    const bool loaded = bMessageLoaded;
                    if (mMail::ServerDeleteMessageDefault) {
                        // The mark changes once the session's QUIT was accepted.
                        if (oMessage->DeleteFromServer(number)) m_sessionDeletes << headerFile;
                        if (bClosing) return result;
                    }
                    if (loaded) {
                        mMail::EMailCompanionFilesSave(path, *txtBodyMessage, *ListViewAttachments);
                        mMail::EMailAttachmentsDelete(*ListViewAttachments);
                    }
                    if (row.IsValid()) row.SetBold(false);
                }
            }
        }
    } catch (...) {
        if (bClosing) return result;
        PassOver([] { UtilsMdl::ErrorLog(CurrentError(), kSource, QStringLiteral("EMailMessageFetch"), true); });
    }
    if (bClosing) return result;
    // 13.
    SetDefaultPointer();
    TimerFetchProgressBar->stop();
    ProgressBarState->setValue(0);
    if (!forReceive) {
        TimerAutoDisconnect->start();
        iIdleTicks = 0;
        if (mMail::CheckMailInterval > 0) {
            TimerCheckMailInterval->start();
            iCheckTicks = 0;
        }
        iMailState = 0;
    }
    return result;
}
