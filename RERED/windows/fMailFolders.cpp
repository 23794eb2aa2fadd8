// Folder listings, the message list's columns, stored headers and the current message.

#include "fMail.h"

#include "AtomicFile.h"
#include "FileSystemAccess.h"
#include "ImageList.h"
#include "ListView.h"
#include "MimeMessage.h"
#include "RichTextBox.h"
#include "Runtime.h"
#include "RuntimeError.h"
#include "StatusBar.h"
#include "ThreeDCommand.h"
#include "TrovToolBar.h"
#include "UtilsMdl.h"
#include "Vb.h"
#include "cMessage.h"
#include "cToolBar.h"
#include "mListView.h"
#include "mMail.h"
#include "mMailHeaders.h"
#include "mMailDates.h"
#include "mMailStore.h"

#include <QAction>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QSet>
#include <QTreeWidget>
#include <algorithm>
#include <atomic>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <functional>
#include <optional>
#include <thread>
#include <limits>
#include <fcntl.h>
#include <sched.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const QString kMailSource = QStringLiteral("Mail");
const QString kSizeFormat = QStringLiteral("#,###,###,##0");
const QString kSortNumberFormat = QStringLiteral("########0");
const QString kSortDateFormat = QStringLiteral("ddd, dd/MM/yyyy HH:mm");

// A width computed in twips, rounded to a whole twip (halves to even).
int twips(double value) { return static_cast<int>(std::nearbyint(value)); }

int listWidthTwips(const ListView* list) { return PixelsToTwips(list->width()); }

// What a folder key selects. An unknown key lists nothing and changes nothing
// of the window but the list.
struct FolderView {
    bool known = false;
    std::int32_t moduleStatus = 0;
    QString folder;
    QString fromCaption;  // empty: left as it was
    QString imageText;
    int sideButton = 0;   // 0: the panel's picture is left as it was
};

FolderView folderViewOf(const QString& key) {
    using namespace mMail;
    const QString from = QStringLiteral("From    :");
    const QString to = QStringLiteral("To       :");
    if (key == QLatin1String(kFolderInbox)) return {true, 8, InboxFolder, from, QStringLiteral("Inbox"), 2};
    if (key == QLatin1String(kFolderOutbox)) return {true, 10, OutboxFolder, to, QStringLiteral("Outbox"), 4};
    if (key == QLatin1String(kFolderSentItems)) return {true, 9, SentItemsFolder, to, QStringLiteral("Sent Items"), 3};
    if (key == QLatin1String(kFolderDeleted)) return {true, 12, DeletedFolder, QString(), QStringLiteral("Deleted Items"), 0};
    return {};
}

// The list's painting stays off for the life of the guard.
class ListUpdatesOff {
public:
    explicit ListUpdatesOff(ListView* list) : m_tree(list->Widget()), m_was(m_tree->updatesEnabled()) {
        m_tree->setUpdatesEnabled(false);
    }
    ~ListUpdatesOff() {
        if (m_tree) m_tree->setUpdatesEnabled(m_was);
    }
    ListUpdatesOff(const ListUpdatesOff&) = delete;
    ListUpdatesOff& operator=(const ListUpdatesOff&) = delete;

private:
    QPointer<QTreeWidget> m_tree;
    bool m_was;
};

