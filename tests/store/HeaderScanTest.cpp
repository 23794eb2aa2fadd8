// Header files read once for the message list: the one-pass reader against the
// line-start readers, the load rule against the MIME control's Load, the
// folder read and the quiet date reader.

#include "StoreFixture.h"

#include "MimeMessage.h"
#include "mMailAddress.h"
#include "mMailDates.h"
#include "mMailHeaders.h"
#include "mMailDates.h"
#include "mMailStore.h"

#include <QDir>
#include <QLocale>
#include "Runtime.h"
#include <sys/stat.h>

using namespace mMail;

namespace {

// Puts four bytes before the text: two fixed ones, then the length with its low byte first. A text
// of 200 bytes gets 08 00 C8 00. Only 16 bits of the length are kept, so the text must be shorter
// than 65,536 bytes.
QByteArray prefixed(const QByteArray& text) {
    // The size is given because the second byte is zero, and a constructor that looks for the end
    // of the string would stop there.
    QByteArray out("\x08\x00", 2);
    out.append(static_cast<char>(text.size() & 0xFF)).append(static_cast<char>((text.size() >> 8) & 0xFF));
    return out + text;
}

// One header text with the values expected from it. A missing subject or recipient is expected as
// a single blank, and a missing size as 0.
struct HeaderCase {
    const char* name;
    QByteArray text;
    QString subject;
    QString to;
    qint64 size;
    bool hasAttachments;
};

// Header texts as the store writes them and as they come from servers.
std::vector<HeaderCase> headerCases() {
    // A field counts only at the start of a line, so the "To: " inside "Reply-To: " is passed
    // over. Size is found even after the blank line that ends the header. In the lone LF case a
    // line feed is enough to start the To field, but the subject runs on to the next CRLF and so
    // shows both.
    return {
        {"plain", "Subject: Hello\r\nDate: Tue, 02 Jan 2024 10:00:00 +0000\r\nFrom: Ann <ann@x.test>\r\n"
                  "To: Bob <bob@x.test>\r\nContent-Type: text/plain; charset=utf-8\r\n\r\nSize: 1234",
         "Hello", "bob@x.test", 1234, false},
        {"no subject", "From: a@x.test\r\nTo: b@x.test\r\nSize: 10\r\n", " ", "b@x.test", 10, false},
        {"subject on the next line", "Subject: \r\nnext line\r\nTo: b@x.test\r\n", "next line", "b@x.test", 0, false},
        {"reply-to before to", "Reply-To: r@x.test\r\nTo: t@x.test\r\nSubject: s\r\n", "s", "t@x.test", 0, false},
        {"size ends the file", "Subject: s\r\nSize: 987", "s", " ", 987, false},
        {"multipart", "Subject: m\r\nContent-Type: multipart/mixed; boundary=\"b\"\r\n", "m", " ", 0, true},
        {"no content type", "Subject: n\r\n", "n", " ", 0, false},
        {"field inside another", "X-Note: Subject: fake\r\nSubject: real\r\nX-To: To: nobody\r\n", "real", " ", 0, false},
        // The list shows the whole field, unfolded and decoded.
        {"folded subject", "Subject: first\r\n second\r\n\tthird\r\nTo: b@x.test\r\n", "first second third", "b@x.test", 0, false},
        {"encoded word", "Subject: =?UTF-8?B?w6k=?=\r\n", "é", " ", 0, false},
        {"lone LF lines", "Subject: a\nTo: b@x.test\r\n", "a To: b@x.test", "b@x.test", 0, false},
        {"empty", "", " ", " ", 0, false},
    };
}

// Compares the reader that collects all values in one pass with the readers that fetch one field
// at a time, so a change to either that shifts a result shows up here.
void expectSameAsLineStartReaders(const QString& text, const char* name) {
    const HeaderValues v = EMailHeaderValuesGet(text);
    EXPECT_EQ(v.Subject, EMailHeaderTextShown(EMailHeaderFieldGet(QStringLiteral("Subject: "), text))) << name;
    // The date is compared as it stands in the header, while subject, sender and recipient are
    // first turned into the form shown.
    EXPECT_EQ(v.Date, EMailHeaderFieldGet(QStringLiteral("Date: "), text)) << name;
    EXPECT_EQ(v.From, EMailHeaderTextShown(EMailHeaderFieldGet(QStringLiteral("From: "), text))) << name;
    EXPECT_EQ(v.To, EMailHeaderTextShown(EMailAddressExtract(EMailHeaderFieldGet(QStringLiteral("To: "), text)))) << name;
    EXPECT_EQ(v.Size, EMailHeaderSizeGet(text)) << name;
    EXPECT_EQ(v.HasAttachments, EMailHeaderHasAttachments(text)) << name;
}

}  // namespace

