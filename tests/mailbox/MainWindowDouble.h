#pragma once

// A stand-in for the main window's services: records the panel texts and the
// progress value, and registers itself while it lives.

#include "MainWindowServices.h"

#include <QMap>

class MainWindowDouble : public MainWindowServices {
public:
    MainWindowDouble() { SetCurrent(this); }
    ~MainWindowDouble() override = default;  // the base unregisters it

    void SetPanelText(const QString& key, const QString& text) override { panels[key] = text; }
    QString PanelText(const QString& key) const override { return panels.value(key); }
    void SetProgressValue(int percent) override { progress = percent; }
    int ProgressValue() const override { return progress; }

    QMap<QString, QString> panels;
    int progress = 0;
};
