#pragma once

// Helpers for tests that look at a mailbox from outside the program: what a
// new POP3 session sees, and a process-wide file-size limit that makes writes
// fail as on a full disk. Header-only: only tests that link the POP3 control
// include it.

#include "Vantor.h"

#include <QString>
#include <QStringList>
#include <signal.h>
#include <sys/resource.h>

namespace testsupport {

// A short plain message from alice to bob, dated Thu, 17 Dec 2026 at
// 10:minute:second UTC, its Message-ID and body made from the subject.
inline QByteArray PlainMessage(const QByteArray& subject, int minute, int second) {
    const auto two = [](int n) { return QByteArray::number(n).rightJustified(2, '0'); };
    return "From: alice@example.test\r\nTo: bob@example.test\r\nSubject: " + subject +
           "\r\nDate: Thu, 17 Dec 2026 10:" + two(minute) + ":" + two(second) + " +0000\r\nMessage-ID: <" + subject +
           "@example.test>\r\n\r\nBody of " + subject + "\r\n";
}

// The subjects in a mailbox, in server order, as a new session sees them;
// {"error <text>"} when the log-in fails.
inline QStringList MailboxSubjects(const QString& address, const QString& user, const QString& password) {
    Vantor other;
    other.setPOPHostname(address);
    other.setPOPUsername(user);
    other.setPOPPassword(password);
    other.Connect();
    if (other.Error() != 0) return {QStringLiteral("error ") + other.ErrorText()};
    QStringList out;
    for (qint16 n = 1; n <= other.MsgCount(); ++n) {
        qint16 k = n;
        other.SetCurrentMsg(k);
        out << other.MsgSubject();
    }
    other.Disconnect();
    return out;
}

// A file-size limit for this process while it lives: writes past it fail.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) {
        getrlimit(RLIMIT_FSIZE, &m_saved);
        m_oldHandler = signal(SIGXFSZ, SIG_IGN);
        rlimit limit = m_saved;
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &m_saved);
        signal(SIGXFSZ, m_oldHandler);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit m_saved{};
    sighandler_t m_oldHandler;
};

}  // namespace testsupport
