#include "PublisherFixture.h"
#include "storage/uFileIO.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using PublisherMendsTest = PublisherFixture;

TEST_F(PublisherMendsTest, EntriesOutsideTheSourceRootAreSkippedAndUntouched) {
    const TLines outside{
        Dir.Write("src2/a.html", "sibling whose name starts like the root"),
        Dir.Write("other/b.html", "reached through .."),
        Dir.Write("copy" + Src + "c.html", "holds the root's text further in"),
    };
    const std::string inside = Dir.Write("src/in.html", "in");
    WriteProject({outside[0], Src + "../other/b.html", outside[2], inside});

    const TPublishResult result = Publish();

    EXPECT_EQ(BodyStart(4), (TLines{outside[0] + " - Outside the Source Root, skipped",
                                    Src + "../other/b.html - Outside the Source Root, skipped",
                                    outside[2] + " - Outside the Source Root, skipped",
                                    Out + "in.html - Created in Output"}));
    EXPECT_EQ(ReadBytes(outside[0]), "sibling whose name starts like the root");
    EXPECT_EQ(QDir(QString::fromStdString(Out)).entryList(QDir::NoDotAndDotDot | QDir::AllEntries),
              QStringList{"in.html"});
    EXPECT_EQ(result.Outside, 3);
    EXPECT_EQ(Body().back(), "4 - Files Processed");
    EXPECT_EQ(ProjectValue("Publishing", "LastPublishedCount"), "4");
}

TEST_F(PublisherMendsTest, AnEntryThatWouldBeItsOwnDestinationIsLeftAsItIs) {
    const std::string page = Dir.Write("src/a.html", "line\n");
    const std::string image = Dir.Write("src/b.png", "png");
    ASSERT_TRUE(
        QFile::link(QString::fromStdString(Dir.Path("src")), QString::fromStdString(Dir.Path("alias"))));
    WriteProject({page, image});

    for (const std::string& dest : {Src, Dir.Path("SRC/"), Dir.Path("alias/")}) {
        Log.clear();
        Publish(Src, dest);
        EXPECT_EQ(BodyStart(2), (TLines{page + " - Destination is the source itself, skipped",
                                        image + " - Destination is the source itself, skipped"}))
            << dest;
    }
    EXPECT_EQ(ReadBytes(page), "line\n");
    EXPECT_EQ(ReadBytes(image), "png");
}

// A link in the output folder is replaced, not written through: the file it names may lie
// outside the Destination Root. An existing output file keeps its permissions.
TEST_F(PublisherMendsTest, OutputReplacesLinksAndKeepsPermissions) {
    const std::string victim = Dir.Write("victim.html", "not to be touched");
    Dir.Write("out/kept.png", "old");
    const QString kept = QString::fromStdString(Out + "kept.png");
    const auto mode = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup;
    ASSERT_TRUE(QFile::setPermissions(kept, mode));
    ASSERT_TRUE(QFile::link(QString::fromStdString(victim), QString::fromStdString(Out + "link.html")));
    WriteProject({Dir.Write("src/link.html", "new"), Dir.Write("src/kept.png", "new")});

    Publish();

    EXPECT_EQ(ReadBytes(victim), "not to be touched");
    EXPECT_FALSE(QFileInfo(QString::fromStdString(Out + "link.html")).isSymLink());
    EXPECT_EQ(ReadBytes(Out + "link.html"), "new\r\n");
    EXPECT_EQ(ReadBytes(Out + "kept.png"), "new");
    const auto userBits = QFileDevice::ReadUser | QFileDevice::WriteUser | QFileDevice::ExeUser;
    EXPECT_EQ(QFile::permissions(kept) & ~userBits, mode);
}

TEST_F(PublisherMendsTest, NoDestinationRootRefusesAndWritesNothing) {
    WriteProject({Dir.Write("src/a.html", "a")});
    const std::string before = ReadBytes(Project);

    const TPublishResult result = Publish(Src, "");

    EXPECT_TRUE(result.Refused);
    EXPECT_EQ(result.Refusal, TPublisher::NoDestRootMessage);
    EXPECT_TRUE(Log.empty());
    EXPECT_EQ(Saves, 0);
    EXPECT_EQ(ReadBytes(Project), before);
}

TEST_F(PublisherMendsTest, NoProjectRefuses) {
    const TPublishResult result = TPublisher({"", Src, Out, Settings}, {}).Run();
    EXPECT_TRUE(result.Refused);
    EXPECT_EQ(result.Refusal, "No project filename!\n\rPlease Create/Save project file first.");
}

