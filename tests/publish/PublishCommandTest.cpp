/*
 * Runs the publish command in process through RunCommand and checks its exit statuses, the log it
 * prints, the warnings on stderr and the files and project values it leaves. Status 2 marks usage
 * errors and a missing project or Destination Root. Status 1 marks a file that failed or would
 * leave the Destination Root, 3 marks files published with the statistics unsaved, and 0 marks
 * success. The last test starts the built program as a separate process on the repository's
 * example site.
 */
#include "CommandRun.h"
#include "PublisherFixture.h"
#include "publish/core/uPublishCommand.h"
#include "storage/uBigIni.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <sstream>

namespace {

// Splits the text at newlines; a final newline adds no empty line, so counts match the lines
// printed.
TLines OutputLines(const std::string& text) {
    TLines lines;
    std::istringstream stream(text);
    for (std::string line; std::getline(stream, line);)
        lines.push_back(line);
    return lines;
}

class PublishCommandTest : public PublisherFixture {
protected:
    // The project names its Destination Root unless told otherwise.
    void WriteSite(const std::string& publishing = "") {
        // a.html holds two placeholders that the fixture's project fills and one, #TYPO#, that it
        // does not; b.png is copied as is. The extra text lands after DestRoot, so it can add keys
        // to [Publishing] or open new sections.
        WriteProject({Dir.Write("src/a.html", "#PROJNAME# #SIGN# #TYPO#"), Dir.Write("src/b.png", "png")},
                     "[Publishing]\nSourceRoot=" + Src + "\nDestRoot=" + Out + "\n" + publishing);
    }
};

TEST_F(PublishCommandTest, UsageErrorsExitWithTwo) {
    // The cases are no arguments, an unknown option, --dest without a value and with an empty one,
    // two project files, and a value given to the --quiet flag.
    const TLines cases[] = {{}, {"--bogus", "p"}, {"--dest"}, {"--dest", ""}, {"a", "b"}, {"--quiet=1", "p"}};
    for (const TLines& arguments : cases) {
        const TCommandRun run = RunCommand(arguments);
        EXPECT_EQ(run.Status, 2) << run.Err;
        // Each usage error prints a hint to stderr and nothing to stdout.
        EXPECT_NE(run.Err.find("Try 'quorvel-publish --help'"), std::string::npos) << run.Err;
        EXPECT_EQ(run.Out, "");
    }
}

TEST_F(PublishCommandTest, HelpAndVersion) {
    const TCommandRun help = RunCommand({"--help"});
    EXPECT_EQ(help.Status, 0);
    EXPECT_TRUE(help.Out.starts_with(
        "Usage: quorvel-publish [--source DIR] [--dest DIR] [--config FILE] "
        "[--dry-run] [--changed] [--quiet]\n"
        "                       [--check-links] [--upload | --upload-only] [--delete-remote] PROJECT\n"));
    const TCommandRun version = RunCommand({"--version"});
    EXPECT_EQ(version.Status, 0);
    // "quorvel-publish " is 16 characters long, so index 16 is the first character of the version,
    // which must be a digit.
    EXPECT_TRUE(version.Out.starts_with("quorvel-publish ") && isdigit(version.Out[16])) << version.Out;
}

TEST_F(PublishCommandTest, MissingProjectOrDestinationRootExitsWithTwo) {
    const TCommandRun missing = RunCommand({Dir.Path("none.Quorvel")});
    EXPECT_EQ(missing.Status, 2);
    EXPECT_NE(missing.Err.find("none.Quorvel: project file not found"), std::string::npos) << missing.Err;

    WriteProject({Dir.Write("src/a.html", "a")});
    const std::string before = ReadBytes(Project);
    // The project names no Destination Root and none is given, so the run stops with 2 before
    // writing anything, the project file included.
    const TCommandRun noDest = RunCommand({"--config", Settings, Project});
    EXPECT_EQ(noDest.Status, 2);
    EXPECT_NE(noDest.Err.find("No Destination Root!\nPlease enter"), std::string::npos) << noDest.Err;
    EXPECT_EQ(noDest.Out, "");
    EXPECT_EQ(ReadBytes(Project), before);
}

TEST_F(PublishCommandTest, PublishesWithTheProjectsRootsAndPrintsTheLog) {
    WriteSite();
    const TCommandRun run = RunCommand({"--config", Settings, Project});
    EXPECT_EQ(run.Status, 0) << run.Err;
    const TLines lines = OutputLines(run.Out);
    ASSERT_EQ(lines.size(), 12u) << run.Out;
    EXPECT_EQ(lines[2], "Source Directory = " + Src);
    EXPECT_EQ(lines[7], Out + "a.html - Created in Output");
    EXPECT_EQ(lines[11], "2 - Files Processed");
    // The known placeholders are replaced, #TYPO# is left in place, and lines end in CR LF; the
    // unknown placeholder is reported on stderr as a warning.
    EXPECT_EQ(ReadBytes(Out + "a.html"), "Demo Ann\r\n #TYPO#\r\n");
    EXPECT_EQ(run.Err, "quorvel-publish: warning: " + Src + "a.html - Unknown placeholders: #TYPO#\n");
    // A real run records its statistics in the project file.
    EXPECT_EQ(ProjectValue("Publishing", "PublishedCount"), "1");
}

TEST_F(PublishCommandTest, RootsGivenAsOptionsAreUsedButNotStored) {
    // No roots in the project: the Source Root defaults to the project file's folder.
    Project = Dir.Path("src/site.Quorvel");
    WriteProject({Dir.Write("src/a.html", "a")});
    Dir.Write("src/site.Quorvel", ReadBytes(Dir.Path("site.Quorvel")));
    const TCommandRun run = RunCommand({"--dest=" + Dir.Path("elsewhere"), "--config", Settings, Project});
    EXPECT_EQ(run.Status, 0) << run.Err;
    EXPECT_EQ(ReadBytes(Dir.Path("elsewhere/a.html")), "a\r\n");
    // Roots given as options serve this run only: the project still has no roots, yet it gets its
    // PublishedCount.
    EXPECT_EQ(ProjectValue("Publishing", "DestRoot"), "<missing>");
    EXPECT_EQ(ProjectValue("Publishing", "SourceRoot"), "<missing>");
    EXPECT_EQ(ProjectValue("Publishing", "PublishedCount"), "1");
}

TEST_F(PublishCommandTest, AFailedFileExitsWithOneAndQuietKeepsFailuresAndClosingLines) {
    // The test expects deep/a.html to fail under DuplicateDirs=0 while b.html is written; out/keep
    // makes sure the Destination Root itself exists.
    WriteProject({Dir.Write("src/deep/a.html", "a"), Dir.Write("src/b.html", "b")},
                 "[Publishing]\nDuplicateDirs=0\nSourceRoot=" + Src + "\nDestRoot=" + Out + "\n");
    Dir.Write("out/keep", "");
    const TCommandRun run = RunCommand({"--quiet", "--config", Settings, Project});
    EXPECT_EQ(run.Status, 1);
    const TLines lines = OutputLines(run.Out);
    // --quiet keeps only the failure line, the 38-dash separator, the end line and the count.
    ASSERT_EQ(lines.size(), 4u) << run.Out;
    EXPECT_EQ(lines[0], Out + "deep/a.html - Not Created in Output due to error");
    EXPECT_EQ(lines[1], std::string(38, '-'));
    EXPECT_TRUE(lines[2].starts_with("Publishing ends @ "));
    EXPECT_EQ(lines[3], "2 - Files Processed");
    EXPECT_EQ(run.Err, "");
}

TEST_F(PublishCommandTest, DryRunWritesNothingAtAll) {
    WriteSite();
    const std::string before = ReadBytes(Project);
    const TCommandRun run = RunCommand({"--dry-run", "--config", Settings, Project});
    EXPECT_EQ(run.Status, 0) << run.Err;
    EXPECT_NE(run.Out.find(Out + "a.html - Would be created in Output\n"), std::string::npos) << run.Out;
    EXPECT_NE(run.Out.find(Out + "b.png - Would be copied to Output\n"), std::string::npos) << run.Out;
    // A dry run reports what would be created or copied but makes no Destination Root and leaves
    // the project's bytes unchanged.
    EXPECT_FALSE(QFile::exists(QString::fromStdString(Out)));
    EXPECT_EQ(ReadBytes(Project), before);
}

TEST_F(PublishCommandTest, ChangedMakesOnlyWhatChangedAndQuietCountsTheUnchanged) {
    WriteSite();
    // The plain run records what it published, which --changed then compares against.
    EXPECT_EQ(RunCommand({"--config", Settings, Project}).Status, 0); // a plain run keeps the record
    Dir.Write("src/b.png", "new png");
    const TCommandRun run = RunCommand({"--changed", "--config", Settings, Project});
    EXPECT_EQ(run.Status, 0) << run.Err;
    const TLines lines = OutputLines(run.Out);
    // Only b.png changed, so a.html is skipped and the log gains a thirteenth line counting one
    // unchanged file.
    ASSERT_EQ(lines.size(), 13u) << run.Out;
    EXPECT_EQ(lines[7], Out + "a.html - Unchanged, skipped");
    EXPECT_EQ(lines[8], Out + "b.png - Copied to Output");
    EXPECT_EQ(lines[12], "1 - Files Unchanged");
    EXPECT_EQ(ReadBytes(Out + "b.png"), "new png");

    const TCommandRun quiet = RunCommand({"--changed", "--quiet", "--config", Settings, Project});
    EXPECT_EQ(quiet.Status, 0) << quiet.Err;
    const TLines closing = OutputLines(quiet.Out);
    // Nothing changed since the previous run, so both files count as unchanged.
    ASSERT_EQ(closing.size(), 4u) << quiet.Out;
    EXPECT_EQ(closing[2], "2 - Files Processed");
    EXPECT_EQ(closing[3], "2 - Files Unchanged");
}

TEST_F(PublishCommandTest, AnOutputLeavingTheDestinationRootExitsWithOne) {
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(Dir.Path("elsewhere"))));
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(Out)));
    ASSERT_TRUE(
        QFile::link(QString::fromStdString(Dir.Path("elsewhere")), QString::fromStdString(Out + "away")));
    WriteProject({Dir.Write("src/away/a.html", "a"), Dir.Write("src/b.html", "b")},
                 "[Publishing]\nSourceRoot=" + Src + "\nDestRoot=" + Out + "\n");
    const TCommandRun run = RunCommand({"--quiet", "--config", Settings, Project});
    EXPECT_EQ(run.Status, 1);
    // That file is refused and counted as a failure, giving status 1, while b.html is still
    // published.
    EXPECT_EQ(OutputLines(run.Out).front(), Out + "away/a.html - Outside the Destination Root, not written");
    EXPECT_FALSE(FileExists(Dir.Path("elsewhere/a.html")));
    EXPECT_EQ(ReadBytes(Out + "b.html"), "b\r\n");
}

