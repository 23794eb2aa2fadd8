// The box's members as the mail windows use them.

#include "RichTextBox.h"
#include "RuntimeError.h"
#include "TestSupport.h"

#include <QApplication>
#include <QClipboard>
#include <QFocusEvent>
#include <QImage>
#include <QMimeData>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTextEdit>
#include <gtest/gtest.h>

namespace {

// Selects the first place where piece occurs in Text(), so a piece that occurs twice always
// selects the earlier one. The start is set before the length, because setting the start leaves
// nothing selected. In "a b", the piece "b" gives start 2 and length 1.
void Select(RichTextBox& box, const QString& piece) {
    const int at = box.Text().indexOf(piece);
    // A fatal assertion leaves this helper only. The calling test runs on with the selection it
    // had before, so later failures in that test can follow from this one.
    ASSERT_GE(at, 0) << piece.toStdString();
    box.SetSelStart(at);
    box.SetSelLength(piece.size());
}

// Returns the number of the RuntimeError that f throws, or 0 when f returns normally, so a call
// that wrongly succeeds shows up as 0 against the expected number. Exceptions of other types pass
// through to the test.
int ErrorNumber(const std::function<void()>& f) {
    try {
        f();
    } catch (const RuntimeError& e) {
        return e.Number();
    }
    return 0;
}

// Builds the RTF in a box of its own, so the signals and selection of the box under test are not
// touched by the preparation.
QByteArray Formatted(const QString& text, const QString& boldPiece) {
    RichTextBox b;
    b.SetText(text);
    Select(b, boldPiece);
    b.SetSelBold(true);
    return b.TextRTF();
}

}  // namespace

TEST(RichTextBox, LineBreaksCountAsCrLfInTextAndInPositions) {
    RichTextBox box;
    // The three breaks are a bare LF, a CR LF and a bare CR. Each reads back as CR LF, so "ef"
    // starts at 8: two letters and two break characters for each of the two lines before it.
    box.SetText(QStringLiteral("ab\ncd\r\nef\rgh"));
    EXPECT_EQ(box.Text(), QStringLiteral("ab\r\ncd\r\nef\r\ngh"));

    // A position found in Text selects exactly that text.
    const int ef = box.Text().indexOf(QLatin1String("ef"));
    box.SetSelStart(ef);
    box.SetSelLength(2);
    EXPECT_EQ(box.SelText(), QStringLiteral("ef"));
    EXPECT_EQ(box.SelStart(), 8);
    EXPECT_EQ(box.SelLength(), 2);

    // Across a break the break counts two.
    box.SetSelStart(1);
    // From position 1 the four characters are b, CR, LF and c. Counting the break as one would
    // take in the d as well.
    box.SetSelLength(4);
    EXPECT_EQ(box.SelText(), QStringLiteral("b\r\nc"));
    EXPECT_EQ(box.SelLength(), 4);

    // Between CR and LF is the end of the line; past the end is the end.
    box.SetSelStart(3);
    // Position 3 lies between the CR at 2 and the LF at 3. The caret cannot stand inside a break,
    // so it goes back to 2.
    EXPECT_EQ(box.SelStart(), 2);
    box.SetSelStart(1000);
    EXPECT_EQ(box.SelStart(), box.Text().size());
    box.SetSelStart(0);
    // The length is cut to what is left after the start, here the full 14 characters, and raises
    // no error. Only negative values do.
    box.SetSelLength(1000);
    EXPECT_EQ(box.SelLength(), box.Text().size());
    EXPECT_EQ(box.SelText(), box.Text());

    // Negative values are refused as the old box refused them.
    EXPECT_EQ(ErrorNumber([&] { box.SetSelStart(-1); }), 380);
    EXPECT_EQ(ErrorNumber([&] { box.SetSelLength(-1); }), 380);

    // Colouring every link found in Text colours exactly those words, the
    // way the link painter walks the text.
    box.SetText(QStringLiteral("see www.a.org\r\nand x@y.org\r\n\r\nthen http://b.net/ ok"));
    // The third link lies behind three breaks, one of them ending an empty paragraph. It starts at
    // 35 in Text, but at 32 if each break counted once, so an error in converting positions would
    // colour the wrong words here.
    const QStringList links = {QStringLiteral("www.a.org"), QStringLiteral("x@y.org"), QStringLiteral("http://b.net/")};
    for (const QString& l : links) {
        Select(box, l);
        box.SetSelColor(QColor(0, 0, 255));
        box.SetSelUnderline(true);
    }
    // A second pass, after all the links are coloured, also shows that formatting a later link
    // left the earlier ones as they were.
    for (const QString& l : links) {
        Select(box, l);
        EXPECT_EQ(box.SelColor(), std::optional<QColor>(QColor(0, 0, 255))) << l.toStdString();
        EXPECT_EQ(box.SelUnderline(), std::optional<bool>(true)) << l.toStdString();
        // Steps back to the one character before the link, a space in all three cases, to show
        // that the underline did not spill over to the left.
        box.SetSelStart(box.SelStart() - 1);
        box.SetSelLength(1);
        EXPECT_EQ(box.SelUnderline(), std::optional<bool>(false)) << "before " << l.toStdString();
    }
}

