// Header text as people write it: the reader of encoded-words, the builder's
// words, and what a loaded message gives the windows.

#include "StoreFixture.h"

#include "MimeHeaderText.h"
#include "MimeMessage.h"
#include "mMailHeaders.h"

#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gmime/gmime.h>

using mMail::AttachmentsFolder;
using mMail::InboxFolder;

namespace {

QString u(const char* text) { return QString::fromUtf8(text); }

// toBase64 pads by default, so the word ends in "=" unless the byte count is a multiple of three:
// the single byte "x" becomes "eA==". The bytes are not checked, which lets a test put half a
// character into a word.
QByteArray b64Word(const QByteArray& bytes) { return "=?utf-8?B?" + bytes.toBase64() + "?="; }

// Each pair is a name, printed when a check fails, and the subject to build and read back. Both
// the header test and the whole-message test run over this same list.
std::vector<std::pair<std::string, QString>> subjects() { return testsupport::HeaderSubjects(); }

// Gives GMime's reading of a header value, as a second opinion that shares no code with our
// reader. GMime returns a newly allocated string, so it is copied into the QString before g_free.
// Calling g_mime_init again on later calls does no harm.
QString gmimeDecoded(const QByteArray& value) {
    g_mime_init();
    char* text = g_mime_utils_header_decode_text(nullptr, value.constData());
    const QString out = QString::fromUtf8(text);
    g_free(text);
    return out;
}

}  // namespace

// Each row holds raw header bytes and the text a reader should see. Rows that cannot be decoded
// (unknown charset, broken base64, a word without its end) must come back exactly as written, not
// empty or half decoded.
TEST(HeaderText, ReceivedHeadersReadAsACarefulReaderDoes) {
    const QByteArray hebrew = u("שלום עולם, זה נושא ארוך שנכתב במילים רבות ומרופדות").toUtf8();
    // The same subject in four padded base64 words, as many programs write it.
    QByteArray padded;
    // The step has no fixed size: the body sets n, and the loop then moves on by that many bytes.
    for (qsizetype at = 0, n = 0; at < hebrew.size(); at += n) {
        // 25 is one more than a multiple of three, so a full piece encodes with "==" at its end.
        // The last piece takes whatever is left.
        n = std::min<qsizetype>(25, hebrew.size() - at);
        // A byte of the form 10xxxxxx continues a character, so a cut before it would split a
        // letter. One step back is enough because no character in this text is longer than two
        // bytes. The size test comes first, since at + n would be past the end for the last piece.
        if (n < hebrew.size() - at && (static_cast<unsigned char>(hebrew.at(at + n)) & 0xC0) == 0x80) --n;
        // The line break and blank between words are folding, not text. A reader that kept them
        // would put blanks into the middle of the Hebrew.
        padded += (padded.isEmpty() ? "" : "\r\n ") + b64Word(hebrew.mid(at, n));
    }
    // The bytes are E2 82 AC. In the second row the words carry "x" E2 and 82 AC "y", neither of
    // which is valid UTF-8 alone, so the bytes of neighbouring words must be joined before they
    // are converted. In the third row the charsets differ and no join is possible: the UTF-8 word
    // stays as written, while the Latin-1 word still decodes and the blank between them goes.
    const QByteArray euro = u("€").toUtf8();  // three bytes, split across two words
    const struct {
        const char* name;
        QByteArray raw;
        QString shown;
    } cases[] = {
        {"padded words", padded, QString::fromUtf8(hebrew)},
        {"character split across words", "A " + b64Word("x" + euro.left(1)) + " " + b64Word(euro.mid(1) + "y") + " B",
         u("A x€y B")},
        {"split halves in another charset stay", b64Word(euro.left(2)) + " =?iso-8859-1?B?" + euro.mid(2).toBase64() + "?=",
         b64Word(euro.left(2)) + QString::fromLatin1(euro.mid(2))},
        {"Q words with underscores", "=?iso-8859-1?Q?Caf=E9_cr=E8me?= =?utf-8?q?_=C3=A0_vous?=", u("Café crème à vous")},
        {"blanks between encoded-words go, others stay", "Re:  =?utf-8?B?w6k=?=   =?utf-8?B?w6k=?=  end",
         u("Re:  éé  end")},
        {"unknown charset kept", "=?x-unknown?B?w6k=?= ok", u("=?x-unknown?B?w6k=?= ok")},
        {"broken base64 kept", "=?utf-8?B?w6k*?= ok", u("=?utf-8?B?w6k*?= ok")},
        {"not a word", "a =?utf-8?B?w6k ok", u("a =?utf-8?B?w6k ok")},
        {"folded over three lines with tabs", "a long\r\n\tsubject folded\r\n\tover three lines",
         u("a long subject folded over three lines")},
        {"raw UTF-8", u("Grüße aus Köln").toUtf8(), u("Grüße aus Köln")},
        {"raw Latin-1", QByteArray("Gr\xfc\xdf" "e"), u("Grüße")},
        {"language in the charset", "=?utf-8*he?B?" + u("ש").toUtf8().toBase64() + "?=", u("ש")},
        {"line break inside a word is a blank", "=?utf-8?Q?a=0Ab?=", u("a b")},
    };
    for (const auto& c : cases) EXPECT_EQ(MimeHeaderText::Decode(c.raw), c.shown) << c.name;
    // The store's readers hold bytes one character per byte.
    EXPECT_EQ(MimeHeaderText::DecodeText(QString::fromLatin1(padded)), QString::fromUtf8(hebrew));
}

