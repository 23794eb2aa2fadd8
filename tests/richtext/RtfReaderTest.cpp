// The reader on hand-written RTF: what we write, and what other writers send.

#include "Rtf.h"

#include <QStringList>

#include <gtest/gtest.h>

namespace {

// Paragraphs are joined with \r\n, with none after the last one. A paragraph without runs gives an
// empty line, so content with one empty paragraph looks the same here as content with none; tests
// that care compare paragraphs.size() too.
QString PlainText(const Rtf::Content& c) {
    QStringList lines;
    for (const auto& p : c.paragraphs) {
        QString line;
        for (const auto& r : p.runs) line += r.text;
        lines << line;
    }
    return lines.join(QLatin1String("\r\n"));
}

// The QByteArray is built from a C string and so ends at the first zero byte. Input that holds
// such a byte has to be given a length and passed to Rtf::Read directly.
QString Read(const char* rtf) {
    return PlainText(Rtf::Read(QByteArray(rtf)));
}

// The properties of the run that holds a piece of text.
Rtf::CharProps PropsOf(const Rtf::Content& c, const QString& piece) {
    // The first run in document order wins, so a piece that also occurs in an earlier run gives
    // the properties of that run. A piece split over two runs is not found.
    for (const auto& p : c.paragraphs)
        for (const auto& r : p.runs)
            if (r.text.contains(piece)) return r.props;
    // ADD_FAILURE rather than an ASSERT macro, as those return without a value and this function
    // has to return one. The test goes on with default properties, so later expectations may fail
    // as well.
    ADD_FAILURE() << "no run holds " << piece.toStdString();
    return {};
}

}  // namespace

// In the first input \f0 names no charset, so the bytes fall back to the document's page 1255.
TEST(RtfReader, DecodesEscapedBytesByTheCodePageOfTheDocumentAndTheFont) {
    // Hebrew in code page 1255, from the document's \ansicpg and from a font's \fcharset.
    EXPECT_EQ(Read("{\\rtf1\\ansi\\ansicpg1255\\deff0{\\fonttbl{\\f0\\fnil David;}}\\f0 \\'f9\\'ec\\'e5\\'ed world}"),
              QString::fromUtf8("שלום world"));
    // The page has to change with the font in the middle of the text: byte E9 would be a Hebrew
    // letter under \f1, but after \f0 it is é from the document's page 1252.
    EXPECT_EQ(Read("{\\rtf1\\ansi\\ansicpg1252{\\fonttbl{\\f0 Arial;}{\\f1\\fcharset177 Arial;}}\\f1\\'f9\\'ec\\'e5\\'ed\\f0 \\'e9}"),
              QString::fromUtf8("שלוםé"));
    // Cyrillic, Greek, Thai and a double-byte Japanese page; a trail byte may be a plain character.
    EXPECT_EQ(Read("{\\rtf1{\\fonttbl{\\f0\\fcharset204 X;}}\\f0\\'cf\\'f0\\'e8\\'e2\\'e5\\'f2}"), QString::fromUtf8("Привет"));
    // There is no font table here, so the page comes from \ansicpg alone. The blank after the
    // number ends the control word and is not text.
    EXPECT_EQ(Read("{\\rtf1\\ansicpg1253 \\'e1\\'e2}"), QString::fromUtf8("αβ"));
    EXPECT_EQ(Read("{\\rtf1\\ansicpg874 \\'a1}"), QString::fromUtf8("ก"));
    // The last character is the pair 90 6C, and 6C is written as a plain "l". The reader therefore
    // has to hold a lead byte from an escape until the next character, however that one is
    // written.
    EXPECT_EQ(Read("{\\rtf1{\\fonttbl{\\f0\\fcharset128 MS Mincho;}}\\f0\\'82\\'a0\\'82\\'a2\\'93\\'fa\\'90l}"),
              QString::fromUtf8("あい日人"));
    // Raw 8-bit bytes read like escaped ones; an unknown code page reads as 1252.
    EXPECT_EQ(Read("{\\rtf1\\ansi\\ansicpg1252 caf\xe9 \x93q\x94}"), QString::fromUtf8("café “q”"));
    EXPECT_EQ(Read("{\\rtf1\\ansicpg99999 \\'e9}"), QString::fromUtf8("é"));
    // An invalid double-byte sequence gives a replacement character, not a stop.
    EXPECT_EQ(Read("{\\rtf1{\\fonttbl{\\f0\\fcharset128 X;}}\\f0 a\\'82}"), QString::fromUtf8("a\uFFFD"));
}

