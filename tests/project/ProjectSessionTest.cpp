#include "project/core/uProjectFile.h"
#include "project/core/uProjectSession.h"
#include "storage/uBigIni.h"
#include "support/TestFiles.h"

#include <QSignalSpy>
#include <filesystem>
#include <gtest/gtest.h>

namespace {

std::vector<std::string> IniList(const std::string& file, const std::string& section) {
    TBigIniFile ini(file);
    std::vector<std::string> list;
    ini.ReadList(section, list, "");
    return list;
}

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
    const TProjectContents contents = TProjectSession::Read(project);
    EXPECT_EQ(contents.Desktop, std::vector<std::string>({"/s/a.htm"}));
    EXPECT_EQ(contents.Current, 0);
    EXPECT_EQ(contents.Log, std::vector<std::string>({"line"}));
    EXPECT_TRUE(Session.ProjectFile().empty()); // reading changes nothing

    Session.Files().AddFile("/old/x.htm");
    ASSERT_TRUE(Session.Modified());
    Session.Load(project, contents);
    EXPECT_EQ(Session.ProjectFile(), project);
    EXPECT_EQ(Session.Files().FilePaths(), std::vector<std::string>({"/s/a.htm", "/s/b.css"}));
    EXPECT_FALSE(Session.LogEnabled());
    EXPECT_FALSE(Session.Modified());
    EXPECT_EQ(FileChanges.count(), 1);
    EXPECT_EQ(ModifiedChanges.count(), 2); // set by the add, cleared by the load

    Session.Files().AddFile("/s/c.js");
    Session.Files().RemoveFile(Session.Files().index(0, 0, Session.Files().FindCategoryNode(2)));
    EXPECT_TRUE(Session.Modified());
    EXPECT_EQ(ModifiedChanges.count(), 3);
}

TEST_F(ProjectSessionTest, AProjectThatCannotBeReadChangesNothing) {
    const std::string open = Dir.Write("open.Quorvel", "[Files]\nCount=1\n1=/s/a.htm\n");
    Session.Load(open);
    Session.Files().AddFile("/s/b.htm");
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
    const std::string temp = Dir.Write("site/~a.htm", "preview");
    Session.Load(project);
    Session.TempFiles().RegisterTempFile(temp);
    Session.Files().AddFile("/s/a.png");
    Session.Files().AddFile("/s/a.htm");

    std::filesystem::remove_all(Dir.Path("site"));
    Dir.Write("site/~a.htm", "preview");
    EXPECT_THROW(Session.Save(Dir.Path("site/none/p.Quorvel"), {{"/s/a.htm"}, 0, std::nullopt}), EFileError);
    EXPECT_EQ(Session.ProjectFile(), project);
    EXPECT_TRUE(Session.Modified());
    EXPECT_EQ(Session.TempFiles().Files().size(), 1u);

    Dir.Write("site/p.Quorvel", "[Header]\nName=Site\n[Log]\nCount=1\n1=kept\n");
    Session.Save(project, {{"/s/a.htm", ""}, 1, std::nullopt});
    EXPECT_FALSE(Session.Modified());
    EXPECT_EQ(IniList(project, "Files"), std::vector<std::string>({"/s/a.htm", "/s/a.png"}));
    EXPECT_EQ(IniList(project, "Desktop"), std::vector<std::string>({"/s/a.htm", ""}));
    EXPECT_EQ(IniList(project, "Log"), std::vector<std::string>({"kept"}));
    EXPECT_TRUE(Session.TempFiles().Files().empty());

    Session.Save(project, {{}, -1, std::vector<std::string>{"a", "b"}});
    EXPECT_EQ(IniList(project, "Log"), std::vector<std::string>({"a", "b"}));
}

TEST_F(ProjectSessionTest, AnEntryCutAtTheLineLimitIsFoundOnLoad) {
    // Line "1=" + path: a path of 253 bytes fills the line.
    const std::string folder = Dir.Path("d");
    const std::string existing = Dir.Write("d/" + std::string(253 - folder.size() - 1, 'e'), "x");
    const std::string cut = folder + "/" + std::string(253 - folder.size() - 1, 'c');
    const std::string shorter = folder + "/short.htm";
    ASSERT_EQ(existing.size(), 253u);
    const std::pair<std::string, bool> cases[] = {{existing, false}, {cut, true}, {shorter, false}};
    for (const auto& [entry, reported] : cases) {
        SCOPED_TRACE(entry);
        const std::string project = Dir.Write("p.Quorvel", "[Files]\nCount=1\n1=" + entry + "\n");
        const TProjectContents contents = TProjectSession::Read(project);
        EXPECT_EQ(contents.Files, std::vector<std::string>({entry}));
        EXPECT_EQ(contents.CutFiles,
                  reported ? std::vector<std::string>({entry}) : std::vector<std::string>());
    }
}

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
        TBigIniFile ini(dir.Path("p.ini"));
        ini.WriteString("Files", "9999", longest);
    }
    TBigIniFile ini(dir.Path("p.ini"));
    EXPECT_EQ(ini.ReadString("Files", "9999", ""), longest);
}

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
