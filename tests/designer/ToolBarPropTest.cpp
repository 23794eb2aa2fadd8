// The toolbars designer: opening on a toolbar, the catalogue, keyboard moves
// and resizes, adding and deleting toolbars, drags, and OK / Cancel through
// the toolbar control.

#include "DesignerFixture.h"

#include "MsgBox.h"
#include "TestSupport.h"

#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

using designertest::CentreOf;
using designertest::LoadedControl;
using designertest::OpenDesigner;
using designertest::press;

namespace {

// Works the toolbars designer as a user would and checks three places against one another: the
// preview buttons, the toolbars and items in the control, and the rows of the layout file. A test
// loads a control of its own, opens the designer on it and then types, presses keys or drags;
// where the designer is opened from the control's menu it runs modally, so the steps wait in a
// callback. Toolbars, items and preview buttons count from 1, list rows from 0. A preview button
// keeps its number when another is deleted, while item positions close up.
QStringList listTexts(const ListBox& list) {
    QStringList out;
    for (int i = 0; i < list.ListCount(); ++i) out << list.List(i);
    return out;
}

TEST(ToolBarsDesigner, OpensOnTheChosenToolbarWithItsFieldsAndPreview) {
    LoadedControl c;
    ASSERT_EQ(c.bar.Count(), 3);
    auto w = OpenDesigner(c.bar, 2);
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Toolbars Properties"));
    EXPECT_EQ(listTexts(*w->lstToolBars), (QStringList{"Messages", "Browser", "Message"}));
    // ItemData holds the toolbar's ID, which ties a list row to its toolbar.
    EXPECT_EQ(w->lstToolBars->ItemData(1), 2);
    EXPECT_EQ(w->lstToolBars->ListIndex(), 1);
    EXPECT_EQ(w->CurrentToolBar(), c.bar.Item(2));
    EXPECT_EQ(w->txtCaption->text(), QStringLiteral("Browser"));
    EXPECT_EQ(w->txtKey->text(), QStringLiteral("BROWSE"));
    EXPECT_EQ(w->txtTop->text(), QStringLiteral("0"));
    EXPECT_EQ(w->txtHeight->text(), QStringLiteral("400"));
    EXPECT_EQ(w->chkOutLine->Value(), 0);

    // One preview button per item, placed as the item, tagged toolbar;ID;kind;.
    cToolBar* browse = c.bar.Item(2);
    ASSERT_EQ(w->BarButtonsCount(), browse->ButtonsCount());
    for (int i = 1; i <= browse->ButtonsCount(); ++i) {
        SCOPED_TRACE(i);
        cButton* item = browse->Item(i);
        ThreeDCommand* b = w->btnBarButton(i);
        EXPECT_TRUE(b->isVisible());
        EXPECT_EQ(Twips::Left(b), item->Left);
        EXPECT_EQ(Twips::Top(b), item->Top);
        EXPECT_EQ(Twips::Width(b), item->Width);
        EXPECT_EQ(Twips::Height(b), item->Height);
        EXPECT_EQ(ControlTag(b), QStringLiteral("BROWSE;%1;1;").arg(item->ID));
        EXPECT_EQ(b->toolTip(), item->ToolTip);
        // Equal cache keys mean that both buttons share one picture, a stronger check than two
        // pictures that look alike.
        EXPECT_EQ(b->Picture().cacheKey(), qobject_cast<ThreeDCommand*>(item->Control)->Picture().cacheKey());
        EXPECT_EQ(w->ItemOfBarButton(i), item);
    }

    // Choosing another toolbar rebuilds the preview.
    w->lstToolBars->SetListIndex(0);
    EXPECT_EQ(w->txtKey->text(), QStringLiteral("MESSAGES"));
    EXPECT_EQ(w->BarButtonsCount(), c.bar.Item(1)->ButtonsCount());
    // No button of the earlier preview may be left beyond the new count.
    EXPECT_FALSE(w->btnBarButton.Exists(c.bar.Item(1)->ButtonsCount() + 1));
}

TEST(ToolBarsDesigner, OpenedOnPositionZeroSelectsNothing) {
    LoadedControl c;
    // Positions start at 1, so 0 names no toolbar; the fields then show their defaults, 0 for the
    // top and 400 for the height.
    auto w = OpenDesigner(c.bar, 0);
    EXPECT_EQ(w->lstToolBars->ListCount(), 3);
    EXPECT_EQ(w->lstToolBars->ListIndex(), -1);
    EXPECT_EQ(w->txtCaption->text(), QString());
    EXPECT_EQ(w->txtTop->text(), QStringLiteral("0"));
    EXPECT_EQ(w->txtHeight->text(), QStringLiteral("400"));
    EXPECT_EQ(w->BarButtonsCount(), 0);
    // Edits with no toolbar act on nothing.
    w->txtTop->setText(QStringLiteral("77"));
    w->chkOutLine->SetValue(1);
    for (cToolBar* t : c.bar.ToolBars()) {
        EXPECT_EQ(t->Top, 0);
        EXPECT_FALSE(t->OutLine);
    }
}

TEST(ToolBarsDesigner, FieldsWriteTopHeightAndOutLineAndRefuseTopsOutOfRange) {
    LoadedControl c;
    auto w = OpenDesigner(c.bar, 1);
    cToolBar* t = c.bar.Item(1);
    // Setting the text acts at once, with no OK needed, and the leading digits count: 120abc is
    // read as 120.
    w->txtTop->setText(QStringLiteral("120abc"));
    EXPECT_EQ(t->Top, 120);
    w->txtTop->setText(QStringLiteral("40000"));  // outside 16 bits: refused
    EXPECT_EQ(t->Top, 120);
    w->txtHeight->setText(QStringLiteral("600"));
    EXPECT_EQ(t->Height(), 600);
    // The band follows the toolbar and asks for 20 more: 600 gives a least height of 620.
    EXPECT_EQ(c.bar.Bands()->Item(QStringLiteral("MESSAGES"))->MinHeight(), 620);
    // This too is beyond 16 bits, so the height stays at 600 and is not cut down to the limit.
    w->txtHeight->setText(QStringLiteral("99999"));
    EXPECT_EQ(t->Height(), 600);
    w->chkOutLine->SetValue(1);
    EXPECT_TRUE(t->OutLine);
    // Caption and Key change nothing.
    w->txtCaption->setText(QStringLiteral("Other"));
    w->txtKey->setText(QStringLiteral("OTHER"));
    EXPECT_EQ(t->Caption, QStringLiteral("Messages"));
    EXPECT_EQ(t->Key(), QStringLiteral("MESSAGES"));
    // The flag shows again when the toolbar is chosen again.
    w->lstToolBars->SetListIndex(1);
    EXPECT_EQ(w->chkOutLine->Value(), 0);
    w->lstToolBars->SetListIndex(0);
    EXPECT_EQ(w->chkOutLine->Value(), 1);
    EXPECT_EQ(w->txtTop->text(), QStringLiteral("120"));
}

TEST(ToolBarsDesigner, TheCatalogueFillsRowsOfTheFrameInTableOrder) {
    LoadedControl c(true);
    // Thirteen entries are one more than a row of the catalogue holds, so the last button shows
    // the wrap. The designer reads them from the file itself; no toolbars were loaded into the
    // control beforehand.
    for (int i = 1; i <= 13; ++i)
        c.file.exec(QStringLiteral("INSERT INTO TV_Buttons (ID, \"Key\") VALUES (?, ?)"), {i, QStringLiteral("K%1").arg(i)});
    auto w = OpenDesigner(c.bar, 0);
    struct Case {
        int index, left, top;
    };
    // Buttons are 375 wide with a gap of 10, a step of 385: the twelfth stands at 225 + 11 * 385 =
    // 4460, and the thirteenth starts a new row at 310 + 385 = 695.
    const Case cases[] = {{1, 225, 310}, {2, 610, 310}, {12, 4460, 310}, {13, 225, 695}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.index);
        ThreeDCommand* b = w->btnButton(k.index);
        EXPECT_EQ(Twips::Left(b), k.left);
        EXPECT_EQ(Twips::Top(b), k.top);
        EXPECT_EQ(Twips::Width(b), 375);
        EXPECT_TRUE(b->isVisible());
        EXPECT_EQ(ControlTag(b), QStringLiteral("K%1;").arg(k.index));
    }
    EXPECT_FALSE(w->btnButton.Exists(14));
}

