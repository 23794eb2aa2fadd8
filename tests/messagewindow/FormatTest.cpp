// The formatting band of the message window, driven as a user does: the
// selection made with keys in the body, the real keys clicked, the font and
// colour boxes answered through their stand-ins.

#include "CommonDialog.h"
#include "ControlProps.h"
#include "ListView.h"
#include "MessageWindowFixture.h"
#include "OldComboBox.h"
#include "RichTextBox.h"
#include "Rtf.h"
#include "RuntimeError.h"
#include "Screenshots.h"
#include "TrovToolBar.h"
#include "WindowDriver.h"
#include "cButton.h"
#include "cToolBar.h"

#include <QClipboard>
#include <QLineEdit>
#include <QMimeData>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTest>
#include <QTextEdit>
#include <QTreeWidget>

using namespace messagewindowtest;

namespace {

constexpr std::uint32_t kPressed = 0xFFFFFF;

class Format : public MessageWindowTest {
protected:
    void TearDown() override {
        SetFontDialogHandler({});
        SetColorDialogHandler({});
        SetScreenFontsHandler({});
        MessageWindowTest::TearDown();
    }

    // A new message window whose body holds text, the caret in the body.
    QPointer<fMessage> window(const QString& text) {
        QPointer<fMessage> w = open(QString(), true, true);
        w->activateWindow();
        w->txtBodyText->SetText(text);
        w->txtBodyText->editor()->setFocus();
        QCoreApplication::processEvents();
        return w;
    }

    static QWidget* editor(fMessage* w) { return w->txtBodyText->editor(); }
    static void key(fMessage* w, Qt::Key k, Qt::KeyboardModifiers m = {}, int times = 1) {
        for (int i = 0; i < times; ++i) QTest::keyClick(editor(w), k, m);
    }
    // Selects `length` characters from `from` on the first line with keys.
    static void selectOnFirstLine(fMessage* w, int from, int length) {
        key(w, Qt::Key_Home, Qt::ControlModifier);
        key(w, Qt::Key_Right, {}, from);
        key(w, Qt::Key_Right, Qt::ShiftModifier, length);
    }
    static bool pressed(fMessage* w, const char* k) {
        return BackColor(w->TrovToolBarMessage->ButtonControl(QLatin1String(k))) == kPressed;
    }
    static QWidget* formatBand(fMessage* w) {
        return w->TrovToolBarMessage->Item(QStringLiteral("MESSAGE_FORMAT"))->Control;
    }
    // Clicks a key and checks the common end: the body has the focus (taken
    // away first, to a list that leaves the band enabled) and the band is enabled.
    static void click(fMessage* w, const char* k) {
        w->ListViewAttachments->Widget()->setFocus();
        ASSERT_TRUE(testsupport::ClickToolbarItem(w->TrovToolBarMessage, QLatin1String(k))) << k;
        EXPECT_EQ(w->focusWidget(), editor(w)) << k;
        EXPECT_TRUE(formatBand(w)->isEnabled()) << k;
    }
};

// What one toggle key changes, read from the box and from its RTF.
struct ToggleKey {
    const char* key;
    std::optional<bool> (RichTextBox::*get)() const;
    void (RichTextBox::*set)(bool);
    bool Rtf::CharProps::*prop;
};
const ToggleKey kCharToggles[] = {
    {"BOLD", &RichTextBox::SelBold, &RichTextBox::SetSelBold, &Rtf::CharProps::bold},
    {"ITALIC", &RichTextBox::SelItalic, &RichTextBox::SetSelItalic, &Rtf::CharProps::italic},
    {"UNDERLINE", &RichTextBox::SelUnderline, &RichTextBox::SetSelUnderline, &Rtf::CharProps::underline},
    {"STRIKETHRU", &RichTextBox::SelStrikeThru, &RichTextBox::SetSelStrikeThru, &Rtf::CharProps::strike},
};

// The attribute of every character of the first paragraph, as "0" and "1".
QString attributeMap(const QByteArray& rtf, bool Rtf::CharProps::*prop) {
    QString map;
    for (const Rtf::Run& r : Rtf::Read(rtf).paragraphs.at(0).runs) map += QString(r.text.size(), QLatin1Char(r.props.*prop ? '1' : '0'));
    return map;
}

TEST_F(Format, ToggleKeysOnCaretUniformAndMixedSelections) {
    // "one two three" with "two" carrying the attribute; the key's result on
    // each selection, and the key pressed exactly when the result is on.
    for (const ToggleKey& t : kCharToggles) {
        const struct {
            const char* what;
            int from, length;
            const char* after;  // the attribute over "one two three"
            bool on;            // the selection's (or caret's) state afterwards
        } cases[] = {
            {"caret", 1, 0, "0000111000000", true},      // only the typing format changes
            {"uniform", 4, 3, "0000000000000", false},    // "two" loses it
            {"mixed", 0, 7, "1111111000000", true},       // "one two" gets it throughout
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(t.key) + " " + c.what);
            QPointer<fMessage> w = window(QStringLiteral("one two three"));
            w->txtBodyText->SetSelStart(4);
            w->txtBodyText->SetSelLength(3);
            (w->txtBodyText->*t.set)(true);
            selectOnFirstLine(w, c.from, c.length);
            click(w, t.key);
            EXPECT_EQ((w->txtBodyText->*t.get)(), std::optional<bool>(c.on));
            EXPECT_EQ(attributeMap(w->txtBodyText->TextRTF(), t.prop), QString::fromLatin1(c.after));
            EXPECT_EQ(pressed(w, t.key), c.on);
            if (c.length == 0) {
                // What is typed at the caret takes the new state.
                QTest::keyClicks(editor(w), QStringLiteral("x"));
                EXPECT_EQ(attributeMap(w->txtBodyText->TextRTF(), t.prop), QStringLiteral("01000111000000"));
            }
        }
    }
}

