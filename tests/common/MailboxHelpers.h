#pragma once

// Helpers for tests that look at a mailbox from outside the program: what a
// new POP3 session sees, messages with files to deliver and how a delivered
// one reads back, and a process-wide file-size limit that makes writes fail
// as on a full disk. Header-only: only tests that link the POP3 control and
// the MIME control include it.

#include "MimeMessage.h"
#include "TestSupport.h"
#include "Vantor.h"

#include <QDir>
#include <QFileInfo>
#include <QList>
#include <QMap>
#include <QPair>
#include <QString>
#include <QStringList>
#include <gtest/gtest.h>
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

// A multipart message: the header lines (each ending in CR LF), a text
// part, and file parts of the given names and bytes (base64).
inline QByteArray MessageWithFiles(const QByteArray& header, const QByteArray& text,
                                   const QList<QPair<QByteArray, QByteArray>>& files) {
    QByteArray out = header +
                     "MIME-Version: 1.0\r\n"
                     "Content-Type: multipart/mixed; boundary=\"b1\"\r\n"
                     "\r\n"
                     "--b1\r\n"
                     "Content-Type: text/plain\r\n"
                     "\r\n" +
                     text + "\r\n";
    for (const auto& [name, bytes] : files)
        out += "--b1\r\n"
               "Content-Type: application/octet-stream; name=\"" + name + "\"\r\n"
               "Content-Disposition: attachment; filename=\"" + name + "\"\r\n"
               "Content-Transfer-Encoding: base64\r\n"
               "\r\n" + bytes.toBase64() + "\r\n";
    return out + "--b1--\r\n";
}

// A delivered message as the program's MIME control reads it back: its
// subject and each file part's name and bytes.
struct Delivered {
    QString subject;
    QMap<QString, QByteArray> files;
};

inline Delivered ReadDelivered(const QByteArray& data, const QString& folder) {
    Delivered out;
    QDir().mkpath(folder);
    const QString file = folder + QStringLiteral("/delivered.822");
    WriteFile(file, data);
    MimeMessage parsed;
    parsed.SetAttachmentDir(folder + QStringLiteral("/parts/"));
    QDir().mkpath(parsed.AttachmentDir());
    EXPECT_TRUE(parsed.Load(file));
    out.subject = parsed.Subject();
    for (const MimePart& part : parsed.Parts())
        if (!part.ContentFile().isEmpty())
            out.files.insert(QFileInfo(part.ContentFile()).fileName(), ReadFile(part.ContentFile()));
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