TEST(ToolBarsDesigner, TheShippedCatalogueShowsEveryButtonWithItsPicture) {
    LoadedControl c;
    auto w = OpenDesigner(c.bar, 1);
    EXPECT_EQ(w->btnButton.UBound(), 35);
    EXPECT_EQ(ControlTag(w->btnButton(1)), QStringLiteral("CONNECT;"));
    for (int i = 1; i <= 35; ++i) EXPECT_FALSE(w->btnButton(i)->Picture().isNull()) << i;
    // Without a layout file the catalogue stays empty.
    c.bar.DataBaseFileName = c.file.folder() + QStringLiteral("/missing.Mdb");
    // The toolbars are in memory by now, so the preview still fills, while the catalogue, read
    // from the file on opening, finds nothing.
    auto other = OpenDesigner(c.bar, 1);
    EXPECT_EQ(other->btnButton.UBound(), 0);
    EXPECT_EQ(other->BarButtonsCount(), c.bar.Item(1)->ButtonsCount());
}

TEST(ToolBarsDesigner, KeysMoveAndResizeThePressedButtonAndItsItem) {
    struct Case {
        Qt::Key key;
        Qt::KeyboardModifiers mods;
        int dLeft, dTop, dWidth, dHeight;
    };
    // Ctrl moves by 10 twips, Alt by 100, and Shift resizes by 10 at the right or bottom edge, so
    // Shift+Up makes the button shorter. The last three rows hold keys that must do nothing: an
    // arrow alone, two modifiers together, and a letter.
    const Case cases[] = {
        {Qt::Key_Right, Qt::ControlModifier, 10, 0, 0, 0},  {Qt::Key_Left, Qt::ControlModifier, -10, 0, 0, 0},
        {Qt::Key_Up, Qt::ControlModifier, 0, -10, 0, 0},    {Qt::Key_Down, Qt::ControlModifier, 0, 10, 0, 0},
        {Qt::Key_Right, Qt::AltModifier, 100, 0, 0, 0},     {Qt::Key_Left, Qt::AltModifier, -100, 0, 0, 0},
        {Qt::Key_Up, Qt::AltModifier, 0, -100, 0, 0},       {Qt::Key_Down, Qt::AltModifier, 0, 100, 0, 0},
        {Qt::Key_Right, Qt::ShiftModifier, 0, 0, 10, 0},    {Qt::Key_Left, Qt::ShiftModifier, 0, 0, -10, 0},
        {Qt::Key_Up, Qt::ShiftModifier, 0, 0, 0, -10},      {Qt::Key_Down, Qt::ShiftModifier, 0, 0, 0, 10},
        {Qt::Key_Right, Qt::NoModifier, 0, 0, 0, 0},
        {Qt::Key_Right, Qt::ControlModifier | Qt::ShiftModifier, 0, 0, 0, 0},
        {Qt::Key_A, Qt::ControlModifier, 0, 0, 0, 0},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(QTest::toString(QKeySequence(k.key | k.mods)));
        LoadedControl c;
        auto w = OpenDesigner(c.bar, 2);
        cButton* item = c.bar.Item(2)->Item(3);
        ThreeDCommand* b = w->btnBarButton(3);
        // Taken before the key, as item points at the live object that the key changes.
        const int left = item->Left, top = item->Top, width = item->Width, height = item->Height;
        // The key acts on the item that the last press selected, so the press has to come first.
        press(b);
        ASSERT_EQ(w->SelectedButtonID(), item->ID);
        QTest::keyClick(b, k.key, k.mods);
        EXPECT_EQ(item->Left, left + k.dLeft);
        EXPECT_EQ(item->Top, top + k.dTop);
        EXPECT_EQ(item->Width, width + k.dWidth);
        EXPECT_EQ(item->Height, height + k.dHeight);
        EXPECT_EQ(Twips::Left(b), item->Left);
        EXPECT_EQ(Twips::Top(b), item->Top);
        EXPECT_EQ(Twips::Width(b), item->Width);
        EXPECT_EQ(Twips::Height(b), item->Height);
        EXPECT_EQ(w->CurrentButton(), item);
    }
}