TEST(RichTextBox, TypedTextTakesTheFormatAtTheCaret) {
    RichTextBox box;
    // With nothing selected, a format setter changes what the next inserted text will look like.
    // SetSelText leaves the caret behind the text it put in, so these pairs of calls append one
    // run after another.
    box.SetSelBold(true);
    box.SetSelText(QStringLiteral("Sent     :"));
    // Bold has to be switched off explicitly, since the text inserted next would otherwise go on
    // in the format of the bold label before it.
    box.SetSelBold(false);
    box.SetSelText(QStringLiteral(" today\r\n"));
    box.SetSelBold(true);
    box.SetSelText(QStringLiteral("From    :"));
    box.SetSelBold(false);
    box.SetSelText(QStringLiteral(" me"));
    EXPECT_EQ(box.Text(), QStringLiteral("Sent     : today\r\nFrom    : me"));
    EXPECT_EQ(box.SelStart(), box.Text().size());
    Select(box, QStringLiteral("Sent     :"));
    EXPECT_EQ(box.SelBold(), std::optional<bool>(true));
    Select(box, QStringLiteral(" today"));
    EXPECT_EQ(box.SelBold(), std::optional<bool>(false));
    Select(box, QStringLiteral("From    :"));
    EXPECT_EQ(box.SelBold(), std::optional<bool>(true));

    // Typing over a selection takes the format of its first character.
    Select(box, QStringLiteral("Sent"));
    box.SetSelText(QStringLiteral("Date"));
    // The replacement leaves the caret behind the new word, so the word must be selected again
    // before its format can be read.
    Select(box, QStringLiteral("Date"));
    EXPECT_EQ(box.SelBold(), std::optional<bool>(true));
    EXPECT_EQ(box.Text(), QStringLiteral("Date     : today\r\nFrom    : me"));
}

TEST(RichTextBox, SelectionFormatIsMixedWhereTheSelectionDiffers) {
    RichTextBox box;
    box.SetText(QStringLiteral("plain bold"));
    Select(box, QStringLiteral("bold"));
    box.SetSelBold(true);
    box.SetSelFontName(QStringLiteral("Courier New"));
    box.SetSelFontSize(14);
    box.SetSelColor(Qt::red);
    box.SetSelStart(0);
    box.SetSelLength(box.Text().size());
    // An empty optional means that the selection holds more than one value. Italic is false in
    // both words, so it still reads as a definite false.
    EXPECT_EQ(box.SelBold(), std::nullopt);
    EXPECT_EQ(box.SelFontName(), std::nullopt);
    EXPECT_EQ(box.SelFontSize(), std::nullopt);
    EXPECT_EQ(box.SelColor(), std::nullopt);
    EXPECT_EQ(box.SelItalic(), std::optional<bool>(false));

    Select(box, QStringLiteral("bold"));
    EXPECT_EQ(box.SelBold(), std::optional<bool>(true));
    EXPECT_EQ(box.SelFontName(), std::optional<QString>(QStringLiteral("Courier New")));
    EXPECT_EQ(box.SelFontSize(), std::optional<double>(14));
    EXPECT_EQ(box.SelColor(), std::optional<QColor>(QColor(Qt::red)));

    // With nothing selected the caret's format is read: inside bold text it is bold.
    box.SetSelStart(box.Text().size() - 1);
    // The text has 10 characters and "bold" starts at 6, so the caret at 9 stands between l and d,
    // with bold text on both sides.
    EXPECT_EQ(box.SelBold(), std::optional<bool>(true));
    box.SetSelStart(2);
    EXPECT_EQ(box.SelBold(), std::optional<bool>(false));
}