// Each header is read with and without the length prefix, and both must give the same values. The
// fixed expectations are checked too, since the two kinds of reader could agree on a wrong value.
TEST_F(StoreTest, OnePassHeaderReaderGivesWhatTheLineStartReadersGive) {
    for (const HeaderCase& c : headerCases())
        for (const bool withPrefix : {false, true}) {
            // Latin-1 turns each byte into exactly one character, so the prefix bytes reach the
            // readers unchanged.
            const QString text = QString::fromLatin1(withPrefix ? prefixed(c.text) : c.text);
            SCOPED_TRACE(std::string(c.name) + (withPrefix ? " (prefixed)" : ""));
            expectSameAsLineStartReaders(text, c.name);
            const HeaderValues v = EMailHeaderValuesGet(text);
            EXPECT_EQ(v.Subject, QString::fromLatin1(c.subject.toLatin1()));
            EXPECT_EQ(v.To, c.to);
            EXPECT_EQ(v.Size, c.size);
            EXPECT_EQ(v.HasAttachments, c.hasAttachments);
        }
    // A prefix whose length byte is a line feed starts no extra line.
    QByteArray odd("\x08\x00\x0a\x0a" "Subject: x\r\n", 16);
    expectSameAsLineStartReaders(QString::fromLatin1(odd), "length byte LF");
}

// The table holds no expected results: whatever the MIME control's Load answers for the same file
// is the right answer. The cases therefore only need to lie on both sides of the rule.
TEST_F(StoreTest, LoadRuleOnBytesReadEqualsTheMimeControlsLoad) {
    const QString dir = InboxFolder;
    const struct {
        const char* name;
        QByteArray bytes;
    } cases[] = {
        {"empty", QByteArray()},
        {"prefix only", QByteArray("\x08\x00\x00\x00", 4)},
        {"prefix and a blank line", prefixed("\r\n")},
        {"first line without a colon", "no colon here\r\nSubject: x\r\n"},
        {"mbox From line", "From someone@x.test Tue Jan  2 10:00:00 2024\r\nSubject: x\r\n\r\nbody\r\n"},
        {"binary bytes", testsupport::RandomBytes(600, 7)},
        {"binary after a prefix", prefixed(testsupport::RandomBytes(200, 11))},
        {"raw header and body", "Subject: x\r\nFrom: a@x.test\r\n\r\nthe body\r\n"},
        {"stored header", prefixed("Subject: x\r\nTo: b@x.test\r\nSize: 5")},
        {"blank line first", "\r\nSubject: x\r\n"},
        {"one field without line end", "Subject: x"},
        {"field name then binary", QByteArray("X-Junk:") + testsupport::RandomBytes(300, 3)},
        {"field name with a blank before the colon", "Subject : x\r\n"},
        {"field name of odd characters", "X_Odd.Name: x\r\n"},
        {"colon first", ": x\r\n"},
        {"a NUL in the name", QByteArray("Sub\0ject: x\r\n", 14)},
    };
    MimeMessage mime;
    mime.SetAttachmentDir(AttachmentsFolder);
    int n = 0;
    for (const auto& c : cases) {
        // Each case gets a file of its own, case1.822, case2.822 and so on.
        const QString path = dir + QStringLiteral("case%1.822").arg(++n);
        write(path, c.bytes);
        const HeaderFile scanned = EMailHeaderFileLoad(path);
        // Opened and Loads are separate answers: a file that cannot be taken as a message still
        // counts as opened, and only a missing one does not.
        EXPECT_TRUE(scanned.Opened) << c.name;
        EXPECT_EQ(scanned.Loads, mime.Load(path)) << c.name;
        // The text holds the whole file, prefix included, even when the content does not load.
        EXPECT_EQ(scanned.Text, QString::fromLatin1(c.bytes)) << c.name;
    }
    // Not a regular file: neither loads.
    ASSERT_TRUE(QDir(dir).mkdir(QStringLiteral("folder.822")));
    EXPECT_FALSE(EMailHeaderFileLoad(dir + QStringLiteral("folder.822")).Loads);
    EXPECT_FALSE(mime.Load(dir + QStringLiteral("folder.822")));
    EXPECT_FALSE(EMailHeaderFileLoad(dir + QStringLiteral("missing.822")).Opened);
}