TEST(RtfReader, UnicodeEscapesSkipTheirFallbackCharacters) {
    const struct {
        const char* rtf;
        const char* text;
    } cases[] = {
        {"{\\rtf1 \\uc1\\u1513?\\u1500?x}", "של" "x"},
        {"{\\rtf1 \\uc1\\u1513\\'f9\\u1500\\'ec!}", "של!"},
        {"{\\rtf1 \\uc2\\u26085\\'93\\'fa end}", "日 end"},
        {"{\\rtf1 \\uc0\\u26085 x}", "日x"},
        {"{\\rtf1 \\u-10179?\\u-8704?!}", "😀!"},          // a surrogate pair, written signed
        {"{\\rtf1 \\u8364?{\\uc0 \\u8364}\\u8364?}", "€€€"},  // \uc is part of the group state
        {"{\\rtf1 a\\u-10179?b}", "a\uFFFD" "b"},           // a lone half
        {"{\\rtf1 \\u98{x}}", "bx"},                       // a brace ends the fallback
    };
    for (const auto& c : cases) EXPECT_EQ(Read(c.rtf), QString::fromUtf8(c.text)) << c.rtf;
}

TEST(RtfReader, BulletsFromNumberingGroupsAndListsLoseTheirShownPrefix) {
    // The second paragraph has no \pn group of its own, but there is no \pard before it either, so
    // it is still a bullet. The \pard before "plain" ends that. The raw line breaks in the source
    // are not text.
    const QByteArray pn =
        "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}{\\f1\\fcharset2 Symbol;}}\r\n"
        "\\pard{\\pntext\\f1\\'B7\\tab}{\\*\\pn\\pnlvlblt\\pnf1\\pnindent0{\\pntxtb\\'B7}}\\fi-360\\li720 one\\par\r\n"
        "{\\pntext\\f1\\'B7\\tab}two\\par\r\n"
        "\\pard plain\\par}";
    const Rtf::Content c = Rtf::Read(pn);
    // ASSERT, because the lines below index into the paragraphs.
    ASSERT_EQ(c.paragraphs.size(), 3u);
    EXPECT_EQ(PlainText(c), QStringLiteral("one\r\ntwo\r\nplain"));
    EXPECT_TRUE(c.paragraphs[0].bullet);
    EXPECT_TRUE(c.paragraphs[1].bullet);
    EXPECT_FALSE(c.paragraphs[2].bullet);
    EXPECT_EQ(c.paragraphs[0].bulletIndentTwips, 360);
    // The bullet stands at \li plus \fi, 720 - 360 = 360, and that is the left indent. The text
    // hangs another 360 to the right of it, which is the bullet indent.
    EXPECT_EQ(c.paragraphs[0].leftTwips, 360);

    // Word's lists: \ls with a \listtext prefix; a numbered prefix stays as text.
    const QByteArray ls =
        "{\\rtf1{\\*\\listtable{\\list{\\listlevel\\levelnfc23{\\leveltext\\'01\\u-3913 ?;}}\\listid1}}"
        "{\\*\\listoverridetable{\\listoverride\\listid1\\ls1}}"
        "\\pard{\\listtext\\f1\\u-3913\\'B7\\tab}\\ls1\\fi-360\\li720 dot\\par"
        "\\pard{\\listtext 1.\\tab}\\ls2\\fi-360\\li720 first\\par}";
    // \ls1 leads through the override table to list 1, whose level has number format 23, a bullet.
    // \ls2 has no entry there, so its paragraph is no bullet and its prefix "1." and tab have to
    // stay, or the number would be lost.
    const Rtf::Content l = Rtf::Read(ls);
    ASSERT_EQ(l.paragraphs.size(), 2u);
    EXPECT_TRUE(l.paragraphs[0].bullet);
    EXPECT_EQ(l.paragraphs[0].runs.at(0).text, QStringLiteral("dot"));
    EXPECT_FALSE(l.paragraphs[1].bullet);
    EXPECT_EQ(PlainText(l), QStringLiteral("dot\r\n1.\tfirst"));
}