#ifdef __linux__
// Every file is published, the statistics are not: one message, and a status of its own.
TEST_F(PublishCommandTest, StatisticsNotWrittenExitWithThree) {
    // Forty keys of over 200 bytes each push the project file past 8000 bytes, about twice the
    // 4000-byte limit, so saving the statistics fails while the small outputs are written.
    std::string notes = "[Notes]\n";
    for (int i = 0; i < 40; ++i)
        notes += "Key" + std::to_string(i) + "=" + std::string(200, 'n') + "\n";
    WriteSite(notes);
    TCommandRun run;
    {
        // The limit is scoped to the run and ends with the block, before the outputs are read
        // back.
        const TFileSizeLimit limit(4000);
        run = RunCommand({"--quiet", "--config", Settings, Project});
    }
    EXPECT_EQ(run.Status, 3);
    const TLines lines = OutputLines(run.Out);
    ASSERT_EQ(lines.size(), 4u) << run.Out;
    EXPECT_EQ(lines[2], "2 - Files Processed");
    EXPECT_TRUE(lines[3].starts_with("Files published; statistics not written to the project file: "))
        << lines[3];
    EXPECT_EQ(ReadBytes(Out + "b.png"), "png");
    // The failure is reported once on stderr, in addition to the log line on stdout.
    EXPECT_EQ(OutputLines(run.Err).size(), 1u) << run.Err;
    EXPECT_TRUE(
        run.Err.starts_with("quorvel-publish: every file was published; the statistics were not written: "))
        << run.Err;
}
#endif