// The mark is kept in the file's permissions: without the owner's write bit the message counts as
// being on the server. The value read while loading must agree with the separate query.
TEST_F(StoreTest, HeaderFileLoadReadsTheOnServerMarkFromTheOpenFile) {
    const QString header = InboxFolder + QStringLiteral("INBX_H_bob_02012024100000_3.822");
    ASSERT_TRUE(EMailInboxHeaderWrite(header, QStringLiteral("Subject: x"), 5));
    EXPECT_TRUE(EMailHeaderFileLoad(header).OnServer);
    EXPECT_EQ(EMailHeaderFileLoad(header).OnServer, EMailIsOnServer(header));
    EMailServerMarkSet(header, MarkNotOnServer);
    EXPECT_FALSE(EMailHeaderFileLoad(header).OnServer);
    // Read-only with other bits set still counts by the owner's write bit alone.
    ASSERT_EQ(::chmod(QFile::encodeName(header).constData(), 0444), 0);
    EXPECT_TRUE(EMailHeaderFileLoad(header).OnServer);
    EXPECT_EQ(EMailHeaderFileLoad(header).OnServer, EMailIsOnServer(header));
}

// The names are close to one another on purpose: bob and bobby, an empty user part, a name without
// "_H_", another extension and a hidden file.
TEST_F(StoreTest, FolderReadAndWildcardMatchAgreeWithFilesMatching) {
    for (const char* name : {"INBX_H_bob_1_1.822", "INBX_H_bobby_1_2.822", "INBX_H__1_3.822", "INBXbob1_1.822",
                             "INBX_H_bob_1_1.Att", "SENT_H_bob_1.822", ".hidden.822"})
        write(InboxFolder + QLatin1String(name), "x");
    ASSERT_TRUE(QDir(InboxFolder).mkdir(QStringLiteral("INBX_H_bob_dir.822")));
    // A link to a regular file is to be listed like a file, whereas the folder made above must not
    // be.
    ASSERT_TRUE(QFile::link(InboxFolder + QStringLiteral("INBXbob1_1.822"), InboxFolder + QStringLiteral("INBX_H_bob_link.822")));

    // The folder is passed without its closing separator, which chopped(1) takes off.
    const QStringList all = gFileSystem->FolderFileNames(InboxFolder.chopped(1));
    EXPECT_FALSE(all.contains(QStringLiteral("INBX_H_bob_dir.822")));
    EXPECT_TRUE(all.contains(QStringLiteral("INBX_H_bob_link.822")));
    EXPECT_TRUE(all.contains(QStringLiteral(".hidden.822")));

    // The last pattern matches none of the names, so two empty lists are compared as well.
    for (const char* pattern : {"INBX_H_bob_*.822", "INBX_H__*.822", "????_H_bob*.822", "*.Att", "INBX_H_*", "*", "x*"}) {
        const QString full = InboxFolder + QLatin1String(pattern);
        QStringList viaCollection;
        for (const FileEntry& e : gFileSystem->FilesMatching(full)) viaCollection << e.Name();
        QStringList viaNames;
        for (const QString& name : all)
            if (FileSystemAccess::NameMatches(QString::fromLatin1(pattern), name)) viaNames << name;
        // Comparing the lists also compares their order, so both ways must deliver the names in
        // the same sequence.
        EXPECT_EQ(viaCollection, viaNames) << pattern;
    }
    const auto matches = [](const char* p, const char* n) {
        return FileSystemAccess::NameMatches(QString::fromLatin1(p), QString::fromLatin1(n));
    };
    EXPECT_TRUE(matches("INBX_H_bob_*.822", "INBX_H_bob_1_1.822"));
    // The underscore after "bob" is what keeps another user's files out: in "INBX_H_bobby_1_2.822"
    // a "b" stands in that place.
    EXPECT_FALSE(matches("INBX_H_bob_*.822", "INBX_H_bobby_1_2.822"));
    // The first star can take "X" and the second "YbZ". Without the closing "c" in the next case
    // there is no match, because the pattern must cover the whole name.
    EXPECT_TRUE(matches("a*b*c", "aXbYbZc"));
    EXPECT_FALSE(matches("a*b*c", "aXbYbZ"));
    // A question mark stands for exactly one character, not for none.
    EXPECT_FALSE(matches("a?c", "ac"));
    EXPECT_FALSE(matches("abc", "ABC"));
}

