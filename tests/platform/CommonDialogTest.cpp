// The common dialog control: the Open box (Cancel, filter entries), the font
// and colour boxes and their stand-ins for tests.

#include "CommonDialog.h"
#include "RuntimeError.h"

#include <QApplication>
#include <QCheckBox>
#include <QFontDatabase>
#include <QFontDialog>
#include <QGroupBox>
#include <QPushButton>
#include <QScopeGuard>
#include <QTimer>
#include <gtest/gtest.h>
#include <optional>

// A handler that returns an empty optional stands for Cancel, so no real box opens. Cancel is
// silent by default and raises error 32755 once CancelError is set; the preset FileName survives
// it, while FileTitle stays empty because no file was chosen.
TEST(CommonDialog, CancelRaisesOnlyWhenAskedTo) {
    // The box is answered with Cancel.
    SetOpenDialogHandler([](const CommonDialog&) { return std::optional<QString>(); });
    // The handler outlives the dialog object, so it is taken out on every way out of the test;
    // otherwise later tests would get this answer too.
    const auto restore = qScopeGuard([] { SetOpenDialogHandler({}); });
    CommonDialog dialog;
    dialog.FileName = QStringLiteral("before.txt");
    EXPECT_NO_THROW(dialog.ShowOpen());
    EXPECT_EQ(dialog.FileName, QStringLiteral("before.txt"));
    EXPECT_EQ(dialog.FileTitle(), QString());
    dialog.CancelError = true;
    try {
        dialog.ShowOpen();
        // Reached only if ShowOpen returns normally. Without it a missing error would skip the
        // catch block and the test would pass.
        ADD_FAILURE() << "Cancel raised nothing";
    } catch (const RuntimeError& e) {
        EXPECT_EQ(e.Number(), 32755);
        EXPECT_EQ(e.Description(), QStringLiteral("Cancel was selected."));
    }
}

TEST(CommonDialog, FilterEntriesBecomeNameFilters) {
    // A filter is a run of description|pattern pairs. Semicolons between patterns become spaces,
    // "*.*" becomes "*", and a pattern already shown in the description is not repeated: "All
    // Files (*.*)|*.*" gives "All Files (*)". A description without a pattern gives no entry.
    const struct { const char* filter; QStringList expected; } cases[] = {
        {"Text|*.txt|All Files (*.*)|*.*", {QStringLiteral("Text (*.txt)"), QStringLiteral("All Files (*)")}},
        {"Pictures|*.bmp;*.gif", {QStringLiteral("Pictures (*.bmp *.gif)")}},
        {"*.txt|*.txt|All Files (*.*)|*.*", {QStringLiteral("*.txt (*.txt)"), QStringLiteral("All Files (*)")}},
        {"*.txt|*.txt||All Files (*.*)|*.*", {QStringLiteral("*.txt (*.txt)")}},  // an empty entry ends the list
        {"Text", {}},
        {"", {}},
    };
    for (const auto& c : cases) EXPECT_EQ(NameFiltersFromFilter(QString::fromUtf8(c.filter)), c.expected) << c.filter;
}

TEST(CommonDialog, FontBoxShowsItsPresetsAndOnlyOkChangesThem) {
    // The handler reads this at each call, so assigning it later switches from Cancel (empty) to
    // OK. It and the record below are declared before the guard, hence destroyed after the handler
    // that refers to them is removed.
    std::optional<FontChoice> answer;
    CommonDialog seen;
    SetFontDialogHandler([&](const CommonDialog& d) {
        seen.Flags = d.Flags;
        seen.FontName = d.FontName;
        seen.FontSize = d.FontSize;
        seen.FontBold = d.FontBold;
        seen.Color = d.Color;
        return answer;
    });
    const auto restore = qScopeGuard([] { SetFontDialogHandler({}); });
    CommonDialog dialog;
    dialog.Flags = CommonDialogFlags::ScreenFonts | CommonDialogFlags::PrinterFonts | CommonDialogFlags::Effects;
    dialog.FontName = QStringLiteral("Arial");
    dialog.FontSize = 12;
    dialog.FontBold = true;
    dialog.Color = Qt::blue;

    // Cancel: the presets stay; with CancelError it raises.
    dialog.ShowFont();
    // The three flags set above, combined into one number.
    EXPECT_EQ(seen.Flags, 259);
    EXPECT_EQ(seen.FontName, QStringLiteral("Arial"));
    EXPECT_EQ(seen.FontSize, 12);
    EXPECT_TRUE(seen.FontBold);
    EXPECT_EQ(seen.Color, QColor(Qt::blue));
    EXPECT_EQ(dialog.FontName, QStringLiteral("Arial"));
    dialog.CancelError = true;
    try {
        dialog.ShowFont();
        ADD_FAILURE() << "Cancel raised nothing";
    } catch (const RuntimeError& e) {
        EXPECT_EQ(e.Number(), 32755);
    }

    // OK copies every attribute; the colour only when the box shows effects.
    answer = FontChoice{QStringLiteral("Miriam"), 18, false, true, true, true, QColor(Qt::red)};
    dialog.ShowFont();
    EXPECT_EQ(dialog.FontName, QStringLiteral("Miriam"));
    EXPECT_EQ(dialog.FontSize, 18);
    EXPECT_FALSE(dialog.FontBold);
    EXPECT_TRUE(dialog.FontItalic);
    EXPECT_TRUE(dialog.FontUnderline);
    EXPECT_TRUE(dialog.FontStrikethru);
    EXPECT_EQ(dialog.Color, QColor(Qt::red));
    // Without Effects the green answer must be ignored, so the red of the previous OK remains.
    dialog.Flags = CommonDialogFlags::ScreenFonts | CommonDialogFlags::PrinterFonts;
    answer->color = Qt::green;
    dialog.ShowFont();
    EXPECT_EQ(dialog.Color, QColor(Qt::red));
}

