#pragma once

// The design-time property page of Vantor: eight labelled text boxes in two
// columns. SelectionChanged fills the boxes from the first selected control;
// ApplyChanges writes them back by name (a value that does not convert raises
// RuntimeError at that property, and the later ones are not applied).

#include "VantorExport.h"

#include <QList>
#include <QPointer>
#include <QWidget>

class QLabel;
class QLineEdit;
class Vantor;

class VANTOR_API Vantor_Property_Page : public QWidget {
    Q_OBJECT
    Q_PROPERTY(bool Changed READ Changed WRITE setChanged NOTIFY ChangedChanged)
public:
    explicit Vantor_Property_Page(QWidget* parent = nullptr);

    // The controls the page edits (the property sheet's selection).
    void setSelectedControls(const QList<Vantor*>& controls);
    QList<Vantor*> selectedControls() const;

    void SelectionChanged();
    void ApplyChanges();

    // True once a box changed since the last apply: the sheet may offer Apply.
    bool Changed() const { return m_changed; }
    void setChanged(bool changed);

    // A box by its name ("txtPOPHostname", ...).
    QLineEdit* textBox(const QString& name) const;

Q_SIGNALS:
    void ChangedChanged(bool changed);

private:
    struct Box {
        const char* property;
        QLineEdit* edit;
    };
    Vantor* firstControl() const;

    QList<QPointer<Vantor>> m_selection;
    std::vector<Box> m_boxes;
    bool m_changed = false;
};
