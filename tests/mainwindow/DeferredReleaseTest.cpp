// A window closed while one of its procedures waits in a nested loop stays
// alive until the procedure has returned, and is released afterwards. This
// group also runs address-sanitised, where a use of the released window
// would be reported.

#include "MainWindowFixture.h"

#include "MsgBoxWindow.h"
#include "WindowDriver.h"
#include "WindowGuards.h"

#include <QCloseEvent>
#include <QEventLoop>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#ifdef ORV_ADDRESS_SANITISED
// Qt's own allocations that live until the process ends are no finding here.
extern "C" const char* __asan_default_options() { return "detect_leaks=0"; }
#endif

using namespace mainwindowtest;

namespace {

// True once the object has been deleted by a deferred release. The test runs
// outside any event loop, so the deferred deletes are delivered by hand.
template <class T>
bool ReleasedSoon(const QPointer<T>& object) {
    return testsupport::WaitFor([&] {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return object.isNull();
    });
}

// A small window built on the shared guards, as every window of the program is.
class GuardedWindow : public QWidget {
public:
    GuardedWindow() {
        setAttribute(Qt::WA_DeleteOnClose, false);
        tick = new QTimer(this);
        tick->setInterval(5);
        QObject::connect(tick, &QTimer::timeout, this,
                         [this] { WindowEntry(busy, QStringLiteral("Guarded"), QStringLiteral("tick"), [this] { ++ticks; }); });
        QObject::connect(&box, &MsgBoxWindow::Terminate, this, [this](int answer) {
            WindowEntry(busy, QStringLiteral("Guarded"), QStringLiteral("box"), [&] { answers << answer; });
        });
    }

    // Waits in a nested loop until its wake-up; then touches the window's own
    // state, as the end of a real procedure does, and reports what it found.
    void WaitingProcedure(QEventLoop& loop, bool& closedMeanwhile, int& depthDuringWait) {
        WindowEntry(busy, QStringLiteral("Guarded"), QStringLiteral("WaitingProcedure"), [&] {
            depthDuringWait = busy.Depth();
            loop.exec();
            closedMeanwhile = closing;
            if (!closing) tick->start();  // the final steps re-arm nothing after a close
            steps << QStringLiteral("after the wait");
        });
    }

