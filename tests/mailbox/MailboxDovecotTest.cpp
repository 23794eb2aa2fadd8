// The mailbox session against a real Dovecot on loopback, with the message
// store's names for the header and content files.

#include "MailboxHelpers.h"
#include "Servers.h"
#include "TestSupport.h"
#include "Vantor.h"
#include "cMessage.h"
#include "mMail.h"
#include "mMailStore.h"

#include <QDir>
#include <QFile>
#include <QTimer>
#include <gtest/gtest.h>
#include <memory>

using testsupport::DovecotServer;
using testsupport::ReadFile;

namespace {

QByteArray message(const QByteArray& subject, const QByteArray& body) {
    return "Return-Path: <ann@example.org>\r\n"
           "From: Ann <ann@example.org>\r\n"
           "To: Bob <bob@example.org>\r\n"
           "Reply-To: Ann at home <ann@home.example.org>\r\n"
           "Subject: " + subject + "\r\n"
           "Date: Tue, 2 Jan 2024 10:00:00 +0000\r\n"
           "Message-ID: <" + subject.toLower().replace(' ', '.') + "@example.org>\r\n"
           "\r\n" + body;
}

QByteArray headersOf(const QByteArray& m) { return m.left(m.indexOf("\r\n\r\n") + 2); }

QByteArray bodyOfSize(qsizetype size) {
    QByteArray b;
    for (int i = 0; b.size() < size; ++i) b += "line " + QByteArray::number(i) + " of the body " + QByteArray(50, 'x') + "\r\n";
    return b;
}

struct ProgressEvent {
    int percent;
    qint64 bytes;
    qint64 total;
    bool operator==(const ProgressEvent& o) const { return percent == o.percent && bytes == o.bytes && total == o.total; }
};

using testsupport::FileSizeLimit;

class MailboxDovecot : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        server = new DovecotServer({{QStringLiteral("bob"), QStringLiteral("bobs pass")},
                                    {QStringLiteral("carl"), QStringLiteral("carls pass")}});
    }
    static void TearDownTestSuite() {
        delete server;
        server = nullptr;
    }
    void SetUp() override {
        ASSERT_TRUE(server->ok()) << server->error().toStdString();
        for (const char* user : {"bob", "carl"})
            for (const char* sub : {"/new", "/cur"}) {
                QDir box(server->mailRoot() + QLatin1Char('/') + QLatin1String(user) + QLatin1String(sub));
                for (const QString& f : box.entryList(QDir::Files)) box.remove(f);
            }
        mMail::ResetForTesting();
        mMail::InboxFolder = program.path() + QStringLiteral("/Inbox/");
        mMail::MailUserName = QStringLiteral("bob");
        timer.setInterval(1500);
        session.oControl = &control;
        session.SetTimer(&timer);
        QObject::connect(&session, &cMessage::Progress, [this](int p, qint64 b, qint64 t) { events.push_back({p, b, t}); });
    }
    void TearDown() override { mMail::ResetForTesting(); }

    // The main window's order: time-out, then the account's values, then Connect.
    bool logIn(const QString& user, const QString& password) {
        session.SetTimeOut(10);
        session.SetUserName(user);
        session.SetPassword(password);
        session.SetServerAddress(QStringLiteral("127.0.0.1:%1").arg(server->port()));
        return session.Connect();
    }
    void deliver(const QByteArray& m, const QString& user = QStringLiteral("bob")) { server->deliver(user, m); }
    // Another client took the message with that subject out of bob's mailbox.
    void removeFromBobsMailbox(const QByteArray& subject) {
        for (const char* sub : {"/bob/cur/", "/bob/new/"}) {
            const QString dir = server->mailRoot() + QLatin1String(sub);
            for (const QString& f : QDir(dir).entryList(QDir::Files))
                if (ReadFile(dir + f).contains("Subject: " + subject + "\r\n")) QFile::remove(dir + f);
        }
    }

    // The subjects in bob's mailbox as a new session sees them.
    QStringList subjects() {
        return testsupport::MailboxSubjects(QStringLiteral("127.0.0.1:%1").arg(server->port()), QStringLiteral("bob"),
                                            QStringLiteral("bobs pass"));
    }

    // The store's names for message n as the main window makes them.
    QString headerFileFor(qint64 n) {
        const QString pre = mMail::InboxFolder + QStringLiteral("INBX");
        return mMail::EMailInboxHeaderFileName(pre, mMail::EMailReceivedStamp(session.GetDate(true), session.GetHeader(), QDateTime::currentDateTime()), n);
    }

    static inline DovecotServer* server = nullptr;
    testsupport::ProgramFolder program{false, true};
    Vantor control;
    QTimer timer;
    cMessage session;
    std::vector<ProgressEvent> events;
};

