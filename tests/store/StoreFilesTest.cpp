/*
 * Exercises the mail store on real files: saving and loading raw text, deriving header files,
 * marking, moving, deleting and mending messages. The cases plant files in the fixture's folders,
 * call one or two store functions and compare the bytes on disk, since names and bytes are what
 * the rest of the store works from. A message is a set of files tied by user name and 14-digit
 * stamp, so moves and deletes are checked on the set as a whole. The current user is "bob" from
 * the fixture unless a test sets another.
 */
#include "StoreFixture.h"

#include "RuntimeError.h"
#include "mMailStore.h"

#include <QDir>
#include <csignal>
#include <sys/resource.h>

using namespace mMail;

namespace {
// Text literals here are read as UTF-8, so an accented letter becomes one character and is later
// saved as one Latin-1 byte.
QString s(const char* text) { return QString::fromUtf8(text); }
// Builds the expected file form by hand: bytes 08 00, the text's length in 16 bits with the low
// byte first, then the text. A 39-byte header gets 08 00 27 00. The length is not capped here as
// FileSaveBinary caps it, so pass only texts of at most 65535 bytes.
QByteArray prefixed(const QByteArray& text) {
    // The explicit length keeps the zero byte; without it the literal would end after 08.
    QByteArray out("\x08\x00", 2);
    out.append(static_cast<char>(text.size() & 0xFF)).append(static_cast<char>((text.size() >> 8) & 0xFF));
    return out + text;
}
}  // namespace

TEST_F(StoreTest, FileSaveBinaryWritesPrefixAndBytes) {
    const QString path = InboxFolder + s("a.822");
    QString text = s("Subject: caf\u00e9\r\n");
    // Both ends of the one-byte range: 0xFF must not grow into two bytes, and a zero character
    // must not end the text.
    text += QChar(0xFF);
    text += QChar(0x00);
    FileSaveBinary(path, text);
    // The text has 17 characters, hence 11 00 in the prefix and 21 bytes in all.
    QByteArray expected("\x08\x00\x11\x00Subject: caf\xe9\r\n\xff\x00", 4 + 17);
    EXPECT_EQ(bytes(path), expected);

    // A read-only file is replaced; the new one is writable.
    ASSERT_TRUE(QFile::setPermissions(path, QFile::ReadOwner));
    FileSaveBinary(path, s("x"));
    EXPECT_EQ(bytes(path), QByteArray("\x08\x00\x01\x00x", 5));
    EXPECT_EQ(gFileSystem->GetFile(path).Attributes(), 32);

    // A count past 16 bits is held at 65535; the text is whole.
    FileSaveBinary(path, QString(70000, QLatin1Char('a')));
    const QByteArray big = bytes(path);
    // 70000 text bytes and the 4 of the prefix. The count in the file is therefore no guide to the
    // length of a long text.
    EXPECT_EQ(big.size(), 70004);
    EXPECT_EQ(big.mid(0, 4), QByteArray("\x08\x00\xff\xff", 4));
    EXPECT_EQ(files().filter(s("Inbox/")).size(), 1);  // no temporary file left behind
}

