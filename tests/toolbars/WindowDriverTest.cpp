// The shared window driver clicks toolbar items of the shipped layout by key.

#include "ToolbarFixture.h"

#include "TrovToolBar.h"
#include "WindowDriver.h"
#include "cButton.h"

#include <gtest/gtest.h>

namespace {

TEST(WindowDriverToolbar, ClicksAnItemByItsKey) {
    toolbartest::LayoutFile file;
    TrovToolBar bar;
    bar.PictureFilesFolder = QStringLiteral(ORV_BIN_DIR);
    bar.resize(900, 100);
    bar.ToolBarsLoad(file.path(), QStringLiteral("MESSAGES;BROWSE;"));
    bar.show();
    ASSERT_TRUE(testsupport::WaitFor([&] { return bar.isVisible(); }));

    QStringList clicked;
    QObject::connect(&bar, &TrovToolBar::ButtonClick, [&clicked](cButton* b, short) { clicked << b->Key(); });
    ASSERT_TRUE(testsupport::ClickToolbarItem(&bar, QStringLiteral("MESSAGES_RECIVE")));
    ASSERT_TRUE(testsupport::ClickToolbarItem(&bar, QStringLiteral("BACK")));
    EXPECT_EQ(clicked, (QStringList{"MESSAGES_RECIVE", "BACK"}));

    // Keys a user cannot click: none such, or an item switched off.
    EXPECT_FALSE(testsupport::ClickToolbarItem(&bar, QStringLiteral("NO_SUCH_KEY")));
    bar.ButtonControl(QStringLiteral("BACK"))->setEnabled(false);
    EXPECT_FALSE(testsupport::ClickToolbarItem(&bar, QStringLiteral("BACK")));
    EXPECT_EQ(clicked.size(), 2);
}

}  // namespace
