/*
 * Checks reading and writing of project settings through typed key descriptors over the INI file.
 * A missing key gives its default, and a stored value wins even when empty. Section and key names
 * match regardless of case, and the FTP password is stored scrambled. Also covers the default
 * Source Root, taken from the project file's folder, and list sections of numbered entries.
 */
#include "project/core/uProjectFile.h"
#include "storage/uBigIni.h"
#include "storage/uDateTexts.h"
#include "support/TestFiles.h"

#include <gtest/gtest.h>
#include <string>

namespace {

using namespace ProjectKeys;

TEST(ProjectFileTest, MissingKeysReadAsTheirDefaults) {
    TTestDir dir;
    const std::string project = dir.Write("site/p.Quorvel", "[Files]\nCount=0\n");
    TBigIniFile ini(project);
    for (const TTextKey& key : {Name, Author, Email, TagLine, Modified, DestRoot, LastPublishedDate,
                                LastPublishedTime, LastPublishedBy, FtpHost, FtpUsername})
        EXPECT_EQ(ReadKey(ini, key), "") << key.Key;
    // Unlike the text keys above, FtpDirectory defaults to "/".
    EXPECT_EQ(ReadKey(ini, FtpDirectory), "/");
    for (const TBoolKey& key : {SaveOnPublish, BrioTag, Log, Overwrite, DuplicateDirs})
        EXPECT_TRUE(ReadKey(ini, key)) << key.Key;
    EXPECT_EQ(ReadKey(ini, PublishedCount), 0);
    EXPECT_EQ(ReadKey(ini, LastPublishedCount), 0);
    EXPECT_EQ(ReadKey(ini, FtpPort), 21);
    EXPECT_EQ(ReadKey(ini, DesktopCurrent), -1);
    EXPECT_EQ(ReadKey(ini, FtpPassword), "");
    // The Source Root defaults to the project file's folder with a trailing slash.
    EXPECT_EQ(ReadSourceRoot(ini, project), dir.Path("site") + "/");
    // Created defaults to today's short date text.
    EXPECT_EQ(ReadCreated(ini), ShortDateText());
    EXPECT_TRUE(ReadListSection(ini, FilesSection).empty());
}

TEST(ProjectFileTest, StoredValuesWinOverDefaults) {
    TTestDir dir;
    // Section and key names here differ in case from the keys' own.
    const std::string project = dir.Write("p.Quorvel", "[header]\nEMail=ann@example.org\nCreated=\n"
                                                       "[PUBLISHING]\nSourceRoot=\nOverwrite=0\n"
                                                       "LastPublishedCount=12\n"
                                                       "[Files]\nCount=3\n1=/a.html\n3=/c.css\n");
    TBigIniFile ini(project);
    EXPECT_EQ(ReadKey(ini, Email), "ann@example.org"); // the wizard's spelling is the same key
    // A key that is present but empty reads as empty, not as its default.
    EXPECT_EQ(ReadCreated(ini), "");                   // present but empty: not the default
    EXPECT_EQ(ReadSourceRoot(ini, project), "");
    EXPECT_FALSE(ReadKey(ini, Overwrite));
    EXPECT_EQ(ReadKey(ini, LastPublishedCount), 12);
    // Entries are read by number up to Count. A missing number gives an empty string, so later
    // entries keep their positions.
    EXPECT_EQ(ReadListSection(ini, FilesSection), (std::vector<std::string>{"/a.html", "", "/c.css"}));
}

TEST(ProjectFileTest, PasswordIsStoredScrambledAndReadBackPlain) {
    TTestDir dir;
    const std::string project = dir.Path("p.Quorvel");
    {
        // The writer's scope ends before a fresh reader opens the file.
        TBigIniFile ini(project);
        WriteKey(ini, FtpPassword, "s3cret");
    }
    TBigIniFile ini(project);
    // The raw stored value differs from the plain password.
    EXPECT_NE(ini.ReadString(FtpSection, "Password", ""), "s3cret");
    EXPECT_EQ(ReadKey(ini, FtpPassword), "s3cret");
}

TEST(ProjectFileTest, DefaultSourceRootIsTheProjectFilesFolder) {
    EXPECT_EQ(DefaultSourceRoot("/home/ann/site/site.Quorvel"), "/home/ann/site/");
    // A bare file name has no folder, so the default is empty.
    EXPECT_EQ(DefaultSourceRoot("site.Quorvel"), "");
    // A tag's definitions live in the section named after it plus "_Define".
    EXPECT_EQ(TagDefineSection("FOOTER"), "FOOTER_Define");
}

} // namespace