// The failure is forced by the process's file size limit, because root passes permission checks
// and would write anyway.
TEST_F(StoreTest, FileSaveBinaryKeepsTheOldFileWhenTheWriteFails) {
    const QString path = InboxFolder + s("keep.822");
    write(path, "old bytes");
    {
        // Writes past 64 bytes fail (for root too).
        struct rlimit old {};
        ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
        // Crossing the limit raises SIGXFSZ, which ends the process by default. It has to be
        // ignored before the limit is lowered, so that the write fails with an error instead.
        const auto previous = std::signal(SIGXFSZ, SIG_IGN);
        struct rlimit small = old;
        // Only the soft limit goes down; with the hard limit untouched, the process may raise it
        // again without privilege.
        small.rlim_cur = 64;
        ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
        // 200 characters and the prefix come to 204 bytes, well past 64.
        FileSaveBinary(path, QString(200, QLatin1Char('n')));
        ::setrlimit(RLIMIT_FSIZE, &old);
        // The limit holds for the whole process, so it is lifted first and the signal handler put
        // back after it.
        std::signal(SIGXFSZ, previous);
    }
    EXPECT_EQ(bytes(path), QByteArray("old bytes"));
    // Only the old file is in the folder: the failed attempt has cleaned up after itself.
    EXPECT_EQ(files().filter(s("Inbox/")).size(), 1);
    // Stops the test here if no box was recorded, as the next line reads the first entry.
    ASSERT_EQ(boxes.shown().size(), 1u);
    EXPECT_TRUE(boxes.shown()[0].prompt.contains(s("FileSaveBinary")));
    // Silent mode logs without a box.
    UtilsMdl::gSilent = true;
    // The folder does not exist, so the save fails at once. The box count staying at 1 shows that
    // only the earlier failure was shown. SetUp turns silent mode off again for the next test.
    FileSaveBinary(s("/nonexistent-folder/x.822"), s("x"));
    EXPECT_EQ(boxes.shown().size(), 1u);
    EXPECT_TRUE(errorLog().contains("Procedure Name     : FileSaveBinary"));
}

// A count of zero or less reads the whole file; a positive count fixes the length of the result,
// whatever the file's size. The 4-byte prefix is not stripped, so callers get it as the first four
// characters.
TEST_F(StoreTest, FileLoadBinaryReadsRawBytes) {
    const QString path = OutboxFolder + s("m.822");
    write(path, QByteArray("\x08\x00\x02\x00\xe9z", 6));
    EXPECT_EQ(FileLoadBinary(path, 0), QString::fromLatin1("\x08\x00\x02\x00\xe9z", 6));
    EXPECT_EQ(FileLoadBinary(path, -5).size(), 6);
    EXPECT_EQ(FileLoadBinary(path, 3), QString::fromLatin1("\x08\x00\x02", 3));
    // Past the end the text is filled with blanks.
    EXPECT_EQ(FileLoadBinary(path, 8), QString::fromLatin1("\x08\x00\x02\x00\xe9z  ", 8));
    // A missing file gives an empty text, not an error.
    EXPECT_EQ(FileLoadBinary(OutboxFolder + s("none.822"), 0), QString());
}

// The header file holds the message up to the end of its Content-Type line, without the line end.
// In the first case the folded boundary line is dropped, and the second, having no such line, is
// kept whole, body included.
TEST_F(StoreTest, OutboxHeaderIsCutAtTheFirstContentTypeLine) {
    const struct {
        QByteArray encoded;
        QByteArray header;
    } cases[] = {
        {"From: a\r\nContent-Type: multipart/mixed;\r\n\tboundary=\"b\"\r\n\r\nbody",
         "From: a\r\nContent-Type: multipart/mixed;"},
        {"From: a\r\nSubject: s\r\n\r\nbody", "From: a\r\nSubject: s\r\n\r\nbody"},
        // No line end after it: the text before it, less its last character.
        {"From: a\r\nContent-Type: text/plain", "From: a\r"},
    };
    const QString message = OutboxFolder + s("SENTbob16122026101500.822");
    const QString header = OutboxFolder + s("SENT_H_bob_16122026101500.822");
    // The cases share one message name, so from the second round on the header file already exists
    // and must be replaced.
    for (const auto& c : cases) {
        write(message, c.encoded);
        ASSERT_TRUE(EMailOutboxHeaderWrite(message));
        EXPECT_EQ(bytes(header), prefixed(c.header));
    }
    // Making the header leaves the message as it was, with no prefix added.
    EXPECT_EQ(bytes(message), cases[2].encoded);
}

