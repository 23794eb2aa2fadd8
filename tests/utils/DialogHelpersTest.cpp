// The Open box helper, with the Open box control itself, and the pairing of a text
// box with a scroll bar.

#include "CommonDialog.h"
#include "RuntimeError.h"
#include "TestSupport.h"
#include "UtilsMdl.h"

#include <QApplication>
#include <QFileDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>
#include <gtest/gtest.h>
#include <memory>
#include <optional>

using namespace UtilsMdl;

namespace {

// Answers the Open box without a window and keeps what it was shown.
class OpenBoxScript {
public:
    // The handler stays set outside this object but captures it, so the destructor has to take it
    // away again. An answer of nullopt means Cancel.
    explicit OpenBoxScript(std::optional<QString> answer) {
        SetOpenDialogHandler([this, answer](const CommonDialog& d) {
            // Copies the settings at the moment the box is asked for, because the dialog can
            // change afterwards.
            seen.emplace(Seen{d.CancelError, d.Flags, d.DialogTitle, d.FileName, d.DefaultExt, d.Filter, d.FilterIndex});
            return answer;
        });
    }
    ~OpenBoxScript() { SetOpenDialogHandler({}); }
    struct Seen {
        bool cancelError;
        std::int32_t flags;
        QString title, fileName, defaultExt, filter;
        int filterIndex;
    };
    // Empty until the box is asked for, so a test can also tell that it never was.
    std::optional<Seen> seen;
};

}  // namespace

TEST(FileOpenDialogShow, FilterAndFlagsAreSetUpAndWrittenBack) {
    const QString allFiles = QStringLiteral("All Files (*.*)|*.*");
    // A row holds the filter and flags passed in, what the caller has afterwards and what the box
    // received. A filter without "|" becomes a pair, "*.txt" turning into "*.txt|*.txt", except
    // "*.*" and the empty one, which leave the box with just "All Files". Flags of 0 or -1 reach
    // the box as 0 but come back as 6144; 4 and 6144 pass unchanged. The "All Files" pair is
    // joined on with a "|" in any case, hence the "||" after a filter that already ends in one.
    const struct {
        const char* filter;
        std::int32_t flags;
        const char* filterAfter;
        std::int32_t flagsAfter;
        QString boxFilter;
        std::int32_t boxFlags;
    } cases[] = {
        {"*.txt", 0, "*.txt|*.txt", 6144, QStringLiteral("*.txt|*.txt|") + allFiles, 0},
        {"*.*", 0, "*.*", 6144, allFiles, 0},
        {"", -1, "", 6144, allFiles, 0},
        {"Text|*.txt", 4, "Text|*.txt", 4, QStringLiteral("Text|*.txt|") + allFiles, 4},
        {"Text|*.txt|", 6144, "Text|*.txt|", 6144, QStringLiteral("Text|*.txt||") + allFiles, 6144},
    };
    for (const auto& c : cases) {
        OpenBoxScript box(QStringLiteral("/srv/mail/a.txt"));
        CommonDialog dialog;
        QString filter = QString::fromUtf8(c.filter);
        std::int32_t flags = c.flags;
        EXPECT_EQ(FileOpenDialogShow(dialog, filter, QStringLiteral("start.txt"), flags, QStringLiteral("Attach")),
                  QStringLiteral("/srv/mail/a.txt"))
            << c.filter;
        EXPECT_EQ(filter, QString::fromUtf8(c.filterAfter)) << c.filter;
        EXPECT_EQ(flags, c.flagsAfter) << c.filter;
        // Stops before the checks below read an empty optional.
        ASSERT_TRUE(box.seen) << c.filter;
        EXPECT_EQ(box.seen->filter, c.boxFilter) << c.filter;
        EXPECT_EQ(box.seen->flags, c.boxFlags) << c.filter;
        EXPECT_EQ(box.seen->filterIndex, 1);
        EXPECT_TRUE(box.seen->cancelError);
        EXPECT_EQ(box.seen->title, QStringLiteral("Attach"));
        EXPECT_EQ(box.seen->fileName, QStringLiteral("start.txt"));
        // Taken from the filter as passed: "*.txt", not the doubled "*.txt|*.txt".
        EXPECT_EQ(box.seen->defaultExt, QString::fromUtf8(c.filter));
        EXPECT_EQ(dialog.FileTitle(), QStringLiteral("a.txt"));
    }
}

