// The drag manager: outline, DragOver to the controls passed over, the drop
// on the control under the pointer, in twips of the target; the release
// belongs to the drag.

#include "DesignerFixture.h"

#include "ThreeDCommand.h"

#include <QListWidget>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Drives the drag manager over one small window, with a button as the source and two plain widgets
// and a list as targets, and checks what it signals. The constructor connects DragOver and
// DragDrop to two vectors, which a test reads after it has begun a drag, moved the pointer and
// dropped. The manager is one shared instance, so a test leaves no drag open for the next one.
// Points go in as global pixels and come out as twips of the target, 15 to the pixel.
struct Window {
    Window() {
        w.resize(400, 200);
        source = new ThreeDCommand(&w);
        source->setGeometry(10, 10, 25, 25);
        a = new QWidget(&w);
        a->setGeometry(100, 10, 100, 100);
        b = new QWidget(&w);
        b->setGeometry(250, 10, 100, 100);
        list = new QListWidget(&w);
        list->setGeometry(10, 120, 200, 70);
        w.show();
        DragManager& m = DragManager::Instance();
        // The window w is the context object, so the connection ends with it; the manager lives on
        // and would otherwise call into a dead Window.
        QObject::connect(&m, &DragManager::DragOver, &w, [this](QWidget* t, QWidget* s, float x, float y, int state) {
            overs.push_back({t, s, x, y, state});
        });
        QObject::connect(&m, &DragManager::DragDrop, &w, [this](QWidget* t, QWidget* s, float x, float y) {
            // A drop has no state of its own; -1 just fills the field.
            drops.push_back({t, s, x, y, -1});
        });
    }
    struct Event {
        QWidget* target;
        QWidget* source;
        float x, y;
        int state;
    };
    QWidget w;
    ThreeDCommand* source;
    QWidget* a;
    QWidget* b;
    QListWidget* list;
    std::vector<Event> overs, drops;
};

TEST(DragManager, OverEventsFollowThePointerAndTheDropGoesToTheControlUnderIt) {
    Window win;
    DragManager& m = DragManager::Instance();
    // The grab point, 5 across and 6 down in the source, is the distance by which the outline is
    // later set back from the pointer.
    m.BeginDrag(win.source, QPoint(5, 6));
    ASSERT_TRUE(m.Dragging());
    ASSERT_TRUE(m.Outline());
    EXPECT_EQ(m.Outline()->size(), win.source->size());

    m.MoveTo(win.a->mapToGlobal(QPoint(10, 20)));
    // The outline keeps the point of the source the pointer holds.
    EXPECT_EQ(m.Outline()->pos(), win.w.mapFromGlobal(win.a->mapToGlobal(QPoint(10, 20))) - QPoint(5, 6));
    m.MoveTo(win.a->mapToGlobal(QPoint(12, 20)));
    // Crossing from a to b raises two events, the leave and then the enter, so three moves make
    // four events.
    m.MoveTo(win.b->mapToGlobal(QPoint(1, 2)));

    ASSERT_EQ(win.overs.size(), 4u);
    struct Expected {
        QWidget* target;
        float x, y;
        int state;
    };
    const Expected expected[] = {
        {win.a, 150, 300, DragManager::vbEnter},
        {win.a, 180, 300, DragManager::vbOver},
        // Leaving: the pointer as it is now, in twips of the control it left (below).
        {win.a, 0, 0, DragManager::vbLeave},
        {win.b, 15, 30, DragManager::vbEnter},
    };
    for (size_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(win.overs[i].target, expected[i].target);
        EXPECT_EQ(win.overs[i].source, win.source);
        EXPECT_EQ(win.overs[i].state, expected[i].state);
        // The leave point depends on where b lies as seen from a, so it is worked out after the
        // loop.
        if (i != 2) {
            EXPECT_EQ(win.overs[i].x, expected[i].x);
            EXPECT_EQ(win.overs[i].y, expected[i].y);
        }
    }
    // b starts 150 pixels right of a at the same height, so 1, 2 in b is 151, 2 in a, or 2265, 30
    // twips.
    const QPoint leaveAt = win.a->mapFromGlobal(win.b->mapToGlobal(QPoint(1, 2)));
    EXPECT_EQ(win.overs[2].x, PixelsToTwips(leaveAt.x()));
    EXPECT_EQ(win.overs[2].y, PixelsToTwips(leaveAt.y()));

    // The drop takes its own point, not that of the last move: 4, 8 becomes 60, 120.
    m.DropAt(win.b->mapToGlobal(QPoint(4, 8)));
    EXPECT_FALSE(m.Dragging());
    ASSERT_EQ(win.drops.size(), 1u);
    EXPECT_EQ(win.drops[0].target, win.b);
    EXPECT_EQ(win.drops[0].source, win.source);
    EXPECT_EQ(win.drops[0].x, 60);
    EXPECT_EQ(win.drops[0].y, 120);
    // The outline may go a little after the drop, so its end is waited for.
    EXPECT_TRUE(testsupport::WaitFor([&] { return !m.Outline(); }));
}