TEST(RichTextBox, SettingTextKeepsTheTypingFormatAndTheParagraphFormat) {
    RichTextBox box;
    box.SetText(QStringLiteral("old"));
    box.SetBulletIndent(200);
    box.SetSelBullet(true);
    box.SetSelFontName(QStringLiteral("Arial"));
    box.SetSelFontSize(10);
    // An empty text has no characters that could carry a font. What is read next can only be the
    // typing format and the paragraph format kept from before.
    box.SetText(QString());
    EXPECT_EQ(box.SelFontName(), std::optional<QString>(QStringLiteral("Arial")));
    EXPECT_EQ(box.SelFontSize(), std::optional<double>(10));
    EXPECT_EQ(box.SelBullet(), std::optional<bool>(true));
    // The kept bullet is ordinary paragraph format and can still be switched off in the empty box.
    box.SetSelBullet(false);
    EXPECT_EQ(box.SelBullet(), std::optional<bool>(false));
    box.SetSelText(QStringLiteral("new"));
    Select(box, QStringLiteral("new"));
    EXPECT_EQ(box.SelFontName(), std::optional<QString>(QStringLiteral("Arial")));

    // Bytes that are no RTF are text, one character a byte.
    box.SetTextRTF(QByteArray("plain \\par caf\xe9"));
    EXPECT_EQ(box.Text(), QString::fromUtf8("plain \\par café"));
}

TEST(RichTextBox, IndentStepsAlignmentAndBulletsReadBackExactly) {
    RichTextBox box;
    box.SetText(QStringLiteral("one\r\ntwo\r\nthree"));
    box.SetSelStart(0);
    EXPECT_EQ(box.SelIndent(), std::optional<int>(0));
    // Each step reads the indent back and builds on it, so a rounding error would add up. The
    // paragraph goes 0, 200, 400, 200, then 250 and 50.
    box.SetSelIndent(*box.SelIndent() + 200);
    box.SetSelIndent(*box.SelIndent() + 200);
    EXPECT_EQ(box.SelIndent(), std::optional<int>(400));
    box.SetSelIndent(*box.SelIndent() - 200);
    EXPECT_EQ(box.SelIndent(), std::optional<int>(200));
    // 250 twips are 12.5 points, or 16 2/3 pixels at 96 dots per inch. A value rounded to whole
    // pixels would not read back as 250.
    box.SetSelIndent(250);
    EXPECT_EQ(box.SelIndent(), std::optional<int>(250));
    box.SetSelIndent(*box.SelIndent() - 200);
    EXPECT_EQ(box.SelIndent(), std::optional<int>(50));

    // A selection over paragraphs of different indents is mixed; one that
    // ends where a paragraph starts does not touch that paragraph.
    Select(box, QStringLiteral("one\r\ntwo"));
    EXPECT_EQ(box.SelIndent(), std::nullopt);
    Select(box, QStringLiteral("one\r\n"));
    // The selection ends at position 5, where "two" begins, so only the indent of "one" counts and
    // the result is 50, not mixed.
    EXPECT_EQ(box.SelIndent(), std::optional<int>(50));

    // 0 comes last, so "two" is left with alignment 0 when its RTF is compared further down.
    for (int a : {1, 2, 0}) {
        Select(box, QStringLiteral("two"));
        box.SetSelAlignment(a);
        EXPECT_EQ(box.SelAlignment(), std::optional<int>(a));
    }
    EXPECT_EQ(ErrorNumber([&] { box.SetSelAlignment(3); }), 380);

    box.SetBulletIndent(210);
    Select(box, QStringLiteral("two\r\nthree"));
    box.SetSelBullet(true);
    EXPECT_EQ(box.SelBullet(), std::optional<bool>(true));
    // The room for the bullet is not part of SelIndent. The RTF carries it instead: the left
    // indent is the paragraph's own 0 plus 210, and the first line hangs back by 210.
    EXPECT_EQ(box.SelIndent(), std::optional<int>(0));
    EXPECT_TRUE(box.TextRTF().contains("\\fi-210\\li210 two")) << box.TextRTF().toStdString();
    Select(box, QStringLiteral("one\r\ntwo"));
    EXPECT_EQ(box.SelBullet(), std::nullopt);
    // Setting a value on a mixed selection gives it to both paragraphs. "three" lies outside the
    // selection and keeps its bullet until it is cleared on its own, after which no bullet is left
    // in the RTF.
    box.SetSelBullet(false);
    Select(box, QStringLiteral("three"));
    EXPECT_EQ(box.SelBullet(), std::optional<bool>(true));
    box.SetSelBullet(false);
    EXPECT_FALSE(box.TextRTF().contains("\\pn"));
}

