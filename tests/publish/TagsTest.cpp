/*
 * Tests TTagContext, which reads a project file and a settings file and replaces #NAME#
 * placeholders in lines with built-in values, project tags and global tags. The fixture writes
 * both files into a temporary folder and gives the context a clock that returns the fixture's Now.
 * Pass runs ReplaceTags a chosen number of times on a copy of the lines. The cases cover the order
 * of replacement within a pass, nesting across passes, files read fresh or frozen, agreement
 * between the text and line entry points, the token list, and the expansion limit that throws
 * ETagExpansionError.
 */
#include "publish/core/uTags.h"
#include "publish/core/uTextLines.h"
#include "storage/uDateTexts.h"
#include "storage/uFileIO.h"
#include "support/BuiltInTokens.h"
#include "support/TestFiles.h"

#include <QDateTime>
#include <QFile>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using TLines = std::vector<std::string>;

// FOOTER shares its name with a global tag and SIGNED holds the global placeholder #SIGN#. EMPTY
// lists no lines, and UNDEFINED is listed but has no Define section at all.
const char kProject[] = "[Header]\n"
                        "Name=Demo Site\n"
                        "Author=Ann\n"
                        "Email=ann@example.org\n"
                        "Created=2025-01-15\n"
                        "Modified=2025-02-01\n"
                        "TagLine=Small and quick\n"
                        "[Description]\n"
                        "Count=3\n1=Line one\n2=Line two\n3=Line three\n"
                        "[Publishing]\n"
                        "PublishedCount=7\n"
                        "LastPublishedCount=12\n"
                        "LastPublishedDate=2025-03-01\n"
                        "LastPublishedTime=10:11:12\n"
                        "LastPublishedBy=bob\n"
                        "[BrioTags]\n"
                        "Count=4\n1=FOOTER\n2=SIGNED\n3=EMPTY\n4=UNDEFINED\n"
                        "[FOOTER_Define]\nCount=1\n1=(c) site\n"
                        "[SIGNED_Define]\nCount=1\n1=by #SIGN#\n"
                        "[EMPTY_Define]\nCount=0\n";

// SIGN fills SIGNED's placeholder in the same pass. WHO holds a built-in token, so it needs a
// second pass. FOOTER is shadowed by the project tag of the same name.
const char kSettings[] = "[GlobalBrioTags]\n"
                         "Count=3\n1=SIGN\n2=WHO\n3=FOOTER\n"
                         "[SIGN_GlobalDefine]\nCount=1\n1=Ann B.\n"
                         "[WHO_GlobalDefine]\nCount=1\n1=#PROJNAME#\n"
                         "[FOOTER_GlobalDefine]\nCount=1\n1=global footer\n";

class TagsTest : public ::testing::Test {
protected:
    // Members are initialised in declaration order, so Dir exists before the files are written and
    // Now exists before the clock lambda reads it. The lambda captures this, so a test that
    // assigns Now changes what the context sees on its next call.
    TTestDir Dir;
    std::string Project = Dir.Write("site/site.Quorvel", kProject);
    std::string Settings = Dir.Write("Quorvel.cfg", kSettings);
    QDateTime Now = QDateTime::currentDateTime();
    TTagContext Tags{Project, Settings, [this] { return Now; }};

    // Takes the lines by value and returns the replaced copy, so each case starts from its own
    // input. With passes above 1, placeholders left by one pass are replaced in the next.
    TLines Pass(TLines lines, int passes = 1) {
        for (int i = 0; i < passes; ++i)
            Tags.ReplaceTags(lines);
        return lines;
    }
};

struct TReplaceCase {
    const char* Name;
    TLines Input;
    TLines Expected;
};

