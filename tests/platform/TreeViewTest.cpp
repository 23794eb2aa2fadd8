// The folder tree view: nodes by key, paths, order, clicks and label editing.

#include "ImageList.h"
#include "RuntimeError.h"
#include "TreeView.h"
#include "WindowDriver.h"

#include <QHeaderView>
#include <QLineEdit>
#include <QTest>
#include <QTreeWidget>
#include <gtest/gtest.h>

namespace {

QString s(const char* t) { return QString::fromUtf8(t); }

}  // namespace

// The five nodes built here carry the rest of the test: root holds a, upper and lower in that
// order, and a holds deep.
TEST(TreeView, NodesByKeyWithPathsAndOrder) {
    TreeView tree;
    tree.PathSeparator = s("/");
    ImageList images;
    QPixmap pixel(16, 16);
    pixel.fill(Qt::red);
    images.Add(s("FOLDER_CLOSE"), pixel);
    tree.SetImageList(&images);

    tree.BeginUpdate();
    TreeNode root = tree.Add(TreeNode(), s("/pub"), s("/pub"));
    TreeNode a = tree.Add(root, s("/pub/a b"), s("a b"), s("FOLDER_CLOSE"));
    TreeNode upper = tree.Add(root, s("/pub/README"), s("README"));
    TreeNode lower = tree.Add(root, s("/pub/readme"), s("readme"));  // keys keep letter case
    // A picture key the image list does not hold must not raise: the node is still added and is
    // the fifth one counted below.
    TreeNode deep = tree.Add(a, s("/pub/a b/c"), s("c"), s("NO SUCH PICTURE"));
    tree.EndUpdate();

    EXPECT_EQ(tree.Count(), 5);
    // Indexes start at 1 and follow the order of adding, not the order on screen: deep is 5
    // because it was added last, though it is drawn right under a, which is 2.
    EXPECT_EQ(root.Index(), 1);
    EXPECT_EQ(deep.Index(), 5);
    EXPECT_EQ(tree.Node(2), a);
    // Asking for a node by a number past the end raises, while Find and Child answer a miss with a
    // handle that is not valid.
    EXPECT_THROW(tree.Node(6), RuntimeError);
    EXPECT_EQ(tree.Find(s("/pub/README")), upper);
    EXPECT_EQ(tree.Find(s("/pub/readme")), lower);
    EXPECT_FALSE(tree.Find(s("/pub/Readme")).IsValid());
    // The path joins the texts from the top down with PathSeparator: "/pub", "a b" and "c" give
    // "/pub/a b/c". It equals the key only because the keys were chosen that way.
    EXPECT_EQ(deep.FullPath(), s("/pub/a b/c"));
    EXPECT_EQ(deep.Parent(), a);
    EXPECT_FALSE(root.Parent().IsValid());
    EXPECT_EQ(root.Children(), 3);
    EXPECT_EQ(root.Child(3), lower);
    EXPECT_FALSE(root.Child(4).IsValid());
    EXPECT_EQ(a.Image(), s("FOLDER_CLOSE"));

    // A key already used raises, and adds nothing.
    EXPECT_THROW(tree.Add(root, s("/pub/a b"), s("again")), RuntimeError);
    EXPECT_EQ(tree.Count(), 5);

    // Visible: every parent expands.
    EXPECT_FALSE(a.Expanded());
    deep.EnsureVisible();
    EXPECT_TRUE(a.Expanded());
    EXPECT_TRUE(root.Expanded());

    deep.SetTag(s("YES"));
    deep.SetText(s("c2"));
    EXPECT_EQ(deep.Tag(), s("YES"));
    // After the text change path and key part ways: the path ends in "c2", the key still in "c".
    EXPECT_EQ(deep.FullPath(), s("/pub/a b/c2"));
    EXPECT_EQ(deep.Key(), s("/pub/a b/c"));

    // Cleared: old handles are empty, keys free again.
    tree.Clear();
    EXPECT_EQ(tree.Count(), 0);
    EXPECT_FALSE(deep.IsValid());
    EXPECT_EQ(deep.Text(), QString());
    // Zero can stand for "no node" because live indexes start at 1.
    EXPECT_EQ(deep.Index(), 0);
    deep.SetText(s("x"));  // does nothing
    TreeNode again = tree.Add(TreeNode(), s("/pub"), s("/pub"));
    EXPECT_EQ(again.Index(), 1);
    // An empty TreeNode as parent means the top level, as two lines above. A handle whose node was
    // cleared must not be taken for that, so it raises.
    EXPECT_THROW(tree.Add(deep, s("/x"), s("x")), RuntimeError);  // a parent that is gone
}