TEST(RichTextBox, SelectedRtfCarriesFormatAndInsertsAtTheCaret) {
    RichTextBox source;
    source.SetText(QStringLiteral("Best regards\r\nThe team"));
    Select(source, QStringLiteral("regards"));
    source.SetSelBold(true);
    // TextRTF covers the whole content, although only "regards" is selected at this point.
    const QByteArray signature = source.TextRTF();

    // The signature goes in through the selected RTF, around plain line breaks.
    RichTextBox body;
    body.SetText(QStringLiteral("Quoted body"));
    body.SetSelStart(0);
    // These bytes are not RTF, so they go in as plain text, here two breaks. Every insertion
    // leaves the caret behind itself, so the calls from here on build the message from top to
    // bottom above the quoted text.
    body.SetSelRTF("\r\n\r\n");
    body.SetSelRTF(signature);
    body.SetSelRTF("\r\n\r\n");
    body.SetSelBold(true);
    body.SetSelText(QStringLiteral("--- Original Message ---"));
    // Switched off before the last break goes in, so that the bold of the separator line does not
    // run on.
    body.SetSelBold(false);
    body.SetSelText(QStringLiteral("\r\n"));
    EXPECT_EQ(body.Text(), QStringLiteral("\r\n\r\nBest regards\r\nThe team\r\n\r\n--- Original Message ---\r\nQuoted body"));
    Select(body, QStringLiteral("regards"));
    EXPECT_EQ(body.SelBold(), std::optional<bool>(true));
    Select(body, QStringLiteral("Best "));
    EXPECT_EQ(body.SelBold(), std::optional<bool>(false));
    Select(body, QStringLiteral("Quoted body"));
    EXPECT_EQ(body.SelBold(), std::optional<bool>(false));

    // A selection's RTF holds that selection only, and goes into the middle of a line.
    Select(source, QStringLiteral("regards\r\nThe"));
    const QByteArray part = source.SelRTF();
    EXPECT_TRUE(Rtf::IsRtf(part));
    RichTextBox target;
    target.SetText(QStringLiteral("[]"));
    target.SetSelStart(1);
    target.SetSelRTF(part);
    EXPECT_EQ(target.Text(), QStringLiteral("[regards\r\nThe]"));
    // The caret ends up behind the inserted part: 1 for the bracket, 7 for "regards", 2 for the
    // break and 3 for "The" make 13.
    EXPECT_EQ(target.SelStart(), 13);
    Select(target, QStringLiteral("regards"));
    EXPECT_EQ(target.SelBold(), std::optional<bool>(true));

    // Inserted bulleted paragraphs bring their bullets; the paragraph the rest
    // of the line stays in keeps its own format.
    RichTextBox list;
    list.SetBulletIndent(200);
    list.SetText(QStringLiteral("a\r\nb"));
    list.SetSelStart(0);
    list.SetSelLength(list.Text().size());
    list.SetSelBullet(true);
    const QByteArray bullets = list.TextRTF();
    target.SetText(QStringLiteral("xy"));
    target.SetSelStart(1);
    target.SetSelRTF(bullets + QByteArray());
    // The single paragraph "xy" is split around the insertion. "xa" ends in the inserted break and
    // is bulleted; "by" holds the rest of the old line and stays without a bullet.
    EXPECT_EQ(target.Text(), QStringLiteral("xa\r\nby"));
    target.SetSelStart(0);
    EXPECT_EQ(target.SelBullet(), std::optional<bool>(true));
    target.SetSelStart(target.Text().size());
    EXPECT_EQ(target.SelBullet(), std::optional<bool>(false));
}