// A folder opened for looking up its files by name (-1 when it does not open).
class FolderHandle {
public:
    explicit FolderHandle(const QString& folder)
        : m_fd(folder.isEmpty() ? -1 : ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {}
    ~FolderHandle() {
        if (m_fd >= 0) ::close(m_fd);
    }
    FolderHandle(const FolderHandle&) = delete;
    FolderHandle& operator=(const FolderHandle&) = delete;
    int get() const { return m_fd; }

private:
    int m_fd;
};

// Runs work(0) .. work(count - 1) on a few threads, this one among them; a
// call that throws leaves its item to the caller.
void onThreads(size_t count, const std::function<void(size_t)>& work) {
    constexpr size_t kChunk = 64;
    const size_t cores = std::max(1u, std::thread::hardware_concurrency());
    const size_t threads = std::min({cores, size_t(8), (count + 4 * kChunk - 1) / (4 * kChunk)});
    std::atomic<size_t> next{0};
    const auto run = [&] {
        for (size_t start; (start = next.fetch_add(kChunk)) < count;)
            for (size_t i = start; i < std::min(count, start + kChunk); ++i) try {
                    work(i);
                } catch (...) {
                }
    };
    // Each helper opens and closes the files it reads in a table of open
    // files of its own: in the shared one, every open and close waits for
    // the table's lock, and the folder's entry is counted in and out each time.
    const auto runApart = [&] {
        ::unshare(CLONE_FILES);
        run();
    };
    std::vector<std::thread> helpers;
    for (size_t t = 1; t < threads; ++t) helpers.emplace_back(runApart);
    run();
    for (std::thread& helper : helpers) helper.join();
}

// A header file as the listing reads it: its bytes and, when it loads, its
// fields and what is stored of its message.
struct ListedHeader {
    bool read = false;  // false: not read yet
    mMail::HeaderFile file;
    mMail::HeaderValues values;
    std::optional<QString> date;            // the Date line read directly
    std::optional<mListView::DateCell> dateCell;  // and its cell in the list
    QString content;      // the content file's name
    bool stored = false;  // the content file is there
    qint64 storedSize = 0;
    bool storedAtt = false;  // and its ".Att" list
    // A row made on a reading thread, for a header whose row nothing can
    // fail or log on, goes into the listing's rows at the header's place. Its
    // tag ends with the item number it has when every header before it gives
    // a row; tagHead is the tag's length without it.
    qsizetype tagHead = 0;
    tMessageHeader record;  // what the row was made from
};

// A message row's tag up to its item number, with room for the number.
QString messageTagHead(bool received, std::int32_t number) {
    char head[48];
    const int length = std::snprintf(head, sizeof head, "%s;MSG:%d;ITEM:", received ? "FALSE" : "TRUE", number);
    QString tag;
    tag.reserve(length + 12);
    tag.append(QLatin1StringView(head, length));
    return tag;
}

// Ends a tag made by messageTagHead with the item number.
void messageTagEnd(QString& tag, std::int32_t item) {
    char digits[16];
    char* end = std::to_chars(digits, digits + sizeof digits - 1, item).ptr;
    *end++ = ';';
    tag.append(QLatin1StringView(digits, end - digits));
}

// What a message row shows: the record's texts, the tag, the icon and looks.
// pOnServer 1 or 0 is the header file's mark; -1 reads it from the header file.
ListRowData messageRowMake(const tMessageHeader& pRecord, const QString& pHeaderFile, const QString& pContentFile,
                           bool pReceived, std::int32_t pNumber, std::int32_t pModuleStatus, int pOnServer) {
    ListRowData row;
    row.key = pContentFile;
    row.text = pRecord.From;
    row.tag = messageTagHead(pReceived, pNumber);
    row.smallIcon = pRecord.HasAttachments ? QStringLiteral("MESSAGE_ATTACHMENT_CLOSE") : QStringLiteral("MESSAGE_CLOSE");
    if (pReceived) {
        row.bold = true;
        row.ghosted = true;
    } else if (pModuleStatus == 8) {
        row.ghosted = pOnServer >= 0 ? pOnServer == 1 : mMail::EMailIsOnServer(mMail::EMailHeaderFileName(pHeaderFile, 1));
    }
    row.subItems = QStringList{pRecord.To, pRecord.Subject, pRecord.Date,
                               FormatNumber(static_cast<double>(pRecord.Size), kSizeFormat)};
    return row;
}

// The current message's record from a stored header's fields; false when its
// Date line does not read (the record keeps the text).
// A date already read directly may be given.
bool headerValuesRead(tMessageHeader& record, const mMail::HeaderValues& values, const QString& file,
                      const std::optional<QString>& date = std::nullopt) {
    // Every field is set afresh, so nothing of the previous message stays.
    record = tMessageHeader{QStringLiteral(" "), QStringLiteral(" "), QStringLiteral(" "), 0, QStringLiteral(" "), false};
    bool dateRead = false;
    record.Subject = values.Subject;
    if (Vb::Trim(values.Date).isEmpty()) {
        // No Date line is no fault: the message is dated by its receipt.
        const QString receipt = mMail::EMailStampDateOfName(file);
        if (!receipt.isEmpty()) record.Date = receipt;
        dateRead = true;
    } else if (date) {
        record.Date = *date;
        dateRead = true;
    } else {
        record.Date = mMail::EMailDateNormalizeChecked(values.Date, dateRead);
    }
    record.From = values.From;
    record.To = values.To;
    record.Size = values.Size;
    record.HasAttachments = values.HasAttachments;
    return dateRead;
}

// A thread of the caller's, waited for at join(), at the next start() or
// when the holder goes. Work that throws, or a thread that cannot start,
// leaves what the work sets as it was.
class ThreadJoined {
public:
    ThreadJoined() = default;
    ~ThreadJoined() { join(); }
    ThreadJoined(const ThreadJoined&) = delete;
    ThreadJoined& operator=(const ThreadJoined&) = delete;
    template <class Work>
    void start(Work work) {
        join();
        try {
            m_thread = std::thread([work = std::move(work)]() mutable {
                try {
                    work();
                } catch (...) {
                }
            });
        } catch (...) {
        }
    }
    void join() {
        if (m_thread.joinable()) m_thread.join();
    }

private:
    std::thread m_thread;
};

std::int32_t clampToLong(qint64 value) {
    return static_cast<std::int32_t>(std::clamp<qint64>(value, std::numeric_limits<std::int32_t>::min(),
                                                        std::numeric_limits<std::int32_t>::max()));
}

}  // namespace

// ---- The folder listing ------------------------------------------------------------------

