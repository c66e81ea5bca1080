/*
 * Tests the storage helpers by their inputs and outputs: case-insensitive text replacement,
 * mask-based file search, the byte-shift scramble pair, one-based range copying, drive-part and
 * separator handling, and system folder queries. Table-driven cases loop over rows and stream the
 * failing input, so a failed row names itself. The FindFiles fixture writes a fixed tree into a
 * temporary folder before each test and builds expected paths with the native separator. Results
 * are sorted before they are compared, because the tests do not check the search order.
 */
#include "storage/uSysHelpers.h"
#include "support/TestFiles.h"

#include <QDir>
#include <QStandardPaths>
#include <algorithm>
#include <gtest/gtest.h>

namespace {

// The platform's directory separator as a one-character string, so expected paths can be built
// with + and compared with the helpers' native-separator output.
const std::string kSep(1, QDir::separator().toLatin1());

TEST(ReplaceTextTest, ReplacesEveryOccurrenceIgnoringCase) {
    struct TCase {
        const char* Text;
        const char* Old;
        const char* New;
        const char* Expected;
    };
    // Each row is Text, Old, New and Expected; an empty Old leaves the text alone, and an empty
    // New deletes each match, so a-b-c becomes abc.
    const TCase cases[] = {{"Hello #NAME# and #name#", "#Name#", "Ann", "Hello Ann and Ann"},
                           {"aaaa", "aa", "a", "aa"},             // no overlap, result not searched again
                           {"abab", "ab", "ab-ab", "ab-abab-ab"}, // inserted text never searched
                           {"keep this", "", "x", "keep this"},
                           {"", "a", "b", ""},
                           {"a-b-c", "-", "", "abc"},
                           {"no match here", "#X#", "y", "no match here"},
                           {"#X##x#", "#x#", "[]", "[][]"},
                           {"aab", "ab", "!", "a!"}, // restart after a partial match
                           // é and É have the same byte length and match each other
                           {"Caf\xC3\xA9 CAF\xC3\x89", "caf\xC3\xA9", "Tea", "Tea Tea"},
                           {"\xC3\xA9t\xC3\xA9", "\xC3\x89", "e", "ete"},
                           // Cyrillic and Greek letters are folded as well
                           {"\xD0\xB4\xD0\xB0 \xD0\x94\xD0\x90", "\xD0\x94\xD0\xB0", "ok", "ok ok"},
                           {"\xCE\xB1\xCE\x91", "\xCE\x91", "a", "aa"},
                           // bytes that are not UTF-8 pass through untouched and can be matched themselves
                           {"\xFF#a#\xFE", "#A#", "x", "\xFFx\xFE"},
                           {"a\xC3(b\xC3(", "\xC3(", "_", "a_b_"},
                           {"\xE2\x82", "\xE2\x82", "cut", "cut"}, // truncated sequence at the end
                           // a match never begins inside a multi-byte character
                           {"\xC2\xA9 2024", "\xA9", "x", "\xC2\xA9 2024"}};
    for (const TCase& c : cases)
        EXPECT_EQ(ReplaceText(c.Text, c.Old, c.New), c.Expected) << c.Text << " / " << c.Old;
}

// Takes the list by value, so the caller's copy stays unsorted.
std::vector<std::string> Sorted(std::vector<std::string> list) {
    std::sort(list.begin(), list.end());
    return list;
}

class FindFilesTest : public testing::Test {
protected:
    void SetUp() override {
        // The names cover a mixed-case extension, one the mask does not contain, no extension, a
        // leading dot, a bare trailing dot, a trailing blank, nested folders, and hidden folders
        // or files.
        for (const char* name : {"a.html", "b.HTM", "c.htm5", "d", ".html", "e.txt", "f.", "g.html ", "h.snp",
                                 "sub/s.html", "sub/deeper/t.htm", ".hidden/x.html", "sub/.y.html"})
            Dir.Write(name, "x");
        Folder = Dir.Path();
    }
    [[nodiscard]] std::string In(std::string name) const {
        // Test names use '/', so it is swapped for the native separator before joining, which
        // makes In("sub/s.html") match what FindFiles returns.
        std::replace(name.begin(), name.end(), '/', kSep.front());
        return Folder + kSep + name;
    }