TEST(RtfReader, SkipsDestinationsPicturesAndFieldCodesButKeepsFieldResults) {
    QByteArray rtf = "{\\rtf1\\ansi{\\fonttbl{\\f0 A;}}{\\stylesheet{\\s0 Normal;}}{\\info{\\title secret}{\\author x}}"
                     "{\\*\\generator Some Writer;}{\\*\\unknowndest hidden {\\b nested}}"
                     "{\\header head}{\\footer foot}"
                     "before {\\pict\\pngblip\\bin12 ";
    // \bin12 announces twelve raw bytes, which have to be skipped by count. Read as RTF, their
    // braces would close the document group and everything after the picture would be lost. The
    // length is given because of the zero byte among them.
    rtf += QByteArray("}{\\\x00\xff}}}}}}}", 12);  // binary data that looks like groups
    rtf += "} after "
           "{\\field{\\*\\fldinst HYPERLINK \"file:///etc/passwd\"}{\\fldrslt {\\ul link}}} "
           "{\\field{\\fldinst INCLUDEPICTURE \"http://example.invalid/x.png\"}{\\fldrslt }}"
           "{\\object\\objemb{\\*\\objdata 0102}{\\result res}}"
           "{\\footnote note}\\v hidden\\v0  shown {\\unknownword kept}}";
    EXPECT_EQ(PlainText(Rtf::Read(rtf)), QStringLiteral("before  after link  shown kept"));
    EXPECT_TRUE(PropsOf(Rtf::Read(rtf), QStringLiteral("link")).underline);
}