// The expected entries have the form "name <address>", or the bare address where there is no name.
// A comma inside a quoted or encoded name must not split the entry: "Doe=2C_John" gives one
// mailbox, "Doe, John". Group names disappear and their members stay in order, so an empty group
// gives an empty list.
TEST(HeaderText, AddressFieldsGiveEachMailboxWithItsNameDecoded) {
    const struct {
        const char* name;
        QByteArray raw;
        QStringList entries;
    } cases[] = {
        {"encoded name with a comma", "=?utf-8?Q?Doe=2C_John?= <j@x.test>, b@x.test",
         {u("Doe, John <j@x.test>"), u("b@x.test")}},
        {"quoted name with a comma", "\"Lee, Ann\" <ann@x.test>,\r\n \"Bob\" <bob@x.test>",
         {u("Lee, Ann <ann@x.test>"), u("Bob <bob@x.test>")}},
        {"padded name in two words", b64Word(u("יוסי").toUtf8()) + " " + b64Word(u(" כהן").toUtf8()) + " <y@x.test>",
         {u("יוסי כהן <y@x.test>")}},
        {"group flattened", "Team: a@x.test, Ann <b@x.test>;, c@x.test", {u("a@x.test"), u("Ann <b@x.test>"), u("c@x.test")}},
        {"comment name", "c@x.test (Cy Ray)", {u("Cy Ray <c@x.test>")}},
        {"name with angle brackets loses them", "\"<Boss>\" <boss@x.test>", {u("Boss <boss@x.test>")}},
        {"empty group", "undisclosed-recipients:;", {}},
    };
    for (const auto& c : cases) EXPECT_EQ(MimeHeaderText::DecodeAddresses(c.raw), c.entries) << c.name;

    // The text ends in a comma and a blank with no address after them, as each round of the loop
    // adds its own separator.
    QByteArray many;
    for (int i = 0; i < 1500; ++i) many += "user" + QByteArray::number(i) + "@x.test, ";
    bool cut = false;
    // The second argument is the most entries to return, and the flag tells whether more were
    // there.
    const QStringList first = MimeHeaderText::DecodeAddresses(many, 1000, &cut);
    EXPECT_EQ(first.size(), 1000);
    // Counting starts at user0, so the thousandth entry is user999. This shows that the first
    // entries are kept, in order.
    EXPECT_EQ(first.last(), u("user999@x.test"));
    EXPECT_TRUE(cut);
    // Exactly as many addresses as the limit is not a cut. The flag is still true from the call
    // before, so this also checks that the reader writes false and does not leave the old value
    // standing.
    MimeHeaderText::DecodeAddresses("a@x.test, b@x.test", 2, &cut);
    EXPECT_FALSE(cut);
}