TEST(ToolBarsDesigner, KeysStopAtTheLimitsOfTheItemsFields) {
    LoadedControl c;
    auto w = OpenDesigner(c.bar, 2);
    cButton* item = c.bar.Item(2)->Item(1);
    ThreeDCommand* b = w->btnBarButton(1);
    press(b);
    item->Left = 32760;
    Twips::SetLeft(b, 32760);
    QTest::keyClick(b, Qt::Key_Right, Qt::AltModifier);
    // 32760 + 100 is 32860, past the 16-bit limit of 32767: the whole step is refused, not cut to
    // what still fits.
    EXPECT_EQ(item->Left, 32760);
    item->Width = 5;
    Twips::SetWidth(b, 5);
    QTest::keyClick(b, Qt::Key_Left, Qt::ShiftModifier);
    // 5 - 10 would be negative, so this step is refused as well.
    EXPECT_EQ(item->Width, 5);
    // Five twips are a third of a pixel, so reading 5 back shows that the twips value is kept
    // beside the pixel size.
    EXPECT_EQ(Twips::Width(b), 5);
}

TEST(ToolBarsDesigner, DeleteKeyRemovesTheItemOnceAndLaterKeysStillFindTheirItem) {
    LoadedControl c;
    auto w = OpenDesigner(c.bar, 2);
    cToolBar* t = c.bar.Item(2);
    // Kept for the whole test: the items grow fewer from here, yet the last preview button goes on
    // being number n.
    const int n = t->ButtonsCount();
    const QString firstKey = t->Item(1)->Key();
    press(w->btnBarButton(1));
    QTest::keyClick(w->btnBarButton(1), Qt::Key_Delete);
    EXPECT_EQ(t->ButtonsCount(), n - 1);
    EXPECT_EQ(c.bar.ButtonObject(firstKey), nullptr);
    EXPECT_FALSE(w->btnBarButton.Exists(1));
    // With the selection cleared, a second Delete has no item to act on.
    EXPECT_EQ(w->SelectedButtonID(), 0);

    // The button of the third item (now at position 2) moves that item, and
    // the properties of the last button open for the last item.
    cButton* third = t->Item(QStringLiteral("STOP"));
    // The ID, not the position, links the item to its button: STOP is now second in the toolbar
    // but still belongs to button 3.
    ASSERT_EQ(third->ID, 3);
    const int left = third->Left;
    press(w->btnBarButton(3));
    EXPECT_EQ(w->SelectedButtonID(), 3);
    QTest::keyClick(w->btnBarButton(3), Qt::Key_Right, Qt::ControlModifier);
    EXPECT_EQ(third->Left, left + 10);
    // Position 3 now holds BROWSE_HOME; taking the button's number for a position would have moved
    // that item instead of STOP.
    EXPECT_EQ(t->Item(3)->Key(), QStringLiteral("BROWSE_HOME"));
    const int last = n;
    press(w->btnBarButton(last));
    QTest::keyClick(w->btnBarButton(last), Qt::Key_Delete);
    EXPECT_EQ(t->ButtonsCount(), n - 2);
    EXPECT_EQ(t->Items().back()->Key(), QStringLiteral("FIND"));
}

