// The automatic-signature editor driven as a user does, in a program folder
// of its own: what OK stores in "AutoSignature.Rtf" and in the settings, what
// Cancel, the close box and Escape leave, and what a message window then shows.

#include "DialogsFixture.h"

#include "CommonDialog.h"
#include "MessageWindowFactory.h"
#include "RichTextBox.h"
#include "Rtf.h"
#include "fAutoSignature.h"
#include "fMessage.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QPushButton>
#include <QScopeGuard>
#include <QTest>
#include <QTextEdit>

using namespace dialogstest;
using testsupport::ReadFile;
using testsupport::WriteFile;

namespace {

// edit() shows the editor and runs an action in it; file() and storedMode() then read what was
// left on disk. The mode is checked in two places, the Globals row and mMail::AutoSignatureMode,
// because OK has to update both.
class AutoSignature : public DialogTest {
protected:
    // The font handler outlives a test, and one test installs a lambda that refers to its own
    // local variable. Left in place, it would point at a destroyed object.
    void TearDown() override {
        SetFontDialogHandler({});
        DialogTest::TearDown();
    }
    QString file() const { return pf.file(QStringLiteral("AutoSignature.Rtf")); }
    QVariant storedMode() const { return pf.scalar(QStringLiteral("SELECT AutoSignatureMode FROM Globals")); }
    // Opens the editor and runs action once it is on screen; the action closes it.
    static bool edit(std::function<void(fAutoSignature*)> action) {
        // The editor lives on the stack, so the pointer given to the action is valid just until
        // this function returns.
        fAutoSignature editor;
        const auto ran = OnModal<fAutoSignature>(std::move(action));
        // Blocks until the action has closed the editor, so the flag returned below is final. It
        // stays false if the action never ran.
        editor.mShow();
        return *ran;
    }
    // Keys have to go to the editing widget inside the rich text box, not to the box around it.
    static QWidget* text(fAutoSignature* d) { return d->txtSignatureText->editor(); }
    static void click(QWidget* w) { QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center()); }
};

TEST_F(AutoSignature, NoFileStartsEmptyAndOkWritesOne) {
    ASSERT_FALSE(QFile::exists(file()));
    mMail::AutoSignatureMode = 0;
    EXPECT_TRUE(edit([&](fAutoSignature* d) {
        EXPECT_EQ(d->windowTitle(), QStringLiteral("Auto Signature"));
        EXPECT_EQ(d->txtSignatureText->Text(), QString());
        click(d->fbtnOK);
    }));
    // An untouched box supplies the expected bytes, so the test does not depend on how empty RTF
    // is spelled.
    RichTextBox empty;
    EXPECT_EQ(ReadFile(file()), empty.TextRTF());
    EXPECT_EQ(storedMode().toInt(), 0);

    // Bytes that are no RTF come in as text.
    WriteFile(file(), "hello\r\nworld");
    EXPECT_TRUE(edit([&](fAutoSignature* d) {
        EXPECT_EQ(d->txtSignatureText->Text(), QStringLiteral("hello\r\nworld"));
        click(d->btnCancel);
    }));
}

