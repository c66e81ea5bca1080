/*
 * Checks whole publishing runs on a temporary source and output folder. Pages get their #TAG#
 * placeholders replaced and their line ends turned into CRLF, other files are copied byte for
 * byte. The log, the progress events, the project saves and the [Publishing] statistics in the
 * project file are compared with exact expectations. Further tests cover root matching, the
 * BrioTag, Overwrite and DuplicateDirs options, the order of save and statistics, an empty list,
 * unknown placeholder warnings and dry runs.
 */
#include "PublisherFixture.h"
#include "storage/uBigIni.h"
#include "storage/uDateTexts.h"
#include "storage/uSysHelpers.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>

namespace {

// The rule line that frames the header and the closing lines of each run's log.
const std::string kRule(38, '-');
// The length is given because the bytes hold a zero, where the text would otherwise stop.
const std::string kBinary("\x89PNG\r\n\x1a\n\0\x01\xff\r\rdata\n", 19);
// A fixed UTC time with milliseconds, so a copy that keeps the modification time can be compared
// exactly.
const QDateTime kOldTime(QDate(2001, 2, 3), QTime(4, 5, 6, 789), Qt::UTC);

QDateTime ModifiedAt(const std::string& path) {
    return QFileInfo(QString::fromStdString(path)).lastModified().toUTC();
}

void SetModified(const std::string& path, const QDateTime& time) {
    QFile file(QString::fromStdString(path));
    ASSERT_TRUE(file.open(QIODevice::ReadWrite) && file.setFileTime(time, QFileDevice::FileModificationTime));
}

using PublisherTest = PublisherFixture;

TEST_F(PublisherTest, PublishesTextFilesWithTagsAndCopiesTheRest) {
    const std::string index = Dir.Write("src/index.html", "<h1>#PROJNAME#</h1>\n<p>#SIGN#</p>");
    const std::string script = Dir.Write("src/pages/a.js", "x = '#projname#';\r");
    const std::string logo = Dir.Write("src/img/logo.png", kBinary);
    const std::string notes = Dir.Write("src/notes.txt", "#PROJNAME#\n");
    SetModified(logo, kOldTime);
    // The missing gone.html and the empty entry write no log line but still count as processed.
    WriteProject({index, script, logo, notes, Src + "gone.html", ""});

    const TPublishResult result = Publish(Dir.Path("src"), Out); // a trailing separator is added

    // The tag text of SIGN ends with a line break, and each line, the last one included, ends in
    // CRLF.
    EXPECT_EQ(ReadBytes(Out + "index.html"), "<h1>Demo</h1>\r\n<p>Ann\r\n</p>\r\n");
    // Placeholders match in any letter case, and a lone CR becomes CRLF.
    EXPECT_EQ(ReadBytes(Out + "pages/a.js"), "x = 'Demo';\r\n");
    EXPECT_EQ(ReadBytes(Out + "img/logo.png"), kBinary);
    EXPECT_EQ(ModifiedAt(Out + "img/logo.png"), kOldTime);
    EXPECT_EQ(ReadBytes(Out + "notes.txt"), "#PROJNAME#\n"); // .TXT is neither HTML nor script

    // 14 lines: 7 header lines, 4 entry lines, then the rule, the end line and the count.
    ASSERT_EQ(Log.size(), 14u);
    EXPECT_TRUE(Log[0].starts_with("Publishing begins @ " + ShortDateText())) << Log[0];
    EXPECT_EQ(TLines(Log.begin() + 1, Log.begin() + 7),
              (TLines{kRule, "Source Directory = " + Src, "Destination Directory = " + Out,
                      "Project Filename = " + Project, "Publishing Editor = " + GetCurrentUser(), kRule}));
    EXPECT_EQ(TLines(Log.begin() + 7, Log.begin() + 12),
              (TLines{Out + "index.html - Created in Output", Out + "pages/a.js - Created in Output",
                      Out + "img/logo.png - Copied to Output", Out + "notes.txt - Copied to Output", kRule}));
    EXPECT_TRUE(Log[12].starts_with("Publishing ends @ " + ShortDateText())) << Log[12];
    EXPECT_EQ(Log[13], "6 - Files Processed"); // missing and empty entries count too

    // Six list entries give six progress calls, positions 0 to 5 against a maximum of 5.
    EXPECT_EQ(Progress, (std::vector<std::pair<int, int>>{{0, 5}, {1, 5}, {2, 5}, {3, 5}, {4, 5}, {5, 5}}));
    EXPECT_EQ(Saves, 1);
    EXPECT_EQ(result.FilesProcessed, 6);
    EXPECT_EQ(result.Failed, 0);
    EXPECT_EQ(ProjectValue("Publishing", "PublishedCount"), "1");
    EXPECT_EQ(ProjectValue("Publishing", "LastPublishedCount"), "6");
    EXPECT_EQ(ProjectValue("Publishing", "LastPublishedDate"), ShortDateText());
    EXPECT_EQ(ProjectValue("Publishing", "LastPublishedBy"), GetCurrentUser());
    EXPECT_NE(ProjectValue("Publishing", "LastPublishedTime"), "<missing>");
}

TEST_F(PublisherTest, SourceRootIsMatchedInAnyLetterCaseAfterResolvingDots) {
    const std::string page = Dir.Write("src/pages/a.html", "a");
    WriteProject({page});
    // Both spellings resolve to the src folder and differ only in case, dots and the trailing
    // separator.
    for (const std::string& root : {Dir.Path("SRC"), Dir.Path("src/../Src/./")}) {
        Log.clear();
        Publish(root, Out);
        EXPECT_EQ(Body().front(), Out + "pages/a.html - Created in Output") << root;
    }
}

TEST_F(PublisherTest, WithoutBrioTagTextFilesAreOnlyRewrittenWithCrLf) {
    const std::string page = Dir.Write("src/a.html", "#PROJNAME#\n#NOSUCH#\n\n");
    // SaveOnPublish=0 also means the project is not saved, so Saves stays 0.
    WriteProject({page}, "[Options]\nBrioTag=0\nSaveOnPublish=0\n");
    Publish();
    EXPECT_EQ(ReadBytes(Out + "a.html"), "#PROJNAME#\r\n#NOSUCH#\r\n\r\n");
    EXPECT_TRUE(Warnings.empty());
    EXPECT_EQ(Saves, 0);
}

TEST_F(PublisherTest, WithoutOverwriteExistingOutputIsKept) {
    const std::string old = Dir.Write("src/old.html", "new text");
    const std::string image = Dir.Write("src/old.png", "new bytes");
    const std::string fresh = Dir.Write("src/fresh.html", "fresh");
    Dir.Write("out/old.html", "old text");
    Dir.Write("out/old.png", "old bytes");
    // With Overwrite=0 an existing output file of either kind is skipped, and only fresh.html is
    // written.
    WriteProject({old, image, fresh}, "[Publishing]\nOverwrite=0\n");

    const TPublishResult result = Publish();

    EXPECT_EQ(ReadBytes(Out + "old.html"), "old text");
    EXPECT_EQ(ReadBytes(Out + "old.png"), "old bytes");
    EXPECT_EQ(ReadBytes(Out + "fresh.html"), "fresh\r\n");
    EXPECT_EQ(BodyStart(3), (TLines{Out + "old.html - Exists in output skipping due to options",
                                    Out + "old.png - Exists in output skipping due to options",
                                    Out + "fresh.html - Created in Output"}));
    EXPECT_EQ(result.SkippedByOptions, 2);
}

TEST_F(PublisherTest, WithoutDuplicateDirsMissingFoldersFailAndTheRunGoesOn) {
    const std::string deepPage = Dir.Write("src/deep/a.html", "a");
    const std::string deepImage = Dir.Write("src/deep/b.png", "b");
    const std::string top = Dir.Write("src/top.html", "top");
    // Writing out/keep makes the output root exist while out/deep does not; with DuplicateDirs=0
    // only the two deep entries fail.
    Dir.Write("out/keep", "");
    WriteProject({deepPage, deepImage, top}, "[Publishing]\nDuplicateDirs=0\n");

    const TPublishResult result = Publish();

    EXPECT_EQ(BodyStart(3), (TLines{Out + "deep/a.html - Not Created in Output due to error",
                                    Out + "deep/b.png - Not copied to Output due to error",
                                    Out + "top.html - Created in Output"}));
    EXPECT_EQ(result.Failed, 2);
    EXPECT_EQ(Body().back(), "3 - Files Processed");
    EXPECT_EQ(ProjectValue("Publishing", "PublishedCount"), "1");
}

// The options and the file list are those before the project save; the statistics are
// written into the file as the save left it.
TEST_F(PublisherTest, RunReadsTheFileBeforeTheSaveAndWritesStatisticsAfterIt) {
    const std::string a = Dir.Write("src/a.html", "a");
    // Starting at 4, one run brings PublishedCount to 5.
    WriteProject({a}, "[Publishing]\nPublishedCount=4\n");
    TPublishSettings settings{Project, Src, Out, Settings, false, false};
    TPublishEvents events;
    events.Log = [this](const std::string& line) { Log.push_back(line); };
    // The save rewrites the file list, but the run publishes the one file it read before, and
    // LastPublishedCount stays 1.
    events.SaveProject = [this] {
        TBigIniFile ini(Project);
        ini.WriteString("Header", "Modified", "saved");
        ini.WriteList("Files", {Src + "b.html", Src + "c.html"});
        ini.WriteString("Options", "BrioTag", "0");
    };
    TPublisher(settings, events).Run();

    EXPECT_EQ(ReadBytes(Out + "a.html"), "a\r\n");
    EXPECT_EQ(Log.back(), "1 - Files Processed");
    EXPECT_EQ(ProjectValue("Header", "Modified"), "saved");
    EXPECT_EQ(ProjectValue("Publishing", "PublishedCount"), "5");
    EXPECT_EQ(ProjectValue("Publishing", "LastPublishedCount"), "1");
    EXPECT_EQ(ProjectValue("Files", "Count"), "2");
}

TEST_F(PublisherTest, EmptyFileListStillCountsARun) {
    WriteProject({});
    Publish();
    Publish();
    // Each run writes 10 lines (7 header, rule, end, count), so Log[9] ends the first run and
    // Log[10] starts the second.
    ASSERT_EQ(Log.size(), 20u); // two runs of header and closing lines, one after the other
    EXPECT_EQ(Log[9], "0 - Files Processed");
    EXPECT_TRUE(Log[10].starts_with("Publishing begins @ "));
    EXPECT_EQ(ProjectValue("Publishing", "PublishedCount"), "2");
    EXPECT_EQ(ProjectValue("Publishing", "LastPublishedCount"), "0");
    EXPECT_TRUE(Progress.empty());
}

TEST_F(PublisherTest, UnknownPlaceholdersAreReportedOncePerFile) {
    // The expected output shows "50##" coming out as "50#". The name with a space is not taken as
    // a placeholder. #fotER# is left unreplaced but not reported again after #FOTER#.
    const std::string typo = Dir.Write("src/typo.html", "#FOTER# #SIGN# #fotER# #a b# 50## #X_1#");
    const std::string clean = Dir.Write("src/clean.html", "#PROJNAME# #SIGN#");
    const std::string copied = Dir.Write("src/raw.css", "#NOPE#");
    WriteProject({typo, clean, copied});
    Publish();
    // The .css file is copied, not scanned, so #NOPE# raises no warning.
    EXPECT_EQ(Warnings, (TLines{typo + " - Unknown placeholders: #FOTER#, #X_1#"}));
    EXPECT_EQ(ReadBytes(Out + "typo.html"), "#FOTER# Ann\r\n #fotER# #a b# 50# #X_1#\r\n");
}

TEST_F(PublisherTest, DryRunReportsAndWritesNothing) {
    const std::string page = Dir.Write("src/a.html", "#TYPO#");
    const std::string image = Dir.Write("src/b.png", "b");
    const std::string kept = Dir.Write("src/c.html", "c");
    const std::string outside = Dir.Write("elsewhere/d.html", "d");
    Dir.Write("out/c.html", "old");
    // The entries cover each case a dry run reports: a page, a copy, an existing file kept by
    // Overwrite=0, a path outside the root, and a missing file.
    WriteProject({page, image, kept, outside, Src + "gone.html"}, "[Publishing]\nOverwrite=0\n");
    const std::string projectBefore = ReadBytes(Project);

    const TPublishResult result = Publish(true);

    EXPECT_EQ(
        BodyStart(5),
        (TLines{Out + "a.html - Would be created in Output", Out + "b.png - Would be copied to Output",
                Out + "c.html - Exists in output skipping due to options",
                outside + " - Outside the Source Root, skipped", Src + "gone.html - Missing, skipped"}));
    EXPECT_EQ(Warnings, (TLines{page + " - Unknown placeholders: #TYPO#"}));
    EXPECT_FALSE(FileExists(Out + "a.html"));
    EXPECT_FALSE(FileExists(Out + "b.png"));
    EXPECT_EQ(ReadBytes(Out + "c.html"), "old");
    EXPECT_EQ(ReadBytes(Project), projectBefore);
    EXPECT_EQ(Saves, 0);
    // Each of the five entries lands in exactly one counter.
    EXPECT_EQ(result.Created + result.Copied + result.SkippedByOptions + result.Outside + result.Missing, 5);
}

} // namespace
