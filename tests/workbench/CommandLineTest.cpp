#include "MainWindowFixture.h"

#include <QDir>

namespace {

/// Runs in folder, then goes back to the folder it started in.
class TCurrentFolder {
public:
    explicit TCurrentFolder(const QString& folder) : FPrevious(QDir::currentPath()) {
        QDir::setCurrent(folder);
    }
    ~TCurrentFolder() { QDir::setCurrent(FPrevious); }
    TCurrentFolder(const TCurrentFolder&) = delete;
    TCurrentFolder& operator=(const TCurrentFolder&) = delete;

private:
    QString FPrevious;
};

class TCommandLineTest : public TMainWindowFixture {};

} // namespace

// A path given relative to the folder the program starts in is kept as the full path,
// so the project, its recent entry and the document still name it from anywhere.
TEST_F(TCommandLineTest, RelativePathsAreTakenAsFullPaths) {
    const std::string project = WriteProject("site/site.Quorvel", "[Options]\nLog=1\n");
    const std::string page = Write("site/page.html", "<p>page</p>");
    const TCurrentFolder folder(QString::fromStdString(Path("site")));
    for (const QString& argument :
         {QStringLiteral("site.Quorvel"), QStringLiteral("../site/./site.Quorvel")}) {
        SCOPED_TRACE(argument.toStdString());
        TfrmMain& window = Start({argument});
        EXPECT_EQ(window.ProjectFile(), project);
        const std::vector<std::string> recent = IniList(ProfileRecord.ConfigFile, "ProjMRU");
        ASSERT_FALSE(recent.empty());
        EXPECT_EQ(recent.front(), project);
        EXPECT_EQ(recent.size(), 1u);
    }

    Start({QStringLiteral("page.html")});
    ASSERT_EQ(TabCount(), 1);
    EXPECT_EQ(Frame(0)->FileName(), QString::fromStdString(page));
}
