// What the screen shows during a receive, on a real X display: every panel
// of the status bar stays painted, and the preview's labels and body show one
// message; and the busy text of a second window, whole at its size. The
// tests below run in this program started again on a private Xvfb display
// (the last test starts it) against a real Dovecot.

#include "MainWindowFixture.h"

#include "ListView.h"
#include "RichTextBox.h"
#include "Servers.h"
#include "StatusBar.h"
#include "WindowDriver.h"

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPointer>
#include <QProcess>
#include <QScreen>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextEdit>
#include <QTimer>
#include <QWindow>

#include <cstdio>
#include <functional>

using namespace mainwindowtest;

namespace {

constexpr char kChildVar[] = "ORV_RECEIVE_PAINT_ON_DISPLAY";

// A message of about `lines` lines whose subject and every body line name it.
QByteArray namedMessage(int n, int lines) {
    const QByteArray name = "Painted msg " + QByteArray::number(n);
    return "From: alice@example.test\r\nTo: bob@example.test\r\nSubject: " + name +
           "\r\nDate: Thu, 17 Dec 2026 10:00:" + QByteArray::number(n % 60).rightJustified(2, '0') +
           " +0000\r\nMessage-ID: <painted" + QByteArray::number(n) + "@example.test>\r\n\r\n" +
           QByteArray(name + " body line\r\n").repeated(lines);
}

// Runs only on the display: the main window of "bob" on a real Dovecot.
class ReceivePaint : public DovecotWindowTest {
protected:
    static void SetUpTestSuite() {
        if (!qEnvironmentVariableIsEmpty(kChildVar)) DovecotWindowTest::SetUpTestSuite();
    }
    void SetUp() override {
        if (qEnvironmentVariableIsEmpty(kChildVar)) GTEST_SKIP() << "runs only on the display of the test below";
        DovecotWindowTest::SetUp();
        w->activateWindow();
        ASSERT_TRUE(testsupport::WaitFor([&] { return w->isActiveWindow(); }));
        QTest::qWait(200);  // the first paints of the shown window
    }
    void deliver(const QByteArray& m) { server->deliver(QStringLiteral("bob"), m); }

    // The window as the X display shows it now.
    static QImage onScreen(QWidget* window) {
        return window->windowHandle()->screen()->grabWindow(window->winId()).toImage().convertToFormat(QImage::Format_RGB32);
    }
    // Calls sample() every few milliseconds while the receive runs (its
    // waits let timers run).
    void receiveSampling(const std::function<void()>& sample, int* samples) {
        QTimer sampler;
        sampler.setInterval(5);
        QObject::connect(&sampler, &QTimer::timeout, [&] {
            sample();
            ++*samples;
        });
        testsupport::ModelessBoxes question;
        sampler.start();
        fMailTestAccess::Receive(*w);
        sampler.stop();
        question.answer(7);
    }
};

// Pictures to look at, beside the other tests' pictures in the build folder.
QString screenshotPath(const QString& name) {
    const QString folder = QStringLiteral(ORV_BIN_DIR "/../screens");
    QDir().mkpath(folder);
    return folder + QLatin1Char('/') + name + QStringLiteral(".png");
}

// A panel's rectangle shows something: its frame at least, not one plain colour.
bool painted(const QImage& shot, const QRect& r) {
    const QImage part = shot.copy(r);
    const QRgb first = part.pixel(0, 0);
    for (int y = 0; y < part.height(); ++y)
        for (int x = 0; x < part.width(); ++x)
            if (part.pixel(x, y) != first) return true;
    return false;
}

TEST_F(ReceivePaint, NoPanelOfTheStatusBarIsEverBlankDuringAReceive) {
    mMail::DownloadMessageType = 1;
    for (int n = 1; n <= 6; ++n) deliver(namedMessage(n, 60000));
    TrovStatusBar* bar = w->StatusBarState;
    QStringList blank;
    int samples = 0;
    receiveSampling(
        [&] {
            const QImage shot = onScreen(w);
            const QPoint origin = bar->mapTo(w, QPoint(0, 0));
            for (const char* key : {"ITEMS", "TEXT", "ACCOUNT", "IMAGE"}) {
                const QRect r = bar->PanelRect(bar->Panels().Item(key)).translated(origin);
                if (r.width() <= 4 || painted(shot, r.adjusted(0, 0, -2, 0))) continue;
                if (blank.isEmpty()) shot.save(screenshotPath(QStringLiteral("receive-status-blank")));
                blank << QLatin1String(key) + QStringLiteral(" blank while the text was: ") + w->PanelText(QStringLiteral("TEXT"));
            }
        },
        &samples);
    EXPECT_EQ(w->PanelText(QStringLiteral("TEXT")), QStringLiteral("6 Messages Downloaded Succsucfuly !"));
    EXPECT_GT(samples, 0);
    EXPECT_TRUE(blank.isEmpty()) << samples << " samples\n" << blank.join(QLatin1Char('\n')).toStdString();
}

// Keeps what a widget showed when it was last painted.
class PaintedText : public QObject {
public:
    PaintedText(QWidget* widget, std::function<QString()> text) : m_text(std::move(text)) {
        widget->installEventFilter(this);
    }
    const QString& last() const { return m_last; }

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) m_last = m_text();
        return false;
    }

private:
    std::function<QString()> m_text;
    QString m_last;
};