TEST_F(MailboxDovecot, ReceivesHeadersAndContentIntoTheStore) {
    const QByteArray first = message("First", "one\r\n");
    const QByteArray second = message("Second", bodyOfSize(150 * 1024));
    deliver(first);
    deliver(second);

    EXPECT_FALSE(session.ConnectStatus());
    ASSERT_TRUE(logIn(QStringLiteral("bob"), QStringLiteral("bobs pass"))) << session.ErrorText().toStdString();
    EXPECT_TRUE(session.ConnectStatus());
    EXPECT_EQ(session.ErrorNo().toInt(), 0);
    EXPECT_EQ(session.MessagesCount(), 2);
    EXPECT_EQ(session.UserName(), QStringLiteral("bob"));
    EXPECT_EQ(session.Password(), QStringLiteral("bobs pass"));

    // Receiving: the header values of each message.
    ASSERT_TRUE(session.FetchHeader(2));
    EXPECT_EQ(session.GetSubject(), QStringLiteral("Second"));
    EXPECT_EQ(session.GetFrom(), QStringLiteral("Ann <ann@example.org>"));
    EXPECT_EQ(session.GetTo(), QStringLiteral("Ann at home <ann@home.example.org>"));
    EXPECT_EQ(session.GetDate(true), QStringLiteral("Tue, 2 Jan 2024 10:00:00 +0000"));
    EXPECT_EQ(session.GetDate(false), session.GetDate(true));
    EXPECT_EQ(session.GetHeader(), QString::fromLatin1(headersOf(second)));
    EXPECT_EQ(session.GetSize(), qint64(control.MsgSizeInK()) * 1009);
    const QString uid2 = session.GetUniqueID();
    EXPECT_FALSE(uid2.isEmpty());

    // The header file the store rules give, then the content beside it.
    const QString headerFile = headerFileFor(2);
    EXPECT_EQ(QFileInfo(headerFile).fileName(), QStringLiteral("INBX_H_bob_02012024100000_2.822"));
    ASSERT_TRUE(mMail::EMailInboxHeaderWrite(headerFile, session.GetHeader(), session.GetSize()));
    const QString contentFile = mMail::EMailHeaderFileName(headerFile, 2);
    EXPECT_EQ(QFileInfo(contentFile).fileName(), QStringLiteral("INBXbob02012024100000_2.822"));

    ASSERT_TRUE(session.FetchHeader(1));
    EXPECT_EQ(session.GetSubject(), QStringLiteral("First"));
    EXPECT_NE(session.GetUniqueID(), uid2);

    // Downloading: the message byte for byte (the control leaves off the last line end).
    session.MessageFileName = contentFile;
    ASSERT_TRUE(session.FetchContent(2)) << session.ErrorText().toStdString();
    EXPECT_FALSE(timer.isActive());
    EXPECT_TRUE(ReadFile(contentFile) + "\r\n" == second);
    ASSERT_FALSE(events.empty());
    const qint64 length = QFileInfo(contentFile).size();
    EXPECT_EQ(events.back(), (ProgressEvent{100, length, length}));
    EXPECT_EQ(session.GetSubject(), QStringLiteral("Second"));  // the download selected message 2

    // The stored header names message 2 and no other.
    const QString stored = mMail::FileLoadBinary(headerFile, 0);
    EXPECT_TRUE(session.IsSameMessage(2, stored));
    EXPECT_FALSE(session.IsSameMessage(1, stored));

    EXPECT_TRUE(session.Disconnect());
    EXPECT_FALSE(session.ConnectStatus());
    EXPECT_EQ(session.ErrorNo().toInt(), 0);
    EXPECT_FALSE(session.Disconnect());  // not connected: nothing to do
    EXPECT_EQ(subjects(), (QStringList{QStringLiteral("First"), QStringLiteral("Second")}));
}

