// Receiving mail, the check-mail and auto-disconnect timers, and the progress reports of the sessions and controls.

#include "fMail.h"

#include "RepaintCoalescer.h"

#include "DialUpConnection.h"
#include "FileLock.h"
#include "FileSystemAccess.h"
#include "PictureBox.h"
#include "ListView.h"
#include "MsgBoxWindow.h"
#include "RichTextBox.h"
#include "Runtime.h"
#include "RuntimeError.h"
#include "StatusBar.h"
#include "UtilsMdl.h"
#include "Vb.h"
#include "cMessage.h"
#include "mListView.h"
#include "mMail.h"
#include "mMailStore.h"

#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSet>
#include <QThreadPool>
#include <QTimer>
#include <QTreeWidget>

#include <cerrno>
#include <deque>
#include <exception>
#include <future>
#include <memory>
#include <optional>
#include <system_error>

namespace {

const QString kSource = QStringLiteral("fMail");
const QString kSortNumberFormat = QStringLiteral("########0");
const QString kSortDateFormat = QStringLiteral("ddd, dd/MM/yyyy HH:mm");
const QString kUnableToRetrieve = QStringLiteral("Unable to retrieve");
const QString kStampFormat = QStringLiteral("ddMMyyyyHHmmss");
// Short enough to stand whole in the status text at the window's design size.
const QString kReceivingElsewhere = QStringLiteral("Another window or program is receiving mail");
// How often a receive lets window messages run and puts new rows in the list.
constexpr qint64 kPumpMs = 80;
// A long list is laid out again whole for each batch of rows: batches come
// no closer than this many times the last batch's own time, so the list's
// share of a long receive stays the same however many rows it holds.
constexpr qint64 kRowsSpacing = 20;

QByteArray blockHash(const QString& block) {
    return QCryptographicHash::hash(headerBlockForComparison(block).toLatin1(), QCryptographicHash::Sha1);
}

// A stored header block that names a message: a file cut short by a crash
// (empty, or without a single header line) counts as absent.
bool blockUsable(const QString& block) { return block.contains(QLatin1Char(':')); }

QString stampAfter(const QString& stamp) {
    QDateTime when = QDateTime::fromString(stamp, kStampFormat);
    if (!when.isValid()) when = QDateTime::currentDateTime();
    return mMail::EMailStamp(when.addSecs(1));
}

}  // namespace

// A received header as the session gave it, kept until it is stored.
struct ReceivedHeader {
    std::int32_t number = 0;
    QString block;
    QByteArray hash;   // the block's, as the stored ones are hashed
    QString date;      // the Date line as it came
    tMessageHeader record;
    QDateTime received;  // the receipt's time, taken once
    // The file it is being written to, and whether that went: false when
    // another file took the name first; a failure is thrown from get().
    QString stamp;
    QString name;
    QString file;
    std::shared_future<bool> written;
};

// One receive: the names it stores under, taken once, and what the Inbox
// already holds for the user, read once.
struct ReceiveRun {
    QString user;      // the user name as it stands in file names
    QString inboxPre;  // InboxFolder & "INBX"
    QString folder;    // the Inbox folder
    QSet<QByteArray> stored;  // the stored header blocks, hashed
    QSet<QString> taken;      // header file names that hold a message
    QSet<QString> unusable;   // header file names written short: written again
    std::int32_t fetched = 0;
    // The last failure of the session after the log-in, as it was logged: the
    // run's result says it beside the counts.
    QString failure;
    int unsynced = 0;  // header files written since the folder was last synced
    // The folder's sync every 500 files runs beside the receive, one at a
    // time; the run's end waits for it and syncs what came after.
    std::future<void> syncing;
    bool writeFailed = false;
    // Headers read and not yet named: they are named, and their files
    // written, while the session waits for the next replies
    // (ReceivedHeadersTake). The header whose file is being written, beside
    // the receive, and what went wrong storing one, reported by the receive.
    // One file is written at a time, in the order received.
    std::deque<ReceivedHeader> read;
    bool takeQueued = false;
    std::optional<ReceivedHeader> waiting;
    QThreadPool writer;
    std::exception_ptr storeFailure;
    bool rowAdded = false;
    ListItem lastRow;
    // Rows made for the list and not yet in it. A row goes in at once when
    // the last rows went in rowsEvery ago or more (80 ms, longer for a long
    // list); rows made sooner wait and go in together when that time has
    // passed (the timer adds them while the session waits), so the list is
    // laid out once per batch rather than once per row.
    std::vector<ListRowData> pending;
    // What the preview's labels show of the newest message (subject, from,
    // sent, received), put in with the rows.
    QStringList labels;
    QElapsedTimer rowsAdded;
    qint64 rowsEvery = kPumpMs;  // the time between batches, in ms
    QTimer rowsLater;