TEST(ToolBarsDesigner, AddAndDeleteToolbars) {
    LoadedControl c;
    testsupport::MsgBoxRecorder boxes;
    auto w = OpenDesigner(c.bar, 1);
    w->btnAdd->click();
    ASSERT_EQ(c.bar.Count(), 4);
    EXPECT_EQ(listTexts(*w->lstToolBars).last(), QStringLiteral("NoName"));
    EXPECT_EQ(w->lstToolBars->ListIndex(), 3);
    EXPECT_EQ(w->txtKey->text(), QStringLiteral("NoName"));
    EXPECT_EQ(w->CurrentToolBar(), c.bar.Item(QStringLiteral("NoName")));
    EXPECT_EQ(w->lstToolBars->ItemData(3), c.bar.Item(4)->ID);
    EXPECT_EQ(w->BarButtonsCount(), 0);

    // No: nothing changes.
    w->lstToolBars->SetListIndex(1);
    // One answer is queued for the next question; the one after that falls back to the recorder's
    // own Yes.
    boxes.answerWith({MsgBoxResult::No});
    w->btnDel->click();
    ASSERT_EQ(boxes.shown().size(), 1u);
    EXPECT_EQ(boxes.shown()[0].prompt, QStringLiteral("Are you sure?"));
    EXPECT_EQ(boxes.shown()[0].style, 36);
    EXPECT_EQ(c.bar.Count(), 4);
    EXPECT_EQ(w->lstToolBars->ListCount(), 4);

    // Yes: the toolbar leaves the control and the list; the last is shown.
    w->btnDel->click();
    EXPECT_EQ(c.bar.Count(), 3);
    EXPECT_EQ(listTexts(*w->lstToolBars), (QStringList{"Messages", "Message", "NoName"}));
    EXPECT_EQ(w->lstToolBars->ListIndex(), 2);
    EXPECT_EQ(w->txtKey->text(), QStringLiteral("NoName"));

    while (w->lstToolBars->ListCount() > 0) w->btnDel->click();
    // The loop above ends because a deletion leaves another row chosen for as long as the list has
    // one.
    EXPECT_EQ(c.bar.Count(), 0);
    EXPECT_EQ(w->lstToolBars->ListIndex(), -1);
    EXPECT_EQ(w->BarButtonsCount(), 0);
    EXPECT_EQ(w->CurrentToolBar(), nullptr);
    // With nothing left, keys and drops do nothing and show the hint.
    w->btnDel->click();
    // The catalogue is still filled without a toolbar, so a button can be dragged; its drop finds
    // no toolbar to go to and is refused with a message.
    boxes.answerWith({});
    DragManager::Instance().BeginDrag(w->btnButton(1), QPoint(2, 2));
    DragManager::Instance().DropAt(CentreOf(w->pnlToolBar));
    // The Hebrew text asks the user to choose a toolbar in the list first.
    EXPECT_EQ(boxes.shown().back().prompt, QString::fromUtf8("התמקד תחילה על סרגל כלים ברשימה"));
    EXPECT_EQ(boxes.shown().back().style, 64);
    EXPECT_FALSE(w->btnBarButton.Exists(1));
}

TEST(ToolBarsDesigner, ACatalogueButtonDroppedOnThePreviewShowsThereOnly) {
    LoadedControl c;
    auto w = OpenDesigner(c.bar, 2);
    cToolBar* t = c.bar.Item(2);
    const int n = t->ButtonsCount();
    ThreeDCommand* source = w->btnButton(1);  // CONNECT
    // The press grabs the button 5, 6 pixels in and starts the drag.
    QTest::mousePress(source, Qt::LeftButton, {}, QPoint(5, 6));
    // In manual mode the window starts the drag in its handler for the press, so no mouse move is
    // needed first.
    ASSERT_EQ(DragManager::Instance().Source(), source);
    EXPECT_EQ(w->GrabX(), 75);
    const QPoint at = w->pnlToolBar->mapToGlobal(QPoint(300, 10));
    DragManager::Instance().MoveTo(at);
    DragManager::Instance().DropAt(at);
    ASSERT_TRUE(w->btnBarButton.Exists(n + 1));
    ThreeDCommand* dropped = w->btnBarButton(n + 1);
    EXPECT_TRUE(dropped->isVisible());
    // The left is the pointer less the grab, 4500 - 75 = 4425. The top comes out as 45, where the
    // same sum would have given 150 - 90 = 60, so it does not follow the pointer in that way.
    EXPECT_EQ(Twips::Left(dropped), 300 * 15 - 75);
    EXPECT_EQ(Twips::Top(dropped), 45);
    // ID 0 marks a preview button with no item behind it; a loaded one carries its item's ID here.
    EXPECT_EQ(ControlTag(dropped), QStringLiteral("BROWSE;0;"));
    EXPECT_EQ(dropped->Picture().cacheKey(), source->Picture().cacheKey());
    // The grab is cleared by the drop, so that it cannot shift the next one.
    EXPECT_EQ(w->GrabX(), 0);
    EXPECT_EQ(t->ButtonsCount(), n);
    // It stands for no item: keys and Delete leave the toolbar as it was.
    press(dropped);
    EXPECT_EQ(w->SelectedButtonID(), 0);
    const int left = Twips::Left(dropped);
    QTest::keyClick(dropped, Qt::Key_Right, Qt::ControlModifier);
    QTest::keyClick(dropped, Qt::Key_Delete);
    EXPECT_EQ(Twips::Left(dropped), left);
    EXPECT_EQ(t->ButtonsCount(), n);
    // Back on the catalogue it goes away, taking no item with it.
    DragManager::Instance().BeginDrag(dropped, QPoint(1, 1));
    // 330 pixels are 4950 twips, clear of the last catalogue column, which ends at 4460 + 375 =
    // 4835, so the target is the frame itself.
    DragManager::Instance().DropAt(w->frmButtons->mapToGlobal(QPoint(330, 165)));
    EXPECT_FALSE(w->btnBarButton.Exists(n + 1));
    EXPECT_EQ(t->ButtonsCount(), n);
}

