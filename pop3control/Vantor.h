#pragma once

// Vantor: one synchronous POP3 session (RFC 1939) for its host.
//
// The host sets the server, user name, password and idle time-out, then calls
// methods; each method sends one command at a time and waits in a nested
// event loop (the host's timers and clicks keep running) until the reply is
// complete or the idle time-out has passed. Results come back only through
// properties: after every call the host reads Error, ErrorText, Status and the
// message values. The control raises no events and never calls its host.
//
// Members are reachable three ways: as C++ members, by name through Qt's
// meta-object system (properties and invokable methods), and through the
// fixed dispatch ids of Members() with Invoke().
//
// What the server sends is bounded: a status line holds at most 64 KiB, a
// line of a multi-line reply at most 4 MiB, a reply read into memory at most
// 16 MiB, and every number is digits only and in range. Past a bound the
// exchange fails with its code and a text that says why, and the connection
// is dropped. The idle time-out counts from the last progress (a line
// completed, or another 64 KiB of a long line), so a server that trickles
// bytes without ending a line cannot hold a wait open. A connection the
// server closes ends the waiting exchange at once, and the text says so. A
// connection that has ended (closed by the server, dropped past a bound,
// failed) takes no further command: the call that met the end leaves Status
// 0, and Error holds that call's failure. A greeting that fails so gives
// code 32, "Error in the server's greeting: ".
// Every exchange ends within POPTimeout of its last progress; the QUIT that
// ends a session after a failure waits half a second at most.
//
// A failing socket operation is raised to the caller as RuntimeError. A call
// made while another call waits is refused with RuntimeError kVantorErrBusy;
// Disconnect during a wait ends the waiting call.

#include "AtomicFile.h"
#include "ErrorNumbers.h"
#include "VantorExport.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QFile>
#include <QPointer>
#include <QString>
#include <QVariant>
#include <QWidget>
#include <deque>
#include <functional>
#include <memory>
#include <vector>

class QLabel;
class VantorSocket;
class VantorPropertyBag;

// Raised when a call arrives while another call of the same control waits.
inline constexpr int kVantorErrBusy = Err::Busy;
// Raised out of a waiting call whose control was destroyed meanwhile.
inline constexpr int kVantorErrDestroyed = Err::ControlDestroyed;

// The control's properties, each named once, in interface order: the type,
// the name (the getter; a writable one has set<Name> as its setter), the
// dispatch id, whether GetStringValueOfProperty knows it, and the description.
// The meta-object's properties, the dispatch table, Invoke and
// GetStringValueOfProperty are all made from this list.
#define VANTOR_PROPERTIES(RO, RW) \
    RO(qint16, Status, 0x68030017, true, "Returns a representation of the current status of the connection with the POP3 server.") \
    RO(QString, StatusText, 0x68030016, true, "Returns a text representation of the Status property.") \
    RO(qint16, Error, 0x68030015, true, "Returns value other than 0 if the last method returned an error.") \
    RO(QString, ErrorText, 0x68030014, true, "Returns text representation of the Error property.") \
    RW(QString, POPHostname, 0x68030013, true, "Sets/Returns the hostname or TCPIP address of the POP3 server.") \
    RW(qint16, POPPort, 0x68030012, true, "Sets/Returns the port to be used when connecting to the POP3 server.") \
    RW(QString, POPUsername, 0x68030011, true, "Sets/Returns the username to be used when connecting to the POP3 server.") \
    RW(QString, POPPassword, 0x68030010, true, "Sets/Returns the password to be used when connecting to the POP3 server.") \
    RO(QString, ConnectResponse, 0x6803000f, true, "Returns the string the POP3 server sent on initial connection.") \
    RW(qint16, POPTimeout, 0x6803000e, true, "Sets/Returns the timeout (in seconds) to be used when communicating with the POP3 server.") \
    RO(qint16, MsgCount, 0x6803000d, true, "Returns the count of messages in the mailbox accessed.") \
    RO(qint16, MsgNumber, 0x6803000c, true, "Returns the number of the currently selected message.") \
    RO(QString, MsgUniqueID, 0x6803000b, true, "Returns the unique message id of the currently selected message.") \
    RO(QString, MsgHeaders, 0x6803000a, true, "Returns the headers of the currently selected message.") \
    RO(QString, MsgSubject, 0x68030009, true, "Returns the subject field from the headers of the currently selected message.") \
    RO(QString, MsgFrom, 0x68030008, true, "Returns the from field from the headers of the currently selected message.") \
    RO(QString, MsgReturnPath, 0x68030007, true, "Returns the return-path field from the headers of the currently selected message.") \
    RO(QString, MsgReplyTo, 0x68030006, true, "Returns the reply-to  field from the headers of the currently selected message.") \
    RO(QString, MsgDate, 0x68030005, true, "Returns the date field from the headers of the currently selected message.") \
    RO(QString, MsgContents, 0x68030004, true, "Returns the contents of the currently selected message if the RetrieveCurrentMsg method has been invoked.") \
    RO(qint32, MsgSizeInK, 0x68030003, true, "This is the size of the message in kilobytes.") \
    RW(QString, Version, 0x68030002, false, "Returns the version of the Vantor control.") \
    RW(bool, DebugMode, 0x68030001, true, "Used only at run-time. If property is set to true, debug information will be collected. Use only at the request of the author.") \
    RW(QString, DebugFile, 0x68030000, true, "Contains debug information if the DebugMode property is set to True. Use only at the request of the author.")

