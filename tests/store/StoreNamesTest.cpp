#include "StoreFixture.h"

#include "Runtime.h"
#include "mMailStore.h"

using namespace mMail;

namespace {
QString s(const char* text) { return QString::fromUtf8(text); }
}  // namespace

TEST_F(StoreTest, HeaderNameConversionGoesBothWaysForEveryUser) {
    struct Case {
        const char* user;
        const char* content;
        const char* header;
    };
    const Case cases[] = {
        {"bob", "/m/Inbox/INBXbob16122026101500_7.822", "/m/Inbox/INBX_H_bob_16122026101500_7.822"},
        {"bob", "/m/Outbox/SENTbob16122026101500.822", "/m/Outbox/SENT_H_bob_16122026101500.822"},
        // An empty user: "_H_" and "_" right after the prefix.
        {"", "/m/Outbox/SENT16122026101500.822", "/m/Outbox/SENT_H__16122026101500.822"},
        {"", "/m/Inbox/INBX16122026101500_2.822", "/m/Inbox/INBX_H__16122026101500_2.822"},
        // The user name also stands in the folder path and in the prefix letters.
        {"bob", "/home/bob/bobmail/INBXbob16122026101500_3.822", "/home/bob/bobmail/INBX_H_bob_16122026101500_3.822"},
        {"INBX", "/INBX/INBXINBX16122026101500_3.822", "/INBX/INBX_H_INBX_16122026101500_3.822"},
        // Characters that would leave the folder or act as wildcards are written encoded.
        {"a/b", "/m/SENTa%2Fb16122026101500.822", "/m/SENT_H_a%2Fb_16122026101500.822"},
        {"x*?%", "/m/SENTx%2A%3F%2516122026101500.822", "/m/SENT_H_x%2A%3F%25_16122026101500.822"},
    };
    for (const Case& c : cases) {
        MailUserName = s(c.user);
        EXPECT_EQ(EMailHeaderFileName(s(c.content), 1), s(c.header)) << c.content;
        EXPECT_EQ(EMailHeaderFileName(s(c.header), 2), s(c.content)) << c.header;
        EXPECT_EQ(EMailHeaderFileName(s(c.header), 0), s(c.content)) << c.header;
        EXPECT_NE(EMailHeaderFileName(s(c.content), 1), s(c.content));
    }
}

// A message's header file and its content are paired by the message's own
// name, whoever is the current user: user names that begin with another's
// ("bob", "bob_2", "bob.x", "bobby") never cross, and a name that is not of
// the store's form comes back unchanged.
TEST_F(StoreTest, HeaderNamePairsByTheMessagesOwnNameWhoeverIsCurrent) {
    struct Case {
        const char* content;
        const char* header;
    };
    const Case cases[] = {
        {"/m/SENTbob16122026101500.822", "/m/SENT_H_bob_16122026101500.822"},
        {"/m/SENTbob_216122026101500.822", "/m/SENT_H_bob_2_16122026101500.822"},
        {"/m/SENTbob.x16122026101500.822", "/m/SENT_H_bob.x_16122026101500.822"},
        {"/m/SENTbobby16122026101500.822", "/m/SENT_H_bobby_16122026101500.822"},
        {"/m/SENTbob116122026101500.822", "/m/SENT_H_bob1_16122026101500.822"},
        {"/m/SENT16122026101500.822", "/m/SENT_H__16122026101500.822"},
        {"/m/INBXbob16122026101500_7.822", "/m/INBX_H_bob_16122026101500_7.822"},
        {"/m/INBXbob_216122026101500_7.822", "/m/INBX_H_bob_2_16122026101500_7.822"},
        {"/m/INBXbob.x16122026101500_12.822", "/m/INBX_H_bob.x_16122026101500_12.822"},
        {"/m/INBXcarol16122026101500_3.822", "/m/INBX_H_carol_16122026101500_3.822"},
    };
    for (const char* user : {"bob", "bob_2", "bob.x", "alice", ""}) {
        MailUserName = s(user);
        for (const Case& c : cases) {
            EXPECT_EQ(EMailHeaderFileName(s(c.content), 1), s(c.header)) << user << " " << c.content;
            EXPECT_EQ(EMailHeaderFileName(s(c.header), 2), s(c.content)) << user << " " << c.header;
        }
        // Not of the store's form: no stamp of 14 digits where the form has
        // it, no "_" between user and stamp, an Inbox name without its number.
        for (const char* path : {"/m/SENT_H_bob__216122026101500.822", "/m/SENT_H_bob16122026101500.822",
                                 "/m/SENT_H_bob_1612202610150.822", "/m/INBX_H_bob_16122026101500.822",
                                 "/m/notes.822", "/m/SENTbob.822"})
            EXPECT_EQ(EMailHeaderFileName(s(path), 2), s(path)) << user << " " << path;
        for (const char* path : {"/m/SENTbob1612202610150.822", "/m/INBXbob16122026101500.822", "/m/notes.822"})
            EXPECT_EQ(EMailHeaderFileName(s(path), 1), s(path)) << user << " " << path;
    }
}