TEST_F(TagsTest, OnePassFollowsTheReplacementOrder) {
    // A replaced text that ends in CR LF splits the line, and a trailing break leaves a final
    // empty line. So SIGNED gives two empty lines: one from its own text and one from SIGN's. In
    // "50## ### ####" each "##" pair becomes one sign from left to right, so "###" keeps its third
    // sign and gives "##".
    const TReplaceCase cases[] = {
        {"tokens in any letter case",
         {"#projname# / #ProjName# / #PROJAUTHOR#"},
         {"Demo Site / Demo Site / Ann"}},
        {"stored header values",
         {"#PROJEMAIL# #PROJCREATED# #PROJMODIFIED# #PROJTAGLINE#"},
         {"ann@example.org 2025-01-15 2025-02-01 Small and quick"}},
        {"last run values",
         {"#PROJLASTPUBLISHEDDATE# #PROJLASTPUBLISHEDTIME# #PROJLASTPUBLISHEDBY#"},
         {"2025-03-01 10:11:12 bob"}},
        {"files of the last run, not the run counter", {"#PROJPUBLISHEDCOUNT#"}, {"12"}},
        {"a tag text ends in CR LF and splits the line", {"<p>#footer#</p>"}, {"<p>(c) site", "</p>"}},
        {"the description gives one line per entry",
         {"#PROJDESC#"},
         {"Line one", "Line two", "Line three", ""}},
        {"a project tag wins over a global one of the same name", {"#FOOTER#"}, {"(c) site", ""}},
        {"a global placeholder in a project tag completes in the same pass",
         {"#SIGNED#"},
         {"by Ann B.", "", ""}},
        {"a token in a global tag waits for the next pass", {"#WHO#"}, {"#PROJNAME#", ""}},
        {"an empty or undefined tag text is empty", {"a#EMPTY#b#undefined#c"}, {"abc"}},
        {"unknown placeholders stay", {"#NOSUCHTAG# #"}, {"#NOSUCHTAG# #"}},
        {"## is reduced without overlap", {"50## ### ####"}, {"50# ## ##"}},
        {"non-ASCII around placeholders", {"é#PROJNAME#ü #PROJNAMEé#"}, {"éDemo Siteü #PROJNAMEé#"}},
        // A dotless i upper-cases to I, so it matches as ReplaceText decides.
        {"letters whose upper case is ASCII", {"#projlastpubl\xC4\xB1shedby#"}, {"bob"}},
        {"lines without '#' keep their breaks", {"plain", "", "text"}, {"plain", "", "text"}},
    };
    // Every case uses the same context with one pass. The case name is streamed into the failure
    // message, so a mismatch names its case.
    for (const TReplaceCase& c : cases)
        EXPECT_EQ(Pass(c.Input), c.Expected) << c.Name;
}

// Each pass resolves one more level: "#WHO#" becomes "#PROJNAME#" and then "Demo Site", and "####"
// becomes "##" and then "#".
TEST_F(TagsTest, ThreePassesCompleteNestedTagsUpToTheirDepth) {
    EXPECT_EQ(Pass({"#WHO#"}, 2), (TLines{"Demo Site", ""}));
    EXPECT_EQ(Pass({"####"}, 2), (TLines{"#"}));
    EXPECT_EQ(Pass({"#####"}, 3), (TLines{"#"})); // 5, 3, 2, 1
}

TEST_F(TagsTest, PublishDateAndTimeComeFromTheClock) {
    // The expected text is built with the same date and time helpers from the value the clock
    // lambda returns, not written as a fixed string.
    Now = QDateTime(QDate(2024, 2, 29), QTime(23, 58, 7));
    EXPECT_EQ(Pass({"#PROJPUBLISHDATE#|#PROJPUBLISHTIME#"}),
              (TLines{ShortDateText(Now.date()) + "|" + LongTimeText(Now.time())}));
}

TEST_F(TagsTest, NoProjectOrNoLinesLeavesTheTextAsItIs) {
    TLines lines{"#PROJNAME# #SIGN# ##"};
    // With an empty project path, every placeholder stays as it was, including the global #SIGN#
    // and the "##" pair. An empty vector stays empty.
    TTagContext(std::string(), Settings).ReplaceTags(lines);
    EXPECT_EQ(lines, (TLines{"#PROJNAME# #SIGN# ##"}));
    EXPECT_TRUE(Pass({}).empty());
}

TEST_F(TagsTest, MissingFilesReadAsEmpty) {
    TLines lines{"[#PROJNAME#][#SIGN#]"};
    // A project path that names no file still replaces PROJNAME, with an empty value, but leaves
    // #SIGN# because the settings file is missing too. With only the settings path empty, the
    // project values come through. With both paths empty, TokenList holds the 13 built-in tokens
    // alone.
    TTagContext(Dir.Path("missing.Quorvel"), Dir.Path("missing.cfg")).ReplaceTags(lines);
    EXPECT_EQ(lines, (TLines{"[][#SIGN#]"}));
    TLines noSettings{"[#PROJNAME#][#SIGN#]"};
    TTagContext(Project, std::string()).ReplaceTags(noSettings);
    EXPECT_EQ(noSettings, (TLines{"[Demo Site][#SIGN#]"}));
    EXPECT_EQ(TTagContext(std::string(), std::string()).TokenList().size(), 13u);
}