TEST_F(MailboxDovecot, DeletionOnTheServerIsCommittedAtDisconnect) {
    for (const char* s : {"One", "Two", "Three"}) deliver(message(s, "body\r\n"));
    ASSERT_TRUE(logIn(QStringLiteral("bob"), QStringLiteral("bobs pass")));
    EXPECT_TRUE(session.DeleteFromServer(2));
    EXPECT_EQ(session.GetSubject(), QStringLiteral("Two"));
    // Not yet committed: another session still sees it.
    EXPECT_EQ(subjects(), (QStringList{QStringLiteral("One"), QStringLiteral("Two"), QStringLiteral("Three")}));
    EXPECT_TRUE(session.Disconnect());
    EXPECT_EQ(subjects(), (QStringList{QStringLiteral("One"), QStringLiteral("Three")}));

    // A number beyond the count deletes nothing.
    ASSERT_TRUE(logIn(QStringLiteral("bob"), QStringLiteral("bobs pass")));
    EXPECT_FALSE(session.DeleteFromServer(3));
    EXPECT_FALSE(session.ErrorText().isEmpty());
    session.Disconnect();
    EXPECT_EQ(subjects(), (QStringList{QStringLiteral("One"), QStringLiteral("Three")}));
}

TEST_F(MailboxDovecot, ADownloadThatCannotBeWrittenIsReportedAndNothingIsDeleted) {
    const QByteArray big = message("Big", bodyOfSize(300 * 1024));
    deliver(big);
    deliver(message("Small", "small\r\n"));
    mMail::ServerDeleteMessageDefault = true;
    ASSERT_TRUE(logIn(QStringLiteral("bob"), QStringLiteral("bobs pass")));

    // The main window deletes on the server only what FetchContent stored.
    const auto download = [this](std::int32_t n) {
        const bool stored = session.FetchContent(n);
        if (stored && mMail::ServerDeleteMessageDefault) session.DeleteFromServer(n);
        return stored;
    };

    // The disk fills up in the middle of the download.
    session.MessageFileName = program.path() + QStringLiteral("/Inbox/INBXbob02012024100000_1.822");
    {
        FileSizeLimit limit(64 * 1024);
        EXPECT_FALSE(download(1));
    }
    EXPECT_EQ(session.ErrorNo().toInt(), 31);
    EXPECT_EQ(session.ErrorText(), QStringLiteral("File error: Error writing to file"));
    EXPECT_FALSE(QFile::exists(session.MessageFileName));  // no short file left behind
    EXPECT_FALSE(timer.isActive());

    // The mail folder is gone.
    ASSERT_TRUE(session.ConnectStatus());
    session.MessageFileName = program.path() + QStringLiteral("/NoSuchFolder/INBXbob02012024100000_2.822");
    EXPECT_FALSE(download(2));
    EXPECT_EQ(session.ErrorNo().toInt(), 31);

    session.Disconnect();
    EXPECT_EQ(subjects(), (QStringList{QStringLiteral("Big"), QStringLiteral("Small")}));
}

TEST_F(MailboxDovecot, AFailedDownloadLeavesNoOldContentBehind) {
    deliver(message("Only", "only\r\n"));
    ASSERT_TRUE(logIn(QStringLiteral("bob"), QStringLiteral("bobs pass")));
    session.MessageFileName = program.path() + QStringLiteral("/Inbox/INBXbob02012024100000_5.822");
    testsupport::WriteFile(session.MessageFileName, "an older content of another message");
    EXPECT_FALSE(session.FetchContent(5));  // there is no message 5
    EXPECT_FALSE(QFile::exists(session.MessageFileName));
    EXPECT_TRUE(events.empty());  // no file, no final report
    EXPECT_EQ(session.ErrorNo().toInt(), 23);  // the control ended the session after the bad number
}

TEST_F(MailboxDovecot, ConnectOnAnOpenSessionLogsInAgain) {
    deliver(message("For Bob", "b\r\n"));
    deliver(message("For Carl 1", "c\r\n"), QStringLiteral("carl"));
    deliver(message("For Carl 2", "c\r\n"), QStringLiteral("carl"));
    ASSERT_TRUE(logIn(QStringLiteral("bob"), QStringLiteral("bobs pass")));
    EXPECT_EQ(session.MessagesCount(), 1);

    // The same account again, and then another account, without a Disconnect between.
    ASSERT_TRUE(session.Connect()) << session.ErrorText().toStdString();
    EXPECT_EQ(session.MessagesCount(), 1);
    ASSERT_TRUE(logIn(QStringLiteral("carl"), QStringLiteral("carls pass"))) << session.ErrorText().toStdString();
    EXPECT_EQ(session.MessagesCount(), 2);
    ASSERT_TRUE(session.FetchHeader(2));
    EXPECT_EQ(session.GetSubject(), QStringLiteral("For Carl 2"));

    // A refused log-in ends as False with the server's text.
    EXPECT_FALSE(logIn(QStringLiteral("carl"), QStringLiteral("wrong")));
    EXPECT_FALSE(session.ConnectStatus());
    EXPECT_TRUE(session.ErrorText().startsWith(QStringLiteral("Error received from PASS command: -ERR ")))
        << session.ErrorText().toStdString();
}

}  // namespace

