/*
 * Tests CompletionAt, which takes a text, a caret offset and a language and reports the kind of
 * list that applies, the start of the prefix it replaces, and the entries it offers. SetUp builds
 * a small site in a temporary folder, with symbolic links that lead outside it, and fills
 * TCompletionSources with the page folder, the source root and a placeholder list of the built-in
 * tokens plus #MYTAG#. Check runs table cases through Place, which removes the "|" marker to get
 * the caret, then compares the kind, the prefix and the required or forbidden entries. Further
 * tests cover the entry cap of PathEntries, EndTagFor and the loading of TCompletionData.
 */
#include "editors/core/uCompletion.h"
#include "support/BuiltInTokens.h"
#include "support/TestFiles.h"

#include <QDir>
#include <QFile>
#include <algorithm>
#include <gtest/gtest.h>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using Kind = TCompletionKind;
using Language = TCompletionLanguage;
using Names = std::vector<std::string>;

// Indexed by the enum's value, so the order must follow TCompletionKind. Failures then print
// readable names through EXPECT_STREQ.
const char* KindName(Kind kind) {
    static const char* const names[] = {"None",        "ElementName", "AttributeName", "AttributeValue",
                                        "EndTag",      "CssProperty", "CssValue",      "CssImportant",
                                        "Placeholder", "Path"};
    return names[int(kind)];
}

/// One context: the text with "|" at the caret, what the list must hold and must not hold;
/// Exact: the list is Includes and nothing else. Start is where the entries go, as the number of
/// characters before the caret they replace.
struct TCase {
    const char* Text;
    // Html, Css or Plain: how the whole text is read, whatever it contains.
    Language In;
    Kind Expected;
    Names Includes;
    Names Excludes = {};
    bool Exact = false;
};

// Text is without the marker; Caret is the marker's byte offset in it.
struct TPlaced {
    std::string Text;
    std::int64_t Caret;
};

// Only the first "|" is the marker. Each case must hold one, because erase at npos throws
// std::out_of_range.
TPlaced Place(const char* marked) {
    std::string text(marked);
    const size_t caret = text.find('|');
    text.erase(caret, 1);
    return {text, std::int64_t(caret)};
}

/// A site: pages/ with a page, a picture folder, a hidden file and links, css/ beside it.
class CompletionTest : public ::testing::Test {
protected:
    void SetUp() override {
        Dir.Write("site/pages/index.html", "<p>");
        Dir.Write("site/pages/about.html", "<p>");
        Dir.Write("site/pages/.hidden", "x");
        Dir.Write("site/pages/img/logo.png", "png");
        Dir.Write("site/css/main.css", "p {}");
        Dir.Write("outside/secret.txt", "secret");
        // site/pages/out leads to the outside folder, and site/pages/secret.txt to a file in it.
        // No listing may show them or go through them.
        ASSERT_TRUE(QFile::link(QString::fromStdString(Dir.Path("outside")),
                                QString::fromStdString(Dir.Path("site/pages/out"))));
        ASSERT_TRUE(QFile::link(QString::fromStdString(Dir.Path("outside/secret.txt")),
                                QString::fromStdString(Dir.Path("site/pages/secret.txt"))));
        Sources.PageFolder = Dir.Path("site/pages");
        // Paths that start with "/" resolve from here. The trailing slash is part of the value.
        Sources.SourceRoot = Dir.Path("site") + "/";
        // Given as a function that returns the names, so each call builds the built-in tokens
        // followed by #MYTAG#.
        Sources.Placeholders = [] {
            Names tokens(kBuiltInTokenList.begin(), kBuiltInTokenList.end());
            tokens.push_back("#MYTAG#");
            return tokens;
        };
    }

