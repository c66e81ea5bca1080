/*
 * Checks that TProjectTree shows a TProjectFiles list as its model, expands a category when files
 * arrive in it through AddFile or Assign, keeps category nodes from being edited, and reports a
 * selection only when a file node is selected.
 */
#include "project/core/uProjectFiles.h"
#include "project/uProjectTree.h"

#include <gtest/gtest.h>

namespace {

TEST(TProjectTreeTest, ShowsTheFileListWithItsCategoriesExpandedAsFilesArrive) {
    TProjectFiles files;
    TProjectTree tree(files, nullptr);
    ASSERT_EQ(tree.model(), &files);
    EXPECT_FALSE(tree.isExpanded(files.FindCategoryNode(2)));
    files.AddFile("/s/a.js");
    EXPECT_TRUE(tree.isExpanded(files.FindCategoryNode(2)));
    files.Assign({"/s/b.png"});
    EXPECT_TRUE(tree.isExpanded(files.FindCategoryNode(3)));
    EXPECT_FALSE(files.flags(files.FindCategoryNode(3)) & Qt::ItemIsEditable);
}

TEST(TProjectTreeTest, OnlyASelectedFileNodeCounts) {
    TProjectFiles files;
    TProjectTree tree(files, nullptr);
    EXPECT_FALSE(tree.SelectedFileNode().isValid());
    // Selecting a category node gives no file node.
    tree.setCurrentIndex(tree.FindCategoryNode(2));
    EXPECT_FALSE(tree.SelectedFileNode().isValid());
    const QModelIndex node = files.AddFile("/s/a.js");
    tree.setCurrentIndex(node);
    EXPECT_EQ(tree.SelectedFileNode(), node);
    // Clearing the selection leaves the current index in place, yet SelectedFileNode goes by the
    // selection and comes back invalid.
    tree.selectionModel()->clearSelection();
    EXPECT_FALSE(tree.SelectedFileNode().isValid());
}

} // namespace
