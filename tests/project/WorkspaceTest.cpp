/*
 * Tests for the user's workspace. Profile and program folders are derived with a trailing
 * separator, and the program folder is found in a build or an installed layout. The first run
 * seeds Templates and Snipets from a defaults folder, and later runs leave the user's files alone.
 * Blocked folders give errors that carry the system's message, and the shipped defaults must be
 * CRLF text. The recent-project list in the config file is kept newest first, and registered
 * temporary files are deleted only while they are unchanged.
 */
#include "project/core/uWorkspace.h"
#include "storage/uBigIni.h"
#include "storage/uFileIO.h"
#include "storage/uSysHelpers.h"
#include "support/TestFiles.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <gtest/gtest.h>

namespace {

// The native separator as a one-character string, used to build the expected paths.
const std::string kSep(1, QDir::separator().toLatin1());

// Lists only plain files, hidden ones included, sorted so that comparisons do not depend on the
// order of the folder listing.
std::vector<std::string> FileNames(const std::string& folder) {
    std::vector<std::string> names;
    for (const QString& name : QDir(QString::fromStdString(folder)).entryList(QDir::Files | QDir::Hidden))
        names.push_back(name.toStdString());
    std::sort(names.begin(), names.end());
    return names;
}

QDateTime ModificationTime(const std::string& path) {
    return QFileInfo(QString::fromStdString(path)).lastModified();
}

void SetModificationTime(const std::string& path, const QDateTime& time) {
    QFile file(QString::fromStdString(path));
    // setFileTime needs an open file, so the file is opened for writing first.
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    ASSERT_TRUE(file.setFileTime(time, QFileDevice::FileModificationTime));
}

// Reads the raw ProjMRU section without the pruning that ReadRecentProjects does.
std::vector<std::string> RecentList(const std::string& configFile) {
    TBigIniFile config(configFile);
    std::vector<std::string> list;
    config.ReadList("ProjMRU", list, "");
    return list;
}

void WriteRecentList(const std::string& configFile, const std::vector<std::string>& list) {
    TBigIniFile config(configFile);
    config.WriteList("ProjMRU", list);
}

TEST(WorkspacePathsTest, FoldersEndInTheSeparator) {
    const std::string program = ProgramDir();
    // ProgramDir is the application folder in native separators with one separator added at the
    // end.
    EXPECT_EQ(program, AddTrailingBackslash(
                           QDir::toNativeSeparators(QCoreApplication::applicationDirPath()).toStdString()));
    EXPECT_EQ(DefaultsDir(), program + "Defaults" + kSep);

    const TProfileRecord profile = DeriveProfile();
    EXPECT_EQ(profile.UserName, GetCurrentUser());
    EXPECT_EQ(profile.ProfileDir, GetShellFolder("AppData") + "Quorvel" + kSep);

    // ProfileFor builds every path from the given user name and data folder instead of the current
    // user's.
    const TProfileRecord other = ProfileFor("ann", "/data");
    EXPECT_EQ(other.UserName, "ann");
    EXPECT_EQ(other.ProfileDir, "/data" + kSep + "Quorvel" + kSep);
    EXPECT_EQ(other.SnipetsDir, other.ProfileDir + "Snipets" + kSep);
    EXPECT_EQ(other.TemplatesDir, other.ProfileDir + "Templates" + kSep);
    EXPECT_EQ(other.ConfigFile, other.ProfileDir + "Quorvel.cfg");
    EXPECT_EQ(other.CustTagsFile, other.ProfileDir + "CustTags.cfg");
}

// The program's files lie beside it in a build and under share/quorvel/ once installed.
TEST(WorkspacePathsTest, ProgramDirFindsTheFilesBesideTheProgramOrInTheInstalledLayout) {
    const TTestDir dir;
    dir.Write("build/bin/Help/welcome.html", "");
    dir.Write("copy/bin/Defaults/Blank.js", "");
    dir.Write("copy/share/quorvel/Help/welcome.html", "");
    dir.Write("usr/bin/quorvel", "");
    dir.Write("usr/share/quorvel/Help/welcome.html", "");
    dir.Write("bare/bin/quorvel", "");
    const struct {
        const char* Executable;
        const char* Expected;
    } cases[] = {
        {"build/bin", "build/bin"},
        {"copy/bin", "copy/bin"}, // Defaults/ alone beside the program is enough
        {"usr/bin", "usr/share/quorvel"},
        {"bare/bin", "bare/bin"},
    };
    // Help/welcome.html or a Defaults folder beside the executable keeps the program folder there.
    // With neither, ../share/quorvel holding Help is taken, and with nothing found the
    // executable's own folder is used.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Executable);
        EXPECT_EQ(ProgramDirFor(dir.Path(c.Executable)), dir.Path(c.Expected) + kSep);
    }
}

