#include "fFTPTransfer.h"

#include "DialogLayout.h"
#include "ListView.h"
#include "MsgBox.h"
#include "Runtime.h"
#include "SafeNames.h"
#include "TreeView.h"
#include "UtilsMdl.h"
#include "ViewPictures.h"
#include "XTFtp.h"
#include "cMail.h"
#include "fMail.h"
#include "mMail.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QThreadPool>
#include <QTimer>
#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <map>
#include <mutex>
#include <fcntl.h>
#include <unistd.h>

namespace {

const QString kSource = QStringLiteral("fFTPTransfer");

// Downloads made durable at once while the queue goes on, and the threads
// that do it: the disk takes many files' flushes together about as fast as
// one file's.
constexpr size_t kMaxCommitting = 32;
constexpr int kCommitThreads = 16;
// How much of a download arrives between two starts of its write-out.
constexpr qint64 kWriteBackStep = 8LL * 1024 * 1024;

QString WithThousands(qint64 n) {
    QString digits = QString::number(n < 0 ? -n : n);
    for (qsizetype i = digits.size() - 3; i > 0; i -= 3) digits.insert(i, QLatin1Char(','));
    return n < 0 ? QLatin1Char('-') + digits : digits;
}

// How long a server that has just failed an upload is given to say how much
// of it it kept.
constexpr int kServerCopyAskMs = 10000;

// What the end says of the server's copy of an upload that failed after part
// of it went: held is the copy's size there, XTFtp::NoSuchFile when the
// server has none, -1 when it could not tell.
QString ServerCopyNote(qint64 held, qint64 total) {
    if (held == XTFtp::NoSuchFile) return QStringLiteral("The server kept none of it: it answers that there is no such file.");
    if (held < 0) return QStringLiteral("How much of it the server kept is not known: its copy there may be incomplete.");
    if (held > total)
        return QStringLiteral("The server holds %1 bytes under its name; this file has %2.")
            .arg(WithThousands(held), WithThousands(total));
    const QString kept = held == 0 ? QStringLiteral("none") : held < total ? QStringLiteral("part") : QStringLiteral("all");
    return QStringLiteral("The server kept %1 of it: its copy there has %2 of %3 bytes.")
        .arg(kept, WithThousands(held), WithThousands(total));
}

// Where an existing file is kept before a download replaces it: name & "2",
// or the first free name & "2_1", "2_2", ...
QString BackupName(const QString& path) {
    QString candidate = path + QLatin1Char('2');
    for (int i = 1; QFileInfo::exists(candidate) || QFileInfo(candidate).isSymLink(); ++i)
        candidate = path + QStringLiteral("2_") + QString::number(i);
    return candidate;
}

}  // namespace

// The folder flush that makes a rename durable, shared by the commit threads:
// one flush covers every rename done before it started, so files arriving
// together share their folder's flushes as they share the disk's.
class FolderSync {
public:
    // Returns once every rename into folder made before the call is on the disk.
    void after(const QString& folder) {
        std::unique_lock<std::mutex> lock(m_mutex);
        State& s = m_folders[folder];
        const quint64 mine = ++s.asked;
        while (s.done < mine) {
            if (s.running) {
                m_changed.wait(lock);
                continue;
            }
            s.running = true;
            const quint64 covers = s.asked;
            lock.unlock();
            const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            if (fd >= 0) {
                ::fsync(fd);
                ::close(fd);
            }
            lock.lock();
            s.running = false;
            s.done = covers;
            m_changed.notify_all();
        }
    }

private:
    struct State {
        quint64 asked = 0, done = 0;
        bool running = false;
    };
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::map<QString, State> m_folders;
};

