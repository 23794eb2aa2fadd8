#include "ListView.h"

#include "Runtime.h"
#include "RuntimeError.h"

#include <QHeaderView>
#include <QIcon>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

enum Role : int {
    IdRole = Qt::UserRole + 1,
    KeyRole,
    TagRole,
    IconRole,
    BoldRole,
    GhostedRole,
};

[[noreturn]] void indexOutOfBounds() { throw RuntimeError(35600, QStringLiteral("Index out of bounds")); }

}  // namespace

// ---------------------------------------------------------------- ListItem

QTreeWidgetItem* ListItem::row() const { return m_view ? m_view->rowById(m_id) : nullptr; }

bool ListItem::IsValid() const { return row() != nullptr; }

int ListItem::Index() const {
    QTreeWidgetItem* r = row();
    return r ? m_view->m_tree->indexOfTopLevelItem(r) + 1 : 0;
}

QString ListItem::Text() const {
    QTreeWidgetItem* r = row();
    return r ? r->text(0) : QString();
}

void ListItem::SetText(const QString& text) {
    if (QTreeWidgetItem* r = row()) r->setText(0, text);
}

QString ListItem::Key() const {
    QTreeWidgetItem* r = row();
    return r ? r->data(0, KeyRole).toString() : QString();
}

QString ListItem::SubItem(int index) const {
    QTreeWidgetItem* r = row();
    if (!r || index < 1) return QString();
    return r->text(index);
}

void ListItem::SetSubItem(int index, const QString& text) {
    QTreeWidgetItem* r = row();
    if (!r) return;
    if (index < 1 || index >= m_view->ColumnCount()) indexOutOfBounds();
    r->setText(index, text);
    m_view->applyLook(r);
}

QString ListItem::Tag() const {
    QTreeWidgetItem* r = row();
    return r ? r->data(0, TagRole).toString() : QString();
}

void ListItem::SetTag(const QString& tag) {
    if (QTreeWidgetItem* r = row()) r->setData(0, TagRole, tag);
}

QString ListItem::SmallIcon() const {
    QTreeWidgetItem* r = row();
    return r ? r->data(0, IconRole).toString() : QString();
}

void ListItem::SetSmallIcon(const QString& key) {
    if (QTreeWidgetItem* r = row()) {
        r->setData(0, IconRole, key);
        m_view->applyIcon(r);
    }
}

bool ListItem::Bold() const {
    QTreeWidgetItem* r = row();
    return r && r->data(0, BoldRole).toBool();
}

void ListItem::SetBold(bool bold) {
    if (QTreeWidgetItem* r = row()) {
        r->setData(0, BoldRole, bold);
        m_view->applyLook(r);
    }
}

bool ListItem::Ghosted() const {
    QTreeWidgetItem* r = row();
    return r && r->data(0, GhostedRole).toBool();
}

void ListItem::SetGhosted(bool ghosted) {
    if (QTreeWidgetItem* r = row()) {
        r->setData(0, GhostedRole, ghosted);
        m_view->applyLook(r);
    }
}

bool ListItem::Selected() const {
    QTreeWidgetItem* r = row();
    return r && r->isSelected();
}

void ListItem::SetSelected(bool selected) {
    if (QTreeWidgetItem* r = row()) r->setSelected(selected);
}

// ---------------------------------------------------------------- ListView

ListView::ListView(QWidget* parent) : QWidget(parent), m_tree(new QTreeWidget(this)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_tree);
    m_tree->setRootIsDecorated(false);
    m_tree->setUniformRowHeights(true);
    m_tree->setAllColumnsShowFocus(true);
    m_tree->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_tree->setSelectionMode(QAbstractItemView::SingleSelection);
    m_tree->setColumnCount(0);
    m_tree->header()->setStretchLastSection(false);
    m_tree->header()->setSectionsMovable(false);
    connect(m_tree, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* r, int) {
        Q_EMIT ItemClick(ListItem(this, r->data(0, IdRole).toULongLong()));
    });
    connect(m_tree, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem*, int) { Q_EMIT DblClick(); });
}

ListView::~ListView() = default;

void ListView::AddColumn(const QString& key, const QString& text, int widthTwips, Qt::Alignment alignment) {
    const int column = static_cast<int>(m_columnKeys.size());
    m_columnKeys << key;
    m_tree->setColumnCount(column + 1);
    QTreeWidgetItem* header = m_tree->headerItem();
    header->setText(column, text);
    header->setTextAlignment(column, alignment | Qt::AlignVCenter);
    header->setData(column, KeyRole, static_cast<int>(alignment));
    m_tree->setColumnWidth(column, TwipsToPixels(widthTwips));
    for (QTreeWidgetItem* r : std::as_const(m_rows)) r->setTextAlignment(column, alignment | Qt::AlignVCenter);
}

void ListView::ClearColumns() {
    m_columnKeys.clear();
    m_tree->setColumnCount(0);
}

int ListView::ColumnCount() const { return static_cast<int>(m_columnKeys.size()); }

int ListView::ColumnIndex(const QString& key) const { return static_cast<int>(m_columnKeys.indexOf(key)) + 1; }

QString ListView::ColumnKey(int index) const {
    if (index < 1 || index > ColumnCount()) indexOutOfBounds();
    return m_columnKeys.at(index - 1);
}

