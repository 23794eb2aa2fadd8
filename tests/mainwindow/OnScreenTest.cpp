// The main window on a real X display: the real program's window fitted to
// the screen and centred, the splash gone; the first activation's focus (this
// program runs itself again on the display for that); pictures to look at.

#include "MainWindowFixture.h"

#include "CopiedProgram.h"
#include "ListView.h"
#include "RichTextBox.h"
#include "Servers.h"
#include "StatusBar.h"
#include "ThreeDCommand.h"

#include <QAction>
#include <QApplication>
#include <QMenuBar>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <cstdio>

using namespace mainwindowtest;
using testsupport::CopiedProgram;
using testsupport::WaitFor;

namespace {

// Does two jobs: being set marks a process as the child, and its value is the PNG path where that
// child saves the main picture. The names of the view pictures are derived from the same value.
constexpr char kChildVar[] = "ORV_MAINWINDOW_ON_DISPLAY";

// The geometries "WxH+X+Y" (absolute position) of the windows named "Orvane".
QStringList orvaneWindows(const QString& display) {
    QStringList out;
    // The first pair of offsets is matched but not captured; only the second, absolute pair is
    // kept. So "633x467+0+0  +3+7" gives "633x467+3+7", and a negative offset keeps its sign, as
    // in "+-5".
    static const QRegularExpression line(
        QStringLiteral("\"Orvane\":.*\\s(\\d+x\\d+)[+-]-?\\d+[+-]-?\\d+\\s+\\+(-?\\d+)\\+(-?\\d+)"));
    for (const QString& l : testsupport::WindowTree(display).split(QLatin1Char('\n'))) {
        const auto m = line.match(l);
        if (m.hasMatch()) out << m.captured(1) + QLatin1Char('+') + m.captured(2) + QLatin1Char('+') + m.captured(3);
    }
    return out;
}

// Pictures to look at, beside the other tests' pictures in the build folder.
QString screenshotPath(const QString& name) {
    const QString folder = QStringLiteral(ORV_BIN_DIR "/../screens");
    QDir().mkpath(folder);
    return folder + QLatin1Char('/') + name + QStringLiteral(".png");
}

TEST(MainWindowOnScreen, TheDesignSizeIsFittedToTheScreenAndCentred) {
    // At 15 twips to the pixel, 640 x 480 is 9600 x 7200 twips: 9500 / 15 rounds to 633, 7000 / 15
    // to 467, and 50 and 100 to 3 and 7. On the larger screen 12000 x 8400 twips is 800 x 560,
    // leaving (1280 - 800) / 2 = 240 and (800 - 560) / 2 = 120.
    const struct {
        QSize screen;
        QString window;  // 12000 x 8400 twips, fitted and centred
    } cases[] = {
        {QSize(640, 480), QStringLiteral("633x467+3+7")},       // 9500 x 7000 twips at 50, 100
        {QSize(1280, 800), QStringLiteral("800x560+240+120")},  // kept, centred
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.window.toStdString());
        // Declared before the program and its process, so it is destroyed after them, also when an
        // ASSERT leaves the loop early.
        testsupport::XvfbDisplay x(c.screen);
        ASSERT_TRUE(x.ok());
        CopiedProgram program;
        QProcess p;
        program.start(p, x.display());
        ASSERT_TRUE(p.waitForStarted());
        // The main window at its place, and the splash (483 x 327) gone.
        EXPECT_TRUE(WaitFor(
            [&] {
                // One snapshot serves both conditions. contains() needs the whole geometry to
                // match, while filter() finds the splash's size at any position.
                const QStringList windows = orvaneWindows(x.display());
                return windows.contains(c.window) && windows.filter(QStringLiteral("483x327")).isEmpty();
            },
            std::chrono::seconds(30)))
            << testsupport::WindowTree(x.display()).toStdString();
        const QString shot = screenshotPath(QStringLiteral("main-%1x%2").arg(c.screen.width()).arg(c.screen.height()));
        EXPECT_TRUE(x.screenshot(shot));
        std::printf("screenshot: %s\n", qPrintable(shot));
        // Asked before StopProgram, so a program that showed its window and then died fails here.
        EXPECT_EQ(p.state(), QProcess::Running);
        testsupport::StopProgram(p);
    }
}

// ---- Run on the display by the test below --------------------------------------------

class MainWindowFirstActivation : public MainWindowTest {
protected:
    // The skip returns before the base SetUp, so no program folder is made; the inherited TearDown
    // still runs and has to cope with that.
    void SetUp() override {
        if (qEnvironmentVariableIsEmpty(kChildVar)) GTEST_SKIP() << "runs only on the display of the test below";
        MainWindowTest::SetUp();
    }
    // Activation comes back from the display as an event, so it is waited for, not assumed after
    // the request.
    static bool activate(QWidget* w) {
        w->activateWindow();
        w->raise();
        return WaitFor([&] { return w->isActiveWindow(); });
    }
    // The focus may sit on a widget inside the list, which counts too; isAncestorOf is false for
    // the list itself, hence the separate comparison.
    static bool listHasFocus(fMail* w) {
        QWidget* f = QApplication::focusWidget();
        return f && (f == w->ListViewMessages || w->ListViewMessages->isAncestorOf(f));
    }
};