TEST_F(Format, BulletsOnCaretUniformAndMixedParagraphs) {
    const struct {
        const char* what;
        int downs;       // lines the selection spans below the first
        bool firstHadBullet;
        std::vector<bool> after;
    } cases[] = {
        {"caret", -1, false, {true, false}},
        {"uniform", 0, true, {false, false}},
        {"mixed", 1, true, {true, true}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QPointer<fMessage> w = window(QStringLiteral("one\r\ntwo"));
        if (c.firstHadBullet) w->txtBodyText->SetSelBullet(true);
        key(w, Qt::Key_Home, Qt::ControlModifier);
        if (c.downs >= 0) {
            key(w, Qt::Key_Down, Qt::ShiftModifier, c.downs);
            key(w, Qt::Key_End, Qt::ShiftModifier);
        }
        click(w, "BULLETS");
        const Rtf::Content content = Rtf::Read(w->txtBodyText->TextRTF());
        ASSERT_EQ(content.paragraphs.size(), 2u);
        for (size_t i = 0; i < 2; ++i) EXPECT_EQ(content.paragraphs[i].bullet, c.after[i]) << i;
        EXPECT_EQ(pressed(w, "BULLETS"), c.after[0]);
    }
}

TEST_F(Format, IndentsAndAlignmentsActOnEachParagraph) {
    QPointer<fMessage> w = window(QStringLiteral("one\r\ntwo\r\nthree"));
    RichTextBox& body = *w->txtBodyText;
    const int start[] = {150, 200, 450};
    for (int i = 0; i < 3; ++i) {
        body.SetSelStart(i * 5);
        body.SetSelIndent(start[i]);
    }
    const auto indents = [&] {
        std::vector<int> v;
        for (const Rtf::Paragraph& p : Rtf::Read(body.TextRTF()).paragraphs) v.push_back(p.leftTwips);
        return v;
    };
    key(w, Qt::Key_Home, Qt::ControlModifier);
    key(w, Qt::Key_End, Qt::ControlModifier | Qt::ShiftModifier);
    click(w, "INDENT_OUT");
    EXPECT_EQ(indents(), (std::vector<int>{0, 0, 250}));
    key(w, Qt::Key_Home, Qt::ControlModifier);
    click(w, "INDENT_IN");
    click(w, "INDENT_IN");
    EXPECT_EQ(indents(), (std::vector<int>{400, 0, 250}));

    const std::pair<const char*, int> alignments[] = {{"ALIGN_RIGHT", 1}, {"ALIGN_CENTER", 2}, {"ALIGN_LEFT", 0}};
    for (const auto& [k, alignment] : alignments) {
        click(w, k);
        EXPECT_EQ(body.SelAlignment(), std::optional<int>(alignment)) << k;
        EXPECT_EQ(Rtf::Read(body.TextRTF()).paragraphs.at(0).alignment, alignment) << k;
    }
    // The direction keys do nothing.
    const QByteArray before = body.TextRTF();
    click(w, "LEFT_TO_RIGHT");
    click(w, "RIGHT_TO_LEFT");
    EXPECT_EQ(body.TextRTF(), before);
}

TEST_F(Format, ReadModeBodyStillFormats) {
    QPointer<fMessage> w = open(QString(), false, false);
    ASSERT_TRUE(w->txtBodyText->Locked());
    w->activateWindow();
    w->txtBodyText->SetText(QStringLiteral("hello there"));
    editor(w)->setFocus();
    selectOnFirstLine(w, 0, 5);
    click(w, "BOLD");
    EXPECT_EQ(w->txtBodyText->SelBold(), std::optional<bool>(true));
}

TEST_F(Format, PressedStatesFollowTheSelection) {
    QPointer<fMessage> w = window(QStringLiteral("plain bold"));
    w->txtBodyText->SetSelStart(6);
    w->txtBodyText->SetSelLength(4);
    w->txtBodyText->SetSelBold(true);
    QWidget* bold = w->TrovToolBarMessage->ButtonControl(QStringLiteral("BOLD"));
    const auto marked = [&] {  // a colour no update gives, to see whether one came
        SetBackColor(bold, 0x123456);
    };
    key(w, Qt::Key_Home, Qt::ControlModifier);

    // The first change on plain text leaves the key as it was loaded.
    marked();
    key(w, Qt::Key_Right);
    EXPECT_EQ(BackColor(bold), 0x123456u);

    const struct {
        const char* what;
        std::function<void()> move;
        std::optional<std::uint32_t> colour;  // none: untouched
    } steps[] = {
        {"into bold", [&] { key(w, Qt::Key_End); }, kPressed},
        {"within bold", [&] { marked(); key(w, Qt::Key_Left); }, 0x123456u},
        {"partly bold", [&] { key(w, Qt::Key_Home, Qt::ShiftModifier); }, BackColor(formatBand(w))},
        {"partly bold again", [&] { marked(); key(w, Qt::Key_Right, Qt::ShiftModifier); }, 0x123456u},
        {"wholly bold", [&] { selectOnFirstLine(w, 6, 4); }, kPressed},
        {"plain caret", [&] { key(w, Qt::Key_Home); }, BackColor(formatBand(w))},
        {"plain again", [&] { marked(); key(w, Qt::Key_Right); }, 0x123456u},
    };
    for (const auto& s : steps) {
        s.move();
        EXPECT_EQ(BackColor(bold), *s.colour) << s.what;
    }
}

TEST_F(Format, CombosFollowTheSelectionAndFormatIt) {
    SetScreenFontsHandler([] { return QStringList{QStringLiteral("Arial"), QStringLiteral("Miriam")}; });
    QPointer<fMessage> w = window(QString());
    auto* fonts = qobject_cast<OldComboBox*>(w->TrovToolBarMessage->ButtonControl(QStringLiteral("FONTS_COMBO")));
    auto* sizes = qobject_cast<OldComboBox*>(w->TrovToolBarMessage->ButtonControl(QStringLiteral("FONTS_SIZES_COMBO")));
    ASSERT_TRUE(fonts && sizes);
    EXPECT_EQ(fonts->ListCount(), 2);
    EXPECT_EQ(sizes->ListCount(), 65);
    EXPECT_EQ(sizes->List(0), QStringLiteral("8"));
    EXPECT_EQ(sizes->List(64), QStringLiteral("72"));
    // The load picked Miriam, whose click set the caret's font; the size shows 10 without a click.
    EXPECT_EQ(fonts->Text(), QStringLiteral("Miriam"));
    EXPECT_EQ(sizes->Text(), QStringLiteral("10"));
    QTest::keyClicks(editor(w), QStringLiteral("ab cd"));
    EXPECT_EQ(w->txtBodyText->SelFontName(), std::optional<QString>(QStringLiteral("Miriam")));

    // A size that is no number or not above 0 changes nothing.
    selectOnFirstLine(w, 0, 2);
    QSignalSpy changes(w->txtBodyText, &RichTextBox::Change);
    const QByteArray before = w->txtBodyText->TextRTF();
    for (const char* text : {"0", "abc"}) {
        sizes->SetText(QLatin1String(text));
        Q_EMIT sizes->Click();
        EXPECT_EQ(w->txtBodyText->TextRTF(), before) << text;
    }
    EXPECT_EQ(changes.count(), 0);

    // Picking 12 formats the selection; a selection change into that run
    // selects "12" again without formatting anything.
    w->ListViewAttachments->Widget()->setFocus();
    sizes->SetListIndex(sizes->findText(QStringLiteral("12")));
    EXPECT_EQ(w->focusWidget(), editor(w));
    EXPECT_EQ(w->txtBodyText->SelFontSize(), std::optional<double>(12));
    sizes->SetText(QStringLiteral("10"));
    fonts->SetListIndex(0);
    EXPECT_EQ(w->txtBodyText->SelFontName(), std::optional<QString>(QStringLiteral("Arial")));
    key(w, Qt::Key_End);
    changes.clear();
    key(w, Qt::Key_Home);
    key(w, Qt::Key_Right);
    EXPECT_EQ(sizes->Text(), QStringLiteral("12"));
    EXPECT_EQ(fonts->Text(), QStringLiteral("Arial"));
    EXPECT_EQ(changes.count(), 0);
    EXPECT_FALSE(w->Suppressed());
    // Into the Miriam run at its size: both combos follow.
    key(w, Qt::Key_End);
    EXPECT_EQ(fonts->Text(), QStringLiteral("Miriam"));
    EXPECT_EQ(changes.count(), 0);
}

TEST_F(Format, WithoutMiriamNoFontIsSelected) {
    SetScreenFontsHandler([] { return QStringList{QStringLiteral("Arial"), QStringLiteral("Courier New")}; });
    QPointer<fMessage> w = window(QString());
    auto* fonts = qobject_cast<OldComboBox*>(w->TrovToolBarMessage->ButtonControl(QStringLiteral("FONTS_COMBO")));
    auto* sizes = qobject_cast<OldComboBox*>(w->TrovToolBarMessage->ButtonControl(QStringLiteral("FONTS_SIZES_COMBO")));
    EXPECT_EQ(fonts->ListIndex(), -1);
    EXPECT_EQ(sizes->Text(), QStringLiteral("10"));
    EXPECT_NE(w->txtBodyText->SelFontName(), std::optional<QString>(QStringLiteral("Miriam")));
}

TEST_F(Format, FontAndColourBoxesChangeNothingOnCancel) {
    // A selection over plain text and a blue underlined link.
    QPointer<fMessage> w = window(QStringLiteral("see http://x.org now"));
    w->txtBodyText->SetRangesColorUnderline({{4, 12}}, QColor(0, 0, 255));
    selectOnFirstLine(w, 0, 16);
    const QByteArray before = w->txtBodyText->TextRTF();

    int fontCalls = 0;
    std::optional<FontChoice> font;
    CommonDialog seen;
    SetFontDialogHandler([&](const CommonDialog& d) {
        ++fontCalls;
        seen.Flags = d.Flags;
        seen.FontName = d.FontName;
        return font;
    });
    std::optional<QColor> colour;
    QColor colourShown;
    SetColorDialogHandler([&](const CommonDialog& d) {
        colourShown = d.Color;
        return colour;
    });
    click(w, "FONTS");
    click(w, "COLORS");
    EXPECT_EQ(fontCalls, 1);
    EXPECT_EQ(w->txtBodyText->TextRTF(), before);
    EXPECT_EQ(seen.Flags, 3);
    EXPECT_EQ(seen.FontName, QString());  // not preset from the selection
    EXPECT_FALSE(colourShown.isValid());  // a mixed selection presets nothing

    // OK: the six font attributes, underline and strikethrough included.
    font = FontChoice{QStringLiteral("Courier New"), 16, true, true, false, true, QColor(Qt::green)};
    click(w, "FONTS");
    const Rtf::Content after = Rtf::Read(w->txtBodyText->TextRTF());
    const std::vector<Rtf::Run>& runs = after.paragraphs.at(0).runs;
    ASSERT_GE(runs.size(), 3u);
    EXPECT_EQ(runs[0].text, QStringLiteral("see "));
    EXPECT_EQ(runs[1].text, QStringLiteral("http://x.org"));
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(runs[i].props.font, QStringLiteral("Courier New"));
        EXPECT_EQ(runs[i].props.halfPoints, 32);
        EXPECT_TRUE(runs[i].props.bold && runs[i].props.italic && runs[i].props.strike);
        EXPECT_FALSE(runs[i].props.underline);
    }
    // The font box brings no colour: the link stays blue.
    EXPECT_EQ(runs[1].props.color, std::optional<QRgb>(QColor(0, 0, 255).rgb()));

    // OK in the colour box recolours; a single colour presets the box.
    colour = QColor(200, 0, 0);
    click(w, "COLORS");
    EXPECT_EQ(w->txtBodyText->SelColor(), std::optional<QColor>(QColor(200, 0, 0)));
    colour.reset();
    click(w, "COLORS");
    EXPECT_EQ(colourShown, QColor(200, 0, 0));
    EXPECT_EQ(w->txtBodyText->SelColor(), std::optional<QColor>(QColor(200, 0, 0)));
}