#define VANTOR_META_RO(type, name, id, byText, description) Q_PROPERTY(type name READ name)
#define VANTOR_META_RW(type, name, id, byText, description) Q_PROPERTY(type name READ name WRITE set##name)

class VANTOR_API Vantor : public QWidget {
    Q_OBJECT
    VANTOR_PROPERTIES(VANTOR_META_RO, VANTOR_META_RW)

public:
    // The dispatch interface: one row per member, in interface order.
    enum class MemberKind { Property, Method, Function };
    struct Member {
        qint32 dispId;
        const char* name;
        MemberKind kind;
        bool readable;
        bool writable;
        const char* description;
        bool byText = false;  // a property GetStringValueOfProperty knows
        int argc = 0;         // a method's arguments
        QVariant (*get)(Vantor&) = nullptr;
        void (*put)(Vantor&, const QVariant&) = nullptr;  // converts, or raises
        QVariant (*call)(Vantor&, QVariantList& args) = nullptr;
    };
    static const std::vector<Member>& Members();
    static const Member* FindMember(qint32 dispId);
    static const Member* FindMember(const QString& name);  // letter case ignored

    enum class InvokeKind { Get, Put, Call };
    // Calls a member by its dispatch id. Arguments are passed by reference:
    // a method that changes its argument writes the new value back into args.
    // A put takes its value as args[0]. Raises RuntimeError for an unknown id
    // or a wrong kind of access, and for the conversion failures of a put.
    QVariant Invoke(qint32 dispId, InvokeKind kind, QVariantList& args);
    // Property read and write by name through the dispatch table.
    QVariant GetProperty(const QString& name);
    void PutProperty(const QString& name, const QVariant& vnewValue);

    explicit Vantor(QWidget* parent = nullptr);
    ~Vantor() override;

    // Persistence through the host's property bag.
    void InitProperties();
    void ReadProperties(VantorPropertyBag& bag);
    void WriteProperties(VantorPropertyBag& bag) const;

    // Session values.
    qint16 Status() const { return m_status; }
    QString StatusText() const;
    qint16 Error() const { return m_error; }
    QString ErrorText() const;
    QString ConnectResponse() const { return m_connectResponse; }
    qint16 MsgCount() const { return m_msgCount; }
    qint16 MsgNumber() const { return m_msgNumber; }
    QString MsgUniqueID() const;
    QString MsgHeaders() const { return m_msgHeaders; }
    QString MsgSubject();
    QString MsgFrom();
    QString MsgReturnPath();
    QString MsgReplyTo();
    QString MsgDate();
    QString MsgContents() const { return m_msgContents; }
    qint32 MsgSizeInK() const { return m_msgSizeInK; }
    // The errno of the local write that failed in the last
    // WriteCurrentMsgToFile, its name check included (a read-only folder, no
    // space, quota, file too large, an I/O error), 0 when the file was
    // written or the failure was not a local write.
    int WriteFailure() const { return m_targetErrno; }
    // The bytes WriteCurrentMsgToFile has written of the message arriving
    // (under its temporary name); -1 when nothing is being written.
    qint64 BytesWritten() const { return m_target ? m_target->size() : -1; }