// Every word our builder writes is read whole by our reader and by GMime's
// (which joins adjacent words and stops at the first padding), and no word
// is longer than a header line allows.
TEST(HeaderText, BuiltSubjectsReadBackWholeByEveryReader) {
    // Captures the encoding letter and the payload. It matches lower-case "utf-8" and a capital B
    // or Q only, so if the builder's spelling changed, the length and padding checks below would
    // find no words and pass without testing anything.
    static const QRegularExpression word(QStringLiteral("=\\?utf-8\\?([BQ])\\?([^?]*)\\?="));
    for (const auto& [name, subject] : subjects()) {
        const QByteArray value = MimeHeaderText::EncodeText(subject);
        EXPECT_EQ(MimeHeaderText::Decode(value), subject) << name;
        EXPECT_EQ(gmimeDecoded(value), subject) << name;
        const QString text = QString::fromLatin1(value);
        QList<QRegularExpressionMatch> words;
        // Matches arrive in text order, so entries i and i + 1 of the list are also neighbours in
        // the header value.
        for (auto it = word.globalMatch(text); it.hasNext();) words << it.next();
        for (qsizetype i = 0; i < words.size(); ++i) {
            // The limit of 75 counts the whole word with its delimiters. "=?utf-8?B?" and "?="
            // take 12 characters, which leaves 63 for the payload; base64 comes in groups of four,
            // so at most 60 characters, or 45 bytes, fit.
            EXPECT_LE(words[i].capturedLength(0), 75) << name;
            // True when nothing but blanks stands between this word and the next. Plain text
            // between them ends the run, and then padding does no harm.
            const bool adjacentNext = i + 1 < words.size() &&
                                      text.mid(words[i].capturedEnd(0), words[i + 1].capturedStart(0) - words[i].capturedEnd(0)).trimmed().isEmpty();
            // Q words have no padding, and the last B word of a run may end in "=". A word with
            // another right after it must hold a multiple of three bytes: 45 bytes make 60
            // characters without padding, while 44 would end in "=".
            if (words[i].captured(1) == QLatin1String("B") && adjacentNext)
                EXPECT_FALSE(words[i].captured(2).endsWith(QLatin1Char('='))) << name << " word " << i;
        }
    }
    // Names as phrases: plain, specials quoted, others encoded.
    EXPECT_EQ(MimeHeaderText::EncodePhrase(u("Ann Lee")), QByteArray("Ann Lee"));
    // The comma forces quotes around the whole name, and the quotes that belong to the name are
    // escaped with a backslash.
    EXPECT_EQ(MimeHeaderText::EncodePhrase(u("Lee, \"Ann\"")), QByteArray("\"Lee, \\\"Ann\\\"\""));
    // An address is added because the phrase is read back as part of an address field. The 120
    // Hebrew letters are 240 bytes in UTF-8, too many for one 75-character word, so that name also
    // proves that a split name is joined without extra blanks.
    for (const QString& name : {u("יוסי כהן"), u("Doe, Jöhn"), QString(120, QChar(0x05D0))})
        EXPECT_EQ(MimeHeaderText::DecodeAddresses(MimeHeaderText::EncodePhrase(name) + " <a@x.test>"),
                  QStringList{name + u(" <a@x.test>")});
}

// Fixture for tests that need a message on disk. Raw bytes go in through load(), and the test then
// reads the results from the mime member.
class HeaderLoad : public StoreTest {
protected:
    // Writes the bytes to the same Inbox path on each call and loads them into the same object, so
    // a test can load several messages in a row and see whether anything is left over from the one
    // before. Overwrite is on so that an attachment written by an earlier load does not push a
    // later one to a numbered name.
    bool load(const QByteArray& message) {
        const QString path = InboxFolder + u("INBXbob16122026101502_1.822");
        write(path, message);
        mime.SetAttachmentDir(AttachmentsFolder);
        mime.SetOverwrite(true);
        return mime.Load(path);
    }
    MimeMessage mime;
};