void fMail::EMailFolderView(const QString& pMessagesDirrectoryName) {
    if (bClosing) return;
    // A listing asked for while one runs (a click handled between its passes)
    // does nothing.
    if (iMailState == 7) return;
    WindowBusy::Scope busy(m_busy);
    // Other work's busy state found here is put back at the end.
    const std::int32_t stateAtEntry = iMailState;
    const QString key = pMessagesDirrectoryName;
    std::int32_t unreadableDates = 0;
    QString firstUnreadableDate;
    // What the listing no longer needs is let go of on these while the window
    // goes on; the next listing's hand-over, or the program's end, waits for them.
    static ThreadJoined freedAside;
    static ThreadJoined clearedFreed;

    try {
        // 1.
        SetHourglass();
        iMailState = 7;
        EMailControlsView();
        iItemCounter = 0;
        iResumeIndex = 0;
        iListIndex = 0;

        // The folder is read, and its header files with it, on other threads
        // while the list is emptied and laid out (nothing there lets window
        // messages run or touches the folder). The Outbox, and a folder that
        // holds what a cut-off write left, is read after those steps as below.
        const FolderView view = folderViewOf(key);
        const QString pattern =
            view.known ? mMail::EMailListingPattern(key, sInboxMessagePre, sOutboxMessagePre) : QString();
        std::vector<QStringView> names;  // of the header files listed, in present's text
        FolderNames present;             // every name of the folder, in order
        const qsizetype slash = pattern.lastIndexOf(QLatin1Char('/'));
        const QString patternFolder = slash < 0 ? QString() : pattern.left(slash + 1);
        const bool outbox = key == QLatin1String(mMail::kFolderOutbox);
        // Reads the names; false when a leftover was found and mend was not asked for.
        const auto folderRead = [&](bool mend) {
            // What writes cut off by a kill left is mended first: an Outbox
            // message without its header file gets one, half-written files go
            // (looked for only when the folder holds one).
            if (mend && !patternFolder.isEmpty() && outbox)
                PassOver([&] { mMail::EMailOutboxHeadersRepair(patternFolder); });
            if (pattern.isEmpty()) return true;
            const QStringView namePattern = QStringView(pattern).mid(slash + 1);
            const QString folder = slash < 0 ? QStringLiteral(".") : pattern.left(slash);
            present = mMail::gFileSystem->FolderFileNameViews(folder);
            const std::vector<QStringView>& all = present.names;
            if (!patternFolder.isEmpty() && !outbox &&
                std::any_of(all.cbegin(), all.cend(), [](QStringView name) { return AtomicFile::IsTemporaryName(name); })) {
                if (!mend) return false;
                PassOver([&] { AtomicFile::RemoveLeftovers(patternFolder); });
                present = mMail::gFileSystem->FolderFileNameViews(folder);
            }
            for (const QStringView name : present.names)
                if (mMail::EMailListingNameMatches(key, namePattern, name)) names.push_back(name);
            return true;
        };
        // A listed header file's path.
        const auto headerPath = [&](size_t n) {
            QString path;
            path.reserve(view.folder.size() + names[n].size());
            path.append(view.folder);
            path.append(names[n]);
            return path;
        };
        const FolderHandle folderFd(patternFolder);
        // A message's stored state: its content file's length and whether an
        // ".Att" list lies beside it (looked up in the same read of the folder).
        const auto storedStateRead = [&](ListedHeader& entry, const QString& content) {
            const qsizetype cut = content.lastIndexOf(QLatin1Char('/'));
            const bool sameFolder = QStringView(content).left(cut + 1) == patternFolder;
            const auto exists = [&](const QString& path) {
                return sameFolder ? std::binary_search(present.names.cbegin(), present.names.cend(), QStringView(path).mid(cut + 1))
                                  : QFileInfo(path).isFile();
            };
            struct stat st {};
            const auto statted = [&] {
                if (sameFolder && folderFd.get() >= 0)
                    return ::fstatat(folderFd.get(), NativeFileName(QStringView(content).mid(cut + 1)).get(), &st, 0) == 0;
                return ::stat(QFile::encodeName(content).constData(), &st) == 0;
            };
            entry.stored = exists(content) && statted();
            entry.storedSize = entry.stored ? static_cast<qint64>(st.st_size) : 0;
            entry.storedAtt = entry.stored && exists(mMail::EMailCompanionFileName(content, mMail::kAttExtension));
        };
        // The row shows it: the length and the OPEN icon (chosen by the ".Att"
        // list) when the content is stored, else bold.
        const auto storedStateApply = [&](ListRowData& row, const ListedHeader& entry) {
            if (entry.stored) {
                row.subItems[3] = FormatNumber(static_cast<double>(entry.storedSize), kSizeFormat);
                row.smallIcon = entry.storedAtt ? QStringLiteral("MESSAGE_ATTACHMENT_OPEN") : QStringLiteral("MESSAGE_OPEN");
            } else {
                row.bold = true;
            }
        };
        // The column of the dates (from 0) and its place among a row's sub-items;
        // the folder's kind of rows.
        const auto sentColumnNow = [&] { return ListViewMessages->ColumnIndex(QStringLiteral("Sent")) - 1; };
        int sentColumn = sentColumnNow();
        qsizetype sentSub = sentColumn - 1;
        const std::int32_t moduleStatus = view.known ? view.moduleStatus : ModuleStatus;
        // Each header file read and its fields taken, on a few threads; the
        // rows are made from them in order in the first pass.
        std::vector<ListedHeader> listed;
        // The rows made on the reading threads, at their headers' places, with
        // their place keys; made[n] says what was made for header n.
        enum : std::uint8_t { NoRow, RowOnly, RowAndKey };
        std::vector<ListRowData> rowsMade;
        QStringList keysMade;
        QString* keySlots = nullptr;  // keysMade's texts, written by the threads
        std::vector<std::uint8_t> made;
        const bool headersInFolder = folderFd.get() >= 0 && view.folder == patternFolder;
        const auto headerRead = [&](size_t n) {
            ListedHeader& entry = listed[n];
            const QString path = headerPath(n);
            // Opened by its name in the open folder when it lies there.
            entry.file = headersInFolder ? mMail::EMailHeaderFileLoadAt(folderFd.get(), names.at(n))
                                         : mMail::EMailHeaderFileLoad(path);
            if (entry.file.Loads) {
                entry.values = mMail::EMailHeaderValuesGet(entry.file.Text);
                if (!Vb::Trim(entry.values.Date).isEmpty()) entry.date = mMail::EMailDateNormalizeDirect(entry.values.Date);
                if (entry.date && sentColumn >= 1)
                    entry.dateCell = mListView::DateCellForSort(*entry.date, sentColumn, kSortDateFormat);
                entry.content = mMail::EMailHeaderFileName(path, 2);
                storedStateRead(entry, entry.content);
            }
            // The text is not needed past its fields; it goes on the thread that read it.
            entry.file.Text = QString();
            entry.read = true;
        };
        // Where nothing can fail or log, the reading thread makes the row too;
        // every other row is made in the first pass as it always was.
        const auto dateApply = [&](ListRowData& row, const ListedHeader& entry) -> std::optional<QString> {
            if (sentSub < 0 || sentSub >= row.subItems.size()) return std::nullopt;
            mListView::DateCell date = entry.dateCell && entry.date == row.subItems.at(sentSub)
                                           ? *entry.dateCell
                                           : mListView::DateCellForSort(row.subItems.at(sentSub), sentColumn, kSortDateFormat);
            if (date.shown) row.subItems[sentSub] = std::move(*date.shown);
            return std::move(date.key);
        };
        const auto rowPrepare = [&](size_t n) {
            ListedHeader& entry = listed[n];
            // A date in another form is read on the window's thread (its reader logs).
            if (!entry.file.Loads || !entry.date || !entry.dateCell) return;
            const QString path = headerPath(n);
            const QString& contentFile = entry.content;
            // A name without its number is numbered by its place among the rows.
            if (!UtilsMdl::PathGetFileName(contentFile).contains(QLatin1Char('_'))) return;
            tMessageHeader record;
            if (!headerValuesRead(record, entry.values, path, entry.date)) return;
            ListRowData row = messageRowMake(record, path, contentFile, false,
                                             clampToLong(mMail::EMailMessageNumberFromName(contentFile, 0)), moduleStatus,
                                             entry.file.OnServer ? 1 : 0);
            storedStateApply(row, entry);
            std::optional<QString> key = dateApply(row, entry);
            entry.tagHead = row.tag.size();
            messageTagEnd(row.tag, clampToLong(static_cast<qint64>(n) + 1));
            entry.record = std::move(record);
            rowsMade[n] = std::move(row);
            if (key) keySlots[n] = std::move(*key);
            made[n] = key ? RowAndKey : RowOnly;
        };
        const auto headersRead = [&] {
            listed.resize(static_cast<size_t>(names.size()));
            rowsMade.resize(listed.size());
            keysMade.resize(static_cast<qsizetype>(listed.size()));
            keySlots = keysMade.data();
            made.assign(listed.size(), NoRow);
            onThreads(listed.size(), [&](size_t n) {
                headerRead(n);
                rowPrepare(n);
            });
        };
        // A move into Sent Items that a kill cut off is mended before either
        // folder is read, so the message is listed once, whole.
        if (!patternFolder.isEmpty() && (outbox || key == QLatin1String(mMail::kFolderSentItems)))
            PassOver([&] { mMail::EMailSentMoveRepair(mMail::OutboxFolder, mMail::SentItemsFolder); });
        bool readEarly = false;
        ThreadJoined early;
        if (!outbox && !pattern.isEmpty()) early.start([&] {
            if (!folderRead(false)) return;
            headersRead();
            readEarly = true;
        });

        // 2. The old rows' texts are let go of once the headers are read.
        ListView::ClearedRows cleared = ListViewMessages->ClearAside();
        bColumnsFitted = false;
        iMessageNumber = 0;
        ProgressBarState->setValue(0);
        txtBodyMessage->SetText(QString());
        lblBodyFrom->setText(QString());
        lblBodySubject->setText(QString());
        lblBodySent->setText(QString());
        lblBodyRecive->setText(QString());
        ListViewAttachments->Clear();

        // 3.
        sFolderKey = key;
        StatusPanels& panels = StatusBarState->Panels();
        panels.Item("ACCOUNT").SetText(mMail::EmailAddress);

        // 4.
        oMimeMessage->SetAttachmentDir(mMail::AttachmentsFolder);
        oMimeMessage->SetOverwrite(true);

        // 5.
        if (view.known) {
            ModuleStatus = view.moduleStatus;
            if (!view.fromCaption.isEmpty()) lblBodyFromCaption->setText(view.fromCaption);
            StatusPanel image = panels.Item("IMAGE");
            image.SetText(view.imageText);
            if (view.sideButton > 0) image.SetPicture((*btnSelect)(view.sideButton)->Picture());
        }

        // 6.
        lblListCaption->setText(QStringLiteral(" ") + panels.Item("IMAGE").Text() + QStringLiteral(" List"));

        // 7.
        WindowLayout();
        EMailListMessagesSetColumns(key);

        // 8. One read of the folder gives the header names listed (and so
        // their count) and the names the first pass looks up.
        early.join();
        clearedFreed.start([cleared = std::move(cleared)]() mutable { cleared = {}; });
        if (!readEarly || sentColumnNow() != sentColumn || ModuleStatus != moduleStatus) {
            names.clear();
            present = {};
            listed.clear();
            rowsMade.clear();
            keysMade.clear();
            made.clear();
            sentColumn = sentColumnNow();
            sentSub = sentColumn - 1;
            folderRead(true);
            headersRead();
        }
        iMessagesCount = clampToLong(names.size());
        panels.Item("ITEMS").SetText(QString::number(iMessagesCount) + QStringLiteral(" Items"));

        // 9. First pass: no window message runs; the rows go into the list
        // in one batch.
        bool sortedFill = false;
        int filledRows = 0;
        {
            StatusPanel text = panels.Item("TEXT");
            const int rowsBefore = ListViewMessages->Count();
            // When every header gave a row on a reading thread, the rows are
            // those, in order, numbered as they were made.
            const bool allMade = iItemCounter == 0 && rowsBefore == 0 && iMessagesCount > 0 &&
                                 made.size() == static_cast<size_t>(iMessagesCount) &&
                                 std::all_of(made.cbegin(), made.cend(), [](std::uint8_t m) { return m == RowAndKey; });
            std::vector<ListRowData> batch;
            // Newest first: each row's date is read once, for its place and
            // for the form it shows, and the rows go in at their places.
            QStringList sortKeys;
            if (!allMade) {
                batch.reserve(static_cast<size_t>(iMessagesCount));
                sortKeys.reserve(iMessagesCount);
            }
            // No window message runs in this pass, so its status text and the
            // current record are set once, for the message it stopped at, and
            // before a box can show them; the progress bar, which paints at
            // once, moves at most once a frame.
            std::int32_t at = 0;
            const tMessageHeader* recordPending = nullptr;  // made on a thread, not yet current
            QElapsedTimer sinceProgress;
            sinceProgress.start();
            const auto passShown = [&] {
                if (at < 1) return;
                text.SetText(QStringLiteral("Listing Message No. ") + QString::number(at) + QStringLiteral(" of ") +
                             QString::number(iMessagesCount) + QStringLiteral(" ..."));
                ProgressBarState->setValue(static_cast<int>(static_cast<qint64>(at) * 100 / iMessagesCount));
                if (recordPending) CurrentStruc = *recordPending;
                recordPending = nullptr;
            };
            if (allMade) {
                iItemCounter = iMessagesCount;
                bMessageLoaded = true;
                batch = std::move(rowsMade);
                sortKeys = std::move(keysMade);
                recordPending = &listed.back().record;
            }
            try {
                for (at = allMade ? iMessagesCount + 1 : 1; at <= iMessagesCount; ++at) {
                    if (at % 32 == 0 && sinceProgress.elapsed() >= 16) {
                        ProgressBarState->setValue(static_cast<int>(static_cast<qint64>(at) * 100 / iMessagesCount));
                        sinceProgress.restart();
                    }
                    bMessageLoaded = false;
                    ListedHeader& entry = listed[static_cast<size_t>(at - 1)];
                    if (!entry.read) headerRead(static_cast<size_t>(at - 1));
                    bMessageLoaded = entry.file.Loads;
                    if (!bMessageLoaded) continue;
                    const size_t n = static_cast<size_t>(at - 1);
                    if (n < made.size() && made[n] != NoRow) {
                        ++iItemCounter;
                        ListRowData& row = rowsMade[n];
                        row.tag.truncate(entry.tagHead);
                        messageTagEnd(row.tag, iItemCounter);
                        if (made[n] == RowAndKey) sortKeys << std::move(keysMade[static_cast<qsizetype>(n)]);
                        batch.push_back(std::move(row));
                        recordPending = &entry.record;
                        continue;
                    }
                    const QString path = headerPath(static_cast<size_t>(at - 1));
                    recordPending = nullptr;
                    if (!headerValuesRead(CurrentStruc, entry.values, path, entry.date)) {
                        if (unreadableDates++ == 0) firstUnreadableDate = entry.values.Date;
                    }
                    try {
                        const QString contentFile = mMail::EMailHeaderFileName(path, 2);
                        ++iItemCounter;
                        const std::int32_t number = clampToLong(mMail::EMailMessageNumberFromName(
                            contentFile, rowsBefore + static_cast<qint64>(batch.size()) + 1));
                        ListRowData row = EMailMessageRowMake(CurrentStruc, path, contentFile,
                                                              QStringLiteral("FOLDER_VIEW"), number,
                                                              entry.file.OnServer ? 1 : 0);
                        storedStateApply(row, entry);
                        if (std::optional<QString> key = dateApply(row, entry)) sortKeys << std::move(*key);
                        batch.push_back(std::move(row));
                    } catch (...) {
                        passShown();
                        UtilsMdl::ErrorLog(CurrentError(), QString(), QString(), true);
                    }
                }
                at = iMessagesCount;
            } catch (...) {
                passShown();
                throw;
            }
            passShown();
            std::vector<int> refused;
            sortedFill = sentColumn >= 1 && sortKeys.size() == static_cast<qsizetype>(batch.size());
            const std::vector<ListItem> added =
                sortedFill ? ListViewMessages->AddRowsSorted(std::move(batch), sentColumn, sortKeys, ListView::SortDescending, &refused)
                           : ListViewMessages->AddRows(std::move(batch), &refused);
            filledRows = ListViewMessages->Count();
            freedAside.start([listed = std::move(listed), batch = std::move(batch), sortKeys = std::move(sortKeys),
                              names = std::move(names), present = std::move(present)]() mutable {
                listed.clear();
                batch.clear();
                sortKeys.clear();
                names.clear();
                present = {};
            });
            for (const int k : refused) {
                // A row without its key stands for no stored message.
                ListItem row = added.at(static_cast<size_t>(k));
                row.SetBold(true);
                UtilsMdl::ErrorLog(RuntimeError(35602, QStringLiteral("Key is not unique in collection")), QString(),
                                   QString(), true);
            }
            // The last column narrows as the tenth row goes in.
            if (ListViewMessages->Count() >= 10) EMailListColumnsFit();
        }

        // 10. The one time a listing lets window messages run.
        pump();
        if (bClosing) throw RuntimeError(Err::CancelError, QStringLiteral("The window closes"));

        // 11. Second pass: what is stored of each message.
        {
            // What is stored of each message (its content's length, its icon, bold
            // when nothing is stored) was read with the rows, from the same read
            // of the folder; this pass reports its progress (no window message
            // runs in it, so only its last step is ever seen).
            const int rows = ListViewMessages->Count();
            if (rows >= 1) {
                panels.Item("TEXT").SetText(QStringLiteral("Set Icon to Message No. ") + QString::number(rows) +
                                            QStringLiteral(" of ") + QString::number(iMessagesCount) +
                                            QStringLiteral(" ..."));
                ProgressBarState->setValue(100);
            }
        }

        // 12. Newest first: ascending, then the sorter's toggle. The rows went
        // in in that order; a sort or a change made while messages ran is
        // sorted again.
        ListUpdatesOff updatesOff(ListViewMessages);
        if (!(sortedFill && ListViewMessages->SortKey() == sentColumn &&
              ListViewMessages->SortOrder() == ListView::SortDescending && ListViewMessages->Count() == filledRows)) {
            ListViewMessages->SetSortOrder(ListView::SortAscending);
            std::int32_t kind = mListView::SortDate;
            mListView::ListViewSortByColumn(*ListViewMessages, ListViewMessages->Column(QStringLiteral("Sent")), kind,
                                            kSortNumberFormat, kSortDateFormat);
        }

        // 13.
        panels.Item("TEXT").SetText(QString());
        ProgressBarState->setValue(0);
    } catch (...) {
        const RuntimeError error = CurrentError();
        if (!bClosing) UtilsMdl::ErrorLog(error, kMailSource, QStringLiteral("EMailFolderView"), true);
    }

    // Dates that did not read keep their text; one quiet entry says so.
    if (unreadableDates > 0)
        PassOver([&] {
            UtilsMdl::ErrorLog(QString::number(unreadableDates) +
                                   QStringLiteral(" message date(s) could not be read; the first: \"") +
                                   firstUnreadableDate + QLatin1Char('"'),
                               kMailSource, QStringLiteral("EMailFolderView"), std::int16_t(0));
        });

    // 14. Closing steps.
    SetDefaultPointer();
    iMailState = stateAtEntry;
    if (bClosing) return;
    PassOver([&] {
        // A header file that does not load gives no row and is not counted.
        ItemsPanelShow();
        if (ListViewMessages->Count() > 0) {
            mListView::ListViewSelectAll(*ListViewMessages, 0, 1);
            iListIndex = 1;
            ListViewMessages->SetSelectedItem(ListViewMessages->Item(1));
            EMailMessagePreView();
        }
        if (ListViewMessages->isEnabled() && ListViewMessages->isVisible()) ListViewMessages->setFocus();
    });
}

