#pragma once

// The FTP control: one FTP session (one control connection, kept between
// calls) with the commands and events the mail engine drives.
//
// The control is used from the thread that owns it (the user-interface
// thread), and every event is raised on that thread, never from inside
// libcurl. The network work is done by libcurl's multi interface on the
// network driver's own thread (CurlLoop), so no wait of libcurl's (such as
// for the reply that ends a transfer) ever stops the window.
//
// Calls:
// - STOR and RETR run asynchronously when AsyncMode is True: they return as
//   soon as the transfer started, report progress through OnAsyncEvent, and
//   end with exactly one OnAsyncEvent whose Complete flag is True (after a
//   success, a failure or ABOR; failures raise OnFTPError and Error first).
//   With AsyncMode False they return when the transfer has ended.
// - Every other command waits for the server's answer before it returns,
//   letting window messages run meanwhile (a nested event loop). LIST raises
//   OnDirList with the whole listing as one block before it returns.
// - A second command while one is running is refused (Error, False); ABOR,
//   QUIT and LocalClose stop the running one. A transfer stopped early takes
//   its session's connection with it: Connected turns False, and Connect
//   opens a new session.
// - A server that closed an idle session is reached again on the next
//   command with the same log-in.
// - Remote names and paths holding CR, LF or NUL are refused before anything
//   reaches the server. Relative remote paths are taken from the current
//   folder (PWD).
// - Names: each listing line (and each folder the server names) is read as
//   UTF-8 when its bytes are valid UTF-8, else as Latin-1, and a name heard
//   that way goes back to the server as the exact bytes it came as. Other
//   names go out as UTF-8 when the server lists UTF8 among its features
//   (FEAT), else as Latin-1; there a name without a Latin-1 form is refused.
// - A server that refuses SIZE before a download (common in ASCII mode) still
//   gets the RETR: the file arrives with its size unknown.
// - The user name and password go to the server only in USER and PASS; they
//   never appear in a URL, an event or a log.
// - Passive mode; only the port of the server's passive reply is used, the
//   data connection always goes to the control connection's address.

#include "ErrorNumbers.h"

#include <QByteArray>
#include <QObject>
#include "FtpExport.h"

#include <QString>
#include <QStringList>
#include <memory>


class ORV_FTP_API XTFtp : public QObject {
    Q_OBJECT
public:
    explicit XTFtp(QObject* parent = nullptr);
    ~XTFtp() override;

    // Error numbers raised through Error (from the program's one table).
    // Failures reported by libcurl carry ErrNetworkBase plus libcurl's result code.
    enum {
        ErrInvalidArgument = Err::InvalidProcedureCall,  // a name or path that cannot be sent, a bad host
        ErrLocalFile = Err::FileNotFound,                // the local file cannot be read or written
        ErrNotConnected = Err::NotConnected,
        ErrBusy = Err::Busy,
        ErrNetworkBase = Err::NetworkBase,
    };

    // A LIST whose data passes this many bytes fails.
    static constexpr qint64 MaxListingBytes = 64LL * 1024 * 1024;

    // Session settings, read by Connect and the commands.
    QString UserName;
    QString PassWord;
    QString RemoteHost;  // "host" or "host:port" (port 21 when absent)
    QString InitDir;     // folder to change to after logging in; empty: the log-in folder
    int TimeOut = 60;    // seconds to wait for the server; 0 or less: libcurl's defaults
    int FileType = 1;    // 1 binary (image), 0 ASCII
    bool AsyncMode = false;
    QString RemoteFile;  // used by RETR, and by STOR when its argument is empty
    QString LocalFile;   // used by RETR, and by STOR when its argument is empty

    // True while a logged-in session is open.
    bool Connected() const;

    bool Connect();  // logs in (closing any open session first), then enters InitDir
    bool STOR(const QString& localFile = QString(), const QString& remoteFile = QString());
    bool RETR();
    bool CWD(const QString& path);
    bool DELE(const QString& path);
    // Deletes several files in one exchange: each DELE goes out as soon as
    // the one before is answered, and each reply raises the events a DELE
    // alone would. Returns how many paths were acted on, from the first;
    // refusals gets one entry for each: empty when deleted, else the
    // server's refusal ("550 ..."). brokeOff: the exchange failed or was
    // stopped while the last of them waited for its reply; its entry is
    // what ended it (empty when stopped). The rest were not tried (a path
    // that cannot be sent ends the run before it).
    int DELE(const QStringList& paths, QStringList& refusals, bool& brokeOff);
    bool MKD(const QString& path);
    bool RMD(const QString& path);
    bool LIST(const QString& path = QString());  // empty: the current folder
    bool RNFR(const QString& oldPath, const QString& newPath);  // rename (RNFR, RNTO)
    // The file's size in bytes; NoSuchFile when the server answers that it
    // has no such file (550), -1 when it gives no size for another reason.
    qint64 SIZE(const QString& path);
    static constexpr qint64 NoSuchFile = -2;
    bool CDUP();
    QString PWD();  // the current folder; empty on failure
    bool ABOR();    // stops the running transfer or command; False when none runs
    bool QUIT();    // ends the session politely, then closes it
    void LocalClose();  // closes the session without telling the server

Q_SIGNALS:
    void Error(int Number, const QString& Description, bool* CancelDisplay);
    void OnFTPError(int Code, const QString& Text);
    void OnLogin(int ResultCode);
    // One per server reply. Verb is the command answered ("CONNECT" for the
    // greeting); Response is the reply text without its code.
    void OnHostResponse(int Code, const QString& Verb, const QString& Response);
    // FileSize is 0 when the size is not known.
    void OnAsyncEvent(qint64 FileSize, qint64 BytesSoFar, const QString& Verb, bool Complete);
    void OnDirList(const QString& Block, bool Complete, int Code);
    // Raised once per transfer (STOR, RETR), right before its completing
    // OnAsyncEvent: whether it succeeded and, when not, what ended it.
    void OnTransferEnded(bool Succeeded, const QString& Error);

private:
    struct Impl;
    friend struct Impl;
    std::unique_ptr<Impl> d;
};