    // Whether a header with this hash has been read in this run and is not
    // stored yet.
    bool reading(const QByteArray& hash) const {
        return (waiting && waiting->hash == hash) ||
               std::any_of(read.begin(), read.end(), [&](const ReceivedHeader& h) { return h.hash == hash; });
    }

    // Whether the rows waiting are due in the list now.
    bool rowsDue() const { return !rowsAdded.isValid() || rowsAdded.elapsed() >= rowsEvery; }

    // What every name of this user's header files begins with.
    QString namePrefix() const { return QStringLiteral("INBX_H_") + user + QLatin1Char('_'); }
    // Names a header's file by its stamp and number.
    void nameHeader(ReceivedHeader& header) const {
        header.name = namePrefix() + header.stamp + QLatin1Char('_') + QString::number(header.number) +
                      QLatin1String(mMail::kMessageExtension);
        header.file = folder + header.name;
    }
    // The name a second later, for a name that is taken.
    void nameNextSecond(ReceivedHeader& header) const {
        header.stamp = stampAfter(header.stamp);
        nameHeader(header);
    }

    void readInbox() {
        static const QRegularExpression tail(QStringLiteral("^\\d{14}_\\d+\\.822$"));
        const QString prefix = namePrefix();
        // The folder's names from one read of it, held in one text: a large
        // Inbox costs no file-information record per name.
        const FolderNames names = mMail::gFileSystem->FolderFileNameViews(folder);
        for (const QStringView view : names.names) {
            if (!view.startsWith(prefix) || !tail.match(view.mid(prefix.size())).hasMatch()) continue;
            const QString name = view.toString();
            const QString block = storedHeaderBlock(mMail::FileLoadBinary(folder + name, 0));
            if (!blockUsable(block)) {
                unusable.insert(name);
                continue;
            }
            taken.insert(name);
            stored.insert(blockHash(block));
        }
    }
};

// ---- The receive ------------------------------------------------------------------------