// Whether the list shows the Inbox as the folder holds it now: a row for each
// of the user's header files there and none for a file that is gone. Another
// window or program receiving into the same Inbox adds files this list does
// not know of.
bool fMail::EMailInboxListCurrent() {
    const QString key = QString::fromLatin1(mMail::kFolderInbox);
    if (sFolderKey != key) return false;
    const QString pattern = mMail::EMailListingPattern(key, sInboxMessagePre, sOutboxMessagePre);
    const qsizetype slash = pattern.lastIndexOf(QLatin1Char('/'));
    if (slash < 0) return true;
    const QString folder = pattern.left(slash + 1);
    const QStringView namePattern = QStringView(pattern).mid(slash + 1);
    const FolderNames present = mMail::gFileSystem->FolderFileNameViews(pattern.left(slash));
    QSet<QString> stored;
    for (const QStringView name : present.names)
        if (mMail::EMailListingNameMatches(key, namePattern, name))
            stored.insert(mMail::EMailHeaderFileName(folder + name.toString(), 2));
    if (stored.size() != ListViewMessages->Count()) return false;
    for (int i = 1; i <= ListViewMessages->Count(); ++i)
        if (!stored.contains(ListViewMessages->Item(i).Key())) return false;
    return true;
}

void fMail::EMailControlsView() {
    for (QWidget* w : std::initializer_list<QWidget*>{ListViewMessages, ListViewAttachments, txtBodyMessage,
                                                      picBodyTextCaption, lblListCaption})
        w->show();
    for (QWidget* w : std::initializer_list<QWidget*>{TreeViewDirectories, ListViewFiles, lblFolderCaption, lblFilesCaption,
                                                      WebBrowserPlace, lblBrowserAddress, cmbURL})
        if (w) w->hide();

    // A band that is not loaded is passed over.
    PassOver([&] {
        cToolBar* browse = TrovToolBarMain->Item(QStringLiteral("BROWSE"));
        if (browse && browse->Visible()) {
            bLayoutEnabled = false;
            browse->SetVisible(false);
            bLayoutEnabled = true;
        }
    });
    PassOver([&] {
        cToolBar* messages = TrovToolBarMain->Item(QStringLiteral("MESSAGES"));
        if (messages && !messages->Visible()) {
            bLayoutEnabled = false;
            messages->SetVisible(true);
            bLayoutEnabled = true;
        }
    });

    FileMenuStatesSet(8);

    bLinkOpened = false;
    pump();
}