fFTPTransfer::fFTPTransfer(QWidget* parent) : QWidget(parent, Qt::Window) {
    setObjectName(QStringLiteral("fFTPTransfer"));
    setWindowTitle(QStringLiteral("Files Transfer"));
    setFixedSize(TwipsToPixels(5625), TwipsToPixels(2940));
    auto label = [this](const char* name, const QString& text, int l, int t, int w, int h) {
        auto* x = new QLabel(text, this);
        x->setObjectName(QString::fromLatin1(name));
        x->setTextFormat(Qt::PlainText);
        x->setGeometry(TwipsToPixels(l), TwipsToPixels(t), TwipsToPixels(w), TwipsToPixels(h) + 2);
        return x;
    };
    auto picture = [this](const char* name, int l) {
        auto* x = new QLabel(this);
        x->setObjectName(QString::fromLatin1(name));
        x->setGeometry(TwipsToPixels(l), TwipsToPixels(195), TwipsToPixels(480), TwipsToPixels(480));
        x->setAlignment(Qt::AlignCenter);
        return x;
    };
    ImageFrom = picture("ImageFrom", 270);
    ImageTo = picture("ImageTo", 4320);
    picturesShow(true);
    label("lblCaptionFileName", QStringLiteral("Transfering:"), 240, 840, 870, 195);
    lblFileName = label("lblFileName", QStringLiteral("File Name"), 1200, 840, 4215, 195);
    ProgressBarTrans = new QProgressBar(this);
    ProgressBarTrans->setObjectName(QStringLiteral("ProgressBarTrans"));
    ProgressBarTrans->setRange(0, 100);
    ProgressBarTrans->setGeometry(TwipsToPixels(240), TwipsToPixels(1095), TwipsToPixels(4335), TwipsToPixels(270));
    label("lblCaptionDestination", QStringLiteral("Destination:"), 240, 1455, 1095, 195);
    lblDestination = label("lblDestination", QStringLiteral("Target Folder"), 1440, 1455, 4005, 195);
    label("lblCaptionBytesTransfer", QStringLiteral("Bytes"), 240, 1710, 1095, 195);
    lblBytesTransfer = label("lblBytesTransfer", QStringLiteral("Bytes Transferred"), 1440, 1710, 3045, 195);
    label("lblCaptionTimeLeft", QStringLiteral("Time Left   :"), 240, 1965, 1095, 195);
    lblTimeLeft = label("lblTimeLeft", QStringLiteral("Time Left"), 1440, 1965, 1845, 195);
    label("lblCaptionTransferRate", QStringLiteral("Transfer Rate:"), 240, 2235, 1095, 195);
    lblTransferRate = label("lblTransferRate", QStringLiteral("Transfer Rate"), 1440, 2235, 1725, 195);
    btnSkipFile = new QPushButton(QStringLiteral("Skip"), this);
    btnSkipFile->setObjectName(QStringLiteral("btnSkipFile"));
    btnSkipFile->setToolTip(QStringLiteral("Skip this File"));
    btnSkipFile->setGeometry(TwipsToPixels(3600), TwipsToPixels(1965), TwipsToPixels(855), TwipsToPixels(350));
    btnCancel = new QPushButton(QStringLiteral("&Cancel"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    btnCancel->setToolTip(QStringLiteral("Quit the Trasfer"));
    btnCancel->setGeometry(TwipsToPixels(4600), TwipsToPixels(1960), TwipsToPixels(855), TwipsToPixels(350));
    chkQuitTrasAfterThisFile = new QCheckBox(QStringLiteral("Quit After This File"), this);
    chkQuitTrasAfterThisFile->setObjectName(QStringLiteral("chkQuitTrasAfterThisFile"));
    chkQuitTrasAfterThisFile->setGeometry(TwipsToPixels(3570), TwipsToPixels(2380), TwipsToPixels(1890), TwipsToPixels(255));
    chkDisconnectInternet = new QCheckBox(QStringLiteral("Disconnect Internet"), this);
    chkDisconnectInternet->setObjectName(QStringLiteral("chkDisconnectInternet"));
    chkDisconnectInternet->setGeometry(TwipsToPixels(3570), TwipsToPixels(2630), TwipsToPixels(1890), TwipsToPixels(255));
    // Captions cut at the system font widen the whole window.
    DialogLayout::WidenToFitCaptions(this);
    TimerFTPComplete = new QTimer(this);
    TimerFTPComplete->setInterval(2000);  // a fallback: files step at their completion
    XTFtpTransfer = new XTFtp(this);
    XTFtpTransfer->setObjectName(QStringLiteral("XTFtpTransfer"));
    oMail = new cMail(this);
    oMail->sBytesTransferredCaption.clear();
    oMail->oFTPControl = XTFtpTransfer;

    connect(TimerFTPComplete, &QTimer::timeout, this, [this] {
        WindowEntry(m_busy, kSource, QStringLiteral("TimerFTPComplete_Timer"), [&] { TimerFTPComplete_Timer(); });
    });
    connect(btnSkipFile, &QPushButton::clicked, this, [this] {
        WindowEntry(m_busy, kSource, QStringLiteral("btnSkipFile_Click"), [&] { btnSkipFile_Click(); });
    });
    connect(btnCancel, &QPushButton::clicked, this, [this] {
        WindowEntry(m_busy, kSource, QStringLiteral("btnCancel_Click"), [&] { btnCancel_Click(); });
    });
    connect(oMail, &cMail::ShowState, this, [this](const QString& t, qint64 size, qint64 bytes, int percent, bool complete) {
        HandlerTrap(kSource, QStringLiteral("oMail_ShowState"), [&] { oMail_ShowState(t, size, bytes, percent, complete); });
    });
    connect(oMail, &cMail::FTPTransferEnded, this, [this](bool ok, const QString& error) {
        HandlerTrap(kSource, QStringLiteral("oMail_FTPTransferEnded"), [&] { oMail_FTPTransferEnded(ok, error); });
    });
}

fFTPTransfer::~fFTPTransfer() {
    // Files that arrived whole are named before the window goes.
    if (m_commits) m_commits->waitForDone();
    removeTemporary();
}

void fFTPTransfer::FillFilesArray(ListView& pListView, const QString& pDownloadFolder, const QString& pTransMode) {
    const WindowBusy::Scope busy(m_busy);
    if (m_closing) return;
    m_mode = pTransMode;
    m_files.clear();
    const bool download = m_mode == QLatin1String("DOWNLOAD");
    picturesShow(download);
    for (int i = 1; i <= pListView.Count(); ++i) {
        const ListItem item = pListView.Item(i);
        if (!item.Selected()) continue;
        QueuedFile f;
        if (download) {
            f.remote = item.Key();
            // A row of the FTP list shows the server's name made visible: the
            // file is named from the server's own name, its hidden characters
            // replaced, not from what the row shows.
            const QString remoteName = f.remote.mid(f.remote.lastIndexOf(QLatin1Char('/')) + 1);
            const bool shownRemoteName = !remoteName.isEmpty() && SafeNames::ShownName(remoteName) == item.Text();
            QString name = SafeNames::SafeFileName(shownRemoteName ? remoteName : item.Text());
            if (name.isEmpty()) name = SafeNames::FallbackName();
            f.local = SafeNames::SafeJoin(pDownloadFolder, name);
        } else {
            f.local = item.Text();
            f.remote = (pDownloadFolder == QLatin1String("/") ? QString() : pDownloadFolder) + QLatin1Char('/') +
                       UtilsMdl::PathGetFileName(f.local);
        }
        m_files.push_back(f);
    }
    QCoreApplication::processEvents();
    if (m_closing) return;
    TimerFTPComplete->start();
    stepSoon();
}

void fFTPTransfer::picturesShow(bool download) {
    // The server on the remote side; the side button's picture of the
    // direction on the local side.
    const QPixmap server = SideButtonPicture(QStringLiteral("FTP_VIEWER"));
    ImageFrom->setPixmap(download ? server : SideButtonPicture(QStringLiteral("FTP_SEND")));
    ImageTo->setPixmap(download ? SideButtonPicture(QStringLiteral("FTP_RECIVE")) : server);
}

void fFTPTransfer::stepSoon() { soon(QStringLiteral("TimerFTPComplete_Timer"), &fFTPTransfer::TimerFTPComplete_Timer); }

void fFTPTransfer::soon(const QString& procedure, void (fFTPTransfer::*step)()) {
    QPointer<fFTPTransfer> self(this);
    QTimer::singleShot(0, this, [self, procedure, step] {
        if (!self) return;
        WindowEntry(self->m_busy, kSource, procedure, [&] { (self.data()->*step)(); });
    });
}

void fFTPTransfer::serverCopyAsk() {
    if (!m_copyAsk || m_finished) return;
    const CopyAsk ask = *m_copyAsk;
    m_copyAsk.reset();
    const quint64 mine = ++m_copyAskSerial;
    m_copyAsking = true;
    // A server that has just failed the upload may not answer at all: the
    // question is given up after a while, whatever the session's time limit.
    QTimer bound;
    bound.setSingleShot(true);
    connect(&bound, &QTimer::timeout, this, [this, &bound, mine] {
        if (!m_copyAsking || m_copyAskSerial != mine) return;
        if (!XTFtpTransfer->ABOR()) bound.start(100);  // between two commands of a log-in
    });
    bound.start(kServerCopyAskMs);
    // On the window's own session, logged in again when the failure took
    // its connection.
    const qint64 held = oMail->FTPFileSize(ask.remote);
    bound.stop();
    if (!m_copyAsking || m_copyAskSerial != mine) return;  // Skip or Cancel stopped it
    m_copyAsking = false;
    if (m_finished) return;
    noteServerCopy(ask, held);
    bComplete = true;
    stepSoon();
}

void fFTPTransfer::noteServerCopy(const CopyAsk& ask, qint64 held) {
    const qsizetype at = m_failedAt.lastIndexOf(ask.index);
    if (at >= 0) m_failedWhy[at] = ask.why + QStringLiteral("\n    ") + ServerCopyNote(held, ask.total);
}

void fFTPTransfer::TimerFTPComplete_Timer() {
    if (!bComplete || m_finished) return;
    bComplete = false;
    ++iFTPFilesCounter;
    if (iFTPFilesCounter > static_cast<std::int32_t>(m_files.size()) || chkQuitTrasAfterThisFile->isChecked() ||
        !m_writeFailure.isEmpty()) {
        // Files a full disk left untried are not transferred either.
        if (!m_writeFailure.isEmpty())
            for (size_t i = static_cast<size_t>(iFTPFilesCounter) - 1; i < m_files.size(); ++i)
                noteFailed(static_cast<int>(i) + 1,
                           m_mode == QLatin1String("DOWNLOAD") ? m_files[i].remote : m_files[i].local);
        m_running = false;
        TransferFinish();
        return;
    }
    const QueuedFile f = m_files[static_cast<size_t>(iFTPFilesCounter) - 1];
    Send(f.remote, f.local);
}

bool fFTPTransfer::Send(const QString& pRemotelFile, const QString& pLocalFile) {
    const bool download = m_mode == QLatin1String("DOWNLOAD");
    m_source = download ? pRemotelFile : pLocalFile;
    lblFileName->setText(SafeNames::ShownName(m_source));
    lblDestination->setText(SafeNames::ShownName(download ? pLocalFile : pRemotelFile));
    lblBytesTransfer->clear();
    lblTimeLeft->clear();
    lblTransferRate->clear();
    ProgressBarTrans->setValue(0);
    m_currentName = UtilsMdl::PathGetFileName(pLocalFile);
    m_currentFailed = false;
    m_sampleClock.invalidate();
    m_sampleBytes = 0;
    m_writeBackBytes = 0;
    const std::int32_t current = iFTPFilesCounter;
    QCoreApplication::processEvents();
    if (m_closing || m_finished) return false;

    QString into = pLocalFile;
    if (download) {
        if (pLocalFile.isEmpty()) {
            fileFailed(QStringLiteral("No local file name"));
            return false;
        }
        // Files before this one still being named: a name this file is
        // checked against or kept under must be final first.
        const QString finalPath = QFileInfo(pLocalFile).absoluteFilePath();
        const bool nameTaken = QFileInfo::exists(pLocalFile) || QFileInfo(pLocalFile).isSymLink() ||
                               committingTo(finalPath);
        waitForCommits([&] { return nameTaken ? m_committing.empty() : m_committing.size() < kMaxCommitting; });
        if (m_closing || m_finished || iFTPFilesCounter != current) return false;
        const QFileInfo target(pLocalFile);
        if (target.isDir()) {
            fileFailed(QStringLiteral("'%1' is a folder").arg(SafeNames::ShownName(pLocalFile)));
            return false;
        }
        // The old file is kept first; without that copy nothing is fetched.
        if (target.exists() && !target.isSymLink() && !QFile::copy(pLocalFile, BackupName(pLocalFile))) {
            fileFailed(QStringLiteral("'%1' could not be kept").arg(SafeNames::ShownName(pLocalFile)));
            return false;
        }
        // The download arrives under a temporary name beside the target and
        // takes its name only when whole; what a killed run left is removed
        // (once a folder: what this queue writes there is its own).
        const QString folder = target.absolutePath();
        if (!m_cleanedFolders.contains(folder)) {
            AtomicFile::RemoveLeftovers(folder);
            m_cleanedFolders.insert(folder);
        }
        m_part = std::make_unique<AtomicFile>(target.absoluteFilePath());
        if (!m_part->open()) {
            fileFailed(AtomicFile::FailureText(target.absoluteFilePath(), m_part->error()));
            return false;
        }
        m_target = pLocalFile;
        into = m_part->temporaryPath();
    }
    TimerFTPComplete->start();
    const bool started = oMail->FTPTransfer(download ? 2 : 1, pRemotelFile, into);
    if (started) {
        m_running = true;
    } else {
        fileFailed(QStringLiteral("The transfer could not be started"));
    }
    return started;
}

void fFTPTransfer::fileFailed(const QString& why) {
    removeTemporary();
    lblBytesTransfer->setText(why);
    m_currentFailed = true;
    noteFailed(iFTPFilesCounter, m_source, uploading() ? why : QString());
    bComplete = true;
    stepSoon();
}

void fFTPTransfer::removeTemporary() { m_part.reset(); }

void fFTPTransfer::noteFailed(int index, const QString& source, const QString& why) {
    const auto at = std::upper_bound(m_failedAt.begin(), m_failedAt.end(), index);
    const qsizetype i = at - m_failedAt.begin();
    m_failedAt.insert(i, index);
    m_failed.insert(i, source);
    m_failedWhy.insert(i, why);
}

bool fFTPTransfer::committingTo(const QString& target) const {
    return std::any_of(m_committing.begin(), m_committing.end(),
                       [&](const Arrived& a) { return a.target == target; });
}

template <class Ready>
void fFTPTransfer::waitForCommits(Ready ready) {
    while (!ready()) {
        QEventLoop loop;
        m_commitWaits.push_back(&loop);
        loop.exec();
        m_commitWaits.erase(std::find(m_commitWaits.begin(), m_commitWaits.end(), &loop));
    }
}

QThreadPool& fFTPTransfer::commitThreads() {
    if (!m_commits) {
        m_commits = std::make_unique<QThreadPool>();
        m_commits->setMaxThreadCount(kCommitThreads);
        m_folderSync = std::make_unique<FolderSync>();
    }
    return *m_commits;
}

void fFTPTransfer::startWriteBack(qint64 bytes) {
    if (!m_part || !m_part->isOpen() || bytes - m_writeBackBytes < kWriteBackStep) return;
    m_writeBackBytes = bytes;
    // On a thread of its own: starting the write-out may wait for the disk.
    const int fd = ::fcntl(m_part->handle(), F_DUPFD_CLOEXEC, 0);
    if (fd < 0) return;
    commitThreads().start([fd] {
        ::sync_file_range(fd, 0, 0, SYNC_FILE_RANGE_WRITE);
        ::close(fd);
    });
}

void fFTPTransfer::commitArrived() {
    const int index = iFTPFilesCounter;
    const QString source = m_source;
    const QString target = m_part->finalPath();
    m_committing.push_back({index, target});
    AtomicFile* part = m_part.release();
    // The window waits for its commit threads before it is destroyed, so the
    // report always finds it.
    QThreadPool& threads = commitThreads();
    FolderSync* folders = m_folderSync.get();
    threads.start([this, part, folders, index, source, target] {
        bool ok = false;
        QString error;
        try {
            // As a durable commit: the data on the disk before the rename,
            // the folder after it (its flush shared with the other files).
            if (::fsync(part->handle()) != 0) part->fail(errno);
            ok = part->commit(AtomicFile::Sync::Closed);
            if (ok) folders->after(QFileInfo(target).absolutePath());
            if (!ok) error = AtomicFile::FailureText(target, part->error());
        } catch (...) {
            error = AtomicFile::FailureText(target, 0);
        }
        delete part;
        QMetaObject::invokeMethod(
            this,
            [this, index, source, target, ok, error] {
                HandlerTrap(kSource, QStringLiteral("committed"), [&] { committed(index, source, target, ok, error); });
            },
            Qt::QueuedConnection);
    });
}

void fFTPTransfer::committed(int index, const QString& source, const QString& target, bool ok, const QString& error) {
    m_committing.erase(std::remove_if(m_committing.begin(), m_committing.end(),
                                      [&](const Arrived& a) { return a.index == index; }),
                       m_committing.end());
    if (ok) {
        m_completedAny = true;
    } else {
        noteFailed(index, source);
        // A file that could not be written ends the queue, as at its arrival.
        if (error.startsWith(AtomicFile::FailureText(target, 0))) m_writeFailure = error;
        if (!m_running) lblBytesTransfer->setText(error);
    }
    for (QEventLoop* loop : m_commitWaits) loop->quit();
}

void fFTPTransfer::oMail_FTPTransferEnded(bool pSucceeded, const QString& pError) {
    m_running = false;
    if (m_stopping) {  // Skip or Cancel: no failure
        removeTemporary();
        return;
    }
    QString error = pError;
    // More files follow: this one is made durable and named while they arrive.
    if (pSucceeded && m_part && iFTPFilesCounter < static_cast<std::int32_t>(m_files.size()) &&
        !chkQuitTrasAfterThisFile->isChecked() && m_writeFailure.isEmpty()) {
        commitArrived();
        return;
    }
    if (pSucceeded && m_part) {
        // The rename replaces the target itself (a link is replaced, never written through).
        if (m_part->commit()) {
            m_part.reset();
        } else {
            pSucceeded = false;
            error = AtomicFile::FailureText(m_part->finalPath(), m_part->error());
        }
    }
    if (pSucceeded) {
        m_completedAny = true;
        return;
    }
    removeTemporary();
    m_currentFailed = true;
    // An upload is named with what ended it (the server's reply when it gave one).
    noteFailed(iFTPFilesCounter, m_source,
               uploading() ? (error.isEmpty() ? QStringLiteral("The file was not transferred") : error) : QString());
    // A full disk, a quota, a size limit or an I/O error fails every file
    // after this one too: the queue ends, and the end says why.
    if (!m_target.isEmpty() && error.startsWith(AtomicFile::FailureText(m_target, 0))) m_writeFailure = error;
    lblBytesTransfer->setText(error.isEmpty() ? QStringLiteral("The file was not transferred") : error);
}

void fFTPTransfer::oMail_ShowState(const QString& pStatString, qint64 pFileSize, qint64 pTransferredBytes, int pPrecent,
                                   bool pComplete) {
    Q_UNUSED(pStatString);  // the texts are not shown here
    // Status, error and server reports carry no counts: they change nothing.
    if (!pComplete && pFileSize <= 0 && pTransferredBytes <= 0) return;
    if (m_stopping) return;
    if (!pComplete) startWriteBack(pTransferredBytes);
    const bool failed = pComplete && m_currentFailed;
    // Part of an upload that failed went to the server, which may hold all,
    // part or none of it (it is left as it is there): the server is asked
    // before the next file, and the end says what it holds.
    if (failed && uploading() && pTransferredBytes > 0) {
        const qsizetype at = m_failedAt.lastIndexOf(iFTPFilesCounter);
        if (at >= 0) {
            m_copyAsk = CopyAsk{iFTPFilesCounter, m_files[static_cast<size_t>(iFTPFilesCounter) - 1].remote,
                                m_failedWhy.at(at), pFileSize};
            noteServerCopy(*m_copyAsk, -1);  // until the server tells
        }
    }
    if (pComplete) {
        bComplete = !m_copyAsk;  // the next file waits for the answer
        if (!failed) {
            pPrecent = 100;
            if (pFileSize > 0) pTransferredBytes = pFileSize;
        }
    }
    // Rate: bytes since the sample at least a second old, over that time.
    if (pTransferredBytes > 0) {
        if (!m_sampleClock.isValid()) {
            m_sampleClock.start();
            m_sampleBytes = pTransferredBytes;
        } else if (m_sampleClock.elapsed() >= 1000) {
            const double seconds = m_sampleClock.elapsed() / 1000.0;
            const qint64 delta = pTransferredBytes - m_sampleBytes;
            if (delta >= 1) {
                const qint64 rate = static_cast<qint64>(delta / seconds);
                if (rate > 0) {
                    lblTransferRate->setText(QString::number(rate) + QStringLiteral("  bytes/sec"));
                    const qint64 left = pFileSize > pTransferredBytes ? (pFileSize - pTransferredBytes) / rate : 0;
                    lblTimeLeft->setText(QString::number(left / 60) + QLatin1Char(':') + QString::number(left % 60));
                }
            }
            m_sampleClock.restart();
            m_sampleBytes = pTransferredBytes;
        }
    }
    // Every byte may have arrived while the server has yet to say whether the
    // file is whole: only its final reply makes it 100 %.
    if (!pComplete && pPrecent > 99) pPrecent = 99;
    if (!failed)
        lblBytesTransfer->setText(WithThousands(pTransferredBytes) + QStringLiteral("  of  ") + WithThousands(pFileSize));
    if (pPrecent < 101 && pPrecent >= 0) ProgressBarTrans->setValue(pPrecent);
    // Qt hides "[*]" in a title unless it is doubled.
    const QString name = SafeNames::ShownName(m_currentName).replace(QLatin1String("[*]"), QLatin1String("[*][*]"));
    if (failed)
        setWindowTitle(QStringLiteral("'") + name + QStringLiteral("'  not transferred"));
    else
        setWindowTitle(QString::number(pPrecent) + QStringLiteral("% '") + name + QStringLiteral("'  Trasferred"));
    // The next file at once (the timer stays as a fallback), after the question
    // about this one's copy on the server.
    if (pComplete) {
        if (m_copyAsk)
            soon(QStringLiteral("serverCopyAsk"), &fFTPTransfer::serverCopyAsk);
        else
            stepSoon();
    }
}

void fFTPTransfer::stopCurrent() {
    m_copyAsk.reset();
    if (!m_running && !m_copyAsking) return;
    m_copyAsking = false;
    m_stopping = true;
    XTFtpTransfer->ABOR();
    m_stopping = false;
    m_running = false;
    removeTemporary();
}

void fFTPTransfer::btnSkipFile_Click() {
    TimerFTPComplete->stop();
    QCoreApplication::processEvents();
    if (m_closing || m_finished) return;
    stopCurrent();
    bComplete = true;
    TimerFTPComplete->start();
    TimerFTPComplete_Timer();
}

void fFTPTransfer::btnCancel_Click() {
    stopCurrent();
    TransferFinish();
}

void fFTPTransfer::closeEvent(QCloseEvent* event) {
    event->accept();
    if (m_finished) return;
    WindowEntry(m_busy, kSource, QStringLiteral("Form_Unload"), [&] { btnCancel_Click(); });
}

void fFTPTransfer::TransferFinish() {
    if (m_finished) return;
    m_finished = true;
    TimerFTPComplete->stop();
    const QPointer<fFTPTransfer> self(this);
    oMail->FTPTransfer(8, QString(), QString(), QVariant(), false);
    if (!self) return;
    // Every file that arrived whole has its name before the end is told.
    waitForCommits([&] { return m_committing.empty(); });
    if (!self) return;
    bool hungUp = false;
    if (chkDisconnectInternet->isChecked() && mMail::gDialUp) {
        bool wanted = false;
        mMail::gDialUp->SetConnected(wanted);
        hungUp = true;
    }
    SetDefaultPointer();
    QStringList failed;
    for (qsizetype i = 0; i < m_failed.size(); ++i)
        failed << SafeNames::ShownName(m_failed.at(i)) +
                      (m_failedWhy.at(i).isEmpty() ? QString() : QStringLiteral(": ") + m_failedWhy.at(i));
    const bool refresh = m_completedAny && !hungUp;
    m_closing = true;
    hide();
    m_busy.ReleaseWhenIdle();
    if (!failed.isEmpty())
        MsgBox(QStringLiteral("These files were not transferred:\n") + failed.join(QLatin1Char('\n')) +
                   (m_writeFailure.isEmpty() ? QString() : QStringLiteral("\n\n") + m_writeFailure),
               MsgBoxStyle::Information, QString());
    if (refresh) {
        // After this window has gone, through the main window reference.
        QTimer::singleShot(0, QCoreApplication::instance(), [] {
            fMail* main = fMail::Existing();
            if (!main || main->IsClosing()) return;
            if (main->ModuleStatus < 1 || main->ModuleStatus > 3) return;
            if (!main->TreeViewDirectories->isVisible()) main->FTPViewer();
            if (fMail::Existing() == main) main->FTPViewRefresh(QString());
        });
    }
}