void fMail::EMailMessagesReceive() {
    if (bClosing) return;
    Pop3Hold::Token hold = m_pop3Hold.Take(Pop3HoldKind::Receive);
    if (!hold) return;
    if (iMailState != 0) return;
    // One receive at a time into the program folder's Inbox, whichever
    // window or program starts it; held until this run ends. A folder where
    // the lock file cannot be made does not stop the receive.
    FileLock receiving;
    if (!receiving.tryLock(AppPath() + QStringLiteral("/Receive.Lck")) && receiving.error() == EWOULDBLOCK) {
        // The Inbox is shown as the other receive has filled it so far, as
        // this run would have shown it.
        if (ModuleStatus == 8 ? !EMailInboxListCurrent() : mMail::CheckMailInterval == 0) {
            EMailFolderView(QString::fromLatin1(mMail::kFolderInbox));
            if (bClosing) return;
        }
        StatusBarState->Panels().Item("TEXT").SetText(kReceivingElsewhere);
        return;
    }
    WindowBusy::Scope busy(m_busy);
    ReceiveRun run;
    run.writer.setMaxThreadCount(1);
    run.rowsLater.setSingleShot(true);
    connect(&run.rowsLater, &QTimer::timeout, this, [this] {
        if (!bClosing) PassOver([this] { ReceivedRowsAdd(); });
    });
    m_receiveRun = &run;
    const auto runEnd = qScopeGuard([this, &run] {
        m_receiveRun = nullptr;
        // However the run ended, what it wrote is made durable once.
        PassOver([&run] {
            run.writer.waitForDone();
            if (run.syncing.valid()) run.syncing.get();
            if (run.unsynced > 0) mMail::EMailFolderSync(run.folder);
        });
    });
    bool complete = false;

    try {
        // 2.
        if (ModuleStatus != 8 && mMail::CheckMailInterval == 0) {
            EMailFolderView(QString::fromLatin1(mMail::kFolderInbox));
            pump();
            if (bClosing) return;
        }
        // 3.
        TimerCheckMailInterval->stop();
        TimerAutoDisconnect->stop();
        // 4.
        const bool resume = iResumeIndex != 0;
        std::int32_t number = 0;
        if (resume) {
            number = iResumeIndex - 1;
            iResumeIndex = 0;
        } else {
            ListViewAttachments->Clear();
            ProgressBarState->setValue(0);
        }
        iMessageNumber = number;
        // 5.
        txtBodyMessage->SetText(QString());
        lblBodySubject->setText(QString());
        lblBodySent->setText(QString());
        lblBodyRecive->setText(QString());
        lblBodyFrom->setText(QString());
        sPreviewedKey.clear();
        // 6.
        bLinkOpened = false;
        bColumnsFitted = false;
        iListIndex = 0;
        iNewMessages = 0;
        sNewestMessageKey.clear();
        pump();
        if (bClosing) return;

        // The names are taken once, so an account switched during a wait
        // does not mix two accounts' mail.
        run.user = mMail::CurrentUserForFiles();
        run.inboxPre = sInboxMessagePre;
        run.folder = run.inboxPre.left(run.inboxPre.lastIndexOf(QLatin1Char('/')) + 1);

        // A run from the first message logs in anew: a POP3 session shows no
        // mail delivered after its log-in. Only a resume goes on in the open one.
        if (!resume) {
            Pop3SessionQuit();
            if (bClosing) return;
        }

        // 7.
        std::int16_t mode = 2;
        const bool connected = EMaiServerConnect(mode);
        if (bClosing || !connected) return;

        // 8.
        SetHourglass();
        iMailState = 1;
        run.readInbox();

        // 9.
        if (ListViewMessages->Count() > 0) {
            ListItem last = ListViewMessages->Item(ListViewMessages->Count());
            ListViewMessages->SetSelectedItem(last);
            last.EnsureVisible();
        }

        // 10.
        iMessagesCount = oMessage->MessagesCount();
        // A mailbox larger than the session can reach is received up to its
        // first 32767 messages; the user is told so when the run ends.
        QString mailboxNotice;
        PassOver([&] { mailboxNotice = oMessage->MailboxNotice(); });
        if (!mailboxNotice.isEmpty())
            PassOver([&] { UtilsMdl::ErrorLog(mailboxNotice, kSource, QStringLiteral("EMailMessagesReceive"), false); });
        StatusPanel text = StatusBarState->Panels().Item("TEXT");
        text.SetText(QStringLiteral("Download ") + QString::number(iMessagesCount) +
                     QStringLiteral(" Messages Headers ..."));
        pump();
        if (bClosing) return;

        // A failure of the session after the log-in is logged, and the run's
        // result says the last one.
        const auto failureNote = [&run](const QString& failure) {
            run.failure = failure;
            PassOver([&] { UtilsMdl::ErrorLog(failure, kSource, QStringLiteral("EMailMessagesReceive"), false); });
        };

        // 11.
        bool ended = false;  // paused, or stopped by a failed write
        {
            // The preview's labels, body and attachments are painted together,
            // so they always show one message.
            RepaintCoalescer paint({static_cast<QWidget*>(ListViewMessages->Widget()), static_cast<QWidget*>(picBodyTextCaption),
                                    static_cast<QWidget*>(txtBodyMessage), static_cast<QWidget*>(ListViewAttachments->Widget()),
                                    static_cast<QWidget*>(StatusBarState)});
            // Rows still waiting go into the list however the loop ends.
            const auto rowsAtEnd = qScopeGuard([this] {
                if (!bClosing) PassOver([this] { ReceivedRowsAdd(); });
            });
            // A header still waiting is stored however the loop ends, before
            // the rows go in.
            const auto storeAtEnd = qScopeGuard([this] { ReceivedStoreSettle(); });
            // Window messages run on a clock, not once per message (the
            // session's own waits let them run between).
            QElapsedTimer pumped;
            // The newest message this run stored whole.
            QString wholeKey;
            const std::int32_t last = iMessagesCount;
            for (++number; number <= last; ++number) {
                iMessageNumber = number;
                text.SetText((mMail::DownloadMessageType != 1 ? QStringLiteral("Fetching Header of Message ")
                                                              : QStringLiteral("Fetching Message ")) +
                             QString::number(number) + QStringLiteral(" of ") + QString::number(last) +
                             QStringLiteral(" ..."));
                ProgressBarState->setValue(static_cast<int>(static_cast<float>(number) / last * 100));
                if (!pumped.isValid() || pumped.elapsed() >= kPumpMs) {
                    if (run.rowsDue()) ReceivedRowsAdd();
                    paint.Tick();
                    pump();
                    if (bClosing) return;
                    pumped.start();
                }

                bool ok = oMessage->FetchHeader(number);
                if (bClosing) return;
                iMessageNumber = number;
                // The header before this one was written during the fetch: one
                // that could not be written ends the run there.
                if (ReceivedStoreSettle(false)) {
                    text.SetText(QString());
                    ended = true;
                    break;
                }
                if (bPause) {
                    iResumeIndex = number;
                    ended = true;
                    break;
                }
                if (ok) PassOver([&] { ok = !oMessage->GetHeader().startsWith(kUnableToRetrieve); });
                if (ok) {
                    ++run.fetched;
                    run.rowAdded = false;
                    const std::int32_t newBefore = iNewMessages;
                    EMailMessageAddHeadersToList();
                    if (bClosing) return;
                    // With whole messages only a message stored whole counts
                    // as received: the count and the new-mail question leave
                    // out one whose content did not come, however the fetch ends.
                    bool stored = false;
                    const auto counted = qScopeGuard([&] {
                        if (mMail::DownloadMessageType != 1 || iNewMessages == newBefore) return;
                        if (stored) {
                            wholeKey = sNewestMessageKey;
                        } else {
                            iNewMessages = newBefore;
                            sNewestMessageKey = wholeKey;
                        }
                    });
                    if (run.writeFailed) {
                        text.SetText(QString());
                        ended = true;
                        break;
                    }
                    if (mMail::DownloadMessageType == 1 && run.rowAdded && run.lastRow.IsValid()) {
                        iListIndex = run.lastRow.Index();
                        m_fetchForReceive = true;
                        const auto fetchEnd = qScopeGuard([this] { m_fetchForReceive = false; });
                        stored = EMailMessageFetch();
                        if (bClosing) return;
                        // The fetch said why the content could not be stored;
                        // the receive ends there.
                        if (oMessage->FetchWriteFailure() != 0) {
                            text.SetText(QString());
                            ended = true;
                            break;
                        }
                        // The fetch logged why the session failed; the run's
                        // result says it, and an ended session fetches nothing more.
                        if (!stored && !m_fetchFailure.isEmpty()) {
                            run.failure = m_fetchFailure;
                            if (!Pop3SessionOpen()) break;
                        }
                    }
                } else {
                    const QString failed = QStringLiteral("Error Fetching Header of Message ") + QString::number(number);
                    text.SetText(failed);
                    const QString cause = Pop3FailureText();
                    failureNote(cause.isEmpty() ? failed : failed + QStringLiteral(": ") + cause);
                    // A session the server or the control has ended fetches nothing more.
                    if (!Pop3SessionOpen()) break;
                }
            }
            if (!ended && ReceivedStoreSettle()) {
                text.SetText(QString());
                ended = true;
            }
        }

        // 12.
        if (!ended) {
            const bool open = Pop3SessionOpen();
            Pop3SessionQuit();
            if (bClosing) return;
            // The QUIT of an open session that failed is the run's last failure.
            if (open) {
                const QString quitFailure = Pop3FailureText();
                if (!quitFailure.isEmpty()) failureNote(quitFailure);
            }
            ProgressBarState->setValue(0);
            ListViewMessages->SetSortOrder(ListView::SortAscending);
            std::int32_t kind = mListView::SortDate;
            mListView::ListViewSortByColumn(*ListViewMessages, ListViewMessages->Column(QStringLiteral("Sent")), kind,
                                            kSortNumberFormat, kSortDateFormat);
            // Messages another window or program stored meanwhile (or took
            // away) are shown: the list is the Inbox as it stands.
            if (ModuleStatus == 8 && !EMailInboxListCurrent()) {
                EMailFolderView(QString::fromLatin1(mMail::kFolderInbox));
                if (bClosing) return;
            }
            // The result: with the check-mail interval set only a run that
            // failed shows it, and no progress text stays. A failure is said
            // beside the counts.
            QString result;
            if (mMail::CheckMailInterval == 0 || !run.failure.isEmpty()) {
                result = iNewMessages > 0
                             ? QString::number(iNewMessages) + QStringLiteral(" Messages Downloaded Succsucfuly !")
                             : QStringLiteral("No Messages to Download !");
                if (run.fetched != iMessagesCount || !run.failure.isEmpty())
                    result += QStringLiteral("  (") + QString::number(run.fetched) + QLatin1Char('/') +
                              QString::number(iMessagesCount) + QLatin1Char(')');
                if (!run.failure.isEmpty()) result += QStringLiteral("  ") + run.failure;
            }
            if (!mailboxNotice.isEmpty())
                result += (result.isEmpty() ? QString() : QStringLiteral("  ")) + mailboxNotice;
            text.SetText(result);
        }
        complete = true;
    } catch (...) {
        if (bClosing) return;
        PassOver([] { UtilsMdl::ErrorLog(CurrentError(), QString(), QString(), true); });
    }
    Q_UNUSED(complete)
    if (bClosing) return;

    // 13. The final step, once.
    try {
        if (mMail::CheckMailInterval > 0) {
            TimerCheckMailInterval->start();
            iCheckTicks = 0;
        }
        SetDefaultPointer();
        iMailState = 0;
        ItemsPanelShow();
        if (ListViewMessages->Count() > 0) {
            mListView::ListViewSelectAll(*ListViewMessages, 0, 1);
            ListViewMessages->Item(1).EnsureVisible();
            ListItem newest;
            if (!sNewestMessageKey.isEmpty()) newest = ListViewMessages->Find(sNewestMessageKey);
            if (!newest.IsValid()) newest = ListViewMessages->Item(1);
            iListIndex = newest.Index();
            ListViewMessages->SetSelectedItem(newest);
            // The preview shows the newest message's header: its date as the
            // sorted list writes it.
            if (newest.Key() == sPreviewedKey) lblBodySent->setText(newest.SubItem(3));
        }
        TimerAutoDisconnect->start();
        iIdleTicks = 0;
        if (iNewMessages >= 1 && oMsgBox)
            oMsgBox->ShowPrompt(QStringLiteral("You recive ") + QString::number(iNewMessages) +
                                    QStringLiteral(" new message. Do you want to read it now ?"),
                                36, QStringLiteral("Fetch new message"), 0, 0, 0);
    } catch (...) {
        SetDefaultPointer();
        iMailState = 0;
        PassOver([] { UtilsMdl::ErrorLog(CurrentError(), QString(), QString(), true); });
    }
}