// ---- Rows -----------------------------------------------------------------------------------

void fMail::EMailMessageListItemAdd(const tMessageHeader& pRecord, QString& pFile, const QString& pMode,
                                    std::int32_t& pNumber, ListItem* pRow) {
    if (pRow) *pRow = ListItem();
    try {
        const QString headerFile = pFile;
        pFile = mMail::EMailHeaderFileName(pFile, 2);
        ++iItemCounter;
        if (pNumber == 0)
            pNumber = clampToLong(mMail::EMailMessageNumberFromName(pFile, ListViewMessages->Count() + 1));
        EMailListColumnsFit();
        const ListRowData data = EMailMessageRowMake(pRecord, headerFile, pFile, pMode, pNumber, -1);
        std::vector<int> refused;
        const std::vector<ListItem> rows = ListViewMessages->AddRows({data}, &refused);
        if (!refused.empty()) throw RuntimeError(35602, QStringLiteral("Key is not unique in collection"));
        if (pRow) *pRow = rows.front();
    } catch (...) {
        UtilsMdl::ErrorLog(CurrentError(), QString(), QString(), true);
    }
}

// What a message row shows: the record's texts, the tag, the icon and looks.
// pOnServer 1 or 0 is the header file's mark read already; -1 reads it.
ListRowData fMail::EMailMessageRowMake(const tMessageHeader& pRecord, const QString& pHeaderFile,
                                       const QString& pContentFile, const QString& pMode, std::int32_t pNumber,
                                       int pOnServer) {
    ListRowData row = messageRowMake(pRecord, pHeaderFile, pContentFile, pMode == QLatin1String("RECIVE"), pNumber,
                                     ModuleStatus, pOnServer);
    messageTagEnd(row.tag, iItemCounter);
    return row;
}