// The size decides how much is searched: up to 4000000 bytes the whole message, one byte more and
// only the first 1000. The two sizes sit on either side of that limit.
TEST_F(StoreTest, OutboxHeaderOfALargeMessageComesFromItsFirst1000Bytes) {
    const QString message = OutboxFolder + s("SENTbob16122026101500.822");
    const QString header = OutboxFolder + s("SENT_H_bob_16122026101500.822");
    // The Content-Type line stands after byte 1000.
    QByteArray head = "From: a\r\nX-Pad: " + QByteArray(1100, 'p') + "\r\nContent-Type: text/plain\r\n\r\n";
    // The text before the Content-Type line is 1118 bytes long. At 4000000 the line is found and
    // ends the header; at 4000001 the 1000 bytes read hold no such line and are kept entire.
    for (const qint64 size : {qint64(4000000), qint64(4000001)}) {
        QByteArray data = head;
        data.append(QByteArray(size - head.size(), 'b'));
        write(message, data);
        ASSERT_TRUE(EMailOutboxHeaderWrite(message));
        // Drops the 4-byte prefix so that only the text is compared.
        const QByteArray written = bytes(header).mid(4);
        if (size == 4000000)
            EXPECT_EQ(written, head.left(head.indexOf("\r\n\r\n")));
        else
            EXPECT_EQ(written, head.left(1000));
    }
}

TEST_F(StoreTest, OutboxHeaderNeverOverwritesItsMessage) {
    // A name without its stamp has no header name of its own.
    const QString message = OutboxFolder + s("SENTbob1612202610150.822");
    write(message, "From: a\r\nContent-Type: text/plain\r\n\r\nbody");
    EXPECT_FALSE(EMailOutboxHeaderWrite(message));
    EXPECT_EQ(bytes(message), QByteArray("From: a\r\nContent-Type: text/plain\r\n\r\nbody"));
}

TEST_F(StoreTest, InboxHeaderIsWrittenOnceAndMarkedOnServer) {
    const QString header = EMailInboxHeaderFileName(InboxFolder + s("INBX"), s("16122026101500"), 3);
    // The size given by the caller is added as a last "Size: " line, where EMailHeaderSizeGet can
    // find it later.
    ASSERT_TRUE(EMailInboxHeaderWrite(header, s("Subject: hi\r\nDate: x"), 1234));
    EXPECT_EQ(bytes(header), prefixed("Subject: hi\r\nDate: x\r\nSize: 1234"));
    EXPECT_TRUE(EMailIsOnServer(header));
    // An existing header file is never rewritten: the call returns false and the bytes stay as
    // first written.
    EXPECT_FALSE(EMailInboxHeaderWrite(header, s("Subject: other"), 1));
    EXPECT_EQ(bytes(header), prefixed("Subject: hi\r\nDate: x\r\nSize: 1234"));
    // The mark lives in the file's read-only attribute, not in its text, so taking it off changes
    // the attributes and leaves the bytes alone.
    EMailServerMarkSet(header, MarkNotOnServer);
    EXPECT_FALSE(EMailIsOnServer(header));
    EXPECT_EQ(gFileSystem->GetFile(header).Attributes(), 32);
}

// The receive's writer: the same file and mark, written beside its name and
// renamed into place; a folder it cannot write into leaves nothing behind.
TEST_F(StoreTest, UnsyncedInboxHeaderWriterMakesTheSameFile) {
    const QString header = EMailInboxHeaderFileName(InboxFolder + s("INBX"), s("16122026101500"), 3);
    ASSERT_TRUE(EMailInboxHeaderWriteUnsynced(header, s("Subject: hi\r\nDate: x"), 1234));
    EXPECT_EQ(bytes(header), prefixed("Subject: hi\r\nDate: x\r\nSize: 1234"));
    EXPECT_TRUE(EMailIsOnServer(header));
    EXPECT_FALSE(EMailInboxHeaderWriteUnsynced(header, s("Subject: other"), 1));
    EXPECT_EQ(bytes(header), prefixed("Subject: hi\r\nDate: x\r\nSize: 1234"));
    EMailFolderSync(InboxFolder);
    // Hidden files are listed too, so a leftover temporary file would show up even under a dot
    // name.
    EXPECT_EQ(QDir(InboxFolder).entryList(QDir::Files | QDir::Hidden), QStringList{QFileInfo(header).fileName()});

    const QString missing = program.path() + s("/NoSuchFolder/INBX_H_bob_16122026101500_1.822");
    // Here a failed write is raised to the caller as an error with a number. Nothing goes to the
    // error log, unlike a failed FileSaveBinary.
    EXPECT_NE(testsupport::ErrorNumber([&] { EMailInboxHeaderWriteUnsynced(missing, s("Subject: x"), 1); }), 0);
    EXPECT_FALSE(exists(missing));
    EXPECT_TRUE(errorLog().isEmpty());
}

