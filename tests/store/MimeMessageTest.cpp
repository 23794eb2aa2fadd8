/*
 * Loads raw messages from disk and checks what the parser makes of them: text in memory,
 * attachments as files in one folder, and progress signals. Small helpers assemble the messages
 * from a header block, parts and boundaries. The fixture writes the result to the Inbox and loads
 * it into a shared MimeMessage. A message without parts holds its content itself, while a
 * multipart one lists its leaves from 1 in the order they appear. File names taken from headers
 * are cleaned and made unique before anything is written.
 */
#include "StoreFixture.h"

#include "MimeMessage.h"

#include <QDir>
#include <QDirIterator>
#include <QTemporaryDir>

using mMail::AttachmentsFolder;
using mMail::InboxFolder;

namespace {

QString s(const char* text) { return QString::fromUtf8(text); }

const QByteArray kPdf = QByteArray("%PDF-1.4\n\x00\x01\x02\xff binary\n%%EOF\n", 30);

// Breaks the base64 text into lines of 76 characters, the longest that MIME allows. Each line ends
// in a line break, the last one too, and empty data gives empty text.
QByteArray base64Lines(const QByteArray& data) {
    QByteArray out;
    const QByteArray b64 = data.toBase64();
    for (qsizetype i = 0; i < b64.size(); i += 76) out += b64.mid(i, 76) + "\r\n";
    return out;
}

// Ends after the last field without the blank line that closes a header, so a caller can add more
// fields and must then add "\r\n" itself. An empty type leaves the Content-Type field out.
QByteArray head(const QByteArray& contentType) {
    return "From: Ann <ann@example.org>\r\nTo: bob@example.org\r\nSubject: test\r\n"
           "Date: Wed, 16 Dec 2026 10:15:02 +0100\r\nMIME-Version: 1.0\r\n" +
           (contentType.isEmpty() ? QByteArray() : "Content-Type: " + contentType + "\r\n");
}

// The parameters follow the semicolon directly, so the caller supplies the blank or the folded
// line break in front of them.
QByteArray attachment(const QByteArray& type, const QByteArray& nameParams, const QByteArray& data) {
    return "Content-Type: " + type + "\r\nContent-Disposition: attachment;" + nameParams +
           "\r\nContent-Transfer-Encoding: base64\r\n\r\n" + base64Lines(data);
}

// Each part brings its own fields and blank line. The line break added after it belongs to the
// next boundary, so a part "see attached" reads back without one. The sentence before the first
// boundary is a preamble and must not turn up as a part.
QByteArray mixed(const QList<QByteArray>& parts, const QByteArray& boundary = "b1") {
    QByteArray out = head("multipart/mixed; boundary=\"" + boundary + "\"") + "\r\nThis is a multi-part message.\r\n";
    for (const QByteArray& p : parts) out += "--" + boundary + "\r\n" + p + "\r\n";
    return out + "--" + boundary + "--\r\n";
}

}  // namespace

// Fixture that gives each test its own message object and a way to see which files a load has left
// in the attachments folder.
class MimeTest : public StoreTest {
protected:
    // Each call replaces the same Inbox file and loads it with Overwrite on. Tests that need other
    // settings or must look at the disk before the load call mime.Load themselves.
    bool load(const QByteArray& message) {
        const QString path = InboxFolder + s("INBXbob16122026101502_1.822");
        write(path, message);
        mime.SetAttachmentDir(AttachmentsFolder);
        mime.SetOverwrite(true);
        return mime.Load(path);
    }
    // Hidden and system entries are listed too, so a file whose name starts with a dot, or a
    // broken link, cannot go unnoticed.
    QStringList attachments() const { return QDir(AttachmentsFolder).entryList(QDir::Files | QDir::Hidden | QDir::System); }
    MimeMessage mime;
};

