/*
 * Tests the link checker against a fixed published tree under out/. Each test writes pages into
 * the tree, checks them, and compares the broken links with an expected list. A link is written as
 * its line and reference, followed by " outside" or " names FILE". The cases cover how references
 * resolve, which elements and attributes count, malformed and Latin-1 input, base elements, order
 * and cancellation across pages, and the log-line wording. Pages that are too deep, too large or
 * too long run in a time-bounded child process.
 */
#include "PublisherFixture.h"
#include "publish/core/uLinkChecker.h"
#include "support/TestFiles.h"

#include <fstream>
#include <gtest/gtest.h>
#include <map>
#include <string>
#include <vector>

namespace {

// A published site; the pages under test are written into sub/ (or at the root) by each test.
class LinkCheckerTest : public ::testing::Test {
protected:
    TTestDir Dir;
    // The trailing slash lets Root + page form a full path.
    std::string Root = Dir.Path("out") + "/";

    LinkCheckerTest() {
        // The tree holds a name with a space, a non-ASCII name, mixed-case names, a folder with
        // index.html, one with index.htm, and one with no index page, so each resolution rule has
        // a file to find or miss.
        for (const char* file :
             {"index.html", "a b.html", "caf\xC3\xA9.html", "img/Logo.png", "docs/index.html",
              "old/index.htm", "empty/notes.txt", "sub/sib.html", "Guide/Index.html"})
            Dir.Write(std::string("out/") + file, "x");
    }

    // The page's broken links as "line: reference [names FILE | outside]".
    std::vector<std::string> Check(const std::string& page, const std::string& bytes) {
        Dir.Write("out/" + page, bytes);
        const TLinkChecker checker(Root);
        const TPageLinks links = checker.CheckPage(Root + page);
        EXPECT_EQ(links.Error, "");
        std::vector<std::string> found;
        for (const TBrokenLink& link : links.Broken) {
            EXPECT_EQ(link.Page, Root + page);
            // Outside takes precedence over a case match; a link with neither shows just its line
            // and reference.
            found.push_back(std::to_string(link.Line) + ": " + link.Reference +
                            (link.Outside             ? " outside"
                             : link.CaseMatch.empty() ? ""
                                                      : " names " + link.CaseMatch));
        }
        return found;
    }
};

std::string Repeated(const std::string& text, size_t times) {
    std::string repeated;
    repeated.reserve(text.size() * times);
    for (size_t i = 0; i < times; ++i)
        repeated += text;
    return repeated;
}

struct TReferenceCase {
    // The text is placed alone on one line, so every reference it holds is reported with that
    // line's number.
    const char* Element; // one line of sub/page.html
    const char* Broken;  // "" when the reference is fine or not checked; else what is reported
};

} // namespace

