#pragma once

// The folder tree view: nodes with a unique key (letter case counts), a
// text, a tag and a picture chosen by key from an image list, each under a
// parent node or at the top. Nodes count from 1 in the order they were added
// (the first node added is node 1) until the tree is cleared.
//
// A TreeNode is a handle (tree and node identity), never a pointer: after
// Clear or the tree's end it reports IsValid() false, its setters do nothing
// and its getters return empty values.
//
// Label editing is started from code only (StartLabelEdit): BeforeLabelEdit
// may cancel it; when the user commits the edit, AfterLabelEdit may cancel
// the new text, which is kept otherwise.

#include "Export.h"
#include "ImageList.h"

#include <QHash>
#include <QPointer>
#include <QString>
#include <QVariant>
#include <QWidget>
#include <vector>

class QTreeWidget;
class QTreeWidgetItem;
class TreeView;

class ORV_PLATFORM_API TreeNode {
public:
    TreeNode() = default;

    bool IsValid() const;
    TreeView* View() const { return m_view.data(); }
    // Position in the order of adding, from 1; 0 for a handle of no node.
    int Index() const;
    QString Key() const;
    QString Text() const;
    void SetText(const QString& text);
    QString Tag() const;
    void SetTag(const QString& tag);
    QString Image() const;
    void SetImage(const QString& key);
    // The texts from the top node down to this one, joined with the tree's
    // path separator.
    QString FullPath() const;
    TreeNode Parent() const;  // invalid for a top node
    int Children() const;
    TreeNode Child(int index) const;  // 1-based; invalid out of range
    bool Expanded() const;
    void SetExpanded(bool expanded);
    // Expands every parent and scrolls the tree so that the node is shown.
    void EnsureVisible() const;

    bool operator==(const TreeNode& other) const { return m_view == other.m_view && m_id == other.m_id; }
    bool operator!=(const TreeNode& other) const { return !(*this == other); }

private:
    friend class TreeView;
    TreeNode(TreeView* view, quint64 id) : m_view(view), m_id(id) {}
    QTreeWidgetItem* item() const;

    QPointer<TreeView> m_view;
    quint64 m_id = 0;
};

class ORV_PLATFORM_API TreeView : public QWidget {
    Q_OBJECT
public:
    explicit TreeView(QWidget* parent = nullptr);
    ~TreeView() override;

    QString PathSeparator = QStringLiteral("\\");

    // Adds a node under parent (an invalid handle: at the top). RuntimeError
    // 35602 for a key already used, 35601 for a parent of another tree or one
    // that is gone. Nodes added between BeginUpdate and EndUpdate are painted
    // once, at the end.
    TreeNode Add(const TreeNode& parent, const QString& key, const QString& text, const QString& image = QString());
    void BeginUpdate();
    void EndUpdate();
    int Count() const;
    TreeNode Node(int index) const;           // 1-based; RuntimeError 35600 out of range
    TreeNode Find(const QString& key) const;  // an invalid handle when no node has that key
    void Clear();

    void SetImageList(const ImageList* images);
    // The current node (invalid when none); setting it selects it.
    TreeNode SelectedItem() const;
    void SetSelectedItem(const TreeNode& node);

    // Starts editing the selected node's text; False when there is none or
    // BeforeLabelEdit cancelled.
    bool StartLabelEdit();
    bool IsEditingLabel() const { return m_editing != 0; }

    QTreeWidget* Widget() const { return m_tree; }
    // Where the node is drawn, in the coordinates of Widget()'s viewport.
    QRect NodeRect(const TreeNode& node) const;

Q_SIGNALS:
    // A click of the user on a node.
    void NodeClick(const TreeNode& node);
    void Expand(const TreeNode& node);
    void Collapse(const TreeNode& node);
    void BeforeLabelEdit(bool* cancel);
    void AfterLabelEdit(bool* cancel, const QString& newText);

private:
    friend class TreeNode;
    QTreeWidgetItem* itemById(quint64 id) const { return m_items.value(id, nullptr); }
    TreeNode handle(QTreeWidgetItem* item) const;
    void applyImage(QTreeWidgetItem* item) const;
    void labelChanged(QTreeWidgetItem* item);

    QTreeWidget* m_tree = nullptr;
    QPointer<const ImageList> m_images;
    QHash<quint64, QTreeWidgetItem*> m_items;
    QHash<QString, quint64> m_keys;
    std::vector<quint64> m_order;
    quint64 m_nextId = 1;
    quint64 m_editing = 0;
    QString m_textBeforeEdit;
    int m_updateDepth = 0;
};