TEST(RichTextBox, LoadAndSaveFiles) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("AutoSignature.Rtf"));
    RichTextBox box;
    box.SetText(QString::fromUtf8("Signature שלום"));
    Select(box, QStringLiteral("Signature"));
    box.SetSelItalic(true);
    // The path already holds a file much longer than the document. Saving has to replace it
    // entirely, since leftover bytes at the end would break the comparison below.
    testsupport::WriteFile(path, QByteArray(100000, 'x'));
    box.SaveFile(path);
    EXPECT_EQ(testsupport::ReadFile(path), box.TextRTF());

    RichTextBox loaded;
    loaded.LoadFile(path);
    EXPECT_EQ(loaded.Text(), box.Text());
    EXPECT_EQ(loaded.TextRTF(), box.TextRTF());
    EXPECT_EQ(loaded.SelStart(), 0);

    // An empty box is saved as a document too.
    RichTextBox empty;
    empty.SaveFile(path);
    // The box still holds the signature, so this also shows that loading an empty document clears
    // the old content.
    loaded.LoadFile(path);
    EXPECT_EQ(loaded.Text(), QString());

    // A file that is no RTF loads as text.
    const QString plain = dir.filePath(QStringLiteral("plain.txt"));
    testsupport::WriteFile(plain, "line one\r\nline two");
    loaded.LoadFile(plain);
    EXPECT_EQ(loaded.Text(), QStringLiteral("line one\r\nline two"));

    EXPECT_EQ(ErrorNumber([&] { loaded.LoadFile(dir.filePath(QStringLiteral("missing.RTF"))); }), Err::FileNotFound);
    // A directory exists but cannot be loaded as a file, and it is reported with the same number
    // as a missing file. Saving under a folder that does not exist gives a different number.
    EXPECT_EQ(ErrorNumber([&] { loaded.LoadFile(dir.path()); }), Err::FileNotFound);
    EXPECT_EQ(ErrorNumber([&] { loaded.SaveFile(dir.filePath(QStringLiteral("no/such/x.RTF"))); }), Err::PathNotFound);
    // The failed calls above left the earlier content in place, so a caller can catch the error
    // and go on with the box unchanged.
    EXPECT_EQ(loaded.Text(), QStringLiteral("line one\r\nline two"));
}

TEST(RichTextBox, LockedRefusesTheUserButNotCode) {
    RichTextBox box;
    box.SetText(QStringLiteral("text"));
    box.SetLocked(true);
    EXPECT_TRUE(box.Locked());
    box.show();
    box.editor()->setFocus();
    // With the caret at the end, Delete would have nothing to remove even in an unlocked box, and
    // the check would prove nothing.
    box.SetSelStart(0);
    QTest::keyClicks(box.editor(), QStringLiteral("typed"));
    QTest::keyClick(box.editor(), Qt::Key_Delete);
    EXPECT_EQ(box.Text(), QStringLiteral("text"));
    // From here on the box is still locked. Both the format and the text are changed through its
    // members, which the lock does not stop.
    box.SetSelStart(0);
    box.SetSelLength(4);
    box.SetSelBold(true);
    EXPECT_EQ(box.SelBold(), std::optional<bool>(true));
    box.SetText(QStringLiteral("by code"));
    EXPECT_EQ(box.Text(), QStringLiteral("by code"));

    box.SetLocked(false);
    box.SetSelStart(0);
    QTest::keyClicks(box.editor(), QStringLiteral("ok "));
    EXPECT_EQ(box.Text(), QStringLiteral("ok by code"));
    // Shift+Enter makes a paragraph like Enter, so the text counts it as CR LF.
    QTest::keyClick(box.editor(), Qt::Key_Return, Qt::ShiftModifier);
    // Typing "ok " left the caret at 3, so the new break falls there. By itself QTextEdit answers
    // Shift+Enter with a line separator inside the same paragraph.
    EXPECT_EQ(box.Text(), QStringLiteral("ok \r\nby code"));
}

