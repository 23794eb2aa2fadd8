#pragma once

// What the engine's start-up needs of the windows: the splash window, the
// process-wide main window and the accounts dialog. The program registers the
// real windows at start; engine tests register a double. Without a
// registration the start-up shows nothing and the accounts dialog answers
// False.

#include <memory>

class WindowServices {
public:
    virtual ~WindowServices();

    // Shows the splash window modeless.
    virtual void SplashShow() = 0;
    // Closes and releases the splash window (nothing when there is none).
    virtual void SplashRelease() = 0;
    // Creates, loads and shows the process-wide main window.
    virtual void MainWindowShow() = 0;
    // Runs the accounts dialog modally, releases it and returns its bConnect
    // (True when it was closed with OK).
    virtual bool AccountsDialogRun() = 0;
};

// Registers the windows (an empty pointer removes them).
void WindowServicesSet(std::unique_ptr<WindowServices> services);
// The registered windows, or null.
WindowServices* WindowServicesGet();