// Follows one signature from typing through the file, the RTF reader and a second editor into a
// message window, comparing text and format on the way.
TEST_F(AutoSignature, FormattedTwoLinesAreStoredReadAgainAndAddedToANewMessage) {
    const QString hebrew = QString::fromUtf8("שלום לכולם");
    mMail::AutoSignatureMode = 0;
    // Answers in place of the font box: font, size, bold and colour are fixed, while italic,
    // underline and strikethrough are handed back as they came in. They must therefore still be
    // off in the stored runs.
    SetFontDialogHandler([](const CommonDialog& d) {
        FontChoice c;
        c.name = QStringLiteral("Miriam");
        c.size = 14;
        c.bold = true;
        c.italic = d.FontItalic;
        c.underline = d.FontUnderline;
        c.strikethru = d.FontStrikethru;
        c.color = QColor(0xC0, 0, 0);
        return std::optional<FontChoice>(c);
    });
    QByteArray held;
    EXPECT_TRUE(edit([&](fAutoSignature* d) {
        QWidget* t = text(d);
        t->setFocus();
        QTest::keyClicks(t, QStringLiteral("Best regards"));
        QTest::keyClick(t, Qt::Key_Return);  // a line break, the dialog stays
        testsupport::TypeText(t, hebrew);
        // Ctrl+Home and then Ctrl+Shift+End select both lines, so the bullets and the font below
        // reach both paragraphs.
        QTest::keyClick(t, Qt::Key_Home, Qt::ControlModifier);
        QTest::keyClick(t, Qt::Key_End, Qt::ControlModifier | Qt::ShiftModifier);
        click(d->btnBullets);
        click(d->btnFonts);
        // Clicking a toolbar button must give the focus back to the text so that typing can go on.
        EXPECT_EQ(d->focusWidget(), t);
        click(d->chkAddToNew);
        click(d->chkAddToForward);
        held = d->txtSignatureText->TextRTF();
        click(d->fbtnOK);
    }));
    const QByteArray stored = ReadFile(file());
    EXPECT_EQ(stored, held);
    EXPECT_TRUE(stored.endsWith("\r\n"));
    // The Hebrew line must be written as RTF escapes, since any raw byte of 128 or more fails
    // here.
    for (char c : stored) EXPECT_LT(static_cast<unsigned char>(c), 128u);
    const Rtf::Content content = Rtf::Read(stored);
    // ASSERT and not EXPECT, because the loop below indexes both paragraphs.
    ASSERT_EQ(content.paragraphs.size(), 2u);
    const QString lines[] = {QStringLiteral("Best regards"), hebrew};
    for (int i = 0; i < 2; ++i) {
        const Rtf::Paragraph& p = content.paragraphs[i];
        EXPECT_TRUE(p.bullet) << i;
        EXPECT_EQ(p.bulletIndentTwips, 210) << i;
        // The format is the same across a line, so it has to come back as a single run.
        ASSERT_EQ(p.runs.size(), 1u) << i;
        EXPECT_EQ(p.runs[0].text, lines[i]);
        EXPECT_EQ(p.runs[0].props.font, QStringLiteral("Miriam"));
        // RTF counts font sizes in half points, so 14 points are 28.
        EXPECT_EQ(p.runs[0].props.halfPoints, 28);
        EXPECT_TRUE(p.runs[0].props.bold);
        EXPECT_FALSE(p.runs[0].props.italic || p.runs[0].props.underline || p.runs[0].props.strike);
        EXPECT_EQ(p.runs[0].props.color, std::optional<QRgb>(qRgb(0xC0, 0, 0)));
    }
    // Mode 1 stands for new messages and 2 for forwarded ones; with both boxes ticked the sum 3 is
    // stored.
    EXPECT_EQ(storedMode().toInt(), 3);
    EXPECT_EQ(mMail::AutoSignatureMode, 3);

    // Opened again, the editor shows the same.
    EXPECT_TRUE(edit([&](fAutoSignature* d) {
        EXPECT_EQ(d->txtSignatureText->TextRTF(), stored);
        EXPECT_TRUE(d->chkAddToNew->isChecked());
        EXPECT_TRUE(d->chkAddToForward->isChecked());
        click(d->btnCancel);
    }));

    // A new message under mode 1 begins with two empty lines and the signature's runs.
    QFile::copy(QStringLiteral(ORV_BIN_DIR "/Toolbars.Mdb"), pf.file(QStringLiteral("Toolbars.Mdb")));
    mMail::AutoSignatureMode = 1;
    MessageWindowRequest request;
    request.bNew = true;
    request.bEdited = true;
    QPointer<fMessage> w = fMessage::Open(request);
    ASSERT_TRUE(w);
    // Runs on an early return from a failed ASSERT too. deleteLater only queues the deletion, and
    // no event loop is running here, so the queued event is sent by hand.
    const auto closeIt = qScopeGuard([&] {
        if (w) w->deleteLater();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    });
    const Rtf::Content body = Rtf::Read(w->txtBodyText->TextRTF());
    // Two empty lines plus the two signature lines make four, which the indexes up to 3 below rely
    // on.
    ASSERT_GE(body.paragraphs.size(), 4u);
    EXPECT_TRUE(body.paragraphs[0].runs.empty());
    EXPECT_TRUE(body.paragraphs[1].runs.empty());
    for (int i = 0; i < 2; ++i) {
        ASSERT_EQ(body.paragraphs[2 + i].runs.size(), 1u) << i;
        EXPECT_EQ(body.paragraphs[2 + i].runs[0].text, lines[i]);
        EXPECT_EQ(body.paragraphs[2 + i].runs[0].props, content.paragraphs[i].runs[0].props);
    }
}

// Mode 7 shows that the value is not read as bits: 1 and 2 are both set in it, yet neither box is
// ticked, and OK then stores 0.
TEST_F(AutoSignature, ModesLoadIntoTheBoxesAndOkStoresWhatTheyShow) {
    const struct {
        int mode;
        bool toNew, toForward;
        int stored;
    } cases[] = {{0, false, false, 0}, {1, true, false, 1}, {2, false, true, 2}, {3, true, true, 3}, {7, false, false, 0}};
    for (const auto& c : cases) {
        mMail::AutoSignatureMode = static_cast<std::uint8_t>(c.mode);
        EXPECT_TRUE(edit([&](fAutoSignature* d) {
            EXPECT_EQ(d->chkAddToNew->isChecked(), c.toNew) << c.mode;
            EXPECT_EQ(d->chkAddToForward->isChecked(), c.toForward) << c.mode;
            click(d->fbtnOK);
        }));
        EXPECT_EQ(storedMode().toInt(), c.stored) << c.mode;
        EXPECT_EQ(mMail::AutoSignatureMode, c.stored) << c.mode;
    }
}