// Sets the time through an open QFile. A failed open or set fails the test through ASSERT, which
// returns from this helper only.
void SetModified(const std::string& path, const QDateTime& time) {
    QFile file(QString::fromStdString(path));
    ASSERT_TRUE(file.open(QIODevice::ReadWrite) && file.setFileTime(time, QFileDevice::FileModificationTime));
}

// Each call sees the files as they are now, even when a change keeps the size, the
// modification time and the file itself, whether it comes at once or after a pause.
TEST_F(TagsTest, ChangesToTheFilesAreSeenAtOnce) {
    const QDateTime past = QDateTime::currentDateTime().addSecs(-3600);
    std::string project = kProject;
    std::string settings = kSettings;
    const auto rewrite = [&](const char* name, const char* sign, const QDateTime& modified) {
        // "Demo Site" and the names put in its place are 9 characters, and "Ann B." and its
        // replacements are 6, so each rewrite keeps both files at the same size. Both files then
        // get the same modification time, so neither size nor time marks the change.
        project.replace(project.find("Name=") + 5, 9, name);
        const std::string signAt = "[SIGN_GlobalDefine]\nCount=1\n1=";
        settings.replace(settings.find(signAt) + signAt.size(), 6, sign);
        Dir.Write("site/site.Quorvel", project); // in place: the same file, the same size
        Dir.Write("Quorvel.cfg", settings);
        SetModified(Project, modified);
        SetModified(Settings, modified);
    };
    rewrite("Demo Site", "Ann B.", past);
    EXPECT_EQ(Pass({"#PROJNAME#/#SIGN#"}), (TLines{"Demo Site/Ann B.", ""}));
    // Same path, same size and the same past timestamp as the first rewrite: only the bytes
    // differ, and the pass must still see them.
    rewrite("Demo Test", "Bea C.", past);
    EXPECT_EQ(Pass({"#PROJNAME#/#SIGN#"}), (TLines{"Demo Test/Bea C.", ""}));

    // Once the clock has moved on, the parse is reused until the next change, which by then
    // carries a later time.
    Now = Now.addSecs(10);
    // With the clock ten seconds on, the values stay. The next rewrite is dated one second after
    // the previous one, still an hour before Now, and its values appear at once.
    EXPECT_EQ(Pass({"#PROJNAME#/#SIGN#"}), (TLines{"Demo Test/Bea C.", ""}));
    rewrite("Demo Last", "Cid D.", past.addSecs(1));
    EXPECT_EQ(Pass({"#PROJNAME#/#SIGN#"}), (TLines{"Demo Last/Cid D.", ""}));
}

// A frozen context keeps the files as its first read found them: a run sees one version.
TEST_F(TagsTest, FrozenSourcesKeepTheirFirstParse) {
    // After FreezeSources, the first parse serves every later call. Rewriting the project and
    // emptying the settings changes nothing for this context, while a fresh context on the same
    // paths reads the new name.
    Tags.FreezeSources();
    EXPECT_EQ(Pass({"#PROJNAME#/#SIGN#"}), (TLines{"Demo Site/Ann B.", ""}));
    std::string project = kProject;
    project.replace(project.find("Demo Site"), 9, "Demo Test");
    Dir.Write("site/site.Quorvel", project);
    Dir.Write("Quorvel.cfg", "");
    EXPECT_EQ(Pass({"#PROJNAME#/#SIGN#"}), (TLines{"Demo Site/Ann B.", ""}));
    EXPECT_EQ(TTagContext(Project, Settings).PlaceholderValue("#PROJNAME#"), "Demo Test");
}