// ---- Columns --------------------------------------------------------------------------------

void fMail::EMailListMessagesAddColumns() {
    ListView& list = *ListViewMessages;
    list.SetSmallIcons(ImageListView);
    list.SetMultiSelect(true);
    list.ClearColumns();
    const double W = listWidthTwips(&list);
    list.AddColumn(QStringLiteral("From"), QStringLiteral("From"), twips(W * 0.6 / 5));
    list.AddColumn(QStringLiteral("To"), QStringLiteral("To"), twips(W * 0.6 / 5));
    list.AddColumn(QStringLiteral("Subject"), QStringLiteral("Subject"), twips(W * 1.8 / 5));
    list.AddColumn(QStringLiteral("Sent"), QStringLiteral("Sent Date"), twips(W * 0.84 / 5));
    list.AddColumn(QStringLiteral("Size"), QStringLiteral("Size        "), 1440, Qt::AlignRight);
    const int size = list.ColumnIndex(QStringLiteral("Size"));
    list.SetColumnWidth(size, twips(W - list.ColumnLeft(size) - 400));

    if (!list.property("orvColumnClickWired").toBool()) {
        list.setProperty("orvColumnClickWired", true);
        connect(&list, &ListView::ColumnClick, this, [this](const ColumnHeader& column) {
            WindowEntry(m_busy, QStringLiteral("fMail"), QStringLiteral("ListViewMessages_ColumnClick"),
                        [&] { ListViewMessages_ColumnClick(column); });
        });
    }
}