TEST_F(MimeTest, PlainMessageIsOneTextPart) {
    ASSERT_TRUE(load(head("") + "\r\nHello\r\nsecond line\r\n"));
    EXPECT_EQ(mime.Parts().Count(), 0);
    // Entry 0 is the type, which defaults to text/plain as the message has no Content-Type.
    // Parameters would follow from 1, and an index past the end gives an empty string.
    EXPECT_EQ(mime.ContentTypeList(0), s("text/plain"));
    EXPECT_EQ(mime.ContentTypeList(1), QString());
    EXPECT_EQ(mime.ContentData(), s("Hello\r\nsecond line\r\n"));
    EXPECT_TRUE(attachments().isEmpty());
}

TEST_F(MimeTest, HtmlOnlyMessageDecodesItsCharset) {
    ASSERT_TRUE(load(head("text/html; charset=iso-8859-2") +
                     "Content-Transfer-Encoding: quoted-printable\r\n\r\n<HTML><body>=B1 caf=E9</body></HTML>\r\n"));
    EXPECT_EQ(mime.Parts().Count(), 0);
    // An entry can be asked for by the start of its text as well as by number.
    EXPECT_EQ(mime.ContentTypeList(s("text")), s("text/html"));
    EXPECT_EQ(mime.ContentTypeList(1), s("charset=\"iso-8859-2\""));
    // In iso-8859-2 the byte B1 is U+0105, where Latin-1 would give a plus-minus sign, so this
    // fails if the charset is ignored.
    EXPECT_EQ(mime.ContentData(), s("<HTML><body>\u0105 caf\u00e9</body></HTML>\r\n"));
    EXPECT_TRUE(attachments().isEmpty());
}

// Neither version is preferred by the loader: both come back as parts, and choosing one is left to
// the caller.
TEST_F(MimeTest, AlternativeListsBothTextParts) {
    const QByteArray message = head("multipart/alternative; boundary=\"alt\"") +
                               "\r\n--alt\r\nContent-Type: text/plain; charset=utf-8\r\n\r\nplain \xc3\xa9\r\n"
                               "--alt\r\nContent-Type: text/html\r\n\r\n<p>html</p>\r\n--alt--\r\n";
    ASSERT_TRUE(load(message));
    ASSERT_EQ(mime.Parts().Count(), 2);
    EXPECT_EQ(mime.Parts().Item(1).ContentData(), s("plain \u00e9"));
    EXPECT_EQ(mime.Parts().Item(2).ContentData(), s("<p>html</p>"));
    EXPECT_EQ(mime.Parts().Item(2).ContentType(), s("text/html"));
    EXPECT_TRUE(mime.Parts().Item(1).ContentFile().isEmpty());
    EXPECT_EQ(mime.ContentTypeList(0), s("multipart/alternative"));
}

TEST_F(MimeTest, MixedWithPdfWritesTheFileByteExact) {
    ASSERT_TRUE(load(mixed({"Content-Type: text/plain\r\n\r\nsee attached", attachment("application/pdf", " filename=\"report.pdf\"", kPdf)})));
    ASSERT_EQ(mime.Parts().Count(), 2);
    EXPECT_EQ(mime.Parts().Item(1).ContentData(), s("see attached"));
    const MimePart& pdf = mime.Parts().Item(2);
    EXPECT_TRUE(pdf.ContentData().isEmpty());
    EXPECT_EQ(pdf.ContentFile(), AttachmentsFolder + s("report.pdf"));
    EXPECT_EQ(bytes(pdf.ContentFile()), kPdf);
    EXPECT_EQ(attachments(), QStringList{s("report.pdf")});
    // The path is also entered in the list of extracted files, which is kept apart from the
    // message.
    EXPECT_TRUE(FileSystemAccess::ExtractedFiles().contains(pdf.ContentFile()));
}