// A message our builder writes reads back whole: its subject and names
// through GMime's reader (the subject field as written) and through our Load.
TEST_F(HeaderLoad, BuiltMessagesReadBackWhole) {
    const QString path = program.path() + u("/built.822");
    for (const auto& [name, subject] : subjects()) {
        // A fresh message for each subject, because Add on the recipient list and on the parts
        // would otherwise pile up from round to round.
        MimeMessage built;
        built.SetFrom(u("יוסי כהן <y@x.test>"));
        built.ToList().Add(u("Doe, Jöhn <j@x.test>"));
        built.ToList().Add(u("b@x.test"));
        built.SetSubject(subject);
        built.SubParts().Add().SetContentData(u("body"));
        ASSERT_TRUE(built.Encode(path)) << name;
        const QByteArray file = bytes(path);
        // "\r\nSubject:" is 10 bytes long, so this is the first byte after the colon. The leading
        // line break keeps the search from matching the word inside another line.
        const qsizetype at = file.indexOf("\r\nSubject:") + 10;
        qsizetype end = at;
        // Finds the end of the whole field, folded lines included. A line break followed by a
        // blank or a tab continues the field, so the search goes on from the next byte; any other
        // line break ends it. The test end > 0 stops the loop when no line break is left.
        do end = file.indexOf("\r\n", end + 1);
        while (end > 0 && (file.at(end + 2) == ' ' || file.at(end + 2) == '\t'));
        const QByteArray raw = file.mid(at, end - at);
        // GMime's text decoder is given one line, so the folds are taken out first. The trim
        // removes the blank that follows the colon.
        EXPECT_EQ(gmimeDecoded(MimeHeaderText::Unfold(raw)).trimmed(), subject) << name;
        // Splitting at "\n" leaves the "\r" on each line, so 79 here means 78 characters of header
        // text.
        for (const QByteArray& line : file.left(file.indexOf("\r\n\r\n")).split('\n'))
            EXPECT_LE(line.size(), 79) << name;
        ASSERT_TRUE(load(file)) << name;
        EXPECT_EQ(mime.Subject(), subject) << name;
        EXPECT_EQ(mime.From(), u("יוסי כהן <y@x.test>")) << name;
        EXPECT_EQ(mime.ToList().Items(), (QStringList{u("Doe, Jöhn <j@x.test>"), u("b@x.test")})) << name;
    }
}