void fMail::EMailListMessagesSetColumns(const QString& pKey) {
    try {
        ListView& list = *ListViewMessages;
        const double W = listWidthTwips(&list);
        const int from = list.ColumnIndex(QStringLiteral("From"));
        const int to = list.ColumnIndex(QStringLiteral("To"));
        const int subject = list.ColumnIndex(QStringLiteral("Subject"));
        const int sent = list.ColumnIndex(QStringLiteral("Sent"));
        const int size = list.ColumnIndex(QStringLiteral("Size"));
        if (!from || !to || !subject || !sent || !size)
            throw RuntimeError(35601, QStringLiteral("Element not found"));
        // The "From" title stands in the header of the first column.
        const auto setFrom = [&](int width, const QString& title) {
            list.SetColumnWidth(from, width);
            list.Widget()->headerItem()->setText(from - 1, title);
        };
        if (pKey == QLatin1String(mMail::kFolderInbox)) {
            setFrom(twips(W * 0.81 / 4), QStringLiteral("From"));
            list.SetColumnWidth(to, 0);
            list.SetColumnWidth(subject, twips(W * 1.9 / 4));
        } else if (pKey == QLatin1String(mMail::kFolderOutbox) || pKey == QLatin1String(mMail::kFolderSentItems)) {
            setFrom(290, QString());
            list.SetColumnWidth(to, twips(W * 0.81 / 4));
            list.SetColumnWidth(subject, twips(W * 1.9 / 4));
        } else if (pKey == QLatin1String(mMail::kFolderDeleted)) {
            setFrom(twips(W * 0.6 / 4), QStringLiteral("From"));
            list.SetColumnWidth(to, twips(W * 0.6 / 4));
            list.SetColumnWidth(subject, twips(W * 1.2 / 4));
        }
        list.SetColumnWidth(sent, twips(W * 0.77 / 4));
        list.SetColumnWidth(size, twips(W - list.ColumnLeft(size) - (list.Count() > 0 ? 340 : 70)));
    } catch (...) {
        UtilsMdl::ErrorLog(CurrentError(), kMailSource, QStringLiteral("EMailListMessagesSetColumns"), true);
    }
}

void fMail::EMailListColumnsFit() {
    ListView& list = *ListViewMessages;
    if (bColumnsFitted || list.Count() < 9) return;
    const int last = list.ColumnCount();
    list.SetColumnWidth(last, listWidthTwips(&list) - list.ColumnLeft(last) - 330);
    bColumnsFitted = true;
}