// Looking for messages whose numbers shifted: each message is selected at
// most once per session, however many are looked for, and a new log-in
// starts afresh.
TEST_F(MailboxDovecot, LocateMessageSelectsEachMessageOncePerSession) {
    const char* names[] = {"A", "B", "C", "D", "E"};
    for (const char* s : names) deliver(message(s, "body\r\n"));
    ASSERT_TRUE(logIn(QStringLiteral("bob"), QStringLiteral("bobs pass")));
    QStringList stored;  // the header blocks as the receive stores them
    for (int n = 1; n <= 5; ++n) {
        ASSERT_TRUE(session.FetchHeader(n));
        stored << session.GetHeader();
    }
    session.Disconnect();
    removeFromBobsMailbox("B");
    ASSERT_TRUE(logIn(QStringLiteral("bob"), QStringLiteral("bobs pass")));
    ASSERT_EQ(session.MessagesCount(), 4);
    struct Step {
        int stored;       // the row's number: the message's number before B left
        int asked;        // the number asked for
        int found;
        int selectedSoFar;
    };
    const Step steps[] = {
        {4, 4, 3, 2},  // D: 4 (E) read, then 3 (D)
        {5, 5, 4, 2},  // E: already read, nothing selected
        {3, 3, 2, 3},  // C: 3 was read, 2 is new
        {2, 2, 0, 4},  // B is gone: only 1 was left to read
        {1, 1, 1, 4},  // A: read while looking for B
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.stored);
        EXPECT_EQ(session.LocateMessage(s.asked, stored.at(s.stored - 1)), s.found);
        EXPECT_EQ(session.LocatedCount(), s.selectedSoFar);
    }
    // The header file's text (prefix and "Size: " line) is found as its block.
    const QString file = QString(QChar(8)) + QChar(0) + QChar(0) + QChar(0) + stored.at(4) + QStringLiteral("\r\nSize: 120");
    EXPECT_EQ(session.LocateMessage(5, file), 4);

    // A new log-in forgets the numbers of the last session.
    ASSERT_TRUE(logIn(QStringLiteral("bob"), QStringLiteral("bobs pass")));
    EXPECT_EQ(session.LocatedCount(), 0);
    // A number beyond the count starts the search at the count.
    EXPECT_EQ(session.LocateMessage(9, stored.at(4)), 4);
    EXPECT_EQ(session.LocatedCount(), 1);
    // A search the caller cancels ends at once with nothing found.
    EXPECT_EQ(session.LocateMessage(3, stored.at(0), [] { return true; }), 0);
    EXPECT_EQ(session.LocatedCount(), 2);
    session.Disconnect();
}