// A folder of the output that links to a folder elsewhere would take the file outside the
// Destination Root; a link that stays inside is followed.
TEST_F(PublisherMendsTest, OutputThroughALinkLeavingTheDestinationRootIsNotWritten) {
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(Dir.Path("elsewhere"))));
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(Out + "real")));
    ASSERT_TRUE(
        QFile::link(QString::fromStdString(Dir.Path("elsewhere")), QString::fromStdString(Out + "away")));
    ASSERT_TRUE(QFile::link(QString::fromStdString(Out + "real"), QString::fromStdString(Out + "alias")));
    WriteProject({Dir.Write("src/away/a.html", "a"), Dir.Write("src/away/deep/b.png", "b"),
                  Dir.Write("src/alias/c.html", "c"), Dir.Write("src/d.html", "d")});

    const TPublishResult result = Publish();

    EXPECT_EQ(BodyStart(4),
              (TLines{Out + "away/a.html - Outside the Destination Root, not written",
                      Out + "away/deep/b.png - Outside the Destination Root, not written",
                      Out + "alias/c.html - Created in Output", Out + "d.html - Created in Output"}));
    EXPECT_TRUE(QDir(QString::fromStdString(Dir.Path("elsewhere")))
                    .isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot));
    EXPECT_EQ(ReadBytes(Out + "real/c.html"), "c\r\n");
    EXPECT_EQ(result.Failed, 2);
}

// File names are bytes to the file system; those that are not UTF-8 are published as they are.
TEST_F(PublisherMendsTest, NamesThatAreNotUtf8ArePublishedByteForByte) {
    // Qt cannot name these files, so the folder's own removal would leave them behind.
    const auto removeAll = qScopeGuard([this] { std::filesystem::remove_all(FsPath(Dir.Path())); });
    const std::string page = Src + "caf\xe9.html";
    const std::string image = Src + "img\xff/logo.png";
    ASSERT_TRUE(std::filesystem::create_directories(FsPath(Src + "img\xff")));
    SaveFileAtomically(page, "#PROJNAME#", ESaveMode::Replaceable);
    SaveFileAtomically(image, "png", ESaveMode::Replaceable);
    WriteProject({page, image, Dir.Write("src/last.html", "last")});

    const TPublishResult result = Publish();

    EXPECT_EQ(BodyStart(3),
              (TLines{Out + "caf\xe9.html - Created in Output", Out + "img\xff/logo.png - Copied to Output",
                      Out + "last.html - Created in Output"}));
    EXPECT_EQ(ReadFileBytes(Out + "caf\xe9.html"), "Demo\r\n");
    EXPECT_EQ(ReadFileBytes(Out + "img\xff/logo.png"), "png");
    EXPECT_EQ(result.Failed, 0);
}

// The file system takes names of up to 255 bytes; publishing takes them without room for its
// temporary file. The roots are relative, so that a list entry (its line in the project
// file at most 255 bytes) can hold such a name.
TEST_F(PublisherMendsTest, LongNamesArePublished) {
    const QString previous = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(QString::fromStdString(Dir.Path())));
    const auto restore = qScopeGuard([&previous] { QDir::setCurrent(previous); });
    TLines files;
    for (const size_t length : {size_t(237), size_t(251)})
        for (const char* extension : {".html", ".png"})
            files.push_back("s/" + std::string(length - std::strlen(extension), 'n') + extension);
    for (const std::string& file : files)
        Dir.Write(file, "x");
    WriteProject(files);

    const TPublishResult result = Publish("s", "o");

    EXPECT_EQ(result.Created + result.Copied, 4) << ::testing::PrintToString(Body());
    for (const std::string& file : files)
        EXPECT_TRUE(FileExists(Dir.Path("o/" + file.substr(2)))) << file.size();
}