    void Check(const std::vector<TCase>& cases) {
        for (const TCase& c : cases) {
            SCOPED_TRACE(c.Text);
            const TPlaced placed = Place(c.Text);
            const TCompletion got = CompletionAt(placed.Text, placed.Caret, c.In, Sources);
            EXPECT_STREQ(KindName(got.Kind), KindName(c.Expected));
            // A None case needs only an empty list; the prefix and entries are not checked.
            if (c.Expected == Kind::None) {
                EXPECT_TRUE(got.Items.empty());
                continue;
            }
            // Prefix must be exactly the text from Start to the caret. For example, in "<p>Hello
            // <di|", Start is 10, the caret is 12 and the prefix is "di".
            EXPECT_EQ(got.Prefix, placed.Text.substr(size_t(got.Start), size_t(placed.Caret - got.Start)));
            // Exact compares whole vectors, so it checks order too; path entries come sorted, with
            // folders marked by "/".
            if (c.Exact) {
                EXPECT_EQ(got.Items, c.Includes);
            }
            for (const std::string& name : c.Includes)
                EXPECT_NE(std::find(got.Items.begin(), got.Items.end(), name), got.Items.end()) << name;
            for (const std::string& name : c.Excludes)
                EXPECT_EQ(std::find(got.Items.begin(), got.Items.end(), name), got.Items.end()) << name;
        }
    }

    TTestDir Dir;
    TCompletionSources Sources;
};

// Names follow the case already typed, as in "<DI|", which offers DIV and not div. Attributes
// already in the tag are left out, as are attributes of other elements.
TEST_F(CompletionTest, MarkupListsElementsAttributesAndFixedValues) {
    Check({
        {"<p>Hello <|", Language::Html, Kind::ElementName, {"a", "div", "input", "span", "table"}},
        {"<p>Hello <di|", Language::Html, Kind::ElementName, {"dialog", "div"}, {"a", "span"}},
        {"<DI|", Language::Html, Kind::ElementName, {"DIALOG", "DIV"}, {"div"}},
        {"<a |",
         Language::Html,
         Kind::AttributeName,
         {"href", "target", "download", "rel", "class", "id", "title"},
         {"src", "checked", "alt"}},
        {"<a class=\"x\" hr|",
         Language::Html,
         Kind::AttributeName,
         {"href", "hreflang"},
         {"target", "class"}},
        {"<a href='x.html' |", Language::Html, Kind::AttributeName, {"target"}, {"href"}},
        {"<input |",
         Language::Html,
         Kind::AttributeName,
         {"type", "value", "checked", "placeholder", "name", "class"},
         {"href"}},
        {"<input type=\"|",
         Language::Html,
         Kind::AttributeValue,
         {"button", "checkbox", "color", "date", "email", "file", "hidden", "number", "password", "radio",
          "range", "reset", "search", "submit", "tel", "text", "time", "url"}},
        {"<input name=a type=\"ch|", Language::Html, Kind::AttributeValue, {"checkbox"}, {}, true},
        {"<a target=\"|",
         Language::Html,
         Kind::AttributeValue,
         {"_blank", "_parent", "_self", "_top"},
         {},
         true},
        {"<bdo dir='|", Language::Html, Kind::AttributeValue, {"auto", "ltr", "rtl"}, {}, true},
        {"<form method=\"|", Language::Html, Kind::AttributeValue, {"dialog", "get", "post"}, {}, true},
        // Nowhere to complete: free values, text, comments, end tags, script.
        {"<a title=\"|", Language::Html, Kind::None, {}},
        {"<p>Hello |", Language::Html, Kind::None, {}},
        {"<!-- <|", Language::Html, Kind::None, {}},
        {"<p>x</p |", Language::Html, Kind::None, {}},
        {"<script>if (a <|", Language::Html, Kind::None, {}},
        {"<a href=\"x\">|", Language::Html, Kind::None, {}},
        {"p { <|", Language::Css, Kind::None, {}},
    });
}

