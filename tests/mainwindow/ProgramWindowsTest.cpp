// The program's real windows behind the start-up's window services.

#include "ProgramWindows.h"
#include "TestSupport.h"
#include "fAccountProps.h"
#include "fSplash.h"

#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

TEST(ProgramWindows, EachAccountsDialogIsANewOneAndGivesItsAnswer) {
    ProgramWindows windows;
    // The click is queued before the dialog runs, because AccountsDialogRun returns only once the
    // dialog is answered; the zero timer fires inside that wait.
    const auto pressLater = [](bool ok) {
        QTimer::singleShot(0, [ok] {
            fAccountProps* d = fAccountProps::Instance();
            (ok ? d->btnConnect : d->btnCancel)->click();
        });
    };
    QPointer<fAccountProps> first;
    // Queued ahead of the press, so the pointer is taken while the first dialog is still open.
    QTimer::singleShot(0, [&] { first = fAccountProps::Instance(); });
    pressLater(true);
    EXPECT_TRUE(windows.AccountsDialogRun());
    // QPointer turns null when its object is destroyed, so this shows the first dialog is gone
    // before the second run.
    EXPECT_TRUE(first.isNull());
    pressLater(false);
    EXPECT_FALSE(windows.AccountsDialogRun());
}

TEST(ProgramWindows, TheSplashIsShownAndReleased) {
    ProgramWindows windows;
    windows.SplashShow();
    ASSERT_TRUE(fSplash::Exists());
    QPointer<fSplash> splash = fSplash::Instance();
    EXPECT_TRUE(splash->isVisible());
    windows.SplashRelease();
    EXPECT_FALSE(fSplash::Exists());
    windows.SplashRelease();  // nothing to release
}

}  // namespace