TEST(ToolBarsDesigner, APreviewButtonDroppedOnTheCatalogueTakesItsItemAway) {
    LoadedControl c;
    auto w = OpenDesigner(c.bar, 1);
    cToolBar* t = c.bar.Item(1);
    const int n = t->ButtonsCount();
    ThreeDCommand* b = w->btnBarButton(2);  // DISCONNECT
    QTest::mousePress(b, Qt::LeftButton, {}, QPoint(3, 3));
    ASSERT_EQ(DragManager::Instance().Source(), b);
    EXPECT_EQ(w->SelectedButtonID(), 2);
    const QPoint on = w->frmButtons->mapToGlobal(QPoint(330, 170));
    // The real mouse: a move and the release over the catalogue's free area.
    QTest::mouseMove(b, b->mapFromGlobal(on));
    QTest::mouseRelease(b, Qt::LeftButton, {}, b->mapFromGlobal(on));
    EXPECT_FALSE(DragManager::Instance().Dragging());
    EXPECT_EQ(t->ButtonsCount(), n - 1);
    EXPECT_EQ(c.bar.ButtonObject(QStringLiteral("DISCONNECT")), nullptr);
    EXPECT_FALSE(w->btnBarButton.Exists(2));
    // A drop on a catalogue button itself is no drop on the catalogue.
    ThreeDCommand* other = w->btnBarButton(3);
    DragManager::Instance().BeginDrag(other, QPoint(1, 1));
    DragManager::Instance().DropAt(CentreOf(w->btnButton(5)));
    EXPECT_TRUE(w->btnBarButton.Exists(3));
    EXPECT_EQ(t->ButtonsCount(), n - 1);
}

TEST(ToolBarsDesigner, APreviewButtonDraggedWithinThePanelMovesAloneByWhereThePointerLeftIt) {
    LoadedControl c;
    auto w = OpenDesigner(c.bar, 2);
    cButton* item = c.bar.Item(2)->Item(1);
    // Kept for the check after the drop: such a drag moves the preview button alone, unlike the
    // arrow keys, which move both.
    const int itemLeft = item->Left, itemTop = item->Top;
    ThreeDCommand* b = w->btnBarButton(1);
    QTest::mousePress(b, Qt::LeftButton, {}, QPoint(4, 4));
    EXPECT_EQ(w->GrabX(), 60);
    EXPECT_EQ(w->GrabY(), 60);
    // Within its own button nothing is noted; leaving it notes where.
    DragManager& m = DragManager::Instance();
    m.MoveTo(b->mapToGlobal(QPoint(10, 10)));
    const QPoint leave = w->pnlToolBar->mapToGlobal(QPoint(200, 20));
    m.MoveTo(leave);
    const QPoint leftAt = b->mapFromGlobal(leave);
    // The grab now holds the pointer as seen from the button at the moment it left, in place of
    // the 60, 60 of the press.
    EXPECT_EQ(w->GrabX(), PixelsToTwips(leftAt.x()));
    EXPECT_EQ(w->GrabY(), PixelsToTwips(leftAt.y()));
    const QPoint drop = w->pnlToolBar->mapToGlobal(QPoint(260, 22));
    m.MoveTo(drop);
    m.DropAt(drop);
    // The button therefore shifts by the way from the leaving point to the drop, here 260 - 200 =
    // 60 pixels right and 22 - 20 = 2 down, rather than by the whole drag.
    EXPECT_EQ(Twips::Left(b), PixelsToTwips(260) - PixelsToTwips(leftAt.x()));
    EXPECT_EQ(Twips::Top(b), PixelsToTwips(22) - PixelsToTwips(leftAt.y()));
    EXPECT_EQ(item->Left, itemLeft);
    EXPECT_EQ(item->Top, itemTop);

    // Released over itself: the button stays where it is.
    const QRect before = b->geometry();
    QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(2, 2));
    EXPECT_EQ(b->geometry(), before);
}

