/*
 * Gives a Qt check box a numeric value and a Click signal with two sources. The constructor
 * forwards Qt's clicked, which a state change by code does not emit, so SetValue raises Click
 * itself.
 */
#include "OldCheckBox.h"

#include "ControlProps.h"
#include "RuntimeError.h"

#include <QSignalBlocker>

OldCheckBox::OldCheckBox(QWidget* parent) : QCheckBox(parent) {
    connect(this, &QCheckBox::clicked, this, [this](bool) { Q_EMIT Click(); });
}

void OldCheckBox::CopyTemplate(const OldCheckBox& from) {
    setText(from.text());
    setFont(from.font());
    setPalette(from.palette());
    setTristate(from.isTristate());
    Twips::SetWidth(this, Twips::Width(&from));
    Twips::SetHeight(this, Twips::Height(&from));
    hide();
}

int OldCheckBox::Value() const {
    switch (checkState()) {
        case Qt::Checked: return 1;
        case Qt::PartiallyChecked: return 2;
        default: return 0;
    }
}

void OldCheckBox::SetValue(int value) {
    if (value < 0 || value > 2) throw RuntimeError(Err::InvalidPropertyValue, QStringLiteral("Invalid property value"));
    if (value == Value()) return;
    {
        // Silences Qt's own state signals. The scope must end before Click is emitted, because a
        // blocked object emits nothing.
        const QSignalBlocker block(this);
        setCheckState(value == 1 ? Qt::Checked : value == 2 ? Qt::PartiallyChecked : Qt::Unchecked);
    }
    Q_EMIT Click();
}
