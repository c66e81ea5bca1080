/*
 * Tests page validation and spell checking directly, then through the publish command's --validate
 * and --check-spelling options. ValidatePage returns findings that carry a line, a character
 * column and a byte Position into the text. ReadableWords picks out the words a visitor reads,
 * with their byte offsets. TSpeller picks a dictionary from the page's lang, a fallback list or a
 * language tag, and keeps added words in a file. The command tests write a project through
 * PublisherFixture and check the printed findings, the closing counts and the exit status.
 */
#include "CommandRun.h"
#include "PublisherFixture.h"
#include "publish/core/uPageValidation.h"
#include "publish/core/uPublishCommand.h"
#include "publish/core/uSpelling.h"

#include <sstream>

namespace {

constexpr char kPage[] = "<!DOCTYPE html>\n<html lang=\"en\"><head><title>t</title></head><body>\n";
constexpr char kEnd[] = "\n</body></html>\n";

struct TFinding {
    int Line;
    int Column;
    TProblemLevel Level;
    std::string Message;
    std::string TextAt; // what the page holds at the finding's position
};

// Joins the ProblemLine text of each finding, one per line; an empty result means ValidatePage
// found nothing.
std::string Describe(const std::vector<TPageProblem>& problems) {
    std::string text;
    for (const TPageProblem& problem : problems)
        text += ProblemLine("p", problem) + "\n";
    return text;
}

// Each page and the first finding Tidy must report about it, where the editor shows it.
TEST(PageValidationTest, FindingsLandOnTheirLineAndColumn) {
    const struct {
        std::string Text;
        TFinding Expected;
    } cases[] = {
        {std::string(kPage) + "<p>one</p>\n<p>two <bogus>x</bogus></p>" + kEnd,
         {4, 8, TProblemLevel::Error, "<bogus> is not recognized!", "<bogus>"}},
        // CR LF and a lone CR end lines as in the editor; a tab is one column.
        {"<!DOCTYPE html>\r\n<html lang=\"en\"><head><title>t</title></head><body>\r<p>a</p>\r\n\t<img "
         "src=\"a.png\">" +
             std::string(kEnd),
         {4, 2, TProblemLevel::Warning, "<img> lacks \"alt\" attribute", "<img"}},
        // Columns count characters, not bytes.
        {std::string(kPage) + "<p>\xC3\xA9\xC3\xA9 <span>x</p>" + kEnd,
         {3, 7, TProblemLevel::Warning, "missing </span> before </p>", "<span>"}},
        // A fragment: its own lines, nothing about the structure around it.
        {"<p>one</p>\n\n<p>two <img src=\"a.png\"></p>\n",
         {3, 8, TProblemLevel::Warning, "<img> lacks \"alt\" attribute", "<img"}},
    };
    for (const auto& [text, expected] : cases) {
        const std::vector<TPageProblem> problems = ValidatePage(text);
        ASSERT_FALSE(problems.empty()) << text;
        const TPageProblem& problem = problems.front();
        EXPECT_EQ(problem.Line, expected.Line) << text;
        EXPECT_EQ(problem.Column, expected.Column) << text;
        EXPECT_EQ(problem.Level, expected.Level) << text;
        EXPECT_EQ(problem.Message, expected.Message) << text;
        EXPECT_EQ(text.substr(size_t(problem.Position), expected.TextAt.size()), expected.TextAt) << text;
    }
}

// Placeholders in text and in attributes, a bare fragment, and a whole page holding a placeholder
// must each give no findings at all.
TEST(PageValidationTest, PlaceholdersAndFragmentsRaiseNothing) {
    const std::string clean[] = {
        "<p>#CONTENT#</p>\n<div #ATTRIBUTES#><a href=\"#LINK#\" title=\"#TITLE#\">#TEXT#</a></div>",
        "<h1>Heading</h1>\n<p>Text</p>",
        std::string(kPage) + "<p>#SIGN#</p>" + kEnd,
    };
    for (const std::string& text : clean)
        EXPECT_EQ(Describe(ValidatePage(text)), "") << text;
    // An html tag in any letter case, or a doctype, makes the text a whole page; a longer tag name
    // such as <htmlx> leaves it a fragment.
    EXPECT_TRUE(IsPageFragment("<p>a</p>"));
    EXPECT_FALSE(IsPageFragment("<HTML>"));
    EXPECT_FALSE(IsPageFragment("<!doctype html><p>"));
    EXPECT_TRUE(IsPageFragment("<htmlx>"));
    // A whole page is told what it lacks.
    EXPECT_NE(Describe(ValidatePage("<html><p>a</p></html>")).find("missing <!DOCTYPE>"), std::string::npos);
}

// The parsers' work stays bounded on a hostile page: it is passed over whole.
TEST(PageValidationTest, PagesNestedTooDeepAreNotParsed) {
    // One hundred thousand unclosed divs nest far too deep, so ValidatePage returns the single
    // NotValidatedMessage finding instead of parsing, and ReadableWords returns no words.
    std::string deep;
    for (int i = 0; i < 100000; ++i)
        deep += "<div title=\"wurld\">";
    const std::vector<TPageProblem> problems = ValidatePage(deep);
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_EQ(problems.front().Message, NotValidatedMessage);
    EXPECT_TRUE(ReadableWords(deep).empty());
    // The same div on its own yields its title word, so the empty result above comes from the
    // depth, not from titles being skipped.
    EXPECT_EQ(ReadableWords("<div title=\"wurld\">").size(), 1u);
}

// Checks that each word's Position and Length cut exactly that word out of the page, which shows
// the offsets are bytes into the raw text.
std::vector<std::string> Words(const std::string& page) {
    std::vector<std::string> words;
    for (const TPageWord& word : ReadableWords(page)) {
        EXPECT_EQ(page.substr(size_t(word.Position), size_t(word.Length)), word.Word);
        words.push_back(word.Word);
    }
    return words;
}

// Only what a visitor reads is spelt.
TEST(SpellingTest, ReadsWhatAVisitorReads) {
    const struct {
        std::string Page;
        std::vector<std::string> Expected;
    } cases[] = {
        {"<p class=\"wrongclass\">Hello <b>wurld</b></p>", {"Hello", "wurld"}},
        {"<p>See #SIGNATURE# and #DATE#.</p>", {"See", "and"}},
        {"<p>Visit https://exampel.org/pagge or www.exampel.com, mail ann@exampel.org, see indx.html</p>",
         {"Visit", "or", "mail", "see"}},
        {"<p>Run <code>fooo barr</code> then <pre>bazz</pre><kbd>Ctrl</kbd></p>", {"Run", "then"}},
        {"<script>var speling = 1;</script><style>p { colr: red }</style><!-- a commnt -->", {}},
        {"<img alt=\"A catt\" src=\"pictre.png\" title=\"Big doog\"><input placeholder=\"Yuor name\" "
         "value=\"vlue\">",
         {"catt", "Big", "doog", "Yuor", "name"}},
        {"<p>don't caf&eacute; NASA mp3 x</p>", {"don't", "caf"}},
        {"<p>\xC3\xBC"
         "ber Stra\xC3\x9F"
         "e</p>",
         {"\xC3\xBC"
          "ber",
          "Stra\xC3\x9F"
          "e"}},
    };
    for (const auto& [page, expected] : cases)
        EXPECT_EQ(Words(page), expected) << page;
    const std::vector<TPageWord> lines = ReadableWords("<p>one\r\ntwo\rthree\n\nfour</p>");
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ((std::vector<int>{lines[0].Line, lines[1].Line, lines[2].Line, lines[3].Line}),
              (std::vector<int>{1, 2, 3, 5}));
}

// The fallback languages apply only to pages without a lang attribute; they default to en_US.
std::vector<std::string> MisspeltWords(TSpeller& speller, const std::string& page,
                                       const std::vector<std::string>& fallback = {"en_US"}) {
    std::vector<std::string> words;
    for (const TPageWord& word : speller.Misspelt(page, fallback))
        words.push_back(word.Word);
    return words;
}

TEST(SpellingTest, TheDictionaryFollowsTheLanguage) {
    TSpeller speller;
    // Dictionary ignores letter case and the separator in a tag. Another English region such as
    // en-GB maps to en_US, and an encoding suffix is dropped. Unknown or path-like names give an
    // empty string.
    EXPECT_EQ(speller.Dictionary("de"), "de_DE");
    EXPECT_EQ(speller.Dictionary("en-us"), "en_US");
    EXPECT_EQ(speller.Dictionary("en-GB"), "en_US");
    EXPECT_EQ(speller.Dictionary("de_AT.UTF-8"), "de_DE");
    EXPECT_EQ(speller.Dictionary("xx"), "");
    EXPECT_EQ(speller.Dictionary("../en_US"), "");
    // With a list, the first entry that gives a dictionary wins; the empty and unknown entries are
    // passed over.
    EXPECT_EQ(speller.Dictionary(std::vector<std::string>{"", "xx", "de"}), "de_DE");

    // The same mixed-language body is checked under two lang values, and each dictionary flags the
    // other language's words, including "gross" under German.
    const std::string body = "<body><p>The house is gross und das Haus ist gro\xC3\x9F</p></body></html>";
    EXPECT_EQ(MisspeltWords(speller, "<html lang=\"en\">" + body),
              (std::vector<std::string>{"und", "das", "Haus", "ist", "gro\xC3\x9F"}));
    EXPECT_EQ(MisspeltWords(speller, "<html lang=\"de-DE\">" + body),
              (std::vector<std::string>{"The", "house", "is", "gross"}));
    // Without lang: the fallback languages in order.
    EXPECT_EQ(MisspeltWords(speller, "<p>das Haus</p>", {"xx", "de"}), std::vector<std::string>{});
    // In the call above "xx" has no dictionary, so de decides and nothing is flagged; here en_US
    // comes first and flags both German words.
    EXPECT_EQ(MisspeltWords(speller, "<p>das Haus</p>", {"en_US", "de"}),
              (std::vector<std::string>{"das", "Haus"}));
    // Suggest asks a named dictionary for replacements; the test only needs "world" among those
    // offered for "wurld".
    const std::vector<std::string> suggestions = speller.Suggest("en_US", "wurld");
    EXPECT_NE(std::find(suggestions.begin(), suggestions.end(), "world"), suggestions.end());
}

TEST(SpellingTest, AddedWordsAreKeptAcrossStartsAndIgnoredOnesAreNot) {
    TTestDir dir;
    const std::string words = dir.Path("profile/Dictionary.txt");
    {
        // AddUserWord writes the word file at once, as the later check without closing the speller
        // shows, while Ignore lasts only for that speller.
        TSpeller speller("/usr/share/hunspell/", words);
        EXPECT_FALSE(speller.Check("en_US", "Quorvel"));
        speller.AddUserWord("Quorvel");
        speller.Ignore("Zyxx");
        EXPECT_TRUE(speller.Check("en_US", "Quorvel"));
        EXPECT_TRUE(speller.Check("en_US", "Zyxx"));
    }
    // Once the first speller is gone the file holds only the added word; the ignored one was never
    // written.
    EXPECT_EQ(ReadBytes(words), "Quorvel\n");
    TSpeller again("/usr/share/hunspell/", words);
    EXPECT_TRUE(again.Check("en_US", "Quorvel"));
    EXPECT_FALSE(again.Check("en_US", "Zyxx"));
    again.AddUserWord("Brio");
    // The file is rewritten one word per line in sorted order, so Brio comes before Quorvel.
    EXPECT_EQ(ReadBytes(words), "Brio\nQuorvel\n");
}

class PageChecksCommandTest : public PublisherFixture {};

// style.css is listed but not counted among the pages, so only HTML files are validated, and
// findings name files relative to SourceRoot.
TEST_F(PageChecksCommandTest, ValidateListsFindingsAndFailsOnErrors) {
    const std::string good = Dir.Write("src/good.html", "<p>Fine #SIGN#</p>\n<img src=\"a.png\">\n");
    const std::string bad = Dir.Write("src/sub/bad.html", std::string(kPage) + "<bogus>x</bogus>" + kEnd);
    WriteProject({good, Dir.Write("src/style.css", "p {"), bad}, "[Publishing]\nSourceRoot=" + Src + "\n");

    const TCommandRun run = RunCommand({"--validate", Project});
    // A single error makes the exit status 1; findings print in file order, followed by one
    // closing count line.
    EXPECT_EQ(run.Status, 1) << run.Err;
    EXPECT_EQ(run.Out, "good.html, line 2, column 1 - Warning: <img> lacks \"alt\" attribute\n"
                       "sub/bad.html, line 3, column 1 - Error: <bogus> is not recognized!\n"
                       "sub/bad.html, line 3, column 1 - Warning: discarding unexpected <bogus>\n"
                       "sub/bad.html, line 3, column 9 - Warning: discarding unexpected </bogus>\n"
                       "Validated 2 pages: 1 error, 3 warnings\n");
    EXPECT_EQ(run.Err, "");

    // Warnings alone pass.
    WriteProject({good}, "[Publishing]\nSourceRoot=" + Src + "\n");
    const TCommandRun warnings = RunCommand({"--validate", Project});
    EXPECT_EQ(warnings.Status, 0);
    EXPECT_TRUE(warnings.Out.ends_with("Validated 1 page: 0 errors, 1 warning\n")) << warnings.Out;

    const TCommandRun mixed = RunCommand({"--validate", "--dest", Out, Project});
    // Giving --dest together with --validate is refused as a usage error with status 2.
    EXPECT_EQ(mixed.Status, 2);
    EXPECT_NE(mixed.Err.find("publish nothing"), std::string::npos);
}

TEST_F(PageChecksCommandTest, CheckSpellingListsMisspeltWordsByPageAndLine) {
    // en.html declares lang="en", so "speling" on its third line is flagged, while "mistaek"
    // inside <code> and the #TAGG# placeholder are not.
    const std::string en = Dir.Write("src/en.html", "<html lang=\"en\"><body>\n<p>A fine page</p>\n"
                                                    "<p>with a speling <code>mistaek</code> #TAGG#</p>\n");
    // de.html has no lang, so the project's Language=de picks the German dictionary and its words
    // pass.
    const std::string de = Dir.Write("src/de.html", "<p>Ein Haus\n\nund ein Hund</p>\n");
    WriteProject({en, de}, "[Options]\nLanguage=de\n[Publishing]\nSourceRoot=" + Src + "\n");
    const TCommandRun run = RunCommand({"--check-spelling", Project});
    EXPECT_EQ(run.Status, 1) << run.Err;
    EXPECT_EQ(run.Out, "en.html, line 3 - Misspelt: speling\n"
                       "Checked the spelling of 2 pages: 1 misspelt word\n");

    WriteProject({de}, "[Options]\nLanguage=de\n[Publishing]\nSourceRoot=" + Src + "\n");
    // With both options the validation summary prints before the spelling summary, and a clean
    // result exits with 0.
    const TCommandRun clean = RunCommand({"--check-spelling", "--validate", Project});
    EXPECT_EQ(clean.Status, 0) << clean.Out;
    EXPECT_EQ(clean.Out,
              "Validated 1 page: 0 errors, 0 warnings\nChecked the spelling of 1 page: 0 misspelt words\n");
}

} // namespace