TEST(RichTextBox, EventsFollowUserAndCode) {
    RichTextBox box;
    box.resize(300, 200);
    box.show();
    QApplication::setActiveWindow(&box);
    QSignalSpy change(&box, &RichTextBox::Change);
    QSignalSpy sel(&box, &RichTextBox::SelChange);
    QSignalSpy click(&box, &RichTextBox::Click);
    QSignalSpy focus(&box, &RichTextBox::GotFocus);

    box.SetText(QStringLiteral("hello world"));
    // Replacing the whole text is reported once, not once for each edit inside. For a format
    // change the test only asks for at least one more signal.
    EXPECT_EQ(change.count(), 1);
    box.SetTextRTF(Formatted(QStringLiteral("a b"), QStringLiteral("b")));
    EXPECT_EQ(change.count(), 2);
    box.SetSelStart(0);
    box.SetSelLength(1);
    const int before = change.count();
    box.SetSelColor(Qt::blue);
    EXPECT_GT(change.count(), before);

    // Drops the signals from the selection calls above, so the counts below start at zero.
    sel.clear();
    box.SetSelStart(2);
    EXPECT_EQ(sel.count(), 1);
    // Setting the start where it already is, with nothing selected, changes nothing, so the count
    // stays at 1. Extending the selection by one character is a change and makes it 2.
    box.SetSelStart(2);
    EXPECT_EQ(sel.count(), 1);
    box.SetSelLength(1);
    EXPECT_EQ(sel.count(), 2);

    box.activateWindow();
    box.editor()->setFocus();
    if (!testsupport::WaitFor([&] { return focus.count() > 0; }, std::chrono::milliseconds(500))) {
        // Some platforms never activate a window nobody looks at: hand the box the focus event itself.
        QFocusEvent in(QEvent::FocusIn, Qt::MouseFocusReason);
        QApplication::sendEvent(box.editor(), &in);
    }
    // Whether the focus came from the platform or from the event sent by hand, the box must report
    // it exactly once.
    EXPECT_EQ(focus.count(), 1);
    const int typed = change.count();
    box.SetSelStart(box.Text().size());
    QTest::keyClicks(box.editor(), QStringLiteral("!"));
    EXPECT_GT(change.count(), typed);

    box.SetText(QStringLiteral("word"));
    box.SetSelStart(3);
    // The event goes to the viewport, which is the widget that receives the mouse in a QTextEdit.
    // The point is at the upper left, in front of the word, so the caret moves from 3 to 0.
    QTest::mouseClick(box.editor()->viewport(), Qt::LeftButton, {}, QPoint(2, 2));
    EXPECT_EQ(click.count(), 1);
    EXPECT_EQ(box.SelStart(), 0);
    // The right button is not reported as a click, so the count stays at 1.
    QTest::mouseClick(box.editor()->viewport(), Qt::RightButton, {}, QPoint(2, 2));
    EXPECT_EQ(click.count(), 1);
}

TEST(RichTextBox, ClipboardCarriesRtfAndPastePrefersIt) {
    QClipboard* clip = QApplication::clipboard();
    RichTextBox box;
    box.SetText(QStringLiteral("copy me"));
    Select(box, QStringLiteral("copy"));
    box.SetSelBold(true);
    box.Copy();
    ASSERT_NE(clip->mimeData(), nullptr);
    // Copy offers the two RTF formats and no plain text, unlike the editor's own copy further
    // down, which adds the text as well.
    EXPECT_EQ(clip->mimeData()->formats(), (QStringList{QStringLiteral("text/rtf"), QStringLiteral("application/rtf")}));
    EXPECT_TRUE(RichTextBox::ClipboardHasRTF());

    RichTextBox target;
    target.SetText(QStringLiteral("[]"));
    target.SetSelStart(1);
    EXPECT_TRUE(target.Paste());
    EXPECT_EQ(target.Text(), QStringLiteral("[copy]"));
    Select(target, QStringLiteral("copy"));
    EXPECT_EQ(target.SelBold(), std::optional<bool>(true));

    // Plain text goes in with the format at the caret.
    clip->setText(QStringLiteral("plain\r\ntext"));
    EXPECT_FALSE(RichTextBox::ClipboardHasRTF());
    target.SetSelStart(1);
    // The italic is set after the caret is placed, because moving the caret makes the format at
    // the new place the current one.
    target.SetSelItalic(true);
    EXPECT_TRUE(target.Paste());
    EXPECT_EQ(target.Text(), QStringLiteral("[plain\r\ntextcopy]"));
    Select(target, QStringLiteral("plain"));
    EXPECT_EQ(target.SelItalic(), std::optional<bool>(true));

    // With an empty clipboard Paste inserts nothing and tells its caller so by returning false.
    clip->clear();
    EXPECT_FALSE(target.Paste());

    // The keyboard's copy and paste go through the same RTF.
    Select(box, QStringLiteral("copy me"));
    box.editor()->copy();
    EXPECT_TRUE(clip->mimeData()->hasFormat(QStringLiteral("text/rtf")));
    EXPECT_EQ(clip->mimeData()->text(), QStringLiteral("copy me"));
    target.SetText(QString());
    target.editor()->paste();
    EXPECT_EQ(target.Text(), QStringLiteral("copy me"));
    Select(target, QStringLiteral("copy"));
    // The text alone could have come from the plain text on the clipboard. That "copy" is bold
    // again shows that the RTF was used.
    EXPECT_EQ(target.SelBold(), std::optional<bool>(true));
}