// ---- One header --------------------------------------------------------------------------

void fMail::EMailMessageAddHeadersToList() {
    ReceiveRun* run = m_receiveRun;
    if (!run || run->writeFailed) return;
    try {
        ReceivedHeader header;
        header.number = iMessageNumber;
        header.block = oMessage->GetHeader();
        header.hash = blockHash(header.block);
        // Received before: the same header block is stored (or read in this
        // run already), whatever number the message had then.
        if (run->stored.contains(header.hash) || run->reading(header.hash)) return;
        // The date line is read once.
        header.date = oMessage->GetDate();
        EMailMessageToCurrentStruc(1);
        header.record = CurrentStruc;
        run->read.push_back(std::move(header));
    } catch (...) {
        if (bClosing) return;
        UtilsMdl::ErrorLog(CurrentError(), kSource, QStringLiteral("EMailMessageAddHeadersToList"), true);
        return;
    }
    // A message fetched whole right after its header needs its file and row
    // now. Otherwise the header is named and written while the session waits
    // for the next one's replies: the wait runs the window's queued work
    // before it looks for the reply.
    if (mMail::DownloadMessageType == 1) {
        ReceivedStoreSettle();
        return;
    }
    if (!std::exchange(run->takeQueued, true))
        QMetaObject::invokeMethod(this, [this] { ReceivedHeadersTake(); }, Qt::QueuedConnection);
}

