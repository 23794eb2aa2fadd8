#include "ListBox.h"

#include "ControlProps.h"
#include "RuntimeError.h"

#include <QKeyEvent>
#include <QPointer>

#include <QScopedValueRollback>
#include <QSignalBlocker>

#include <algorithm>
#include <vector>

namespace {
constexpr int kItemDataRole = Qt::UserRole;

[[noreturn]] void invalidIndex() {
    throw RuntimeError(Err::InvalidPropertyArrayIndex, QStringLiteral("Invalid property array index"));
}
// The entries in alphabetical order, letter case ignored, equal ones in the
// order given. ASCII text is compared folding its letters on the way; other
// text is folded once and the folded texts compared, and that result is
// checked against the list's own comparison and, should a character fold
// differently there, sorted with that comparison instead.
QList<QPair<QString, std::int32_t>> sortedIgnoringCase(const QList<QPair<QString, std::int32_t>>& entries) {
    const auto isAscii = [](const QString& text) {
        return std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c.unicode() < 0x80; });
    };
    const bool allAscii = std::all_of(entries.cbegin(), entries.cend(), [&](const auto& e) { return isAscii(e.first); });
    QList<QPair<QString, std::int32_t>> out = entries;
    if (allAscii) {
        // ASCII folds each capital to its small letter, as the comparison does.
        const auto lower = [](char16_t u) { return u >= u'A' && u <= u'Z' ? char16_t(u + 32) : u; };
        std::stable_sort(out.begin(), out.end(), [&](const auto& a, const auto& b) {
            const qsizetype n = std::min(a.first.size(), b.first.size());
            const QChar* x = a.first.constData();
            const QChar* y = b.first.constData();
            for (qsizetype i = 0; i < n; ++i) {
                const char16_t p = lower(x[i].unicode());
                const char16_t q = lower(y[i].unicode());
                if (p != q) return p < q;
            }
            return a.first.size() < b.first.size();
        });
        return out;
    }
    std::vector<std::pair<QString, qsizetype>> keys;
    keys.reserve(static_cast<size_t>(entries.size()));
    for (qsizetype i = 0; i < entries.size(); ++i) keys.emplace_back(entries.at(i).first.toCaseFolded(), i);
    std::stable_sort(keys.begin(), keys.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (size_t i = 0; i < keys.size(); ++i) out[static_cast<qsizetype>(i)] = entries.at(keys[i].second);
    for (size_t i = 1; i < keys.size(); ++i) {
        const QString& before = entries.at(keys[i - 1].second).first;
        const QString& after = entries.at(keys[i].second).first;
        const int order = QString::compare(before, after, Qt::CaseInsensitive);
        if (order > 0 || (order == 0 && keys[i - 1].second > keys[i].second)) {
            out = entries;
            std::stable_sort(out.begin(), out.end(), [](const auto& a, const auto& b) {
                return QString::compare(a.first, b.first, Qt::CaseInsensitive) < 0;
            });
            break;
        }
    }
    return out;
}

}  // namespace

ListBox::ListBox(QWidget* parent) : QListWidget(parent) {
    setSelectionMode(QAbstractItemView::SingleSelection);
    connect(this, &QListWidget::currentRowChanged, this, &ListBox::onCurrentRowChanged);
    connect(this, &QListWidget::itemSelectionChanged, this, &ListBox::onSelectionChanged);
}

// A single-selection list reports changes of its selected entry, once both
// the current entry and the selection have followed the user (a mouse press
// moves the current entry first, a key the selection first); a
// multiple-selection list reports every change of its selection.
void ListBox::onCurrentRowChanged(int) {
    if (!m_changingFromCode && m_multiSelect == MultiSelectNone) reportSelectedEntry();
}

void ListBox::onSelectionChanged() {
    if (m_changingFromCode) return;
    if (m_multiSelect == MultiSelectNone)
        reportSelectedEntry();
    else
        Q_EMIT Click();
}

void ListBox::reportSelectedEntry() {
    const int index = ListIndex();
    if (index == m_reportedIndex) return;
    m_reportedIndex = index;
    Q_EMIT Click();
}

QListWidgetItem* ListBox::itemAt(int index) const {
    return index >= 0 && index < count() ? item(index) : nullptr;
}

void ListBox::Clear() {
    QScopedValueRollback guard(m_changingFromCode, true);
    clear();
    m_newIndex = -1;
    m_reportedIndex = -1;
}

int ListBox::rowForNewItem(const QString& text) const {
    if (!m_sorted) return count();
    // After the entries that sort before it or equal to it.
    int low = 0;
    int high = count();
    while (low < high) {
        const int mid = (low + high) / 2;
        if (QString::compare(item(mid)->text(), text, Qt::CaseInsensitive) <= 0)
            low = mid + 1;
        else
            high = mid;
    }
    return low;
}

void ListBox::AddItem(const QString& text) {
    QScopedValueRollback guard(m_changingFromCode, true);
    const int row = rowForNewItem(text);
    auto* entry = new QListWidgetItem(text);
    entry->setData(kItemDataRole, 0);
    insertItem(row, entry);
    m_newIndex = row;
}