// The passes over a text give the bytes and the use that three passes over its lines give,
// whatever its line ends (lines may hold breaks of their own), however deep its tags, and
// whether a pass replaces anything.
TEST_F(TagsTest, PassesOverATextMatchPassesOverItsLines) {
    // The inputs cover no lines, a bare CR and LF inside one line, nested tags, runs of signs, a
    // multi-line built-in value, and an empty tag. Joining and splitting must therefore match
    // break for break.
    const TLines inputs[] = {
        {},
        {"plain", "text"},
        {"no hash, line breaks\rcr\nlf", ""},
        {"#WHO# and #SIGNED#"},
        {"#who#\nin a line", "lone\rCR #SIGN#"},
        {"## doubled ### and ####PROJNAME####", "######"},
        {"#UNKNOWN# stays, #FOOTER# goes", "#PROJDESC#"},
        {"#EMPTY#", "", "#PROJPUBLISHEDCOUNT#"},
    };
    for (const TLines& input : inputs) {
        SCOPED_TRACE(JoinLinesCrLf(input));
        TLines lines = input;
        TTagUse lineUse;
        // The explicit limit is the one TagExpansionLimit gives for the joined input's size.
        // lineUse is shared by all three passes, so it collects the placeholders met in any of
        // them.
        const size_t limit = TagExpansionLimit(JoinLinesCrLf(lines).size());
        for (int pass = 0; pass < 3; ++pass)
            Tags.ReplaceTags(lines, limit, &lineUse);

        TLines substituted = input;
        Tags.SubstituteTags(substituted);
        EXPECT_EQ(substituted, lines);

        // The single-text form of the input must give the same bytes as the joined line result,
        // the same used placeholders and the same unknown ones.
        std::string text = CrLfText(JoinLinesCrLf(input));
        TTagUse textUse;
        Tags.SubstituteTagsInText(text, &textUse);
        EXPECT_EQ(text, JoinLinesCrLf(lines));
        EXPECT_EQ(textUse.Placeholders, lineUse.Placeholders);
        EXPECT_EQ(Tags.UnknownPlaceholdersInText(text), Tags.UnknownPlaceholders(lines));
    }
}

// Project tags come in their stored order, then global tags, so FOOTER appears twice when both
// files define it. Without a project, only the built-in tokens and the global tags appear.
TEST_F(TagsTest, TokenListOffersTokensThenProjectThenGlobalTags) {
    const TLines builtIn(kBuiltInTokenList.begin(), kBuiltInTokenList.end());
    TLines withProject = builtIn;
    withProject.insert(withProject.end(),
                       {"#FOOTER#", "#SIGNED#", "#EMPTY#", "#UNDEFINED#", "#SIGN#", "#WHO#", "#FOOTER#"});
    EXPECT_EQ(Tags.TokenList(), withProject);

    TLines withoutProject = builtIn;
    withoutProject.insert(withoutProject.end(), {"#SIGN#", "#WHO#", "#FOOTER#"});
    EXPECT_EQ(TTagContext(std::string(), Settings).TokenList(), withoutProject);
}

TEST_F(TagsTest, TokenListUpperCasesStoredNames) {
    // The settings file is rewritten after the fixture's context was built, so a new context is
    // needed to read the lowercase stored name.
    Dir.Write("Quorvel.cfg", "[GlobalBrioTags]\nCount=1\n1=sign_off\n");
    EXPECT_EQ(TTagContext(std::string(), Settings).TokenList().back(), "#SIGN_OFF#");
}

// A tag listed 40 times whose text holds its own placeholder twice would double the text
// 40 times; the growth stops at the limit and the lines stay as they were.
TEST_F(TagsTest, RunawayExpansionStopsAtTheLimit) {
    std::string project = "[BrioTags]\nCount=40\n";
    for (int i = 1; i <= 40; ++i)
        project += std::to_string(i) + "=BOOM\n";
    project += "[BOOM_Define]\nCount=1\n1=#BOOM##BOOM#\n";
    TTagContext boom(Dir.Write("boom.Quorvel", project), Settings);

    TLines lines{"<p>#BOOM#</p>"};
    // ReplaceTags with an explicit 4096-byte limit and SubstituteTags with its own limit both
    // throw. Each time the vector still holds its input, so no partial result is written back.
    EXPECT_THROW(boom.ReplaceTags(lines, 4096), ETagExpansionError);
    EXPECT_EQ(lines, (TLines{"<p>#BOOM#</p>"}));
    EXPECT_THROW(boom.SubstituteTags(lines), ETagExpansionError);
    EXPECT_EQ(lines, (TLines{"<p>#BOOM#</p>"}));

    // Within the limit the passes run as before: a tag nested once grows a little.
    TLines nested{"#WHO#"};
    Tags.SubstituteTags(nested);
    EXPECT_EQ(nested, (TLines{"Demo Site", ""}));

    // For small inputs the limit has a floor of at least 1 MiB, so 10 bytes give the floor itself.
    // An input of floor bytes may grow to 64 times that size.
    const size_t floor = TagExpansionLimit(0);
    EXPECT_GE(floor, size_t(1) << 20);
    EXPECT_EQ(TagExpansionLimit(10), floor);
    EXPECT_EQ(TagExpansionLimit(floor), 64 * floor);
}

} // namespace