TEST(CommonDialog, ColourBoxStartsFromColorAndOnlyOkSetsIt) {
    std::optional<QColor> answer;
    QColor shown;
    SetColorDialogHandler([&](const CommonDialog& d) {
        shown = d.Color;
        return answer;
    });
    const auto restore = qScopeGuard([] { SetColorDialogHandler({}); });
    CommonDialog dialog;
    dialog.Color = QColor(0, 0, 255);
    dialog.ShowColor();
    EXPECT_EQ(shown, QColor(0, 0, 255));
    EXPECT_EQ(dialog.Color, QColor(0, 0, 255));
    answer = QColor(10, 20, 30);
    dialog.ShowColor();
    EXPECT_EQ(dialog.Color, QColor(10, 20, 30));
    // Empty again means Cancel; the colour from the last OK must outlast the error.
    answer.reset();
    dialog.CancelError = true;
    EXPECT_THROW(dialog.ShowColor(), RuntimeError);
    EXPECT_EQ(dialog.Color, QColor(10, 20, 30));
}

TEST(CommonDialog, ScreenFontsComeFromThePlatformUnlessReplaced) {
    EXPECT_EQ(ScreenFontNames(), QFontDatabase::families());
    // The replacement list comes back in the order given, not sorted.
    SetScreenFontsHandler([] { return QStringList{QStringLiteral("Miriam"), QStringLiteral("Arial")}; });
    EXPECT_EQ(ScreenFontNames(), (QStringList{QStringLiteral("Miriam"), QStringLiteral("Arial")}));
    // An empty handler brings the platform's own list back, which also keeps the replacement from
    // leaking into other tests.
    SetScreenFontsHandler({});
    EXPECT_EQ(ScreenFontNames(), QFontDatabase::families());
}

TEST(CommonDialog, RealFontBoxOffersColourOnlyWithEffects) {
    // The real box: OK with the effects group and its colour button, Cancel without.
    for (const bool effects : {true, false}) {
        // Shows after ShowFont returns that the callback ran to its checks; an ASSERT inside the
        // lambda leaves only the lambda.
        bool checked = false;
        // Queued before ShowFont because that call blocks: the timer fires inside the box's own
        // event loop, where the box can be inspected and then closed.
        QTimer::singleShot(0, [&] {
            auto* box = qobject_cast<QFontDialog*>(QApplication::activeModalWidget());
            ASSERT_TRUE(box);
            QPushButton* colour = box->findChild<QPushButton*>(QStringLiteral("fontBoxColor"));
            EXPECT_EQ(colour != nullptr, effects);
            bool effectsShown = false;
            // The effects group is recognised as the one holding check boxes, which avoids
            // depending on its translated title. isHidden asks whether the group itself was
            // hidden, whatever the state of its parents.
            for (QGroupBox* g : box->findChildren<QGroupBox*>())
                if (!g->findChildren<QCheckBox*>().isEmpty()) effectsShown = !g->isHidden();
            EXPECT_EQ(effectsShown, effects);
            checked = true;
            if (effects) box->accept();
            else box->reject();
        });
        CommonDialog dialog;
        dialog.Flags = CommonDialogFlags::ScreenFonts | (effects ? CommonDialogFlags::Effects : 0);
        dialog.FontSize = 14;
        dialog.FontName = QStringLiteral("before");
        dialog.ShowFont();
        EXPECT_TRUE(checked);
        if (effects) {
            // The size returns unchanged because the box started from it. The family is only
            // checked for being non-empty, as the fonts installed differ between machines.
            EXPECT_EQ(dialog.FontSize, 14);
            EXPECT_FALSE(dialog.FontName.isEmpty());
        } else {
            EXPECT_EQ(dialog.FontName, QStringLiteral("before"));
        }
    }
}