    // Settings. The typed setters store the value; the variant setters convert
    // it first and raise RuntimeError when it does not convert.
    QString POPHostname() const { return m_popHostname; }
    void setPOPHostname(const QString& v) { m_popHostname = v; }
    qint16 POPPort() const { return m_popPort; }
    void setPOPPort(qint16 v) { m_popPort = v; }
    QString POPUsername() const { return m_popUsername; }
    void setPOPUsername(const QString& v) { m_popUsername = v; }
    QString POPPassword() const { return m_popPassword; }
    void setPOPPassword(const QString& v) { m_popPassword = v; }
    qint16 POPTimeout() const { return m_popTimeout; }
    void setPOPTimeout(qint16 v) { m_popTimeout = v; }
    QString Version() const;
    // Version is read-only: a write shows "Property is Read-only".
    void setVersion(const QString& ignored);
    bool DebugMode() const { return m_debugMode; }
    void setDebugMode(bool v) { m_debugMode = v; }
    QString DebugFile() const { return m_debugFile; }
    void setDebugFile(const QString& v) { m_debugFile = v; }

    // Methods.
    Q_INVOKABLE void Connect();
    Q_INVOKABLE void Disconnect();
    Q_INVOKABLE void ResetDeletedMsgs();
    Q_INVOKABLE void DeleteCurrentMsg();
    Q_INVOKABLE QString GetOtherHeader(QString& strHeaderToSearchFor);
    Q_INVOKABLE QString GetStringValueOfProperty(QString& strPropertyToReturn);
    // A message the server refuses ("-ERR" to its UIDL, LIST or TOP, and to
    // the RETR that stands in for UIDL and TOP) sets Error and leaves the
    // session open: the message may have been removed by another client. A
    // number outside 1 to MsgCount, or no answer, closes the session.
    Q_INVOKABLE void SetCurrentMsg(qint16& intMsgNumber);
    Q_INVOKABLE void RetrieveCurrentMsg();
    Q_INVOKABLE void WriteCurrentMsgToFile(QString& strFileToWriteTo);

    // Whether the server answered "+OK" to the QUIT that ended the last
    // session, which is when it commits the messages marked for deletion.
    // False after "-ERR", no answer, a session dropped or ended without QUIT,
    // and a Disconnect that ended a waiting call (its answer is never read).
    bool QuitAccepted() const { return m_quitAccepted; }

    // The message count the server gave at the log-in. MsgCount holds at most
    // 32767: a larger mailbox is reached up to its first 32767 messages, and
    // MailboxNotice says so (empty otherwise).
    qint64 ServerMsgCount() const { return m_serverMsgCount; }
    QString MailboxNotice() const { return m_mailboxNotice; }

    // For diagnostics and tests: the socket and whether a call is waiting.
    const VantorSocket& socket() const { return *m_socket; }
    bool isWaiting() const { return m_callDepth > 0; }

private:
    class CallGuard;
    class StaleReply;
    struct Waiter;
    friend class CallGuard;

    void connectImpl();
    void disconnectImpl();
    void singleCommandImpl(const QByteArray& command, qint16 failCode, qint16 stateCode);
    void setCurrentMsgImpl(qint16& intMsgNumber);
    // keepSessionOnRefusal: a selection's fallback read, where the server's
    // "-ERR" is that message's answer and the session goes on.
    void retrieveCurrentMsgImpl(bool keepSessionOnRefusal = false);
    bool refusedByServer() const;
    void writeCurrentMsgToFileImpl(const QString& strFileToWriteTo);

    // Socket events.
    void wsk1_DataArrival(qint64 bytesTotal);
    void wsk1_Close();
    void wsk1_Error(int number, const QString& description);

    // Readers.
    QByteArray funSendDataForSingleLineResponse(const QByteArray& command);
    QByteArray funSendDataForMultiLineResponse(const QByteArray& command);
    QString funSendDataForStreamingToAFile(const QByteArray& command);
    void sendCommand(const QByteArray& command);
    QByteArray skipStale(QByteArray bytes);
    void markStale(bool multiLine, const QByteArray& arrived);
    void markStreamStale();
    QString waitEndText() const;
    void subFlushData();
    void subCloseConnection();
    void subResetValuesOnDisconnect();
    void subResetMsgValues();
    QString funGetHeader(const QString& headerName);
    QString getOtherHeader(QString& name, bool logged);
    QString funCheckFileName(const QString& path);