class WorkspaceSeedTest : public testing::Test {
protected:
    void SetUp() override {
        // The seeds include names that differ only by case, non-template extensions, a hidden file
        // and a file in a subfolder; each file's text names it and ends in CRLF.
        for (const char* name : {"Blank.HTML", "Blank.js", "Page.html", "Old.htm", "Run.script", "Menu.snp",
                                 "notes.txt", "Makefile", ".Hidden.html", "sub/Deep.html"})
            Dir.Write(std::string("Defaults/") + name, std::string("seed of ") + name + "\r\n");
        Defaults = Dir.Path("Defaults");
        Profile = ProfileFor("ann", Dir.Path("AppData"));
    }
    // Path of a seed file inside the defaults folder.
    [[nodiscard]] std::string Seed(const std::string& name) const { return Defaults + kSep + name; }

    TTestDir Dir;
    std::string Defaults;
    TProfileRecord Profile;
};

TEST_F(WorkspaceSeedTest, FirstRunCreatesAndSeedsTheFolders) {
    const QDateTime past = QDateTime::currentDateTime().addDays(-400);
    // The two seeds get different old times so the checks below can tell that each copy kept its
    // own source's time.
    SetModificationTime(Seed("Page.html"), past);
    SetModificationTime(Seed("Blank.HTML"), past.addSecs(60));

    // CreateWorkspace returns true when it has just made the workspace.
    EXPECT_TRUE(CreateWorkspace(Profile, Defaults));

    // one Blank.html, even where names differ by case only
    EXPECT_EQ(FileNames(Profile.TemplatesDir),
              (std::vector<std::string>{"Blank.html", "Blank.js", "Old.htm", "Page.html", "Run.script"}));
    EXPECT_EQ(FileNames(Profile.SnipetsDir), std::vector<std::string>{"Menu.snp"});
    EXPECT_EQ(FileNames(Profile.ProfileDir), std::vector<std::string>{});

    // The single Blank.html has the bytes of Blank.HTML, unchanged.
    EXPECT_EQ(ReadBytes(Profile.TemplatesDir + "Blank.html"), "seed of Blank.HTML\r\n");
    EXPECT_EQ(ReadBytes(Profile.SnipetsDir + "Menu.snp"), "seed of Menu.snp\r\n");
    EXPECT_EQ(ModificationTime(Profile.TemplatesDir + "Page.html"), ModificationTime(Seed("Page.html")));
    EXPECT_EQ(ModificationTime(Profile.TemplatesDir + "Blank.html"), ModificationTime(Seed("Blank.HTML")));
    // The two times differ, so equal times above could not come from one shared stamp.
    EXPECT_NE(ModificationTime(Profile.TemplatesDir + "Blank.html"), ModificationTime(Seed("Page.html")));
}

TEST_F(WorkspaceSeedTest, LaterRunsLeaveTheUsersFilesAlone) {
    ASSERT_TRUE(CreateWorkspace(Profile, Defaults));
    Dir.Write("AppData/Quorvel/Templates/Blank.html", "mine");
    ASSERT_TRUE(QFile::remove(QString::fromStdString(Profile.TemplatesDir + "Page.html")));
    ASSERT_TRUE(QDir(QString::fromStdString(Profile.SnipetsDir)).removeRecursively());

    // A second run returns false and restores nothing: the edited template, the deleted one and
    // the removed snippet folder all stay as the user left them.
    EXPECT_FALSE(CreateWorkspace(Profile, Defaults));

    EXPECT_EQ(ReadBytes(Profile.TemplatesDir + "Blank.html"), "mine");
    EXPECT_FALSE(FileExists(Profile.TemplatesDir + "Page.html"));
    EXPECT_FALSE(IsExistingFolder(Profile.SnipetsDir));
}