// A stored number deletes only the message it was stored for: after another
// client removed B, D's old number 4 holds E. DeleteIfSame leaves E alone and
// the session's index gives D's number without reading a message twice;
// numbers that would end the session (beyond the count, deleted already) are
// never selected.
TEST_F(MailboxDovecot, DeleteIfSameDeletesOnlyTheStoredMessage) {
    const char* names[] = {"A", "B", "C", "D", "E"};
    for (const char* s : names) deliver(message(s, "body\r\n"));
    ASSERT_TRUE(logIn(QStringLiteral("bob"), QStringLiteral("bobs pass")));
    QStringList stored;
    for (int n = 1; n <= 5; ++n) {
        ASSERT_TRUE(session.FetchHeader(n));
        // As the header file holds it: prefix, block, "Size: " line.
        stored << QString(QChar(8)) + QChar(0) + QChar(0) + QChar(0) + session.GetHeader() + QStringLiteral("\r\nSize: 99");
    }
    session.Disconnect();
    removeFromBobsMailbox("B");
    ASSERT_TRUE(logIn(QStringLiteral("bob"), QStringLiteral("bobs pass")));
    using R = cMessage::DeleteResult;
    // D's row: number 4 holds E.
    EXPECT_EQ(session.DeleteIfSame(4, stored.at(3)), R::NotSame);
    EXPECT_EQ(session.LocateMessage(4, stored.at(3)), 3);
    EXPECT_TRUE(session.DeleteFromServer(3));
    // E's row: its number 5 lies beyond the count of 4; nothing is selected.
    EXPECT_EQ(session.DeleteIfSame(5, stored.at(4)), R::NotSame);
    EXPECT_TRUE(session.ConnectStatus());
    // E was read at 4 already: found without a selection.
    const int selected = session.LocatedCount();
    EXPECT_EQ(session.LocateMessage(5, stored.at(4)), 4);
    EXPECT_EQ(session.LocatedCount(), selected);
    // A's row matches its number.
    EXPECT_EQ(session.DeleteIfSame(1, stored.at(0)), R::Deleted);
    // Deleted in this session: asked again, nothing is selected and the
    // session goes on.
    EXPECT_EQ(session.DeleteIfSame(1, stored.at(0)), R::NotSame);
    EXPECT_EQ(session.LocateMessage(1, stored.at(0)), 0);
    EXPECT_FALSE(session.DeleteFromServer(3));
    EXPECT_TRUE(session.ConnectStatus());
    // B is gone from the mailbox.
    EXPECT_EQ(session.LocateMessage(2, stored.at(1)), 0);
    EXPECT_EQ(session.DeleteIfSame(0, stored.at(1)), R::Failed);
    EXPECT_TRUE(session.Disconnect());
    EXPECT_TRUE(session.QuitAccepted());
    EXPECT_EQ(subjects(), (QStringList{QStringLiteral("C"), QStringLiteral("E")}));
}

// A message another client removes while the session is open: the server
// refuses to show it, DeleteIfSame takes that as not the message (and does
// not read that number again), and the session goes on to delete the next.
TEST_F(MailboxDovecot, AMessageRemovedDuringTheSessionIsPassedOver) {
    for (const char* s : {"A", "B", "C"}) deliver(message(s, "body\r\n"));
    ASSERT_TRUE(logIn(QStringLiteral("bob"), QStringLiteral("bobs pass")));
    QStringList stored;
    for (int n = 1; n <= 3; ++n) {
        ASSERT_TRUE(session.FetchHeader(n));
        stored << session.GetHeader();
    }
    removeFromBobsMailbox("B");
    using R = cMessage::DeleteResult;
    EXPECT_EQ(session.DeleteIfSame(2, stored.at(1)), R::NotSame);
    EXPECT_TRUE(session.ConnectStatus());
    EXPECT_EQ(session.LocateMessage(2, stored.at(1)), 0);
    const int selected = session.LocatedCount();
    EXPECT_EQ(session.DeleteIfSame(2, stored.at(1)), R::NotSame);
    EXPECT_EQ(session.LocatedCount(), selected);
    EXPECT_EQ(session.DeleteIfSame(3, stored.at(2)), R::Deleted);
    EXPECT_TRUE(session.Disconnect());
    EXPECT_TRUE(session.QuitAccepted());
    EXPECT_EQ(subjects(), QStringList{QStringLiteral("A")});
}

// DeleteFromServer reports False, never a raised failure: for numbers the
// control cannot take and without a control.
TEST_F(MailboxDovecot, DeleteFromServerFailsWithoutRaising) {
    deliver(message("Kept", "body\r\n"));
    ASSERT_TRUE(logIn(QStringLiteral("bob"), QStringLiteral("bobs pass")));
    ASSERT_TRUE(session.FetchHeader(1));
    for (const std::int32_t n : {0, -1, 32768, 100000}) {
        SCOPED_TRACE(n);
        bool result = true;
        EXPECT_EQ(testsupport::ErrorNumber([&] { result = session.DeleteFromServer(n); }), 0);
        EXPECT_FALSE(result);
        EXPECT_TRUE(session.ConnectStatus());
    }
    session.Disconnect();

    cMessage unbound;
    EXPECT_EQ(testsupport::ErrorNumber([&] { EXPECT_FALSE(unbound.DeleteFromServer(1)); }), 0);
    EXPECT_EQ(subjects(), (QStringList{QStringLiteral("Kept")}));
}