TEST_F(Format, FailingBoxStillGivesFocusAndBandBack) {
    QPointer<fMessage> w = window(QStringLiteral("text"));
    selectOnFirstLine(w, 0, 4);
    const QByteArray before = w->txtBodyText->TextRTF();
    SetFontDialogHandler([](const CommonDialog&) -> std::optional<FontChoice> {
        throw RuntimeError(5, QStringLiteral("Invalid procedure call or argument"));
    });
    SetColorDialogHandler([](const CommonDialog&) -> std::optional<QColor> {
        throw RuntimeError(5, QStringLiteral("Invalid procedure call or argument"));
    });
    click(w, "FONTS");
    click(w, "COLORS");
    EXPECT_EQ(w->txtBodyText->TextRTF(), before);
}

TEST_F(Format, CopyPutsRtfAlonePasteTakesRtfOrTheCaretsFormat) {
    QPointer<fMessage> w = window(QStringLiteral("bold plain"));
    w->txtBodyText->SetSelStart(0);
    w->txtBodyText->SetSelLength(4);
    w->txtBodyText->SetSelBold(true);
    selectOnFirstLine(w, 0, 4);
    click(w, "COPY");
    const QMimeData* copied = QApplication::clipboard()->mimeData();
    ASSERT_TRUE(copied);
    QStringList formats = copied->formats();
    formats.sort();
    EXPECT_EQ(formats, (QStringList{QStringLiteral("application/rtf"), QStringLiteral("text/rtf")}));

    // RTF keeps its format: a bold copy pasted at the end.
    key(w, Qt::Key_End);
    click(w, "PASTE");
    EXPECT_EQ(w->txtBodyText->Text(), QStringLiteral("bold plainbold"));
    EXPECT_EQ(attributeMap(w->txtBodyText->TextRTF(), &Rtf::CharProps::bold), QStringLiteral("11110000001111"));

    // Plain text takes the format at the caret: inside the bold word.
    QApplication::clipboard()->setText(QStringLiteral("xy"));
    key(w, Qt::Key_Home);
    key(w, Qt::Key_Right, {}, 2);
    click(w, "PASTE");
    EXPECT_EQ(w->txtBodyText->Text(), QStringLiteral("boxyld plainbold"));
    EXPECT_EQ(attributeMap(w->txtBodyText->TextRTF(), &Rtf::CharProps::bold), QStringLiteral("1111110000001111"));
}

