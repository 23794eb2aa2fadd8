/*
 * Adapts an editable Qt combo box so that changes to its list by code stay silent and do not pick
 * an entry. The methods that change the list block signals, note the text and selection, make the
 * change and then put right what Qt altered. Click comes from Qt's activated signal for a user's
 * pick and from SetListIndex for code. An event filter on the box and its text field raises
 * GotFocus and KeyPress before Qt handles the event.
 */
#include "OldComboBox.h"

#include "ControlProps.h"
#include "RuntimeError.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QStandardItemModel>

OldComboBox::OldComboBox(QWidget* parent) : QComboBox(parent) {
    // Must come before the use of lineEdit() below, which is null while the box is not editable.
    setEditable(true);
    // Without this, Enter would add the typed text to the list.
    setInsertPolicy(QComboBox::NoInsert);
    setCurrentIndex(-1);
    connect(this, &QComboBox::activated, this, [this](int) { Q_EMIT Click(); });
    // Focus and keys reach the box itself, which hands them to its text
    // field without passing them through filters again.
    installEventFilter(this);
    lineEdit()->installEventFilter(this);
}

bool OldComboBox::eventFilter(QObject* watched, QEvent* event) {
    if (watched == this || watched == lineEdit()) {
        if (event->type() == QEvent::FocusIn) {
            Q_EMIT GotFocus();
        } else if (event->type() == QEvent::KeyPress) {
            const auto* key = static_cast<QKeyEvent*>(event);
            std::int16_t ascii = 0;
            if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)
                ascii = 13;
            else if (key->key() == Qt::Key_Backspace)
                ascii = 8;
            else if (key->key() == Qt::Key_Escape)
                ascii = 27;
            else if (key->text().size() == 1 && key->text().at(0).unicode() < 256)
                ascii = static_cast<std::int16_t>(key->text().at(0).unicode());
            // Keys without a single character below 256, such as the arrows, leave 0 and raise no
            // signal.
            if (ascii != 0) {
                // The code is passed by reference, so a directly connected handler can change it
                // before the test that follows.
                Q_EMIT KeyPress(ascii);
                if (ascii == 0) return true;
            }
        }
    }
    return QComboBox::eventFilter(watched, event);
}

void OldComboBox::CopyTemplate(const OldComboBox& from) {
    m_sorted = from.m_sorted;
    setFont(from.font());
    setPalette(from.palette());
    Twips::SetWidth(this, Twips::Width(&from));
    Twips::SetHeight(this, Twips::Height(&from));
    hide();
}

void OldComboBox::AddItem(const QString& text, int index) {
    const QSignalBlocker block(this);
    // Noted before the insert, because Qt selects the first entry added to an empty box and
    // overwrites the text.
    const QString editText = currentText();
    const int selected = currentIndex();
    int at = index;
    // An index within the list is used as given, even when the box is sorted; others mean the end
    // or the sorted place.
    if (at < 0 || at > count()) {
        at = count();
        if (m_sorted) {
            // Equal texts go after those already there: adding "b" to "A", "B", "C" passes "A" and
            // "B" and stops at 2.
            at = 0;
            while (at < count() && QString::compare(itemText(at), text, Qt::CaseInsensitive) <= 0) ++at;
        }
    }
    insertItem(at, text);
    m_newIndex = at;
    // Adding never changes the selection or the text.
    const int keep = selected < 0 ? -1 : (selected >= at ? selected + 1 : selected);
    // The selection follows its entry: with entry 2 selected, an insert at 1 makes it 3, while an
    // insert at 3 leaves it at 2.
    setCurrentIndex(keep);
    if (keep < 0) setEditText(editText);
}

void OldComboBox::AddItems(const QStringList& texts, const QList<std::int32_t>& data) {
    auto* model = qobject_cast<QStandardItemModel*>(this->model());
    if (m_sorted || !model) {
        for (int i = 0; i < texts.size(); ++i) {
            AddItem(texts.at(i));
            // AddItem has just set m_newIndex, which in a sorted list may be anywhere.
            SetItemData(m_newIndex, i < data.size() ? data.at(i) : 0);
        }
        return;
    }
    if (texts.isEmpty()) return;
    const QSignalBlocker block(this);
    const QString editText = currentText();
    const int selected = currentIndex();
    QList<QStandardItem*> items;
    items.reserve(texts.size());
    for (int i = 0; i < texts.size(); ++i) {
        auto* item = new QStandardItem(texts.at(i));
        // UserRole is the default role of itemData(), so ItemData reads this value back.
        item->setData(i < data.size() ? data.at(i) : 0, Qt::UserRole);
        items.append(item);
    }
    // One insert for the whole batch spares the view an update per entry. The model takes
    // ownership of the items.
    model->invisibleRootItem()->insertRows(count(), items);
    m_newIndex = count() - 1;
    // Entries were added only at the end, so the old index still names the same entry.
    setCurrentIndex(selected);
    if (selected < 0) setEditText(editText);
}

void OldComboBox::RemoveItem(int index) {
    if (index < 0 || index >= count()) throw RuntimeError(Err::InvalidProcedureCall, QStringLiteral("Invalid procedure call or argument"));
    const QSignalBlocker block(this);
    const QString editText = currentText();
    // Read before the removal, since Qt moves the selection to a neighbour when the current entry
    // goes.
    const bool wasSelected = currentIndex() == index;
    removeItem(index);
    m_newIndex = -1;
    if (wasSelected) {
        setCurrentIndex(-1);
        setEditText(QString());
    } else if (currentIndex() < 0) {
        setEditText(editText);
    }
}

void OldComboBox::Clear() {
    const QSignalBlocker block(this);
    clear();
    setEditText(QString());
    m_newIndex = -1;
}

QString OldComboBox::List(int index) const {
    if (index < 0 || index >= count()) return QString();
    return itemText(index);
}

std::int32_t OldComboBox::ItemData(int index) const {
    if (index < 0 || index >= count()) throw RuntimeError(Err::InvalidPropertyArrayIndex, QStringLiteral("Invalid property array index"));
    return itemData(index).toInt();
}

void OldComboBox::SetItemData(int index, std::int32_t value) {
    if (index < 0 || index >= count()) throw RuntimeError(Err::InvalidPropertyArrayIndex, QStringLiteral("Invalid property array index"));
    setItemData(index, value);
}

void OldComboBox::SetListIndex(int index) {
    if (index < -1 || index >= count()) throw RuntimeError(Err::InvalidPropertyValue, QStringLiteral("Invalid property value"));
    {
        // The block ends with this scope so that the Click below gets out; it is raised even when
        // index was already selected.
        const QSignalBlocker block(this);
        setCurrentIndex(index);
        if (index < 0) setEditText(QString());
    }
    Q_EMIT Click();
}

void OldComboBox::SetText(const QString& text) {
    const QSignalBlocker block(this);
    // Looks for an entry equal to the whole text, case included. No match gives -1, which clears
    // the selection.
    const int match = findText(text, Qt::MatchFixedString | Qt::MatchCaseSensitive);
    setCurrentIndex(match);
    // Comes after the index change, which writes to the text field itself.
    setEditText(text);
}