TEST(FileOpenDialogShow, CancelGivesAnEmptyResultWhateverTheInitialName) {
    // The initial name is put into the dialog, so a helper that simply returned the dialog's name
    // would give "notes.txt" on Cancel.
    for (const char* initial : {"", "notes.txt", "*.*"}) {
        OpenBoxScript box(std::nullopt);
        CommonDialog dialog;
        dialog.DialogTitle = QStringLiteral("Kept");
        QString filter = QStringLiteral("*.txt");
        std::int32_t flags = 0;
        EXPECT_EQ(FileOpenDialogShow(dialog, filter, QString::fromUtf8(initial), flags, QString()), QString()) << initial;
        EXPECT_EQ(box.seen->title, QStringLiteral("Kept"));  // no title passed: the box keeps its own
        // Filter and flags are written back on Cancel too, so a caller that asks again with the
        // same variables passes the changed values.
        EXPECT_EQ(filter, QStringLiteral("*.txt|*.txt"));
        EXPECT_EQ(flags, 6144);
    }
}

TEST(FileOpenDialogShow, AnAnswerOfEveryFileIsNoChoice) {
    OpenBoxScript box(QStringLiteral("*.*"));
    CommonDialog dialog;
    QString filter = QStringLiteral("*.*");
    std::int32_t flags = 0;
    // The box did return a name, but "*.*" is a pattern and not a file, so the result is the same
    // as for Cancel.
    EXPECT_EQ(FileOpenDialogShow(dialog, filter, QString(), flags, QString()), QString());
}

namespace {

// Runs `act` on the Open box as soon as it is shown modally. Any other modal
// window (or none within ten seconds) fails the test instead of hanging it.
void whenOpenBoxShows(const std::function<void(QFileDialog&)>& act) {
    // Call this before opening the box: the opening call blocks, and the timer fires from the
    // event loop running inside it.
    auto* poll = new QTimer;
    poll->setInterval(10);
    // Held by pointer because the captures of the lambda are constant, while the count has to grow
    // from tick to tick.
    auto tries = std::make_shared<int>(0);
    QObject::connect(poll, &QTimer::timeout, [poll, act, tries] {
        QWidget* modal = QApplication::activeModalWidget();
        auto* box = qobject_cast<QFileDialog*>(modal);
        // Waits on while no modal window is up, for 1000 tries of 10 ms. A modal window of another
        // kind ends the wait at once.
        if (!box && ++*tries < 1000 && !modal) return;
        // Stopped before act runs, so that a further tick cannot act on the box a second time. The
        // deletion is put off because the running lambda belongs to the timer's connection.
        poll->stop();
        poll->deleteLater();
        if (box) {
            act(*box);
            return;
        }
        ADD_FAILURE() << "the Open box was not shown";
        // Closes the unexpected dialog so that the call blocked on it can return.
        if (auto* other = qobject_cast<QDialog*>(modal)) other->reject();
    });
    poll->start();
}

}  // namespace

TEST(CommonDialog, TheRealOpenBoxChoosesAndCancels) {
    testsupport::ProgramFolder folder(false, false);
    const QString chosen = folder.file(QStringLiteral("letter.txt"));
    // The file is made first, since the box checks the choice when it is accepted.
    testsupport::WriteFile(chosen, "x");

    QStringList shownFilters;
    QString shownTitle;
    whenOpenBoxShows([&](QFileDialog& box) {
        shownFilters = box.nameFilters();
        shownTitle = box.windowTitle();
        box.resize(640, 420);
        // A picture of the box is saved only when this variable names a folder.
        const QString shot = qEnvironmentVariable("ORV_SCREENSHOT_DIR");
        if (!shot.isEmpty()) box.grab().save(shot + QStringLiteral("/open-box.png"));
        box.selectFile(chosen);
        // QFileDialog declares accept() protected, so it is called through QDialog, where it is
        // public. Being virtual, it still runs the version of QFileDialog.
        static_cast<QDialog&>(box).accept();  // QFileDialog checks the choice
    });
    CommonDialog dialog;
    QString filter = QStringLiteral("*.txt");
    std::int32_t flags = 6144;
    EXPECT_EQ(FileOpenDialogShow(dialog, filter, QString(), flags, QStringLiteral("Attach a file")), chosen);
    EXPECT_EQ(dialog.FileTitle(), QStringLiteral("letter.txt"));
    EXPECT_EQ(shownTitle, QStringLiteral("Attach a file"));
    // The filter reaches the box as "*.txt|*.txt|All Files (*.*)|*.*" and becomes two Qt name
    // filters. The pattern "*.*" turns into "*", which in Qt also matches names without a dot.
    EXPECT_EQ(shownFilters, (QStringList{QStringLiteral("*.txt (*.txt)"), QStringLiteral("All Files (*)")}));

    whenOpenBoxShows([](QFileDialog& box) { box.reject(); });
    // The filter is already a pair after the first call. An existing file as the initial name
    // still gives an empty result when the box is rejected.
    EXPECT_EQ(FileOpenDialogShow(dialog, filter, chosen, flags, QString()), QString());
}