    // The stream scan of a RETR reply that goes into a file.
    void streamScan(const QByteArray& bytes);
    void writeTarget(const char* data, qsizetype length);
    bool commitTarget();
    void discardTarget();

    // Ending a logged-in session: QUIT and wait for the server's close
    // (bounded by the time-out), or QUIT without waiting.
    void endSessionWithQuit();
    void quitWithoutWaiting();
    void runGuarded(const std::function<void()>& body);

    // Waiting.
    void cycle();
    void pumpOnce();
    void blockUntilActivity();
    qint64 clockMs() const;
    qint64 timeoutMs() const;
    bool idleTimedOut() const;
    bool timedOutSince(qint64 startMs) const;
    bool waitedSince(qint64 startMs, qint64 limitMs) const;

    // Bounds on what the server sends.
    void noteProgress(const QByteArray& raw);
    bool appendBounded(const QByteArray& reading);
    void failConnection(const QString& text);
    bool connectionEnded() const;
    QString connectionEndedText() const;

    // Debug log.
    void subWriteDebug(const QString& entry);
    QString funWinsockStateText() const;
    bool debugOn() const { return m_debugMode; }


    // Settings.
    QString m_popHostname;
    qint16 m_popPort = 110;
    QString m_popUsername;
    QString m_popPassword;
    qint16 m_popTimeout = 10;
    bool m_debugMode = false;
    QString m_debugFile;
    bool m_blnDebugHeaderWritten = false;

    // Session values.
    qint16 m_status = 0;
    qint16 m_error = 0;
    QString m_connectResponse;
    qint16 m_msgCount = 0;
    qint16 m_msgNumber = 0;
    QString m_msgUniqueID;
    QString m_msgHeaders;
    QString m_msgContents;
    qint32 m_msgSizeInK = 0;

    // Private state.
    QByteArray m_strDataBuffer;
    QString m_strLastResponse;
    QString m_strSocketErrorText;
    qint32 m_lngMsgSize = 0;
    qint64 m_dtmLastActivity = 0;    // milliseconds
    qint64 m_bytesSinceProgress = 0; // arrived since the idle clock last restarted
    qsizetype m_lineStart = 0;       // where the unfinished line of strDataBuffer starts
    qint64 m_streamLine = 0;         // length of the unfinished line of a streamed reply
    QString m_fault;                 // a bound was passed; the connection was dropped
    bool m_blnStreaming = false;
    bool m_blnFirstLine = false;
    QByteArray m_firstLineBytes;
    QString m_strFirstLine;
    QString m_strTargetFile;
    bool m_blnInDataArrival = false;

    // Stream scan state: where the scan stands in the line structure.
    enum class Scan { Text, CR, LineStart, Dot, DotCR };
    Scan m_scan = Scan::Text;
    bool m_heldLineEnd = false;      // a CR LF held back until the next line decides
    bool m_streamFirstPacket = false;
    // The content goes to a temporary file that becomes the target only
    // after the terminating line (AtomicFile).
    std::unique_ptr<AtomicFile> m_target;
    QString m_targetError;           // first failure writing the target file
    int m_targetErrno = 0;           // its errno
    qint32 m_listedSize = -1;        // LIST size of the selected message, -1 unknown
    bool m_targetWritten = false;

    // Stale reply: after a time-out, the late rest of that reply is skipped.
    std::deque<std::unique_ptr<StaleReply>> m_stale;
    bool m_discardArrivals = false;  // while ending a session with QUIT
    QByteArray m_quitReply;          // what arrived meanwhile
    bool m_quitAccepted = false;
    qint64 m_serverMsgCount = 0;
    QString m_mailboxNotice;

    bool m_loggedIn = false;         // USER and PASS accepted on this connection
    int m_callDepth = 0;             // a method is running (and maybe waiting)
    bool m_abort = false;            // Disconnect ended the waiting call
    bool m_replyAwaited = false;     // a command went out and nothing of its reply has been waited for
    QElapsedTimer m_lastTurn;        // since a wait last let the host's messages run
    quint64 m_activity = 0;          // counts socket activity, to know when to sleep
    std::shared_ptr<int> m_life;     // expires when the control is destroyed
    std::shared_ptr<Waiter> m_waiter; // the waits' nested loop, made at the first wait

    VantorSocket* m_socket = nullptr;
    QLabel* m_label1 = nullptr;
    QLabel* m_label2 = nullptr;
};