TEST(RichTextBox, PaintsFormattedText) {
    RichTextBox box;
    box.resize(480, 260);
    box.SetBulletIndent(200);
    box.SetText(QString::fromUtf8("Formatted body\r\nfirst bullet\r\nsecond bullet\r\nIndented 400 twips\r\n"
                                  "Visit www.example.org today\r\nשלום עולם\r\nCentred"));
    Select(box, QStringLiteral("Formatted"));
    box.SetSelBold(true);
    box.SetSelFontSize(16);
    Select(box, QStringLiteral("body"));
    box.SetSelItalic(true);
    // The selection ends inside the second bullet line. A bullet belongs to the whole paragraph,
    // so both lines get one.
    Select(box, QStringLiteral("first bullet\r\nsecond"));
    box.SetSelBullet(true);
    Select(box, QStringLiteral("Indented"));
    box.SetSelIndent(400);
    Select(box, QStringLiteral("www.example.org"));
    box.SetSelColor(QColor(0, 0, 255));
    box.SetSelUnderline(true);
    Select(box, QStringLiteral("Centred"));
    box.SetSelAlignment(2);
    box.SetSelStrikeThru(true);
    // Clears the selection, so that its highlight does not cover the text in the picture.
    box.SetSelStart(0);
    box.show();
    const QImage shot = box.grab().toImage();
    // The picture is written to disk only when this variable names a folder. The checks below work
    // on the image in memory and do not need it.
    const QByteArray dir = qgetenv("ORV_SCREENSHOT_DIR");
    if (!dir.isEmpty()) shot.save(QString::fromLocal8Bit(dir) + QStringLiteral("/richtextbox.png"));
    int blue = 0;
    for (int y = 0; y < shot.height(); ++y)
        for (int x = 0; x < shot.width(); ++x) {
            const QColor c = shot.pixelColor(x, y);
            // Counts nearly pure blue only. A glyph edge blended half with white, about (128, 128,
            // 255), is left out, so the limit of 20 is met by solid parts of the link's letters
            // and its underline.
            if (c.blue() > 200 && c.red() < 80 && c.green() < 80) ++blue;
        }
    EXPECT_GT(blue, 20);

    // The same content read back from its RTF looks the same.
    RichTextBox reread;
    // Must match before the pictures are taken: images of different sizes never compare equal, and
    // another width could wrap the lines differently.
    reread.resize(box.size());
    reread.SetTextRTF(box.TextRTF());
    reread.show();
    EXPECT_TRUE(reread.grab().toImage() == shot);
}

TEST(RichTextBox, OneReadOfTheSelectionFormatAgreesWithEachMember) {
    // Runs in different fonts, sizes, colours and styles over three
    // paragraphs, one bulleted: every selection over the text reads the same
    // through SelFormat as through the members one by one.
    RichTextBox box;
    box.SetText(QStringLiteral("plain bold ital\r\nred big\r\nlist item"));
    Select(box, QStringLiteral("bold ital"));
    box.SetSelBold(true);
    // The pieces overlap on purpose: "ital" is bold and italic, "red" is italic, red and
    // underlined, and the italic runs across a paragraph break.
    Select(box, QStringLiteral("ital\r\nred"));
    box.SetSelItalic(true);
    Select(box, QStringLiteral("red"));
    box.SetSelColor(Qt::red);
    box.SetSelUnderline(true);
    Select(box, QStringLiteral("big"));
    box.SetSelFontSize(20);
    box.SetSelFontName(QStringLiteral("Courier New"));
    box.SetSelStrikeThru(true);
    Select(box, QStringLiteral("list item"));
    box.SetBulletIndent(200);
    box.SetSelBullet(true);

    const int n = box.Text().size();
    for (int start = 0; start <= n; ++start) {
        // Lengths run 0, 1, 2, 3, 4, then 7, 10 and so on: every short selection, where single
        // characters and breaks matter, and a sample of the long ones. The bound keeps start plus
        // length within the 35 characters. Starts between CR and LF are included, such as 16,
        // which goes back to 15.
        for (int length = 0; start + length <= n; length += (length < 4 ? 1 : 3)) {
            box.SetSelStart(start);
            box.SetSelLength(length);
            const SelectionFormat f = box.SelFormat();
            const std::string at = std::to_string(start) + "+" + std::to_string(length);
            EXPECT_EQ(f.bold, box.SelBold()) << at;
            EXPECT_EQ(f.italic, box.SelItalic()) << at;
            EXPECT_EQ(f.underline, box.SelUnderline()) << at;
            EXPECT_EQ(f.strikeThru, box.SelStrikeThru()) << at;
            EXPECT_EQ(f.fontName, box.SelFontName()) << at;
            EXPECT_EQ(f.fontSize, box.SelFontSize()) << at;
            EXPECT_EQ(f.color, box.SelColor()) << at;
            EXPECT_EQ(f.bullet, box.SelBullet()) << at;
        }
    }
}

