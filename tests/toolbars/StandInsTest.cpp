/*
 * Checks two things that must stay in step with a toolbar: a list search that selects in its combo
 * box, and the bands when toolbars are moved or renamed. The search goes through the same
 * selection path as a click, so the control's ComboClick reports it.
 */
#include "ControlProps.h"
#include "OldComboBox.h"
#include "TrovToolBar.h"
#include "TrovUtilsMdl.h"
#include "cButton.h"
#include "cToolBar.h"

#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

namespace {

TEST(StandIns, ListItemFindSelectsAToolbarComboAsAClick) {
    TrovToolBar bar;
    cToolBar* t = bar.AddToolbar(QStringLiteral("F"), QStringLiteral("Format"));
    cButton* fonts = t->AddButton(QStringLiteral("FONTS_COMBO"), ControlComboBox);
    auto* box = qobject_cast<OldComboBox*>(fonts->Control.data());
    for (const char* name : {"Arial", " Miriam ", "Serif"}) box->AddItem(QString::fromLatin1(name));
    QSignalSpy clicks(&bar, &TrovToolBar::ComboClick);
    using TrovToolBars::UtilsMdl::ListItemFind;
    // "miriam" finds " Miriam ", so case and outer spaces are ignored.
    EXPECT_EQ(ListItemFind(*box, QStringLiteral("miriam"), 1, true, 1, 1), 1);
    EXPECT_EQ(box->ListIndex(), 1);
    ASSERT_EQ(clicks.count(), 1);
    EXPECT_EQ(clicks.at(0).at(1).value<cButton*>(), fonts);
    // A miss returns -1 but keeps the selection, which is why the empty search next still gives 1.
    EXPECT_EQ(ListItemFind(*box, QStringLiteral("Nope"), 1, true, 1, 1), -1);
    EXPECT_EQ(ListItemFind(*box, QString(), 1, true, 1, 1), 1);  // empty: the current index
    EXPECT_EQ(clicks.count(), 1);
}

TEST(ToolbarObjects, ReIndexAndRekeyMoveBandsWithTheirToolbars) {
    TrovToolBar bar;
    bar.resize(400, 40);
    cToolBar* a = bar.AddToolbar(QStringLiteral("A"), QStringLiteral("Alpha"));
    bar.AddToolbar(QStringLiteral("B"), QStringLiteral("Beta"));
    cToolBar* c = bar.AddToolbar(QStringLiteral("C"), QStringLiteral("Gamma"));
    // Moves C from third to first; the others shift down and all IDs are renumbered to match.
    c->ReIndex(1);
    QStringList order;
    for (const cToolBar* t : bar.ToolBars()) order << t->Key() + QString::number(t->ID);
    EXPECT_EQ(order, (QStringList{"C1", "A2", "B3"}));
    EXPECT_EQ(bar.Bands()->Item(1)->Key(), QStringLiteral("C"));
    EXPECT_EQ(bar.Bands()->Item(1)->Child(), c->Control.data());
    EXPECT_EQ(bar.BandHeight(1), 420);
    // A refused position puts the band back.
    EXPECT_THROW(bar.ReIndex(2, 9), RuntimeError);
    EXPECT_EQ(bar.Bands()->Count(), 3);
    // A is still second after the refused move to position 9 of three.
    EXPECT_EQ(bar.Bands()->Item(2)->Child(), a->Control.data());
    // Re-keying a toolbar moves its band key and tag with it.
    a->SetKey(QStringLiteral("ALPHA"));
    EXPECT_EQ(bar.Item(QStringLiteral("ALPHA")), a);
    EXPECT_EQ(ControlTag(a->Control), QStringLiteral("ALPHA"));
    EXPECT_EQ(bar.Bands()->Item(QStringLiteral("ALPHA"))->Child(), a->Control.data());
}

}  // namespace