// ---- A picture of a window with pressed keys, on a real display

constexpr char kShowVar[] = "ORV_FORMAT_SHOW_UNTIL";

TEST_F(Format, ShownOnTheDisplayOfTheParent) {
    if (!testsupport::IsScreenshotChild(kShowVar)) GTEST_SKIP() << "runs only as the child of the screenshot test";
    QPointer<fMessage> w = window(QStringLiteral("Bold and italic words\r\nA bulleted line"));
    w->move(20, 20);
    selectOnFirstLine(w, 0, 4);
    click(w, "BOLD");
    click(w, "ITALIC");
    key(w, Qt::Key_Down);
    click(w, "BULLETS");
    selectOnFirstLine(w, 0, 4);
    pump();
    testsupport::ShownForScreenshot(kShowVar, QStringLiteral("pressed"));
}

TEST(FormatScreenshots, UnderXvfb) {
    if (testsupport::IsScreenshotChild(kShowVar)) GTEST_SKIP();
    testsupport::ScreenshotsOfChild(kShowVar, QStringLiteral("Format.ShownOnTheDisplayOfTheParent"),
                                    {{QStringLiteral("pressed"), QStringLiteral("message-format-pressed")}});
}

}  // namespace

namespace {

// Runs SQL on the program folder's toolbar layouts.
void layoutsChange(const QString& path, const QStringList& statements) {
    const QString name = QStringLiteral("format-test-layouts");
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(path);
        ASSERT_TRUE(db.open());
        for (const QString& sql : statements) {
            QSqlQuery q(db);
            EXPECT_TRUE(q.exec(sql)) << sql.toStdString();
        }
    }
    QSqlDatabase::removeDatabase(name);
}

