/*
 * Tests the functions that turn an image path into HTML image code. BuildImageTag writes its four
 * values into the element exactly as given. ProjectImageSource strips a leading Source Root, and
 * RelativeImageReference walks from the document's folder to the image; both take an optional
 * letter-case mode. ImageCodeSource chooses between these using the open project's settings.
 * ScriptLanguageFor maps a file extension to a script colouring.
 */
#include "editors/core/uImageCode.h"
#include "editors/core/uScriptLanguage.h"
#include "project/core/uProjectSettings.h"
#include "support/TestFiles.h"

#include <gtest/gtest.h>

namespace {

// One row of a table-driven case: the image path, the second path and the text expected back.
struct TPathCase {
    std::string Image;
    std::string Other; // the Source Root or the document
    std::string Expected;
};

} // namespace

// Empty values still produce all four attributes, and zero sizes are written as "0".
TEST(ImageCodeTest, BuildsTheElementWithValuesAsGiven) {
    EXPECT_EQ(BuildImageTag("logo.png", 640, 480, "logo.png"),
              R"(<img src="logo.png" width="640" height="480" alt="logo.png">)");
    EXPECT_EQ(BuildImageTag("", 0, 0, ""), R"(<img src="" width="0" height="0" alt="">)");
    EXPECT_EQ(BuildImageTag("a b.png", 1, 2, "say \"hi\""),
              R"(<img src="a b.png" width="1" height="2" alt="say "hi"">)");
}

// A root with a trailing separator yields "img/logo.png". A root without one leaves the separator
// in place, giving "/img/logo.png". Only a leading match is removed, and an image outside the root
// or an empty root returns the image path unchanged. Backslashes come back as forward slashes.
TEST(ImageCodeTest, ProjectSourceDropsTheLeadingSourceRoot) {
    const std::vector<TPathCase> cases = {
        {R"(C:\site\img\logo.png)", R"(C:\site\)", "img/logo.png"},
        {R"(C:\site\img\logo.png)", R"(C:\site)", "/img/logo.png"},
        {"/site/img/logo.png", "/site/", "img/logo.png"},
        // A folder named like the root further on stays part of the path.
        {"/site/img/site/x.png", "/site/", "img/site/x.png"},
        {"/other/x.png", "/site/", "/other/x.png"},
        {"/site/x.png", "", "/site/x.png"},
    };
    for (const TPathCase& c : cases)
        EXPECT_EQ(ProjectImageSource(c.Image, c.Other), c.Expected) << c.Image << " / " << c.Other;
}

// Worked case: C:\site\img\logo.png seen from C:\site\pages goes up one folder, giving
// "../img/logo.png". When the two paths share nothing beyond the drive or the top-level root, as
// in C:\art against C:\site, the image's absolute path is returned with forward slashes.
TEST(ImageCodeTest, RelativeReferenceFromTheDocumentsFolder) {
    const std::vector<TPathCase> cases = {
        {R"(C:\site\img\logo.png)", R"(C:\site\pages\a.html)", "../img/logo.png"},
        {R"(C:\site\pages\logo.png)", R"(C:\site\pages\a.html)", "logo.png"},
        {R"(D:\art\x.png)", R"(C:\site\pages\a.html)", "D:/art/x.png"},
        {R"(C:\art\x.png)", R"(C:\site\pages\a.html)", "C:/art/x.png"},
        {R"(C:\site\img\sub\x.png)", R"(C:\site\a.html)", "img/sub/x.png"},
        {"/site/img/logo.png", "/site/pages/deep/a.html", "../../img/logo.png"},
        {"/art/x.png", "/site/pages/a.html", "/art/x.png"},
    };
    for (const TPathCase& c : cases)
        EXPECT_EQ(RelativeImageReference(c.Image, c.Other), c.Expected) << c.Image << " from " << c.Other;
}