// The inner multipart is not counted itself; its two leaves take its place. That gives four parts:
// two texts, the image and the PDF.
TEST_F(MimeTest, NestedMultipartsGiveTheirLeavesInOrder) {
    const QByteArray alternative = "Content-Type: multipart/alternative; boundary=\"inner\"\r\n\r\n"
                                   "--inner\r\nContent-Type: text/plain\r\n\r\none\r\n"
                                   "--inner\r\nContent-Type: text/html\r\n\r\n<b>two</b>\r\n--inner--";
    const QByteArray image = "Content-Type: image/png\r\nContent-Transfer-Encoding: base64\r\n\r\n" + base64Lines("PNGDATA");
    ASSERT_TRUE(load(mixed({alternative, image, attachment("application/pdf", " filename=\"r.pdf\"", kPdf)})));
    ASSERT_EQ(mime.Parts().Count(), 4);
    EXPECT_EQ(mime.Parts().Item(1).ContentData(), s("one"));
    EXPECT_EQ(mime.Parts().Item(2).ContentData(), s("<b>two</b>"));
    // A part without a name gets one from its type.
    EXPECT_EQ(QFileInfo(mime.Parts().Item(3).ContentFile()).fileName(), s("Part1.png"));
    EXPECT_EQ(bytes(mime.Parts().Item(3).ContentFile()), QByteArray("PNGDATA"));
    EXPECT_EQ(QFileInfo(mime.Parts().Item(4).ContentFile()).fileName(), s("r.pdf"));
}

// The percent codes are UTF-8 bytes under RFC 2231: E2 82 AC is the euro sign and 20 a blank. The
// parameter starts on a folded line, so unfolding is covered as well.
TEST_F(MimeTest, Rfc2231NameIsDecoded) {
    ASSERT_TRUE(load(mixed({"Content-Type: text/plain\r\n\r\nx",
                            attachment("application/pdf", "\r\n filename*=UTF-8''%E2%82%AC%20rates.pdf", kPdf)})));
    ASSERT_EQ(mime.Parts().Count(), 2);
    EXPECT_EQ(mime.Parts().Item(2).ContentFile(), AttachmentsFolder + s("\u20ac rates.pdf"));
    EXPECT_EQ(bytes(AttachmentsFolder + s("\u20ac rates.pdf")), kPdf);
}

TEST_F(MimeTest, SinglePartAttachmentIsNamedInTheContentTypeList) {
    ASSERT_TRUE(load(head("application/pdf; x-mac-type=\"PDF \"; name=\"a;b.pdf\"") +
                     "Content-Disposition: attachment\r\nContent-Transfer-Encoding: base64\r\n\r\n" + base64Lines(kPdf)));
    EXPECT_EQ(mime.Parts().Count(), 0);
    // The name comes first in the list although the header gives it second. Its semicolon has
    // become an underscore, and the file on disk has the same cleaned name.
    EXPECT_EQ(mime.ContentTypeList(1), s("name=\"a_b.pdf\""));
    EXPECT_EQ(mime.ContentTypeList(2), s("x-mac-type=\"PDF \""));
    EXPECT_TRUE(mime.ContentData().isEmpty());
    EXPECT_EQ(bytes(AttachmentsFolder + s("a_b.pdf")), kPdf);
}

// Separators, dot names and control characters in a file name must not lead out of the folder, and
// each part must still be written under some name.
TEST_F(MimeTest, HostileNamesStayInsideTheAttachmentsFolder) {
    const QByteArray names[] = {"../../x", "/etc/x", "a\\\\b", "..", ".", "evil\x01name", "../Inbox/INBXbob.822",
                                "=?UTF-8?B?Li4vLi4veQ==?="};
    QList<QByteArray> parts{"Content-Type: text/plain\r\n\r\nbody"};
    for (const QByteArray& n : names) parts << attachment("application/octet-stream", " filename=\"" + n + "\"", "data:" + n);
    const QString path = InboxFolder + s("INBXbob16122026101502_1.822");
    // Written here and not through load(), because the list of files has to be taken after the
    // message is on disk but before it is parsed. Otherwise the message itself would count as a
    // new file.
    write(path, mixed(parts));
    const QStringList before = files();
    mime.SetAttachmentDir(AttachmentsFolder);
    mime.SetOverwrite(true);
    ASSERT_TRUE(mime.Load(path));
    ASSERT_EQ(mime.Parts().Count(), 1 + static_cast<int>(std::size(names)));
    // Part 1 is the body text, so the attachments start at 2.
    for (int i = 2; i <= mime.Parts().Count(); ++i) {
        const QString file = mime.Parts().Item(i).ContentFile();
        ASSERT_FALSE(file.isEmpty()) << i;
        // AttachmentsFolder ends in a slash and absolutePath does not, hence the added one.
        EXPECT_EQ(QFileInfo(file).absolutePath() + QLatin1Char('/'), AttachmentsFolder) << file.toStdString();
    }
    // Nothing appeared anywhere but in the attachments folder.
    QStringList added = files();
    for (const QString& f : before) added.removeAll(f);
    // "Attachments/" is 12 characters long. No slash may follow it, which rules out subfolders as
    // well as places outside.
    for (const QString& f : added)
        EXPECT_TRUE(f.startsWith(s("Attachments/")) && !f.mid(12).contains(QLatin1Char('/'))) << f.toStdString();
    // One new file for each name: no part was dropped and none overwrote another.
    EXPECT_EQ(added.size(), static_cast<int>(std::size(names)));
    EXPECT_TRUE(attachments().contains(s(".._.._x")));
    EXPECT_TRUE(attachments().contains(s("_etc_x")));
    EXPECT_TRUE(attachments().contains(s("a_b")));
    EXPECT_TRUE(attachments().contains(s("evil_name")));
    EXPECT_TRUE(attachments().contains(s("_")));
}