// The checked form reports failure through its flag and hands the text back unchanged, so a caller
// can show the date as it came without disturbing the user.
TEST_F(StoreTest, CheckedDateNormalizeReportsUnreadableDatesWithoutABox) {
    const struct {
        const char* text;
        bool ok;
        const char* result;
    } cases[] = {
        {"Tue, 02 Jan 2024 10:00:00 +0000", true, "Tue, 02/01/2024 10:00:00"},
        {"2 Jan 2024 10:00:05 GMT", true, "Tue, 02/01/2024 10:00:05"},
        {"Tuesday, 2-Jan-24 10:00:00 GMT", false, nullptr},
        {"Tue 2 Jan 2024 10:00:00", false, nullptr},
        {"2 jan 2024 10:00", false, nullptr},
        {" ", false, nullptr},
    };
    for (const auto& c : cases) {
        // Starts with the opposite of the expected value, so the check fails if the function
        // leaves the flag untouched.
        bool ok = !c.ok;
        const QString shown = EMailDateNormalizeChecked(QLatin1String(c.text), ok);
        EXPECT_EQ(ok, c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(shown, QLatin1String(c.result)) << c.text;
            // The loud form is called for readable dates only; an unreadable one could raise a box
            // and spoil the checks at the end.
            EXPECT_EQ(shown, EMailDateNormalize(QLatin1String(c.text), true)) << c.text;
        } else {
            EXPECT_EQ(shown, QLatin1String(c.text)) << c.text;
        }
    }
    EXPECT_TRUE(boxes.shown().empty());
    EXPECT_TRUE(errorLog().isEmpty());
}