// Long display names in the built message: Python's email package (the
// default policy, which keeps the blanks between two encoded-words of a name),
// GMime's address reader and our Load each read every name back exactly; no
// encoded-word is longer than 75 characters and no line longer than 998.
TEST_F(HeaderLoad, LongDisplayNamesReadBackExactlyByEveryReader) {
    // The names press on different places where a long name can be cut: text with many blanks,
    // letters followed by combining marks, names with no blank at all, ideographic blanks
    // (U+3000), and a mix of scripts with special characters and a four-byte emoji.
    const QString names[] = {
        u("عبد الرحمن بن محمد بن عبد الله الفلاني القحطاني الشهراني"),
        u("مَرْحَبًا بِكُمْ فِي الْعَالَمِ مَرْحَبًا بِكُمْ فِي الْعَالَمِ مَرْحَبًا"),
        u("株式会社山田太郎商事東京本社営業部第一課"),
        u("山田\u3000太郎\u3000株式会社東京本社営業部長代理補佐役"),
        u("Dr. Ahmed محمد عبد الله 田中太郎 (Tokyo) 😀 Müller-Lüdenscheidt"),
        u("Jean-François Éloïse de la Côte-d'Émeraude Müller-Lüdenscheidt"),
        QString(120, QChar(0x05D0)),
    };
    // Prints one line for each address: the name as hex, a blank, the address. With hex the output
    // does not depend on Python's output encoding, and blanks in a name cannot be mistaken for the
    // separator.
    static const char* script = R"(
import email, email.policy, sys
m = email.message_from_binary_file(open(sys.argv[1], 'rb'), policy=email.policy.default)
for field in ('From', 'To'):
    for a in m[field].addresses:
        print(a.display_name.encode('utf-8').hex(), a.addr_spec)
)";
    // Takes any charset and either case of the encoding letter, so a word in another spelling is
    // measured too.
    static const QRegularExpression word(QStringLiteral("=\\?[^?]+\\?[BbQq]\\?[^?]*\\?="));
    const QString path = program.path() + u("/named.822");
    for (const QString& name : names) {
        SCOPED_TRACE(name.toStdString());
        MimeMessage built;
        built.SetFrom(name + u(" <f@x.test>"));
        built.ToList().Add(name + u(" <t@x.test>"));
        built.ToList().Add(u("b@x.test"));
        built.SetSubject(u("s"));
        built.SubParts().Add().SetContentData(u("body"));
        ASSERT_TRUE(built.Encode(path));
        const QByteArray file = bytes(path);
        const QByteArray head = file.left(file.indexOf("\r\n\r\n"));
        // The "\r" is still on the line after the split, hence 999 for a limit of 998.
        for (const QByteArray& line : head.split('\n')) EXPECT_LE(line.size(), 999);
        for (auto it = word.globalMatch(QString::fromLatin1(head)); it.hasNext();) EXPECT_LE(it.next().capturedLength(0), 75);

        QProcess python;
        // The arguments are passed as a list without a shell, so the script and the path need no
        // quoting. After "-c" the path is sys.argv[1].
        python.start(u("/usr/bin/python3"), {u("-c"), QString::fromLatin1(script), path});
        // Also false when the interpreter could not be started or ran past 60 seconds. The exit
        // code means nothing before the process has ended, so the test stops here.
        ASSERT_TRUE(python.waitForFinished(60000));
        ASSERT_EQ(python.exitCode(), 0) << python.readAllStandardError().toStdString();
        QStringList read;
        for (const QByteArray& line : python.readAllStandardOutput().split('\n'))
            if (!line.isEmpty())
                read << QString::fromUtf8(QByteArray::fromHex(line.left(line.indexOf(' ')))) + u(" | ") +
                            QString::fromLatin1(line.mid(line.indexOf(' ') + 1));
        // Comparing the joined lines checks the number and order of the addresses as well as the
        // names, and a failure prints the header beside them.
        EXPECT_EQ(read.join(u("\n")).toStdString(),
                  QStringList({name + u(" | f@x.test"), name + u(" | t@x.test"), u(" | b@x.test")}).join(u("\n")).toStdString())
            << head.constData();

        // GMime's reader, from the From field as written.
        const qsizetype at = file.indexOf("\r\nFrom:") + 7;
        // "\r\nFrom:" is 7 bytes long, so the walk starts just after the colon and runs over
        // folded lines to the end of the field, as for the subject above.
        qsizetype end = at;
        do end = file.indexOf("\r\n", end + 1);
        while (end > 0 && (file.at(end + 2) == ' ' || file.at(end + 2) == '\t'));
        g_mime_init();
        // The caller owns the returned list and releases it below. The address and its name belong
        // to the list, so the name is copied into a QString before that.
        InternetAddressList* list = internet_address_list_parse(nullptr, MimeHeaderText::Unfold(file.mid(at, end - at)).constData());
        ASSERT_NE(list, nullptr);
        // A comma or other special character left bare in the name would make GMime see more than
        // one address here.
        ASSERT_EQ(internet_address_list_length(list), 1);
        EXPECT_EQ(QString::fromUtf8(internet_address_get_name(internet_address_list_get_address(list, 0))), name);
        g_object_unref(list);

        // Our reader shows a run of blanks of any kind as one blank.
        ASSERT_TRUE(load(file));
        // simplified() counts U+3000 as a blank too, so the name with two ideographic blanks is
        // expected back with two plain ones.
        EXPECT_EQ(mime.From(), name.simplified() + u(" <f@x.test>"));
        EXPECT_EQ(mime.ToList().Items(), (QStringList{name.simplified() + u(" <t@x.test>"), u("b@x.test")}));
    }
}