TEST_F(WorkspaceSeedTest, MissingDefaultsStillCreateTheFolders) {
    // A missing defaults folder is not an error; the run still counts as the first and makes empty
    // folders.
    EXPECT_TRUE(CreateWorkspace(Profile, Dir.Path("NoDefaults")));
    EXPECT_TRUE(IsExistingFolder(Profile.TemplatesDir));
    EXPECT_TRUE(IsExistingFolder(Profile.SnipetsDir));
    EXPECT_EQ(FileNames(Profile.TemplatesDir), std::vector<std::string>{});
}

TEST_F(WorkspaceSeedTest, AFolderThatCannotBeCreatedThrowsWithTheSystemsMessage) {
    // The data folder, or the profile folder itself, is a file.
    for (const char* blocker : {"AppData", "AppData/Quorvel"}) {
        TTestDir dir;
        dir.Write(blocker, "not a folder");
        const TProfileRecord profile = ProfileFor("ann", dir.Path("AppData"));
        try {
            CreateWorkspace(profile, Defaults);
            ADD_FAILURE() << "no error for " << blocker;
        } catch (const EFileError& error) {
            const std::string message = error.what();
            // The message must begin with the profile folder and ": ", with a reason after it.
            const std::string folder = dir.Path("AppData") + kSep + "Quorvel: ";
            EXPECT_EQ(message.substr(0, folder.size()), folder);
            EXPECT_GT(message.size(), folder.size()) << "no reason given";
        }
        // The file that blocked the folder keeps its bytes.
        EXPECT_EQ(ReadBytes(dir.Path(blocker)), "not a folder");
    }
}

TEST(ShippedDefaultsTest, SeedTheWorkspaceWithCrLfTextFiles) {
    // The shipped defaults are found from the test-data environment variable, in
    // ../resources/Defaults.
    const std::string defaults = qEnvironmentVariable("QUORVEL_TEST_DATA").toStdString() + kSep + ".." +
                                 kSep + "resources" + kSep + "Defaults";
    ASSERT_TRUE(IsExistingFile(defaults + kSep + "Blank.HTML")) << defaults;
    TTestDir dir;
    const TProfileRecord profile = ProfileFor("ann", dir.Path());
    ASSERT_TRUE(CreateWorkspace(profile, defaults));

    const std::vector<std::string> templates = FileNames(profile.TemplatesDir);
    const auto count = [&templates](const char* extension) {
        return std::count_if(templates.begin(), templates.end(), [extension](const std::string& name) {
            return QString::fromStdString(name).endsWith(extension, Qt::CaseInsensitive);
        });
    };
    // Exactly one Blank.html and one Blank.js. There are four .html files, at least two .script
    // files, and nothing else but Blank.js, which is the + 1.
    EXPECT_EQ(std::count(templates.begin(), templates.end(), "Blank.html"), 1);
    EXPECT_EQ(std::count(templates.begin(), templates.end(), "Blank.js"), 1);
    EXPECT_EQ(count(".html"), 4) << "Blank.html and three templates";
    EXPECT_GE(count(".script"), 2);
    EXPECT_EQ(count(".html") + count(".script") + 1, static_cast<long>(templates.size()));
    EXPECT_GE(FileNames(profile.SnipetsDir).size(), 5u);

    // Every seeded file must end in CRLF, with each \n and each \r in a CRLF pair, which the equal
    // counts prove, and it must survive a UTF-8 round trip unchanged.
    for (const std::string& folder : {profile.TemplatesDir, profile.SnipetsDir})
        for (const std::string& name : FileNames(folder)) {
            const std::string text = ReadBytes(folder + name);
            ASSERT_GE(text.size(), 2u) << name;
            EXPECT_EQ(text.substr(text.size() - 2), "\r\n") << name;
            const QByteArray bytes = QByteArray::fromStdString(text);
            const qsizetype lineEnds = bytes.count("\r\n");
            EXPECT_EQ(bytes.count('\n'), lineEnds) << name;
            EXPECT_EQ(bytes.count('\r'), lineEnds) << name;
            EXPECT_TRUE(QString::fromUtf8(text).toUtf8().toStdString() == text) << name << " is not UTF-8";
        }
}

