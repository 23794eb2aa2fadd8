/*
 * Drives a TrovToolBar from code and checks what comes back: positions in twips, band and
 * container heights, key lookups, routed signals and what survives removal. A toolbar is added to
 * the control, items are added to the toolbar, and each item wraps a widget tagged with both keys.
 * Item numbers come from counters on the control that its toolbars share, so the order of the
 * AddButton calls decides the indexes the event tests expect. Signals are watched with spies
 * created before the action they count.
 */
#include "ControlProps.h"
#include "TrovToolBar.h"
#include "cButton.h"
#include "cToolBar.h"

#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Sized and shown before a test adds its toolbars, because the mouse clicks and the isVisible
// check further down need a control that is really on screen.
struct Host {
    Host() {
        bar.resize(600, 40);
        bar.show();
    }
    TrovToolBar bar;
};

// One running position is carried through all the steps, so each expected value depends on the
// rows before it and the rows can't be reordered on their own.
TEST(ToolbarPlacement, ItemsFollowEachOtherInTwips) {
    Host h;
    cToolBar* t = h.bar.AddToolbar(QStringLiteral("T"), QStringLiteral("Tools"));
    struct Step {
        const char* key;
        int kind;  // 0 = separator
        int left;  // expected Left of the item, or X1 of the grey line
    };
    // Buttons are 370 wide and the other kinds 1500. A button starts 10 after the item before it,
    // a combo or check box 50 after. So B3 is 810 + 1500 + 10 = 2320, and S1 is 2740 + 1500 + 50 =
    // 4290.
    const Step steps[] = {
        {"B1", ControlButton, 10},         {"B2", ControlButton, 390},  // 10 + 370 + 10
        {"C1", ControlComboBox, 810},      // 390 + 370 + 50
        {"-", 0, 2410},                    // 810 + 1500 + 100
        {"B3", ControlButton, 2320},       // measured from the item before the separator
        {"K1", ControlCheckBox, 2740},     // 2320 + 370 + 50
        {"S1", ControlComboBoxSorted, 4290},
    };
    for (const Step& s : steps) {
        if (s.kind == 0) {
            std::int16_t x = 0;
            // The position comes back through x, and the call appends two lines to the toolbar,
            // grey first and white second. SeperatorItem counts from 1, so the newest pair sits at
            // count - 1 and count.
            h.bar.SeperatorLinesLoad(t->Key(), x);
            EXPECT_EQ(x, s.left);
            LineControl* grey = t->SeperatorItem(t->SeperatorsCount() - 1);
            LineControl* white = t->SeperatorItem(t->SeperatorsCount());
            EXPECT_EQ(grey->X1(), s.left);
            // 15 twips are one pixel here, so the white line stands directly beside the grey one.
            EXPECT_EQ(white->X1(), s.left + 15);
            EXPECT_EQ(grey->Y1(), 10);
            EXPECT_EQ(grey->Y2(), 390);
            EXPECT_EQ(grey->BorderColor(), 0x808080u);
            EXPECT_EQ(white->BorderColor(), 0xFFFFFFu);
            // A separator isn't an item and has no cButton, so the item checks below don't apply
            // to it.
            continue;
        }
        cButton* b = t->AddButton(QString::fromLatin1(s.key), s.kind);
        EXPECT_EQ(b->Left, s.left) << s.key;
        // The position is kept twice, in the item and on its widget, and the two must agree.
        EXPECT_EQ(Twips::Left(b->Control), s.left) << s.key;
        EXPECT_EQ(b->Top, 30) << s.key;
        EXPECT_EQ(b->Width, s.kind == ControlButton ? 370 : 1500) << s.key;
        EXPECT_EQ(b->Height, 370) << s.key;
        EXPECT_EQ(Twips::Top(b->Control), 30);
        // The tag is the toolbar key and the item key, each closed by a semicolon, for example
        // "T;B1;".
        EXPECT_EQ(ControlTag(b->Control), QStringLiteral("T;") + QString::fromLatin1(s.key) + QLatin1Char(';'));
    }
    // A combo box keeps its own height; a check box takes the item's.
    EXPECT_EQ(Twips::Height(t->Item(QStringLiteral("C1"))->Control), 315);
    EXPECT_EQ(Twips::Height(t->Item(QStringLiteral("K1"))->Control), 370);
    EXPECT_EQ(qobject_cast<OldCheckBox*>(t->Item(QStringLiteral("K1"))->Control.data())->Caption(), QStringLiteral("Check1"));
    EXPECT_TRUE(qobject_cast<OldComboBox*>(t->Item(QStringLiteral("S1"))->Control.data())->Sorted());
    EXPECT_EQ(h.bar.ButtonsCount, 3);
    // Plain and sorted combo boxes share one counter: C1 and S1 make 2.
    EXPECT_EQ(h.bar.CombosCount, 2);
    EXPECT_EQ(h.bar.ChecksCount, 1);
    // The control counts the grey and white pair as one separator, while the toolbar's
    // SeperatorsCount counts both lines.
    EXPECT_EQ(h.bar.SeperatorCount, 1);
}

