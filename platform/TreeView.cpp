/*
 * Wraps a QTreeWidget and hands out handles that hold a node's id instead of its item pointer.
 * Each access through a handle looks the id up again, so a handle to a removed node finds nothing.
 * The id table, the key table and the adding order describe the same nodes and must change
 * together, as they do when adding and clearing. Changes to item data made by code block the
 * widget's signals, which leaves its change signal to label edits; starting an edit records the
 * node and its old text, and the change handler uses both to accept or undo the new text.
 */
#include "TreeView.h"

#include "ErrorNumbers.h"
#include "RuntimeError.h"

#include <QAbstractItemDelegate>
#include <QHeaderView>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>

namespace {

// Data kept on column 0 of each item, above Qt::UserRole so that it does not collide with the
// roles Qt uses for text and icon.
enum Role { IdRole = Qt::UserRole + 1, KeyRole, TagRole, ImageRole, IndexRole };

}  // namespace

// ---- TreeNode ---------------------------------------------------------------------

QTreeWidgetItem* TreeNode::item() const { return m_view ? m_view->itemById(m_id) : nullptr; }
bool TreeNode::IsValid() const { return item() != nullptr; }

int TreeNode::Index() const {
    auto* i = item();
    return i ? i->data(0, IndexRole).toInt() : 0;
}

QString TreeNode::Key() const {
    auto* i = item();
    return i ? i->data(0, KeyRole).toString() : QString();
}

QString TreeNode::Text() const {
    auto* i = item();
    return i ? i->text(0) : QString();
}

void TreeNode::SetText(const QString& text) {
    if (auto* i = item()) {
        // The widget would otherwise report the change, and labelChanged could take it for the
        // user's commit if this node is being edited. The model still tells the view to repaint.
        const QSignalBlocker quiet(m_view->m_tree);
        i->setText(0, text);
    }
}

QString TreeNode::Tag() const {
    auto* i = item();
    return i ? i->data(0, TagRole).toString() : QString();
}

void TreeNode::SetTag(const QString& tag) {
    if (auto* i = item()) {
        const QSignalBlocker quiet(m_view->m_tree);
        i->setData(0, TagRole, tag);
    }
}

QString TreeNode::Image() const {
    auto* i = item();
    return i ? i->data(0, ImageRole).toString() : QString();
}

void TreeNode::SetImage(const QString& key) {
    if (auto* i = item()) {
        const QSignalBlocker quiet(m_view->m_tree);
        {
            // The key is not drawn: only the picture below tells the view
            // the node changed, so a long tree is measured again once.
            const QSignalBlocker unseen(m_view->m_tree->model());
            i->setData(0, ImageRole, key);
        }
        m_view->applyImage(i);
    }
}

QString TreeNode::FullPath() const {
    QStringList texts;
    // Walks upwards and puts each text in front, so the top node ends up first: "Docs" under "C:"
    // gives "C:\Docs" with the default separator.
    for (auto* i = item(); i; i = i->parent()) texts.prepend(i->text(0));
    return m_view ? texts.join(m_view->PathSeparator) : QString();
}

TreeNode TreeNode::Parent() const {
    auto* i = item();
    return i && i->parent() ? m_view->handle(i->parent()) : TreeNode();
}

int TreeNode::Children() const {
    auto* i = item();
    return i ? i->childCount() : 0;
}

TreeNode TreeNode::Child(int index) const {
    auto* i = item();
    if (!i || index < 1 || index > i->childCount()) return {};
    return m_view->handle(i->child(index - 1));
}

bool TreeNode::Expanded() const {
    auto* i = item();
    return i && i->isExpanded();
}

void TreeNode::SetExpanded(bool expanded) {
    if (auto* i = item()) i->setExpanded(expanded);
}

void TreeNode::EnsureVisible() const {
    auto* i = item();
    if (!i) return;
    // Signals are not blocked here, so each closed parent that is opened raises Expand.
    for (auto* p = i->parent(); p; p = p->parent())
        if (!p->isExpanded()) p->setExpanded(true);
    m_view->m_tree->scrollToItem(i);
}

