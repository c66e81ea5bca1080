#include "project/uMyTreeNode.h"
#include "project/uProjectTree.h"
#include "support/TestFiles.h"

#include <gtest/gtest.h>

namespace {

struct TPlacement {
    const char* File;
    const char* Category;
    int Image;
};

} // namespace

TEST(TProjectTreeTest, SevenCategoryNodesInTheirOrder) {
    TProjectTree tree(nullptr);
    const char* const captions[] = {"HTML Based", "Style Sheets", "Scripts", "Images",
                                    "Special",    "Config",       "Other"};
    ASSERT_EQ(tree.topLevelItemCount(), 7);
    for (int i = 0; i < 7; ++i) {
        auto* node = static_cast<TMyTreeNode*>(tree.topLevelItem(i));
        EXPECT_EQ(node->text(0), captions[i]);
        EXPECT_EQ(node->StateIndex, i);
        EXPECT_EQ(node->ImageIndex(), 0);
        EXPECT_EQ(node->SelectedIndex(), 1);
        EXPECT_FALSE(node->IsFileNode());
        EXPECT_EQ(tree.FindCategoryNode(i), node);
    }
    EXPECT_EQ(tree.FindCategoryNode(7), nullptr);
}

TEST(TProjectTreeTest, EachFileGoesUnderTheCategoryOfItsExtension) {
    const TPlacement placements[] = {
        {"/s/a.htm", "HTML Based", 2}, {"/s/b.css", "Style Sheets", 6}, {"/s/c.js", "Scripts", 4},
        {"/s/d.gif", "Images", 3},     {"/s/e.tip", "Special", 5},      {"/s/f.ini", "Config", 7},
        {"/s/g.txt", "Other", 5},      {"/s/README", "Other", 5},       {"/s/x.ASPX", "Other", 5},
        {"/s/x.phtml", "Other", 5},    {"/s/x.ht", "HTML Based", 2},    {"/s/x.JP", "Images", 3}};
    TProjectTree tree(nullptr);
    for (const TPlacement& p : placements) {
        SCOPED_TRACE(p.File);
        TMyTreeNode* node = tree.AddFileNode(p.File);
        ASSERT_NE(node->parent(), nullptr);
        EXPECT_EQ(node->parent()->text(0), p.Category);
        EXPECT_EQ(node->ImageIndex(), p.Image);
        EXPECT_EQ(node->SelectedIndex(), p.Image);
        EXPECT_EQ(node->FilePath, p.File);
        EXPECT_EQ(node->text(0), QString::fromLatin1(p.File).mid(3));
        EXPECT_TRUE(node->IsFileNode());
    }
}

TEST(TProjectTreeTest, FilePathsRunCategoryByCategoryInTheOrderOfAdding) {
    TProjectTree tree(nullptr);
    for (const char* file : {"/s/z.png", "/s/b.css", "/s/y.htm", "/s/a.htm", "/s/b.css"})
        tree.AddFileNode(file);
    EXPECT_EQ(tree.FilePaths(),
              std::vector<std::string>({"/s/y.htm", "/s/a.htm", "/s/b.css", "/s/b.css", "/s/z.png"}));
    tree.ClearFileNodes();
    EXPECT_TRUE(tree.FilePaths().empty());
    EXPECT_EQ(tree.topLevelItemCount(), 7);
}

TEST(TProjectTreeTest, RemoveDuplicatesKeepsTheLowestOfEqualPathsIgnoringCase) {
    TProjectTree tree(nullptr);
    tree.AddFileNode("/s/Page.htm");
    tree.AddFileNode("/s/other.css");
    TMyTreeNode* last = tree.AddFileNode("/S/PAGE.HTM");
    EXPECT_TRUE(tree.RemoveDuplicates());
    EXPECT_EQ(tree.FilePaths(), std::vector<std::string>({"/S/PAGE.HTM", "/s/other.css"}));
    EXPECT_EQ(tree.FindCategoryNode(0)->child(0), last);
    EXPECT_FALSE(tree.RemoveDuplicates());
}

TEST(TProjectTreeTest, RemoveMissingTakesOutFilesThatAreGoneOrAreFolders) {
    TTestDir dir;
    const std::string kept = dir.Write("kept.htm", "k");
    TProjectTree tree(nullptr);
    tree.AddFileNode(dir.Path("gone.htm"));
    tree.AddFileNode(kept);
    tree.AddFileNode(dir.Path(""));
    EXPECT_TRUE(tree.RemoveMissing());
    EXPECT_EQ(tree.FilePaths(), std::vector<std::string>({kept}));
    EXPECT_FALSE(tree.RemoveMissing());
}

TEST(TProjectTreeTest, OnlyASelectedFileNodeCounts) {
    TProjectTree tree(nullptr);
    EXPECT_EQ(tree.SelectedFileNode(), nullptr);
    tree.setCurrentItem(tree.FindCategoryNode(2));
    EXPECT_EQ(tree.SelectedFileNode(), nullptr);
    TMyTreeNode* node = tree.AddFileNode("/s/a.js");
    tree.setCurrentItem(node);
    EXPECT_EQ(tree.SelectedFileNode(), node);
}
