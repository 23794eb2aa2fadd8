/*
 * Passes the start-up's window requests on to the splash, main and accounts windows.
 */
#include "ProgramWindows.h"

#include "fAccountProps.h"
#include "fMail.h"
#include "fSplash.h"

void ProgramWindows::SplashShow() { fSplash::Instance()->show(); }

void ProgramWindows::SplashRelease() { fSplash::Release(); }

void ProgramWindows::MainWindowShow() { fMail::MainWindowShow(); }

bool ProgramWindows::AccountsDialogRun() {
    fAccountProps* dialog = fAccountProps::Instance();
    dialog->exec();
    // Read before Release, which deletes the dialog.
    const bool confirmed = dialog->bConnect;
    fAccountProps::Release();
    return confirmed;
}