TEST(ToolbarPlacement, BandsAndHeights) {
    Host h;
    // Connected before the first toolbar is added, so that a signal raised while adding would be
    // caught.
    QSignalSpy heights(&h.bar, &TrovToolBar::HeightChanged);
    cToolBar* a = h.bar.AddToolbar(QStringLiteral("A"), QStringLiteral("Alpha"));
    cToolBar* b = h.bar.AddToolbar(QStringLiteral("B"), QStringLiteral("Beta"));
    EXPECT_EQ(heights.count(), 0);  // not while a band is being added
    CoolBands* bands = h.bar.Bands();
    ASSERT_EQ(bands->Count(), 2);
    EXPECT_FALSE(bands->Item(1)->NewRow());
    EXPECT_TRUE(bands->Item(2)->NewRow());
    EXPECT_EQ(bands->Item(1)->Key(), QStringLiteral("A"));
    // A band is 20 twips taller than its toolbar: SetHeight(500) below gives a band of 520.
    EXPECT_EQ(h.bar.BandHeight(QStringLiteral("A")), 420);
    EXPECT_EQ(h.bar.BandHeight(2), 420);
    EXPECT_EQ(ControlTag(a->Control), QStringLiteral("A"));
    EXPECT_EQ(a->ID, 1);
    EXPECT_EQ(b->ID, 2);
    const int twoRows = h.bar.CoolBarControl()->HeightTwips();
    // The second band starts a new row, so the container holds two rows, each with padding above
    // and below its band.
    EXPECT_EQ(twoRows, 2 * (420 + 2 * CoolBar::kRowPadding));
    EXPECT_EQ(h.bar.height(), h.bar.CoolBarControl()->height());

    b->SetHeight(500);
    EXPECT_EQ(h.bar.BandHeight(QStringLiteral("B")), 520);
    EXPECT_EQ(b->Height(), 500);
    ASSERT_EQ(heights.count(), 1);
    // Only band B grew, from 420 to 520, so the reported total rises by 100. The signal carries
    // the container's height in twips.
    EXPECT_EQ(heights.at(0).at(0).toFloat(), static_cast<float>(twoRows + 100));

    // Hiding a band shrinks the container and is reported; all hidden leaves a strip.
    a->SetVisible(false);
    EXPECT_FALSE(a->Visible());
    ASSERT_EQ(heights.count(), 2);
    // Only B's row is left: its 520 plus one pair of paddings.
    EXPECT_EQ(heights.at(1).at(0).toFloat(), static_cast<float>(520 + 2 * CoolBar::kRowPadding));
    b->SetVisible(false);
    EXPECT_EQ(h.bar.CoolBarControl()->HeightTwips(), CoolBar::kEmptyHeight);
    // The height must stay above zero, or there would be nothing left to right-click for the menu
    // that brings the toolbars back.
    EXPECT_GT(h.bar.height(), 0);
    EXPECT_THROW(h.bar.BandHeight(QStringLiteral("NONE")), RuntimeError);
    // Numbers are positions counted from 1, so 3 is past the end with two toolbars. A bad position
    // and an unknown key both throw.
    EXPECT_THROW(h.bar.Item(3), RuntimeError);
    EXPECT_THROW(h.bar.Item(QStringLiteral("NONE")), RuntimeError);
}