TEST_F(StoreTest, NewFileNamesCarryUserAndStamp) {
    const QDateTime when(QDate(2026, 12, 6), QTime(9, 5, 3));
    EXPECT_EQ(EMailStamp(when), s("06122026090503"));
    EXPECT_EQ(EMailOutboxMessageFileName(s("/o/SENT"), when), s("/o/SENTbob06122026090503.822"));
    EXPECT_EQ(EMailInboxHeaderFileName(s("/i/INBX"), s("06122026090503"), 12), s("/i/INBX_H_bob_06122026090503_12.822"));
    EXPECT_EQ(EMailCompanionFileName(s("/o/SENTbob06122026090503.822"), kAttExtension), s("/o/SENTbob06122026090503.Att"));
    EXPECT_EQ(EMailMessageNumberFromName(s("/i_x/INBXbob06122026090503_12.822"), 99), 12);
    EXPECT_EQ(EMailMessageNumberFromName(s("/i_x/SENTbob06122026090503.822"), 99), 99);
}

TEST_F(StoreTest, ListingPatternsKeepUsersApart) {
    const QString inboxPre = InboxFolder + s("INBX"), outboxPre = OutboxFolder + s("SENT");
    EXPECT_EQ(EMailListingPattern(s("INBOX"), inboxPre, outboxPre), inboxPre + s("_H_bob_*.822"));
    EXPECT_EQ(EMailListingPattern(s("OUTBOX"), inboxPre, outboxPre), outboxPre + s("_H_*.822"));
    EXPECT_EQ(EMailListingPattern(s("SENT_ITEMS"), inboxPre, outboxPre), SentItemsFolder + s("SENT_H_bob_*.822"));
    EXPECT_EQ(EMailListingPattern(s("DELETED"), inboxPre, outboxPre), DeletedFolder + s("????_H_bob_*.822"));
    EXPECT_EQ(EMailListingPattern(s("ELSEWHERE"), inboxPre, outboxPre), QString());

    // On disk: bob lists his own header, never bobby's, and a "*" user matches literally.
    for (const char* name : {"INBX_H_bob_16122026101500_1.822", "INBX_H_bobby_16122026101500_1.822",
                             "INBX_H_b%2A_16122026101500_1.822", "INBXbob16122026101500_1.822"})
        write(InboxFolder + s(name), "x");
    const auto listed = [&] {
        QStringList names;
        for (const FileEntry& f : gFileSystem->FilesMatching(EMailListingPattern(s("INBOX"), inboxPre, outboxPre)))
            names << f.Name();
        return names;
    };
    EXPECT_EQ(listed(), QStringList{s("INBX_H_bob_16122026101500_1.822")});
    MailUserName = s("b*");
    EXPECT_EQ(listed(), QStringList{s("INBX_H_b%2A_16122026101500_1.822")});
    // An empty user looks for "NoName" in Sent Items and Deleted Items.
    MailUserName.clear();
    EXPECT_EQ(EMailListingPattern(s("SENT_ITEMS"), inboxPre, outboxPre), SentItemsFolder + s("SENT_H_NoName_*.822"));
}