namespace {

// A text box and a scroll bar from 0 to 60 whose change handlers keep them in step.
class ScrollTextPair : public ::testing::Test {
protected:
    void SetUp() override {
        // This is a global, so a value left by an earlier test would carry over.
        gScrollSyncState = 0;
        bar.setOrientation(Qt::Horizontal);
        bar.setRange(0, 60);
        QObject::connect(&box, &QLineEdit::textChanged, [this] {
            // Counted before the sync, and the bar's handler does the same, so calls that a sync
            // causes in turn are counted as well.
            ++boxCalls;
            ScrollTextSync(box, bar, SyncFromText);
        });
        QObject::connect(&bar, &QScrollBar::valueChanged, [this] {
            ++barCalls;
            ScrollTextSync(box, bar, SyncFromScrollBar);
        });
    }
    void type(const QString& keys) {
        for (const QChar c : keys) {
            // Key code 0 is enough, because QLineEdit inserts the text the event carries. Each
            // character is a change of its own.
            QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
            QApplication::sendEvent(&box, &press);
        }
    }
    // Moves the bar (through another value when it already stands there).
    void moveBar(int value) {
        // QScrollBar emits valueChanged only for a new value. With the bar at 10 and the box just
        // emptied, moveBar(10) goes to 0 and then back to 10, and the box reads "10" again.
        if (bar.value() == value) bar.setValue(value == bar.minimum() ? bar.maximum() : bar.minimum());
        bar.setValue(value);
        // The moves above ran the handlers, so the counts start afresh for what the test does
        // next.
        boxCalls = barCalls = 0;
    }

    QLineEdit box;
    QScrollBar bar;
    int boxCalls = 0;
    int barCalls = 0;
};

}  // namespace

TEST_F(ScrollTextPair, TypingANumberMovesTheBar) {
    // Two key presses: the box reads "1" and then "15", and the bar follows both.
    type(QStringLiteral("15"));
    EXPECT_EQ(bar.value(), 15);
    EXPECT_EQ(box.text(), QStringLiteral("15"));
    EXPECT_EQ(gScrollSyncState, 0);
}

TEST_F(ScrollTextPair, AnEntryOutsideTheRangeEmptiesTheBoxAndLeavesTheBar) {
    // Accepted entries run from 1 to the bar's maximum of 60, so "0" is refused although the bar
    // itself can stand at 0. A leading number is enough: "7abc" gives 7 and the text stays. A
    // fraction is rounded for the bar, 12.6 to 13, again without rewriting the box.
    const struct { const char* entry; const char* boxAfter; int barAfter; } cases[] = {
        {"0", "", 10}, {"61", "", 10}, {"abc", "", 10}, {"-5", "", 10}, {"", "", 10},
        {"60", "60", 60}, {"1", "1", 1}, {"7abc", "7abc", 7}, {"12.6", "12.6", 13},
    };
    for (const auto& c : cases) {
        moveBar(10);
        ASSERT_EQ(box.text(), QStringLiteral("10"));
        box.setText(QString::fromUtf8(c.entry));  // one change, as a paste makes
        EXPECT_EQ(box.text(), QString::fromUtf8(c.boxAfter)) << c.entry;
        EXPECT_EQ(bar.value(), c.barAfter) << c.entry;
        EXPECT_EQ(gScrollSyncState, 0) << c.entry;
    }
}

TEST_F(ScrollTextPair, MovingTheBarShowsItsValueAndTheEchoChangesNothing) {
    // The bar starts at 0, so 20 is a real change and raises valueChanged.
    bar.setValue(20);
    EXPECT_EQ(box.text(), QStringLiteral("20"));
    // The bar's handler ran once; the box's change brought one echo call,
    // which set nothing back on the bar.
    EXPECT_EQ(barCalls, 1);
    EXPECT_EQ(boxCalls, 1);
    EXPECT_EQ(bar.value(), 20);
    EXPECT_EQ(gScrollSyncState, 0);
}

TEST_F(ScrollTextPair, AChangeThatRaisesNoEventDoesNotSwallowTheNextEdit) {
    // The box reads 05 while the bar already stands at 5: the bar does not move.
    moveBar(5);
    box.setText(QStringLiteral("05"));
    EXPECT_EQ(bar.value(), 5);
    EXPECT_EQ(box.text(), QStringLiteral("05"));
    // A sync still waiting for the event that "05" never raised would ignore this edit, and the
    // bar would stay at 5.
    box.setText(QStringLiteral("7"));
    EXPECT_EQ(bar.value(), 7);

    // Deleting the text empties an empty box; then typing a number still counts.
    box.clear();
    EXPECT_EQ(box.text(), QString());
    type(QStringLiteral("3"));
    // The bar goes from 7 to 3, so emptying the box beforehand did not block the typed digit.
    EXPECT_EQ(bar.value(), 3);
    EXPECT_EQ(box.text(), QStringLiteral("3"));
}
