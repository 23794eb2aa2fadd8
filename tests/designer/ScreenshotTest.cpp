// Both designer windows on a real X display (Xvfb), caught in one screenshot:
// this program runs itself again on that display to show them.

#include "DesignerFixture.h"

#include "Servers.h"
#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTest>
#include <gtest/gtest.h>
#include <cstdio>
#include <sys/prctl.h>
#include <csignal>

namespace {

constexpr char kShowVar[] = "ORV_DESIGNER_SHOW_UNTIL";

// Runs only in the child started below: shows the designer on the second
// toolbar with one item pressed and a catalogue button dropped, and the button
// window beside it, until the parent has taken its picture.
TEST(DesignerWindowsShown, OnTheDisplayOfTheParent) {
    const QString until = qEnvironmentVariable(kShowVar);
    if (until.isEmpty()) GTEST_SKIP() << "runs only as the child of the screenshot test";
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
    std::printf("SHOWN\n");
    std::fflush(stdout);
    testsupport::WaitFor([&] { return QFile::exists(until); }, std::chrono::seconds(60));
}

TEST(DesignerWindows, ScreenshotUnderXvfb) {
    if (!qEnvironmentVariableIsEmpty(kShowVar)) GTEST_SKIP();
    testsupport::XvfbDisplay x;
    ASSERT_TRUE(x.ok());
    QTemporaryDir dir;
    const QString until = dir.filePath(QStringLiteral("taken"));
    QProcess child;
    QProcessEnvironment env = x.environment();
    env.insert(QString::fromLatin1(kShowVar), until);
    child.setProcessEnvironment(env);
    child.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=DesignerWindowsShown.*")});
    QByteArray out;
    const bool shown = testsupport::WaitFor([&] {
        out += child.readAllStandardOutput();
        return out.contains("SHOWN\n") || child.state() == QProcess::NotRunning;
    }, std::chrono::seconds(60));
    ASSERT_TRUE(shown && out.contains("SHOWN\n")) << out.toStdString() << child.readAllStandardError().toStdString();
    const QString folder = QStringLiteral(ORV_BIN_DIR "/../screens");
    QDir().mkpath(folder);
    const QString png = folder + QStringLiteral("/designer-windows.png");
    EXPECT_TRUE(x.screenshot(png));
    QFile(until).open(QIODevice::WriteOnly);
    EXPECT_TRUE(testsupport::WaitFor([&] { return child.state() == QProcess::NotRunning; }, std::chrono::seconds(30)));
    out += child.readAllStandardOutput();
    EXPECT_EQ(child.exitCode(), 0) << out.toStdString();
}

}  // namespace