TEST_F(LinkCheckerTest, EachKindOfReferenceIsResolvedAsABrowserWouldFromTheDestinationRoot) {
    const TReferenceCase cases[] = {
        // relative, "./", "../", root-relative
        {R"(<a href="sib.html">)", ""},
        {R"(<a href="./sib.html">)", ""},
        {R"(<a href="../index.html">)", ""},
        {R"(<a href="/sub/sib.html">)", ""},
        {R"(<a href="/sib.html">)", "/sib.html"},
        {R"(<a href="missing.html">)", "missing.html"},
        {R"(<a href="sub/sib.html">)", "sub/sib.html"},
        {R"(<a href=" sib.html ">)", ""},
        {R"(<a href=".\sib.html">)", ""},
        // fragments and queries dropped, percent-decoding
        {R"(<a href="sib.html#top">)", ""},
        {R"(<a href="sib.html?x=1#y">)", ""},
        {R"(<a href="missing.html#top">)", "missing.html#top"},
        {R"(<a href="../a%20b.html">)", ""},
        {R"(<a href="../a b.html">)", ""},
        {R"(<a href="../caf%C3%A9.html">)", ""},
        {R"(<a href="../a%2520b.html">)", "../a%2520b.html"},
        // folders stand for their index page
        {R"(<a href="../docs/">)", ""},
        {R"(<a href="../docs">)", ""},
        {R"(<a href="../old/">)", ""},
        {R"(<a href="/">)", ""},
        {R"(<a href="..">)", ""},
        {R"(<a href="../empty/">)", "../empty/"},
        {R"(<a href="../empty">)", "../empty"},
        {R"(<a href="sib.html/">)", "sib.html/"},
        // out of the Destination Root
        {R"(<a href="../../x.html">)", "../../x.html outside"},
        {R"(<a href="/../index.html">)", "/../index.html outside"},
        {R"(<a href="../%2E%2E/x.html">)", "../%2E%2E/x.html outside"},
        // another letter case
        {R"(<img src="../IMG/logo.png">)", "../IMG/logo.png names img/Logo.png"},
        {R"(<img src="../img/Logo.png">)", ""},
        {R"(<a href="../Docs/">)", "../Docs/ names docs/index.html"},
        {R"(<a href="../guide/">)", "../guide/ names Guide/Index.html"},
        {R"(<a href="../CAF%C3%89.html">)", "../CAF%C3%89.html names caf\xC3\xA9.html"},
        // not fetched, not reported
        {R"(<a href="http://example.com/missing.html">)", ""},
        {R"(<a href="HTTPS://example.com/">)", ""},
        {R"(<a href="mailto:ann@example.com">)", ""},
        {R"(<a href="tel:+4412345">)", ""},
        {R"x(<a href="javascript:void(0)">)x", ""},
        {R"(<img src="data:image/png;base64,AAAA">)", ""},
        {R"(<script src="//cdn.example.com/x.js"></script>)", ""},
        {R"(<a href="">)", ""},
        {R"(<a href="#top">)", ""},
        {R"(<a href="?page=2">)", ""},
        {R"(<a href="<?php echo $next; ?>">)", ""},
        // every element and attribute that names a resource
        {R"(<link rel="stylesheet" href="site.css">)", "site.css"},
        {R"(<script src="app.js"></script>)", "app.js"},
        {R"(<iframe src="frame.html"></iframe>)", "frame.html"},
        {R"(<map><area href="area.html"></map>)", "area.html"},
        {R"(<video src="v.mp4" poster="poster.jpg"><track src="t.vtt"></video>)", "v.mp4|poster.jpg|t.vtt"},
        {R"(<audio src="a.ogg"></audio><embed src="e.swf">)", "a.ogg|e.swf"},
        {R"(<object data="o.svg"></object><input type="image" src="go.png">)", "o.svg|go.png"},
        {R"(<picture><source srcset="p.webp 1x, ../img/Logo.png 2x"><img src="p.png"></picture>)",
         "p.webp|p.png"},
        {R"(<img srcset="../img/Logo.png 480w,s,2.png 800w">)", "s,2.png"},
        // other attributes name no resource
        {R"(<div src="nothing.html" title="missing.html"></div><form action="post.php"></form>)", ""},
    };
    std::string page = "<!DOCTYPE html>\r\n"; // published pages end their lines in CR LF
    std::vector<std::string> expected;
    for (size_t i = 0; i < std::size(cases); ++i) {
        page += std::string(cases[i].Element) + "\r\n";
        const std::string line = std::to_string(i + 2) + ": ";
        std::string broken = cases[i].Broken;
        // Splits Broken at each '|', one expectation per piece, all on the same line.
        // "v.mp4|poster.jpg|t.vtt" gives three, in attribute order. The last piece has no bar, so
        // it is pushed whole and broken becomes empty, which ends the loop.
        for (size_t bar; !broken.empty(); broken = bar == std::string::npos ? "" : broken.substr(bar + 1)) {
            bar = broken.find('|');
            expected.push_back(line + broken.substr(0, bar));
        }
    }
    const std::vector<std::string> found = Check("sub/page.html", page);
    EXPECT_EQ(found, expected);
}

TEST_F(LinkCheckerTest, MalformedAndLatin1PagesAreCheckedWithTheirLineNumbers) {
    // Unclosed tags and attributes, a stray end tag, a value over two lines, LF line ends.
    const std::string malformed = "<html><body><p><b>bold\n"
                                  "<a href=missing1.html<i>text\n"
                                  "</td></div><img\n"
                                  "  alt='x' src='missing2.png'\n"
                                  "<img srcset=\"../img/Logo.png 1x,\n"
                                  "   missing3.png 2x\">\n"
                                  "<a href=\"sib.html\"";
    EXPECT_EQ(Check("sub/bad.html", malformed),
              (std::vector<std::string>{"2: missing1.html<i", "4: missing2.png", "6: missing3.png"}));

    // A Latin-1 page: its names read as the characters they are, its lines kept.
    const std::string latin1 = "<p>\xE9t\xE9\r\n<a href=\"caf\xE9.html\">\r\n<a href=\"caf\xE8.html\">\r\n";
    // Read as Latin-1, the second line's name matches a file in the tree. The third line's missing
    // name is reported re-encoded as UTF-8.
    EXPECT_EQ(Check("latin.html", latin1), (std::vector<std::string>{"3: caf\xC3\xA8.html"}));
}

TEST_F(LinkCheckerTest, ABaseElementMovesTheFolderOfRelativeReferences) {
    EXPECT_EQ(
        Check("sub/based.html", "<base href=\"/docs/\">\n<a href=\"index.html\">\n<a href=\"sib.html\">\n"),
        (std::vector<std::string>{"3: sib.html"}));
    // A base on another site makes every relative reference external, and external references are
    // not checked.
    EXPECT_EQ(Check("sub/away.html", "<base href=\"https://example.com/\">\n<a href=\"missing.html\">\n"),
              std::vector<std::string>{});
}

TEST_F(LinkCheckerTest, PagesAreCheckedInTheirOrderAndAnUnreadablePageSaysWhy) {
    std::vector<std::string> pages;
    for (int i = 0; i < 9; ++i) {
        pages.push_back(
            Dir.Write("out/p" + std::to_string(i) + ".html",
                      std::string(size_t(i), '\n') + "<a href=\"gone" + std::to_string(i) + ".html\">"));
    }
    pages.push_back(Root + "vanished.html");
    const TLinkChecker checker(Root);
    // A false flag means not cancelled, so every page is checked.
    const std::atomic<bool> running = false;
    const std::vector<TPageLinks> links = checker.CheckPages(pages, running);
    ASSERT_EQ(links.size(), pages.size());
    for (int i = 0; i < 9; ++i) {
        ASSERT_EQ(links[size_t(i)].Broken.size(), 1u);
        EXPECT_EQ(BrokenLinkLogLine(links[size_t(i)].Broken[0]),
                  pages[size_t(i)] + ", line " + std::to_string(i + 1) + " - Broken link: gone" +
                      std::to_string(i) + ".html");
    }
    // The page that was never written comes last and reports why it was not checked, not a broken
    // link.
    EXPECT_NE(links.back().Error, "");
    EXPECT_TRUE(checker.IsPublished(pages[0]));
    EXPECT_FALSE(checker.IsPublished(pages.back()));

    // Once the flag is set, every page comes back with no links and no error.
    const std::atomic<bool> cancelled = true;
    for (const TPageLinks& page : checker.CheckPages(pages, cancelled))
        EXPECT_TRUE(page.Broken.empty() && page.Error.empty());
}

// The check of a page, in a child process bounded in time (a crash or a runaway parse there
// fails the test): why the page was not checked, or the lines of its broken links.
std::string BoundedCheck(const TTestDir& dir, const std::string& root, const std::string& bytes) {
    const std::string page = dir.Write("out/page.html", bytes);
    const std::string report = dir.Path("report.txt");
    // EndsWithin runs the check where a crash or runaway cannot take down the test. The report
    // file carries the result back: the error text, or "line: reference" entries separated by
    // spaces.
    const bool ended = EndsWithin(std::chrono::seconds(60), [&] {
        const TPageLinks links = TLinkChecker(root).CheckPage(page);
        std::string text = links.Error;
        for (const TBrokenLink& link : links.Broken)
            text += (text.empty() ? "" : " ") + std::to_string(link.Line) + ": " + link.Reference;
        std::ofstream(report) << text;
        return true;
    });
    return ended ? ReadBytes(report) : "crashed or did not end";
}

// The parser's tree of a deep page was freed by a recursion as deep as the page, which overflowed
// the stack, and its work grew with the square of the depth.
TEST_F(LinkCheckerTest, APageTooDeepOrTooLargeIsNotCheckedAndSaysWhy) {
    const std::string deep = "elements nested more than 512 deep";
    std::string reopened; // formatting elements that each block opens again
    for (int i = 0; i < 3000; ++i)
        reopened += "<div><b id=" + std::to_string(i) + ">x</div>";
    // The first six cases nest past the limit and yield only the depth message. The 8 MiB case is
    // one byte over. The last two stay within the limits and report their link.
    const struct {
        const char* What;
        std::string Page;
        std::string Expected;
    } cases[] = {
        {"60,000 elements left open, 2.6 MB",
         Repeated("<div class=\"section-body\" data-level=\"deep\">", 60000) + "<a href=gone.html>", deep},
        {"formatting elements closed around blocks", Repeated("<b><div></b>", 20000), deep},
        {"formatting elements opened again in each block", reopened, deep},
        {"bold left open in paragraphs", Repeated("<p><b>x</p>\n", 20000), deep},
        {"tables in cells", Repeated("<table><tr><td>", 5000), deep},
        {"elements in SVG", "<svg>" + Repeated("<g>", 5000) + "</svg>", deep},
        {"larger than 8 MiB", std::string(size_t(8 << 20) + 1, 'x'), "larger than 8 MiB"},
        {"500 elements nested", Repeated("<div>", 500) + "\n<a href=gone.html>", "2: gone.html"},
        {"5,000 times the elements that close without an end tag, or by another's",
         Repeated("<p>x<ul><li>a<li>b</ul><table><tr><td>c<td>d</table><div><p>e</div><dl><dt>f<dd>g</dl>"
                  "<select><option>h<option>i</select><i><b>k</i></b><a href=\"#\">l</a>"
                  "<div><span>m</div><script>if (a<b) document.write('</div><div>')</script>\n",
                  5000) +
             "<a href=gone.html>",
         "5001: gone.html"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        EXPECT_EQ(BoundedCheck(Dir, Root, c.Page), c.Expected);
    }
}

// Each address's line was found by counting the line breaks from the value's start.
TEST_F(LinkCheckerTest, AHugeSrcsetIsCheckedAddressByAddressWithItsLines) {
    std::string srcset = "<img srcset=\"";
    for (int i = 0; i < 50000; ++i)
        srcset += "img/Logo.png 1x,\n/img/Logo.png 2x, ";
    srcset += "\ngone.png 3x\">";
    EXPECT_EQ(BoundedCheck(Dir, Root, srcset), "50002: gone.png");
}

TEST_F(LinkCheckerTest, CancelStopsTheCheckWithinAPage) {
    const std::string page = Dir.Write("out/many.html", Repeated("<a href=gone.html>\n", 10000));
    const TLinkChecker checker(Root);
    const std::atomic<bool> cancelled = true;
    // The flag is set before the call, so the page stops with "cancelled" and no links. The
    // unflagged check below finds all 10,000 links, which shows it was the cancel that emptied the
    // result, not the page.
    const TPageLinks links = checker.CheckPage(page, &cancelled);
    EXPECT_EQ(links.Error, "cancelled");
    EXPECT_TRUE(links.Broken.empty());
    EXPECT_EQ(checker.CheckPage(page).Broken.size(), 10000u);
}

TEST(LinkCheckLogLines, SayWhyTheLinkIsBroken) {
    // The fields are page, line, reference, the name matched in another case, and whether the link
    // leads outside.
    EXPECT_EQ(BrokenLinkLogLine({"/o/a.html", 3, "b.html", "", false}),
              "/o/a.html, line 3 - Broken link: b.html");
    EXPECT_EQ(BrokenLinkLogLine({"/o/a.html", 4, "B.html", "b.html", false}),
              "/o/a.html, line 4 - Broken link: B.html names b.html only in another letter case");
    EXPECT_EQ(BrokenLinkLogLine({"/o/a.html", 5, "../x", "", true}),
              "/o/a.html, line 5 - Broken link: ../x leads out of the Destination Root");
    EXPECT_TRUE(IsLinkCheckLogLine(LinksNotCheckedLogLine("/o/a.html", "Permission denied")));
    EXPECT_TRUE(IsLinkCheckLogLine(BrokenLinkLogLine({"/o/a.html", 3, "b.html", "", false})));
    // An ordinary publish line is not taken for a link-check line.
    EXPECT_FALSE(IsLinkCheckLogLine("/o/a.html - Created in Output"));
}
