// The status bar: keyed panels in order, left edges from the widths, plain
// one-line texts cut at the panel's edge, and a paint rate that a loop writing
// a text per item does not drive.

#include "RuntimeError.h"
#include "StatusBar.h"
#include "TestSupport.h"

#include <QDir>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QScreen>
#include <QWindow>
#include <gtest/gtest.h>

namespace {

using testsupport::ErrorNumber;
using testsupport::WaitFor;

const QStringList kKeys = {"ITEMS", "TEXT", "PROGRESS", "ACCOUNT", "IMAGE"};

// A bar as the main window keeps it: five panels, style 1, width 0, no text.
void addPanels(TrovStatusBar& bar) {
    bar.Panels().Clear();
    for (const QString& key : kKeys) bar.Panels().Add(1, key, 0, QString());
}

// The columns of an image that hold a pixel unlike the background, within x range.
std::pair<int, int> inkColumns(const QImage& image, int from, int to) {
    const QRgb background = image.pixel(from, 1);
    int first = -1, last = -1;
    for (int x = from; x < to; ++x)
        for (int y = 3; y < image.height() - 3; ++y)
            if (image.pixel(x, y) != background) {
                if (first < 0) first = x;
                last = x;
                break;
            }
    return {first, last};
}

TEST(StatusBar, PanelsStandInOrderAndLeftEdgesSumTheWidthsBefore) {
    TrovStatusBar bar;
    addPanels(bar);
    ASSERT_EQ(bar.Panels().Count(), 5);
    for (int i = 1; i <= 5; ++i) {
        EXPECT_EQ(bar.Panels().Item(i).Key(), kKeys[i - 1]);
        EXPECT_EQ(bar.Panels().Item(i), bar.Panels().Item(kKeys[i - 1]));
        EXPECT_EQ(bar.Panels().Item(i).Style(), 1);
        EXPECT_EQ(bar.Panels().Item(i).Width(), 0);
        EXPECT_EQ(bar.Panels().Item(i).Text(), QString());
    }

    // The main window's widths for a window 10,000 twips wide.
    const int widths[] = {700, 4200, 1900, 1800};
    for (int i = 0; i < 4; ++i) bar.Panels().Item(i + 1).SetWidth(widths[i]);
    const StatusPanel account = bar.Panels().Item("ACCOUNT");
    bar.Panels().Item("IMAGE").SetWidth(10000 - (account.Left() + account.Width()) - 310);
    struct Expected {
        const char* key;
        int left;
        int width;
    };
    for (const Expected& e : {Expected{"ITEMS", 0, 700}, {"TEXT", 700, 4200}, {"PROGRESS", 4900, 1900},
                              {"ACCOUNT", 6800, 1800}, {"IMAGE", 8600, 1090}}) {
        EXPECT_EQ(bar.Panels().Item(e.key).Left(), e.left) << e.key;
        EXPECT_EQ(bar.Panels().Item(e.key).Width(), e.width) << e.key;
    }

    // A new width moves every panel after it, not those before.
    bar.Panels().Item("TEXT").SetWidth(4221);
    EXPECT_EQ(bar.Panels().Item("ITEMS").Left(), 0);
    EXPECT_EQ(bar.Panels().Item("PROGRESS").Left(), 4921);
    EXPECT_EQ(bar.Panels().Item("IMAGE").Left(), 8621);

    // Texts and pictures read back as written.
    bar.Panels().Item("TEXT").SetText(QStringLiteral("Receiving message 3 of 9"));
    EXPECT_EQ(bar.Panels().Item(2).Text(), QStringLiteral("Receiving message 3 of 9"));
    QPixmap picture(16, 16);
    picture.fill(Qt::red);
    bar.Panels().Item("IMAGE").SetPicture(picture);
    EXPECT_EQ(bar.Panels().Item("IMAGE").Picture().toImage(), picture.toImage());
}

TEST(StatusBar, ClearLeavesOldHandlesHarmless) {
    TrovStatusBar bar;
    addPanels(bar);
    StatusPanel text = bar.Panels().Item("TEXT");
    text.SetText(QStringLiteral("old"));
    addPanels(bar);  // cleared and made again, as every load does
    EXPECT_EQ(bar.Panels().Count(), 5);
    EXPECT_FALSE(text.IsValid());
    text.SetText(QStringLiteral("lost"));
    EXPECT_EQ(text.Text(), QString());
    EXPECT_EQ(text.Index(), 0);
    EXPECT_EQ(bar.Panels().Item("TEXT").Text(), QString());

    StatusPanel survivor = bar.Panels().Item("ITEMS");
    {
        TrovStatusBar gone;
        survivor = gone.Panels().Add(1, QStringLiteral("X"), 100, QStringLiteral("x"));
    }
    EXPECT_FALSE(survivor.IsValid());
    EXPECT_EQ(survivor.Left(), 0);
}

TEST(StatusBar, BadKeysAndPositionsRaiseTheCollectionErrors) {
    TrovStatusBar bar;
    addPanels(bar);
    struct Case {
        const char* what;
        std::function<void()> call;
        int number;
    };
    const Case cases[] = {
        {"unknown key", [&] { bar.Panels().Item("NOPE"); }, 35601},
        {"key in other case", [&] { bar.Panels().Item("items"); }, 35601},
        {"empty key", [&] { bar.Panels().Item(QString()); }, 35601},
        {"position 0", [&] { bar.Panels().Item(0); }, 35600},
        {"position past the end", [&] { bar.Panels().Item(6); }, 35600},
        {"key added twice", [&] { bar.Panels().Add(1, QStringLiteral("TEXT"), 0, QString()); }, 35602},
    };
    for (const Case& c : cases) EXPECT_EQ(ErrorNumber(c.call), c.number) << c.what;
    EXPECT_EQ(bar.Panels().Count(), 5);

    // A caller that traps run-time failures catches it and carries on.
    const auto trappingCaller = [&bar]() -> QString {
        try {
            bar.Panels().Item("STATE").SetText(QStringLiteral("x"));
            return QStringLiteral("ran on");
        } catch (const RuntimeError& e) {
            return QStringLiteral("trapped %1").arg(e.Number());
        }
    };
    EXPECT_EQ(trappingCaller(), QStringLiteral("trapped 35601"));
}

// A bar laid out on screen with given texts: the image of what it paints.
struct ShownBar {
    explicit ShownBar(int widthTwips = 9000) {
        addPanels(bar);
        const int widths[] = {700, 4200, 1900, 1800};
        for (int i = 0; i < 4; ++i) bar.Panels().Item(i + 1).SetWidth(widths[i]);
        bar.Panels().Item("IMAGE").SetWidth(widthTwips - 8600);
        bar.resize(widthTwips / 15, bar.sizeHint().height());
    }
    QImage image(const QString& text, const char* key = "TEXT") {
        bar.Panels().Item(key).SetText(text);
        return bar.grab().toImage();
    }
    TrovStatusBar bar;
};

TEST(StatusBar, TextsShowAsPlainTextOnOneLine) {
    ShownBar shown;
    const QRect text = shown.bar.PanelRect(shown.bar.Panels().Item("TEXT"));
    ASSERT_FALSE(text.isEmpty());

    // CR LF and TAB show as blanks: the same picture as the text with blanks.
    EXPECT_EQ(shown.image(QStringLiteral("Line one\r\nline two")), shown.image(QStringLiteral("Line one  line two")));
    EXPECT_EQ(shown.image(QStringLiteral("a\tb\x01" "c")), shown.image(QStringLiteral("a b c")));

    // Markup is not read: "<b>x</b>" is eight characters wide, not one bold x.
    const auto [xFirst, xLast] = inkColumns(shown.image(QStringLiteral("x")), text.left() + 4, text.right() - 4);
    const auto [mFirst, mLast] = inkColumns(shown.image(QStringLiteral("<b>x</b>")), text.left() + 4, text.right() - 4);
    ASSERT_GE(xFirst, 0);
    ASSERT_GE(mFirst, 0);
    EXPECT_GT(mLast - mFirst, 5 * (xLast - xFirst + 1));

    // A text longer than its panel is cut at the panel's edge: the next panel
    // looks as it does with no text before it.
    const QRect progress = shown.bar.PanelRect(shown.bar.Panels().Item("PROGRESS"));
    const QImage empty = shown.image(QString()).copy(progress);
    EXPECT_EQ(shown.image(QString(400, QLatin1Char('W'))).copy(progress), empty);

    // What the main window shows, for looking at.
    shown.bar.Panels().Item("ITEMS").SetText(QStringLiteral("12"));
    shown.bar.Panels().Item("ACCOUNT").SetText(QStringLiteral("someone@example.org"));
    shown.bar.Panels().Item("IMAGE").SetText(QStringLiteral("Inbox"));
    const QString folder = QStringLiteral(ORV_BIN_DIR "/../screens");
    QDir().mkpath(folder);
    EXPECT_TRUE(shown.image(QStringLiteral("<b>x</b> and a line\r\nbreak")).save(folder + QStringLiteral("/status-bar.png")));
}

// Paints of the bar, counted as they reach it.
class PaintCounter : public QObject {
public:
    int paints = 0;
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::Paint) ++paints;
        return false;
    }
};