// The built program publishes the example site of the repository.
TEST(PublishProgramTest, PublishesTheExampleSite) {
    TTestDir dir;
    const QString project = QString::fromStdString(dir.Path("site.Quorvel"));
    // The two macros are joined to other literals by adjacency, so they must expand to string
    // literals.
    ASSERT_TRUE(QFile::copy(QUORVEL_EXAMPLE_DIR "/site.Quorvel", project));
    QProcess program;
    program.start(QUORVEL_PUBLISH_PROGRAM, {"--quiet", "--dest", QString::fromStdString(dir.Path("public")),
                                            "--config", QUORVEL_EXAMPLE_DIR "/Quorvel.cfg", project});
    // Each run gets up to 60 seconds before the test gives up.
    ASSERT_TRUE(program.waitForFinished(60000));
    EXPECT_EQ(program.exitCode(), 0) << program.readAllStandardError().toStdString();
    EXPECT_TRUE(program.readAllStandardOutput().endsWith(" - Files Processed\n"));
    const std::string index = ReadBytes(dir.Path("public/index.html"));
    EXPECT_NE(index.find("<title>Example Site - Home</title>\r\n"), std::string::npos) << index;
    // No '#' left in index.html shows that every placeholder in it was replaced.
    EXPECT_EQ(index.find('#'), std::string::npos) << index;
    EXPECT_TRUE(FileExists(dir.Path("public/images/logo.png")));

    // Every link of the example leads to a page or file of it.
    program.start(QUORVEL_PUBLISH_PROGRAM,
                  {"--quiet", "--check-links", "--dest", QString::fromStdString(dir.Path("public")),
                   "--config", QUORVEL_EXAMPLE_DIR "/Quorvel.cfg", project});
    ASSERT_TRUE(program.waitForFinished(60000));
    const QByteArray checked = program.readAllStandardOutput();
    EXPECT_EQ(program.exitCode(), 0) << checked.toStdString();
    // The link-check run ends with the broken-link count, which must be zero for the example site.
    EXPECT_TRUE(checked.endsWith("\n0 - Broken Links\n")) << checked.toStdString();

    // The built program also exits with 2 on a usage error.
    program.start(QUORVEL_PUBLISH_PROGRAM, {"--dest"});
    ASSERT_TRUE(program.waitForFinished(60000));
    EXPECT_EQ(program.exitCode(), 2);
}

} // namespace