TEST(RtfReader, FormattingSpecialCharactersAndTables) {
    const QByteArray rtf =
        "{\\rtf1\\ansi\\deff1{\\fonttbl{\\f0\\froman Times New Roman;}{\\f1\\fswiss{\\*\\panose 020b}Arial;}"
        "{\\f2\\fnil\\fcharset0 Courier\\'e9 New;}}"
        "{\\colortbl;\\red255\\green0\\blue0;\\red0\\green0\\blue255;}\r\n"
        "\\pard\\qc\\li400\\ri300\\fi-100 plain {\\b bold} {\\i it} {\\ul u}{\\ulnone n} {\\strike s} "
        "{\\cf2\\fs28\\f2 blue}\\par\r\n"
        "\\pard\\qr right\\~x\\-y\\_z\\tab\\emdash\\endash\\bullet\\lquote\\rquote\\ldblquote\\rdblquote\\line next\\par\r\n"
        "\\plain\\qj \\trowd\\cellx100\\cellx200 \\intbl a\\cell b\\cell\\row \\pard c\\par}";
    const Rtf::Content c = Rtf::Read(rtf);
    // \line and \row end a paragraph just as \par does, which makes five: the centred line, the
    // two halves around \line, the table row and "c".
    ASSERT_EQ(c.paragraphs.size(), 5u);
    const auto& p0 = c.paragraphs[0];
    EXPECT_EQ(p0.alignment, Rtf::AlignCenter);
    EXPECT_EQ(p0.leftTwips, 400);
    EXPECT_EQ(p0.rightTwips, 300);
    EXPECT_EQ(p0.firstTwips, -100);
    // No \f precedes this text, so the font is the one \deff1 names. The nested \panose group must
    // not become part of the name.
    EXPECT_EQ(PropsOf(c, QStringLiteral("plain")).font, QStringLiteral("Arial"));
    // Without \fs the size is 24 half points, that is 12 points.
    EXPECT_EQ(PropsOf(c, QStringLiteral("plain")).halfPoints, 24);
    EXPECT_TRUE(PropsOf(c, QStringLiteral("bold")).bold);
    EXPECT_FALSE(PropsOf(c, QStringLiteral("plain")).bold);
    EXPECT_TRUE(PropsOf(c, QStringLiteral("it")).italic);
    EXPECT_TRUE(PropsOf(c, QStringLiteral("u")).underline);
    EXPECT_FALSE(PropsOf(c, QStringLiteral("n")).underline);
    EXPECT_TRUE(PropsOf(c, QStringLiteral("s")).strike);
    const Rtf::CharProps blue = PropsOf(c, QStringLiteral("blue"));
    // The colour table opens with an empty entry, index 0, for the automatic colour. Red is
    // therefore 1 and blue is 2.
    EXPECT_EQ(blue.color, std::optional<QRgb>(qRgb(0, 0, 255)));
    EXPECT_EQ(blue.halfPoints, 28);
    EXPECT_EQ(blue.font, QString::fromUtf8("Courieré New"));
    EXPECT_FALSE(PropsOf(c, QStringLiteral("plain")).color.has_value());
    EXPECT_EQ(c.paragraphs[1].alignment, Rtf::AlignRight);
    // Cells of a row are joined by a tab, with none after the last cell.
    EXPECT_EQ(PlainText(c), QString::fromUtf8("plain bold it un s blue\r\n"
                                              "right\u00A0x\u00ADy\u2011z\t—–•‘’“”\r\n"
                                              "next\r\n"
                                              "a\tb\r\n"
                                              "c"));
    // \qj comes before \trowd, and the row still has to carry it.
    EXPECT_EQ(c.paragraphs[3].alignment, Rtf::AlignJustify);
}

TEST(RtfReader, TheLastParIsTheEndOfTheDocument) {
    EXPECT_EQ(Rtf::Read("{\\rtf1 abc\\par}").paragraphs.size(), 1u);
    // Just one closing \par is swallowed; the \par before it does leave an empty second paragraph.
    EXPECT_EQ(Rtf::Read("{\\rtf1 abc\\par\\par}").paragraphs.size(), 2u);
    EXPECT_EQ(Rtf::Read("{\\rtf1 abc}").paragraphs.size(), 1u);
    // Even an empty document has one paragraph.
    EXPECT_EQ(Rtf::Read("{\\rtf1 }").paragraphs.size(), 1u);
    EXPECT_EQ(Read("{\\rtf1 abc\\par def}"), QStringLiteral("abc\r\ndef"));
    EXPECT_EQ(Read("{\\rtf1 abc} trailing"), QStringLiteral("abc"));
}