QString ListView::ColumnText(int index) const {
    if (index < 1 || index > ColumnCount()) indexOutOfBounds();
    return m_tree->headerItem()->text(index - 1);
}

int ListView::ColumnWidth(int index) const {
    if (index < 1 || index > ColumnCount()) indexOutOfBounds();
    return PixelsToTwips(m_tree->columnWidth(index - 1));
}

void ListView::SetColumnWidth(int index, int widthTwips) {
    if (index < 1 || index > ColumnCount()) indexOutOfBounds();
    m_tree->setColumnWidth(index - 1, TwipsToPixels(std::max(0, widthTwips)));
}

int ListView::ColumnLeft(int index) const {
    if (index < 1 || index > ColumnCount()) indexOutOfBounds();
    int left = 0;
    for (int i = 1; i < index; ++i) left += ColumnWidth(i);
    return left;
}

ListItem ListView::Add(const QString& key, const QString& text, const QString& smallIcon, int index) {
    if (!key.isEmpty() && m_keys.contains(key))
        throw RuntimeError(35602, QStringLiteral("Key is not unique in collection"));
    if (index < 0 || index > Count() + 1) indexOutOfBounds();
    const quint64 id = m_nextId++;
    auto* r = new QTreeWidgetItem;
    r->setData(0, IdRole, id);
    r->setData(0, KeyRole, key);
    r->setData(0, IconRole, smallIcon);
    r->setText(0, text);
    for (int c = 0; c < ColumnCount(); ++c)
        r->setTextAlignment(c, Qt::Alignment(m_tree->headerItem()->data(c, KeyRole).toInt()) | Qt::AlignVCenter);
    if (index == 0)
        m_tree->addTopLevelItem(r);
    else
        m_tree->insertTopLevelItem(index - 1, r);
    m_rows.insert(id, r);
    if (!key.isEmpty()) m_keys.insert(key, id);
    applyIcon(r);
    return ListItem(this, id);
}

int ListView::Count() const { return m_tree->topLevelItemCount(); }

QTreeWidgetItem* ListView::rowAt(int index) const {
    if (index < 1 || index > Count()) indexOutOfBounds();
    return m_tree->topLevelItem(index - 1);
}

ListItem ListView::Item(int index) const {
    QTreeWidgetItem* r = rowAt(index);
    return ListItem(const_cast<ListView*>(this), r->data(0, IdRole).toULongLong());
}

ListItem ListView::Item(const QString& key) const {
    ListItem item = Find(key);
    if (!item.IsValid()) throw RuntimeError(35601, QStringLiteral("Element not found"));
    return item;
}

ListItem ListView::Find(const QString& key) const {
    const auto it = m_keys.constFind(key);
    if (key.isEmpty() || it == m_keys.constEnd()) return ListItem();
    return ListItem(const_cast<ListView*>(this), it.value());
}

void ListView::forget(QTreeWidgetItem* r) {
    m_rows.remove(r->data(0, IdRole).toULongLong());
    const QString key = r->data(0, KeyRole).toString();
    if (!key.isEmpty()) m_keys.remove(key);
}

void ListView::Remove(int index) {
    QTreeWidgetItem* r = rowAt(index);
    forget(r);
    delete r;
}

void ListView::Remove(const QString& key) { Remove(Item(key).Index()); }

void ListView::Clear() {
    m_rows.clear();
    m_keys.clear();
    m_tree->clear();
}

void ListView::SetSmallIcons(const ImageList* images) {
    m_smallIcons = images;
    for (QTreeWidgetItem* r : std::as_const(m_rows)) applyIcon(r);
}

void ListView::SetMultiSelect(bool on) {
    m_tree->setSelectionMode(on ? QAbstractItemView::ExtendedSelection : QAbstractItemView::SingleSelection);
}

bool ListView::MultiSelect() const { return m_tree->selectionMode() == QAbstractItemView::ExtendedSelection; }

ListItem ListView::SelectedItem() const {
    QTreeWidgetItem* r = m_tree->currentItem();
    if (!r) return ListItem();
    return ListItem(const_cast<ListView*>(this), r->data(0, IdRole).toULongLong());
}

void ListView::SetSelectedItem(const ListItem& item) {
    QTreeWidgetItem* r = item.m_view == this ? item.row() : nullptr;
    if (!r) return;
    m_tree->setCurrentItem(r);
    r->setSelected(true);
}

void ListView::applyIcon(QTreeWidgetItem* r) const {
    const QString key = r->data(0, IconRole).toString();
    const ListImage* image = (m_smallIcons && !key.isEmpty()) ? m_smallIcons->Find(key) : nullptr;
    r->setIcon(0, image ? QIcon(image->Picture()) : QIcon());
}

void ListView::applyLook(QTreeWidgetItem* r) const {
    const bool bold = r->data(0, BoldRole).toBool();
    const bool ghosted = r->data(0, GhostedRole).toBool();
    const QBrush brush = ghosted ? m_tree->palette().brush(QPalette::Disabled, QPalette::Text) : QBrush();
    for (int c = 0; c < std::max(1, ColumnCount()); ++c) {
        QFont font = m_tree->font();
        font.setBold(bold);
        r->setFont(c, font);
        r->setForeground(c, brush);
    }
}
