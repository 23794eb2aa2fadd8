#pragma once

// A check box whose Value is 0 unchecked, 1 checked, 2 grayed, and whose Click
// fires when the user clicks it and when code changes its Value.

#include "Export.h"

#include <QCheckBox>

class ORV_PLATFORM_API OldCheckBox : public QCheckBox {
    Q_OBJECT
public:
    explicit OldCheckBox(QWidget* parent = nullptr);
    void CopyTemplate(const OldCheckBox& from);

    QString Caption() const { return text(); }
    void SetCaption(const QString& caption) { setText(caption); }
    int Value() const;
    // Raises 380 outside 0 to 2; fires Click when the value changes.
    void SetValue(int value);

Q_SIGNALS:
    void Click();
};