TEST(ToolBarsDesigner, DoubleClicksSwitchTheDragModes) {
    LoadedControl c;
    auto w = OpenDesigner(c.bar, 2);
    // A double click on the panel switches the preview buttons, one on the frame switches the
    // catalogue's; 1 is automatic and 0 manual.
    QTest::mouseDClick(w->pnlToolBar, Qt::LeftButton, {}, QPoint(480, 5));
    for (int i = 1; i <= w->BarButtonsCount(); ++i) EXPECT_EQ(w->btnBarButton(i)->DragMode(), 1) << i;
    QTest::mouseDClick(w->frmButtons, Qt::LeftButton, {}, QPoint(320, 165));
    EXPECT_EQ(w->btnButton(1)->DragMode(), 1);
    EXPECT_EQ(w->btnButton(35)->DragMode(), 1);
    // Automatic: the press drags at once, without a MouseDown of the window.
    const int grab = w->GrabX();
    QTest::mousePress(w->btnBarButton(2), Qt::LeftButton, {}, QPoint(9, 9));
    EXPECT_EQ(DragManager::Instance().Source(), w->btnBarButton(2));
    // The window's handler for the press is what sets the grab, and 9 pixels in would have made it
    // 135; an unchanged value shows that it did not run.
    EXPECT_EQ(w->GrabX(), grab);
    DragManager::Instance().Drag(w->btnBarButton(2), DragManager::vbCancel);
    QTest::mouseDClick(w->pnlToolBar, Qt::LeftButton, {}, QPoint(480, 5));
    EXPECT_EQ(w->btnBarButton(1)->DragMode(), 0);
    // Buttons loaded later start in manual mode.
    w->lstToolBars->SetListIndex(0);
    EXPECT_EQ(w->btnBarButton(1)->DragMode(), 0);
}

TEST(ToolBarsDesigner, ResizingFollowsTheWidthKeepsTheHeightAndStopsAtTheMinimum) {
    LoadedControl c;
    auto w = OpenDesigner(c.bar, 1);
    w->resize(TwipsToPixels(10000), TwipsToPixels(9000));
    EXPECT_TRUE(testsupport::WaitFor([&] { return w->width() == TwipsToPixels(10000); }));
    // The layout reckons with 120 twips more than the client width; the places below start from
    // this sum.
    const int windowWidth = PixelsToTwips(w->width()) + 120;
    // The list hangs on the right edge, 2295 + 250 = 2545 twips in from it. The frame fills what
    // is free to the left of the list, and the two buttons are placed from the list's left, so an
    // error here shows in their lines too.
    EXPECT_EQ(Twips::Left(w->lstToolBars), windowWidth - 2295 - 250);
    EXPECT_EQ(Twips::Width(w->frmButtons), Twips::Left(w->lstToolBars) - 240 - 250);
    EXPECT_EQ(Twips::Width(w->pnlToolBar), windowWidth - 240 - 250);
    EXPECT_EQ(Twips::Left(w->btnAdd), Twips::Left(w->lstToolBars) + 2295 - 735);
    EXPECT_EQ(Twips::Left(w->btnDel), Twips::Left(w->lstToolBars));
    EXPECT_EQ(w->height(), TwipsToPixels(fToolBarProp::kClientHeight));
    // The catalogue is not laid out again.
    EXPECT_EQ(Twips::Left(w->btnButton(13)), 225);
    // Too narrow: the window keeps its least width and nothing goes negative.
    w->resize(50, 50);
    pump();
    EXPECT_EQ(w->width(), TwipsToPixels(fToolBarProp::kMinClientWidth));
    EXPECT_GT(Twips::Width(w->frmButtons), 0);
    // At the least width the list still starts right of the properties button, so the two do not
    // overlap.
    EXPECT_GE(Twips::Left(w->lstToolBars), Twips::Left(w->btnButonProp) + Twips::Width(w->btnButonProp));
}