// A killed run leaves its temporary files; the next run into the folder removes them, and
// only them: other files, and temporary files newer than the run, stay.
TEST_F(PublisherMendsTest, StaleTemporaryFilesOfEarlierRunsAreRemoved) {
    const QDateTime past = QDateTime::currentDateTime().addSecs(-3600);
    const QDateTime future = QDateTime::currentDateTime().addSecs(3600);
    struct TLeftover {
        std::string Name;
        QDateTime Modified;
        bool Removed;
    };
    const TLeftover leftovers[] = {
        {"out/.qvtmp-0a1b2c3d4e5f.tmp", past, true},
        {"out/pages/.qvtmp-zzzzzzzzzzzz.tmp", past, true},
        {"out/.qvtmp-0a1b2c3d4e5f.tmp.keep", past, false},
        {"out/.qvtmp-0A1B2C3D4E5F.tmp", past, false},
        {"out/.index.html.x1.tmp", past, false},
        {"out/notes.tmp", past, false},
        {"out/.qvtmp-000000000000.tmp", future, false},         // a run under way may still own it
        {"out/untouched/.qvtmp-111111111111.tmp", past, false}, // no file of this run goes there
    };
    for (const TLeftover& leftover : leftovers) {
        const std::string path = Dir.Write(leftover.Name, "partial");
        QFile file(QString::fromStdString(path));
        ASSERT_TRUE(file.open(QIODevice::ReadWrite) &&
                    file.setFileTime(leftover.Modified, QFileDevice::FileModificationTime));
    }
    WriteProject({Dir.Write("src/index.html", "i"), Dir.Write("src/pages/p.png", "p")});

    Publish();

    for (const TLeftover& leftover : leftovers)
        EXPECT_EQ(FileExists(Dir.Path(leftover.Name)), !leftover.Removed) << leftover.Name;
    EXPECT_EQ(ReadBytes(Out + "index.html"), "i\r\n");
}

// A tag listed 40 times whose text holds its own placeholder twice would double the page 40
// times: that page is not created, with the reason, and the run goes on.
TEST_F(PublisherMendsTest, APageWhoseTagsOutgrowTheLimitIsNotCreatedAndTheRunGoesOn) {
    std::string tags = "[BrioTags]\nCount=40\n";
    for (int i = 1; i <= 40; ++i)
        tags += std::to_string(i) + "=BOOM\n";
    tags += "[BOOM_Define]\nCount=1\n1=#BOOM##BOOM#\n";
    WriteProject({Dir.Write("src/boom.html", "<p>#BOOM#</p>"), Dir.Write("src/next.html", "#PROJNAME#")},
                 tags);

    const TPublishResult result = Publish();

    const TLines body = BodyStart(2);
    ASSERT_EQ(body.size(), 2u);
    EXPECT_TRUE(body[0].starts_with(Out + "boom.html - Not Created in Output due to error (")) << body[0];
    EXPECT_NE(body[0].find("larger than"), std::string::npos) << body[0];
    EXPECT_EQ(body[1], Out + "next.html - Created in Output");
    EXPECT_FALSE(FileExists(Out + "boom.html"));
    EXPECT_EQ(result.Failed, 1);
    EXPECT_EQ(ProjectValue("Publishing", "PublishedCount"), "1");
}

// Cancel ends the run after the entry in progress: no later entry, no closing lines, no statistics.
TEST_F(PublisherMendsTest, ACancelledRunEndsAfterTheFileInProgress) {
    WriteProject(
        {Dir.Write("src/a.html", "#TYPO#"), Dir.Write("src/b.html", "b"), Dir.Write("src/c.html", "c")});
    TPublisher* running = nullptr;
    TPublishEvents events;
    events.Log = [this](const std::string& line) { Log.push_back(line); };
    events.Warning = [&running](const std::string&) { running->Cancel(); }; // while a.html is made
    TPublisher publisher({Project, Src, Out, Settings, false, true}, events);
    running = &publisher;

    const TPublishResult result = publisher.Run();

    EXPECT_TRUE(result.Cancelled);
    EXPECT_EQ(Body(), (TLines{Out + "a.html - Created in Output", " - Publishing cancelled."}));
    EXPECT_FALSE(FileExists(Out + "b.html"));
    EXPECT_EQ(ProjectValue("Publishing", "PublishedCount"), "<missing>");
}

#ifdef __linux__
TEST_F(PublisherMendsTest, AFailedWriteLeavesThePreviousOutputWhole) {
    const std::string big(8000, 'x');
    const std::string page = Dir.Write("src/a.html", big);
    const std::string image = Dir.Write("src/b.png", big);
    const std::string small = Dir.Write("src/c.html", "small");
    Dir.Write("out/a.html", "previous page");
    Dir.Write("out/b.png", "previous image");
    WriteProject({page, image, small}, "[Options]\nSaveOnPublish=0\n");
    {
        const TFileSizeLimit limit(4000);
        Publish();
    }
    EXPECT_EQ(BodyStart(3), (TLines{Out + "a.html - Not Created in Output due to error",
                                    Out + "b.png - Not copied to Output due to error",
                                    Out + "c.html - Created in Output"}));
    EXPECT_EQ(ReadBytes(Out + "a.html"), "previous page");
    EXPECT_EQ(ReadBytes(Out + "b.png"), "previous image");
    EXPECT_EQ(
        QDir(QString::fromStdString(Out)).entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::Hidden),
        (QStringList{".quorvel-manifest", "a.html", "b.png", "c.html"})); // no temporary files left behind
}

