// Building a message into the Outbox: the encoded file, its header file, and
// what reaches the MIME control.

#include "MailFixture.h"
#include "MimeMessage.h"
#include "Runtime.h"
#include "mMailStore.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

namespace {

using testsupport::ReadFile;
using testsupport::WriteFile;

// Builds messages with a cMail bound to a real MimeMessage, under a clock that stands still. The
// tests read the written files back from the Outbox and can look at the lists left in the control.
class MessageBuild : public MailFixture {
protected:
    void SetUp() override {
        MailFixture::SetUp();
        // The clock fixes both the Date field and the stamp in the file names: 16 December 2026,
        // 10:05:00 becomes 16122026100500.
        SetClockForTesting([] { return QDateTime(QDate(2026, 12, 16), QTime(10, 5, 0)); });
        mail.oMailBuilderMIME = &mime;
    }
    void TearDown() override {
        // An empty function takes the place of the fixed clock, so the fixed time does not outlast
        // the test.
        SetClockForTesting({});
        MailFixture::TearDown();
    }

    QString newMessageName() const {
        // The clock stands still, so two calls in one test give the same path,
        // SENTbob16122026100500.822 in the Outbox.
        return mMail::EMailOutboxMessageFileName(mMail::OutboxFolder + QStringLiteral("SENT"), Now());
    }
    // Row 1 holds the attachments from column 1 on, as the message window fills it.
    static QList<QStringList> filesArray(const QStringList& paths = {}) {
        // The blanks only keep the indexes in place: for paths {a, b} row 0 is {""} and row 1 is
        // {"", a, b}.
        return {QStringList{QString()}, QStringList{QString()} + paths};
    }
    static QByteArray headerPart(const QByteArray& message) {
        // A field written after the first Content-Type line is not part of the result, so the
        // checks on it also pin the order of the fields.
        return message.left(message.indexOf("Content-Type: "));
    }