// The message is written by hand, not by our builder, so it can hold words that our builder would
// not write, such as padded ones side by side.
TEST_F(HeaderLoad, SubjectNamesAndAttachmentNamesAreDecodedAWordAtATime) {
    const QByteArray hebrew = u("נושא ארוך מאוד שנחתך לארבע מילים מרופדות בבסיס שישים וארבע").toUtf8();
    QByteArray subject;
    // The text is cut every 28 bytes without regard to letters. 28 is one over a multiple of
    // three, so each full word ends in "==", and the first cut falls inside a two-byte letter. The
    // subject therefore reads correctly only if the bytes of all words are joined before
    // conversion.
    for (qsizetype at = 0; at < hebrew.size(); at += 28) subject += "\r\n " + b64Word(hebrew.mid(at, 28));
    const QByteArray message = "From: =?utf-8?Q?Doe=2C_J=C3=B6hn?= <j@x.test>\r\nTo: " + b64Word(u("אנה").toUtf8()) +
                               " <ann@x.test>, bob@x.test\r\nSubject:" + subject +
                               "\r\nMIME-Version: 1.0\r\nContent-Type: multipart/mixed; boundary=b\r\n\r\n"
                               "--b\r\nContent-Type: text/plain\r\n\r\nbody\r\n"
                               "--b\r\nContent-Type: application/pdf; name=\"" + b64Word(u("דוח.pdf").toUtf8()) +
                               "\"\r\nContent-Disposition: attachment; filename=\"" +
                               b64Word(u("דוח שנתי").toUtf8()) + " " + b64Word(u(" 2024.pdf").toUtf8()) +
                               "\"\r\nContent-Transfer-Encoding: base64\r\n\r\nJVBERg==\r\n--b--\r\n";
    ASSERT_TRUE(load(message));
    EXPECT_EQ(mime.Subject(), QString::fromUtf8(hebrew));
    EXPECT_EQ(mime.From(), u("Doe, Jöhn <j@x.test>"));
    EXPECT_EQ(mime.ToList().Items(), (QStringList{u("אנה <ann@x.test>"), u("bob@x.test")}));
    // The test must stop if a part is missing, as Item counts from 1 and the next check reads the
    // second.
    ASSERT_EQ(mime.Parts().Count(), 2);
    // The two parts of the header name different files, and the one in Content-Disposition wins
    // over the name in Content-Type. The blank between its two words is dropped, while the blank
    // inside the second word stays before "2024".
    EXPECT_EQ(QFileInfo(mime.Parts().Item(2).ContentFile()).fileName(), u("דוח שנתי 2024.pdf"));
}

// The cap holds for the To list without starving Cc: its single address is still read after To has
// filled up.
TEST_F(HeaderLoad, HugeAddressFieldsAreReadUpToTheBound) {
    QByteArray to;
    // One address a line, with the separator put in front of each but the first, so the field does
    // not end in a comma.
    for (int i = 0; i < 5000; ++i) to += (i ? ",\r\n " : "") + QByteArray("u") + QByteArray::number(i) + "@x.test";
    ASSERT_TRUE(load("From: a@x.test\r\nTo: " + to + "\r\nCc: c@x.test\r\nSubject: s\r\n\r\nbody\r\n"));
    EXPECT_EQ(mime.ToList().Count(), MimeMessage::kMaxAddresses);
    EXPECT_EQ(mime.CcList().Items(), QStringList{u("c@x.test")});
    EXPECT_TRUE(mime.AddressesCut());
    // The same object loads a small message next, which shows that the flag is cleared by a new
    // load.
    ASSERT_TRUE(load("From: a@x.test\r\nTo: b@x.test\r\nSubject: s\r\n\r\nbody\r\n"));
    EXPECT_FALSE(mime.AddressesCut());
}