TEST(ToolbarObjects, ButtonObjectTooltipsAndKeys) {
    Host h;
    cToolBar* t = h.bar.AddToolbar(QStringLiteral("MESSAGES"), QStringLiteral("Messages"));
    cButton* recive = t->AddButton(QStringLiteral("MESSAGES_RECIVE"), ControlButton);
    cButton* connect = t->AddButton(QStringLiteral("CONNECT"), ControlButton);
    cButton* three = t->AddButton(QStringLiteral("3"), ControlButton);
    cButton* generated = t->AddButton(QString(), ControlButton);
    // The tooltip is derived from the key: first letter kept large, the rest made small,
    // underscores left in.
    EXPECT_EQ(recive->ToolTip, QStringLiteral("Messages_recive"));
    // An empty key is replaced by the item's number, here 4 for the fourth button. The tooltip and
    // picture stay empty, since no key was given to derive them from.
    EXPECT_EQ(generated->Key(), QStringLiteral("4"));
    EXPECT_EQ(generated->ID, 4);
    EXPECT_TRUE(generated->ToolTip.isEmpty());
    EXPECT_TRUE(generated->Picture().isNull());
    // A picture is found by its key alone; no button with the key COPY exists here.
    EXPECT_FALSE(h.bar.PictureGet(QStringLiteral("COPY")).isNull());

    EXPECT_EQ(h.bar.ButtonObject(QStringLiteral("CONNECT")), connect);
    // Lookup is case-sensitive, and a miss gives a null pointer where Item would throw, so callers
    // have to test the result.
    EXPECT_EQ(h.bar.ButtonObject(QStringLiteral("connect")), nullptr);
    EXPECT_EQ(h.bar.ButtonObject(3), three);
    EXPECT_EQ(h.bar.ButtonControl(QStringLiteral("CONNECT")), connect->Control.data());
    EXPECT_EQ(h.bar.ButtonControl(QStringLiteral("NONE")), nullptr);

    // A key used twice in one toolbar fails and leaves no control behind.
    const int before = t->Control->findChildren<ThreeDCommand*>().size();
    EXPECT_THROW(t->AddButton(QStringLiteral("CONNECT"), ControlButton), RuntimeError);
    EXPECT_EQ(t->Control->findChildren<ThreeDCommand*>().size(), before);
    // An unknown kind fails.
    EXPECT_THROW(t->AddButton(QStringLiteral("ODD"), 7), RuntimeError);

    // Re-keying moves the item to the end and rewrites its tag.
    recive->SetKey(QStringLiteral("RECEIVE"));
    // The item was first of four and is now fourth, so positions remembered from before a SetKey
    // no longer hold.
    EXPECT_EQ(t->Item(t->ButtonsCount()), recive);
    EXPECT_EQ(ControlTag(recive->Control), QStringLiteral("MESSAGES;RECEIVE;"));

    // Pressed: white, then the picture box's colour.
    SetBackColor(connect->Control, 0x123456);
    connect->SetPressed(true);
    EXPECT_EQ(BackColor(connect->Control), 0xFFFFFFu);
    connect->SetPressed(false);
    // The colour set on the button beforehand isn't restored. Releasing takes the current colour
    // of the toolbar's own box.
    EXPECT_EQ(BackColor(connect->Control), BackColor(t->Control));
}