// The innermost element still open is found while skipping void elements (br, img, self-closed
// hr), comments, the contents of script and style, and ">" inside quoted values. When "</" is
// followed by a prefix no open element starts with, the result is None.
TEST_F(CompletionTest, EndTagIsTheInnermostOpenElement) {
    Check({
        {"<div><p>text</p><span>x</|", Language::Html, Kind::EndTag, {"span"}, {}, true},
        {"<div><br><img src=x><hr/>text</|", Language::Html, Kind::EndTag, {"div"}, {}, true},
        {"<div><!-- <p> --><script>if (a<b) x='<i>';</script><style>p>a{}</style></|",
         Language::Html,
         Kind::EndTag,
         {"div"},
         {},
         true},
        {"<UL><LI>one</LI><LI><B>two</B></|", Language::Html, Kind::EndTag, {"LI"}, {}, true},
        {"<table title=\"a>b\"><tr></|", Language::Html, Kind::EndTag, {"tr"}, {}, true},
        {"<div><p></div></|", Language::Html, Kind::None, {}}, // the div closed the p left open in it
        {"<div></d|", Language::Html, Kind::EndTag, {"div"}, {}, true},
        {"<div></s|", Language::Html, Kind::None, {}},
    });
}

// CSS is completed inside a style element, inside a style attribute, or anywhere in a Css text.
// After "!", only !important is offered.
TEST_F(CompletionTest, CssListsPropertiesKeywordsAndImportant) {
    Check({
        {"<style>body { |", Language::Html, Kind::CssProperty, {"color", "display", "margin", "font-size"}},
        {"<style>p { color: red; disp|", Language::Html, Kind::CssProperty, {"display"}, {"color"}},
        {"<style>p { display: |",
         Language::Html,
         Kind::CssValue,
         {"block", "flex", "grid", "inline", "inline-block", "none", "table"},
         {"absolute"}},
        {"<style>p { display:in|",
         Language::Html,
         Kind::CssValue,
         {"inline", "inline-block", "inline-flex"},
         {"block"}},
        {"<style>p { color: red !|", Language::Html, Kind::CssImportant, {"!important"}, {}, true},
        {"<style>p { color: red !imp|", Language::Html, Kind::CssImportant, {"!important"}, {}, true},
        {"<p style=\"display: |", Language::Html, Kind::CssValue, {"block", "flex", "none"}},
        {"<p style=\"color: red; text-al|",
         Language::Html,
         Kind::CssProperty,
         {"text-align", "text-align-last"}},
        {"<p style='|", Language::Html, Kind::CssProperty, {"color", "margin"}},
        {"a { position: |",
         Language::Css,
         Kind::CssValue,
         {"absolute", "fixed", "relative", "static", "sticky"},
         {},
         true},
        {"@media print { p { float: |", Language::Css, Kind::CssValue, {"left", "none", "right"}},
        {"a { margin: 0 |", Language::Css, Kind::CssValue, {"auto"}},
        // Selectors, comments, strings and function arguments take no list.
        {"<style>di|", Language::Html, Kind::None, {}},
        {"@media print { |", Language::Css, Kind::None, {}},
        {"a { /* |", Language::Css, Kind::None, {}},
        {"a { content: \"|", Language::Css, Kind::None, {}},
        {"a { width: calc(1px + |", Language::Css, Kind::None, {}},
        {"<style>p {}</style><p>|", Language::Html, Kind::None, {}},
        {"a { color: #f|", Language::Css, Kind::None, {}},
    });
}

// The sorted list of every placeholder is what a bare "#" must give, in that order.
TEST_F(CompletionTest, HashListsThePlaceholders) {
    Names all(kBuiltInTokenList.begin(), kBuiltInTokenList.end());
    all.push_back("#MYTAG#");
    std::sort(all.begin(), all.end());
    Check({
        {"<p>#|", Language::Html, Kind::Placeholder, all, {}, true},
        {"<p>#projn|", Language::Html, Kind::Placeholder, {"#PROJNAME#"}, {}, true},
        {"<a href=\"#PROJ|", Language::Html, Kind::Placeholder, {"#PROJNAME#", "#PROJEMAIL#"}, {"#MYTAG#"}},
        {"a { content: \"#MY|", Language::Css, Kind::Placeholder, {"#MYTAG#"}, {}, true},
        {"var name = '#|", Language::Plain, Kind::Placeholder, all, {}, true},
        {"<p>#PROJNAME#|", Language::Html, Kind::None, {}}, // a placeholder's closing "#"
        {"<p>a#|", Language::Html, Kind::None, {}},
        {"var name = '|", Language::Plain, Kind::None, {}},
    });
}