TEST_F(MimeTest, NamesWithNulsDirectionMarksOrOnlyBlanks) {
    // %00 is a NUL only in the RFC 2231 form and then becomes "_"; in a plain filename it is
    // ordinary text and stays. The second row joins its two pieces to the same name as the first,
    // so it gets " (2)". Direction marks become "_" too, which is why a blank followed by such a
    // mark still counts as a name, while blanks alone are replaced by a numbered one.
    const struct {
        const char* params;
        const char16_t* file;
    } cases[] = {
        {" filename*=utf-8''a%00b.txt", u"a_b.txt"},
        {" filename*0*=utf-8''a%00; filename*1=b.txt", u"a_b (2).txt"},  // the same name again
        {" filename=\"a%00b.txt\"", u"a%00b.txt"},
        {" filename*=utf-8''inv%E2%80%AEfdp.exe", u"inv_fdp.exe"},
        {" filename=\"   \"", u"Part1.bin"},
        {" filename*=utf-8''%C2%A0%E2%80%8F", u"\u00A0_"},
        {" filename*=utf-8''%C2%A0%E3%80%80", u"Part2.bin"},
    };
    QList<QByteArray> parts{"Content-Type: text/plain\r\n\r\nbody"};
    // The parameters serve as the content too, so the check on the bytes shows that each file came
    // from its own part.
    for (const auto& c : cases) parts << attachment("application/octet-stream", c.params, c.params);
    ASSERT_TRUE(load(mixed(parts)));
    ASSERT_EQ(mime.Parts().Count(), 1 + static_cast<int>(std::size(cases)));
    for (int i = 0; i < static_cast<int>(std::size(cases)); ++i) {
        const QString file = AttachmentsFolder + QString::fromUtf16(cases[i].file);
        EXPECT_EQ(mime.Parts().Item(i + 2).ContentFile().toStdString(), file.toStdString()) << cases[i].params;
        EXPECT_EQ(bytes(file), QByteArray(cases[i].params)) << cases[i].params;
    }
}

