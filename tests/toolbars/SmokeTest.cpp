/*
 * Checks that a first button lands at Left 10 even in a control never shown.
 */
#include "TrovToolBar.h"
#include "cButton.h"
#include "cToolBar.h"

#include <gtest/gtest.h>

TEST(ToolbarSmoke, AddsAToolbarWithAButton) {
    TrovToolBar bar;
    cToolBar* t = bar.AddToolbar(QStringLiteral("A"), QStringLiteral("Alpha"));
    cButton* b = t->AddButton(QStringLiteral("COPY"), ControlButton);
    EXPECT_EQ(b->Left, 10);
}