// ---- TreeView ---------------------------------------------------------------------

TreeView::TreeView(QWidget* parent) : QWidget(parent), m_tree(new QTreeWidget(this)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_tree);
    m_tree->setHeaderHidden(true);
    m_tree->setColumnCount(1);
    // Lets the view measure one row and use that height for the others, which keeps long trees
    // fast but requires rows of equal height.
    m_tree->setUniformRowHeights(true);
    m_tree->setEditTriggers(QAbstractItemView::NoEditTriggers);  // from code only
    m_tree->setSelectionMode(QAbstractItemView::SingleSelection);
    // The column grows to its widest entry instead of filling the widget, so long texts can be
    // reached by scrolling sideways rather than being cut off.
    m_tree->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    m_tree->header()->setStretchLastSection(false);
    connect(m_tree, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* i) { Q_EMIT NodeClick(handle(i)); });
    connect(m_tree, &QTreeWidget::itemExpanded, this, [this](QTreeWidgetItem* i) { Q_EMIT Expand(handle(i)); });
    connect(m_tree, &QTreeWidget::itemCollapsed, this, [this](QTreeWidgetItem* i) { Q_EMIT Collapse(handle(i)); });
    connect(m_tree, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* i, int) { labelChanged(i); });
    // An edit given up (Escape, focus elsewhere) ends without AfterLabelEdit;
    // a committed one has raised it already when the editor closes.
    connect(m_tree->itemDelegate(), &QAbstractItemDelegate::closeEditor, this, [this] { m_editing = 0; });
    setFocusProxy(m_tree);
}

TreeView::~TreeView() = default;

TreeNode TreeView::handle(QTreeWidgetItem* item) const {
    return item ? TreeNode(const_cast<TreeView*>(this), item->data(0, IdRole).toULongLong()) : TreeNode();
}

TreeNode TreeView::Add(const TreeNode& parent, const QString& key, const QString& text, const QString& image) {
    QTreeWidgetItem* under = nullptr;
    // A handle whose tree is destroyed has lost its view but keeps its id. Testing both sends it
    // to the error below; a default handle, with neither, means the top level.
    if (parent.m_id != 0 || parent.m_view) {
        under = parent.m_view == this ? parent.item() : nullptr;
        if (!under) throw RuntimeError(Err::ElementNotFound, QStringLiteral("Element not found"));
    }
    // The last check before anything is created, so a failed call leaves the tree and its tables
    // unchanged.
    if (m_keys.contains(key)) throw RuntimeError(Err::KeyNotUnique, QStringLiteral("Key is not unique in collection"));
    const QSignalBlocker quiet(m_tree);
    const quint64 id = m_nextId++;
    auto* i = new QTreeWidgetItem;
    i->setData(0, IdRole, id);
    i->setData(0, KeyRole, key);
    i->setData(0, ImageRole, image);
    // Taken before the id is appended: the first node gets 0 + 1 = 1, which matches the lookup in
    // Node.
    i->setData(0, IndexRole, static_cast<int>(m_order.size()) + 1);
    i->setText(0, text);
    // Items are not editable by default, and editItem would refuse to open an editor without this
    // flag.
    i->setFlags(i->flags() | Qt::ItemIsEditable);
    if (under)
        under->addChild(i);
    else
        m_tree->addTopLevelItem(i);
    m_items.insert(id, i);
    m_keys.insert(key, id);
    m_order.push_back(id);
    applyImage(i);
    return TreeNode(this, id);
}

void TreeView::BeginUpdate() {
    // Calls may nest: just the outermost pair switches painting. With two begins, the first end
    // lowers the depth from 2 to 1 and painting stays off until the second; an end without a begin
    // is ignored.
    if (m_updateDepth++ == 0) m_tree->setUpdatesEnabled(false);
}

