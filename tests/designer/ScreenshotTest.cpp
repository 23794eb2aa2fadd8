// Both designer windows on a real X display (Xvfb), caught in one screenshot:
// this program runs itself again on that display to show them.

#include "DesignerFixture.h"

#include "Screenshots.h"
#include "TestSupport.h"

#include <QFile>
#include <QLineEdit>
#include <QTest>
#include <gtest/gtest.h>

namespace {

constexpr char kShowVar[] = "ORV_DESIGNER_SHOW_UNTIL";

// Runs only in the child started below: shows the designer on the second
// toolbar with one item pressed and a catalogue button dropped, and the button
// window beside it, until the parent has taken its picture.
TEST(DesignerWindowsShown, OnTheDisplayOfTheParent) {
    if (!testsupport::IsScreenshotChild(kShowVar)) GTEST_SKIP() << "runs only as the child of the screenshot test";
    designertest::LoadedControl c;
    auto w = designertest::OpenDesigner(c.bar, 1);
    w->move(20, 20);
    QTest::mousePress(w->btnButton(5), Qt::LeftButton, {}, QPoint(4, 4));
    DragManager::Instance().DropAt(w->pnlToolBar->mapToGlobal(QPoint(470, 8)));
    QTest::mouseClick(w->btnBarButton(2), Qt::LeftButton, {}, QPoint(2, 2));
    fButtonProp props;
    props.oToolBar = c.bar.Item(1);
    props.Prepare(1, QStringLiteral("CONNECT"));
    props.txtBevelWidth->setText(QStringLiteral("3"));
    props.chkOutLine->SetValue(1);
    props.move(620, 20);
    props.show();
    ASSERT_TRUE(testsupport::WaitFor([&] { return w->isVisible() && props.isVisible(); }));
    pump();
    testsupport::ShownForScreenshot(kShowVar, QStringLiteral("designer"));
}

TEST(DesignerWindows, ScreenshotUnderXvfb) {
    if (testsupport::IsScreenshotChild(kShowVar)) GTEST_SKIP();
    testsupport::ScreenshotsOfChild(kShowVar, QStringLiteral("DesignerWindowsShown.*"),
                                    {{QStringLiteral("designer"), QStringLiteral("designer-windows")}});
}

}  // namespace