// Names the headers read and starts writing their files, one at a time: the
// header written before is stored first (ReceivedHeaderStore). A failure is
// kept for the receive to report (see ReceivedStoreSettle).
void fMail::ReceivedHeadersTake() {
    ReceiveRun* run = m_receiveRun;
    if (!run) return;
    run->takeQueued = false;
    while (!run->read.empty() && !run->writeFailed) {
        if (run->waiting) {
            ReceivedHeaderStore();
            if (run->writeFailed) break;
        }
        ReceivedHeader header = std::move(run->read.front());
        run->read.pop_front();
        try {
            header.received = QDateTime::currentDateTime();
            header.stamp = mMail::EMailReceivedStamp(header.date, header.block, header.received);
            run->nameHeader(header);
            // A name another message holds: the next free second.
            for (int guard = 0; run->taken.contains(header.name) && guard < 100000; ++guard) run->nameNextSecond(header);
            if (run->unusable.contains(header.name)) {
                PassOver([&] { mMail::EMailServerMarkSet(header.file, 32); });
                QFile::remove(header.file);
                run->unusable.remove(header.name);
            }
            // Written beside the receive: the session goes on meanwhile, and
            // the file is looked at once the next header is read.
            auto written = std::make_shared<std::promise<bool>>();
            header.written = written->get_future().share();
            run->writer.start([written, file = header.file, block = header.block, size = header.record.Size] {
                try {
                    written->set_value(mMail::EMailInboxHeaderWriteUnsynced(file, block, size));
                } catch (...) {
                    written->set_exception(std::current_exception());
                }
            });
            run->waiting = std::move(header);
        } catch (...) {
            run->storeFailure = std::current_exception();
        }
    }
}