TEST(ToolbarEvents, RoutedToTheItemAndItsIndex) {
    Host h;
    cToolBar* a = h.bar.AddToolbar(QStringLiteral("A"), QStringLiteral("Alpha"));
    cToolBar* b = h.bar.AddToolbar(QStringLiteral("B"), QStringLiteral("Beta"));
    a->AddButton(QStringLiteral("ONE"), ControlButton);
    // The second button of the whole control, though the first in its toolbar, so its events carry
    // index 2.
    cButton* two = b->AddButton(QStringLiteral("TWO"), ControlButton);
    cButton* combo = b->AddButton(QStringLiteral("LIST"), ControlComboBox);
    cButton* sorted = a->AddButton(QStringLiteral("SORTED"), ControlComboBoxSorted);
    cButton* check = b->AddButton(QStringLiteral("CHECK"), ControlCheckBox);

    QSignalSpy clicks(&h.bar, &TrovToolBar::ButtonClick);
    QSignalSpy downs(&h.bar, &TrovToolBar::ButtonMouseDown);
    // One simulated click is a press and a release, so both spies get one signal from it.
    QTest::mouseClick(two->Control, Qt::LeftButton, Qt::ShiftModifier, QPoint(3, 4));
    ASSERT_EQ(clicks.count(), 1);
    EXPECT_EQ(clicks.at(0).at(0).value<cButton*>(), two);
    EXPECT_EQ(clicks.at(0).at(1).toInt(), 2);
    ASSERT_EQ(downs.count(), 1);
    EXPECT_EQ(downs.at(0).at(2).toInt(), 1);   // left button
    EXPECT_EQ(downs.at(0).at(3).toInt(), 1);   // Shift
    // Positions are converted from pixels at 15 twips each: 3 becomes 45 and 4 becomes 60.
    EXPECT_EQ(downs.at(0).at(4).toFloat(), 45.0f);  // twips
    EXPECT_EQ(downs.at(0).at(5).toFloat(), 60.0f);

    QSignalSpy combos(&h.bar, &TrovToolBar::ComboClick);
    auto* box = qobject_cast<OldComboBox*>(combo->Control.data());
    box->AddItem(QStringLiteral("Arial"));
    box->AddItem(QStringLiteral("Miriam"));
    EXPECT_EQ(box->ListIndex(), -1);  // adding selects nothing
    box->SetText(QStringLiteral("10"));
    EXPECT_EQ(combos.count(), 0);  // text set by code
    // Choosing an entry from code raises ComboClick just as a user's choice does, so a handler
    // that sets the index itself will be called again.
    box->SetListIndex(1);
    ASSERT_EQ(combos.count(), 1);
    EXPECT_EQ(combos.at(0).at(0).value<QWidget*>(), box);
    EXPECT_EQ(combos.at(0).at(1).value<cButton*>(), combo);
    EXPECT_EQ(combos.at(0).at(2).toInt(), 1);
    Q_EMIT box->activated(0);  // a user's choice
    EXPECT_EQ(combos.count(), 2);
    auto* sortedBox = qobject_cast<OldComboBox*>(sorted->Control.data());
    sortedBox->AddItem(QStringLiteral("b"));
    sortedBox->AddItem(QStringLiteral("A"));
    // Added second but listed first, so an index in a sorted box can't be taken from the order of
    // the AddItem calls.
    EXPECT_EQ(sortedBox->List(0), QStringLiteral("A"));
    sortedBox->SetListIndex(0);
    ASSERT_EQ(combos.count(), 3);
    EXPECT_EQ(combos.at(2).at(1).value<cButton*>(), sorted);
    EXPECT_EQ(combos.at(2).at(2).toInt(), 2);  // the shared counter gives index 2

    QSignalSpy checks(&h.bar, &TrovToolBar::CheckClick);
    auto* tick = qobject_cast<OldCheckBox*>(check->Control.data());
    tick->SetValue(1);
    tick->SetValue(1);  // no change, no click
    ASSERT_EQ(checks.count(), 1);
    EXPECT_EQ(checks.at(0).at(1).value<cButton*>(), check);
    EXPECT_EQ(checks.at(0).at(2).toInt(), 1);

    // A control whose toolbar was taken out raises nothing.
    h.bar.RemoveItem(QStringLiteral("B"));
    // RemoveItem leaves the widget alive, so it can still be clicked; what stops is the forwarding
    // to the control's signals.
    QTest::mouseClick(two->Control, Qt::LeftButton);
    EXPECT_EQ(clicks.count(), 1);
}