// A quoted name holding a raw NUL byte is read whole, in either header.
TEST_F(MimeTest, QuotedNamesWithARawNulAreReadWhole) {
    // The length is given because a QByteArray made from "\0" alone would stop at the NUL and be
    // empty.
    const QByteArray nul("\0", 1);
    // The NUL stands in Content-Disposition in the second part and in the name of Content-Type in
    // the third. In the fourth it comes before a fold, so reading must go on past both the NUL and
    // the line break.
    ASSERT_TRUE(load(mixed({"Content-Type: text/plain\r\n\r\nbody",
                            "Content-Type: application/octet-stream\r\nContent-Disposition: attachment; filename=\"a" +
                                nul + "b.txt\"\r\n\r\none",
                            "Content-Type: application/octet-stream; name=\"c" + nul + "d.txt\"\r\n\r\ntwo",
                            "Content-Type: application/octet-stream\r\nContent-Disposition: attachment;\r\n filename=\"" +
                                nul + "e\r\n f.txt\"\r\n\r\nthree"})));
    ASSERT_EQ(mime.Parts().Count(), 4);
    EXPECT_EQ(mime.Parts().Item(2).ContentFile(), AttachmentsFolder + s("a_b.txt"));
    EXPECT_EQ(mime.Parts().Item(3).ContentFile(), AttachmentsFolder + s("c_d.txt"));
    EXPECT_EQ(bytes(AttachmentsFolder + s("a_b.txt")), QByteArray("one"));
    EXPECT_EQ(bytes(AttachmentsFolder + s("c_d.txt")), QByteArray("two"));
    // A folded value is read to its last line.
    EXPECT_TRUE(QFileInfo(mime.Parts().Item(4).ContentFile()).fileName().endsWith(s("f.txt")))
        << mime.Parts().Item(4).ContentFile().toStdString();
}

TEST_F(MimeTest, ExistingFilesAndLinksInTheFolder) {
    // A folder apart from the store for the target of the link; QTemporaryDir removes it when the
    // test ends.
    QTemporaryDir outside;
    const QString target = outside.filePath(s("precious"));
    write(target, "keep me");
    ASSERT_TRUE(QFile::link(target, AttachmentsFolder + s("report.pdf")));
    const QByteArray message = mixed({attachment("application/pdf", " filename=\"report.pdf\"", kPdf),
                                      attachment("application/pdf", " filename=\"report.pdf\"", "second")});
    // Overwrite replaces the link itself, never what it points at; a second
    // part of the same name gets a name of its own.
    ASSERT_TRUE(load(message));
    // Opening the existing path for writing would follow the link and change this file, so the
    // link has to be removed first.
    EXPECT_EQ(bytes(target), QByteArray("keep me"));
    EXPECT_FALSE(QFileInfo(AttachmentsFolder + s("report.pdf")).isSymLink());
    EXPECT_EQ(bytes(AttachmentsFolder + s("report.pdf")), kPdf);
    EXPECT_EQ(bytes(AttachmentsFolder + s("report (2).pdf")), QByteArray("second"));
    // Without Overwrite the files already there stay.
    mime.SetOverwrite(false);
    // Loads the file that load() wrote, but not through load(), which would turn Overwrite on
    // again. "report.pdf" and "report (2).pdf" are taken by now, so the same two parts become (3)
    // and (4).
    ASSERT_TRUE(mime.Load(InboxFolder + s("INBXbob16122026101502_1.822")));
    EXPECT_EQ(mime.Parts().Item(1).ContentFile(), AttachmentsFolder + s("report (3).pdf"));
    EXPECT_EQ(mime.Parts().Item(2).ContentFile(), AttachmentsFolder + s("report (4).pdf"));
    EXPECT_EQ(bytes(AttachmentsFolder + s("report.pdf")), kPdf);
}

TEST_F(MimeTest, StoredHeaderFilesLoadWithoutWritingFiles) {
    QByteArray text = head("application/pdf; name=\"x.pdf\"") + "\r\nSize: 1234";
    // Four bytes stand before the header text: 08 00 and then the length, low byte first. The high
    // byte is fixed at zero, so the text must stay under 256 bytes.
    QByteArray header("\x08\x00", 2);
    header.append(static_cast<char>(text.size())).append('\0').append(text);
    const QString path = InboxFolder + s("INBX_H_bob_16122026101502_1.822");
    write(path, header);
    mime.SetAttachmentDir(AttachmentsFolder);
    EXPECT_TRUE(mime.Load(path));
    EXPECT_EQ(mime.ContentTypeList(0), s("application/pdf"));
    // The Outbox header: cut after its first Content-Type line, no boundary.
    write(path, QByteArray("\x08\x00\x30\x00", 4) + head("multipart/mixed;"));
    EXPECT_TRUE(mime.Load(path));
    // Without a boundary the multipart cannot be split. The load still succeeds, with the type
    // known and no parts.
    EXPECT_EQ(mime.Parts().Count(), 0);
    EXPECT_TRUE(attachments().isEmpty());
}

