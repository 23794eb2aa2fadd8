#pragma once

// The "Files Transfer" window: one queue of FTP downloads or uploads, one
// file after the other, over a session of its own, with the current file's
// progress. Made for every queue; several can run at once. The creator shows
// it and calls FillFilesArray, which starts the queue; at the end the window
// closes its session, names the files that failed, goes away and has the
// main window list its FTP folder again.
//
// A download goes into a temporary file beside the target and takes the
// target's name only once it arrived whole and reached the disk; an existing
// file of that name is kept first under the name with "2" appended (or "2_1",
// "2_2", ...). While the next file arrives, the files before it are made
// durable and named on threads of the window's own, so a queue of many small
// files does not wait for the disk once per file; the queue's end waits for
// them all before it names the files that failed.
//
// An upload that fails after part of it went is followed, before the next
// file, by a question to the server about its copy (SIZE, on the window's
// own session, given up after ten seconds), so the end says what the server
// holds, or that its copy may be incomplete when the server cannot tell.

#include "AtomicFile.h"
#include "WindowGuards.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

class FolderSync;
class ListView;
class QCheckBox;
class QEventLoop;
class QLabel;
class QProgressBar;
class QPushButton;
class QThreadPool;
class QTimer;
class XTFtp;
class cMail;

class fFTPTransfer : public QWidget {
    Q_OBJECT
public:
    explicit fFTPTransfer(QWidget* parent = nullptr);
    ~fFTPTransfer() override;

    // Queues the selected items of the list (their Key and Text taken now)
    // and starts. Downloads: the remote path is the Key, the local one the
    // folder joined with the Text made safe. Uploads ("UPLOAD" or any mode
    // but "DOWNLOAD"): the local path is the Text, the remote one the folder
    // (nothing for "/") & "/" & its file name.
    void FillFilesArray(ListView& pListView, const QString& pDownloadFolder, const QString& pTransMode);
    // Starts one file; True when its transfer started.
    bool Send(const QString& pRemotelFile, const QString& pLocalFile);

    // The current file is finished (or never started).
    bool bComplete = true;
    // Column of the current file in the queue, from 1; 0 before the first.
    std::int32_t iFTPFilesCounter = 0;

    // The queue: remote and local path of each file.
    struct QueuedFile {
        QString remote;
        QString local;
    };
    const std::vector<QueuedFile>& Files() const { return m_files; }
    // The source paths of the files that failed so far.
    const QStringList& FailedFiles() const { return m_failed; }
    WindowBusy& Busy() { return m_busy; }

    // The two sides of the queue: where the files come from and where they go.
    QLabel* ImageFrom = nullptr;
    QLabel* ImageTo = nullptr;
    QLabel* lblFileName = nullptr;
    QLabel* lblDestination = nullptr;
    QLabel* lblBytesTransfer = nullptr;
    QLabel* lblTimeLeft = nullptr;
    QLabel* lblTransferRate = nullptr;
    QProgressBar* ProgressBarTrans = nullptr;
    QPushButton* btnSkipFile = nullptr;
    QPushButton* btnCancel = nullptr;
    QCheckBox* chkQuitTrasAfterThisFile = nullptr;
    QCheckBox* chkDisconnectInternet = nullptr;
    QTimer* TimerFTPComplete = nullptr;
    XTFtp* XTFtpTransfer = nullptr;
    cMail* oMail = nullptr;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void TimerFTPComplete_Timer();
    void btnSkipFile_Click();
    void btnCancel_Click();
    void oMail_ShowState(const QString& pStatString, qint64 pFileSize, qint64 pTransferredBytes, int pPrecent,
                         bool pComplete);
    void oMail_FTPTransferEnded(bool pSucceeded, const QString& pError);
    void TransferFinish();
    // The current file failed before or without a transfer.
    void fileFailed(const QString& why);
    void stopCurrent();
    void removeTemporary();
    void stepSoon();
    // Runs step as an entry point of the window once the current event is done.
    void soon(const QString& procedure, void (fFTPTransfer::*step)());
    // An upload that failed after part of it went: the server is asked how
    // much of it it holds (SIZE, bounded in time), and the end says so.
    struct CopyAsk {
        int index = 0;  // the file's place in the queue
        QString remote;
        QString why;  // what ended it
        qint64 total = 0;
    };
    void serverCopyAsk();
    // held: the copy's size there, XTFtp::NoSuchFile, or -1 when not known.
    void noteServerCopy(const CopyAsk& ask, qint64 held);
    void picturesShow(bool download);
    // A file the queue failed on; the list keeps the queue's order.
    // why: what ended the file, told at the end (given for uploads).
    void noteFailed(int index, const QString& source, const QString& why = QString());
    bool uploading() const { return m_mode != QLatin1String("DOWNLOAD"); }
    // A download that arrived whole: made durable and given its name here,
    // or on a commit thread when more files follow.
    void commitArrived();
    void committed(int index, const QString& source, const QString& target, bool ok, const QString& error);
    // Lets window messages run until ready() holds (a commit thread reports).
    template <class Ready>
    void waitForCommits(Ready ready);
    bool committingTo(const QString& target) const;
    QThreadPool& commitThreads();
    // A large download's bytes start for the disk while it arrives, so its
    // commit waits for little more than the last of them.
    void startWriteBack(qint64 bytes);

    QString m_mode;
    std::vector<QueuedFile> m_files;
    QString m_currentName;
    QString m_source;      // what the current file is read from
    QString m_target;      // the download's final name
    std::unique_ptr<AtomicFile> m_part;  // the download's file while it arrives
    bool m_running = false;
    bool m_stopping = false;  // Skip or Cancel stops the current file: no failure
    std::optional<CopyAsk> m_copyAsk;  // asked before the next file starts
    bool m_copyAsking = false;  // the question runs; Skip and Cancel stop it
    quint64 m_copyAskSerial = 0;  // of the question that runs or ran last
    bool m_currentFailed = false;
    bool m_completedAny = false;
    bool m_finished = false;
    bool m_closing = false;
    QStringList m_failed;
    QList<int> m_failedAt;  // each failed file's place in the queue, from 1
    QStringList m_failedWhy;  // what ended each failed file, or nothing
    // Downloads that arrived whole and are being made durable and named.
    struct Arrived {
        int index = 0;
        QString target;  // absolute
    };
    std::vector<Arrived> m_committing;
    std::unique_ptr<QThreadPool> m_commits;
    std::unique_ptr<FolderSync> m_folderSync;  // the commit threads' folder flushes, shared
    std::vector<QEventLoop*> m_commitWaits;  // the waits for commits that run, innermost last
    QSet<QString> m_cleanedFolders;  // folders whose leftovers were removed
    qint64 m_writeBackBytes = 0;  // of the current download, sent for the disk
    QString m_writeFailure;  // a download that could not be written: the queue ends
    QElapsedTimer m_sampleClock;
    qint64 m_sampleBytes = 0;
    WindowBusy m_busy{this, &m_closing};
};
