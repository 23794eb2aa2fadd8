#include "TrovToolBar.h"
#include "cToolBar.h"

#include <QMenu>
#include <QSignalSpy>
#include "TestSupport.h"
#include <QTest>
#include <gtest/gtest.h>

namespace {

QStringList captions(const TrovToolBar& bar) {
    QStringList out;
    for (const auto& item : bar.MenuItems()) out << item.Caption + (item.Checked ? QStringLiteral("*") : QString());
    return out;
}

// Answers every popup with a scripted choice and counts the openings.
struct ScriptedMenu {
    ScriptedMenu() {
        previous = TrovToolBar::SetMenuPresenter([this](TrovToolBar&, const QPoint&) {
            ++opened;
            return choice;
        });
    }
    ~ScriptedMenu() { TrovToolBar::SetMenuPresenter(previous); }
    int opened = 0;
    int choice = -1;
    TrovToolBar::MenuPresenter previous;
};

struct MenuHost {
    MenuHost() {
        bar.resize(500, 40);
        bar.show();
        a = bar.AddToolbar(QStringLiteral("A"), QStringLiteral("Alpha"));
        b = bar.AddToolbar(QStringLiteral("B"), QStringLiteral("Beta"));
    }
    TrovToolBar bar;
    cToolBar* a;
    cToolBar* b;
};

TEST(ToolbarMenu, BuiltFromTheToolbars) {
    TrovToolBar bar;
    EXPECT_EQ(captions(bar), QStringList{QStringLiteral("All")});
    bar.AddToolbar(QStringLiteral("A"), QStringLiteral("Alpha"));
    bar.AddToolbar(QStringLiteral("B"), QStringLiteral("Beta"));
    EXPECT_EQ(captions(bar), (QStringList{"All", "-", "Alpha*", "Beta*", "-", "Properties"}));
    std::unique_ptr<QMenu> menu(bar.CreatePopupMenuWidget(nullptr));
    QStringList shown;
    for (QAction* act : menu->actions()) shown << (act->isSeparator() ? QStringLiteral("-") : act->text());
    EXPECT_EQ(shown, (QStringList{"All", "-", "Alpha", "Beta", "-", "Properties"}));
}

TEST(ToolbarMenu, AllThenOneByOne) {
    MenuHost h;
    // "All" on a fresh control: everything shown, all ticked.
    h.bar.mnuSubToolbars_Click(0);
    EXPECT_EQ(captions(h.bar), (QStringList{"All*", "-", "Alpha*", "Beta*", "-", "Properties"}));
    EXPECT_TRUE(h.a->Visible());
    EXPECT_FALSE(h.bar.AllHidden());
    // Again: all hidden.
    h.bar.mnuSubToolbars_Click(0);
    EXPECT_EQ(captions(h.bar), (QStringList{"All", "-", "Alpha", "Beta", "-", "Properties"}));
    EXPECT_FALSE(h.a->Visible());
    EXPECT_FALSE(h.b->Visible());
    EXPECT_TRUE(h.bar.AllHidden());
    EXPECT_EQ(h.bar.height(), h.bar.CoolBarControl()->height());
    EXPECT_GT(h.bar.height(), 0);

    // Showing one leaves bAllHidden set; showing the other clears it and ticks All.
    h.bar.mnuSubToolbars_Click(3);
    EXPECT_TRUE(h.b->Visible());
    EXPECT_TRUE(h.bar.AllHidden());
    h.bar.mnuSubToolbars_Click(2);
    EXPECT_FALSE(h.bar.AllHidden());
    EXPECT_TRUE(h.bar.MenuItems()[0].Checked);
    // Hiding one of two while All is ticked clears All's tick.
    h.bar.mnuSubToolbars_Click(2);
    EXPECT_FALSE(h.bar.MenuItems()[0].Checked);
    EXPECT_FALSE(h.bar.AllHidden());
    h.bar.mnuSubToolbars_Click(3);
    EXPECT_TRUE(h.bar.AllHidden());
    EXPECT_FALSE(h.bar.MenuItems()[0].Checked);
}

TEST(ToolbarMenu, RightClicksOpenIt) {
    ScriptedMenu menu;
    {
        TrovToolBar empty;
        empty.resize(300, 30);
        empty.show();
        QTest::mousePress(empty.CoolBarControl(), Qt::RightButton);
        EXPECT_EQ(menu.opened, 0);  // no toolbars, no menu
    }
    MenuHost h;
    QSignalSpy downs(&h.bar, &TrovToolBar::MouseDown);
    QTest::mousePress(h.b->Control, Qt::RightButton);
    EXPECT_EQ(menu.opened, 1);
    EXPECT_EQ(h.bar.MenuToolBar(), 2);
    EXPECT_EQ(downs.count(), 1);  // after the menu
    QTest::mousePress(h.b->Control, Qt::LeftButton);
    EXPECT_EQ(menu.opened, 1);
    EXPECT_EQ(downs.count(), 2);

    // The container itself opens the menu only while everything is hidden.
    QTest::mousePress(h.bar.CoolBarControl(), Qt::RightButton, {}, QPoint(2, h.bar.CoolBarControl()->height() - 1));
    EXPECT_EQ(menu.opened, 1);
    h.bar.mnuSubToolbars_Click(0);
    h.bar.mnuSubToolbars_Click(0);
    ASSERT_TRUE(h.bar.AllHidden());
    menu.choice = 0;  // the user picks "All" again
    QTest::mousePress(h.bar.CoolBarControl(), Qt::RightButton, {}, QPoint(2, 2));
    EXPECT_EQ(menu.opened, 2);
    EXPECT_EQ(h.bar.MenuToolBar(), 1);
    EXPECT_TRUE(h.a->Visible());
    EXPECT_TRUE(h.b->Visible());
    EXPECT_FALSE(h.bar.AllHidden());
}

TEST(ToolbarMenu, TicksFollowTheBandsAndBadPicksAreRefused) {
    ScriptedMenu menu;
    // No designer window: a pick that reaches Properties opens nothing here.
    auto designer = TrovToolBar::SetDesigner({});
    MenuHost h;
    h.a->SetVisible(false);  // hidden by other means
    h.bar.PopupMenu();
    EXPECT_EQ(captions(h.bar), (QStringList{"All", "-", "Alpha", "Beta*", "-", "Properties"}));
    // Picks for positions that no longer exist change nothing.
    h.bar.RemoveItem(QStringLiteral("B"));
    h.bar.mnuSubToolbars_Click(3);
    h.bar.mnuSubToolbars_Click(99);
    h.bar.mnuSubToolbars_Click(-1);
    h.bar.mnuSubToolbars_Click(1);  // a separator line
    EXPECT_TRUE(h.b->Visible());
    TrovToolBar::SetDesigner(designer);
}

TEST(ToolbarMenu, PropertiesSavesOnlyAfterOk) {
    int shown = 0;
    int startedOn = -1;
    bool answer = false;
    auto previous = TrovToolBar::SetDesigner([&](TrovToolBar&, int index) {
        ++shown;
        startedOn = index;
        return answer;
    });
    MenuHost h;
    h.bar.DataBaseFileName = QStringLiteral("/nonexistent/Toolbars.Mdb");
    testsupport::MsgBoxRecorder boxes;
    h.bar.mnuSubToolbars_Click(5);  // "Properties", cancelled
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(startedOn, 0);
    EXPECT_TRUE(boxes.shown().empty());
    answer = true;
    h.bar.Properties();  // OK: the save runs and, failing, says so
    EXPECT_EQ(shown, 2);
    ASSERT_EQ(boxes.shown().size(), 1u);
    EXPECT_TRUE(boxes.shown()[0].prompt.startsWith(QStringLiteral("The toolbars could not be saved")));
    TrovToolBar::SetDesigner(previous);
}

}  // namespace
