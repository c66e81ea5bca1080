/*
 * Checks how a page's text is rendered for preview with the project's tags substituted, and how
 * each output offset maps back to an offset in the text. RenderPage gives the published HTML
 * together with a map queried through SourceOffset. AnnotateStartTags then adds data-qv-src
 * attributes to start tags from that map, and ElementAtCaret picks the element whose source holds
 * a caret. The fixture's DEEP tag names NAV, so one placeholder expands inside another.
 */
#include "preview/core/uPreviewRender.h"
#include "publish/core/uTags.h"
#include "support/TestFiles.h"

#include <gtest/gtest.h>

namespace {

/// A project whose tag NAV holds markup and whose tag DEEP names NAV.
class PreviewRenderTest : public ::testing::Test {
protected:
    TTestDir Dir;
    std::string Project =
        Dir.Write("site.Quorvel", "[Header]\nName=Demo\n[BrioTags]\nCount=2\n1=NAV\n2=DEEP\n"
                                  "[NAV_Define]\nCount=1\n1=<em>Home</em>\n"
                                  "[DEEP_Define]\nCount=1\n1=<i>#NAV#</i>\n");
    // The config path is never written by the test, so only the project's own tags take part.
    TTagContext Tags{Project, Dir.Path("none.cfg")};
};

TEST_F(PreviewRenderTest, TheOutputMapsBackToTheTextAndToThePlaceholders) {
    // Lowercase #nav# still matches NAV, and #UNKNOWN# is left as written.
    const std::string text = "<p>#nav#</p>\n<b>x</b> #DEEP# #UNKNOWN#\n";
    const TRenderedPage page = RenderPage(Tags, text);
    // A tag's text is its lines, each ending in CR LF, as publishing inserts it.
    EXPECT_EQ(page.Html, "<p><em>Home</em>\r\n</p>\n<b>x</b> <i><em>Home</em>\r\n</i>\r\n #UNKNOWN#\n");
    struct TCase {
        std::string OutputAt;
        std::string SourceAt;
    };
    // Every byte a tag produced, even inside a nested tag's text, maps to the offset of the
    // placeholder in the text. Both "<i>" and the "</i>\r\n" after NAV's text map to #DEEP#, while
    // text outside placeholders maps to itself.
    for (const TCase& c :
         {TCase{"<p>", "<p>"}, TCase{"<em>Home</em>\r\n</p>", "#nav#"}, TCase{"Home</em>\r\n</p>", "#nav#"},
          TCase{"</p>", "</p>"}, TCase{"<b>", "<b>"}, TCase{"<i>", "#DEEP#"}, TCase{"</i>\r\n #U", "#DEEP#"},
          TCase{"#UNKNOWN#", "#UNKNOWN#"}}) {
        const auto output = std::int64_t(page.Html.find(c.OutputAt));
        EXPECT_EQ(page.SourceOffset(output), std::int64_t(text.find(c.SourceAt))) << c.OutputAt;
    }
    // One past the end of the output maps to -1.
    EXPECT_EQ(page.SourceOffset(std::int64_t(page.Html.size())), -1);
}

TEST_F(PreviewRenderTest, WhatTheMapCannotTellIsPublishingsOwnOutput) {
    // "##" becomes "#" in publishing; the output must still be publishing's.
    const std::string text = "<p>#NAV#</p>\r\n<p>a##b</p>\r\n";
    // Publishing's own substitution on the same text is the reference the preview must match.
    std::string published = text;
    Tags.SubstituteTagsInText(published);
    const TRenderedPage page = RenderPage(Tags, text);
    EXPECT_EQ(page.Html, published);
    EXPECT_EQ(page.SourceOffset(0), 0);
    // Once "##" has collapsed to "#", output and text no longer line up, and this position answers
    // -1 rather than a wrong offset.
    EXPECT_EQ(page.SourceOffset(std::int64_t(page.Html.find("</p>\r\n<p>a#b"))), -1);
}

TEST_F(PreviewRenderTest, WithoutAProjectTheTextStaysAsWritten) {
    TTagContext none{"", Dir.Path("none.cfg")};
    const TRenderedPage page = RenderPage(none, "<p>#NAV#</p>");
    EXPECT_EQ(page.Html, "<p>#NAV#</p>");
    // With no project, the output equals the input and offsets map to themselves.
    EXPECT_EQ(page.SourceOffset(5), 5);
}

TEST_F(PreviewRenderTest, StartTagsCarryTheirSourceOutsideScriptsStylesAndComments) {
    const std::string text = "<div class=a>#NAV#<!-- <p> --><script>if (a<b) x='<p>';</script>"
                             "<STYLE>a{}</STYLE><br/></div>";
    // Start tags inside comments and inside script or style bodies get no attribute. The script
    // and STYLE tags themselves do, and the em tag produced by NAV carries the placeholder's
    // offset.
    const TAnnotatedPage page = AnnotateStartTags(RenderPage(Tags, text));
    const std::string nav = std::to_string(text.find("#NAV#"));
    EXPECT_EQ(page.Html, "<div data-qv-src=\"0\" class=a><em data-qv-src=\"" + nav +
                             "\">Home</em>\r\n<!-- <p> -->"
                             "<script data-qv-src=\"" +
                             std::to_string(text.find("<script")) +
                             "\">if (a<b) x='<p>';</script><STYLE data-qv-src=\"" +
                             std::to_string(text.find("<STYLE")) + "\">a{}</STYLE><br data-qv-src=\"" +
                             std::to_string(text.find("<br")) + "\"/></div>");
    // Five annotated start tags: div, em, script, STYLE and br.
    EXPECT_EQ(page.TagSources.size(), 5U);
    // A caret two bytes into #NAV# selects the em element, whose source is #NAV#.
    EXPECT_EQ(ElementAtCaret(page.TagSources, std::int64_t(text.find("#NAV#")) + 2), std::stoll(nav));
    // A caret at 3 is inside the div's start tag, which begins at 0; a negative caret finds
    // nothing.
    EXPECT_EQ(ElementAtCaret(page.TagSources, 3), 0);
    EXPECT_EQ(ElementAtCaret(page.TagSources, -1), -1);
}

} // namespace
