// The main window's layout by window size, and the side buttons' hover frame.

#include "MainWindowFixture.h"

#include "LineControl.h"
#include "ListView.h"
#include "PictureBox.h"
#include "RichTextBox.h"
#include "StatusBar.h"
#include "TestSupport.h"
#include "ThreeDCommand.h"
#include "TrovToolBar.h"
#include "cActiveBorder.h"
#include "cBordersCross.h"
#include "cToolBar.h"

#include <QLabel>
#include <QProgressBar>
#include <QSignalSpy>
#include <QTest>

namespace mainwindowtest {
namespace {

QString s(const char* text) { return QString::fromUtf8(text); }

int tw(int pixels) { return PixelsToTwips(pixels); }
// A twips value as it lands on the pixel grid.
int grid(int twips) { return PixelsToTwips(TwipsToPixels(twips)); }

// ---- The border test ------------------------------------------------------------------

// A button 600 x 540 twips at (345, 240): the interior is 75 twips in from each edge.
TEST(BordersCross, PointSequencesGiveCodesAndEvents) {
    QWidget parent;
    QWidget button(&parent);
    button.setGeometry(TwipsToPixels(345), TwipsToPixels(240), TwipsToPixels(600), TwipsToPixels(540));
    const struct {
        const char* name;
        std::vector<QPointF> points;
        std::vector<int> codes;
        int enters;
        int exits;
    } cases[] = {
        {"in", {{400, 300}, {600, 500}, {700, 520}}, {4, 1, 2}, 1, 1},
        {"out", {{600, 500}, {620, 500}, {350, 500}, {100, 100}}, {1, 2, 3, 4}, 1, 2},
        {"edge of the zone counts as border", {{345 + 75, 500}, {345 + 76, 500}}, {4, 1}, 1, 1},
        {"right and bottom zones", {{600, 500}, {945 - 75, 500}, {600, 500}, {600, 780 - 75}}, {1, 3, 1, 3}, 2, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        cBordersCross cross;
        QSignalSpy enter(&cross, &cBordersCross::MouseEnter);
        QSignalSpy exit(&cross, &cBordersCross::MouseExit);
        std::vector<int> codes;
        for (const QPointF& p : c.points) codes.push_back(cross.IsBordersCrossed(&button, p.x(), p.y(), 1, 0));
        EXPECT_EQ(codes, c.codes);
        EXPECT_EQ(enter.count(), c.enters);
        EXPECT_EQ(exit.count(), c.exits);
        EXPECT_EQ(cross.oControl, &button);
    }
}

// Frame drawing on a grey column: white above and left, black below and
// right, erased in the background colour.
TEST(ActiveBorder, DrawsAndErasesTheFrameOnTheColumn) {
    PictureBox column;
    column.resize(TwipsToPixels(1335), TwipsToPixels(7000));
    column.SetBackColor(0x808080);
    ThreeDCommand button(&column);
    button.setGeometry(TwipsToPixels(345), TwipsToPixels(240), TwipsToPixels(600), TwipsToPixels(540));
    button.hide();  // the frame alone is looked at

    cActiveBorder border;
    border.ForeColor2 = 0;
    border.oParentControl = &column;
    border.Init();
    const auto pixel = [&](int x, int y) { return column.grab().toImage().pixelColor(x, y).rgb() & 0xFFFFFF; };
    const int left = button.x() - 1, right = button.x() + button.width(), top = button.y() - 1,
              bottom = button.y() + button.height();
    const int midY = button.y() + button.height() / 2, midX = button.x() + button.width() / 2;

    // Nothing tracked: ParentActiveOFF does nothing and answers False; Init drew nothing.
    EXPECT_FALSE(border.ParentActiveOFF());
    EXPECT_EQ(pixel(left, midY), 0x808080u);

    QSignalSpy enter(&border, &cActiveBorder::MouseEnter);
    EXPECT_EQ(border.IsBordersCrossed(&button, 600, 500, 0, 0), 1);
    EXPECT_EQ(enter.count(), 1);
    EXPECT_EQ(pixel(left, midY), 0xFFFFFFu);
    EXPECT_EQ(pixel(midX, top), 0xFFFFFFu);
    EXPECT_EQ(pixel(right, midY), 0u);
    EXPECT_EQ(pixel(midX, bottom), 0u);
    // The frame stays through repaints and further moves inside.
    column.repaint();
    EXPECT_EQ(border.IsBordersCrossed(&button, 610, 500, 0, 0), 2);
    EXPECT_EQ(pixel(left, midY), 0xFFFFFFu);

    QSignalSpy exit(&border, &cActiveBorder::MouseExit);
    EXPECT_EQ(border.IsBordersCrossed(&button, 350, 500, 0, 0), 3);
    EXPECT_EQ(exit.count(), 1);
    EXPECT_EQ(pixel(left, midY), 0x808080u);
    EXPECT_EQ(pixel(right, midY), 0x808080u);

    // Lit again, then the bare column clears it.
    border.IsBordersCrossed(&button, 600, 500, 0, 0);
    EXPECT_FALSE(border.ParentActiveOFF());
    EXPECT_EQ(pixel(left, midY), 0x808080u);
}

// With line objects the frame is four lines round the control.
TEST(ActiveBorder, LineObjectsFollowTheControl) {
    QWidget parent;
    QWidget button(&parent);
    button.setGeometry(TwipsToPixels(345), TwipsToPixels(240), TwipsToPixels(600), TwipsToPixels(540));
    LineControl up1, up2, down1, down2;
    cActiveBorder border;
    border.PaintMode = 1;
    border.LineUp1 = &up1;
    border.LineUp2 = &up2;
    border.LineDown1 = &down1;
    border.LineDown2 = &down2;
    border.Init();
    EXPECT_EQ(up1.BorderColor(), 0xFFFFFFu);
    EXPECT_EQ(down1.BorderColor(), 0x808080u);
    border.IsBordersCrossed(&button, 600, 500, 0, 0);
    EXPECT_EQ(up1.parentWidget(), &parent);
    EXPECT_FALSE(up1.isHidden());
    EXPECT_EQ((QList<int>{down1.X1(), down1.Y1(), down1.X2(), down1.Y2()}), (QList<int>{945, 240, 945, 780}));
    border.IsBordersCrossed(&button, 350, 500, 0, 0);
    EXPECT_TRUE(up1.isHidden());
    EXPECT_TRUE(down2.isHidden());
}

// ---- On the window ---------------------------------------------------------------------------

class LayoutTest : public MainWindowTest {
protected:
    void SetUp() override {
        MainWindowTest::SetUp();
        w = OpenMainWindow();
        ASSERT_NE(w, nullptr);
        ASSERT_TRUE(testsupport::WaitFor([&] { return w->isVisible(); }));
        // The layout runs from the first activation on.
        w->activateWindow();
        QApplication::setActiveWindow(w);
        ASSERT_TRUE(testsupport::WaitFor([&] { return w->isActiveWindow(); }));
    }
    void resizeTwips(int W, int H) {
        w->resize(TwipsToPixels(W), TwipsToPixels(H));
        QCoreApplication::processEvents();
    }
    static QRect twips(const QWidget* c) { return QRect(tw(c->x()), tw(c->y()), tw(c->width()), tw(c->height())); }
    fMail* w = nullptr;
    testsupport::MsgBoxRecorder boxes;
};

TEST_F(LayoutTest, MailViewFollowsTheWindowSize) {
    for (const QSize size : {QSize(8000, 6500), QSize(12000, 8400), QSize(16000, 10000)}) {
        SCOPED_TRACE(size.width());
        resizeTwips(size.width(), size.height());
        const int W = tw(w->frameGeometry().width()), H = tw(w->frameGeometry().height());
        EXPECT_EQ(tw(w->width()), grid(size.width()));
        const QRect P = twips(w->picButtons);
        EXPECT_EQ(P.top(), grid(tw(w->TrovToolBarMain->y()) + tw(static_cast<QWidget*>(w->TrovToolBarMain)->height()) + 30));
        EXPECT_EQ(P.left(), grid(80));
        EXPECT_EQ(P.width(), grid(1335));
        EXPECT_EQ(P.height(), grid(H - w->StatusBarState->Height() - 1200));
        // Nothing of the column lies under the status bar.
        EXPECT_LE(w->picButtons->geometry().bottom(), w->StatusBarState->geometry().top());

        const QRect caption = twips(w->lblListCaption);
        const QRect list = twips(w->ListViewMessages);
        EXPECT_EQ(list.top(), grid(P.top() + caption.height() + 15));
        EXPECT_EQ(list.left(), grid(P.left() + P.width() + 20));
        EXPECT_EQ(list.height(), grid(2 * (P.height() - caption.height()) / 6));
        EXPECT_EQ(list.width(), grid(W - P.width() - 280));
        const QRect header = twips(w->picBodyTextCaption);
        EXPECT_EQ(header.left(), grid(list.left() + 10));
        EXPECT_EQ(header.top(), grid(list.top() + list.height() + 30));
        EXPECT_EQ(header.width(), grid(list.width() - 30));
        const QRect body = twips(w->txtBodyMessage);
        EXPECT_EQ(body.top(), grid(header.top() + header.height() - 20));
        EXPECT_EQ(body.height(), grid(static_cast<int>(std::lround(P.height() * 2.1 / 6))));
        EXPECT_EQ(body.width(), list.width());
        const QRect attachments = twips(w->ListViewAttachments);
        EXPECT_EQ(attachments.top(), grid(body.top() + body.height() + 10));
        EXPECT_EQ(attachments.height(), grid(P.top() + P.height() - attachments.top() + 15));
        // The dates stay inside the header box.
        EXPECT_LE(w->lblBodySent->geometry().right(), w->picBodyTextCaption->width());

        // The progress bar lies inside the panel "PROGRESS", above the bar.
        const QRect panel = w->StatusBarState->PanelRect(w->StatusBarState->Panels().Item("PROGRESS"))
                                .translated(w->StatusBarState->pos());
        EXPECT_TRUE(panel.contains(w->ProgressBarState->geometry()));
        EXPECT_TRUE(w->ProgressBarState->isVisible());
    }
}

TEST_F(LayoutTest, PanelWidthsMinimumSizeAndBandHeight) {
    resizeTwips(10000, 7000);
    // The panels follow the outer width; W = 10,000 here.
    fMailTestAccess::PanelWidthsSet(*w, 10000);
    StatusPanels& panels = w->StatusBarState->Panels();
    // The count panel's share (700) is widened to hold "12345 Items"; the
    // text panel gives up what it takes.
    EXPECT_GE(panels.Item("ITEMS").Width(), 700);
    EXPECT_EQ(panels.Item("ITEMS").Width() + panels.Item("TEXT").Width(), 700 + 4200);
    EXPECT_EQ(panels.Item("PROGRESS").Width(), 1900);
    EXPECT_EQ(panels.Item("ACCOUNT").Width(), 1800);

    // Smaller than the minimum keeps 8000 x 6500.
    resizeTwips(5000, 4000);
    EXPECT_EQ(w->size(), QSize(TwipsToPixels(8000), TwipsToPixels(6500)));

    // Minimising lays nothing out.
    const QRect before = w->ListViewMessages->geometry();
    w->showMinimized();
    QCoreApplication::processEvents();
    EXPECT_EQ(w->ListViewMessages->geometry(), before);
    w->showNormal();
    QCoreApplication::processEvents();

    // A band shown or hidden moves the column by the band's height.
    const int top = w->picButtons->y();
    const int toolbarHeight = static_cast<QWidget*>(w->TrovToolBarMain)->height();
    cToolBar* browse = w->TrovToolBarMain->Item(s("BROWSE"));
    ASSERT_NE(browse, nullptr);
    browse->SetVisible(true);
    QCoreApplication::processEvents();
    const int grown = w->picButtons->y() - top;
    EXPECT_GT(grown, 0);
    EXPECT_EQ(grown, static_cast<QWidget*>(w->TrovToolBarMain)->height() - toolbarHeight);
    browse->SetVisible(false);
    QCoreApplication::processEvents();
    EXPECT_EQ(w->picButtons->y(), top);
}

TEST_F(LayoutTest, ReciveLineAndTheFtpCodes) {
    const struct {
        int button;  // the side button or 0 for GoTo Deleted Items
        bool recive;
    } views[] = {{2, true}, {3, false}, {4, false}};
    for (const auto& v : views) {
        QTest::mouseClick((*w->btnSelect)(v.button), Qt::LeftButton);
        EXPECT_TRUE(w->lblBodySent->isVisible());
        EXPECT_EQ(w->lblBodyRecive->isVisible(), v.recive) << v.button;
        EXPECT_EQ(w->lblBodyReciveCaption->isVisible(), v.recive) << v.button;
    }
    w->EMailFolderView(s("DELETED"));
    resizeTwips(12100, 8400);
    EXPECT_TRUE(w->lblBodyRecive->isVisible());

    // Under the FTP send code only the column, the panels and the progress bar move.
    w->ModuleStatus = 2;
    const QRect list = w->ListViewMessages->geometry();
    const int column = w->picButtons->height();
    resizeTwips(14000, 9000);
    EXPECT_EQ(w->ListViewMessages->geometry(), list);
    EXPECT_NE(w->picButtons->height(), column);
    const int outer = tw(w->frameGeometry().width());
    EXPECT_EQ(w->StatusBarState->Panels().Item("ITEMS").Width() + w->StatusBarState->Panels().Item("TEXT").Width(),
              static_cast<int>(std::nearbyint(outer * 35 / 500.0)) + static_cast<int>(std::nearbyint(outer * 210 / 500.0)));
}

// The frame follows the real pointer over a side button.
TEST_F(LayoutTest, HoverFrameFollowsThePointer) {
    ThreeDCommand* inbox = (*w->btnSelect)(2);
    const auto pixel = [&](int x, int y) { return w->picButtons->grab().toImage().pixelColor(x, y).rgb() & 0xFFFFFF; };
    const int midY = inbox->y() + inbox->height() / 2;
    const int left = inbox->x() - 1, right = inbox->x() + inbox->width();
    // 75 twips are 5 pixels: from the border zone into the interior.
    QSignalSpy moves(inbox, &ThreeDCommand::MouseMove);
    QTest::mouseMove(inbox, QPoint(2, inbox->height() / 2));
    QSignalSpy entered(w->oActiveBorder.get(), &cActiveBorder::MouseEnter);
    QTest::mouseMove(inbox, QPoint(inbox->width() / 2, inbox->height() / 2));
    EXPECT_EQ(moves.count(), 2);
    EXPECT_EQ(entered.count(), 1);
    EXPECT_EQ(pixel(left, midY), 0xFFFFFFu);
    EXPECT_EQ(pixel(right, midY), 0u);
    // Onto the bare column: the frame goes.
    QTest::mouseMove(w->picButtons, QPoint(5, 5));
    EXPECT_EQ(pixel(left, midY), 0x808080u);
    EXPECT_EQ(pixel(right, midY), 0x808080u);

    // Lit again, then left straight onto another control.
    QTest::mouseMove(inbox, QPoint(2, inbox->height() / 2));
    QTest::mouseMove(inbox, QPoint(inbox->width() / 2, inbox->height() / 2));
    EXPECT_EQ(pixel(left, midY), 0xFFFFFFu);
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(inbox, &leave);
    EXPECT_EQ(pixel(left, midY), 0x808080u);
    EXPECT_EQ(pixel(right, midY), 0x808080u);
}

}  // namespace
}  // namespace mainwindowtest
