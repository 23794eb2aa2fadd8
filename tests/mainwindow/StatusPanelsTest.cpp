// The main window's status panels: their widths for a window width and what
// the engine writes into them.

#include "MainWindowFixture.h"

#include "RuntimeError.h"
#include "ListView.h"
#include "Screenshots.h"
#include "StatusBar.h"
#include "mMailStore.h"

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
        {30000, 2100, 12600, 5700, 5400},
    };
    // The count panel is never narrower than "12345 Items" at the window's
    // font; what it takes beyond its share the text panel gives up.
    const int countText = w->StatusBarState->fontMetrics().horizontalAdvance(QStringLiteral("12345 Items"));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.W);
        fMailTestAccess::PanelWidthsSet(*w, c.W);
        const int items = panels.Item("ITEMS").Width();
        EXPECT_GE(items, c.items);
        EXPECT_GE(TwipsToPixels(items) - 8, countText);
        EXPECT_EQ(items + panels.Item("TEXT").Width(), c.items + c.text);
        if (c.W >= 30000) EXPECT_EQ(items, c.items);  // a wide window keeps the shares
        EXPECT_EQ(panels.Item("PROGRESS").Width(), c.progress);
        EXPECT_EQ(panels.Item("ACCOUNT").Width(), c.account);
        const StatusPanel fourth = panels.Item(4);
        EXPECT_EQ(fourth.Left(), c.items + c.text + c.progress);
        EXPECT_EQ(panels.Item("IMAGE").Width(), c.W - (fourth.Left() + fourth.Width()) - 310);
    }
    fMailTestAccess::PanelWidthsSet(*w, 10000);
    EXPECT_EQ(panels.Item("IMAGE").Width(), 1090);
}

// A panel keeps its text as plain text on one line: markup as written,
// control characters (line breaks among them) as blanks.
TEST_F(MainWindowTest, PanelTextsAreKeptAsPlainTextAndUnknownKeysAreTrapped) {
    fMail* w = OpenMainWindow();
    ASSERT_NE(w, nullptr);
    ASSERT_EQ(MainWindowServices::Current(), w);
    MainWindowServices* services = MainWindowServices::Current();

    services->SetPanelText(QStringLiteral("TEXT"), QStringLiteral("<b>x</b>"));
    EXPECT_EQ(services->PanelText(QStringLiteral("TEXT")), QStringLiteral("<b>x</b>"));
    services->SetPanelText(QStringLiteral("ITEMS"), QStringLiteral("two\r\nlines"));
    EXPECT_EQ(w->StatusBarState->Panels().Item("ITEMS").Text(), QStringLiteral("two  lines"));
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

// ---- A picture of the count panel with a five-digit count --------------------------------------

namespace {

constexpr char kCountShowVar[] = "ORV_COUNT_PANEL_SHOW_UNTIL";

// Runs only in the child started below: an Inbox of 12,345 headers listed on
// the parent's display at the system font until the picture is taken.
TEST_F(MainWindowTest, TwelveThousandRowsShownOnTheDisplayOfTheParent) {
    if (!testsupport::IsScreenshotChild(kCountShowVar)) GTEST_SKIP() << "runs only as the child of the screenshot test";
    mMail::MailUserName = QStringLiteral("bob");
    const QString first = mMail::InboxFolder + QStringLiteral("INBX_H_bob_01012024100000_1.822");
    ASSERT_TRUE(mMail::EMailInboxHeaderWrite(first,
                                             QStringLiteral("From: Ann <ann@x.test>\r\nTo: bob@x.test\r\nSubject: A message\r\n"
                                                            "Date: Mon, 01 Jan 2024 10:00:00 +0000\r\n"),
                                             100));
    const QByteArray bytes = testsupport::ReadFile(first);
    for (int i = 2; i <= 12345; ++i)
        testsupport::WriteFile(mMail::InboxFolder + QStringLiteral("INBX_H_bob_01012024100000_%1.822").arg(i), bytes);
    fMail* w = OpenMainWindow();
    ASSERT_NE(w, nullptr);
    w->EMailFolderView(QStringLiteral("INBOX"));
    ASSERT_EQ(w->ListViewMessages->Count(), 12345);
    EXPECT_EQ(w->PanelText(QStringLiteral("ITEMS")), QStringLiteral("12345 Items"));
    const QRect items = w->StatusBarState->PanelRect(w->StatusBarState->Panels().Item("ITEMS"));
    EXPECT_GE(items.width() - 8, w->StatusBarState->fontMetrics().horizontalAdvance(QStringLiteral("12345 Items")));
    w->activateWindow();
    QCoreApplication::processEvents();
    w->StatusBarState->repaint();
    testsupport::ShownForScreenshot(kCountShowVar, QStringLiteral("main"));
    w->close();
}

TEST(CountPanelPicture, TwelveThousandRowsUnderXvfb) {
    if (testsupport::IsScreenshotChild(kCountShowVar)) GTEST_SKIP();
    testsupport::ScreenshotsOfChild(kCountShowVar, QStringLiteral("MainWindowTest.TwelveThousandRowsShownOnTheDisplayOfTheParent"),
                                    {{QStringLiteral("main"), QStringLiteral("main-12345-items")}});
}

}  // namespace