// A type that cannot be read is plain text; an inline text part with a file
// name is the body when the message has no other text.
TEST_F(HeaderLoad, BodiesACarefulReaderShows) {
    // In a multipart message the line break before a boundary belongs to the boundary. That is why
    // the same text is "hello\r\n" as a whole message but "hello" as a part.
    const struct {
        const char* name;
        QByteArray message;
        QString body;       // the text parts' text joined
        int files;          // parts written as files
    } cases[] = {
        {"type without subtype", "Subject: s\r\nContent-Type: text\r\n\r\nhello\r\n", u("hello\r\n"), 0},
        {"unparsable type", "Subject: s\r\nContent-Type: ;;garbage\r\n\r\nhello\r\n", u("hello\r\n"), 0},
        {"part typed text without subtype",
         "Subject: s\r\nContent-Type: multipart/mixed; boundary=b\r\n\r\n--b\r\nContent-Type: text\r\n\r\nhello\r\n--b--\r\n",
         u("hello"), 0},
        {"only inline named text parts",
         "Subject: s\r\nContent-Type: multipart/mixed; boundary=b\r\n\r\n"
         "--b\r\nContent-Type: text/plain; name=\"a.txt\"\r\nContent-Disposition: inline; filename=\"a.txt\"\r\n\r\nfirst\r\n"
         "--b\r\nContent-Type: text/plain; name=\"b.txt\"\r\nContent-Disposition: inline; filename=\"b.txt\"\r\n\r\nsecond\r\n--b--\r\n",
         u("first"), 1},
        {"named inline text beside a body stays a file",
         "Subject: s\r\nContent-Type: multipart/mixed; boundary=b\r\n\r\n"
         "--b\r\nContent-Type: text/plain\r\n\r\nbody\r\n"
         "--b\r\nContent-Type: text/plain\r\nContent-Disposition: inline; filename=\"b.txt\"\r\n\r\nsecond\r\n--b--\r\n",
         u("body"), 1},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(load(c.message)) << c.name;
        // A message without parts keeps its text and file on the message itself, one with parts
        // keeps them on the parts. Adding up both lets one check serve both shapes.
        QString body = mime.ContentData();
        int files = mime.ContentFile().isEmpty() ? 0 : 1;
        for (const MimePart& part : mime.Parts()) {
            body += part.ContentData();
            if (!part.ContentFile().isEmpty()) ++files;
        }
        EXPECT_EQ(body, c.body) << c.name;
        EXPECT_EQ(files, c.files) << c.name;
    }
}

// Checks the text given to the windows: it is decoded, and it is cut at kShownHeaderChars
// characters however long the field was.
TEST(HeaderText, ShownTextIsDecodedAndBounded) {
    using mMail::EMailHeaderTextShown;
    EXPECT_EQ(EMailHeaderTextShown(QStringLiteral("=?utf-8?B?w6k=?= x")), u("é x"));
    // A lone blank comes back as it is, neither trimmed nor emptied.
    EXPECT_EQ(EMailHeaderTextShown(QStringLiteral(" ")), QStringLiteral(" "));
    const QString huge = QString(10'000'000, QLatin1Char('a'));
    const QString shown = EMailHeaderTextShown(huge);
    // The extra character is the ellipsis (U+2026) that marks the cut.
    EXPECT_EQ(shown.size(), mMail::kShownHeaderChars + 1);
    EXPECT_EQ(shown.back(), QChar(0x2026));
    // Never cut inside a 4-byte character.
    const QString emoji = EMailHeaderTextShown(QString::fromLatin1(QByteArray(3999, 'a') + u("😀😀").toUtf8()));
    // The input holds one character per byte, so an emoji goes in as four characters and becomes a
    // surrogate pair when decoded. The place before the ellipsis is size - 2; a high surrogate
    // there would be half an emoji.
    EXPECT_FALSE(emoji.at(emoji.size() - 2).isHighSurrogate());
}