// Finishes storing the header whose file was being written: the file written
// (under a free name), its row made. A failure is kept for the receive to
// report (see ReceivedStoreSettle).
void fMail::ReceivedHeaderStore() {
    ReceiveRun* run = m_receiveRun;
    if (!run || !run->waiting) return;
    ReceivedHeader header = std::move(*run->waiting);
    run->waiting.reset();
    const std::int32_t number = header.number;
    tMessageHeader& record = header.record;
    try {
        // Written beside its name and renamed into place; the run makes the
        // folder durable every 500 files (beside the receive) and at its end.
        // A name taken meanwhile by a file of its own: the next free second.
        try {
            bool written = header.written.get();
            for (int tries = 1; !written && tries < 100; ++tries) {
                run->taken.insert(header.name);
                run->nameNextSecond(header);
                written = mMail::EMailInboxHeaderWriteUnsynced(header.file, header.block, record.Size);
            }
            if (!written) throw RuntimeError(58, QStringLiteral("File already exists: ") + header.file);
        } catch (...) {
            run->writeFailed = true;
            run->storeFailure = std::current_exception();
            return;
        }
        run->labels = QStringList{record.Subject, record.From, record.Date,
                                  QLocale::c().toString(header.received, QStringLiteral("ddd, dd/MM/yyyy HH:mm"))};
        // A message without a Date line is dated by its receipt, the stamp
        // its header file's name carries, as every listing dates it.
        if (Vb::Trim(header.date).isEmpty()) {
            record.Date = mMail::EMailStampDateOfName(header.file);
            run->labels[2] = record.Date;
        }
        if (++run->unsynced >= 500) {
            // Waits only when the sync before is still running.
            if (run->syncing.valid()) run->syncing.get();
            try {
                run->syncing = std::async(std::launch::async, [folder = run->folder] { mMail::EMailFolderSync(folder); });
            } catch (const std::system_error&) {
                mMail::EMailFolderSync(run->folder);  // no thread to be had: here, as it waits
            }
            run->unsynced = 0;
        }
        CurrentStruc = record;
        ++iNewMessages;
        run->stored.insert(header.hash);
        run->taken.insert(header.name);
        m_sessionNumbers.insert(header.file, number);
        sNewestMessageKey = mMail::EMailHeaderFileName(header.file, 2);
        // The preview's labels show this message's header now.
        sPreviewedKey = sNewestMessageKey;

        // Rows go into the list only while it lists the Inbox.
        if (sFolderKey == QLatin1String(mMail::kFolderInbox)) {
            ++iItemCounter;
            run->pending.push_back(EMailMessageRowMake(record, header.file, mMail::EMailHeaderFileName(header.file, 2),
                                                       QStringLiteral("RECIVE"), number, -1));
        }
        if (bClosing) return;
        // A message fetched whole right after its header needs its row now.
        if (mMail::DownloadMessageType == 1 || run->rowsDue()) ReceivedRowsAdd();
        else if (!run->rowsLater.isActive())
            run->rowsLater.start(static_cast<int>(run->rowsEvery - run->rowsAdded.elapsed()));
    } catch (...) {
        run->storeFailure = std::current_exception();
    }
}

// Stores the headers still waiting (whole), or only waits for the file being
// written, and reports once what a store could not do: a header that could
// not be written is logged even while the window closes. True when a header
// could not be written: the receive ends there.
bool fMail::ReceivedStoreSettle(bool whole) {
    ReceiveRun* run = m_receiveRun;
    if (!run) return false;
    if (whole) {
        ReceivedHeadersTake();
        if (run->waiting) ReceivedHeaderStore();
    } else if (run->waiting) {
        try {
            run->waiting->written.get();
        } catch (...) {
            // Not stored: the next receive reads it again.
            run->writeFailed = true;
            run->storeFailure = std::current_exception();
            run->waiting.reset();
        }
    }
    if (std::exception_ptr failure = std::exchange(run->storeFailure, nullptr); failure && (run->writeFailed || !bClosing)) {
        try {
            std::rethrow_exception(failure);
        } catch (...) {
            UtilsMdl::ErrorLog(CurrentError(), kSource, QStringLiteral("EMailMessageAddHeadersToList"), true);
        }
    }
    return run->writeFailed;
}

// Shows the newest received message's labels and puts the rows the receive
// made into the list in one batch, while the list still shows the Inbox. A
// row whose message the list shows already (the Inbox listed again during
// the receive) is not added twice. The list follows the last new row.
void fMail::ReceivedRowsAdd() {
    ReceiveRun* run = m_receiveRun;
    if (!run) return;
    const QStringList labels = std::exchange(run->labels, {});
    if (labels.size() == 4) {
        lblBodySubject->setText(labels[0]);
        lblBodyFrom->setText(labels[1]);
        lblBodySent->setText(labels[2]);
        lblBodyRecive->setText(labels[3]);
        // The body and attachments of the message shown before go with its
        // labels; a message fetched whole fills them again.
        txtBodyMessage->SetText(QString());
        ListViewAttachments->Clear();
    }
    if (labels.isEmpty() && run->pending.empty()) return;
    run->rowsLater.stop();
    run->rowsAdded.start();
    std::vector<ListRowData> rows = std::exchange(run->pending, {});
    if (sFolderKey != QLatin1String(mMail::kFolderInbox)) return;
    std::erase_if(rows, [this](const ListRowData& row) { return ListViewMessages->Find(row.key).IsValid(); });
    if (rows.empty()) return;
    QElapsedTimer took;
    took.start();
    const auto spacing = qScopeGuard([run, &took] { run->rowsEvery = std::max(kPumpMs, kRowsSpacing * took.elapsed()); });
    std::vector<int> refused;
    const std::vector<ListItem> added = ListViewMessages->AddRows(std::move(rows), &refused);
    for (std::size_t k = 0, r = 0; k < added.size(); ++k) {
        if (r < refused.size() && refused[r] == static_cast<int>(k)) {
            ++r;
            PassOver([] {
                UtilsMdl::ErrorLog(RuntimeError(35602, QStringLiteral("Key is not unique in collection")), QString(),
                                   QString(), true);
            });
            continue;
        }
        run->rowAdded = true;
        run->lastRow = added[k];
    }
    // The last column narrows once the tenth row is in.
    if (ListViewMessages->Count() >= 10) EMailListColumnsFit();
    if (run->lastRow.IsValid()) run->lastRow.EnsureVisible();
}