TEST(ToolBarsDesigner, OKThroughTheControlSavesTheLayoutAndCancelSavesNothing) {
    LoadedControl c;
    // Rows with the key - are left out, and the rest come in the order of the toolbar; toolbar 2
    // is BROWSE.
    const QString itemRows = QStringLiteral("SELECT \"Order\", ButtonKey, \"Left\", Top FROM TV_ToolBarsButtons "
                                            "WHERE ToolBarID=2 AND ButtonKey<>'-' ORDER BY \"Order\"");
    const QStringList before = c.file.rows(itemRows);
    c.bar.mnuSubToolbars_Click(0);  // a right-click menu pick first needs a toolbar
    // Right-click on the second band, then Properties from the menu.
    auto shown = designertest::WhenShown([] { return fToolBarProp::Instance(); }, [](QWidget* window) {
        // This runs while the right-click below is still waiting for the modal designer, so it has
        // to be set up first and has to close the window itself.
        auto* w = static_cast<fToolBarProp*>(window);
        EXPECT_EQ(w->txtKey->text(), QStringLiteral("BROWSE"));
        press(w->btnBarButton(1));
        QTest::keyClick(w->btnBarButton(1), Qt::Key_Right, Qt::ControlModifier);
        w->btnCancel->click();
    });
    // Takes the place of the popup menu and picks its last entry. The presenter is set on the
    // class, not on one control, so the old one is put back later.
    TrovToolBar::MenuPresenter old = TrovToolBar::SetMenuPresenter([](TrovToolBar& bar, const QPoint&) {
        return static_cast<int>(bar.MenuItems().size()) - 1;  // "Properties"
    });
    QTest::mousePress(c.bar.Item(2)->Control, Qt::RightButton, {}, QPoint(5, 5));
    // True once the steps ran; without this check a designer that did not open would let their
    // expectations go by unseen.
    EXPECT_TRUE(*shown);
    // Cancel: neither the item nor the file keeps the move.
    EXPECT_EQ(c.bar.Item(2)->Item(1)->Left, 10);
    EXPECT_EQ(c.file.rows(itemRows), before);
    EXPECT_EQ(fToolBarProp::Instance(), nullptr);

    shown = designertest::WhenShown([] { return fToolBarProp::Instance(); }, [](QWidget* window) {
        auto* w = static_cast<fToolBarProp*>(window);
        press(w->btnBarButton(1));
        QTest::keyClick(w->btnBarButton(1), Qt::Key_Right, Qt::ControlModifier);
        press(w->btnBarButton(2));
        QTest::keyClick(w->btnBarButton(2), Qt::Key_Delete);
        w->btnOK->click();
    });
    QTest::mousePress(c.bar.Item(2)->Control, Qt::RightButton, {}, QPoint(5, 5));
    // Put back before the ASSERT below, which would leave the test early.
    TrovToolBar::SetMenuPresenter(old);
    EXPECT_TRUE(*shown);
    const QStringList after = c.file.rows(itemRows);
    ASSERT_EQ(after.size(), before.size() - 1);
    // Order 1, key BACK, left 10 + 10 = 20 and an unchanged top of 15.
    EXPECT_EQ(after[0], QStringLiteral("1|BACK|20|15"));
    EXPECT_FALSE(after.join(QLatin1Char(',')).contains(QStringLiteral("NEXT")));
    // The control placed the moved item's button where the designer left it.
    EXPECT_EQ(Twips::Left(c.bar.ButtonControl(QStringLiteral("BACK"))), 20);
}

// What a user sees of the control: its bands, its toolbars and their items,
// each item with the place of the button drawn for it, and its menu.
QStringList layoutOf(const TrovToolBar& bar) {
    QStringList out;
    for (int i = 1; i <= bar.Bands()->Count(); ++i) {
        const CoolBand* band = bar.Bands()->Item(i);
        out << QStringLiteral("band %1 %2 visible=%3 min=%4").arg(i).arg(band->Key()).arg(band->Visible()).arg(band->MinHeight());
    }
    for (const cToolBar* t : bar.ToolBars()) {
        out << QStringLiteral("toolbar %1 %2 id=%3 top=%4 height=%5 outline=%6")
                   .arg(t->Key(), t->Caption).arg(t->ID).arg(t->Top).arg(t->Height()).arg(t->OutLine);
        // The item's own place and that of its drawn button go side by side, so a button left
        // behind at another place shows as a difference.
        for (const cButton* b : t->Items())
            out << QStringLiteral("  %1 id=%2 item=%3,%4 %5x%6 drawn=%7,%8 %9x%10 visible=%11")
                       .arg(b->Key()).arg(b->ID).arg(b->Left).arg(b->Top).arg(b->Width).arg(b->Height)
                       .arg(Twips::Left(b->Control)).arg(Twips::Top(b->Control)).arg(Twips::Width(b->Control))
                       .arg(Twips::Height(b->Control)).arg(b->Control->isVisible());
    }
    for (const TrovToolBar::MenuItem& m : bar.MenuItems()) out << QStringLiteral("menu ") + m.Caption;
    // These two counts are fields beside the lists, so a restore that forgot them shows here.
    out << QStringLiteral("counts %1 %2").arg(bar.ToolBarsCount).arg(bar.ButtonsCount);
    return out;
}

