/*
 * Tests the publish command's --check-links option on a small site whose pages are checked after
 * placeholders are replaced. A local RunCommand runs the command in process and splits stdout into
 * lines, and the fixture's Run appends the settings and project arguments. Expected line counts
 * are written as sums of the parts of the log.
 */
#include "PublisherFixture.h"
#include "publish/core/uPublishCommand.h"

#include <QFile>
#include <sstream>

namespace {

struct TCommandRun {
    int Status;
    TLines Out;
    std::string Err;
};

// Splitting the output at newlines lets the tests index single log lines.
TCommandRun RunCommand(const TLines& arguments) {
    std::ostringstream out, err;
    const int status = RunPublishCommand(arguments, out, err, false);
    TLines lines;
    std::istringstream stream(out.str());
    for (std::string line; std::getline(stream, line);)
        lines.push_back(line);
    return {status, lines, err.str()};
}

// Pages whose links are checked as published: placeholders replaced, CR LF line ends.
class PublishLinksTest : public PublisherFixture {
protected:
    void WriteSite(const std::string& index, const std::string& about) {
        WriteProject({Dir.Write("src/index.html", index), Dir.Write("src/about.html", about),
                      Dir.Write("src/img/logo.png", "png")},
                     "[Publishing]\nSourceRoot=" + Src + "\nDestRoot=" + Out + "\n");
    }
    // The config option and project go after whatever options the test passes, keeping the project
    // last.
    TCommandRun Run(TLines options) {
        options.insert(options.end(), {"--config", Settings, Project});
        return RunCommand(options);
    }
};

} // namespace

TEST_F(PublishLinksTest, BrokenLinksAreLoggedWithPageAndLineCountedAndExitWithOne) {
    WriteSite(
        "<a href=\"about.html\">\n<img src=\"img/Logo.png\">\n<a href=\"#PROJNAME#.html\">\n",
        "<p>\n<a href=\"index.html\"><a href=\"https://example.com/gone.html\">\n<a href=\"gone.html\">");

    const TCommandRun run = Run({"--check-links"});
    EXPECT_EQ(run.Status, 1) << run.Err;
    // Seven opening lines, three file lines and three closing lines make a plain run's thirteen;
    // checking adds the three broken links and one count line.
    ASSERT_EQ(run.Out.size(), 7u + 3 + 3 + 4) << testing::PrintToString(run.Out);
    // #PROJNAME# is replaced before checking, so the link shows as Demo.html; Logo.png differs
    // from logo.png only in letter case, and the external https link is not reported.
    EXPECT_EQ(
        TLines(run.Out.begin() + 10, run.Out.begin() + 13),
        (TLines{Out + "index.html, line 2 - Broken link: img/Logo.png names img/logo.png only in another "
                      "letter case",
                Out + "index.html, line 3 - Broken link: Demo.html",
                Out + "about.html, line 3 - Broken link: gone.html"}));
    EXPECT_EQ(run.Out[15], "3 - Files Processed");
    EXPECT_EQ(run.Out[16], "3 - Broken Links");

    // Quiet keeps the broken links and the closing lines.
    const TCommandRun quiet = Run({"--check-links", "--quiet"});
    EXPECT_EQ(quiet.Status, 1);
    // Quiet output is the three broken links plus four closing lines.
    ASSERT_EQ(quiet.Out.size(), 3u + 4) << testing::PrintToString(quiet.Out);
    EXPECT_EQ(quiet.Out[2], Out + "about.html, line 3 - Broken link: gone.html");
    EXPECT_EQ(quiet.Out.back(), "3 - Broken Links");

    // Without the option nothing is checked, and the run succeeds.
    const TCommandRun unchecked = Run({});
    EXPECT_EQ(unchecked.Status, 0) << run.Err;
    EXPECT_EQ(unchecked.Out.size(), 7u + 3 + 3);
    EXPECT_EQ(unchecked.Out.back(), "3 - Files Processed");
}

TEST_F(PublishLinksTest, ASiteWithoutBrokenLinksExitsWithZeroAndADryRunChecksNothing) {
    WriteSite("<a href=\"about.html\"><img src=\"img/logo.png\">",
              "<a href=\"./\"><a href=\"/index.html#top\">");
    // A dry run writes no pages, so no check runs and the last line is the file count.
    const TCommandRun dryRun = Run({"--check-links", "--dry-run"});
    EXPECT_EQ(dryRun.Status, 0) << dryRun.Err;
    EXPECT_EQ(dryRun.Out.back(), "3 - Files Processed");

    // "./" and "/index.html#top" both count as reaching existing files.
    const TCommandRun run = Run({"--check-links"});
    EXPECT_EQ(run.Status, 0) << run.Err;
    EXPECT_EQ(run.Out.back(), "0 - Broken Links");
}

TEST_F(PublishLinksTest, PagesOfTheListAreCheckedAgainstEveryFileOfTheDestinationRoot) {
    // A file put there by hand is part of the site; a page not in the list is not checked.
    Dir.Write("out/by-hand.pdf", "pdf");
    Dir.Write("out/stray.html", "<a href=\"nowhere.html\">");
    WriteSite("<a href=\"by-hand.pdf\">", "<a href=\"index.html\">");

    const TCommandRun run = Run({"--check-links"});
    EXPECT_EQ(run.Status, 0) << testing::PrintToString(run.Out);
    EXPECT_EQ(run.Out.back(), "0 - Broken Links");
}