    TTestDir Dir;
    std::string Folder;
};

TEST_F(FindFilesTest, MaskIsALookupOfTheExtensionAsSubstring) {
    struct TCase {
        const char* Mask;
        std::vector<std::string> Names;
    };
    const TCase cases[] = {
        // .HTM and a bare "." occur in "*.HTML"; .HTM5 does not; d and .html have no extension;
        // the extension is taken from the name with trailing blanks removed, the name is kept as is
        {"*.html", {"a.html", "b.HTM", "f.", "g.html "}},
        {"*.HTML", {"a.html", "b.HTM", "f.", "g.html "}},
        {"*.snp", {"f.", "h.snp"}},
        {"*.txt;*.snp", {"e.txt", "f.", "h.snp"}},
        {"*.*", {"a.html", "b.HTM", "c.htm5", "d", "e.txt", "f.", "g.html ", "h.snp"}},
        {"", {}},
    };
    for (const TCase& c : cases) {
        std::vector<std::string> list;
        // The last argument false keeps the search to the folder itself; an empty mask still
        // succeeds but finds nothing.
        EXPECT_TRUE(FindFiles(Folder, list, c.Mask, false)) << c.Mask;
        std::vector<std::string> expected;
        for (const std::string& name : c.Names)
            expected.push_back(In(name));
        EXPECT_EQ(Sorted(list), Sorted(expected)) << c.Mask;
    }
}

TEST_F(FindFilesTest, RecursesIntoVisibleFoldersOnly) {
    std::vector<std::string> list;
    // The folder is passed with a trailing separator here and must give the same paths;
    // .hidden/x.html and sub/.y.html stay out of the result.
    EXPECT_TRUE(FindFiles(Folder + kSep, list, "*.html", true));
    EXPECT_EQ(Sorted(list), Sorted({In("a.html"), In("b.HTM"), In("f."), In("g.html "), In("sub/s.html"),
                                    In("sub/deeper/t.htm")}));
}

TEST_F(FindFilesTest, AppendsToTheListAndAMissingFolderAddsNothing) {
    std::vector<std::string> list{"kept"};
    EXPECT_TRUE(FindFiles(Folder, list, "*.snp", false));
    EXPECT_EQ(Sorted(list), Sorted({"kept", In("f."), In("h.snp")}));

    // A folder that does not exist and a path naming a file both return true and append nothing,
    // so the list keeps its three entries.
    EXPECT_TRUE(FindFiles(In("missing"), list, "*.*", true));
    EXPECT_TRUE(FindFiles(In("a.html"), list, "*.*", true)); // a file is no folder
    EXPECT_EQ(list.size(), 3u);
}

TEST(ScrambleTextTest, ShiftsEveryByteAndWrapsAround) {
    EXPECT_EQ(ScrambleText("AB", 1), "BC");
    EXPECT_EQ(UnscrambleText("BC", 1), "AB");
    // Worked wrap: 0xFF plus 2 is 0x101, kept as 0x01, and 0x00 plus 2 is 0x02; unscrambling
    // subtracts and wraps back.
    EXPECT_EQ(ScrambleText(std::string("\xFF\x00", 2), 2), std::string("\x01\x02", 2));
    EXPECT_EQ(UnscrambleText(std::string("\x01\x02", 2), 2), std::string("\xFF\x00", 2));
    EXPECT_EQ(ScrambleText("", 5), "");

    std::string every;
    for (int b = 0; b < 256; ++b)
        every.push_back(static_cast<char>(b));
    for (const int shift : {0, 1, 7, 128, 255, 256, 300, -1, -300}) {
        const std::string scrambled = ScrambleText(every, shift);
        ASSERT_EQ(scrambled.size(), every.size());
        // Byte 0 shifted must equal the shift reduced to 0..255: 300 gives 44, -1 gives 255, and
        // -300 gives (-44 + 256) % 256 = 212.
        EXPECT_EQ(static_cast<unsigned char>(scrambled[0]),
                  static_cast<unsigned>(((shift % 256) + 256) % 256))
            << shift;
        EXPECT_EQ(UnscrambleText(scrambled, shift), every) << shift;
        EXPECT_EQ(ScrambleText(UnscrambleText(every, shift), shift), every) << shift;
    }
}

TEST(CopyRangeTest, CopiesInclusiveRangeTrimmed) {
    // Positions are one-based and inclusive, so 2 to 4 of hello is ell; the result is trimmed of
    // blanks and tabs, and an end before the start gives "".
    EXPECT_EQ(CopyRange("hello", 2, 4), "ell");
    EXPECT_EQ(CopyRange("hello", 1, 5), "hello");
    EXPECT_EQ(CopyRange("  ab \t", 1, 6), "ab");
    EXPECT_EQ(CopyRange("hello", 3, 3), "l");
    EXPECT_EQ(CopyRange("hello", 4, 3), "");
}

TEST(GetDrivePartTest, TakesThePathUpToItsFirstColon) {
    // The result runs up to and includes the first colon, with leading blanks dropped; a path
    // without a colon gives "".
    EXPECT_EQ(GetDrivePart("C:\\Sites\\index.html"), "C:");
    EXPECT_EQ(GetDrivePart("https://example.org/a:b"), "https:");
    EXPECT_EQ(GetDrivePart(" d:x"), "d:");
    EXPECT_EQ(GetDrivePart("/home/user/site"), "");
    EXPECT_EQ(GetDrivePart(""), "");
}

TEST(AddTrailingBackslashTest, AppendsOneSeparator) {
    EXPECT_EQ(AddTrailingBackslash(""), "");
    EXPECT_EQ(AddTrailingBackslash("folder"), "folder" + kSep);
    EXPECT_EQ(AddTrailingBackslash("folder" + kSep), "folder" + kSep);
    EXPECT_EQ(AddTrailingBackslash(kSep), kSep);
}

TEST(SystemQueriesTest, FoldersEndAsPromised) {
    const std::string appData = GetShellFolder("AppData");
    // The expected AppData folder is Qt's generic data location in native separators; the test
    // main's test mode points it at a test location.
    const std::string expected =
        QDir::toNativeSeparators(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation))
            .toStdString();
    ASSERT_FALSE(expected.empty());
    EXPECT_EQ(appData, AddTrailingBackslash(expected));
    // Folder names are matched ignoring case, and an unknown name yields a lone separator, not an
    // empty string.
    EXPECT_EQ(GetShellFolder("appdata"), appData);
    EXPECT_EQ(GetShellFolder("No Such Folder"), kSep);

    const std::string temp = GetTempDir();
    ASSERT_FALSE(temp.empty());
    EXPECT_EQ(temp.back(), kSep.back());
    EXPECT_TRUE(QDir(QString::fromStdString(temp)).exists());

    for (const std::string& folder : {GetSystemDir(), GetWindowsDir()}) {
        ASSERT_FALSE(folder.empty());
        EXPECT_NE(folder.back(), kSep.back()) << folder;
        EXPECT_TRUE(QDir(QString::fromStdString(folder)).exists()) << folder;
    }
    EXPECT_LE(GetMachineName().size(), 15u);
    EXPECT_LE(GetCurrentUser().size(), 20u);
}

} // namespace