void TreeView::EndUpdate() {
    if (m_updateDepth > 0 && --m_updateDepth == 0) m_tree->setUpdatesEnabled(true);
}

int TreeView::Count() const { return static_cast<int>(m_order.size()); }

TreeNode TreeView::Node(int index) const {
    if (index < 1 || index > Count()) throw RuntimeError(Err::IndexOutOfBounds, QStringLiteral("Index out of bounds"));
    return TreeNode(const_cast<TreeView*>(this), m_order[static_cast<size_t>(index) - 1]);
}

TreeNode TreeView::Find(const QString& key) const {
    const auto it = m_keys.constFind(key);
    return it == m_keys.constEnd() ? TreeNode() : TreeNode(const_cast<TreeView*>(this), it.value());
}

// The items are deleted with the tree's content, so the tables that point to them must be emptied
// as well. The id counter runs on: restarting it would let an old handle resolve to a new node.
void TreeView::Clear() {
    const QSignalBlocker quiet(m_tree);
    m_editing = 0;
    m_tree->clear();
    m_items.clear();
    m_keys.clear();
    m_order.clear();
}

void TreeView::SetImageList(const ImageList* images) {
    // The list is not owned; the guarded pointer becomes null when it is destroyed. Nodes already
    // in the tree are looked up again by their stored keys, and a null list removes their
    // pictures.
    m_images = images;
    const QSignalBlocker quiet(m_tree);
    for (QTreeWidgetItem* i : std::as_const(m_items)) applyImage(i);
}

// Setting the icon counts as an item change, so callers block the tree's signals first. An empty
// key, no list or an unknown key all give an empty icon, which also clears an earlier one.
void TreeView::applyImage(QTreeWidgetItem* item) const {
    const QString key = item->data(0, ImageRole).toString();
    QIcon icon;
    if (m_images && !key.isEmpty()) {
        try {
            icon = QIcon(m_images->Item(key)->Picture());
        } catch (const RuntimeError&) {
            // a picture the list does not hold: none
        }
    }
    item->setIcon(0, icon);
}

QRect TreeView::NodeRect(const TreeNode& node) const {
    auto* i = node.m_view == this ? node.item() : nullptr;
    return i ? m_tree->visualItemRect(i) : QRect();
}

TreeNode TreeView::SelectedItem() const { return handle(m_tree->currentItem()); }

void TreeView::SetSelectedItem(const TreeNode& node) {
    if (node.m_view != this) return;
    if (auto* i = node.item()) m_tree->setCurrentItem(i);
}

bool TreeView::StartLabelEdit() {
    QTreeWidgetItem* i = m_tree->currentItem();
    if (!i) return false;
    bool cancel = false;
    Q_EMIT BeforeLabelEdit(&cancel);
    if (cancel || !itemById(i->data(0, IdRole).toULongLong())) return false;
    // Set before the editor opens, since labelChanged recognises a commit by this id and restores
    // this text on a cancel.
    m_editing = i->data(0, IdRole).toULongLong();
    m_textBeforeEdit = i->text(0);
    handle(i).EnsureVisible();
    m_tree->editItem(i, 0);
    return true;
}

void TreeView::labelChanged(QTreeWidgetItem* item) {
    const quint64 id = item->data(0, IdRole).toULongLong();
    if (id != m_editing) return;
    // Cleared before the signal, so IsEditingLabel is already false in the handler and changes it
    // makes to this node are not taken for another commit.
    m_editing = 0;
    const QString newText = item->text(0);
    bool cancel = false;
    Q_EMIT AfterLabelEdit(&cancel, newText);
    if (cancel) {
        // Looked up anew because the handler may have cleared the tree. If "Docs" was changed to
        // "Papers" and the handler cancels, "Docs" is put back without raising a change.
        if (QTreeWidgetItem* still = itemById(id)) {
            const QSignalBlocker quiet(m_tree);
            still->setText(0, m_textBeforeEdit);
        }
    }
}
