#pragma once

// The mail session: builds outgoing messages into the Outbox, sends the
// Outbox over SMTP and moves what was sent into Sent Items, and (in its FTP
// half) runs FTP operations. It owns no control: the window that holds an
// instance binds it to controls placed on that window, and the instance
// reports through ShowState.

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>

class MimeMessage;
class Smtp;
class XTFtp;

// A reference to a control of the window, assigned like a variable. Binding a
// control hooks the session to its events; a control that goes away with its
// window leaves a null reference.
template <class T>
class ControlRef {
public:
    explicit ControlRef(std::function<void(QObject* before, T* now)> onBind) : m_onBind(std::move(onBind)) {}
    ControlRef(const ControlRef&) = delete;
    ControlRef& operator=(const ControlRef&) = delete;

    ControlRef& operator=(T* control) {
        QObject* before = m_control.data();
        m_control = control;
        if (m_onBind) m_onBind(before, control);
        return *this;
    }
    T* get() const { return static_cast<T*>(m_control.data()); }
    T* operator->() const { return get(); }
    explicit operator bool() const { return !m_control.isNull(); }

private:
    QPointer<QObject> m_control;
    std::function<void(QObject*, T*)> m_onBind;
};

class cMail : public QObject {
    Q_OBJECT

public:
    explicit cMail(QObject* parent = nullptr);
    ~cMail() override;

    // The latest FTP data text (listing lines or a folder name).
    QString sFTPData;
    // Prefix of the FTP transfer progress text.
    QString sBytesTransferredCaption = QStringLiteral("Bytes Reansfered: ");
    // The controls this instance drives.
    ControlRef<Smtp> oMailBuilderSMTP;
    ControlRef<MimeMessage> oMailBuilderMIME;
    ControlRef<XTFtp> oFTPControl;

    // Builds one message with the bound MIME control and encodes it into
    // pMessageFileName (an Outbox message file), then writes its header file.
    // pTo and pCc are recipient lists (entries separated by ";", "," or a
    // line end outside quotes and angle brackets); of each entry only the
    // address is used, and an entry that yields none is a failure naming it.
    // pFilesArray holds the attachments'
    // full paths in row 1, columns 1 and up (column 0 and other rows are not
    // read; row 1 must exist). Returns the encoder's result; False after a
    // failure, which is logged. With pDeliverNow the Outbox is sent next.
    bool EmailUploadGeneralDART(const QString& pBodyText, const QString& pSubject, const QList<QStringList>& pFilesArray,
                                bool pDeliverNow, QString pTo, const QString& pMessageFileName, QString pCc);

    // Sends every message of the Outbox over one SMTP session and moves each
    // accepted one, with its companion and header files, into Sent Items.
    // An accepted message that Sent Items cannot take stays in the Outbox
    // with the sent mark, named with the cause; every upload first moves the
    // marked ones and never sends them again.
    // True when the run reached its end, even when single messages were
    // refused (they stay in the Outbox); False when there was nothing to
    // send, no connection, a failed log-in or a failure (logged and shown,
    // naming the message being sent and those not tried).
    bool EmailDARTUploadOutbox();

    // The system address book. There is none on this system: False, and the
    // caller uses the program's own contacts picker.
    bool CDORecipientsGet(QString& pReturnNames, QString& pReturnEmailAddresses);

    // True while an upload of the Outbox runs.
    bool IsUploading() const { return m_uploading; }
    // True when the latest upload's last report names messages: refused by
    // the server, or taken by it but not moved into Sent Items.
    bool UploadNamesMessages() const { return m_uploadNamesMessages; }
    // Stops a running upload (its window closes): the exchange under way is
    // aborted and no further message is sent. Messages the server accepted
    // before are in Sent Items; the others stay in the Outbox. Nothing when
    // no upload runs.
    void UploadStop();

Q_SIGNALS:
    // The state of SMTP and FTP work. pFileSize and pTransferredBytes are 0
    // for SMTP reports; pPrecent runs from 0 to 100.
    void ShowState(const QString& pStatString, qint64 pFileSize, qint64 pTransferredBytes, int pPrecent,
                   bool pComplete);
    // Once per transfer started by FTPTransfer (codes 1 and 2), right before
    // the ShowState report that completes it: whether the file arrived whole
    // and, when not, what stopped it.
    void FTPTransferEnded(bool pSucceeded, const QString& pError);

private:
    // The SMTP control's events.
    void SmtpOnProgress(int operation, int status, const QString& reply, int percent);
    void SmtpOnException(int code, const QString& text);
    void smtpBound(QObject* before, Smtp* now);
    void report(const QString& text, int percent, bool complete);
    bool uploadOutbox();
    // Moves a message the server took into Sent Items. One that cannot move
    // stays in the Outbox with the sent mark (marked: it has it already) and
    // is added to notMoved, named with the cause.
    void sentMessageMove(const QString& path, bool marked, QStringList& notMoved);
    // The messages taken but not moved, named in one text; told once a run
    // (logged, and shown when asked), unless the run's failure text named them.
    static QString notMovedText(const QStringList& notMoved);
    static void notMovedTell(const QStringList& notMoved, bool show);
    // What the run did not do, for its last report: the messages the server
    // refused, and those it took that stayed in the Outbox. "" when none.
    static QString uploadSummary(const QStringList& notSent, const QStringList& notMoved);
    // text, followed by the summary when there is one.
    static QString withSummary(const QString& text, const QStringList& notSent, const QStringList& notMoved);
    // The subject of an Outbox message as the list shows it, from its header file.
    static QString outboxSubject(const QString& path);
    // The same in quotes; and of several messages, the first ten.
    static QString quotedSubject(const QString& path);
    static QString subjectsNamed(const QStringList& paths);

