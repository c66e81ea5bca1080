#include "PublisherFixture.h"
#include "storage/uFileIO.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <csignal>

#ifdef __linux__
#include <sys/resource.h>
#endif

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

#ifdef __linux__
// A file size limit makes every write beyond it fail, for root too.
class TFileSizeLimit {
public:
    explicit TFileSizeLimit(rlim_t bytes) {
        FOldHandler = std::signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &FOld);
        rlimit limit = FOld;
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~TFileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &FOld);
        std::signal(SIGXFSZ, FOldHandler);
    }
    TFileSizeLimit(const TFileSizeLimit&) = delete;
    TFileSizeLimit& operator=(const TFileSizeLimit&) = delete;

private:
    rlimit FOld{};
    void (*FOldHandler)(int) = nullptr;
};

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
        (QStringList{"a.html", "b.png", "c.html"})); // no temporary files left behind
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