// Both ways of closing run against the same file and settings, so the second pass also depends on
// the first having left them untouched.
TEST_F(AutoSignature, EscapeCancelAndTheCloseBoxStoreNothing) {
    WriteFile(file(), "{\\rtf1\\ansi Kept\\par}\r\n");
    mMail::AutoSignatureMode = 2;
    // Puts the mode into the settings table, so that 2 is there to be compared after the editor
    // closes.
    mMail::GlobalsSave(QString());
    const QByteArray bytes = ReadFile(file());
    for (const char* way : {"cancel", "close box"}) {
        EXPECT_TRUE(edit([&](fAutoSignature* d) {
            QTest::keyClick(text(d), Qt::Key_Escape);
            // A Qt dialog closes on Escape by default, so the key is sent to the dialog as well as
            // to the text.
            QTest::keyClick(d, Qt::Key_Escape);
            EXPECT_TRUE(d->isVisible()) << "Escape closed it";
            // Select all, bullets and a ticked box make real changes, so that there is something
            // to throw away.
            QTest::keyClick(text(d), Qt::Key_A, Qt::ControlModifier);
            click(d->btnBullets);
            click(d->chkAddToNew);
            if (QLatin1String(way) == QLatin1String("cancel")) click(d->btnCancel);
            else d->close();
        })) << way;
        EXPECT_EQ(ReadFile(file()), bytes) << way;
        EXPECT_EQ(storedMode().toInt(), 2) << way;
        EXPECT_EQ(mMail::AutoSignatureMode, 2) << way;
    }
}

// The font box must open with the format of the selected text. Its handler returns no choice,
// which counts as Cancel, so text and selection have to stay as they were.
TEST_F(AutoSignature, FontBoxIsPresetFromTheSelectionAndCancelKeepsIt) {
    WriteFile(file(), "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}{\\colortbl;\\red0\\green0\\blue255;}"
                      "\\f0\\fs20\\b\\cf1 Blue\\b0\\cf0  plain\\par}\r\n");
    CommonDialog seen;
    SetFontDialogHandler([&](const CommonDialog& d) {
        seen.Flags = d.Flags;
        seen.FontName = d.FontName;
        seen.FontSize = d.FontSize;
        seen.FontBold = d.FontBold;
        seen.Color = d.Color;
        return std::optional<FontChoice>();
    });
    EXPECT_TRUE(edit([&](fAutoSignature* d) {
        QWidget* t = text(d);
        t->setFocus();
        QTest::keyClick(t, Qt::Key_Home, Qt::ControlModifier);
        // Four steps from the start select "Blue", which is Arial, bold and blue. Its \fs20 is in
        // half points and gives size 10.
        for (int i = 0; i < 4; ++i) QTest::keyClick(t, Qt::Key_Right, Qt::ShiftModifier);
        const QByteArray before = d->txtSignatureText->TextRTF();
        click(d->btnFonts);
        EXPECT_EQ(seen.Flags, 259);
        EXPECT_EQ(seen.FontName, QStringLiteral("Arial"));
        EXPECT_EQ(seen.FontSize, 10);
        EXPECT_TRUE(seen.FontBold);
        EXPECT_EQ(seen.Color, QColor(0, 0, 255));
        EXPECT_EQ(d->txtSignatureText->TextRTF(), before);
        EXPECT_EQ(d->txtSignatureText->SelLength(), 4);
        EXPECT_EQ(d->focusWidget(), t);

        // Over both words bold and colour are mixed: the box keeps its own.
        seen = CommonDialog();
        // Extends the selection to "Blue plain". The font is the same throughout, but bold and
        // colour now differ within it.
        QTest::keyClick(t, Qt::Key_End, Qt::ShiftModifier);
        d->cmnDlgFonts->FontBold = false;
        // Mixed attributes must not overwrite what the box already holds, so the planted green and
        // non-bold reach the handler, while Arial still comes from the text.
        d->cmnDlgFonts->Color = QColor(Qt::green);
        click(d->btnFonts);
        EXPECT_FALSE(seen.FontBold);
        EXPECT_EQ(seen.Color, QColor(Qt::green));
        EXPECT_EQ(seen.FontName, QStringLiteral("Arial"));
        click(d->btnCancel);
    }));
}

TEST_F(AutoSignature, UnwritableFileKeepsTheDialogOpenAndStoresNothing) {
    // A folder with the signature's name makes writing the file fail.
    ASSERT_TRUE(QDir().mkdir(file()));
    mMail::AutoSignatureMode = 0;
    mMail::GlobalsSave(QString());
    EXPECT_TRUE(edit([&](fAutoSignature* d) {
        QTest::keyClicks(text(d), QStringLiteral("Sig"));
        click(d->chkAddToNew);
        click(d->fbtnOK);
        ASSERT_EQ(boxes.shown().size(), 1u);
        EXPECT_EQ(boxes.shown()[0].style, 64);
        EXPECT_FALSE(boxes.shown()[0].prompt.isEmpty());
        EXPECT_TRUE(d->isVisible());
        click(d->btnCancel);
    }));
    EXPECT_TRUE(QFileInfo(file()).isDir());
    // The ticked box would have given mode 1. A failed write keeps the old mode in the table as
    // well as in memory, so settings and file do not drift apart.
    EXPECT_EQ(storedMode().toInt(), 0);
    EXPECT_EQ(mMail::AutoSignatureMode, 0);
}

}  // namespace