// Whole messages received one after another: whenever the window is looked
// at, the preview's labels and its body, as last painted, show one message
// (or the body none yet).
TEST_F(ReceivePaint, ThePreviewsLabelsAndBodyShowOneMessage) {
    mMail::DownloadMessageType = 1;
    for (int n = 1; n <= 40; ++n) deliver(namedMessage(n, n % 3 == 0 ? 3000 : 20));
    QTextEdit* body = w->txtBodyMessage->editor();
    PaintedText subject(w->lblBodySubject, [&] { return w->lblBodySubject->text(); });
    PaintedText bodyShown(body->viewport(), [body] { return body->document()->firstBlock().text(); });
    QStringList mixed;
    int compared = 0;
    int samples = 0;
    receiveSampling(
        [&] {
            const QString label = subject.last();
            const QString first = bodyShown.last();
            if (first.isEmpty() || label.isEmpty()) return;
            ++compared;
            if (first != label + QStringLiteral(" body line")) mixed << label + QStringLiteral(" | ") + first;
        },
        &samples);
    EXPECT_EQ(w->PanelText(QStringLiteral("TEXT")), QStringLiteral("40 Messages Downloaded Succsucfuly !"));
    EXPECT_GT(compared, 0);
    mixed.removeDuplicates();
    EXPECT_TRUE(mixed.isEmpty()) << compared << " of " << samples << " samples compared\n"
                                 << mixed.join(QLatin1Char('\n')).toStdString();
}

// File > New Window, and a receive picked in the new window (at its design
// size) while the first receives into the same Inbox: the new window's busy
// text stands whole in its panel, and is gone once the first has ended and
// the new window receives again.
TEST_F(ReceivePaint, TheBusyTextOfASecondWindowIsWhole) {
    mMail::DownloadMessageType = 1;
    for (int n = 1; n <= 20; ++n) deliver(namedMessage(n, 200));
    QPointer<fMail> second = NewMainWindowFrom(w);
    ASSERT_FALSE(second.isNull());
    ASSERT_EQ(second->size(), QSize(800, 560));
    const QStringList filter{QStringLiteral("INBX_H_*.822")};
    QString busy;
    QImage shot;
    QTimer during;
    during.setInterval(0);
    QObject::connect(&during, &QTimer::timeout, [&] {
        if (QDir(mMail::InboxFolder).entryList(filter, QDir::Files).isEmpty()) return;
        during.stop();
        EXPECT_TRUE(testsupport::PickMenuAction(second, QStringLiteral("mnuToolsReciveMessages")));
        busy = second->PanelText(QStringLiteral("TEXT"));
        second->raise();
        second->activateWindow();
        testsupport::WaitFor([&] { return second->isActiveWindow(); });
        QTest::qWait(250);  // the bar paints at most every 100 ms
        shot = onScreen(second);
    });
    during.start();
    testsupport::ModelessBoxes question;
    ASSERT_TRUE(testsupport::PickMenuAction(w, QStringLiteral("mnuToolsReciveMessages")));
    during.stop();
    question.answer(7);
    ASSERT_FALSE(busy.isEmpty());
    ASSERT_FALSE(shot.isNull());
    ASSERT_TRUE(shot.save(screenshotPath(QStringLiteral("second-window-busy"))));
    std::printf("screenshot: %s\n", qPrintable(screenshotPath(QStringLiteral("second-window-busy"))));

    // The text fits inside its panel's frame at the window's font, and the
    // picture shows nothing of it cut at the frame's inner edge.
    TrovStatusBar* bar = second->StatusBarState;
    const QRect panel = bar->PanelRect(bar->Panels().Item("TEXT"));
    EXPECT_LE(bar->fontMetrics().horizontalAdvance(busy), panel.width() - 8) << busy.toStdString();
    const QRect inner = panel.adjusted(3, 1, -5, -1).translated(bar->mapTo(second, QPoint(0, 0)));
    EXPECT_TRUE(painted(shot, inner.adjusted(0, 0, -inner.width() / 2, 0)));  // the text is there
    EXPECT_FALSE(painted(shot, QRect(inner.right() - 3, inner.top() + 2, 4, inner.height() - 4)));

    // Gone once the first has ended and the second acts again.
    ASSERT_TRUE(testsupport::PickMenuAction(second, QStringLiteral("mnuToolsReciveMessages")));
    EXPECT_NE(second->PanelText(QStringLiteral("TEXT")), busy);
    EXPECT_EQ(second->ListViewMessages->Count(), 20);
}

}  // namespace

// ---- Starts the tests above on a private display ------------------------------------------

TEST(ReceivePaintOnDisplay, StatusBarPreviewAndBusyText) {
    if (!qEnvironmentVariableIsEmpty(kChildVar)) GTEST_SKIP() << "the child runs the tests above";
    testsupport::XvfbDisplay x;
    ASSERT_TRUE(x.ok());
    QProcess child;
    QProcessEnvironment env = x.environment();
    env.insert(QString::fromLatin1(kChildVar), QStringLiteral("1"));
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=ReceivePaint.*")});
    ASSERT_TRUE(child.waitForFinished(300000));
    const QString out = QString::fromLocal8Bit(child.readAll());
    EXPECT_EQ(child.exitCode(), 0) << out.toStdString();
    EXPECT_TRUE(out.contains(QStringLiteral("[  PASSED  ]"))) << out.toStdString();
}