// ---- Connecting ----------------------------------------------------------------------------

bool fMail::EMaiServerConnect(std::int16_t& pMode) {
    Q_UNUSED(pMode)
    if (bClosing) return false;
    const std::int32_t callerState = iMailState;
    bool result = false;
    m_connectFailureShown = false;
    // The failure is logged, and shown in a box unless silent.
    const auto failureLog = [this](const auto& failure) {
        UtilsMdl::ErrorLog(failure, kSource, QStringLiteral("EMaiServerConnect"), true);
        m_connectFailureShown = !UtilsMdl::gSilent;
    };
    try {
        const auto missing = [this](const char* text) {
            UtilsMdl::MsgBoxShow(QString::fromLatin1(text), 64, QString());
            m_connectFailureShown = true;
            return false;
        };
        if (mMail::MailServerAddres.isEmpty()) return missing("There is No Mail Server Address");
        if (mMail::MailUserName.isEmpty()) return missing("There is No Mail User Name");
        if (mMail::MailUserPassword.isEmpty()) return missing("There is No Mail Password");

        StatusBarState->Panels().Item("TEXT").SetText(QStringLiteral("Connecting '") + mMail::MailServerAddres +
                                                      QStringLiteral("' ..."));
        iMailState = 4;
        bool wanted = true;
        if (mMail::gDialUp) mMail::gDialUp->SetConnected(wanted);
        if (bClosing) return false;
        if (!mMail::gDialUp || !mMail::gDialUp->IsConnected()) {
            SetDefaultPointer();
            iMailState = callerState;
            return false;
        }
        SetHourglass();
        oMessage->SetTimeOut(mMail::TimeOutMails);
        const bool open = oMessage->ConnectStatus();
        if (open && oMessage->ServerAddress() == mMail::MailServerAddres &&
            oMessage->Password() == mMail::MailUserPassword && oMessage->UserName() == mMail::MailUserName) {
            result = true;
        } else {
            // A session of another account ends with this window's own QUIT.
            if (open) {
                Pop3SessionQuit();
                if (bClosing) return false;
            }
            m_sessionNumbers.clear();
            m_sessionDeletes.clear();
            oMessage->SetUserName(mMail::MailUserName);
            oMessage->SetPassword(mMail::MailUserPassword);
            oMessage->SetServerAddress(mMail::MailServerAddres);
            result = oMessage->Connect();
            if (bClosing) return false;
            if (!result) {
                QString text = oMessage->ErrorText();
                if (text.isEmpty()) text = QStringLiteral("Connection Failed!!!");
                StatusBarState->Panels().Item("TEXT").SetText(text);
                failureLog(text);
            }
        }
    } catch (...) {
        if (bClosing) return false;
        result = false;
        PassOver([&] { failureLog(CurrentError()); });
    }
    if (bClosing) return false;
    SetDefaultPointer();
    iMailState = callerState;
    return result;
}

// Ends the POP3 session with QUIT when it is open. Messages whose DELE the
// session accepted are marked as no longer on the server only once the server
// accepted the QUIT too (it commits the deletions then; a session that ends
// otherwise rolls them back). A session the control has already ended
// itself (after a refused selection) ended with its own QUIT, whose answer
// decides the same way. True when a QUIT was accepted.
bool fMail::Pop3SessionQuit() {
    const QStringList deletes = std::exchange(m_sessionDeletes, QStringList());
    m_sessionNumbers.clear();
    const bool open = Pop3SessionOpen();
    if (!open && deletes.isEmpty()) return false;
    if (open) PassOver([&] { oMessage->Disconnect(); });
    bool accepted = false;
    PassOver([&] { accepted = oMessage->QuitAccepted(); });
    if (!accepted) return false;
    for (const QString& header : deletes) {
        PassOver([&] { mMail::EMailServerMarkSet(header, mMail::MarkNotOnServer); });
        if (bClosing) continue;
        PassOver([&] {
            ListItem row = ListViewMessages->Find(mMail::EMailHeaderFileName(header, 2));
            if (row.IsValid()) row.SetGhosted(mMail::EMailIsOnServer(header));
        });
    }
    return true;
}

// ---- Timers ----------------------------------------------------------------------------------

