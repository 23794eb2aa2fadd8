#pragma once

// The mailbox session: the main window receives mail through it. It drives
// one POP3 control placed on the window (oControl) and one timer of the window
// (Timer) that reports the progress of a download. Every server exchange is
// the control's; the session picks the members, their order and the test of
// success, and reports success as Boolean results, never as raised failures
// (except where a member says it passes failures on).
//
// A message number is the message's position on the server (1 to the count).
// FetchHeader, FetchContent, DeleteFromServer and IsSameMessage each select
// the message they are given; the getters read the message selected last.

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QVariant>
#include <cstdint>
#include <functional>

class QTimer;
class Vantor;

// The header block of a header file's text: without the file's 4-byte prefix
// and without the last "Size: " line that follows the block.
QString storedHeaderBlock(QString text);
// A header block as two blocks of one message compare: without the lines some
// mailbox servers add once a message was retrieved ("Status:", "X-Status:",
// "X-UID:", "X-Keywords:") and without trailing empty lines.
QString headerBlockForComparison(const QString& block);
bool sameHeaderBlock(const QString& a, const QString& b);

class cMessage : public QObject {
    Q_OBJECT
public:
    explicit cMessage(QObject* parent = nullptr);
    ~cMessage() override;

    // Full path of the content file FetchContent writes; set before every download.
    QString MessageFileName;
    // The POP3 control the session drives. A member that needs it while it is
    // not bound raises RuntimeError 91 (the members that trap failures return
    // their failure result instead).
    QPointer<Vantor> oControl;
    // The progress timer: on only while FetchContent downloads; each tick
    // raises Progress with the file's length so far.
    QTimer* Timer() const;
    void SetTimer(QTimer* timer);

    // True when the control's status text is exactly "Connected".
    bool ConnectStatus();
    // Selects the message and refreshes the expected size; True when the
    // control reported no error.
    bool FetchHeader(std::int32_t pMsgNumber);
    // Downloads the message into MessageFileName (an old file there is deleted
    // first). True only when the control reported no error and the whole
    // message was written to the file; Progress(100, length, length) follows a
    // complete download; a failed one reports no 100 % and leaves no file.
    bool FetchContent(std::int32_t pMsgNumber);
    // The errno of the local write that made the last FetchContent fail (no
    // space, quota, file too large, I/O error); 0 when it did not fail so.
    int FetchWriteFailure() const { return m_fetchWriteFailure; }
    // Logs in and counts the messages with the host, user, password and
    // time-out written beforehand. A session that is still open is ended first.
    bool Connect();
    // Ends a connected session (QUIT, which commits deletions); False, doing
    // nothing, when the session is not connected.
    bool Disconnect();
    // Whether the server accepted the QUIT of the last Disconnect, which is
    // when it commits the deletions of the session.
    bool QuitAccepted();
    // After Connect: empty, or the note that the mailbox holds more messages
    // than the session can reach (only the first 32767).
    QString MailboxNotice();
    // The selected message's size estimate in bytes (1,009 bytes per K the
    // control reports); kept as the total of the progress reports.
    qint64 GetSize();
    // The selected message's Date header; pSetFormat changes nothing. Empty
    // after a failure.
    QString GetDate(bool pSetFormat = true);
    QString GetSubject();
    QString GetFrom();
    // The Reply-To header (the control offers no To value).
    QString GetTo();
    // The selected message's header block.
    QString GetHeader();
    // The password last written here (not the control's, which may differ).
    QString Password() const;
    void SetPassword(const QString& value);
    QString UserName();
    void SetUserName(const QString& value);
    QString ServerAddress();
    void SetServerAddress(const QString& value);
    // The number of messages at the last log-in.
    std::int32_t MessagesCount();
    // Seconds; raises when the value does not convert.
    void SetTimeOut(const QVariant& value);
    // Marks the message deleted on the server (committed at Disconnect);
    // False when it could not be selected or the server refused, and for a
    // number the control cannot take (below 1, above 32767) or that this
    // session deleted already, without a control, or while another call of
    // the control waits. Never raises.
    bool DeleteFromServer(std::int32_t pMsgNumber);
    // The control's error number and text of its last operation.
    QVariant ErrorNo();
    QString ErrorText();

    // For making sure a message number still names the message the window
    // means before it fetches or deletes it: the selected message's unique id
    // from the server, and whether the message with that number has the
    // header block stored for it (the text of its header file, with or without
    // the file's 4-byte prefix and its "Size: " line). IsSameMessage selects
    // the message; False when it cannot be selected or the blocks differ.
    QString GetUniqueID();
    bool IsSameMessage(std::int32_t pMsgNumber, const QString& pStoredHeader);
    // The number that holds the message whose header block is stored in
    // pStoredHeader (as IsSameMessage takes it), 0 when the mailbox no longer
    // holds it or the session ended while looking. Numbers only fall while
    // messages leave the mailbox, so the search runs from pMsgNumber (at most
    // the count) downward, then over the numbers above. The session keeps an
    // index of the blocks it has read (block to number) until it logs in or
    // out again, so a message is selected at most once per session however
    // many rows are looked for. After a selection that fails the session's
    // status is tested; pCancelled, asked after every selection, ends the
    // search with 0.
    std::int32_t LocateMessage(std::int32_t pMsgNumber, const QString& pStoredHeader,
                               const std::function<bool()>& pCancelled = {});
    // How many messages the session has selected for LocateMessage.
    int LocatedCount() const { return int(m_indexed.size()); }

    // What DeleteIfSame did.
    enum class DeleteResult { Deleted, NotSame, Failed };
    // Marks message pMsgNumber deleted (committed at Disconnect) only when it
    // holds the header block stored in pStoredHeader (as IsSameMessage takes
    // it): one selection, then DELE. NotSame when another message has that
    // number, when the server refuses to show it (another client removed it)
    // and the session goes on, or when the number lies beyond the count or
    // was deleted in this session (neither is selected: the control would end
    // the session); the
    // block read goes into the session's index, so LocateMessage finds the
    // message's current number without reading it again. Failed when the
    // message could not be selected or the server refused the DELE.
    DeleteResult DeleteIfSame(std::int32_t pMsgNumber, const QString& pStoredHeader);

Q_SIGNALS:
    // A server response text for the window's status bar (the session itself
    // raises none).
    void Response(const QString& text);
    // A download's progress: the percentage (0 to 100), the bytes written so
    // far and the expected total.
    void Progress(int percent, qint64 bytes, qint64 total);

private:
    Vantor& control() const;
    void Timer_Timer();
    void IndexReset();

    QPointer<QTimer> m_timer;
    QMetaObject::Connection m_timerConnection;
    qint64 m_expectedSize = 0;
    int m_fetchWriteFailure = 0;
    QString m_password;
    bool m_connected = false;
    // The session's index: a digest of each header block read, as blocks
    // compare, to its number; and the numbers already selected for it.
    QHash<QByteArray, std::int32_t> m_index;
    QSet<std::int32_t> m_indexed;
    // The numbers this session marked deleted: selecting one again would end
    // the session.
    QSet<std::int32_t> m_deleted;
};
