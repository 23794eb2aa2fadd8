#pragma once

// Shared by the designer tests: a toolbar control loaded from a scratch copy
// of the shipped layouts, a designer window on it, and a way to act on a
// window that is shown modally.

#include "../toolbars/ToolbarFixture.h"

#include "ControlProps.h"
#include "DragManager.h"
#include "Runtime.h"
#include "TrovToolBar.h"
#include "cButton.h"
#include "cToolBar.h"
#include "fButtonProp.h"
#include "fToolBarProp.h"
#include "WindowDriver.h"

#include <QTest>
#include <gtest/gtest.h>
#include <memory>

namespace designertest {

// The control, loaded with the toolbars MESSAGES, BROWSE and MESSAGE_GNR.
struct LoadedControl {
    explicit LoadedControl(bool emptyTables = false) : file(emptyTables) {
        bar.PictureFilesFolder = QStringLiteral(ORV_BIN_DIR);
        bar.resize(800, 100);
        if (!emptyTables) bar.ToolBarsLoad(file.path(), QStringLiteral("MESSAGES;BROWSE;MESSAGE_GNR;"));
        else bar.DataBaseFileName = file.path();
    }
    toolbartest::LayoutFile file;
    TrovToolBar bar;
};

// A designer window on the control, opened on toolbar position index and shown.
inline std::unique_ptr<fToolBarProp> OpenDesigner(TrovToolBar& bar, int index) {
    auto w = std::make_unique<fToolBarProp>();
    w->oToolBarControl = &bar;
    w->iToolBarIndex = static_cast<std::int16_t>(index);
    w->Form_Load();
    w->show();
    return w;
}

// Presses a preview button as the user does (the press selects and focuses
// it, and its release ends the drag on the button itself, which drops nothing).
inline void press(ThreeDCommand* b) {
    QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(2, 2));
    EXPECT_EQ(b->window()->focusWidget(), b);
}

// Modal windows and centres of widgets are reached as every window test does.
using testsupport::CentreOf;
using testsupport::WhenShown;

}  // namespace designertest