TEST_F(StoreTest, HeaderFieldsAreMatchedAtTheStartOfALine) {
    // "Delivered-To: " and "Reply-To: " both contain "To: " and stand before the real To line, so
    // a plain search would return wrong@x. The Subject line is empty and its value stands on the
    // next line.
    const QString text = QString::fromLatin1(prefixed(
        "Delivered-To: wrong@x\r\nReply-To: wrong2@x\r\nFrom: Ann <ann@x>\r\nTo: bob@x\r\nSubject: \r\n"
        "the subject\r\nContent-Type: multipart/mixed;\r\nSize: 2048"));
    EXPECT_EQ(EMailHeaderFieldGet(s("To: "), text), s("bob@x"));
    EXPECT_EQ(EMailHeaderFieldGet(s("From: "), text), s("Ann <ann@x>"));
    EXPECT_EQ(EMailHeaderFieldGet(s("Delivered-To: "), text), s("wrong@x"));  // the first line, after the prefix
    // An empty value is taken from the line below.
    EXPECT_EQ(EMailHeaderFieldGet(s("Subject: "), text), s("the subject"));
    // A field that is not there gives one blank, not an empty text; code testing for absence has
    // to allow for it.
    EXPECT_EQ(EMailHeaderFieldGet(s("Date: "), text), s(" "));
    EXPECT_EQ(EMailHeaderSizeGet(text), 2048);
    EXPECT_TRUE(EMailHeaderHasAttachments(text));
    EXPECT_FALSE(EMailHeaderHasAttachments(s("Content-Type: text/plain; charset=x\r\n")));
    EXPECT_FALSE(EMailHeaderHasAttachments(s("X-Content-Type: multipart/mixed\r\n")));
    // Without a Size line the size is 0.
    EXPECT_EQ(EMailHeaderSizeGet(s("Subject: x\r\n")), 0);
}

