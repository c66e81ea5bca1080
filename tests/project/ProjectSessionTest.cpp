/*
 * Tests for the project session. A project file can be read into contents without touching the
 * session, and loading swaps those contents in and clears the modified flag. Saving writes the
 * file and desktop lists and drops the temporary files. A settings change rewrites the project
 * file whole and raises one signal. The loader's signals come before and after a switch of
 * project. The fixture's two spies count ProjectFileChanged and ModifiedChanged from the moment
 * the session is built, so each test clears them or counts from that point. Free functions for
 * path length limits and window titles are checked here too.
 */
#include "project/core/uProjectFile.h"
#include "project/core/uProjectLoader.h"
#include "project/core/uProjectSession.h"
#include "project/core/uProjectSettings.h"
#include "storage/uBigIni.h"
#include "storage/uFileIO.h"
#include "support/TestFiles.h"

#include <QSignalSpy>
#include <filesystem>
#include <gtest/gtest.h>

namespace {

// Reads a numbered list section straight from the file on disk, so the checks see what was written
// rather than what the session holds.
std::vector<std::string> IniList(const std::string& file, const std::string& section) {
    TBigIniFile ini(file);
    std::vector<std::string> list;
    ini.ReadList(section, list, "");
    return list;
}

// Members are built in declaration order, so the session exists before the spies connect to its
// signals.
class ProjectSessionTest : public ::testing::Test {
protected:
    TTestDir Dir;
    TProjectSession Session;
    QSignalSpy FileChanges{&Session, &TProjectSession::ProjectFileChanged};
    QSignalSpy ModifiedChanges{&Session, &TProjectSession::ModifiedChanged};
};

TEST_F(ProjectSessionTest, LoadSwapsInTheProjectUnmodifiedAndSaysSo) {
    const std::string project =
        Dir.Write("site.Quorvel", "[Options]\nLog=0\n[Files]\nCount=2\n1=/s/b.css\n2=/s/a.htm\n"
                                  "[Desktop]\nCount=1\n1=/s/a.htm\nCurrent=0\n[Log]\nCount=1\n1=line\n");
    // Read is static: it parses the file into contents, and the session stays as it was until Load
    // is given them.
    const TProjectContents contents = TProjectSession::Read(project);
    EXPECT_EQ(contents.Desktop, std::vector<std::string>({"/s/a.htm"}));
    EXPECT_EQ(contents.Current, 0);
    EXPECT_EQ(contents.Log, std::vector<std::string>({"line"}));
    EXPECT_TRUE(Session.ProjectFile().empty()); // reading changes nothing

    // A file is added before the load so the session starts modified, and the load has to replace
    // the list and also clear the flag.
    Session.Files().AddFile("/old/x.htm");
    ASSERT_TRUE(Session.Modified());
    Session.Load(project, contents);
    EXPECT_EQ(Session.ProjectFile(), project);
    // The list comes back in its own order, not in the order of the [Files] section.
    EXPECT_EQ(Session.Files().FilePaths(), std::vector<std::string>({"/s/a.htm", "/s/b.css"}));
    // Log=0 under [Options] turns the session's log off.
    EXPECT_FALSE(Session.LogEnabled());
    EXPECT_FALSE(Session.Modified());
    EXPECT_EQ(FileChanges.count(), 1);
    EXPECT_EQ(ModifiedChanges.count(), 2); // set by the add, cleared by the load

    Session.Files().AddFile("/s/c.js");
    // This removes the first file under category node 2. The flag was set by the add and stays set
    // through the remove, so only one more signal is heard.
    Session.Files().RemoveFile(Session.Files().index(0, 0, Session.Files().FindCategoryNode(2)));
    EXPECT_TRUE(Session.Modified());
    EXPECT_EQ(ModifiedChanges.count(), 3);
}

TEST_F(ProjectSessionTest, AProjectThatCannotBeReadChangesNothing) {
    const std::string open = Dir.Write("open.Quorvel", "[Files]\nCount=1\n1=/s/a.htm\n");
    Session.Load(open);
    Session.Files().AddFile("/s/b.htm");
    // The spies are emptied so that only signals raised by the failing load are counted.
    FileChanges.clear();
    ModifiedChanges.clear();
    EXPECT_THROW(Session.Load("/proc/self/mem"), EFileError); // a file that even root cannot read
    EXPECT_EQ(Session.ProjectFile(), open);
    EXPECT_EQ(Session.Files().FilePaths(), std::vector<std::string>({"/s/a.htm", "/s/b.htm"}));
    EXPECT_TRUE(Session.Modified());
    EXPECT_EQ(FileChanges.count() + ModifiedChanges.count(), 0);
}

TEST_F(ProjectSessionTest, SaveWritesTheListsAndAFailedSaveChangesNothing) {
    const std::string project = Dir.Write("site/p.Quorvel", "[Header]\nName=Site\n[Log]\nCount=1\n1=kept\n");
    // A registered temporary file lies next to the project; a successful save deletes it.
    const std::string temp = Dir.Write("site/~a.htm", "preview");
    Session.Load(project);
    Session.TempFiles().RegisterTempFile(temp);
    Session.Files().AddFile("/s/a.png");
    Session.Files().AddFile("/s/a.htm");

    // The whole project folder goes, then the temporary file is written back, so the save into the
    // missing site/none folder must fail while a temporary file is still there to lose.
    std::filesystem::remove_all(Dir.Path("site"));
    Dir.Write("site/~a.htm", "preview");
    // The second argument gives the desktop list, the current index and an optional log; nullopt
    // leaves the log to the file.
    EXPECT_THROW(Session.Save(Dir.Path("site/none/p.Quorvel"), {{"/s/a.htm"}, 0, std::nullopt}), EFileError);
    EXPECT_EQ(Session.ProjectFile(), project);
    EXPECT_TRUE(Session.Modified());
    // After the failure the temporary file is still registered, just as the project path and the
    // modified flag are unchanged.
    EXPECT_EQ(Session.TempFiles().Files().size(), 1u);

    // The earlier remove_all deleted the project file, so it is written again before the save to
    // its own path.
    Dir.Write("site/p.Quorvel", "[Header]\nName=Site\n[Log]\nCount=1\n1=kept\n");
    // An empty desktop entry is written as it stands, as the Desktop check below shows.
    Session.Save(project, {{"/s/a.htm", ""}, 1, std::nullopt});
    EXPECT_FALSE(Session.Modified());
    EXPECT_EQ(IniList(project, "Files"), std::vector<std::string>({"/s/a.htm", "/s/a.png"}));
    EXPECT_EQ(IniList(project, "Desktop"), std::vector<std::string>({"/s/a.htm", ""}));
    // With no log given, the save keeps the [Log] section that was already in the file.
    EXPECT_EQ(IniList(project, "Log"), std::vector<std::string>({"kept"}));
    EXPECT_TRUE(Session.TempFiles().Files().empty());

    // A log that is given replaces the section, and here an empty desktop with current -1 is
    // accepted.
    Session.Save(project, {{}, -1, std::vector<std::string>{"a", "b"}});
    EXPECT_EQ(IniList(project, "Log"), std::vector<std::string>({"a", "b"}));
}

TEST_F(ProjectSessionTest, ASettingsChangeReplacesTheFileAtOnceAndIsHeardOnce) {
    const std::string project = Dir.Write(
        "site/p.Quorvel",
        "[Header]\nName=Site\n[Publishing]\nDestRoot=/old/\n[FTP]\nHost=ftp.example.org\n"
        "[BrioTags]\nCount=1\n1=NAV\n[NAV_Define]\nCount=1\n1=Home\n[Files]\nCount=1\n1=/s/a.htm\n");
    // The spy is made before the load so the load's own SettingsChanged is counted.
    QSignalSpy changes(&Session, &TProjectSession::SettingsChanged);
    Session.Load(project);
    EXPECT_EQ(changes.count(), 1);
    const TProjectSettings& loaded = Session.Settings();
    EXPECT_EQ(loaded.Name, "Site");
    EXPECT_EQ(loaded.SourceRoot(), Dir.Path("site") + "/"); // none stored: the project's folder
    EXPECT_EQ(loaded.DestRoot(), "/old/");
    EXPECT_EQ(loaded.Ftp.Host, "ftp.example.org");
    // The tag list comes from [BrioTags] and each tag's texts from its _Define section.
    EXPECT_EQ(loaded.Tags, std::vector<TProjectTag>({{"NAV", {"Home"}}}));
    EXPECT_EQ(loaded.Files, std::vector<std::string>({"/s/a.htm"}));

    // A second name of the file keeps the old bytes: the change replaces the file whole.
    const std::string before = ReadFileBytes(project);
    // A hard link shares the file's data. A write in place would show through both names, so the
    // old bytes surviving under the link prove the project file was replaced.
    std::filesystem::create_hard_link(project, Dir.Path("held.Quorvel"));
    changes.clear();
    TProjectSettings next = Session.Settings();
    next.DestRootKey = "/new/";
    next.OnlyChanged = true;
    next.Tags = {{"NAV", {"Start"}}, {"FOOT", {"(c)"}}};
    // The second argument marks which parts of the settings changed, here the publishing choices,
    // the tag names and the texts of two tags.
    Session.ChangeSettings(next, {.PublishChoices = true, .TagNames = true, .TagTexts = {"NAV", "FOOT"}});
    EXPECT_EQ(changes.count(), 1);
    EXPECT_EQ(ReadFileBytes(Dir.Path("held.Quorvel")), before);
    EXPECT_EQ(Session.Settings().DestRoot(), "/new/");
    EXPECT_EQ(ReadProjectSettings(project), Session.Settings()); // the file says what the session holds

    // A change that cannot be written changes nothing and is not heard.
    changes.clear();
    // With the folder moved away the file cannot be written, so the change must be dropped whole.
    std::filesystem::rename(Dir.Path("site"), Dir.Path("away"));
    next.Name = "Lost";
    EXPECT_THROW(Session.ChangeSettings(next, {.Properties = true}), EFileError);
    EXPECT_EQ(Session.Settings().Name, "Site");
    EXPECT_EQ(changes.count(), 0);
    // The folder is put back so the last change can be written.
    std::filesystem::rename(Dir.Path("away"), Dir.Path("site"));

    // The properties' Log option is the session's log switch.
    ASSERT_TRUE(Session.LogEnabled());
    next = Session.Settings();
    next.Log = false;
    Session.ChangeSettings(next, {.Properties = true});
    EXPECT_FALSE(Session.LogEnabled());
    // The spy was not cleared since the failed change, which raised nothing, so this change
    // accounts for the single signal.
    EXPECT_EQ(changes.count(), 1);
}

TEST_F(ProjectSessionTest, SettingsAreReadAgainOnlyWhenAskedAndFollowASaveUnderAnotherName) {
    const std::string project = Dir.Write("p.Quorvel", "[Header]\nName=Site\n");
    const std::string other =
        Dir.Write("other.Quorvel", "[Header]\nName=Other\n[Publishing]\nDestRoot=/o/\n");
    Session.Load(project);
    QSignalSpy changes(&Session, &TProjectSession::SettingsChanged);

    // Another writer's change (a publishing run's statistics) is taken when the session is told.
    Dir.Write("p.Quorvel", "[Header]\nName=Site\n[Publishing]\nPublishedCount=3\n");
    EXPECT_EQ(Session.Settings().PublishedCount, 0);
    // Settings are read again only on this call; until then the session keeps the values it had.
    Session.RereadSettings();
    EXPECT_EQ(Session.Settings().PublishedCount, 3);
    Session.RereadSettings(); // nothing changed: nothing said
    // Two rereads, and only the first found anything new.
    EXPECT_EQ(changes.count(), 1);

    Session.Files().AddFile("/s/a.htm");
    // Saving under another name takes that file's header and publishing settings, while the file
    // list comes from the session.
    Session.Save(other, {{}, -1, std::nullopt});
    EXPECT_EQ(Session.Settings().ProjectFile, other);
    EXPECT_EQ(Session.Settings().Name, "Other");
    EXPECT_EQ(Session.Settings().DestRoot(), "/o/");
    EXPECT_EQ(Session.Settings().Files, std::vector<std::string>({"/s/a.htm"}));
    // One signal from the reread and one from the save under the new name.
    EXPECT_EQ(changes.count(), 2);
}

TEST_F(ProjectSessionTest, TheLoaderSaysLeavingBeforeAndOpenedAfterTheSessionChanges) {
    const std::string first = Dir.Write("a.Quorvel", "[Header]\nName=A\n[Files]\nCount=1\n1=/s/a.htm\n");
    const std::string second = Dir.Write("b.Quorvel", "[Header]\nName=B\n[Desktop]\nCount=1\n1=/s/b.htm\n");
    // The loader drives the given session, and its signals go out around the session's change of
    // project.
    TProjectLoader loader(Session);
    Session.Load(first);
    std::vector<std::string> heard;
    QObject::connect(&loader, &TProjectLoader::Leaving,
                     [&](const std::string& path, const TProjectContents& c) {
                         heard.push_back("leaving " + Session.Settings().Name + " for " + path + " with " +
                                         c.Desktop.at(0));
                     });
    // Opened is raised after the swap, when the session already holds B.
    QObject::connect(&loader, &TProjectLoader::Opened, [&](const std::string& path, const TProjectContents&) {
        heard.push_back("opened " + Session.Settings().Name + " at " + path);
    });
    QObject::connect(&loader, &TProjectLoader::Closed, [&] { heard.push_back("closed"); });

    loader.Load(second);
    EXPECT_EQ(heard, std::vector<std::string>(
                         {"leaving A for " + second + " with /s/b.htm", "opened B at " + second}));

    // A file that cannot be read is read before anything is said or changed.
    heard.clear();
    // The read fails before Leaving would be raised, so nothing is heard and the session keeps the
    // second project.
    EXPECT_THROW(loader.Load("/proc/self/mem"), EFileError);
    EXPECT_TRUE(heard.empty());
    EXPECT_EQ(Session.ProjectFile(), second);

    // Close waits for the window's answer; leaving drops the temporary files.
    const std::string temp = Dir.Write("~b.htm", "preview");
    Session.TempFiles().RegisterTempFile(temp);
    // The callback is the window's answer. On false the close is refused: no signal, and the
    // temporary file stays.
    EXPECT_FALSE(loader.Close([] { return false; }));
    EXPECT_TRUE(FileExists(temp));
    // On true the temporary files are deleted and Closed is raised once.
    EXPECT_TRUE(loader.Close([] { return true; }));
    EXPECT_FALSE(FileExists(temp));
    EXPECT_EQ(heard, std::vector<std::string>({"closed"}));
}

TEST_F(ProjectSessionTest, AnEntryCutAtTheLineLimitIsFoundOnLoad) {
    // Line "1=" + path: a path of 253 bytes fills the line.
    const std::string folder = Dir.Path("d");
    // The name length makes folder + "/" + name exactly 253 bytes. For a folder of 40 bytes the
    // name is 212, and 40 + 1 + 212 = 253.
    const std::string existing = Dir.Write("d/" + std::string(253 - folder.size() - 1, 'e'), "x");
    const std::string cut = folder + "/" + std::string(253 - folder.size() - 1, 'c');
    const std::string shorter = folder + "/short.htm";
    ASSERT_EQ(existing.size(), 253u);
    // Each pair holds an entry and whether it is reported as cut. A full-length path that exists
    // is not reported, a full-length path that does not exist is, and a short missing path is not.
    const std::pair<std::string, bool> cases[] = {{existing, false}, {cut, true}, {shorter, false}};
    for (const auto& [entry, reported] : cases) {
        SCOPED_TRACE(entry);
        const std::string project = Dir.Write("p.Quorvel", "[Files]\nCount=1\n1=" + entry + "\n");
        const TProjectContents contents = TProjectSession::Read(project);
        // The entry stays in the file list either way; CutFiles only reports it.
        EXPECT_EQ(contents.Files, std::vector<std::string>({entry}));
        EXPECT_EQ(contents.CutFiles,
                  reported ? std::vector<std::string>({entry}) : std::vector<std::string>());
    }
}

// A path fits only if it is at most MaxListPathBytes long and holds no \n, \r or \x1a byte.
TEST(ProjectFileLineTest, OnlyPathsThatALineHoldsWholeFit) {
    const struct {
        std::string Path;
        bool Fits;
    } cases[] = {
        {"/site/index.html", true},
        {"/" + std::string(MaxListPathBytes - 1, 'a'), true},
        {"/" + std::string(MaxListPathBytes, 'a'), false},
        {"/site/a\nb.html", false},
        {"/site/a\rb.html", false},
        {std::string("/site/a\x1a") + "b.html", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Path);
        EXPECT_EQ(FitsProjectFileLine(c.Path), c.Fits);
    }
    // The longest path that fits is stored whole even as the 9999th entry.
    TTestDir dir;
    const std::string longest = "/" + std::string(MaxListPathBytes - 1, 'a');
    {
        // The inner scope ends the writing object before a second object reads the file back.
        TBigIniFile ini(dir.Path("p.ini"));
        ini.WriteString("Files", "9999", longest);
    }
    TBigIniFile ini(dir.Path("p.ini"));
    EXPECT_EQ(ini.ReadString("Files", "9999", ""), longest);
}

// An untitled project shows "[Untitled]" and ignores the modified flag. A saved state uses " - "
// in place of the " : " separators, and the task bar shows only the file name or the bare program
// name.
TEST(ProjectTitlesTest, CaptionAndTaskBarForEachState) {
    const struct {
        std::string File;
        bool Modified, Saved;
        const char* Caption;
        const char* TaskBar;
    } cases[] = {
        {"", false, false, "[Untitled] :  .:Quorvel:.", "Quorvel"},
        {"", true, false, "[Untitled] :  .:Quorvel:.", "Quorvel"},
        {"/s/site.Quorvel", false, false, "[site.Quorvel] :  .:Quorvel:.", "site.Quorvel"},
        {"/s/site.Quorvel", true, false, "[site.Quorvel] : Modified :  .:Quorvel:.", "site.Quorvel"},
        {"/s/site.Quorvel", false, true, "[site.Quorvel] - .:Quorvel:.", "site.Quorvel"},
    };
    for (const auto& c : cases) {
        const TProjectTitles titles = ProjectTitles(c.File, c.Modified, c.Saved);
        EXPECT_EQ(titles.Caption.toStdString(), c.Caption);
        EXPECT_EQ(titles.TaskBar.toStdString(), c.TaskBar);
    }
}

} // namespace