    int m_uploadPosition = 0;  // the Outbox message being sent, from 1
    int m_uploadCount = 0;     // Outbox messages found by the latest upload
    bool m_uploading = false;
    bool m_uploadStopped = false;
    bool m_uploadNamesMessages = false;
    // The SMTP control's latest failure: the server's reply, or its own text.
    QString m_smtpFailure;

    // ---- FTP operations (cMailFtp.cpp) ----
public:
    // Runs one FTP operation on the bound FTP control, connecting and logging
    // in first when needed (except for code 8): 1 upload pLocalFile to
    // pRemoteFile, 2 download, 3 change folder, 4 delete, 5 make a folder,
    // 6 list ("/" lists the current folder), 7 rename pRemoteFile to
    // pLocalFile, 8 close the session (stopping a transfer in progress
    // first), 9 remove a folder, 10 ask a size, 11 go to the parent folder,
    // 12 ask the current folder. The control's RemoteFile and LocalFile are
    // set from the arguments that are not empty. Codes 1 and 2 return True
    // once the transfer started: its progress and end arrive as ShowState
    // reports and FTPTransferEnded. The other commands return whether the
    // server carried them out. False without a connection or after a failure.
    bool FTPTransfer(int pTransferMode, const QString& pRemoteFile, const QString& pLocalFile,
                     const QVariant& pNewObject = QVariant(), bool pTransferInProccess = false);
    // Deletes the files at pRemoteFiles in one exchange (code 4 for each,
    // with the same connecting first and the same reports). Returns how many
    // were acted on, from the first; pRefusals gets one entry for each:
    // empty when deleted, else the server's refusal. pBrokeOff: the
    // exchange ended while the last of them waited (its entry names why,
    // empty when it was stopped). The rest were not tried. -1: nothing was
    // sent, as no session could be opened (reported as FTPTransfer does).
    int FTPDeleteFiles(const QStringList& pRemoteFiles, QStringList& pRefusals, bool& pBrokeOff);
    // The size of the file at pRemoteFile as the server tells it (code 10,
    // with the same connecting first and the same reports): its bytes,
    // XTFtp::NoSuchFile when the server answers that it has no such file,
    // -1 when it gives no size or no session could be opened.
    qint64 FTPFileSize(const QString& pRemoteFile);

private:
    // Connects and logs in the bound control when its session is closed;
    // false when it is not ready for a command.
    bool ftpSessionReady(const QPointer<XTFtp>& ftp);
    // The bound control, ready for a command that waits for its answer on
    // pRemoteFile; null when no session could be opened, or when this
    // instance went meanwhile (the caller then touches nothing).
    XTFtp* ftpWaitingCommand(const QString& pRemoteFile);
    void ftpBound(QObject* before, XTFtp* now);
    void FtpOnError(int Number, const QString& Description, bool* CancelDisplay);
    void FtpOnFTPError(int Code, const QString& Text);
    void FtpOnLogin(int ResultCode);
    void FtpOnHostResponse(int Code, const QString& Verb, const QString& Response);
    void FtpOnAsyncEvent(qint64 FileSize, qint64 BytesSoFar, const QString& Verb, bool Complete);
    void FtpOnDirList(const QString& Block, bool Complete, int Code);
    void FtpOnTransferEnded(bool Succeeded, const QString& Error);

    // The outcome of the transfer whose completion report comes next.
    bool m_transferFailed = false;
};