// The set shares one stamp, so a clash on any one file shifts all of them together; otherwise the
// header would no longer pair with its content.
TEST_F(StoreTest, AMessageMovesAsOneSetAndReplacesNothing) {
    const auto message = [this](const QString& content) {
        // Each file holds its own path, so the bytes found after a move tell which file they came
        // from.
        for (const QString& f : EMailMessageFiles(content)) write(f, f.toUtf8());
    };
    // Free names: every file keeps its own.
    const QString first = OutboxFolder + s("SENTbob16122026101500.822");
    message(first);
    EMailMessageMove(first, SentItemsFolder);
    for (const char* name : {"SENTbob16122026101500.822", "SENTbob16122026101500.Att", "SENTbob16122026101500.RTF",
                             "SENT_H_bob_16122026101500.822"}) {
        EXPECT_EQ(bytes(SentItemsFolder + s(name)), (OutboxFolder + s(name)).toUtf8()) << name;
        EXPECT_FALSE(exists(OutboxFolder + s(name))) << name;
    }

    // The same names again, and only the RTF of the next second is taken: the
    // whole set moves two seconds on.
    message(first);
    // Stamp 1500 is taken by the first move and 1501 by this RTF alone, so the first stamp free
    // for the whole set is 1502.
    write(SentItemsFolder + s("SENTbob16122026101501.RTF"), "other");
    EMailMessageMove(first, SentItemsFolder);
    EXPECT_TRUE(files().filter(s("Outbox/S")).isEmpty());
    EXPECT_EQ(bytes(SentItemsFolder + s("SENTbob16122026101501.RTF")), QByteArray("other"));
    for (const char* name : {"SENTbob16122026101502.822", "SENTbob16122026101502.Att", "SENTbob16122026101502.RTF",
                             "SENT_H_bob_16122026101502.822"})
        EXPECT_TRUE(exists(SentItemsFolder + s(name))) << name;
    EXPECT_EQ(bytes(SentItemsFolder + s("SENTbob16122026101502.822")), first.toUtf8());

    // A taken name without a stamp has no next name: nothing moves.
    const QString odd = OutboxFolder + s("notes.822");
    // With no stamp to count up, the move has to fail before touching either file.
    write(odd, "mine");
    write(SentItemsFolder + s("notes.822"), "theirs");
    try {
        EMailMessageMove(odd, SentItemsFolder);
        // Reached only if the move returns normally, which would otherwise pass unnoticed.
        ADD_FAILURE() << "no error";
    } catch (const RuntimeError& e) {
        EXPECT_EQ(e.Number(), 58);
    }
    EXPECT_EQ(bytes(odd), QByteArray("mine"));
    EXPECT_EQ(bytes(SentItemsFolder + s("notes.822")), QByteArray("theirs"));
}

// Several accounts share the Outbox and a send takes every account's
// messages: each message moves with its own header file, whoever sends it.
TEST_F(StoreTest, AnotherAccountsMessageMovesWithItsOwnHeaderFile) {
    // The current user stays "bob" throughout. The owner is read from the name, as what stands
    // between SENT and the last 14 digits, so "bob_2" is neither cut to "bob" nor passed over.
    for (const char* owner : {"bob_2", "bob.x", "carol"}) {
        const QString base = s("SENT") + s(owner) + s("16122026101500");
        const QString content = OutboxFolder + base + s(".822");
        const QStringList names{base + s(".822"), base + s(".Att"), base + s(".RTF"),
                                s("SENT_H_") + s(owner) + s("_16122026101500.822")};
        for (const QString& name : names) write(OutboxFolder + name, name.toUtf8());
        EMailMessageMove(content, SentItemsFolder);
        for (const QString& name : names) {
            EXPECT_EQ(bytes(SentItemsFolder + name), name.toUtf8()) << owner << " " << name.toStdString();
            EXPECT_FALSE(exists(OutboxFolder + name)) << owner << " " << name.toStdString();
        }
    }
}

