#pragma once

// The SMTP control. One control holds one session with a mail server:
// SvrLogin connects and logs in, each Mail sends one stored message file as it
// is (sender and recipients taken from the file's From, To and Cc fields), and
// SvrLogout says goodbye. libcurl speaks the protocol and adds the dot
// stuffing of the DATA phase; the bytes the server stores are the file's.
//
// libcurl's multi interface runs on the network driver's own thread
// (CurlLoop; libcurl still waits inside a few of its calls, such as for the
// server's answer to a whole message). The control is used from the
// user-interface thread, and its events are raised there, one after the other.
//
// In blocking mode (the default) each call returns when its exchange is over.
// While it waits, a nested event loop runs, so timers, clicks and repaints go
// on and the events below are delivered from inside the call. Without
// blocking mode a call starts its exchange and returns 1 at once; the events
// tell how it ends. A call made while another exchange is still running is
// refused.
//
// Failures are reported through OnException(code, text). The code is the
// server's reply code when the server refused (for example 535 or 550),
// Err::NetworkBase plus libcurl's error number when the exchange broke down
// (no connection, time-out, connection lost), or one of SmtpError below.
//
// Passwords go to libcurl through its user and password options, never into
// a URL, an event text or a log.

#include "ErrorNumbers.h"
#include "SmtpExport.h"

#include <QObject>
#include <QString>
#include <memory>

// Operation numbers reported with OnProgress.
namespace SmtpOperation {
constexpr int Login = 0;
constexpr int Logout = 1;
constexpr int Mail = 7;
}  // namespace SmtpOperation

// Status reported with OnProgress.
namespace SmtpStatus {
constexpr int Working = 0;    // the operation goes on
constexpr int Succeeded = 1;  // the operation ended well
}  // namespace SmtpStatus

// Failure codes of the control itself (numbers from the program's one table).
namespace SmtpError {
constexpr int InvalidArgument = Err::InvalidProcedureCall;  // a text with CR, LF or NUL; a malformed server address
constexpr int FileNotReadable = Err::FileNotFound;          // the message file cannot be opened
constexpr int NoSender = Err::NoSender;                     // the message has no usable From address
constexpr int NoRecipients = Err::NoRecipients;             // the message has no To or Cc address
constexpr int UnsafeAddress = Err::UnsafeAddress;  // an address that cannot be read or could change its command
constexpr int NotConnected = Err::NotConnected;    // Mail or SvrLogout without a session
constexpr int Busy = Err::Busy;                    // another exchange is still running
constexpr int NoAuthentication = Err::NoAuthentication;  // a user name is set but the server offers no log-in
constexpr int Aborted = Err::Aborted;                    // Abort stopped the exchange
constexpr int ReplyTooLong = Err::ReplyTooLong;  // a reply past the bound (about 300 KiB): the control cut the connection
}  // namespace SmtpError

class ORV_SMTP_API Smtp : public QObject {
    Q_OBJECT

public:
    explicit Smtp(QObject* parent = nullptr);
    ~Smtp() override;

    // Seconds the server may keep silent (connecting, waiting for a reply, or
    // taking no data) before the exchange fails; 0 waits without limit.
    int Timeout = 30;
    // True: calls return when their exchange is over. False: calls return at once.
    bool Blocking = true;

    // Connects to server ("host" or "host:port"; port 25 when none is given)
    // and logs in with user and password; an empty user name logs in without
    // authenticating. A user name given to a server that offers no log-in is a
    // failure, never skipped. Returns 1 when logged in, 0 on failure.
    int SvrLogin(const QString& server, const QString& user, const QString& password);

    // Sends the message file as it is. The sender is the first address of its
    // From field, the recipients every address of its To and Cc fields.
    // Returns 1 when the server accepted the message and 0 when the message or
    // the server refused it (the session goes on). When the session itself
    // fails (not logged in, connection lost, no answer in time) it raises
    // RuntimeError with the code and text also given to OnException.
    //
    // thenFile (blocking mode only) names the message file the caller will
    // send with its next call, when it has one. That message may then start
    // as soon as the server has answered this one, while the caller still
    // takes this call's result, with this call's settings (Timeout); its
    // events are held and raised by the call that sends it, in their order,
    // as if it had started there. It starts
    // only while the session stays open, and Abort stops it. A next call
    // other than Mail(thenFile) stops it (dropping the connection when it
    // had started; the session goes on over a new one).
    int Mail(const QString& messageFile, const QString& thenFile = QString());

    // True from a successful SvrLogin until SvrLogout, Abort or a failure of
    // the session.
    bool SvrConnected() const;

    // Logs out (QUIT) and closes the connection. When the session has no
    // open connection (a refused message closed it, with a goodbye of its
    // own, or a message that was stopped dropped it), none is opened only to
    // say goodbye. 1 when the server said goodbye, now or on the connection
    // closed after the refusal; 0 otherwise. The session is closed either way.
    int SvrLogout();

    // Stops the running exchange, if any, and drops the connection without
    // logging out. The waiting call returns 0 (Mail raises nothing); the
    // exchange's own events stop, and OnException reports SmtpError::Aborted.
    void Abort();

Q_SIGNALS:
    // operation: SmtpOperation; status: SmtpStatus; reply: the server's latest
    // reply line; percent: 0 to 100.
    void OnProgress(int operation, int status, const QString& reply, int percent);
    void OnException(int code, const QString& text);

private:
    class Private;
    std::unique_ptr<Private> d;
};