TEST(RtfReader, SurvivesUnbalancedTruncatedAndHostileInput) {
    const struct {
        QByteArray rtf;
        QString text;
    } cases[] = {
        {"{\\rtf1 abc", QStringLiteral("abc")},
        {"{\\rtf1 ab}}}}}cd", QStringLiteral("ab")},
        {"{\\rtf1 {{{x}", QStringLiteral("x")},
        {"{\\rtf1 a\\", QStringLiteral("a")},
        {"{\\rtf1 a\\'", QStringLiteral("a")},
        {"{\\rtf1 a\\'4", QString(QChar(4)).prepend(QLatin1Char('a'))},
        {"{\\rtf1 a\\u", QStringLiteral("a")},
        {"{\\rtf1 a\\u-", QStringLiteral("a")},
        {"{\\rtf1 a\\bin", QStringLiteral("a")},
        {"{\\rtf1 a\\bin999999999999999 xyz", QStringLiteral("a")},
        {"{\\rtf1 a\\bin-5 b}", QStringLiteral("ab")},
        {"{\\rtf1 {\\fonttbl{\\f0 Ari", QString()},
        {"{\\rtf1 {\\colortbl;\\red300\\green-4\\blue99999999999;}\\cf1 x}", QStringLiteral("x")},
        {"{\\rtf1 \\fs99999999999999999999 \\li-99999999999999 \\cf-3 \\f-7 \\uc99999 \\u99999999 abcdefghijklmnopq}", QStringLiteral("q")},
        {"{\\rtf1 \\" + QByteArray(100000, 'a') + " x}", QStringLiteral("x")},
        {"{\\rtf1 \\u65" + QByteArray(5000, '9') + " ab}", QStringLiteral("b")},
        {QByteArray("{\\rtf1 a\0b\r\nc}", 14), QStringLiteral("abc")},
        {"", QString()},
        {"no rtf at all", QStringLiteral("no rtf at all")},
    };
    // The message is cut to 80 bytes because some inputs are huge.
    for (const auto& c : cases) EXPECT_EQ(PlainText(Rtf::Read(c.rtf)), c.text) << c.rtf.left(80).toStdString();

    // Sizes and indents stay within their bounds.
    const Rtf::Content big = Rtf::Read("{\\rtf1\\fs99999999999\\li99999999999\\fi-99999999999 x}");
    // Numbers too large for an int have to stop at the bound and keep their sign, not wrap around.
    EXPECT_EQ(big.paragraphs.at(0).runs.at(0).props.halfPoints, Rtf::Limits::MaxHalfPoints);
    EXPECT_EQ(big.paragraphs.at(0).leftTwips, Rtf::Limits::MaxIndentTwips);
    EXPECT_EQ(big.paragraphs.at(0).firstTwips, -Rtf::Limits::MaxIndentTwips);

    // Nesting far deeper than the stack limit, opened and closed, and left open.
    const int depth = 200000;
    // Groups beyond the limit still have to be counted. If their opening braces were forgotten,
    // the closing ones would end the document early and " out" would be dropped as trailing text.
    const QByteArray deep = "{\\rtf1 " + QByteArray(depth, '{') + "\\b deep" + QByteArray(depth, '}') + " out}";
    EXPECT_EQ(PlainText(Rtf::Read(deep)), QStringLiteral("deep out"));
    EXPECT_EQ(PlainText(Rtf::Read("{\\rtf1 " + QByteArray(depth, '{') + "x")), QStringLiteral("x"));

    // Tables far beyond their limits.
    QByteArray fonts = "{\\rtf1{\\fonttbl";
    for (int i = 0; i < 10000; ++i) fonts += "{\\f" + QByteArray::number(i) + " " + QByteArray(300, 'n') + ";}";
    fonts += "}\\f9999 x}";
    const Rtf::Content f = Rtf::Read(fonts);
    EXPECT_EQ(PlainText(f), QStringLiteral("x"));
    // Whether font 9999 still gets into the table is left open; the name merely has to keep within
    // its limit of characters.
    EXPECT_LE(f.paragraphs[0].runs[0].props.font.size(), Rtf::Limits::MaxFontNameLength);
    QByteArray colors = "{\\rtf1{\\colortbl;";
    for (int i = 0; i < 10000; ++i) colors += "\\red1\\green2\\blue3;";
    colors += "}\\cf9000 x}";
    // With the whole table kept, index 9000 would be a valid colour. No colour shows that the
    // table was cut and that an index past its end is harmless to the text.
    EXPECT_FALSE(PropsOf(Rtf::Read(colors), QStringLiteral("x")).color.has_value());
}