TEST_F(Format, LayoutsWithoutSomeKeysOrTheBandStillWork) {
    const struct {
        const char* what;
        QStringList sql;
    } layouts[] = {
        {"keys and combos removed",
         {QStringLiteral("DELETE FROM TV_ToolBarsButtons WHERE ButtonKey IN ('BOLD', 'BULLETS', 'FONTS_COMBO', "
                         "'FONTS_SIZES_COMBO')")}},
        {"formatting band removed",
         {QStringLiteral("DELETE FROM TV_ToolBarsButtons WHERE ToolBarID = 4"),
          QStringLiteral("DELETE FROM TV_ToolBars WHERE ID = 4")}},
    };
    for (const auto& l : layouts) {
        SCOPED_TRACE(l.what);
        layoutsChange(root() + QStringLiteral("Toolbars.Mdb"), l.sql);
        QPointer<fMessage> w = window(QStringLiteral("some words here"));
        ASSERT_TRUE(w);
        selectOnFirstLine(w, 0, 4);
        w->txtSubject->setFocus();
        editor(w)->setFocus();
        w->KeyPress(QStringLiteral("ITALIC"));
        key(w, Qt::Key_End);
        EXPECT_TRUE(openWindow(w));
        if (QWidget* italic = w->TrovToolBarMessage->ButtonControl(QStringLiteral("ITALIC"))) {
            EXPECT_EQ(w->txtBodyText->SelItalic(), std::optional<bool>(false));
            EXPECT_TRUE(italic->isEnabled());
        }
    }
}

}  // namespace