void fMail::TimerCheckMailInterval_Timer() {
    ++iCheckTicks;
    if (iCheckTicks < mMail::CheckMailInterval) return;
    iCheckTicks = 0;
    if (m_pop3Hold.IsHeld()) return;
    EMailMessagesReceive();
}

void fMail::TimerAutoDisconnect_Timer() {
    // While an exchange holds the session the idle minutes do not run.
    if (m_pop3Hold.IsHeld()) return;
    ++iIdleTicks;
    if (iIdleTicks <= 2) return;
    iIdleTicks = 0;
    TimerAutoDisconnect->stop();
    PassOver([this] { Pop3SessionQuit(); });
    if (bClosing) return;
    PassOver([] {
        bool wanted = false;
        if (mMail::gDialUp) mMail::gDialUp->SetConnected(wanted);
    });
}

// ---- Progress -------------------------------------------------------------------------------

void fMail::oMail_ShowState(const QString& pStatString, qint64, qint64, int pPrecent, bool) {
    if (m_sendPaint) {
        SendStateShow(pStatString, pPrecent);
        return;
    }
    if (pPrecent >= 0 && pPrecent <= 100) ProgressBarState->setValue(pPrecent);
    if (!pStatString.isEmpty()) StatusBarState->Panels().Item("TEXT").SetText(pStatString);
}

void fMail::oMessage_Progress(int pPercent, qint64, qint64) {
    if (pPercent < 0 || pPercent > 100) return;
    ProgressBarState->setValue(pPercent);
    StatusBarState->Panels().Item("TEXT").SetText(mMail::gProgressCaption + QString::number(iMessageNumber) +
                                                  QStringLiteral(" ... ") + QString::number(pPercent) +
                                                  QLatin1Char('%'));
    pump();
}

void fMail::oMessage_Response(const QString& pText) { StatusBarState->Panels().Item("TEXT").SetText(pText); }

void fMail::oMimeMessage_OnProgress(int nPercentComplete, int, MimePart*) {
    if (iMailState == 7) return;
    StatusBarState->Panels().Item("TEXT").SetText(mMail::gProgressCaption + QString::number(iMessageNumber) +
                                                  QStringLiteral(" ... ") + QString::number(nPercentComplete) +
                                                  QLatin1Char('%'));
    if (nPercentComplete >= 0 && nPercentComplete <= 100) ProgressBarState->setValue(nPercentComplete);
    // The load lets no window messages run: the bar and the panel are
    // painted here, at most every 100 ms.
    if (!m_mimeProgressPaint.isValid() || m_mimeProgressPaint.elapsed() >= 100 || nPercentComplete >= 100) {
        StatusBarState->repaint();
        ProgressBarState->repaint();
        m_mimeProgressPaint.start();
    }
}

// Does nothing: the send's progress reaches the window through oMail_ShowState.
void fMail::oSmtpMessage_OnProgress() {}

// ---- The new-mail question's answer ------------------------------------------------------------

void fMail::oMsgBox_Terminate(int pAnswer) {
    if (pAnswer != 6) return;
    // While the session or the window is busy, Yes runs once it is idle again.
    if (m_pop3Hold.IsHeld() || iMailState != 0) {
        m_answerYesPending = true;
        NewMailAnswerWhenIdle();
        return;
    }
    m_answerYesPending = false;
    NewMailAnswerYes();
}

void fMail::NewMailAnswerWhenIdle() {
    QTimer::singleShot(100, this, [this] {
        WindowEntry(m_busy, kSource, QStringLiteral("oMsgBox_Terminate"), [this] {
            if (!m_answerYesPending) return;
            if (m_pop3Hold.IsHeld() || iMailState != 0) {
                NewMailAnswerWhenIdle();
                return;
            }
            m_answerYesPending = false;
            NewMailAnswerYes();
        });
    });
}

// Opens the newest received row: the Inbox is listed first when the list
// holds another folder; the row is found by its key, and a key no longer
// listed opens nothing.
void fMail::NewMailAnswerYes() {
    if (sFolderKey != QLatin1String(mMail::kFolderInbox)) {
        EMailFolderView(QString::fromLatin1(mMail::kFolderInbox));
        if (bClosing) return;
    }
    ListItem row;
    if (sNewestMessageKey.isEmpty()) {
        if (ListViewMessages->Count() > 0) row = ListViewMessages->Item(1);
    } else {
        row = ListViewMessages->Find(sNewestMessageKey);
    }
    if (!row.IsValid()) return;
    mListView::ListViewSelectAll(*ListViewMessages, 0, 1);
    row.SetSelected(true);
    ListViewMessages->SetSelectedItem(row);
    iListIndex = row.Index();
    EMailMessageOpen(true);
}

// ---- Pause -----------------------------------------------------------------------------------------

void fMail::MessagesFetchPauseToggle() {
    bPause = !bPause;
    if (!bPause && iMailState == 1) EMailMessagesReceive();
}