// The mending of cut-off writes writes header files only for the current
// account's own message names (its user name right before the 14-digit
// stamp); another account's message, even one whose user name begins with
// the current one, gets nothing from it.
TEST_F(StoreTest, MendingWritesHeadersOnlyForTheCurrentAccountsOwnMessages) {
    const char* owners[] = {"bob", "bob_2", "bob.x", "bobby"};
    const auto text = [](const char* owner) {
        return QByteArray("From: ") + owner + "@x.test\r\nSubject: of " + owner +
               "\r\nContent-Type: text/plain\r\n\r\nbody\r\n";
    };
    for (const char* current : {"bob", "bob_2", "bob.x"}) {
        MailUserName = s(current);
        // Both folders are emptied for each user; header files from the round before would spoil
        // the listings below.
        for (const QString& f : QDir(OutboxFolder).entryList(QDir::Files)) QFile::remove(OutboxFolder + f);
        for (const QString& f : QDir(SentItemsFolder).entryList(QDir::Files)) QFile::remove(SentItemsFolder + f);
        for (const char* owner : owners) {
            write(OutboxFolder + s("SENT") + s(owner) + s("16122026101500.822"), text(owner));
            // The sent copies carry stamp 1501 and the Outbox ones 1500, so no message stands in
            // both folders and each repair has its own work.
            write(SentItemsFolder + s("SENT") + s(owner) + s("16122026101501.822"), text(owner));
        }
        // Four messages lack a header, but only one has the current name directly before its
        // stamp. For "bob", the "by" of "bobby" and the "_2" of "bob_2" stand in between.
        EXPECT_EQ(EMailOutboxHeadersRepair(OutboxFolder), 1) << current;
        EXPECT_EQ(EMailSentMoveRepair(OutboxFolder, SentItemsFolder), 1) << current;
        QStringList outbox = QDir(OutboxFolder).entryList({s("SENT_H_*")}, QDir::Files);
        QStringList sent = QDir(SentItemsFolder).entryList({s("SENT_H_*")}, QDir::Files);
        EXPECT_EQ(outbox, QStringList{s("SENT_H_") + s(current) + s("_16122026101500.822")}) << current;
        EXPECT_EQ(sent, QStringList{s("SENT_H_") + s(current) + s("_16122026101501.822")}) << current;
        // The checks above do not stop the test, and first() must not be called on an empty list.
        if (!outbox.isEmpty())
            EXPECT_TRUE(bytes(OutboxFolder + outbox.first()).contains("Subject: of " + QByteArray(current))) << current;
    }
}

TEST_F(StoreTest, DeleteMovesToDeletedItemsUnderAFreeStampWhenTheNameIsTaken) {
    const QString content = InboxFolder + s("INBXbob16122026101500_4.822");
    const QString header = InboxFolder + s("INBX_H_bob_16122026101500_4.822");
    write(content, "content");
    write(header, "header");
    write(InboxFolder + s("INBXbob16122026101500_4.Att"), "att");
    write(InboxFolder + s("INBXbob16122026101500_4.Htm"), "htm");
    // Makes the header read-only, the server mark, which has to survive the move.
    gFileSystem->GetFile(header).SetAttributes(1);
    // A message of the same name was deleted before, and the next second is taken too.
    write(DeletedFolder + s("INBX_H_bob_16122026101500_4.822"), "earlier");
    // The earlier header blocks 1500 and this content file blocks 1501, so the set lands on 1502
    // although neither stamp is taken by a full set.
    write(DeletedFolder + s("INBXbob16122026101501_4.822"), "other");

    EMailMessageDelete(content, false);
    EXPECT_FALSE(exists(content));
    EXPECT_FALSE(exists(header));
    EXPECT_TRUE(exists(InboxFolder + s("INBXbob16122026101500_4.Htm")));  // the HTML copy stays
    EXPECT_EQ(bytes(DeletedFolder + s("INBX_H_bob_16122026101500_4.822")), QByteArray("earlier"));
    EXPECT_EQ(bytes(DeletedFolder + s("INBXbob16122026101502_4.822")), QByteArray("content"));
    EXPECT_EQ(bytes(DeletedFolder + s("INBX_H_bob_16122026101502_4.822")), QByteArray("header"));
    EXPECT_EQ(bytes(DeletedFolder + s("INBXbob16122026101502_4.Att")), QByteArray("att"));
    // The mark has moved along with the header.
    EXPECT_EQ(gFileSystem->GetFile(DeletedFolder + s("INBX_H_bob_16122026101502_4.822")).Attributes(), 1);

    // Deleting inside Deleted Items is for good, whatever the flag says.
    EMailMessageDelete(DeletedFolder + s("INBXbob16122026101502_4.822"), false);
    EXPECT_FALSE(exists(DeletedFolder + s("INBXbob16122026101502_4.822")));
    EXPECT_FALSE(exists(DeletedFolder + s("INBX_H_bob_16122026101502_4.822")));
    EXPECT_FALSE(exists(DeletedFolder + s("INBXbob16122026101502_4.Att")));
    // The earlier message, with stamp 1500, is not part of the deleted set and stays.
    EXPECT_TRUE(exists(DeletedFolder + s("INBX_H_bob_16122026101500_4.822")));
}

