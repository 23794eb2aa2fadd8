// The main window's status panels: their widths for a window width and what
// the engine writes into them.

#include "MainWindowFixture.h"

#include "RuntimeError.h"
#include "StatusBar.h"

#include <QProgressBar>

using namespace mainwindowtest;

namespace {

TEST_F(MainWindowTest, PanelWidthsFollowTheWindowWidth) {
    fMail* w = OpenMainWindow();
    ASSERT_NE(w, nullptr);
    StatusPanels& panels = w->StatusBarState->Panels();
    const struct {
        int W, items, text, progress, account;
    } cases[] = {
        {10000, 700, 4200, 1900, 1800},
        {10050, 704, 4221, 1910, 1809},  // 703.5 and 1909.5 go to the even neighbour
        {10150, 710, 4263, 1928, 1827},  // 710.5 and 1928.5 too
        {8000, 560, 3360, 1520, 1440},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.W);
        fMailTestAccess::PanelWidthsSet(*w, c.W);
        EXPECT_EQ(panels.Item("ITEMS").Width(), c.items);
        EXPECT_EQ(panels.Item("TEXT").Width(), c.text);
        EXPECT_EQ(panels.Item("PROGRESS").Width(), c.progress);
        EXPECT_EQ(panels.Item("ACCOUNT").Width(), c.account);
        const StatusPanel fourth = panels.Item(4);
        EXPECT_EQ(fourth.Left(), c.items + c.text + c.progress);
        EXPECT_EQ(panels.Item("IMAGE").Width(), c.W - (fourth.Left() + fourth.Width()) - 310);
    }
    fMailTestAccess::PanelWidthsSet(*w, 10000);
    EXPECT_EQ(panels.Item("IMAGE").Width(), 1090);
}

TEST_F(MainWindowTest, PanelTextsAreKeptAsWrittenAndUnknownKeysAreTrapped) {
    fMail* w = OpenMainWindow();
    ASSERT_NE(w, nullptr);
    ASSERT_EQ(MainWindowServices::Current(), w);
    MainWindowServices* services = MainWindowServices::Current();

    services->SetPanelText(QStringLiteral("TEXT"), QStringLiteral("<b>x</b>"));
    EXPECT_EQ(services->PanelText(QStringLiteral("TEXT")), QStringLiteral("<b>x</b>"));
    services->SetPanelText(QStringLiteral("ITEMS"), QStringLiteral("two\r\nlines"));
    EXPECT_EQ(w->StatusBarState->Panels().Item("ITEMS").Text(), QStringLiteral("two\r\nlines"));
    services->SetProgressValue(42);
    EXPECT_EQ(services->ProgressValue(), 42);
    EXPECT_EQ(w->ProgressBarState->value(), 42);

    // The collection raises for a key it does not hold; the window's writer traps it.
    EXPECT_EQ(testsupport::ErrorNumber([&] { w->StatusBarState->Panels().Item("NOPE"); }), 35601);
    EXPECT_NO_THROW(services->SetPanelText(QStringLiteral("NOPE"), QStringLiteral("x")));
    EXPECT_EQ(services->PanelText(QStringLiteral("NOPE")), QString());
    EXPECT_EQ(services->PanelText(QStringLiteral("TEXT")), QStringLiteral("<b>x</b>"));
}

}  // namespace
