/*
 * Checks how a path's extension picks its file kind. ExtensionKey gives the upper-cased last
 * extension with its dot. FileKindOf takes the first table entry whose list text contains that key
 * and gives its kind, category, image index and caption. The parameterised rows cover each kind
 * and the substring matching, in which a partial key matches a longer listed one.
 */
#include "project/core/uFileKinds.h"

#include <gtest/gtest.h>
#include <ostream>
#include <string>

namespace {

// One row: the path, its expected key, and the expected fields of the kind it falls under.
struct TKindCase {
    const char* Path;
    const char* Key;
    EFileKind Kind;
    int Category;
    int Image;
    const char* Caption;
};

// Names each case after its path in test listings.
void PrintTo(const TKindCase& c, std::ostream* os) {
    *os << c.Path;
}

class FileKindsTest : public ::testing::TestWithParam<TKindCase> {};

TEST_P(FileKindsTest, KeyKindCategoryImageAndCaption) {
    const TKindCase& c = GetParam();
    EXPECT_EQ(ExtensionKey(c.Path), c.Key);
    const TFileKindInfo& kind = FileKindOf(c.Path);
    EXPECT_EQ(kind.Kind, c.Kind);
    EXPECT_EQ(kind.Category, c.Category);
    EXPECT_EQ(kind.ImageIndex, c.Image);
    EXPECT_STREQ(kind.CategoryCaption, c.Caption);
}

// Image indexes are not unique: Special and Other both use 5.
INSTANTIATE_TEST_SUITE_P(
    Kinds, FileKindsTest,
    ::testing::Values(TKindCase{"/site/a.htm", ".HTM", EFileKind::Html, 0, 2, "HTML Based"},
                      TKindCase{"/site/b.css", ".CSS", EFileKind::StyleSheet, 1, 6, "Style Sheets"},
                      TKindCase{"/site/c.js", ".JS", EFileKind::Script, 2, 4, "Scripts"},
                      TKindCase{"/site/d.gif", ".GIF", EFileKind::Image, 3, 3, "Images"},
                      TKindCase{"/site/e.tip", ".TIP", EFileKind::Special, 4, 5, "Special"},
                      TKindCase{"/site/f.ini", ".INI", EFileKind::Config, 5, 7, "Config"},
                      TKindCase{"/site/g.txt", ".TXT", EFileKind::Other, 6, 5, "Other"},
                      // Keys are looked up as substrings of the list texts.
                      TKindCase{"/site/x.ht", ".HT", EFileKind::Html, 0, 2, "HTML Based"},
                      TKindCase{"/site/photo.JP", ".JP", EFileKind::Image, 3, 3, "Images"},
                      TKindCase{"/site/x.ASPX", ".ASPX", EFileKind::Other, 6, 5, "Other"},
                      TKindCase{"/site/x.phtml", ".PHTML", EFileKind::Other, 6, 5, "Other"},
                      TKindCase{"/site/Index.Php", ".PHP", EFileKind::Html, 0, 2, "HTML Based"},
                      // No extension: the empty key is in no list; a dot in a folder name does not count.
                      TKindCase{"/site/README", "", EFileKind::Other, 6, 5, "Other"},
                      TKindCase{"/site.v2/README", "", EFileKind::Other, 6, 5, "Other"},
                      TKindCase{"/site/archive.tar.gz", ".GZ", EFileKind::Other, 6, 5, "Other"}));

// Each entry's category equals its index, so table order is both the category order and the order
// in which list texts are searched.
TEST(FileKindsTableTest, KindsAreTestedInTableOrderAndOnlyHtmlAndScriptsAreText) {
    const auto& kinds = FileKinds();
    for (size_t i = 0; i < kinds.size(); ++i)
        EXPECT_EQ(kinds[i].Category, static_cast<int>(i));
    // A key must appear inside a list text. ".ASPX" is not a substring of this list, so it falls
    // to Other, while ".HT" and ".JP" match longer keys elsewhere.
    EXPECT_STREQ(kinds[2].ListText, " .JS .VBSCRIPT .ASP .VBS .VB .PL .PM .CGI");
    // Of all kinds, only HTML and scripts count as text.
    for (const TFileKindInfo& kind : kinds)
        EXPECT_EQ(IsTextFileKind(kind.Kind), kind.Kind == EFileKind::Html || kind.Kind == EFileKind::Script);
}

} // namespace