class RecentProjectsTest : public testing::Test {
protected:
    // Writes a real project file, since entries that name missing files are pruned from the list.
    [[nodiscard]] std::string Project(int n) const {
        return Dir.Write("p" + std::to_string(n) + ".Quorvel", "[Header]\r\n");
    }
    TTestDir Dir;
    // Dir comes before Config in the class, so it exists when the path is derived.
    std::string Config = Dir.Path("Quorvel.cfg");
};

TEST_F(RecentProjectsTest, NewestFirstAtMostTen) {
    for (int n = 1; n <= 12; ++n)
        AddRecentProject(Config, Project(n));
    std::vector<std::string> expected;
    for (int n = 12; n >= 3; --n)
        expected.push_back(Dir.Path("p" + std::to_string(n) + ".Quorvel"));
    EXPECT_EQ(RecentList(Config), expected);

    // Adding a listed path moves it to the front instead of listing it twice.
    AddRecentProject(Config, Dir.Path("p7.Quorvel"));
    expected.erase(std::find(expected.begin(), expected.end(), Dir.Path("p7.Quorvel")));
    expected.insert(expected.begin(), Dir.Path("p7.Quorvel"));
    EXPECT_EQ(RecentList(Config), expected);

    TBigIniFile config(Config);
    // Count is rewritten to 10 and no eleventh key is left in the section.
    EXPECT_EQ(config.ReadString("ProjMRU", "Count", ""), "10");
    EXPECT_EQ(config.ReadString("ProjMRU", "11", "none"), "none");
}

TEST_F(RecentProjectsTest, AnEntryDifferingInCaseIsReplacedByTheGivenPath) {
    const std::string first = Project(1);
    const std::string second = Project(2);
    // On a case-sensitive file system this is a separate file that exists, so only the
    // case-insensitive match with the new path can remove it.
    const std::string stored = Dir.Write("P1.QUORVEL", "[Header]\r\n");
    WriteRecentList(Config, {second, stored});

    AddRecentProject(Config, first);

    EXPECT_EQ(RecentList(Config), (std::vector<std::string>{first, second}));
}

TEST_F(RecentProjectsTest, MissingFilesAndFoldersAreDroppedAndABlankPathOnlyPrunes) {
    const std::string kept = Project(1);
    const std::string gone = Project(2);
    const std::string folder = Dir.Path();
    WriteRecentList(Config, {gone, kept, folder, ""});
    ASSERT_TRUE(QFile::remove(QString::fromStdString(gone)));

    // A path of only whitespace adds nothing. The call still drops the missing file, the folder
    // and the empty entry.
    AddRecentProject(Config, " \t");
    EXPECT_EQ(RecentList(Config), std::vector<std::string>{kept});

    const std::string absent = Dir.Path("later.Quorvel");
    AddRecentProject(Config, absent); // the given path is taken as it is
    EXPECT_EQ(RecentList(Config), (std::vector<std::string>{absent, kept}));
}

// A relative name would mean another file from every working folder: never listed.
TEST_F(RecentProjectsTest, OnlyFullPathsAreListed) {
    const std::string kept = Project(1);
    ASSERT_TRUE(FileExists(Project(2)));
    ASSERT_TRUE(FileExists(Project(3)));
    const QString previous = QDir::currentPath();
    // The working folder holds p2 and p3, so relative names would find real files; their rejection
    // comes from being relative, not from being missing.
    ASSERT_TRUE(QDir::setCurrent(QString::fromStdString(Dir.Path())));
    WriteRecentList(Config, {"p2.Quorvel", kept});
    AddRecentProject(Config, "p3.Quorvel");
    const std::vector<std::string> listed = RecentList(Config);
    const std::vector<std::string> read = ReadRecentProjects(Config);
    // The working folder is put back straight after both reads, before any checks.
    QDir::setCurrent(previous);
    EXPECT_EQ(listed, std::vector<std::string>{kept});
    EXPECT_EQ(read, std::vector<std::string>{kept});
}

