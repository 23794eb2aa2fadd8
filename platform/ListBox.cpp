#include "ListBox.h"

#include "RuntimeError.h"

#include <QScopedValueRollback>

namespace {
constexpr int kItemDataRole = Qt::UserRole;

[[noreturn]] void invalidIndex() {
    throw RuntimeError(381, QStringLiteral("Invalid property array index"));
}
}  // namespace

ListBox::ListBox(QWidget* parent) : QListWidget(parent) {
    setSelectionMode(QAbstractItemView::SingleSelection);
    connect(this, &QListWidget::currentRowChanged, this, &ListBox::onCurrentRowChanged);
}

void ListBox::onCurrentRowChanged(int) {
    if (!m_changingFromCode) Q_EMIT Click();
}

QListWidgetItem* ListBox::itemAt(int index) const {
    return index >= 0 && index < count() ? item(index) : nullptr;
}

void ListBox::Clear() {
    QScopedValueRollback guard(m_changingFromCode, true);
    clear();
    m_newIndex = -1;
}

int ListBox::rowForNewItem(const QString&) const { return count(); }

void ListBox::AddItem(const QString& text) {
    QScopedValueRollback guard(m_changingFromCode, true);
    const int row = rowForNewItem(text);
    auto* entry = new QListWidgetItem(text);
    entry->setData(kItemDataRole, 0);
    insertItem(row, entry);
    m_newIndex = row;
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

int ListBox::ListIndex() const { return currentRow(); }

void ListBox::SetListIndex(int index) {
    if (index < -1 || index >= count()) throw RuntimeError(380, QStringLiteral("Invalid property value"));
    {
        QScopedValueRollback guard(m_changingFromCode, true);
        setCurrentRow(index);
        if (index < 0) clearSelection();
    }
    Q_EMIT Click();
}

void ListBox::RemoveItem(int index) {
    if (!itemAt(index)) throw RuntimeError(Err::InvalidProcedureCall, QStringLiteral("Invalid procedure call or argument"));
    QScopedValueRollback guard(m_changingFromCode, true);
    delete takeItem(index);
    // The entry added last may have moved or gone.
    m_newIndex = -1;
}