TEST(RichTextBox, IndentsChangeParagraphByParagraph) {
    RichTextBox box;
    box.SetText(QStringLiteral("one\r\ntwo\r\nthree"));
    const int indents[] = {150, 200, 450};
    for (int i = 0; i < 3; ++i) {
        Select(box, QStringList{QStringLiteral("one"), QStringLiteral("two"), QStringLiteral("three")}[i]);
        box.SetSelIndent(indents[i]);
    }
    box.SetSelStart(0);
    box.SetSelLength(box.Text().size());
    // The function gets each paragraph's own indent, so it works where SelIndent would be mixed
    // and offer no value to step from. 150 and 200 become 0, and 450 becomes 250.
    box.ChangeSelIndents([](int twips) { return twips >= 200 ? twips - 200 : 0; });
    const Rtf::Content c = Rtf::Read(box.TextRTF());
    // Stops the test here if the count is wrong, because the lines below index the paragraphs
    // directly.
    ASSERT_EQ(c.paragraphs.size(), 3u);
    EXPECT_EQ(c.paragraphs[0].leftTwips, 0);
    EXPECT_EQ(c.paragraphs[1].leftTwips, 0);
    EXPECT_EQ(c.paragraphs[2].leftTwips, 250);
}

// A long text is dropped at once in a box that fills in steps: what follows
// it keeps the typing format and the paragraph format (a bullet, an indent,
// an alignment) as a box that takes the text out as an edit does.
TEST(RichTextBox, DroppingALongTextKeepsTheFormatsAsTakingItOutDoes) {
    QString lines;
    for (int i = 0; i < 4000; ++i) lines += QStringLiteral("line %1 of a long text\r\n").arg(i);
    QByteArray rtf[2];
    for (const bool inSteps : {false, true}) {
        SCOPED_TRACE(inSteps ? "in steps" : "at once");
        RichTextBox box;
        box.resize(400, 300);
        box.SetFillInSteps(inSteps);
        // Every generated line ends in a break, so "the last line" is a paragraph of its own, the
        // 4001st.
        box.SetText(lines + QStringLiteral("the last line"));
        // Brings the stepwise fill to its end before any formatting, so that the last paragraph is
        // there to be reached through the size of the text.
        box.CompleteFill();
        // The first paragraph centred; the last one bulleted and indented.
        box.SetSelAlignment(2);
        box.SetSelStart(box.Text().size());
        box.SetBulletIndent(200);
        box.SetSelBullet(true);
        box.SetSelIndent(300);
        box.SetSelFontName(QStringLiteral("Arial"));
        box.SetSelFontSize(10);
        box.SetText(QString());
        EXPECT_EQ(box.SelBullet(), std::optional<bool>(true));
        EXPECT_EQ(box.SelIndent(), std::optional<int>(300));
        // The alignment comes from the last paragraph, where the caret was, and not from the
        // centred first one, which would give 2.
        EXPECT_EQ(box.SelAlignment(), std::optional<int>(0));
        EXPECT_EQ(box.SelFontName(), std::optional<QString>(QStringLiteral("Arial")));
        box.SetText(QStringLiteral("new\r\nlines"));
        // The flag serves as the index: 0 holds the RTF of the box filled at once, 1 that of the
        // box filled in steps. They are compared after both passes.
        rtf[inSteps] = box.TextRTF();
    }
    EXPECT_EQ(rtf[1], rtf[0]);
}