void ListBox::AddItems(const QList<QPair<QString, std::int32_t>>& entries) {
    QScopedValueRollback guard(m_changingFromCode, true);
    QList<QPair<QString, std::int32_t>> all;
    int at = count();
    if (m_sorted) {
        // The entries there are first, so that a new entry goes after equal ones.
        all.reserve(count() + entries.size());
        for (int i = 0; i < count(); ++i) all.append({item(i)->text(), item(i)->data(kItemDataRole).toInt()});
        all += entries;
        all = sortedIgnoringCase(all);
        clear();
        at = 0;
        m_reportedIndex = -1;
    } else {
        all = entries;
    }
    QStringList texts;
    texts.reserve(all.size());
    for (const auto& e : all) texts << e.first;
    insertItems(at, texts);
    {
        // The item data is not shown: the view need not hear of each entry's.
        const QSignalBlocker quiet(model());
        for (int i = 0; i < all.size(); ++i) item(at + i)->setData(kItemDataRole, all.at(i).second);
    }
    m_newIndex = -1;
}

int ListBox::ListCount() const { return count(); }

QString ListBox::List(int index) const {
    const QListWidgetItem* entry = itemAt(index);
    return entry ? entry->text() : QString();
}

std::int32_t ListBox::ItemData(int index) const {
    const QListWidgetItem* entry = itemAt(index);
    if (!entry) invalidIndex();
    return entry->data(kItemDataRole).toInt();
}

void ListBox::SetItemData(int index, std::int32_t value) {
    QListWidgetItem* entry = itemAt(index);
    if (!entry) invalidIndex();
    entry->setData(kItemDataRole, value);
}

int ListBox::ListIndex() const {
    const int current = currentRow();
    if (m_multiSelect != MultiSelectNone) return current;
    if (current >= 0 && item(current)->isSelected()) return current;
    const QList<QListWidgetItem*> selected = selectedItems();
    return selected.isEmpty() ? -1 : row(selected.first());
}

void ListBox::SetListIndex(int index) {
    if (index < -1 || index >= count()) throw RuntimeError(Err::InvalidPropertyValue, QStringLiteral("Invalid property value"));
    {
        QScopedValueRollback guard(m_changingFromCode, true);
        setCurrentRow(index);
        if (index < 0) clearSelection();
    }
    m_reportedIndex = ListIndex();
    Q_EMIT Click();
}

void ListBox::RemoveItem(int index) {
    if (!itemAt(index)) throw RuntimeError(Err::InvalidProcedureCall, QStringLiteral("Invalid procedure call or argument"));
    QScopedValueRollback guard(m_changingFromCode, true);
    delete takeItem(index);
    // The entry added last may have moved or gone.
    m_newIndex = -1;
    m_reportedIndex = ListIndex();
}

void ListBox::SetMultiSelect(int kind) {
    if (kind < MultiSelectNone || kind > MultiSelectExtended)
        throw RuntimeError(Err::InvalidPropertyValue, QStringLiteral("Invalid property value"));
    QScopedValueRollback guard(m_changingFromCode, true);
    m_multiSelect = kind;
    setSelectionMode(kind == MultiSelectNone     ? QAbstractItemView::SingleSelection
                     : kind == MultiSelectSimple ? QAbstractItemView::MultiSelection
                                                 : QAbstractItemView::ExtendedSelection);
}

bool ListBox::Selected(int index) const {
    const QListWidgetItem* entry = itemAt(index);
    if (!entry) invalidIndex();
    return entry->isSelected();
}

void ListBox::SetSelected(int index, bool selected) {
    QListWidgetItem* entry = itemAt(index);
    if (!entry) invalidIndex();
    if (m_multiSelect == MultiSelectNone) {
        if (selected) SetListIndex(index);
        else if (entry->isSelected()) SetListIndex(-1);
        return;
    }
    if (entry->isSelected() == selected) return;
    {
        QScopedValueRollback guard(m_changingFromCode, true);
        entry->setSelected(selected);
    }
    Q_EMIT Click();
}

int ListBox::SelCount() const { return static_cast<int>(selectedItems().size()); }

void ListBox::SetSorted(bool on) {
    m_sorted = on;
    if (!on || count() < 2) return;
    QScopedValueRollback guard(m_changingFromCode, true);
    QListWidgetItem* current = currentItem();
    // Taken from the end, which moves no other entry.
    QList<QListWidgetItem*> entries(count());
    for (int i = count() - 1; i >= 0; --i) entries[i] = takeItem(i);
    std::stable_sort(entries.begin(), entries.end(), [](const QListWidgetItem* a, const QListWidgetItem* b) {
        return QString::compare(a->text(), b->text(), Qt::CaseInsensitive) < 0;
    });
    for (QListWidgetItem* entry : entries) addItem(entry);
    if (current) setCurrentItem(current, QItemSelectionModel::NoUpdate);
    m_newIndex = -1;
}

void ListBox::keyPressEvent(QKeyEvent* e) {
    const QPointer<ListBox> self(this);
    Q_EMIT KeyDown(MouseCode::KeyCode(e), MouseCode::Shift(e->modifiers()));
    // The handler may have closed the window that holds the list.
    if (self) QListWidget::keyPressEvent(e);
}
