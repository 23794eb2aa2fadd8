// Writing what was read gives the same bytes, and the content survives the trip.

#include "RichTextBox.h"
#include "Rtf.h"

#include "TestSupport.h"

#include <QDir>
#include <QTextEdit>
#include <functional>
#include <gtest/gtest.h>

namespace {

// Every character's format and every paragraph's format, read through the box's own members.
QStringList Snapshot(RichTextBox& box) {
    QStringList out;
    const QString text = box.Text();
    // The members return an empty value when the selection has no single answer, and that is
    // recorded as "mixed" so that it compares like any other value.
    auto opt = [](const auto& v) { return v ? QVariant::fromValue(*v).toString() : QStringLiteral("mixed"); };
    // The loop runs one past the last character, so that an empty last paragraph is recorded as
    // well.
    for (int i = 0; i <= text.size(); ++i) {
        // A paragraph starts at 0 or right after a \r\n: in "a\r\nb" at 0 and 3.
        if (i == 0 || (i >= 2 && text.mid(i - 2, 2) == QLatin1String("\r\n"))) {
            box.SetSelStart(i);
            out << QStringLiteral("para %1 indent=%2 bullet=%3 align=%4")
                       .arg(i)
                       .arg(opt(box.SelIndent()), opt(box.SelBullet()), opt(box.SelAlignment()));
        }
        // The two halves of a line break and the end of the text have no character to select;
        // paragraph data was taken above.
        if (i == text.size() || text.at(i) == QLatin1Char('\r') || text.at(i) == QLatin1Char('\n')) continue;
        box.SetSelStart(i);
        box.SetSelLength(1);
        out << QStringLiteral("%1 %2 b=%3 i=%4 u=%5 s=%6 font=%7 size=%8 color=%9")
                   .arg(i)
                   .arg(box.SelText(), opt(box.SelBold()), opt(box.SelItalic()), opt(box.SelUnderline()),
                        opt(box.SelStrikeThru()), opt(box.SelFontName()), opt(box.SelFontSize()),
                        box.SelColor() ? box.SelColor()->name() : QStringLiteral("mixed"));
    }
    return out;
}

// Selects the first occurrence. A line break counts as two characters, so a piece that spans
// paragraphs is spelled with \r\n.
void Select(RichTextBox& box, const QString& piece) {
    const int at = box.Text().indexOf(piece);
    // A failed ASSERT leaves this function but not its caller, whose next setter then works on the
    // old selection.
    ASSERT_GE(at, 0) << piece.toStdString();
    box.SetSelStart(at);
    box.SetSelLength(piece.size());
}

// A builder gets a fresh box and leaves in it the content to be written.
struct Case {
    const char* name;
    std::function<void(RichTextBox&)> build;
};

}  // namespace

