// An Outbox save killed (kill -9) at each of its steps: the message is in the
// Outbox whole with its header file, or not at all, and a send delivers it
// exactly once.

#include "MailFixture.h"
#include "AtomicFile.h"
#include "MailboxHelpers.h"
#include "MimeMessage.h"
#include "Servers.h"
#include "Smtp.h"
#include "mMailStore.h"

#include <QProcess>

#include <cerrno>
#include <csignal>
#include <poll.h>
#include <sys/inotify.h>
#include <unistd.h>

namespace {

using testsupport::ReadFile;

// Watches a folder for the steps of a save: a file created, written and
// closed, renamed into place.
class FolderSteps {
public:
    explicit FolderSteps(const QString& folder) {
        m_fd = ::inotify_init1(IN_CLOEXEC);
        ::inotify_add_watch(m_fd, QFile::encodeName(folder).constData(), IN_CREATE | IN_CLOSE_WRITE | IN_MOVED_TO);
    }
    ~FolderSteps() { ::close(m_fd); }
    // Waits for the next step; false when none comes within the time.
    bool next(int timeoutMs) {
        if (m_pending > 0) {
            --m_pending;
            return true;
        }
        pollfd p{m_fd, POLLIN, 0};
        if (::poll(&p, 1, timeoutMs) != 1) return false;
        alignas(inotify_event) char buffer[8192];
        const ssize_t n = ::read(m_fd, buffer, sizeof buffer);
        int events = 0;
        for (ssize_t at = 0; at < n;) {
            const auto* e = reinterpret_cast<const inotify_event*>(buffer + at);
            ++events;
            at += static_cast<ssize_t>(sizeof(inotify_event) + e->len);
        }
        if (events == 0) return false;
        m_pending = events - 1;
        return true;
    }

private:
    int m_fd = -1;
    int m_pending = 0;
};

class OutboxKill : public MailFixture {
protected:
    // Runs the save in a child program and kills it at the step-th step of
    // the folder (never when step is 0). Returns the steps seen.
    int saveKilledAt(int step, const QString& attachment) {
        FolderSteps steps(mMail::OutboxFolder);
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        child.setProcessEnvironment(env);
        child.start(QStringLiteral(ORV_OUTBOX_SAVE_CHILD), {pf.path(), attachment});
        EXPECT_TRUE(child.waitForStarted());
        int seen = 0;
        for (bool ended = false;;) {
            if (!steps.next(ended ? 0 : 50)) {
                // The steps that came before the program ended are all counted.
                if (ended) break;
                ended = child.waitForFinished(1);
                continue;
            }
            if (++seen == step) {
                ::kill(static_cast<pid_t>(child.processId()), SIGKILL);
                break;
            }
        }
        child.waitForFinished();
        if (step == 0) EXPECT_EQ(child.exitCode(), 0) << child.readAllStandardOutput().constData();
        return seen;
    }
    QStringList outbox() const { return files("Outbox"); }
};

}  // namespace

TEST_F(OutboxKill, SaveKilledAtEveryStepLeavesTheMessageWholeOrNothing) {
    testsupport::SmtpServer server(QStringLiteral("bob"), QStringLiteral("s3cret"));
    ASSERT_TRUE(server.ok()) << server.error().toStdString();
    mMail::SMTPServerAddress = QStringLiteral("127.0.0.1:%1").arg(server.port());
    const QString attachment = pf.file(QStringLiteral("report.bin"));
    testsupport::WriteFile(attachment, testsupport::RandomBytes(3 * 1024 * 1024, 29));
    const QString message = mMail::OutboxFolder + QStringLiteral("SENTbob17122026100000.822");
    const QString header = mMail::OutboxFolder + QStringLiteral("SENT_H_bob_17122026100000.822");

    // A save that is not killed shows how many steps it takes.
    const int allSteps = saveKilledAt(0, attachment);
    ASSERT_GE(allSteps, 4);
    ASSERT_EQ(outbox(), (QStringList{QFileInfo(header).fileName(), QFileInfo(message).fileName()}));
    QFile::remove(message);
    QFile::remove(header);

    std::size_t sent = 0;
    for (int step = 1; step <= allSteps; ++step) {
        SCOPED_TRACE("killed at step " + std::to_string(step));
        saveKilledAt(step, attachment);
        // The listing of the Outbox mends what the kill cut off.
        mMail::EMailOutboxHeadersRepair(mMail::OutboxFolder);
        const QStringList left = outbox();
        const bool whole = left == QStringList{QFileInfo(header).fileName(), QFileInfo(message).fileName()};
        ASSERT_TRUE(left.isEmpty() || whole) << left.join(QLatin1Char(' ')).toStdString();
        if (whole) {
            // The message ends with its closing boundary; its header file is its own.
            EXPECT_TRUE(ReadFile(message).trimmed().endsWith("--"));
            EXPECT_EQ(ReadFile(header).mid(4), mMail::EMailOutboxHeaderText(message).toLatin1());
        }
        // What is there is sent once, and leaves the Outbox.
        Smtp smtp;
        cMail mail;
        mail.oMailBuilderSMTP = &smtp;
        mail.EmailDARTUploadOutbox();
        if (whole) ++sent;
        ASSERT_EQ(server.received().size(), sent);
        EXPECT_TRUE(outbox().isEmpty()) << outbox().join(QLatin1Char(' ')).toStdString();
        if (whole) EXPECT_TRUE(server.received().back().data.contains("Subject: Killed save"));
        for (const QString& name : files("SentItems")) QFile::remove(folder("SentItems") + name);
    }
}

// A save on a full disk (a file-size limit below the message's size) fails
// with a message naming the Outbox folder and the cause, and leaves neither
// file of the pair nor a half-written one.
TEST_F(OutboxKill, SaveOnAFullDiskLeavesNothingAndSaysWhy) {
    const QString attachment = pf.file(QStringLiteral("report.bin"));
    testsupport::WriteFile(attachment, testsupport::RandomBytes(3 * 1024 * 1024, 30));
    const QString message = mMail::OutboxFolder + QStringLiteral("SENTbob17122026100000.822");
    MimeMessage mime;
    cMail mail;
    mail.oMailBuilderMIME = &mime;
    bool saved = true;
    {
        testsupport::FileSizeLimit limit(1024 * 1024);
        saved = mail.EmailUploadGeneralDART(QStringLiteral("The body."), QStringLiteral("Full"),
                                            {QStringList{QString(), QString()}, QStringList{QString(), attachment}},
                                            false, QStringLiteral("ann@x.org"), message, QString());
    }
    EXPECT_FALSE(saved);
    EXPECT_EQ(outbox(), QStringList());
    ASSERT_EQ(boxes.shown().size(), 1u);
    EXPECT_TRUE(boxes.shown().front().prompt.contains(AtomicFile::FailureText(message, EFBIG)))
        << boxes.shown().front().prompt.toStdString();
}