// Cancel puts the running control back as it was before the designer opened,
// whatever was done in it: every button drawn answers its own click.
TEST(ToolBarsDesigner, CancelLeavesTheRunningToolbarsAsTheyWere) {
    LoadedControl c;
    // Shown and exposed first, as the snapshot notes what is visible and the clicks at the end
    // need drawn buttons.
    c.bar.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&c.bar));
    testsupport::MsgBoxRecorder boxes;  // "Are you sure?" answered Yes
    const QString before = layoutOf(c.bar).join(QLatin1Char('\n'));
    const QStringList fileBefore = c.file.rows(QStringLiteral("SELECT * FROM TV_ToolBarsButtons ORDER BY ToolBarID, \"Order\""));

    const auto shown = designertest::WhenShown([] { return fToolBarProp::Instance(); }, [](QWidget* window) {
        auto* w = static_cast<fToolBarProp*>(window);
        ASSERT_EQ(w->txtKey->text(), QStringLiteral("MESSAGES"));
        // Finds a preview button by its item's key. Numbers have gaps after a deletion, and a
        // button may have no item, so both are checked before the key is read.
        const auto barButton = [w](const char* key) {
            for (int i = 1; i <= w->BarButtonsCount(); ++i)
                if (w->btnBarButton.Exists(i) && w->ItemOfBarButton(i) && w->ItemOfBarButton(i)->Key() == QLatin1String(key))
                    return w->btnBarButton(i);
            // The cast gives both returns one type, which the lambda's deduced return type
            // requires.
            return static_cast<ThreeDCommand*>(nullptr);
        };
        // STOP moved and widened, CONNECT deleted, DISCONNECT dropped on the catalogue.
        press(barButton("STOP"));
        QTest::keyClick(barButton("STOP"), Qt::Key_Right, Qt::AltModifier);
        QTest::keyClick(barButton("STOP"), Qt::Key_Down, Qt::ControlModifier);
        QTest::keyClick(barButton("STOP"), Qt::Key_Right, Qt::ShiftModifier);
        press(barButton("CONNECT"));
        QTest::keyClick(barButton("CONNECT"), Qt::Key_Delete);
        DragManager::Instance().BeginDrag(barButton("DISCONNECT"), QPoint(1, 1));
        DragManager::Instance().DropAt(w->frmButtons->mapToGlobal(QPoint(330, 165)));
        EXPECT_EQ(barButton("DISCONNECT"), nullptr);
        // The toolbar taller, outlined and lower; another toolbar deleted; a new one added.
        w->txtHeight->setText(QStringLiteral("600"));
        w->txtTop->setText(QStringLiteral("40"));
        w->chkOutLine->SetValue(1);
        // Row 1 is another toolbar, so the edits above and the deletion fall on different ones.
        w->lstToolBars->SetListIndex(1);
        w->btnDel->click();
        w->btnAdd->click();
        w->btnCancel->click();
    });
    TrovToolBar::MenuPresenter old = TrovToolBar::SetMenuPresenter([](TrovToolBar& bar, const QPoint&) {
        return static_cast<int>(bar.MenuItems().size()) - 1;  // "Properties"
    });
    QTest::mousePress(c.bar.Item(1)->Control, Qt::RightButton, {}, QPoint(5, 5));
    TrovToolBar::SetMenuPresenter(old);
    EXPECT_TRUE(*shown);
    ASSERT_EQ(fToolBarProp::Instance(), nullptr);

    EXPECT_EQ(layoutOf(c.bar).join(QLatin1Char('\n')).toStdString(), before.toStdString());
    EXPECT_EQ(c.file.rows(QStringLiteral("SELECT * FROM TV_ToolBarsButtons ORDER BY ToolBarID, \"Order\"")), fileBefore);

    // Every button drawn raises the click of its own item.
    QSignalSpy clicks(&c.bar, &TrovToolBar::ButtonClick);
    int drawn = 0;
    // The search goes down through nested widgets, so a stray button left in the control would be
    // found as well.
    for (ThreeDCommand* button : c.bar.findChildren<ThreeDCommand*>()) {
        if (!button->isVisible()) continue;
        ++drawn;
        SCOPED_TRACE(ControlTag(button).toStdString());
        clicks.clear();
        QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(3, 3));
        ASSERT_EQ(clicks.size(), 1);
        auto* item = clicks.at(0).at(0).value<cButton*>();
        ASSERT_NE(item, nullptr);
        // The click must lead to the item whose Control is this same button; one still wired to a
        // discarded item would fail here.
        EXPECT_EQ(item->Control, button);
        EXPECT_EQ(Twips::Left(button), item->Left);
    }
    int items = 0;
    for (const cToolBar* t : c.bar.ToolBars()) items += t->ButtonsCount();
    // Together with the loop, equal numbers rule out an item without a visible button and a
    // visible button without an item.
    EXPECT_EQ(drawn, items);
}

TEST(ToolBarsDesigner, ThePropertiesButtonOpensTheButtonWindowForThePressedItemOnly) {
    LoadedControl c;
    testsupport::MsgBoxRecorder boxes;
    auto w = OpenDesigner(c.bar, 1);
    w->btnButonProp->click();  // nothing pressed yet: nothing opens
    EXPECT_EQ(fButtonProp::Current(), nullptr);

    press(w->btnBarButton(3));  // STOP
    // The click below opens the button window and these steps run once it is there, so they are
    // set up beforehand.
    auto shown = designertest::WhenShown([] { return static_cast<QWidget*>(fButtonProp::Current()); }, [](QWidget* window) {
        auto* b = static_cast<fButtonProp*>(window);
        EXPECT_EQ(b->txtKey->text(), QStringLiteral("STOP"));
        EXPECT_EQ(b->txtCaption->text(), QStringLiteral("Stop"));
        b->btnCancel->click();
    });
    w->btnButonProp->click();
    EXPECT_TRUE(*shown);
    EXPECT_TRUE(testsupport::WaitFor([] { return fButtonProp::Current() == nullptr; }));
}

}  // namespace
