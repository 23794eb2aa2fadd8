#include "ControlArray.h"
#include "ControlProps.h"
#include "CoolBar.h"
#include "ImageList.h"
#include "OldComboBox.h"
#include "ThreeDCommand.h"
#include "TrovToolBar.h"
#include "TrovUtilsMdl.h"
#include "cButton.h"
#include "cToolBar.h"

#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

namespace {

TEST(StandIns, ControlArrayCopiesTheTemplateAndPassesTheIndex) {
    QWidget owner;
    ControlArray<ThreeDCommand> buttons(&owner);
    buttons.Template()->SetButtonStyle(ThreeDCommand::ssWin3X);
    Twips::SetWidth(buttons.Template(), 600);
    std::vector<int> clicked;
    buttons.SetWiring([&](int index, ThreeDCommand* b) {
        QObject::connect(b, &ThreeDCommand::Click, [&clicked, index] { clicked.push_back(index); });
    });
    ThreeDCommand* five = buttons.Load(5, &owner);
    EXPECT_EQ(five->ButtonStyle(), ThreeDCommand::ssWin3X);
    EXPECT_EQ(Twips::Width(five), 600);
    EXPECT_FALSE(five->isVisibleTo(&owner));
    EXPECT_THROW(buttons.Load(5, &owner), RuntimeError);
    EXPECT_THROW(buttons.Unload(0), RuntimeError);
    five->show();
    five->resize(20, 20);
    QTest::mouseClick(five, Qt::LeftButton);
    EXPECT_EQ(clicked, std::vector<int>{5});
    EXPECT_EQ(buttons.Count(), 2);
    EXPECT_EQ(buttons.UBound(), 5);
    buttons.Unload(5);
    EXPECT_THROW(buttons(5), RuntimeError);
    EXPECT_EQ(buttons.Count(), 1);
    EXPECT_THROW(five->SetButtonStyle(5), RuntimeError);
}

TEST(StandIns, CoolBarHeightIsTheSumOfVisibleRows) {
    CoolBar bar;
    bar.resize(400, 10);
    QSignalSpy heights(&bar, &CoolBar::HeightChanged);
    CoolBand* a = bar.Bands().Add();
    CoolBand* b = bar.Bands().Add(0, QStringLiteral("B"));
    EXPECT_EQ(heights.count(), 0);  // adding a band reports nothing
    a->SetMinHeight(420);
    b->SetMinHeight(300);
    EXPECT_EQ(bar.HeightTwips(), 420 + 300 + 4 * CoolBar::kRowPadding);
    EXPECT_EQ(heights.count(), 2);
    b->SetMinHeight(300);  // no change, no report
    EXPECT_EQ(heights.count(), 2);
    a->SetVisible(false);
    b->SetVisible(false);
    EXPECT_EQ(bar.HeightTwips(), CoolBar::kEmptyHeight);
    EXPECT_EQ(bar.Bands().Item(QStringLiteral("b")), b);  // keys ignore letter case
    EXPECT_THROW(bar.Bands().Item(3), RuntimeError);
    EXPECT_THROW(bar.Bands().Add(4), RuntimeError);
    bar.Bands().Remove(1);
    EXPECT_EQ(bar.Bands().Item(1), b);
    EXPECT_EQ(b->Index(), 1);
}

TEST(StandIns, ImageListByKeyOrPosition) {
    ImageList list;
    QPixmap p(32, 32);
    p.fill(Qt::red);
    list.Add(QStringLiteral("A"), p);
    EXPECT_EQ(list.Item(QStringLiteral("A"))->Picture().size(), QSize(16, 16));
    EXPECT_EQ(list.Item(1)->Key(), QStringLiteral("A"));
    EXPECT_EQ(list.Find(QStringLiteral("a")), nullptr);
    EXPECT_THROW(list.Item(2), RuntimeError);
    EXPECT_THROW(list.Add(QStringLiteral("A"), p), RuntimeError);
}

TEST(StandIns, OldComboBoxKeepsItsTextWhileFilled) {
    OldComboBox box;
    QSignalSpy clicks(&box, &OldComboBox::Click);
    box.SetText(QStringLiteral("typed"));
    box.AddItem(QStringLiteral("one"));
    box.AddItem(QStringLiteral("two"));
    EXPECT_EQ(box.ListIndex(), -1);
    EXPECT_EQ(box.Text(), QStringLiteral("typed"));
    box.SetListIndex(1);
    EXPECT_EQ(box.Text(), QStringLiteral("two"));
    box.AddItem(QStringLiteral("zero"), 0);
    EXPECT_EQ(box.ListIndex(), 2);  // the selection follows its entry
    EXPECT_EQ(clicks.count(), 1);
    EXPECT_THROW(box.SetListIndex(3), RuntimeError);
}

TEST(StandIns, ListItemFindSelectsAToolbarComboAsAClick) {
    TrovToolBar bar;
    cToolBar* t = bar.AddToolbar(QStringLiteral("F"), QStringLiteral("Format"));
    cButton* fonts = t->AddButton(QStringLiteral("FONTS_COMBO"), ControlComboBox);
    auto* box = qobject_cast<OldComboBox*>(fonts->Control.data());
    for (const char* name : {"Arial", " Miriam ", "Serif"}) box->AddItem(QString::fromLatin1(name));
    QSignalSpy clicks(&bar, &TrovToolBar::ComboClick);
    using TrovToolBars::UtilsMdl::ListItemFind;
    EXPECT_EQ(ListItemFind(*box, QStringLiteral("miriam"), 1, true, 1, 1), 1);
    EXPECT_EQ(box->ListIndex(), 1);
    ASSERT_EQ(clicks.count(), 1);
    EXPECT_EQ(clicks.at(0).at(1).value<cButton*>(), fonts);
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
    EXPECT_EQ(bar.Bands()->Item(2)->Child(), a->Control.data());
    // Re-keying a toolbar moves its band key and tag with it.
    a->SetKey(QStringLiteral("ALPHA"));
    EXPECT_EQ(bar.Item(QStringLiteral("ALPHA")), a);
    EXPECT_EQ(ControlTag(a->Control), QStringLiteral("ALPHA"));
    EXPECT_EQ(bar.Bands()->Item(QStringLiteral("ALPHA"))->Child(), a->Control.data());
}

}  // namespace