TEST_F(StoreTest, DirectDateReadingGivesWhatTheLoudNormalizeGives) {
    // Every form the direct reader takes, and forms next to them that it
    // leaves to the store's reader: both give what EMailDateNormalize gives.
    QStringList texts;
    for (const char* form : {"Tue, 02 Jan 2024 10:00:00 +0000", "2 Jan 2024 10:00:00 -0500", "02 Jan 2024 10:00",
                             "Tue, 2 Jan 2024 9:05:07 GMT", "Mon, 29 Feb 2021 10:00:00 +0000", "Tue, 02 Jan 2024 10:00:00 UT",
                             "Tue, 02 Jan 2024 10:00:00 +0000 (UTC)", "Sun, 31 Dec 1999 23:59:59 +0100",
                             "Tue, 02 Jan 24 10:00:00 +0000", "Wed, 03 Jan 2024 25:00:00 +0000", "Tue,  02 Jan 2024 10:00:00",
                             "Tue, 02 Jan 2024 10:00:00 +00", "Fri, 13 Dec 2024 10:00:00 EST", "x, 02 Jan 2024 10:00:00"})
        texts << QLatin1String(form);
    // A sweep of days, months and times.
    static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    // Each part of the date runs at its own pace, which also yields days that do not exist: i = 61
    // gives "Mon, 31 Feb 2011 13:01:07 +0200". The weekday is "Mon" throughout, so it often
    // contradicts the date.
    for (int i = 0; i < 400; ++i)
        texts << QStringLiteral("Mon, %1 %2 %3 %4:%5:%6 +0200")
                     .arg(1 + i % 31)
                     .arg(QLatin1String(kMonths[i % 12]))
                     .arg(1990 + i % 40)
                     .arg(i % 24, 2, 10, QLatin1Char('0'))
                     .arg(i % 60, 2, 10, QLatin1Char('0'))
                     .arg((i * 7) % 60, 2, 10, QLatin1Char('0'));
    // Supplies the answer for the boxes that the loud form shows for unreadable dates.
    boxes.answerWith({1});
    for (const QString& text : texts) {
        bool ok = false;
        const QString direct = EMailDateNormalizeChecked(text, ok);
        // Counted after the checked call and just before the loud one, so the difference comes
        // from the loud form alone.
        const size_t before = boxes.shown().size();
        const QString loud = EMailDateNormalize(text, true);
        // The loud form shows a box exactly when the date does not read.
        EXPECT_EQ(ok, boxes.shown().size() == before) << text.toStdString();
        // For a date that does not read, only the agreement on failure is checked, not the
        // returned text.
        if (ok) EXPECT_EQ(direct, loud) << text.toStdString();
    }
}

// The direct reader may decline a form by returning an invalid date; what it does read must equal
// the store's result.
TEST_F(StoreTest, ListDateReaderGivesWhatTheStoresReaderGives) {
    for (const char* text : {"02/01/2024 10:00", "2/1/2024 9:05:07", "31/12/1999 23:59:59", "29/02/2023 10:00",
                             "02/01/2024 10:00 ", "02/01/24 10:00", "02-01-2024 10:00", "02/01/2024", "02/01/2024 24:00",
                             "Tue, 02/01/2024 10:00", "02/01/2024 10:00:00:00"}) {
        const QDateTime direct = EMailListDateRead(QString::fromLatin1(text));
        if (direct.isValid()) EXPECT_EQ(direct, EMailDateRead(QLatin1String(text))) << text;
    }
    // The loop above would also pass if the reader declined everything, so the usual form is
    // required to read here. 29/02/2023 must fail because 2023 is not a leap year.
    EXPECT_TRUE(EMailListDateRead(QString::fromLatin1("02/01/2024 10:00")).isValid());
    EXPECT_FALSE(EMailListDateRead(QString::fromLatin1("29/02/2023 10:00")).isValid());
}

// Compares FormatDate with Qt's C locale for formats with and without leading zeros, with day and
// month names and with the twelve-hour clock.
TEST_F(StoreTest, DirectDateFormatsMatchTheLocaleFormats) {
    const QDateTime when(QDate(2024, 1, 2), QTime(9, 5, 7));
    for (const char* format : {"ddd, dd/MM/yyyy HH:mm", ":ss", "ddMMyyyyHHmmss", "yyyy/MM/dd HH:mm:ss", "yyyyMMdd HH:mm:ss",
                               "dd/MM/yyyy HH:mm:ss", "dd-MM-yyyy", "d/M/yy h:m", "dddd, MMMM yyyy", "hh:mm AP"})
        for (int day = 0; day < 7; ++day) {
            // Seven days in a row cover every weekday name, and each step adds 1 hour, 1 minute
            // and 11 seconds. The times run from 09:05:07 on the first day to 15:12:13 on the
            // last, so both halves of the day occur.
            const QDateTime at = when.addDays(day).addSecs(day * 3671);
            EXPECT_EQ(FormatDate(at, QLatin1String(format)), QLocale::c().toString(at, QLatin1String(format))) << format;
        }
}