void fMail::ListViewMessages_ColumnClick(const ColumnHeader& pColumnHeader) {
    std::int32_t kind = mListView::SortText;
    if (pColumnHeader.Key() == QLatin1String("Sent")) kind = mListView::SortDate;
    else if (pColumnHeader.Key() == QLatin1String("Size")) kind = mListView::SortNumber;
    // The previewed row is followed through the sort by its handle.
    ListItem previewed;
    if (iListIndex >= 1 && iListIndex <= ListViewMessages->Count()) previewed = ListViewMessages->Item(iListIndex);
    {
        ListUpdatesOff updatesOff(ListViewMessages);
        mListView::ListViewSortByColumn(*ListViewMessages, pColumnHeader, kind, kSortNumberFormat, kSortDateFormat);
    }
    if (previewed.IsValid()) iListIndex = previewed.Index();
}

// ---- The row tag ------------------------------------------------------------------------------

QVariant fMail::EmailMessageGetItem(const QString& pTag, std::uint8_t pWhatToReturn) {
    const auto piece = [&](int n) { return UtilsMdl::StringPieceGet(pTag, n, QStringLiteral(";"), QStringLiteral("FORWARD")); };
    switch (pWhatToReturn) {
    case 1: {
        const QString flag = piece(1);
        if (flag == QLatin1String("TRUE")) return true;
        if (flag == QLatin1String("FALSE")) return false;
        throw RuntimeError(Err::TypeMismatch, QStringLiteral("Type mismatch"));
    }
    case 2:
        return Vb::Val(piece(2).mid(4));
    case 3:
        return Vb::Val(piece(3).mid(5));
    default:
        return QVariant();
    }
}

// ---- Stored headers and the current message ----------------------------------------------------

bool fMail::EMailHeaderTextRead(const QString& pText, const QString& pFile) {
    return headerValuesRead(CurrentStruc, mMail::EMailHeaderValuesGet(pText), pFile);
}

void fMail::EMailHeaderFileRead(const QString& pFile) {
    try {
        const mMail::HeaderFile header = mMail::EMailHeaderFileLoad(pFile);
        if (!header.Opened) throw RuntimeError(Err::FileNotFound, QStringLiteral("File not found: ") + pFile);
        if (!EMailHeaderTextRead(header.Text, pFile))
            UtilsMdl::ErrorLog(QStringLiteral("The message date could not be read: \"") +
                                   mMail::EMailHeaderValuesGet(header.Text).Date + QLatin1Char('"'),
                               QString(), QStringLiteral("EMailHeaderFileRead"), std::int16_t(0));
    } catch (...) {
        UtilsMdl::ErrorLog(CurrentError(), QString(), QString(), true);
    }
}

QString fMail::EMailHeaderFieldGet(const QString& pName, const QString& pText) {
    return mMail::EMailHeaderFieldGet(pName, pText);
}

void fMail::EMailMessageToCurrentStruc(std::uint8_t pMode) {
    if (pMode != 1) return;
    CurrentStruc = tMessageHeader{QStringLiteral(" "), QStringLiteral(" "), QStringLiteral(" "), 0, QStringLiteral(" "), false};
    CurrentStruc.Subject = mMail::EMailHeaderTextShown(oMessage->GetSubject());
    CurrentStruc.From = mMail::EMailHeaderTextShown(oMessage->GetFrom());
    const QString date = oMessage->GetDate();
    bool dateRead = false;
    CurrentStruc.Date = mMail::EMailDateNormalizeChecked(date, dateRead);
    // A message without a Date line is dated by its header file's name.
    if (!dateRead && !Vb::Trim(date).isEmpty())
        UtilsMdl::ErrorLog(QStringLiteral("The message date could not be read: \"") + date + QLatin1Char('"'), QString(),
                           QStringLiteral("EMailMessageToCurrentStruc"), std::int16_t(0));
    CurrentStruc.Size = oMessage->GetSize();
    CurrentStruc.To = mMail::EMailHeaderTextShown(oMessage->GetTo());
    CurrentStruc.HasAttachments = false;
}

void fMail::EmailLoadMessageFromFile(const QString& pFile, bool pDeleteAttachments, const ListItem& pRow) {
    try {
        if (!QFileInfo(pFile).isFile()) return;
        // Nothing of the message shown before stays in the preview.
        txtBodyMessage->SetText(QString());
        ListViewAttachments->Clear();
        bMessageLoaded = oMimeMessage->Load(pFile);
        if (!bMessageLoaded) return;
        if (mMail::EMailExtractMessageParts(*oMimeMessage, *txtBodyMessage, *ListViewAttachments)) {
            ListItem row = pRow;
            row.SetSmallIcon(QStringLiteral("MESSAGE_ATTACHMENT_OPEN"));
        }
        if (pDeleteAttachments) mMail::EMailAttachmentsDelete(*ListViewAttachments);
    } catch (...) {
        UtilsMdl::ErrorLog(CurrentError(), QStringLiteral("fMail"), QStringLiteral("EmailLoadMessageFromFile"), true);
    }
}

void fMail::EMailMessageHtmlCheck(const QString& pFile) {
    if (bFirstActivate) return;
    const QString text = txtBodyMessage->Text();
    if (!text.toUpper().contains(QLatin1String("<HTML>"))) {
        if (txtBodyMessage->isHidden()) {
            txtBodyMessage->show();
            WebBrowserPlace->hide();
        }
        return;
    }
    if (UtilsMdl::MsgBoxShow(QStringLiteral("Do you want show HTML Page"), 36, QString()) != 6) return;
    QString htm = mMail::EMailHtmlCopyWrite(pFile, text);
    BrowserViewShow();
    BrowserAddressNevigate(htm);
}