// The statistics cannot be written (the project file outgrows the file size limit): one
// report, in the log, which says the files were published.
TEST_F(PublisherMendsTest, StatisticsThatCannotBeWrittenAreReportedOnceAfterTheFiles) {
    std::string notes = "[Notes]\n";
    for (int i = 0; i < 40; ++i)
        notes += "Key" + std::to_string(i) + "=" + std::string(200, 'n') + "\n";
    WriteProject({Dir.Write("src/a.html", "a"), Dir.Write("src/b.png", "b")}, notes);
    static QStringList warnings;
    warnings.clear();
    const QtMessageHandler previous = qInstallMessageHandler(
        [](QtMsgType, const QMessageLogContext&, const QString& text) { warnings << text; });
    TPublishResult result;
    {
        const TFileSizeLimit limit(4000);
        result = Publish();
    }
    qInstallMessageHandler(previous);

    EXPECT_EQ(BodyStart(2), (TLines{Out + "a.html - Created in Output", Out + "b.png - Copied to Output"}));
    EXPECT_EQ(Log[Log.size() - 2], "2 - Files Processed");
    EXPECT_TRUE(Log.back().starts_with("Files published; statistics not written to the project file: "))
        << Log.back();
    EXPECT_FALSE(result.StatisticsError.empty());
    EXPECT_EQ(result.Failed, 0);
    EXPECT_TRUE(warnings.isEmpty()) << warnings.join('\n').toStdString();
    EXPECT_EQ(ProjectValue("Publishing", "PublishedCount"), "<missing>");
}

// A FIFO would block the read for ever and /dev/zero fill the memory: only regular files are
// read, pages made ahead and the record of the last run alike.
TEST_F(PublisherMendsTest, PagesAndTheRecordThatAreNoRegularFilesAreNeitherWaitedForNorRead) {
    const struct {
        const char* What;
        std::string Path; // made a FIFO or a link to /dev/zero
        bool Fifo;
    } cases[] = {
        {"a page that is a FIFO", Src + "b.html", true},
        {"a page linked to /dev/zero", Src + "b.html", false},
        {"a script linked to /dev/zero", Src + "b.js", false},
        {"the record of the last run a FIFO", Out + ".quorvel-manifest", true},
        {"the record of the last run linked to /dev/zero", Out + ".quorvel-manifest", false},
    };
    PrepareThreads = 2; // the pages are read ahead
    for (const auto& c : cases)
        for (const bool onlyChanged : {false, true}) {
            SCOPED_TRACE(std::string(c.What) + (onlyChanged ? ", only changed files" : ""));
            std::filesystem::remove_all(Dir.Path("src"));
            std::filesystem::remove_all(Dir.Path("out"));
            const std::string first = Dir.Write("src/a.html", "a");
            const std::string last = Dir.Write("src/c.html", "c");
            std::filesystem::create_directories(Out);
            ASSERT_EQ(c.Fifo ? mkfifo(c.Path.c_str(), 0600) : symlink("/dev/zero", c.Path.c_str()), 0);
            WriteProject({first, Src + "b.html", Src + "b.js", last});
            OnlyChanged = onlyChanged;
            const std::string logFile = Dir.Path("log.txt");
            EXPECT_TRUE(EndsWithin(std::chrono::seconds(20), [&] {
                const TPublishResult result = Publish();
                std::ofstream(logFile) << Body().at(0) << "\n" << Body().at(1) << "\n";
                return result.Failed == 0 && result.Missing == 2;
            }));
            EXPECT_EQ(ReadBytes(logFile),
                      Out + "a.html - Created in Output\n" + Out + "c.html - Created in Output\n");
        }
}

// Reading /proc/self/mem at offset 0 fails, whoever runs the test.
TEST_F(PublisherMendsTest, AnUnreadableSourceTextFileStopsTheRunBeforeItsClosingLines) {
    const std::string first = Dir.Write("src/a.html", "a");
    const std::string unreadable = Src + "b.html";
    ASSERT_TRUE(QFile::link("/proc/self/mem", QString::fromStdString(unreadable)));
    const std::string last = Dir.Write("src/c.html", "c");
    WriteProject({first, unreadable, last});

    EXPECT_THROW(Publish(), EFileError);

    EXPECT_EQ(Body(), (TLines{Out + "a.html - Created in Output"}));
    EXPECT_FALSE(FileExists(Out + "c.html"));
    EXPECT_EQ(ProjectValue("Publishing", "PublishedCount"), "<missing>");
}
#endif

} // namespace