// Relative paths resolve from PageFolder, so "../css/m" goes up to site/ and finds main.css. Paths
// starting with "/" resolve from SourceRoot. Hidden files and links never appear. Leaving the
// root, a scheme, or a query string gives None.
TEST_F(CompletionTest, PathsComeFromThePagesFolderAndTheSourceRootAndStayInside) {
    Check({
        {"<a href=\"|", Language::Html, Kind::Path, {"about.html", "img/", "index.html"}, {}, true},
        {"<img src=\"img/|", Language::Html, Kind::Path, {"logo.png"}, {}, true},
        {"<img src=img/l|", Language::Html, Kind::Path, {"logo.png"}, {}, true},
        {"<a href=\"/|", Language::Html, Kind::Path, {"css/", "pages/"}, {}, true},
        {"<link href=\"../css/m|", Language::Html, Kind::Path, {"main.css"}, {}, true},
        {"a { background: url(img/|", Language::Css, Kind::Path, {"logo.png"}, {}, true},
        {"<p style=\"background: url('/css/|", Language::Html, Kind::Path, {"main.css"}, {}, true},
        {"<a href=\"../../|", Language::Html, Kind::None, {}}, // above the Source Root
        {"<a href=\"out/|", Language::Html, Kind::None, {}},   // through a link
        {"<a href=\"/pages/out/|", Language::Html, Kind::None, {}},
        {"<a href=\"http://|", Language::Html, Kind::None, {}},
        {"<a href=\"mailto:|", Language::Html, Kind::None, {}},
        {"<a href=\"index.html?|", Language::Html, Kind::None, {}},
        {"a { background: url(data:|", Language::Css, Kind::None, {}},
    });
}

// The folder holds 50 more files than the cap, and exactly MaxListedEntries come back.
TEST_F(CompletionTest, AListingReadsABoundedNumberOfEntries) {
    for (int i = 0; i < MaxListedEntries + 50; ++i)
        Dir.Write("site/pages/many/f" + std::to_string(i), "");
    EXPECT_EQ(PathEntries("many/", Sources).size(), size_t(MaxListedEntries));
}

// At the caret, a ">" that closes a start tag asks for that element's end tag. Void elements, in
// any case, get none. So do self-closed tags, end tags, a ">" inside a quoted value or in plain
// text, and tags inside a comment or a script.
TEST_F(CompletionTest, TypingTheClosingBracketOfAStartTagAsksForItsEndTag) {
    const std::vector<std::pair<const char*, std::optional<std::string>>> cases = {
        {"<div>|", "</div>"},
        {"<DIV class=\"a\">|", "</DIV>"},
        {"<a href=x>|", "</a>"},
        {"<ul>\n  <li>|", "</li>"},
        {"<br>|", std::nullopt},
        {"<img src=\"a.png\">|", std::nullopt},
        {"<INPUT type=text>|", std::nullopt},
        {"<div/>|", std::nullopt},
        {"<div></div>|", std::nullopt},
        {"<p title=\"a>|", std::nullopt},
        {"a > b>|", std::nullopt},
        {"<!-- <div>|", std::nullopt},
        {"<script>if (a<b>|", std::nullopt},
        {">|", std::nullopt},
    };
    for (const auto& [marked, expected] : cases) {
        const TPlaced placed = Place(marked);
        EXPECT_EQ(EndTagFor(placed.Text, placed.Caret), expected) << marked;
    }
}

// Malformed JSON is refused with std::runtime_error, and so is well-formed JSON whose elements map
// is empty.
TEST(CompletionDataTest, TheBuiltInDataIsReadAndBadDataIsRefused) {
    const TCompletionData& data = TCompletionData::BuiltIn();
    EXPECT_TRUE(data.IsVoid("br"));
    EXPECT_FALSE(data.IsVoid("div"));
    EXPECT_GT(data.CssProperties().size(), 300u);
    EXPECT_THROW(TCompletionData(QByteArray("{")), std::runtime_error);
    EXPECT_THROW(TCompletionData(QByteArray("{\"elements\":{}}")), std::runtime_error);
}

} // namespace