    bool closing = false;
    WindowBusy busy{this, &closing};
    QTimer* tick = nullptr;
    MsgBoxWindow box{this};
    int ticks = 0;
    QList<int> answers;
    QStringList steps;

protected:
    void closeEvent(QCloseEvent* event) override {
        event->accept();
        if (closing) return;
        closing = true;
        tick->stop();
        box.Close();
        busy.ReleaseWhenIdle();
    }
};

TEST(DeferredRelease, AWindowClosedDuringAWaitLivesUntilTheWaitReturns) {
    QPointer<GuardedWindow> w = new GuardedWindow;
    w->show();
    w->tick->start();
    w->box.ShowPrompt(QStringLiteral("Read it now?"), 36, QStringLiteral("Orvane"));
    ASSERT_TRUE(w->box.IsOpen());

    QEventLoop loop;
    bool closedMeanwhile = false;
    bool aliveAtWake = false;
    int depth = 0;
    QTimer::singleShot(20, w, [&] { w->close(); });
    QTimer::singleShot(40, [&] {
        aliveAtWake = !w.isNull();
        loop.quit();
    });
    w->WaitingProcedure(loop, closedMeanwhile, depth);

    EXPECT_EQ(depth, 1);
    EXPECT_TRUE(aliveAtWake);
    ASSERT_FALSE(w.isNull());  // still alive right after the procedure
    EXPECT_TRUE(closedMeanwhile);
    EXPECT_EQ(w->steps, QStringList({"after the wait"}));
    EXPECT_FALSE(w->tick->isActive());  // stopped at the close, not re-armed
    EXPECT_FALSE(w->box.IsOpen());
    EXPECT_TRUE(w->busy.ReleaseRequested());

    // A late answer reaches nothing.
    Q_EMIT w->box.Terminate(6);
    EXPECT_TRUE(w->answers.isEmpty());

    // Released once the event loop runs the deferred delete.
    EXPECT_TRUE(ReleasedSoon(w));
}

TEST(DeferredRelease, AnIdleWindowIsReleasedAtItsClose) {
    QPointer<GuardedWindow> w = new GuardedWindow;
    w->show();
    w->close();
    EXPECT_TRUE(w->busy.ReleaseRequested());
    EXPECT_TRUE(ReleasedSoon(w));
}

TEST(DeferredRelease, ThePop3HoldIsOneExchangeAtATime) {
    Pop3Hold hold;
    EXPECT_FALSE(hold.IsHeld());
    {
        Pop3Hold::Token receive = hold.Take(Pop3HoldKind::Receive);
        ASSERT_TRUE(receive);
        EXPECT_EQ(hold.Kind(), Pop3HoldKind::Receive);
        EXPECT_FALSE(hold.Take(Pop3HoldKind::Fetch));  // refused, and the receive keeps it
        EXPECT_EQ(hold.Kind(), Pop3HoldKind::Receive);
        Pop3Hold::Token moved = std::move(receive);
        EXPECT_TRUE(hold.IsHeld());
    }
    EXPECT_FALSE(hold.IsHeld());
    Pop3Hold::Token del = hold.Take(Pop3HoldKind::DeleteServer);
    EXPECT_EQ(hold.Kind(), Pop3HoldKind::DeleteServer);
    del.Release();
    EXPECT_EQ(hold.Kind(), Pop3HoldKind::None);
    EXPECT_FALSE(hold.Take(Pop3HoldKind::None));
}

TEST(DeferredRelease, AFailingHandlerIsLoggedAndReturns) {
    testsupport::ProgramFolder pf;
    testsupport::MsgBoxRecorder boxes;
    bool closing = false;
    QObject owner;
    WindowBusy busy(&owner, &closing);
    bool after = false;
    WindowEntry(busy, QStringLiteral("fMail"), QStringLiteral("TimerSpeedShow_Timer"), [] {
        throw RuntimeError(91, QStringLiteral("Object variable or With block variable not set"));
    });
    after = true;
    EXPECT_TRUE(after);
    EXPECT_EQ(busy.Depth(), 0);
    const QByteArray log = testsupport::ReadFile(pf.file(QStringLiteral("Errors.Txt")));
    EXPECT_TRUE(log.contains("Object variable or With block variable not set  [91]"));
    EXPECT_TRUE(log.contains("Source File Name   : fMail"));
    EXPECT_TRUE(log.contains("Procedure Name     : TimerSpeedShow_Timer"));
    ASSERT_EQ(boxes.shown().size(), 1u);  // shown, as gSilent is off

    // While the window closes, an entry point does not run at all.
    closing = true;
    bool ran = false;
    WindowEntry(busy, QStringLiteral("fMail"), QStringLiteral("x"), [&] { ran = true; });
    EXPECT_FALSE(ran);
}

// The main window itself: closed from a timer while one of its entry points
// waits, it is hidden and shut down at once and released only afterwards.
TEST_F(MainWindowTest, DeferredReleaseOfTheMainWindowClosedDuringAWait) {
    testsupport::ModelessBoxes boxes;
    mMail::CheckMailInterval = 1;
    QPointer<fMail> w = OpenMainWindow();
    ASSERT_FALSE(w.isNull());
    w->oMsgBox->ShowPrompt(QStringLiteral("question"), 36, QString());
    ASSERT_TRUE(w->oMsgBox->IsOpen());
    ASSERT_TRUE(w->TimerCheckMailInterval->isActive());

    bool aliveAtWake = false;
    QEventLoop loop;
    QTimer::singleShot(10, [&] { w->close(); });
    QTimer::singleShot(30, [&] {
        aliveAtWake = !w.isNull();
        loop.quit();
    });
    {
        WindowBusy::Scope waiting(w->Busy());
        loop.exec();
        EXPECT_TRUE(aliveAtWake);
        ASSERT_FALSE(w.isNull());
        EXPECT_TRUE(w->IsClosing());
        EXPECT_FALSE(w->isVisible());
        for (QTimer* t : {w->TimerCheckMailInterval, w->TimerAutoDisconnect, w->TimerFetchProgressBar, w->TimerSpeedShow})
            EXPECT_FALSE(t->isActive()) << t->objectName().toStdString();
        EXPECT_EQ(boxes.open(), nullptr);
        EXPECT_EQ(fMail::Existing(), nullptr);
        EXPECT_EQ(MainWindowServices::Current(), nullptr);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_FALSE(w.isNull());  // nothing released while the entry point runs
    }
    EXPECT_TRUE(ReleasedSoon(w));
}

}  // namespace