TEST(RtfRoundTrip, WriteReadWriteGivesTheSameBytesAndTheSameContent) {
    const Case cases[] = {
        {"empty document", [](RichTextBox&) {}},
        {"plain text", [](RichTextBox& b) { b.SetText(QStringLiteral("Hello world")); }},
        {"bold", [](RichTextBox& b) { b.SetText(QStringLiteral("a bold c")); Select(b, QStringLiteral("bold")); b.SetSelBold(true); }},
        {"italic", [](RichTextBox& b) { b.SetText(QStringLiteral("a it c")); Select(b, QStringLiteral("it")); b.SetSelItalic(true); }},
        {"underline", [](RichTextBox& b) { b.SetText(QStringLiteral("a ul c")); Select(b, QStringLiteral("ul")); b.SetSelUnderline(true); }},
        {"strike", [](RichTextBox& b) { b.SetText(QStringLiteral("a st c")); Select(b, QStringLiteral("st")); b.SetSelStrikeThru(true); }},
        {"colour", [](RichTextBox& b) { b.SetText(QStringLiteral("a www.x.org c")); Select(b, QStringLiteral("www.x.org")); b.SetSelColor(QColor(0, 0, 255)); }},
        {"black and automatic colour", [](RichTextBox& b) { b.SetText(QStringLiteral("auto black")); Select(b, QStringLiteral("black")); b.SetSelColor(Qt::black); }},
        {"font with blanks", [](RichTextBox& b) { b.SetText(QStringLiteral("x serif y")); Select(b, QStringLiteral("serif")); b.SetSelFontName(QStringLiteral("Times New Roman")); }},
        {"font with non-ASCII name", [](RichTextBox& b) { b.SetText(QStringLiteral("x f y")); Select(b, QStringLiteral("f")); b.SetSelFontName(QString::fromUtf8("Fönt Ünïcode דוד")); }},
        {"font sizes", [](RichTextBox& b) { b.SetText(QStringLiteral("small big half")); Select(b, QStringLiteral("small")); b.SetSelFontSize(8); Select(b, QStringLiteral("big")); b.SetSelFontSize(72); Select(b, QStringLiteral("half")); b.SetSelFontSize(10.5); }},
        {"all combined",
         [](RichTextBox& b) {
             // The second selection lies inside the first, which gives three formats in a row:
             // "one " plain, "two " with everything, and "three" without italic and in another
             // colour. The writer has to switch one property off while the rest stay on.
             b.SetText(QStringLiteral("one two three"));
             Select(b, QStringLiteral("two three"));
             b.SetSelBold(true);
             b.SetSelItalic(true);
             b.SetSelUnderline(true);
             b.SetSelStrikeThru(true);
             b.SetSelColor(QColor(200, 10, 30));
             b.SetSelFontName(QStringLiteral("Courier New"));
             b.SetSelFontSize(14);
             Select(b, QStringLiteral("three"));
             b.SetSelItalic(false);
             b.SetSelColor(QColor(0, 128, 0));
         }},
        {"Hebrew and other scripts", [](RichTextBox& b) { b.SetText(QString::fromUtf8("שלום עולם\r\nПривет мир 日本語 한국어 ไทย Ελληνικά 😀")); }},
        {"digits, blanks and hyphens right after control words",
         [](RichTextBox& b) {
             // After a control word a digit or hyphen would be read as its number, and a blank as
             // its end. \b right before "1-2" would become \b1, and " -end" would lose its blank,
             // so the writer has to put a blank of its own in between.
             b.SetText(QStringLiteral("x 1-2 tab\t9 -end\t\tz two fonts and back"));
             Select(b, QStringLiteral("1-2"));
             b.SetSelBold(true);
             Select(b, QStringLiteral(" -end"));
             b.SetSelItalic(true);
             Select(b, QStringLiteral("two"));
             b.SetSelFontName(QStringLiteral("Courier New"));
             Select(b, QStringLiteral("and"));
             b.SetSelFontName(QStringLiteral("Arial"));
         }},
        {"characters RTF escapes", [](RichTextBox& b) { b.SetText(QString::fromUtf8("back\\slash {braces} tab\there nbsp\u00A0x ctl\x01 ~-_;")); }},
        {"indents 0 200 250 400",
         [](RichTextBox& b) {
             b.SetText(QStringLiteral("zero\r\ntwo hundred\r\ntwo fifty\r\nfour hundred"));
             // Runs parallel to the list of line texts below; both need the same order and length.
             const int indents[] = {0, 200, 250, 400};
             for (int i = 0; i < 4; ++i) {
                 b.SetSelStart(b.Text().indexOf(QStringList{"zero", "two hundred", "two fifty", "four hundred"}[i]));
                 b.SetSelIndent(indents[i]);
             }
         }},
        {"bullets with indents 200 and 210",
         [](RichTextBox& b) {
             // Two bullet indents meet in one document, and "third" has an indent of 400 besides.
             // SetBulletIndent comes before the SetSelBullet it is meant for.
             b.SetText(QStringLiteral("first\r\nsecond\r\nplain\r\nthird"));
             b.SetBulletIndent(200);
             Select(b, QStringLiteral("first\r\nsecond"));
             b.SetSelBullet(true);
             b.SetBulletIndent(210);
             Select(b, QStringLiteral("third"));
             b.SetSelIndent(400);
             b.SetSelBullet(true);
         }},
        {"alignment",
         [](RichTextBox& b) {
             b.SetText(QStringLiteral("left\r\nright\r\ncentre"));
             Select(b, QStringLiteral("right"));
             b.SetSelAlignment(1);
             Select(b, QStringLiteral("centre"));
             b.SetSelAlignment(2);
         }},
        {"empty paragraphs", [](RichTextBox& b) { b.SetText(QStringLiteral("\r\na\r\n\r\n\r\nb\r\n")); }},
        {"formatted empty document", [](RichTextBox& b) { b.SetSelFontName(QStringLiteral("Arial")); b.SetSelFontSize(10); b.SetSelBold(true); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RichTextBox first;
        c.build(first);
        const QByteArray written = first.TextRTF();
        // The cast matters where char is signed: there a byte such as E9 is negative and would
        // pass as less than 0x80. ASSERT stops at the first bad byte instead of reporting each
        // one.
        for (char ch : written) ASSERT_TRUE(static_cast<unsigned char>(ch) < 0x80) << "not ASCII";
        // With the \r\n pairs taken out, whatever is left is a lone line end. This works on a copy
        // because replace() changes the array it is called on, and the original bytes are needed
        // below.
        EXPECT_FALSE(QByteArray(written).replace("\r\n", "").contains('\n'));
        EXPECT_FALSE(QByteArray(written).replace("\r\n", "").contains('\r'));
        EXPECT_TRUE(written.startsWith("{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl"));

        RichTextBox second;
        second.SetTextRTF(written);
        // Equal bytes alone would not do: a property lost in the first write would be missing from
        // both outputs. The text and the snapshots below compare with the box as it was built.
        EXPECT_EQ(second.TextRTF(), written) << written.toStdString() << "\n---\n" << second.TextRTF().toStdString();
        EXPECT_EQ(second.Text(), first.Text());
        // Snapshot moves the selection in both boxes, so it comes after the other comparisons.
        EXPECT_EQ(Snapshot(second), Snapshot(first));

        // The model reads back to the same bytes on its own as well.
        EXPECT_EQ(Rtf::Write(Rtf::Read(written)), written);
    }
}

TEST(RtfRoundTrip, WrittenFormIsTheOneOtherReadersExpect) {
    RichTextBox box;
    // Holds what has to be escaped: braces, a backslash, a tab, a letter from page 1252 and a
    // Hebrew letter followed by its point as a second character.
    box.SetText(QString::fromUtf8("Hi {x} \\ é\tשׁ"));
    box.SetSelStart(0);
    box.SetSelLength(2);
    // The character settings reach just the two selected letters, while the bullet further down
    // belongs to the whole paragraph.
    box.SetSelBold(true);
    box.SetSelFontName(QStringLiteral("Arial"));
    box.SetSelFontSize(10);
    box.SetBulletIndent(200);
    box.SetSelBullet(true);
    const QByteArray rtf = box.TextRTF();
    const QByteArray expectedStart = "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\fnil\\fcharset0 Arial;}";
    EXPECT_TRUE(rtf.startsWith(expectedStart)) << rtf.toStdString();
    // No text has a colour, so the table consists of the automatic entry alone. Symbol comes last
    // in the font table, as \f2, for the bullet sign.
    EXPECT_TRUE(rtf.contains("\\fcharset2 Symbol;}}\r\n{\\colortbl ;}\r\n")) << rtf.toStdString();
    // The bullet stands at 200 - 200 = 0 and the text at 200. \pntext is for readers that do not
    // know \pn.
    EXPECT_TRUE(rtf.contains("{\\pntext\\f2\\'B7\\tab}{\\*\\pn\\pnlvlblt\\pnf2\\pnindent0{\\pntxtb\\'B7}}\\fi-200\\li200")) << rtf.toStdString();
    // 10 points are 20 half points, hence \fs20.
    EXPECT_TRUE(rtf.contains("\\fi-200\\li200\\fs20\\b Hi\\f1")) << rtf.toStdString();
    EXPECT_TRUE(rtf.contains("\\b0  \\{x\\} \\\\ \\u233?\\tab\\u1513?\\u1473?\\par\r\n}\r\n")) << rtf.toStdString();
}

TEST(RtfRoundTrip, RtfFromOutsideSettlesAfterOneTrip) {
    // What the box makes of RTF written elsewhere, it writes and reads back unchanged.
    QList<QByteArray> inputs;
    const QDir seeds(QStringLiteral(ORV_SOURCE_DIR "/tests/fuzz/rtf/seeds"));
    for (const QString& f : seeds.entryList(QDir::Files)) inputs << testsupport::ReadFile(seeds.filePath(f));
    // Has to stand before the inputs below are added; after them the list could not be empty, and
    // a wrong seed directory would go unnoticed.
    ASSERT_FALSE(inputs.isEmpty());
    inputs << "{\\rtf1{\\fonttbl{\\f0\\fnil Tab\there\t;}}\\f0 x}"  // control characters in a font name
           << "{\\rtf1 a\\par\\pard\\qc\\li300{\\pntext x\\tab}\\b\\par\\par}"
           << "{\\rtf1\\ansicpg1255 \\'e0\\'c9\\'e1}";  // a Hebrew letter with a point
    // The bytes of the input are not compared, since other writers use other forms. What the first
    // box writes is the reference for the second.
    for (const QByteArray& in : inputs) {
        SCOPED_TRACE(in.left(60).toStdString());
        RichTextBox first;
        first.SetTextRTF(in);
        const QByteArray written = first.TextRTF();
        RichTextBox second;
        second.SetTextRTF(written);
        EXPECT_EQ(second.TextRTF(), written);
        EXPECT_EQ(second.Text(), first.Text());
    }
}

namespace {

// The font of each run and of each empty paragraph, in order.
QStringList FontsOf(const Rtf::Content& c) {
    QStringList out;
    for (const Rtf::Paragraph& p : c.paragraphs) {
        // An empty paragraph has no run to hold a font, so its font comes from the paragraph mark
        // and is listed without text, as in "[Arial]".
        if (p.runs.empty()) out << QStringLiteral("[%1]").arg(p.markProps.font);
        // Both values go into one arg() call, so a "%1" or "%2" within the text is not taken for a
        // placeholder.
        for (const Rtf::Run& r : p.runs) out << QStringLiteral("%1[%2]").arg(r.text, r.props.font);
    }
    return out;
}

}  // namespace

TEST(RtfRoundTrip, FontNamesKeepTheirBlanksAndDifferentFontsStayApart) {
    Rtf::Content content;
    Rtf::Paragraph para;
    // The names differ partly in blanks alone, and one is empty. Trimming anywhere on the way
    // would merge several of them into one font. The text of a run repeats its font name, so a
    // mix-up shows in the message.
    for (const char* font : {" Arial", "Arial ", "Arial", "  ", "", "Times New Roman"}) {
        Rtf::Run run;
        run.text = QStringLiteral("<%1>").arg(QString::fromLatin1(font));
        run.props.font = QString::fromLatin1(font);
        para.runs.push_back(run);
    }
    content.paragraphs.push_back(para);
    const QByteArray written = Rtf::Write(content);
    // After \fcharset0 the first blank ends the control word and the second belongs to the name "
    // Arial". In the next entry the blank before the semicolon is part of the name.
    EXPECT_TRUE(written.contains("{\\f0\\fnil\\fcharset0  Arial;}{\\f1\\fnil\\fcharset0 Arial ;}")) << written.toStdString();
    const Rtf::Content read = Rtf::Read(written);
    EXPECT_EQ(FontsOf(read), FontsOf(content));
    EXPECT_EQ(Rtf::Write(read), written);
}

TEST(RtfRoundTrip, InputsOnceFoundByFuzzingSettleAfterOneTrip) {
    // A font name that holds an object mark (from "\u-4") once was written as
    // an empty name or with a blank in front, and read back as another font.
    const QDir seeds(QStringLiteral(ORV_SOURCE_DIR "/tests/fuzz/rtf/seeds"));
    const QStringList found = seeds.entryList({QStringLiteral("round-trip-*.rtf"), QStringLiteral("font-name-*.rtf")}, QDir::Files);
    // The exact count keeps a renamed or lost seed from silently shrinking the test. Adding a file
    // that matches either pattern means changing this number.
    ASSERT_EQ(found.size(), 5);
    for (const QString& f : found) {
        SCOPED_TRACE(f.toStdString());
        const Rtf::Content first = Rtf::Read(testsupport::ReadFile(seeds.filePath(f)));
        const QByteArray written = Rtf::Write(first);
        const Rtf::Content second = Rtf::Read(written);
        // Compared apart from the bytes, since a name lost in the first write would stay lost and
        // the second write would still give the same bytes.
        EXPECT_EQ(FontsOf(second), FontsOf(first));
        EXPECT_EQ(Rtf::Write(second), written);
    }
}