TEST_F(MainWindowFirstActivation, FocusesTheListOnceAndLaterActivationsDoNothing) {
    fMail* w = OpenMainWindow();
    ASSERT_NE(w, nullptr);
    ASSERT_TRUE(fMailTestAccess::FirstActivate(*w));
    ASSERT_TRUE(activate(w));
    EXPECT_FALSE(fMailTestAccess::FirstActivate(*w));
    EXPECT_TRUE(fMailTestAccess::LayoutEnabled(*w));
    EXPECT_TRUE(listHasFocus(w));

    // A later activation neither lays out again nor takes the focus back.
    w->txtBodyMessage->setFocus();
    // Cleared by hand as a marker: the first activation left it true, so a repeat of that work
    // would show as true again.
    fMailTestAccess::LayoutEnabled(*w) = false;
    QWidget other;
    other.setWindowTitle(QStringLiteral("other"));
    other.resize(200, 100);
    other.show();
    // The other window has to take the activation first, otherwise activating w again would change
    // nothing and prove nothing.
    ASSERT_TRUE(activate(&other));
    ASSERT_TRUE(activate(w));
    EXPECT_FALSE(fMailTestAccess::LayoutEnabled(*w));
    EXPECT_FALSE(listHasFocus(w));
}

TEST_F(MainWindowFirstActivation, ADisabledListIsNotFocused) {
    fMail* w = fMail::Instance();
    // Instance() is used here instead of OpenMainWindow() so that the list is already disabled
    // when the window is first shown and activated.
    w->ListViewMessages->setEnabled(false);
    WindowServicesGet()->MainWindowShow();
    ASSERT_TRUE(activate(w));
    EXPECT_FALSE(fMailTestAccess::FirstActivate(*w));
    EXPECT_TRUE(fMailTestAccess::LayoutEnabled(*w));
    EXPECT_FALSE(listHasFocus(w));
}

TEST_F(MainWindowFirstActivation, PictureOfTheLoadedWindow) {
    fMail* w = OpenMainWindow();
    ASSERT_NE(w, nullptr);
    // Markup and a line break are put in on purpose, to be judged by eye in the picture; the test
    // itself checks only that the picture is saved.
    w->SetPanelText(QStringLiteral("ITEMS"), QStringLiteral("12 Items"));
    w->SetPanelText(QStringLiteral("TEXT"), QStringLiteral("<b>x</b> and\r\na second line"));
    w->SetProgressValue(40);
    w->lblBodyFrom->setText(QStringLiteral("Ann <ann@example.test>"));
    w->lblBodySubject->setText(QStringLiteral("<i>Subject</i> as written"));
    ASSERT_TRUE(activate(w));
    QTest::qWait(150);  // the status bar paints at most every 100 ms
    ASSERT_TRUE(w->grab().save(qEnvironmentVariable(kChildVar)));
}

// Each mail view, and the hover frame around a side button, beside the
// loaded window's picture.
TEST_F(MainWindowFirstActivation, PicturesOfTheViewsAndTheHoverFrame) {
    fMail* w = OpenMainWindow();
    ASSERT_NE(w, nullptr);
    ASSERT_TRUE(activate(w));
    // Drops ".png", so "main-window.png" leads to "main-window-sent.png" and so on.
    const QString base = qEnvironmentVariable(kChildVar).chopped(4);
    // A failed ASSERT in here leaves only the lambda: the test is marked failed, but the remaining
    // pictures are still taken.
    const auto save = [&](const char* name) {
        QTest::qWait(150);  // the status bar paints at most every 100 ms
        ASSERT_TRUE(w->grab().save(base + QLatin1Char('-') + QLatin1String(name) + QStringLiteral(".png"))) << name;
    };
    const struct {
        int button;
        const char* name;
    } views[] = {{3, "sent"}, {4, "outbox"}, {2, "inbox"}};
    for (const auto& v : views) {
        QTest::mouseClick((*w->btnSelect)(v.button), Qt::LeftButton);
        save(v.name);
    }
    for (QAction* a : w->menuBar()->findChildren<QAction*>())
        if (a->objectName() == QLatin1String("mnuGotoMailDeletedMessages")) a->trigger();
    save("deleted");
    QTest::mouseClick((*w->btnSelect)(2), Qt::LeftButton);
    ThreeDCommand* inbox = (*w->btnSelect)(3);
    // The pointer enters near the left edge and then moves to the middle. This is button 3, which
    // the table above pairs with the sent view, while the view chosen by button 2 stays current.
    QTest::mouseMove(inbox, QPoint(2, inbox->height() / 2));
    QTest::mouseMove(inbox, QPoint(inbox->width() / 2, inbox->height() / 2));
    save("hover");
}

TEST(MainWindowOnDisplay, FirstActivationAndPicture) {
    // Keeps a process that already has the variable from starting another child.
    if (!qEnvironmentVariableIsEmpty(kChildVar)) GTEST_SKIP() << "the child runs the tests above";
    testsupport::XvfbDisplay x;
    ASSERT_TRUE(x.ok());
    const QString shot = screenshotPath(QStringLiteral("main-window"));
    // The folder outlives a run, so an old picture would satisfy the check for the file at the
    // end.
    QFile::remove(shot);
    QProcess child;
    QProcessEnvironment env = x.environment();
    env.insert(QString::fromLatin1(kChildVar), shot);
    child.setProcessEnvironment(env);
    // Puts the child's error output in with its test report, so a failure below prints both.
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=MainWindowFirstActivation.*")});
    ASSERT_TRUE(child.waitForFinished(120000));
    const QString out = QString::fromLocal8Bit(child.readAll());
    EXPECT_EQ(child.exitCode(), 0) << out.toStdString();
    // The exit code is also 0 when tests are skipped or the filter matches none, so the count
    // proves they ran. It is the number of MainWindowFirstActivation tests and must change when
    // one is added or removed.
    EXPECT_TRUE(out.contains(QStringLiteral("[  PASSED  ] 4 tests"))) << out.toStdString();
    EXPECT_TRUE(QFile::exists(shot));
    std::printf("screenshot: %s\n", qPrintable(shot));
}

}  // namespace
