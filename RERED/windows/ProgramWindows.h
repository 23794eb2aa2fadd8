#pragma once

// The program's real windows behind the start-up's window services.

#include "WindowServices.h"

class ProgramWindows : public WindowServices {
public:
    void SplashShow() override;
    void SplashRelease() override;
    void MainWindowShow() override;
    bool AccountsDialogRun() override;
};