TEST_F(RecentProjectsTest, TheMenusReadWritesThePrunedListBack) {
    const std::string kept = Project(1);
    const std::string gone = Project(2);
    WriteRecentList(Config, {gone, kept});
    ASSERT_TRUE(QFile::remove(QString::fromStdString(gone)));

    // Reading for the menu prunes the list and writes the pruned list back to the config file. A
    // config file that does not exist gives an empty list.
    EXPECT_EQ(ReadRecentProjects(Config), std::vector<std::string>{kept});
    EXPECT_EQ(RecentList(Config), std::vector<std::string>{kept});
    EXPECT_EQ(ReadRecentProjects(Dir.Path("none.cfg")), std::vector<std::string>{});
}

TEST_F(RecentProjectsTest, ASettingsFileThatCannotBeWrittenThrows) {
    Dir.Write("blocker", "a file");
    // The config folder would lie under a plain file, so the write fails with EFileError.
    EXPECT_THROW(AddRecentProject(Dir.Path("blocker/Quorvel.cfg"), Project(1)), EFileError);
}

TEST(TempFilesTest, RemembersExistingFilesOnceAndDeletesThem) {
    TTestDir dir;
    const std::string preview = dir.Write("~page.html", "x");
    const std::string other = dir.Write("preview.html", "y");
    const std::string upper = dir.Write("~PAGE.HTML", "x"); // the same file where case is ignored
    TTempFiles temp;
    temp.RegisterTempFile(preview);
    // The upper-case name, the repeat, the missing file and the folder are all ignored, and the
    // list keeps its registration order.
    temp.RegisterTempFile(upper);
    temp.RegisterTempFile(preview);
    temp.RegisterTempFile(dir.Path("missing.html"));
    temp.RegisterTempFile(dir.Path());
    temp.RegisterTempFile(other);
    EXPECT_EQ(temp.Files(), (std::vector<std::string>{preview, other}));

    ASSERT_TRUE(QFile::remove(QString::fromStdString(other))); // gone already: no harm
    temp.DeleteTempFiles();
    EXPECT_FALSE(FileExists(preview));
    EXPECT_TRUE(temp.Files().empty());

    // After the delete the list is empty, and a new file under the same name is registered anew.
    const std::string again = dir.Write("~page.html", "z");
    temp.RegisterTempFile(again);
    EXPECT_EQ(temp.Files(), std::vector<std::string>{again});
}

TEST(TempFilesTest, AFileThatChangedSinceItWasRegisteredIsNotDeleted) {
    TTestDir dir;
    const std::string rewritten = dir.Write("~a.html", "preview");
    const std::string sameSize = dir.Write("~b.html", "preview");
    const std::string renewed = dir.Write("~c.html", "preview");
    TTempFiles temp;
    for (const std::string& file : {rewritten, sameSize, renewed})
        temp.RegisterTempFile(file);

    // The user's own files under the names of deleted previews.
    dir.Write("~a.html", "the user's page");
    QFile b(QString::fromStdString(sameSize));
    ASSERT_TRUE(b.open(QIODevice::ReadWrite));
    // Same bytes and same size, only a later modification time, and that alone is enough to keep
    // this file.
    ASSERT_TRUE(b.setFileTime(b.fileTime(QFileDevice::FileModificationTime).addSecs(60),
                              QFileDevice::FileModificationTime));
    b.close();
    // Written anew by the program and registered again.
    dir.Write("~c.html", "a longer preview");
    // Registering again records the file's new state, so this file still counts as unchanged and
    // is deleted.
    temp.RegisterTempFile(renewed);

    temp.DeleteTempFiles();
    EXPECT_EQ(ReadBytes(rewritten), "the user's page");
    EXPECT_TRUE(FileExists(sameSize));
    EXPECT_FALSE(FileExists(renewed));
    EXPECT_TRUE(temp.Files().empty());
}

} // namespace