    // Declared before mail and so destroyed after it: the control stays alive as long as the cMail
    // that refers to it.
    MimeMessage mime;
    cMail mail;
};

TEST_F(MessageBuild, PlainMessageIsOneTextPartWithCrLfAndItsHeaderFile) {
    const QString file = newMessageName();
    ASSERT_TRUE(mail.EmailUploadGeneralDART(QStringLiteral("Hello Ann,\r\n.a line with a dot\r\nBye"),
                                            QStringLiteral("Plain news"), filesArray(), false,
                                            QStringLiteral("Ann Lee <ann@x.org>"), file, QString()));
    const QByteArray bytes = ReadFile(file);
    ASSERT_FALSE(bytes.isEmpty());
    // Every line ends in CR LF.
    EXPECT_EQ(bytes.count("\n"), bytes.count("\r\n"));
    EXPECT_TRUE(bytes.endsWith("\r\n"));
    // The message's own fields come before the first Content-Type line.
    const QByteArray head = headerPart(bytes);
    // The first field has no CR LF in front of it, so the start of the block counts as well.
    // Elsewhere the CR LF is required, which keeps a match inside another line from passing. The
    // To field holds the bare address; the name "Ann Lee" is dropped.
    for (const char* field : {"Date: Wed, 16 Dec 2026 10:05:00", "From: me@orvane.test\r\n", "To: ann@x.org\r\n",
                              "Subject: Plain news\r\n", "Message-ID: <", "MIME-Version: 1.0\r\n"})
        EXPECT_TRUE(head.startsWith(field) || head.contains(QByteArray("\r\n") + field)) << field;
    // An empty Cc text gives no Cc field at all, not an empty one.
    EXPECT_FALSE(head.contains("Cc:"));
    EXPECT_EQ(bytes.count("Content-Type: "), 1);
    EXPECT_TRUE(bytes.contains("Content-Type: text/plain"));
    // The line with the leading dot is stored as typed, since doubling dots belongs to the SMTP
    // transfer and not to the file. The body came without a final line end, and the build adds
    // one.
    EXPECT_TRUE(bytes.contains("\r\n\r\nHello Ann,\r\n.a line with a dot\r\nBye\r\n"));

    // The header file: the 4-byte prefix, then the text up to the end of the
    // first Content-Type line.
    const QByteArray header = ReadFile(mMail::EMailHeaderFileName(file, 1));
    // The inner search finds the field and the outer one the end of its line, so the CR LF itself
    // stays out of the text.
    const qsizetype cut = bytes.indexOf("\r\n", bytes.indexOf("Content-Type: "));
    const QByteArray text = bytes.left(cut);
    ASSERT_EQ(header.size(), text.size() + 4);
    EXPECT_EQ(header.left(2), QByteArray("\x08\x00", 2));
    // The last two prefix bytes hold the text length, low byte first: a length of 300 is stored as
    // 44 and 1, as 44 + 256 * 1 = 300. The casts keep bytes from 0x80 up from counting as
    // negative.
    EXPECT_EQ(static_cast<unsigned char>(header[2]) + 256 * static_cast<unsigned char>(header[3]), text.size());
    EXPECT_EQ(header.mid(4), text);
    EXPECT_EQ(files("Outbox"), (QStringList{QStringLiteral("SENT_H_bob_16122026100500.822"),
                                            QStringLiteral("SENTbob16122026100500.822")}));
}

// Every entry reaches its list as its address, in order: entries separated by
// ";", "," or a line end outside quotes and angle brackets, blank ones
// skipped. An entry that yields no address fails the build by name: logged,
// no message file.
TEST_F(MessageBuild, EveryEntryReachesItsListAndOneWithoutAnAddressIsRefused) {
    // The two lists are compared only when refused is null; a refused case leaves them empty.
    struct Case {
        const char* to;  // UTF-8
        const char* cc;
        QStringList toList;
        QStringList ccList;
        const char* refused;  // the entry named, or nothing
    } cases[] = {
        {"ann@x.org;bob@y.org", "Cy <cy@z.org>,dee@w.org", {"ann@x.org", "bob@y.org"}, {"cy@z.org", "dee@w.org"}, nullptr},
        {"ann@x.org; ; bob@y.org", "", {"ann@x.org", "bob@y.org"}, {}, nullptr},
        {"\"Lee, Ann\" <ann@x.org>; \"Alpha; Team\" <alpha@x.org>", "", {"ann@x.org", "alpha@x.org"}, {}, nullptr},
        {"", "cy@z.org", {}, {"cy@z.org"}, nullptr},
        {"Ann Lee <ann@x.org>, friends, bob@y.org", "", {}, {}, "friends"},
        {"ann@x.org", "cy@z.org; x at y.org", {}, {}, "x at y.org"},
        {"ann\xc2\xa0lee@x.org", "", {}, {}, "ann\xc2\xa0lee@x.org"},
        {"ann@x.org\r\nBcc: eve@evil.test", "", {}, {}, "Bcc: eve@evil.test"},
    };
    // One fixture serves the whole table, so message boxes and log entries add up over the cases
    // and are compared with a running count.
    int refusals = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.to);
        const QString file = newMessageName();
        // The file name is the same for each case, so a message built by an earlier case would
        // still be in the Outbox when a refused one expects it empty.
        QFile::remove(file);
        QFile::remove(mMail::EMailHeaderFileName(file, 1));
        const bool built = mail.EmailUploadGeneralDART(QStringLiteral("x"), QStringLiteral("s"), filesArray(), false,
                                                       QString::fromUtf8(c.to), file, QString::fromUtf8(c.cc));
        if (c.refused) {
            ++refusals;
            EXPECT_FALSE(built);
            EXPECT_TRUE(files("Outbox").isEmpty());
            ASSERT_EQ(boxes.shown().size(), static_cast<size_t>(refusals));
            EXPECT_TRUE(boxes.shown().back().prompt.contains(QLatin1Char('"') + QString::fromUtf8(c.refused) +
                                                             QStringLiteral("\" is not an e-mail address.")))
                << boxes.shown().back().prompt.toStdString();
            continue;
        }
        ASSERT_TRUE(built);
        // The same control is used again for each build, so its lists have to start empty every
        // time: the second case expects no Cc address right after a case that had two.
        EXPECT_EQ(mime.ToList().Items(), c.toList);
        EXPECT_EQ(mime.CcList().Items(), c.ccList);
        const QByteArray head = headerPart(ReadFile(file));
        if (!c.ccList.isEmpty()) {
            EXPECT_TRUE(head.contains("\r\nCc: " + c.ccList.join(QStringLiteral(", ")).toLatin1() + "\r\n")) << c.cc;
        }
    }
    const QByteArray log = ReadFile(pf.file(QStringLiteral("Errors.Txt")));
    EXPECT_EQ(log.count("Source File Name   : cMail\r\nProcedure Name     : EmailUploadGeneralDART"), refusals);
}