TEST(ToolbarLifecycle, ClearRemoveItemAndButtonsStyle) {
    Host h;
    cToolBar* a = h.bar.AddToolbar(QStringLiteral("A"), QStringLiteral("Alpha"));
    cToolBar* b = h.bar.AddToolbar(QStringLiteral("B"), QStringLiteral("Beta"));
    a->AddButton(QStringLiteral("ONE"), ControlButton);
    cButton* two = b->AddButton(QStringLiteral("TWO"), ControlButton);
    std::int16_t x = 0;
    h.bar.SeperatorLinesLoad(QStringLiteral("B"), x);

    // ButtonsStyle: the loaded buttons change, the template (what reads back) not.
    const int templateStyle = h.bar.ButtonsStyle();
    h.bar.ButtonsStyle();
    h.bar.SetButtonsStyle(ThreeDCommand::ssWin95);
    EXPECT_EQ(qobject_cast<ThreeDCommand*>(two->Control.data())->ButtonStyle(), ThreeDCommand::ssWin95);
    EXPECT_EQ(h.bar.ButtonsStyle(), templateStyle);
    cButton* three = b->AddButton(QStringLiteral("THREE"), ControlButton);
    // New buttons are styled from the template, so a style set on the loaded buttons doesn't carry
    // over to later ones.
    EXPECT_EQ(three->Style(), templateStyle);

    // RemoveItem: out of the collection, band and controls stay.
    cToolBar* removed = h.bar.RemoveItem(1);
    EXPECT_EQ(removed, a);
    EXPECT_EQ(h.bar.Count(), 1);
    // The collection and the bands now differ in length, so a toolbar's position can't be used as
    // its band's position after RemoveItem.
    EXPECT_EQ(h.bar.Bands()->Count(), 2);
    EXPECT_TRUE(a->Control->isVisible());
    EXPECT_THROW(h.bar.RemoveItem(QStringLiteral("A")), RuntimeError);

    // After cToolBar.Clear the items are gone and the separators still count.
    QPointer<QWidget> twoControl = two->Control;
    b->Clear();
    EXPECT_EQ(b->ButtonsCount(), 0);
    EXPECT_EQ(b->SeperatorsCount(), 2);

    // Clears the bands too, including the one RemoveItem left behind for A, which is no longer in
    // the collection.
    h.bar.Clear();
    EXPECT_EQ(h.bar.Count(), 0);
    EXPECT_EQ(h.bar.Bands()->Count(), 0);
    EXPECT_EQ(h.bar.ToolBarsCount + h.bar.ButtonsCount + h.bar.CombosCount + h.bar.ChecksCount + h.bar.SeperatorCount, 0);
    cToolBar* again = h.bar.AddToolbar(QStringLiteral("A"), QStringLiteral("Again"));
    // Numbering and placement start afresh: the key A is free again, the ID is 1 and the first
    // button is back at 10.
    EXPECT_EQ(again->ID, 1);
    cButton* first = again->AddButton(QStringLiteral("ONE"), ControlButton);
    EXPECT_EQ(h.bar.ButtonsCount, 1);
    EXPECT_EQ(first->Left, 10);
}

// Compares the tables of names with Qt's meta-object, so a renamed or unregistered member fails
// here and not in a caller that reaches it by name.
TEST(ToolbarInterface, EveryMemberAndEventIsReachableByName) {
    const QMetaObject& mo = TrovToolBar::staticMetaObject;
    for (const auto& e : TrovToolBar::DispatchTable()) {
        // A table entry may be a property or a method, so the methods are searched only when no
        // property has the name.
        bool found = mo.indexOfProperty(e.name) >= 0;
        for (int i = 0; i < mo.methodCount() && !found; ++i)
            if (mo.method(i).name() == e.name) found = true;
        EXPECT_TRUE(found) << e.name;
    }
    for (const auto& e : TrovToolBar::EventTable()) {
        // Events are held to a stricter rule than members: a plain method with the right name
        // doesn't count, only a signal.
        bool found = false;
        for (int i = 0; i < mo.methodCount(); ++i)
            if (mo.method(i).methodType() == QMetaMethod::Signal && mo.method(i).name() == e.name) found = true;
        EXPECT_TRUE(found) << e.name;
    }
    EXPECT_EQ(TrovToolBar::DispatchIdOf(QStringLiteral("ToolBarsLoad")), 0x6003001eu);

    TrovToolBar bar;
    cToolBar* t = nullptr;
    // The argument types are matched by name at run time. A mismatch makes invokeMethod return
    // false and the toolbar is never added.
    ASSERT_TRUE(QMetaObject::invokeMethod(&bar, "AddToolbar", Q_RETURN_ARG(cToolBar*, t), Q_ARG(QString, QStringLiteral("K")),
                                          Q_ARG(QString, QStringLiteral("Caption"))));
    EXPECT_EQ(bar.property("ToolBarsCount").toInt(), 1);
    EXPECT_TRUE(bar.property("DataBaseFileName").toString().endsWith(QStringLiteral("/Toolbars.Mdb")));
}

TEST(ToolbarLifecycle, PersistedBorderProperties) {
    TrovToolBar bar;
    QSignalSpy changed(&bar, &TrovToolBar::PropertyChanged);
    // Nothing is written while the properties have their defaults.
    EXPECT_TRUE(bar.WriteProperties().isEmpty());
    bar.SetBorderColor(0x00FF00);
    bar.SetBorderWidth(3);
    EXPECT_EQ(changed.count(), 2);
    TrovToolBar other;
    // Round trip through a second control, which starts with defaults, so the values can only have
    // come from the written set.
    other.ReadProperties(bar.WriteProperties());
    EXPECT_EQ(other.BorderColor(), 0x00FF00);
    EXPECT_EQ(other.BorderWidth(), 3);
}

}  // namespace