// A missing file, an empty one, a prefix with no text behind it and text without any header field
// all make Load return false.
TEST_F(MimeTest, WhatIsNoMessageDoesNotLoad) {
    mime.SetAttachmentDir(AttachmentsFolder);
    EXPECT_FALSE(mime.Load(InboxFolder + s("missing.822")));
    write(InboxFolder + s("empty.822"), "");
    EXPECT_FALSE(mime.Load(InboxFolder + s("empty.822")));
    write(InboxFolder + s("prefix.822"), QByteArray("\x08\x00\x00\x00", 4));
    EXPECT_FALSE(mime.Load(InboxFolder + s("prefix.822")));
    write(InboxFolder + s("text.822"), "just some words\r\nand more\r\n");
    EXPECT_FALSE(mime.Load(InboxFolder + s("text.822")));
    // A failed load forgets the message before it.
    ASSERT_TRUE(load(head("") + "\r\nHello"));
    EXPECT_FALSE(mime.Load(InboxFolder + s("missing.822")));
    // The text and the type list are those of the good message just loaded, so both must be
    // cleared even though the new file could not be opened.
    EXPECT_TRUE(mime.ContentData().isEmpty());
    EXPECT_TRUE(mime.ContentTypeList(0).isEmpty());
}

// Each signal carries a percentage, a status and a part number. Two parts give 50 and 100 with
// status 0, then a closing signal with status 1 and part 0.
TEST_F(MimeTest, ProgressIsReportedPerPart) {
    std::vector<std::array<int, 3>> seen;
    QObject::connect(&mime, &MimeMessage::OnProgress, [&](int percent, int status, int part) { seen.push_back({percent, status, part}); });
    ASSERT_TRUE(load(mixed({"Content-Type: text/plain\r\n\r\na", attachment("application/pdf", " filename=\"r.pdf\"", kPdf)})));
    const std::vector<std::array<int, 3>> expected{{50, 0, 1}, {100, 0, 2}, {100, 1, 0}};
    EXPECT_EQ(seen, expected);
}

// A large message reports its load as it goes: rising shares a few percent
// apart, never one a byte, and the parts and the end after the read.
TEST_F(MimeTest, ALargeMessageReportsItsLoadEveryFewPercent) {
    std::vector<std::array<int, 3>> seen;
    QObject::connect(&mime, &MimeMessage::OnProgress, [&](int percent, int status, int part) { seen.push_back({percent, status, part}); });
    // The body is grown past 5 MB so that reading it takes long enough to be reported by itself;
    // the small message above gave signals for its parts alone.
    QByteArray body;
    while (body.size() < 5 * 1024 * 1024) body += "A line of a long message body, seventy-odd characters long......\r\n";
    ASSERT_TRUE(load(mixed({"Content-Type: text/plain\r\n\r\n" + body, attachment("application/pdf", " filename=\"r.pdf\"", kPdf)})));
    // The bounds allow for changes in step size while still catching a load that is silent or one
    // that signals far too often.
    ASSERT_GE(seen.size(), 20u);
    EXPECT_LE(seen.size(), 60u);
    for (size_t i = 1; i < seen.size(); ++i) {
        EXPECT_GE(seen[i][0], seen[i - 1][0]) << i;
        // This also covers the step from the last reading signal to the first part, so the display
        // never jumps by more than 5 percent.
        EXPECT_LE(seen[i][0] - seen[i - 1][0], 5) << i;
    }
    EXPECT_GT(seen.front()[0], 0);
    EXPECT_LT(seen.front()[0], 10);
    // The read has used up most of the range, so each of the two parts now moves it by 5 percent,
    // where the small message moved by 50.
    const std::array<int, 3> parts1{95, 0, 1}, parts2{100, 0, 2}, end{100, 1, 0};
    ASSERT_GE(seen.size(), 3u);
    EXPECT_EQ(seen[seen.size() - 3], parts1);
    EXPECT_EQ(seen[seen.size() - 2], parts2);
    EXPECT_EQ(seen.back(), end);
}