// The subject carries a line break followed by what looks like a Bcc field, and the body and
// subject hold letters outside ASCII. The recipients are split by a line break too, which there is
// a valid separator.
TEST_F(MessageBuild, NonAsciiTextsAreEncodedAndLineBreaksNeverReachAHeader) {
    const QString file = newMessageName();
    ASSERT_TRUE(mail.EmailUploadGeneralDART(QString::fromUtf8("Grüße aus Köln"),
                                            QString::fromUtf8("Grüße\r\nBcc: eve@evil.test"), filesArray(), false,
                                            QStringLiteral("ann@x.org\r\nbob@y.org"), file, QString()));
    const QByteArray bytes = ReadFile(file);
    const QByteArray head = headerPart(bytes);
    // Only ASCII in the header block, and no field of the user's making.
    for (const char c : head) EXPECT_LT(static_cast<unsigned char>(c), 0x80);
    EXPECT_FALSE(head.contains("\r\nBcc:"));
    EXPECT_TRUE(head.contains("\r\nTo: ann@x.org, bob@y.org\r\n")) << head.constData();
    EXPECT_TRUE(head.contains("Subject: =?")) << head.constData();
    // The parsing side reads it all back.
    MimeMessage back;
    ASSERT_TRUE(back.Load(file));
    // Trimmed because the build ends the body with a line end that the text did not have.
    EXPECT_EQ(back.ContentData().trimmed(), QString::fromUtf8("Grüße aus Köln"));
    const QString header = mMail::FileLoadBinary(mMail::EMailHeaderFileName(file, 1), 0);
    // The header file repeats the top of the message, so the subject's line break must not open a
    // field there either.
    EXPECT_FALSE(header.contains(QLatin1String("\r\nBcc:")));
}

TEST_F(MessageBuild, AttachmentsTravelByteForByteUnderTheirNames) {
    QByteArray binary;
    // 7 and 256 have no common factor, so any 256 bytes in a row hold each byte value once, among
    // them zero, CR, LF and the dot.
    for (int i = 0; i < 3000; ++i) binary += static_cast<char>(i * 7 % 256);
    const QString a = pf.file(QStringLiteral("photo.bin"));
    const QString b = pf.file(QString::fromUtf8("Grüße Mai.txt"));
    WriteFile(a, binary);
    // A bare LF and a leading dot are both things a text conversion might alter; the attachment
    // has to come back with them unchanged.
    WriteFile(b, "line one\n.line two\r\n");
    const QString file = newMessageName();
    ASSERT_TRUE(mail.EmailUploadGeneralDART(QStringLiteral("See the files."), QStringLiteral("Files"),
                                            filesArray({a, b}), false, QStringLiteral("ann@x.org"), file,
                                            QString()));
    const QByteArray bytes = ReadFile(file);
    // The bare LF bytes of both attachments must not appear as such in the message file, so they
    // have to travel encoded.
    EXPECT_EQ(bytes.count("\n"), bytes.count("\r\n"));
    // The header file ends with the first content type: the message has attachments.
    const QString header = mMail::FileLoadBinary(mMail::EMailHeaderFileName(file, 1), 0);
    EXPECT_TRUE(header.contains(QLatin1String("Content-Type: multipart/mixed")));
    // Skips the 4-byte prefix, as the function is given the header text alone.
    EXPECT_TRUE(mMail::EMailHeaderHasAttachments(header.mid(4)));

    MimeMessage back;
    // Load writes the attachments out as files, and this folder receives them. The paths are read
    // from ContentFile below.
    back.SetAttachmentDir(mMail::AttachmentsFolder);
    back.SetOverwrite(true);
    ASSERT_TRUE(back.Load(file));
    // Parts are counted from 1: the body text comes first, then the attachments in the order they
    // were given.
    ASSERT_EQ(back.Parts().Count(), 3);
    EXPECT_EQ(back.Parts().Item(1).ContentData().trimmed(), QStringLiteral("See the files."));
    EXPECT_EQ(ReadFile(back.Parts().Item(2).ContentFile()), binary);
    EXPECT_EQ(QFileInfo(back.Parts().Item(3).ContentFile()).fileName(), QString::fromUtf8("Grüße Mai.txt"));
    EXPECT_EQ(ReadFile(back.Parts().Item(3).ContentFile()), QByteArray("line one\n.line two\r\n"));
}

