#pragma once

// What the engine uses of the main window: the texts of its status bar panels
// and its progress bar. The main window registers itself while it exists;
// engine code asks Current() at each use and does nothing when there is no
// main window (it never creates one).

#include <QString>

class MainWindowServices {
public:
    virtual ~MainWindowServices();

    // The status bar panels by key: "ITEMS", "TEXT", "PROGRESS", "ACCOUNT", "IMAGE".
    virtual void SetPanelText(const QString& key, const QString& text) = 0;
    virtual QString PanelText(const QString& key) const = 0;
    // The progress bar, 0 to 100.
    virtual void SetProgressValue(int percent) = 0;
    virtual int ProgressValue() const = 0;

    // The main window's services, or null when no main window exists.
    static MainWindowServices* Current();
    // The main window registers itself here (null when it closes). A services
    // object that is destroyed while registered unregisters itself.
    static void SetCurrent(MainWindowServices* services);
};