// Folders are compared as the file system does: names differing only in letter case are one
// folder on Windows and two on Linux, where ignoring the case gives a broken reference.
TEST(ImageCodeTest, FoldersCompareAsTheFileSystemDoes) {
    // Each row carries its own case mode and the two expected results, one from each function.
    struct TCase {
        std::string Image;
        std::string Other;
        Qt::CaseSensitivity Case;
        std::string Source;    // with Other as the Source Root
        std::string Reference; // from Other as the document
    };
    // Worked case: /site/News/b.png from /site/news/a.html. With case sensitivity, News and news
    // are different folders, so the reference goes up and back down as "../News/b.png". Without it
    // they are one folder and the result is "b.png". A file name that differs only in case, such
    // as B.png, stays as written.
    const std::vector<TCase> cases = {
        {"/site/News/b.png", "/site/news/a.html", Qt::CaseSensitive, "/site/News/b.png", "../News/b.png"},
        {"/site/News/b.png", "/site/news/a.html", Qt::CaseInsensitive, "/site/News/b.png", "b.png"},
        {"/Site/img/b.png", "/site/a.html", Qt::CaseSensitive, "/Site/img/b.png", "/Site/img/b.png"},
        {"/Site/img/b.png", "/site/a.html", Qt::CaseInsensitive, "/Site/img/b.png", "img/b.png"},
        {"/Site/img/b.png", "/site/", Qt::CaseSensitive, "/Site/img/b.png", "/Site/img/b.png"},
        {"/Site/img/b.png", "/site/", Qt::CaseInsensitive, "img/b.png", "img/b.png"},
        {"/site/img/B.png", "/site/img/a.html", Qt::CaseSensitive, "/site/img/B.png", "B.png"},
        {R"(c:\SITE\img\logo.png)", R"(C:\site\)", Qt::CaseInsensitive, "img/logo.png", "img/logo.png"},
        {R"(c:\SITE\Pages\x.png)", R"(C:\site\pages\a.html)", Qt::CaseInsensitive, "c:/SITE/Pages/x.png",
         "x.png"},
        {R"(C:\site\Pages\x.png)", R"(C:\site\pages\a.html)", Qt::CaseSensitive, "C:/site/Pages/x.png",
         "../Pages/x.png"},
    };
    for (const TCase& c : cases) {
        // The trace labels each failing row with its paths and its case mode.
        SCOPED_TRACE(c.Image + " / " + c.Other + (c.Case == Qt::CaseSensitive ? " (case)" : " (no case)"));
        EXPECT_EQ(ProjectImageSource(c.Image, c.Other, c.Case), c.Source);
        EXPECT_EQ(RelativeImageReference(c.Image, c.Other, c.Case), c.Reference);
    }
#ifndef Q_OS_WIN
    // Linux's file system tells letter cases apart, and so does the default.
    EXPECT_EQ(RelativeImageReference("/site/News/b.png", "/site/news/a.html"), "../News/b.png");
    EXPECT_EQ(ProjectImageSource("/Site/img/b.png", "/site/"), "/Site/img/b.png");
#endif
}

// Default settings, meaning no project, give only the file name. A project file without SourceRoot
// makes its own folder the root.
TEST(ImageCodeTest, SourceFollowsTheOpenProject) {
    TTestDir dir;
    const std::string image = dir.Path("img/logo.png");
    EXPECT_EQ(ImageCodeSource(image, TProjectSettings()), "logo.png");

    // Without a SourceRoot key the project's own folder is the root.
    const std::string plain = dir.Write("plain.Quorvel", "[Header]\r\nName=Site\r\n");
    EXPECT_EQ(ImageCodeSource(image, ReadProjectSettings(plain)), "img/logo.png");

    // The root written here has no trailing separator, so the leading separator stays in the
    // result, as in the second ProjectSource case.
    const std::string rooted =
        dir.Write("rooted.Quorvel", "[Publishing]\r\nSourceRoot=" + dir.Path() + "\r\n");
    EXPECT_EQ(ImageCodeSource(image, ReadProjectSettings(rooted)), "/img/logo.png");
}

// Extensions match regardless of letter case, as .VBS and .Cgi show. Extensions outside the table,
// and the empty one, give None.
TEST(ScriptLanguageTest, ExtensionChoosesTheColouring) {
    const std::vector<std::pair<std::string, TScriptLanguage>> cases = {
        {".vb", TScriptLanguage::VisualBasic},
        {".VBS", TScriptLanguage::VisualBasic},
        {".pl", TScriptLanguage::Perl},
        {".pm", TScriptLanguage::Perl},
        {".Cgi", TScriptLanguage::Perl},
        {".js", TScriptLanguage::JavaScript},
        {".jscript", TScriptLanguage::JavaScript},
        {".vbscript", TScriptLanguage::None},
        {".asp", TScriptLanguage::None},
        {"", TScriptLanguage::None},
        {".txt", TScriptLanguage::None},
    };
    for (const auto& [extension, language] : cases)
        EXPECT_EQ(ScriptLanguageFor(extension), language) << extension;
}