// Three builds fail for different reasons: an attachment that does not exist, a files array with
// no rows, and a cMail without a MIME control. Each returns false with one message box and one log
// entry.
TEST_F(MessageBuild, FailuresAreLoggedAndLeaveNoMessage) {
    // A missing attachment: no message file appears (nothing half-written to be sent).
    const QString file = newMessageName();
    EXPECT_FALSE(mail.EmailUploadGeneralDART(QStringLiteral("x"), QStringLiteral("s"),
                                             filesArray({pf.file(QStringLiteral("gone.pdf"))}), false,
                                             QStringLiteral("ann@x.org"), file, QString()));
    EXPECT_TRUE(files("Outbox").isEmpty());
    // Attachments array without its row 1.
    EXPECT_FALSE(mail.EmailUploadGeneralDART(QStringLiteral("x"), QStringLiteral("s"), {}, false,
                                             QStringLiteral("ann@x.org"), file, QString()));
    // No MIME control bound.
    cMail unbound;
    EXPECT_FALSE(unbound.EmailUploadGeneralDART(QStringLiteral("x"), QStringLiteral("s"), filesArray(), false,
                                                QStringLiteral("ann@x.org"), file, QString()));
    EXPECT_TRUE(files("Outbox").isEmpty());
    ASSERT_EQ(boxes.shown().size(), 3u);
    const QByteArray log = ReadFile(pf.file(QStringLiteral("Errors.Txt")));
    EXPECT_EQ(log.count("Source File Name   : cMail\r\nProcedure Name     : EmailUploadGeneralDART"), 3);
}

TEST_F(MessageBuild, RecipientsPickerHasNoSystemAddressBook) {
    // Recognisable starting values show that the call leaves both arguments as they were when it
    // returns false.
    QString names = QStringLiteral("n"), addresses = QStringLiteral("a");
    EXPECT_FALSE(mail.CDORecipientsGet(names, addresses));
    EXPECT_EQ(names, QStringLiteral("n"));
    EXPECT_EQ(addresses, QStringLiteral("a"));
}

TEST(cMailInstance, StartsWithItsCaptionAndNoControls) {
    cMail mail;
    EXPECT_EQ(mail.sBytesTransferredCaption, QStringLiteral("Bytes Reansfered: "));
    EXPECT_TRUE(mail.sFTPData.isEmpty());
    EXPECT_FALSE(mail.oMailBuilderSMTP);
    EXPECT_FALSE(mail.oMailBuilderMIME);
    EXPECT_FALSE(mail.oFTPControl);
    {
        MimeMessage gone;
        // The reference does not own the control, which is destroyed at the end of this block
        // while mail lives on.
        mail.oMailBuilderMIME = &gone;
        EXPECT_EQ(mail.oMailBuilderMIME.get(), &gone);
    }
    // A control that went away with its window leaves a null reference.
    EXPECT_FALSE(mail.oMailBuilderMIME);
}

}  // namespace
