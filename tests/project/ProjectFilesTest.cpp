/*
 * Checks the project's file-list model. It has seven fixed category nodes at the top, and each
 * added file goes under the category its extension picks, with an image index and display text
 * taken from its path. FilePaths lists files category by category in the order they were added.
 * Assign replaces the list, and RemoveFile, RemoveDuplicates and RemoveMissing prune it. Qt's
 * model tester watches every change and stops the test on the first broken model rule.
 */
#include "project/core/uProjectFiles.h"
#include "support/TestFiles.h"

#include <QAbstractItemModelTester>
#include <gtest/gtest.h>

namespace {

// Expected caption of the parent category and image index for one added file.
struct TPlacement {
    const char* File;
    const char* Category;
    int Image;
};

std::string PathOf(const QModelIndex& node) {
    return node.data(TProjectFiles::FilePathRole).toString().toStdString();
}

/// A file list checked by Qt's model tester on every change.
class ProjectFilesTest : public ::testing::Test {
protected:
    TProjectFiles Files;
    // Fatal mode makes the first broken model rule end the test at once.
    QAbstractItemModelTester Tester{&Files, QAbstractItemModelTester::FailureReportingMode::Fatal};
};

TEST_F(ProjectFilesTest, SevenCategoryNodesInTheirOrder) {
    const char* const captions[] = {"HTML Based", "Style Sheets", "Scripts", "Images",
                                    "Special",    "Config",       "Other"};
    ASSERT_EQ(Files.rowCount(), 7);
    for (int i = 0; i < 7; ++i) {
        const QModelIndex node = Files.index(i, 0);
        EXPECT_EQ(node.data().toString(), captions[i]);
        EXPECT_EQ(node.data(TProjectFiles::CategoryRole).toInt(), i);
        // Category nodes use image 0, and 1 when selected; file nodes use their kind's image in
        // both roles.
        EXPECT_EQ(node.data(TProjectFiles::ImageIndexRole).toInt(), 0);
        EXPECT_EQ(node.data(TProjectFiles::SelectedImageIndexRole).toInt(), 1);
        EXPECT_FALSE(TProjectFiles::IsFileNode(node));
        EXPECT_EQ(Files.FindCategoryNode(i), node);
    }
    // A category number past the last one gives an invalid index.
    EXPECT_FALSE(Files.FindCategoryNode(7).isValid());
}

TEST_F(ProjectFilesTest, EachFileGoesUnderTheCategoryOfItsExtension) {
    const TPlacement placements[] = {
        {"/s/a.htm", "HTML Based", 2}, {"/s/b.css", "Style Sheets", 6}, {"/s/c.js", "Scripts", 4},
        {"/s/d.gif", "Images", 3},     {"/s/e.tip", "Special", 5},      {"/s/f.ini", "Config", 7},
        {"/s/g.txt", "Other", 5},      {"/s/README", "Other", 5},       {"/s/x.ASPX", "Other", 5},
        {"/s/x.phtml", "Other", 5},    {"/s/x.ht", "HTML Based", 2},    {"/s/x.JP", "Images", 3}};
    for (const TPlacement& p : placements) {
        SCOPED_TRACE(p.File);
        const QModelIndex node = Files.AddFile(p.File);
        EXPECT_TRUE(TProjectFiles::IsFileNode(node));
        EXPECT_EQ(node.parent().data().toString(), p.Category);
        EXPECT_EQ(node.data(TProjectFiles::ImageIndexRole).toInt(), p.Image);
        EXPECT_EQ(node.data(TProjectFiles::SelectedImageIndexRole).toInt(), p.Image);
        EXPECT_EQ(Files.FilePath(node), p.File);
        EXPECT_EQ(PathOf(node), p.File);
        // For these paths the display text is the path without its first three characters, "/s/".
        EXPECT_EQ(node.data().toString(), QString::fromLatin1(p.File).mid(3));
        // File nodes have no children.
        EXPECT_EQ(Files.rowCount(node), 0);
    }
}

TEST_F(ProjectFilesTest, FilePathsRunCategoryByCategoryInTheOrderOfAdding) {
    // A path added twice is kept twice.
    for (const char* file : {"/s/z.png", "/s/b.css", "/s/y.htm", "/s/a.htm", "/s/b.css"})
        Files.AddFile(file);
    // HTML files first, then style sheets, then images; within a category, the order of adding.
    const std::vector<std::string> grouped{"/s/y.htm", "/s/a.htm", "/s/b.css", "/s/b.css", "/s/z.png"};
    EXPECT_EQ(Files.FilePaths(), grouped);

    // Assign drops the old files but keeps all seven categories, even when given an empty list.
    Files.Assign({"/t/c.js", "/t/a.htm"});
    EXPECT_EQ(Files.FilePaths(), std::vector<std::string>({"/t/a.htm", "/t/c.js"}));
    Files.Assign({});
    EXPECT_TRUE(Files.FilePaths().empty());
    EXPECT_EQ(Files.rowCount(), 7);
}

TEST_F(ProjectFilesTest, RemoveTakesOutOnlyAFileNode) {
    const QModelIndex a = Files.AddFile("/s/a.htm");
    Files.AddFile("/s/b.htm");
    // Removing a category node or an invalid index leaves the files as they were.
    Files.RemoveFile(Files.FindCategoryNode(0));
    Files.RemoveFile({});
    EXPECT_EQ(Files.FilePaths().size(), 2u);
    Files.RemoveFile(a);
    EXPECT_EQ(Files.FilePaths(), std::vector<std::string>({"/s/b.htm"}));
}

TEST_F(ProjectFilesTest, RemoveDuplicatesKeepsTheLowestOfEqualPathsIgnoringCase) {
    Files.AddFile("/s/Page.htm");
    Files.AddFile("/s/other.css");
    Files.AddFile("/S/PAGE.HTM");
    // "/s/Page.htm" and "/S/PAGE.HTM" are equal ignoring case. "/S/PAGE.HTM" is kept because it is
    // lower in plain comparison, where uppercase sorts first. The true result means something was
    // removed.
    EXPECT_TRUE(Files.RemoveDuplicates());
    EXPECT_EQ(Files.FilePaths(), std::vector<std::string>({"/S/PAGE.HTM", "/s/other.css"}));
    // A second pass finds nothing to remove and returns false.
    EXPECT_FALSE(Files.RemoveDuplicates());
}

TEST_F(ProjectFilesTest, RemoveMissingTakesOutFilesThatAreGoneOrAreFolders) {
    TTestDir dir;
    const std::string kept = dir.Write("kept.htm", "k");
    Files.AddFile(dir.Path("gone.htm"));
    Files.AddFile(kept);
    // dir.Path("") names the folder itself, which is removed along with the file that was never
    // written.
    Files.AddFile(dir.Path(""));
    EXPECT_TRUE(Files.RemoveMissing());
    EXPECT_EQ(Files.FilePaths(), std::vector<std::string>({kept}));
    // Nothing is left to remove, so the second pass returns false.
    EXPECT_FALSE(Files.RemoveMissing());
}

} // namespace