TEST_F(StoreTest, PermanentDeleteRemovesReadOnlyFilesForGood) {
    const QString content = OutboxFolder + s("SENTbob16122026101500.822");
    for (const QString& f : EMailMessageFiles(content)) {
        write(f, "x");
        // The read-only attribute must not stop the delete for any file of the set.
        gFileSystem->GetFile(f).SetAttributes(1);
    }
    EMailMessageDelete(content, true);
    EXPECT_TRUE(files().filter(s("Outbox/S")).isEmpty());
    // The permanent flag skips Deleted Items altogether.
    EXPECT_TRUE(files().filter(s("DeletedItems/S")).isEmpty());
}

// The copy is not the message's content: only a fetched one counts as stored.
TEST_F(StoreTest, MarkAsReadCopiesTheHeaderOntoTheContentPath) {
    const QString content = InboxFolder + s("INBXbob16122026101500_4.822");
    const QString header = InboxFolder + s("INBX_H_bob_16122026101500_4.822");
    ASSERT_TRUE(EMailInboxHeaderWrite(header, s("Subject: hi"), 10));
    EXPECT_FALSE(EMailContentStored(content));
    // The header's bytes stand in for the content, prefix included. The read-only mark is not
    // copied, so the content can still be written when the message is fetched.
    EXPECT_TRUE(EMailMarkAsRead(content));
    EXPECT_EQ(bytes(content), bytes(header));
    EXPECT_EQ(gFileSystem->GetFile(content).Attributes(), 32);
    EXPECT_TRUE(EMailIsOnServer(header));
    // A file now exists on the content path, so existence alone is no proof that the message was
    // fetched.
    EXPECT_FALSE(EMailContentStored(content));
    write(content, "fetched");
    // Fetched content is left alone and the call returns false; copying the header over it would
    // lose the message.
    EXPECT_FALSE(EMailMarkAsRead(content));
    EXPECT_EQ(bytes(content), QByteArray("fetched"));
    EXPECT_TRUE(EMailContentStored(content));
}

TEST_F(StoreTest, HtmlCopyIsWrittenOnce) {
    const QString content = InboxFolder + s("INBXbob16122026101500_4.822");
    // UTF-8 with a byte-order mark and no 4-byte prefix: characters beyond
    // Latin-1 come back as they were.
    const QString body = QString::fromUtf8("<HTML>\xd7\xa9\xd7\x9c\xd7\x95\xd7\x9d caf\xc3\xa9</HTML>");
    const QString htm = EMailHtmlCopyWrite(content, body);
    EXPECT_EQ(htm, InboxFolder + s("INBXbob16122026101500_4.Htm"));
    EXPECT_EQ(bytes(htm), QByteArray("\xEF\xBB\xBF") + body.toUtf8());
    // An existing copy wins: the second body is dropped without an error.
    EMailHtmlCopyWrite(content, s("<HTML>two</HTML>"));
    EXPECT_EQ(bytes(htm), QByteArray("\xEF\xBB\xBF") + body.toUtf8());
}

TEST_F(StoreTest, ReadOnlyMarkReadsTheSameForRoot) {
    // The mark is the mode's owner-write bit, not an access check, so it reads
    // the same when the program runs as root.
    const QString header = InboxFolder + s("INBX_H_bob_16122026101500_1.822");
    ASSERT_TRUE(EMailInboxHeaderWrite(header, s("Subject: x"), 1));
    EXPECT_TRUE(EMailIsOnServer(header));
    EXPECT_FALSE(QFileInfo(header).permissions() & QFile::WriteOwner);
    // Taking the mark off gives the owner-write bit back.
    EMailServerMarkSet(header, MarkNotOnServer);
    EXPECT_TRUE(QFileInfo(header).permissions() & QFile::WriteOwner);
}