TEST(TreeView, ClicksExpandAndLabelEditing) {
    TreeView tree;
    tree.resize(300, 200);
    tree.show();
    // The simulated click needs real item positions, so the window has to be on screen first.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&tree));
    TreeNode root = tree.Add(TreeNode(), s("r"), s("root"));
    TreeNode child = tree.Add(root, s("r/c"), s("child"));

    std::vector<QString> clicked, expanded, collapsed;
    QObject::connect(&tree, &TreeView::NodeClick, [&](const TreeNode& n) { clicked.push_back(n.Key()); });
    QObject::connect(&tree, &TreeView::Expand, [&](const TreeNode& n) { expanded.push_back(n.Key()); });
    QObject::connect(&tree, &TreeView::Collapse, [&](const TreeNode& n) { collapsed.push_back(n.Key()); });

    QTreeWidget* w = tree.Widget();
    auto rectOf = [&](const TreeNode& n) { return w->visualItemRect(n.View()->Widget()->topLevelItem(0)); };
    // visualItemRect gives viewport coordinates, so the click is sent to the viewport and not to
    // the tree widget itself.
    QTest::mouseClick(w->viewport(), Qt::LeftButton, {}, rectOf(root).center());
    EXPECT_EQ(clicked, std::vector<QString>{s("r")});
    EXPECT_EQ(tree.SelectedItem(), root);
    // Expanding and collapsing from code raises the signals too, once for each change.
    root.SetExpanded(true);
    root.SetExpanded(false);
    EXPECT_EQ(expanded, std::vector<QString>{s("r")});
    EXPECT_EQ(collapsed, std::vector<QString>{s("r")});

    // Editing: cancelled before it starts, cancelled after, and kept.
    tree.SetSelectedItem(child);
    bool cancelBefore = true, cancelAfter = false;
    QString offered;
    // The handler answers through the pointer. Both flags are captured by reference, so each case
    // below only sets them before it starts an edit.
    QObject::connect(&tree, &TreeView::BeforeLabelEdit, [&](bool* c) { *c = cancelBefore; });
    QObject::connect(&tree, &TreeView::AfterLabelEdit, [&](bool* c, const QString& t) {
        offered = t;
        *c = cancelAfter;
    });
    // A cancel in BeforeLabelEdit makes StartLabelEdit return false, and no line edit is created.
    EXPECT_FALSE(tree.StartLabelEdit());
    EXPECT_EQ(w->findChild<QLineEdit*>(), nullptr);

    // Runs one whole edit: start, type, then commit or, with commit false, give up. A failed
    // ASSERT leaves only this lambda, so the test goes on with its next check.
    auto editTo = [&](const char* text, bool commit = true) {
        ASSERT_TRUE(tree.StartLabelEdit());
        ASSERT_TRUE(testsupport::TypeIntoLabelEditor(w, s(text), commit));
        EXPECT_FALSE(tree.IsEditingLabel());
    };
    cancelBefore = false;
    cancelAfter = true;
    editTo("refused");
    // The handler is given the typed text even when it then refuses it; the node keeps "child".
    EXPECT_EQ(offered, s("refused"));
    EXPECT_EQ(child.Text(), s("child"));
    cancelAfter = false;
    editTo("renamed");
    EXPECT_EQ(offered, s("renamed"));
    EXPECT_EQ(child.Text(), s("renamed"));
    EXPECT_EQ(child.Key(), s("r/c"));

    // Escape gives the edit up: no AfterLabelEdit, the text kept.
    offered.clear();
    // offered was emptied just before, so finding it still empty shows that AfterLabelEdit did not
    // run.
    editTo("x", false);
    EXPECT_EQ(offered, QString());
    EXPECT_EQ(child.Text(), s("renamed"));
}

TEST(TreeView, APictureChangeIsShownAndMeasured) {
    TreeView tree;
    ImageList images;
    QPixmap open(16, 16);
    open.fill(Qt::blue);
    images.Add(s("FOLDER_OPEN"), open);
    tree.SetImageList(&images);
    tree.resize(300, 200);
    tree.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&tree));
    TreeNode root = tree.Add(TreeNode(), s("r"), s("root"));
    QHeaderView* header = tree.Widget()->header();
    QTreeWidgetItem* item = tree.Widget()->topLevelItem(0);
    // Events are handled before the width is read, so that any layout work put off to the event
    // loop is done. The same goes for the two picture changes below.
    QCoreApplication::processEvents();
    const int bare = header->sectionSize(0);

    // The column is measured again with the picture, and again without it.
    root.SetImage(s("FOLDER_OPEN"));
    QCoreApplication::processEvents();
    EXPECT_EQ(root.Image(), s("FOLDER_OPEN"));
    // The middle of the 16 by 16 picture is compared, away from its edges.
    EXPECT_EQ(item->icon(0).pixmap(16, 16).toImage().pixelColor(8, 8), QColor(Qt::blue));
    EXPECT_GT(header->sectionSize(0), bare);
    // An unknown key takes the old picture away instead of leaving it, and the column must return
    // to exactly its first width.
    root.SetImage(s("NO SUCH PICTURE"));
    QCoreApplication::processEvents();
    EXPECT_TRUE(item->icon(0).isNull());
    EXPECT_EQ(header->sectionSize(0), bare);
}
