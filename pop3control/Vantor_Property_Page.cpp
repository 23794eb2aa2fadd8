/*
 * Builds a fixed-size page of captioned line edits from one layout table and moves their text to
 * and from a control by property name. The constructor names each box "txt" plus the property, and
 * both transfer methods look boxes up by that name, so the layout table and the transfer list must
 * hold the same names. Both use the first selected control that is still alive and do nothing when
 * there is none. A text change sets the changed flag, and a completed apply clears it.
 */
#include "Vantor_Property_Page.h"

#include "Runtime.h"
#include "Vantor.h"
#include "Vb.h"

#include <QLabel>
#include <QLineEdit>

namespace {

// One row per property. Sizes are not here because the boxes share one size and the captions
// another.
struct Layout {
    const char* property;
    int column;  // left edge of the box, twips
    int labelLeft;
    int labelTop;
    int boxTop;
};

// In tab order.
constexpr Layout kLayout[] = {
    {"POPHostname", 90, 90, 120, 370},
    {"POPPort", 90, 90, 770, 1020},
    {"POPUsername", 90, 90, 1420, 1670},
    {"POPPassword", 90, 90, 2070, 2320},
    {"POPTimeout", 90, 90, 2720, 2970},
    {"Version", 3000, 3120, 2640, 3000},
    {"DebugMode", 3000, 3120, 165, 420},
    {"DebugFile", 3000, 3120, 825, 1065},
};

// The order in which the page reads and writes the properties.
constexpr const char* kTransferOrder[] = {"DebugFile", "DebugMode", "Version", "POPTimeout",
                                          "POPPassword", "POPUsername", "POPPort", "POPHostname"};

constexpr int kBoxWidth = 2700, kBoxHeight = 330, kLabelWidth = 2700, kLabelHeight = 240;

QRect twipsRect(int left, int top, int width, int height) {
    return QRect(TwipsToPixels(left), TwipsToPixels(top), TwipsToPixels(width), TwipsToPixels(height));
}

}  // namespace

Vantor_Property_Page::Vantor_Property_Page(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("Vantor_Property_Page"));
    setWindowTitle(QStringLiteral("Vantor_Property_Page"));
    setFixedSize(TwipsToPixels(5925), TwipsToPixels(3495));
    QWidget* previous = nullptr;
    for (const Layout& l : kLayout) {
        const QString name = QLatin1String(l.property);
        auto* label = new QLabel(name + QLatin1Char(':'), this);
        label->setObjectName(QStringLiteral("lbl") + name);
        label->setTextFormat(Qt::PlainText);
        label->setGeometry(twipsRect(l.labelLeft, l.labelTop, kLabelWidth, kLabelHeight));
        auto* edit = new QLineEdit(this);
        edit->setObjectName(QStringLiteral("txt") + name);
        edit->setGeometry(twipsRect(l.column, l.boxTop, kBoxWidth, kBoxHeight));
        // The echo mode only masks the display; text() still returns what was typed, so
        // ApplyChanges needs no special case.
        if (name == QLatin1String("POPPassword")) edit->setEchoMode(QLineEdit::Password);
        label->setBuddy(edit);
        connect(edit, &QLineEdit::textChanged, this, [this] { setChanged(true); });
        // The first box has no predecessor; after that each box is chained to the one before, so
        // table order is tab order.
        if (previous) setTabOrder(previous, edit);
        previous = edit;
        m_boxes.push_back({l.property, edit});
    }
}

void Vantor_Property_Page::setSelectedControls(const QList<Vantor*>& controls) {
    m_selection.clear();
    // A QPointer turns null when its control is destroyed, so a selection that outlives a control
    // yields fewer entries, not a dangling pointer.
    for (Vantor* c : controls) m_selection.append(QPointer<Vantor>(c));
}

QList<Vantor*> Vantor_Property_Page::selectedControls() const {
    QList<Vantor*> out;
    for (const QPointer<Vantor>& c : m_selection)
        if (c) out.append(c.data());
    return out;
}

Vantor* Vantor_Property_Page::firstControl() const {
    for (const QPointer<Vantor>& c : m_selection)
        if (c) return c.data();
    return nullptr;
}

QLineEdit* Vantor_Property_Page::textBox(const QString& name) const {
    for (const Box& b : m_boxes)
        if (b.edit->objectName() == name) return b.edit;
    return nullptr;
}

void Vantor_Property_Page::setChanged(bool changed) {
    // An unchanged value returns before the signal, so typing ten characters emits ChangedChanged
    // once.
    if (m_changed == changed) return;
    m_changed = changed;
    Q_EMIT ChangedChanged(changed);
}

void Vantor_Property_Page::SelectionChanged() {
    Vantor* control = firstControl();
    if (!control) return;
    for (const char* property : kTransferOrder) {
        const QString name = QLatin1String(property);
        // The lookup result is used without a null check, which holds because the constructor made
        // a box for each name in kTransferOrder.
        textBox(QStringLiteral("txt") + name)->setText(Vb::CStrNullEmpty(control->GetProperty(name)));
    }
}

void Vantor_Property_Page::ApplyChanges() {
    Vantor* control = firstControl();
    if (!control) return;
    for (const char* property : kTransferOrder) {
        const QString name = QLatin1String(property);
        control->PutProperty(name, textBox(QStringLiteral("txt") + name)->text());
    }
    // Reached only after every property was written; an exception from PutProperty leaves the flag
    // set.
    setChanged(false);
}