// A listing takes the names of its account's header files only: after the
// user name and "_" the 14-digit stamp, and in a received message's name "_"
// and its number. The Outbox takes every account's.
TEST_F(StoreTest, ListingTakesOnlyTheAccountsOwnHeaderNames) {
    struct Case {
        const char* key;
        const char* name;
        bool listed;
    };
    const Case cases[] = {
        {"INBOX", "INBX_H_bob_16122026101500_1.822", true},
        {"INBOX", "INBX_H_bob_2_16122026101500_1.822", false},
        {"INBOX", "INBX_H_bob_1612202610150_1.822", false},
        {"INBOX", "INBX_H_bob_161220261015000_1.822", false},
        {"INBOX", "INBX_H_bob_16122026101500_.822", false},
        {"INBOX", "INBX_H_bob_16122026101500_1x.822", false},
        {"SENT_ITEMS", "SENT_H_bob_16122026101500.822", true},
        {"SENT_ITEMS", "SENT_H_bob_2_16122026101500.822", false},
        {"DELETED", "INBX_H_bob_16122026101500_7.822", true},
        {"DELETED", "SENT_H_bob_16122026101500.822", true},
        {"DELETED", "SENT_H_bob_2_16122026101500.822", false},
        {"OUTBOX", "SENT_H_bob_2_16122026101500.822", true},
        {"OUTBOX", "SENT_H_bob_16122026101500.822", true},
        {"OUTBOX", "SENT_H_bob.x_16122026101500.822", true},
        // Not a header name of its own: no "_" before the stamp.
        {"OUTBOX", "SENT_H_bob__216122026101500.822", false},
    };
    const QString inboxPre = InboxFolder + s("INBX"), outboxPre = OutboxFolder + s("SENT");
    for (const Case& c : cases) {
        const QString pattern = EMailListingPattern(s(c.key), inboxPre, outboxPre);
        const QStringView namePattern = QStringView(pattern).mid(pattern.lastIndexOf(QLatin1Char('/')) + 1);
        EXPECT_EQ(EMailListingNameMatches(s(c.key), namePattern, s(c.name)), c.listed) << c.key << " " << c.name;
    }
}

TEST_F(StoreTest, ReceivedStampIsAlways14DigitsFromARealDate) {
    const QDateTime receipt(QDate(2026, 12, 16), QTime(23, 59, 58));
    const QString block = s("Received: from a by b; Tue, 15 Dec 2026 08:00:01 +0000\r\n"
                            "Received: from c\r\n by d; Mon, 14 Dec 2026 07:00:00 +0000\r\n"
                            "Subject: x\r\n");
    EXPECT_EQ(EMailReceivedStamp(s("Wed, 16 Dec 2026 10:15:02 +0100"), block, receipt), s("16122026101502"));
    // No usable Date header: the newest Received line.
    EXPECT_EQ(EMailReceivedStamp(QString(), block, receipt), s("15122026080001"));
    EXPECT_EQ(EMailReceivedStamp(s("../../etc/passwd"), block, receipt), s("15122026080001"));
    EXPECT_EQ(EMailReceivedStamp(s("16-Dec-2026"), block, receipt), s("15122026080001"));
    // Neither: the time of receipt.
    EXPECT_EQ(EMailReceivedStamp(s("yesterday"), s("Subject: x\r\n"), receipt), s("16122026235958"));
    EXPECT_TRUE(boxes.shown().empty());
}