TEST(DragManager, TheDropGoesToTheControlNotToItsInnerParts) {
    Window win;
    DragManager& m = DragManager::Instance();
    m.BeginDrag(win.source, QPoint(1, 1));
    // The list's viewport is part of the list.
    m.DropAt(win.list->viewport()->mapToGlobal(QPoint(20, 20)));
    ASSERT_EQ(win.drops.size(), 1u);
    EXPECT_EQ(win.drops[0].target, win.list);

    // On the window itself, and outside it: the window, then nobody.
    win.drops.clear();
    m.BeginDrag(win.source, QPoint(1, 1));
    m.DropAt(win.w.mapToGlobal(QPoint(380, 5)));
    // The point 900, 900 lies outside the 400 by 200 window, so this drag ends without an event
    // and the count below stays at one.
    m.BeginDrag(win.source, QPoint(1, 1));
    m.DropAt(win.w.mapToGlobal(QPoint(900, 900)));
    ASSERT_EQ(win.drops.size(), 1u);
    EXPECT_EQ(win.drops[0].target, &win.w);
}

TEST(DragManager, CancelAndEndOfAnotherControlDropNothing) {
    Window win;
    DragManager& m = DragManager::Instance();
    m.BeginDrag(win.source, QPoint(1, 1));
    m.MoveTo(designertest::CentreOf(win.a));
    m.Drag(win.a, DragManager::vbEndDrag);  // not the control being dragged
    EXPECT_TRUE(m.Dragging());
    m.Drag(win.source, DragManager::vbCancel);
    EXPECT_FALSE(m.Dragging());
    EXPECT_TRUE(win.drops.empty());
    // Ending with a drop where the pointer is.
    m.BeginDrag(win.source, QPoint(1, 1));
    // vbEndDrag takes no point; this move is what puts the pointer over b.
    m.MoveTo(designertest::CentreOf(win.b));
    m.Drag(win.source, DragManager::vbEndDrag);
    ASSERT_EQ(win.drops.size(), 1u);
    EXPECT_EQ(win.drops[0].target, win.b);
}

TEST(DragManager, AutomaticModeDragsOnPressAndTheReleaseDropsWithoutMouseUpOrClick) {
    Window win;
    win.source->SetDragMode(ThreeDCommand::vbAutomatic);
    int downs = 0, ups = 0, clicks = 0;
    QObject::connect(win.source, &ThreeDCommand::MouseDown, [&] { ++downs; });
    QObject::connect(win.source, &ThreeDCommand::MouseUp, [&] { ++ups; });
    QObject::connect(win.source, &ThreeDCommand::Click, [&] { ++clicks; });
    QTest::mousePress(win.source, Qt::LeftButton, {}, QPoint(3, 4));
    ASSERT_TRUE(DragManager::Instance().Dragging());
    // The button that took the press gets the move and the release too, so the points are given in
    // its coordinates though they lie over b.
    QTest::mouseMove(win.source, win.source->mapFromGlobal(win.b->mapToGlobal(QPoint(30, 40))));
    QTest::mouseRelease(win.source, Qt::LeftButton, {}, win.source->mapFromGlobal(win.b->mapToGlobal(QPoint(30, 40))));
    EXPECT_FALSE(DragManager::Instance().Dragging());
    ASSERT_EQ(win.drops.size(), 1u);
    EXPECT_EQ(win.drops[0].target, win.b);
    EXPECT_EQ(win.drops[0].x, 450);
    EXPECT_EQ(win.drops[0].y, 600);
    // The counters can only rise, so a sum of zero proves that none of the three signals came.
    EXPECT_EQ(downs + ups + clicks, 0);
    EXPECT_FALSE(win.source->isDown());

    // In manual mode a press is an ordinary press and click.
    win.source->SetDragMode(ThreeDCommand::vbManual);
    QTest::mouseClick(win.source, Qt::LeftButton, {}, QPoint(3, 4));
    EXPECT_EQ(downs, 1);
    EXPECT_EQ(ups, 1);
    EXPECT_EQ(clicks, 1);
    // Still the one drop from before: the manual click dropped nothing.
    EXPECT_EQ(win.drops.size(), 1u);
}

TEST(DragManager, AHandlerThatBeginsADragOnMouseDownOwnsTheRelease) {
    Window win;
    int ups = 0, clicks = 0;
    // Drag is given no grab point, so the manager has to take it from the press being handled.
    QObject::connect(win.source, &ThreeDCommand::MouseDown, [&] { DragManager::Instance().Drag(win.source, DragManager::vbBeginDrag); });
    QObject::connect(win.source, &ThreeDCommand::MouseUp, [&] { ++ups; });
    QObject::connect(win.source, &ThreeDCommand::Click, [&] { ++clicks; });
    QTest::mousePress(win.source, Qt::LeftButton, {}, QPoint(7, 8));
    ASSERT_TRUE(DragManager::Instance().Dragging());
    // The grab point is where the press held the button.
    DragManager::Instance().MoveTo(win.a->mapToGlobal(QPoint(50, 50)));
    EXPECT_EQ(DragManager::Instance().Outline()->pos(), win.w.mapFromGlobal(win.a->mapToGlobal(QPoint(50, 50))) - QPoint(7, 8));
    QTest::mouseRelease(win.source, Qt::LeftButton, {}, win.source->mapFromGlobal(win.a->mapToGlobal(QPoint(50, 50))));
    ASSERT_EQ(win.drops.size(), 1u);
    EXPECT_EQ(win.drops[0].target, win.a);
    EXPECT_EQ(ups + clicks, 0);
    EXPECT_FALSE(win.source->isDown());
}

}  // namespace