TEST(StatusBar, ALoopWritingTextsPaysNoPaintPerTextAndTheLastTextIsShown) {
    ShownBar shown;
    shown.bar.show();
    ASSERT_TRUE(WaitFor([&] { return shown.bar.isVisible(); }));
    // The painted screen of the bar, as the window system holds it.
    const auto onScreen = [&] {
        return QGuiApplication::primaryScreen()->grabWindow(shown.bar.winId()).toImage().convertToFormat(QImage::Format_RGB32);
    };
    PaintCounter counter;
    shown.bar.installEventFilter(&counter);

    const int writes = 3000;
    QElapsedTimer took;
    took.start();
    for (int i = 1; i <= writes; ++i) {
        shown.bar.Panels().Item("TEXT").SetText(QStringLiteral("Message %1 of %2").arg(i).arg(writes));
        EXPECT_EQ(shown.bar.Panels().Item("TEXT").Text(), QStringLiteral("Message %1 of %2").arg(i).arg(writes));
        QCoreApplication::processEvents();
    }
    const qint64 elapsed = took.elapsed();
    // At most one paint per 100 ms of the loop, and one for the moment it began.
    EXPECT_LE(counter.paints, elapsed / 100 + 2) << counter.paints << " paints in " << elapsed << " ms";

    // The last text reaches the screen without a further write.
    const QImage last = shown.bar.grab().toImage().convertToFormat(QImage::Format_RGB32);
    EXPECT_TRUE(WaitFor([&] { return onScreen() == last; }));
}

}  // namespace
