// The stand-ins of the old controls that the toolbars are made of: control
// arrays, the band container, image lists and the old combo box.

#include "ControlArray.h"
#include "ControlProps.h"
#include "CoolBar.h"
#include "ImageList.h"
#include "OldComboBox.h"
#include "RuntimeError.h"
#include "ThreeDCommand.h"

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

// An array whose template is made on first need answers as one made at
// once: element 0 counts, loads copy the setup's values, and the template is
// made only once, as a hidden child of the owner.
TEST(StandIns, ControlArrayWithATemplateMadeWhenNeeded) {
    QWidget owner;
    int setups = 0;
    ControlArray<OldComboBox> combos(&owner, [&](OldComboBox* t) {
        ++setups;
        Twips::SetWidth(t, 1500);
        t->SetSorted(true);
    });
    EXPECT_TRUE(owner.findChildren<OldComboBox*>().isEmpty());
    EXPECT_TRUE(combos.Exists(0));
    EXPECT_EQ(combos.Count(), 1);
    EXPECT_EQ(combos.Indexes(), std::vector<int>{0});
    EXPECT_EQ(combos.UBound(), 0);
    EXPECT_THROW(combos.Unload(0), RuntimeError);
    EXPECT_EQ(setups, 0);

    OldComboBox* two = combos.Load(2, &owner);
    EXPECT_EQ(setups, 1);
    EXPECT_EQ(Twips::Width(two), 1500);
    EXPECT_TRUE(two->Sorted());
    OldComboBox* made = combos.Template();
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(combos(0), made);
    EXPECT_FALSE(made->isVisibleTo(&owner));
    EXPECT_EQ(made->parentWidget(), &owner);
    combos.Load(3, &owner);
    EXPECT_EQ(setups, 1);
    EXPECT_EQ(combos.Count(), 3);
    EXPECT_EQ(combos.Indexes(), (std::vector<int>{0, 2, 3}));
    EXPECT_EQ(combos.IndexOf(made), 0);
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

// Entries added in one step keep the text and the selection like entries added
// one by one, carry their item data, and keep a sorted box in order.
TEST(StandIns, OldComboBoxAddsEntriesInOneStep) {
    for (const bool sorted : {false, true}) {
        SCOPED_TRACE(sorted);
        OldComboBox box;
        box.SetSorted(sorted);
        QSignalSpy clicks(&box, &OldComboBox::Click);
        box.SetText(QStringLiteral("typed"));
        box.AddItems({QStringLiteral("b"), QStringLiteral("c")}, {7, 8});
        EXPECT_EQ(box.ListIndex(), -1);
        EXPECT_EQ(box.Text(), QStringLiteral("typed"));
        box.SetListIndex(0);
        box.AddItems({QStringLiteral("d"), QStringLiteral("a")}, {9});
        EXPECT_EQ(box.Text(), QStringLiteral("b"));
        EXPECT_EQ(box.List(box.ListIndex()), QStringLiteral("b"));
        EXPECT_EQ(clicks.count(), 1);
        QStringList texts;
        QList<int> data;
        for (int i = 0; i < box.ListCount(); ++i) {
            texts << box.List(i);
            data << box.ItemData(i);
        }
        EXPECT_EQ(texts, sorted ? QStringList({"a", "b", "c", "d"}) : QStringList({"b", "c", "d", "a"}));
        EXPECT_EQ(data, sorted ? QList<int>({0, 7, 8, 9}) : QList<int>({7, 8, 9, 0}));
    }
}

}  // namespace
