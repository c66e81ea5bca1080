/*
 * Tests TBigIniFile, an INI store that loads a file into memory, answers reads from sections and
 * keys whose names match without regard to letter case, and writes the whole file back only after
 * a change. The fixture gives each test a TTestDir and one store.ini path in it. Helpers backdate
 * a file so that any rewrite shows in its modification time, and turn the store's out-parameter
 * readers into return values. Many tests close a store inside braces before checking the disk,
 * because releasing a store writes any pending change. Cases cover the reading dialect, the
 * written layout, number, bool and colour parsing, lists, load filters, the duplicate-section hook
 * and errors while writing.
 */
#include "storage/uBigIni.h"
#include "support/TestFiles.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <climits>
#include <gtest/gtest.h>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using TLines = std::vector<std::string>;

class BigIniTest : public ::testing::Test {
protected:
    // gtest builds a new fixture object for every test, so each test gets its own TTestDir.
    TTestDir Dir;

    std::string Path() const { return Dir.Path("store.ini"); }
    std::string WriteIni(const std::string& bytes) const { return Dir.Write("store.ini", bytes); }
    // Reads raw bytes, so checks compare the exact line ends and trailing blank lines that were
    // written.
    std::string OnDisk() const { return ReadBytes(Path()); }
};

// Backdate stamps this time and IsUntouched compares against it, so a rewrite is caught even when
// the new bytes equal the old ones.
const QDateTime OldTime(QDate(2001, 2, 3), QTime(4, 5, 6), Qt::UTC);

// Gives a file an old modification time, so that a rewrite with equal bytes still shows.
void Backdate(const std::string& path) {
    // The file must be open before its time can be set; a failure throws, so a test cannot pass
    // after silently skipping the backdate.
    QFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::ReadWrite) || !file.setFileTime(OldTime, QFileDevice::FileModificationTime))
        throw std::runtime_error("cannot backdate " + path);
}

// True only while no write since Backdate has moved the modification time away from OldTime.
bool IsUntouched(const std::string& path) {
    return QFileInfo(QString::fromStdString(path)).lastModified() == OldTime;
}

// ReadSection and ReadList append to the vector they are given, as later tests show, so each
// helper starts from an empty vector.
TLines AllOf(TBigIniFile& ini) {
    TLines lines;
    ini.ReadAll(lines);
    return lines;
}

TLines SectionsOf(TBigIniFile& ini) {
    TLines names;
    ini.ReadSections(names);
    return names;
}

TLines ValuesOf(TBigIniFile& ini, const std::string& section) {
    TLines lines;
    ini.ReadSectionValues(section, lines);
    return lines;
}

} // namespace

TEST_F(BigIniTest, MissingFileIsWrittenOnlyAfterAChange) {
    { TBigIniFile ini(Path()); }
    // Creating and releasing a store with no change never creates the file.
    EXPECT_FALSE(FileExists(Path()));

    {
        TBigIniFile ini(Path());
        ini.WriteString("Main", "Key", "value");
        EXPECT_TRUE(ini.Changed());
    }
    // After a change, each section is written as its header, its lines and one empty line, with CR
    // LF after every line.
    EXPECT_EQ(OnDisk(), "[Main]\r\nKey=value\r\n\r\n");
}

TEST_F(BigIniTest, AFolderInPlaceOfTheFileReadsAsEmpty) {
    // A folder at the file's path loads as an empty store, and loading it marks no change.
    QDir().mkpath(QString::fromStdString(Path()));
    TBigIniFile ini(Path());
    EXPECT_TRUE(SectionsOf(ini).empty());
    EXPECT_FALSE(ini.Changed());
}

TEST_F(BigIniTest, ReadsTheDialect) {
    struct TCase {
        const char* Name;
        std::string File, Section, Key, Expected;
    };
    // The line is 300 bytes; a read keeps its first 255, which is "k=" plus 253 bytes of value,
    // and drops the rest instead of treating it as a new line.
    const std::string longLine = "k=" + std::string(298, 'v');
    const std::vector<TCase> cases = {
        {"first of equal sections", "[A]\r\nx=1\r\n\r\n[a]\r\nx=2\r\n", "A", "x", "1"},
        {"names ignore case", "[Section]\r\nKey=v\r\n", "SECTION", "KEY", "v"},
        {"no trim of key", "[S]\r\nTitle = x\r\n", "S", "Title", "default"},
        {"key with its blank", "[S]\r\nTitle = x\r\n", "S", "Title ", " x"},
        {"value holds =", "[S]\r\na=b=c\r\n", "S", "a", "b=c"},
        {"empty value", "[S]\r\nk=\r\n", "S", "k", ""},
        {"first of equal keys", "[S]\r\nk=1\r\nK=2\r\n", "S", "k", "1"},
        {"LF ends", "[S]\nk=1\nm=2", "S", "m", "2"},
        {"CR ends", "[S]\rk=1\rm=2", "S", "m", "2"},
        {"0x1A ends the file", "[S]\nk=1\x1am=2\n", "S", "k", "1"},
        {"nothing after 0x1A", "[S]\nk=1\x1a\nm=2\n", "S", "m", "default"},
        {"300-byte line", "[S]\n" + longLine + "\nm=2", "S", "k", std::string(253, 'v')},
        {"rest of long line skipped", "[S]\n" + longLine + "\nm=2", "S", "m", "2"},
        {"lines before header", "k=1\n[S]\nm=2\n", "S", "k", "default"},
        {"byte-order mark", "\xEF\xBB\xBF[S]\nk=1\n[T]\nk=2\n", "S", "k", "default"},
        {"after byte-order mark", "\xEF\xBB\xBF[S]\nk=1\n[T]\nk=2\n", "T", "k", "2"},
        {"blank before header", "[S]\nk=1\n [T]\nk=2\n", "S", "k", "1"},
        {"not a header: blank after", "[S]\n[T] \nk=2\n", "S", "k", "2"},
        {"empty section name", "[]\nk=1\n", "", "k", "1"},
        {"brackets inside name", "[a]b]\nk=1\n", "a]b", "k", "1"},
        {"no such section", "[S]\nk=1\n", "T", "k", "default"},
    };
    // Each case rewrites store.ini and opens a fresh store, so no case sees another's data;
    // reading alone must never set Changed.
    for (const TCase& c : cases) {
        WriteIni(c.File);
        TBigIniFile ini(Path());
        EXPECT_EQ(ini.ReadString(c.Section, c.Key, "default"), c.Expected) << c.Name;
        EXPECT_FALSE(ini.Changed()) << c.Name;
    }
}

TEST_F(BigIniTest, KeepsUnusualLinesAndSectionsInMemory) {
    // The file holds a whitespace-only line, a comment, a line with no '=', an empty line, a
    // section with no lines and an ordinary key.
    WriteIni("[S]\n   \n; note\nplain\n\n[Empty]\n[S2]\nk=1\n");
    TBigIniFile ini(Path());
    // The whitespace-only, comment and plain lines stay in section S, but the empty line after
    // them is dropped.
    EXPECT_EQ(ValuesOf(ini, "s"), (TLines{"   ", "; note", "plain"}));
    EXPECT_EQ(SectionsOf(ini), (TLines{"S", "Empty", "S2"}));
    TLines keys;
    ini.ReadSection("S2", keys);
    // ReadSection appends, so keys holds S2's "k" and then one empty key for each of S's three
    // lines without '='.
    ini.ReadSection("S", keys);
    EXPECT_EQ(keys, (TLines{"k", "", "", ""}));
    // ReadAll gives each section's header, its lines and an empty entry, and leaves out the
    // section Empty, which has no lines.
    EXPECT_EQ(AllOf(ini), (TLines{"[S]", "   ", "; note", "plain", "", "[S2]", "k=1", ""}));
}

TEST_F(BigIniTest, ReleaseWithoutChangeLeavesAMessyFileAlone) {
    // Holds a line before any header, a duplicate section differing in case, a CR line end and a
    // 0x1A byte followed by more text.
    const std::string messy = "junk\n[A]\nx=1\n\n[a]\nx=2\n[B]\rm=1\x1a[C]\n";
    WriteIni(messy);
    Backdate(Path());
    {
        TBigIniFile ini(Path());
        // Loading picks the first of the duplicate sections, but with nothing changed the release
        // leaves the file's bytes and time alone.
        EXPECT_EQ(ini.ReadString("a", "X", ""), "1");
    }
    EXPECT_EQ(OnDisk(), messy);
    EXPECT_TRUE(IsUntouched(Path()));
}

TEST_F(BigIniTest, WriteBackUsesTheWritingLayout) {
    // Exercises what a rewrite drops or keeps: text before the first header, an empty line, a
    // duplicate section, CR line ends, a section about to lose its only key, and everything after
    // 0x1A.
    WriteIni("junk\n[A]\n; comment\n\nk=1\n[a]\nk=2\n[B]\rm=1\r\n[Gone]\ng=1\n[C]\nz=1\x1a[D]\nd=1\n");
    {
        TBigIniFile ini(Path());
        ini.WriteString("A", "k", "3");
        ini.DeleteKey("Gone", "g");
        ini.WriteInteger("New", "n", -42);
        ini.WriteBool("New", "b", true);
    }
    // The junk line, the empty line in A, the duplicate [a], the emptied Gone and the [D] after
    // 0x1A are all gone; new sections go at the end, and true is written as 1.
    EXPECT_EQ(OnDisk(), "[A]\r\n; comment\r\nk=3\r\n\r\n"
                        "[B]\r\nm=1\r\n\r\n"
                        "[C]\r\nz=1\r\n\r\n"
                        "[New]\r\nn=-42\r\nb=1\r\n\r\n");
}

TEST_F(BigIniTest, WriteStringReplacesOnlyRealChanges) {
    WriteIni("[Section]\r\nKey=v\r\nOther=o\r\n");
    TBigIniFile ini(Path());
    // The value equals the stored one and names match without regard to case, so nothing changes.
    ini.WriteString("SECTION", "KEY", "v");
    EXPECT_FALSE(ini.Changed());
    ini.WriteString("SECTION", "KEY", "w");
    EXPECT_TRUE(ini.Changed());
    ini.WriteString("section", "new", "n");
    // The replaced line takes the key's spelling from the call, and a new key goes to the end of
    // its section.
    EXPECT_EQ(ValuesOf(ini, "Section"), (TLines{"KEY=w", "Other=o", "new=n"}));
    // UpdateFile writes the file and clears Changed.
    ini.UpdateFile();
    EXPECT_FALSE(ini.Changed());
    ini.WriteString("Section", "key", "w"); // a key's letter case alone is no change
    EXPECT_FALSE(ini.Changed());
    // Values compare with letter case, so W against w is a change, and the line again takes the
    // caller's key spelling.
    ini.WriteString("Section", "key", "W");
    EXPECT_TRUE(ini.Changed());
    EXPECT_EQ(ValuesOf(ini, "Section"), (TLines{"key=W", "Other=o", "new=n"}));
    // The header keeps the spelling it was loaded with, whatever case later calls use.
    EXPECT_EQ(SectionsOf(ini), (TLines{"Section"}));
}

TEST_F(BigIniTest, CutsTextsTo255Bytes) {
    TBigIniFile ini(Path());
    // A written line is cut to 255 bytes: "Key=" is 4, leaving 251 bytes of value.
    ini.WriteString("S", "Key", std::string(300, 'v'));
    const std::string line = ValuesOf(ini, "S").at(0);
    EXPECT_EQ(line, "Key=" + std::string(251, 'v'));
    EXPECT_EQ(ini.ReadString("S", "Key", ""), std::string(251, 'v'));
    // The default text is cut to 255 bytes as well.
    EXPECT_EQ(ini.ReadString("S", "Missing", std::string(300, 'd')), std::string(255, 'd'));
}

// A name of 254 or 255 bytes would give a header line over 255 bytes, which would read
// back as an ordinary line and move the section's lines into the one before it.
TEST_F(BigIniTest, LongSectionNamesReadBackAsTheirSection) {
    const std::string name(300, 's');
    {
        TBigIniFile ini(Path());
        ini.WriteString("Before", "b", "1");
        ini.WriteString(name, "k", "v");
    }
    TBigIniFile ini(Path());
    // The name is cut to 253 bytes, so "[" plus name plus "]" makes a 255-byte header; a read with
    // the full 300-byte name still finds it.
    EXPECT_EQ(SectionsOf(ini), (TLines{"Before", std::string(253, 's')}));
    EXPECT_EQ(ini.ReadString(name, "k", ""), "v");
    EXPECT_EQ(ValuesOf(ini, "Before"), (TLines{"b=1"}));
}

// A line break or 0x1A inside a text would split its line on the next load, injecting
// lines or sections, or (0x1A) ending the file there: texts stop before one.
TEST_F(BigIniTest, TextsStopBeforeLineBreaks) {
    {
        TBigIniFile ini(Path());
        // Stored as "a": the text stops at the CR, so no [Evil] section appears on reload.
        ini.WriteString("S", "k", "a\r\n[Evil]\r\nx=1");
        ini.WriteString("S", "eof", "b\x1a tail");
        // Section and key names are cut the same way, giving section "T" and key "n".
        ini.WriteString("T\n[U]", "n\rm", "c");
        ini.WriteList("L", {"one\ntwo"});
        ini.WriteString("Z", "last", "kept");
        // The cut is made on write, in memory, before anything reaches the disk.
        EXPECT_EQ(ini.ReadString("S", "k", ""), "a");
    }
    TBigIniFile ini(Path());
    EXPECT_EQ(SectionsOf(ini), (TLines{"S", "T", "L", "Z"}));
    EXPECT_EQ(ini.ReadString("S", "eof", ""), "b");
    EXPECT_EQ(ini.ReadString("T", "n", ""), "c");
    EXPECT_EQ(ini.ReadString("L", "1", ""), "one");
    EXPECT_EQ(ini.ReadString("Z", "last", ""), "kept");
}

TEST_F(BigIniTest, ReadIntegerAcceptsItsBases) {
    struct TCase {
        std::string Text;
        int32_t Expected;
    };
    // The default, returned whenever a text does not parse.
    const int32_t d = 777;
    const std::vector<TCase> cases = {
        {"31", 31},
        {"0x1F", 31},
        {"0X1f", 31},
        {"$1f", 31},
        {"x1F", 31},
        {" 31", 31},
        {"\t+31", 31},
        {"-31", -31},
        {"-$1F", -31},
        {" 0x1f", 31},
        {"%11111", 31},
        {"&37", 31},
        {"0031", 31},
        {"$FFFFFFFF", -1},
        {"$80000000", INT_MIN},
        {"2147483647", INT_MAX},
        {"-2147483648", INT_MIN},
        {"", d},
        {"12a", d},
        {"12 ", d},
        {"3.5", d},
        {"2147483648", d},
        {"$100000000", d},
        {"$", d},
        {"0x", d},
        {"-", d},
        {"%12", d},
        {"&8", d},
        {"+-1", d},
        {"true", d},
    };
    // One key is overwritten on every round, so each read sees only its own case's text.
    TBigIniFile ini("");
    for (const TCase& c : cases) {
        // Worked examples: "&37" is octal 3*8+7 = 31 and "%11111" is binary 16+8+4+2+1 = 31; hex
        // may fill 32 bits and wraps to a signed value, while decimal past INT_MAX, trailing
        // blanks, fractions and lone prefixes give the default.
        ini.WriteString("S", "n", c.Text);
        EXPECT_EQ(ini.ReadInteger("S", "n", d), c.Expected) << '"' << c.Text << '"';
    }
    EXPECT_EQ(ini.ReadInteger("S", "missing", d), d);
    ini.WriteInteger("S", "n", INT_MIN);
    // INT_MIN is written as its full decimal text with the sign.
    EXPECT_EQ(ini.ReadString("S", "n", ""), "-2147483648");
}

TEST_F(BigIniTest, ReadBoolIsAnyNonZeroInteger) {
    struct TCase {
        std::string Text;
        bool IfDefaultFalse, IfDefaultTrue;
    };
    const std::vector<TCase> cases = {
        {"1", true, true},     {"2", true, true},    {"-1", true, true}, {"0", false, false},
        {"True", false, true}, {"yes", false, true}, {"", false, true},
    };
    TBigIniFile ini("");
    for (const TCase& c : cases) {
        ini.WriteString("S", "b", c.Text);
        EXPECT_EQ(ini.ReadBool("S", "b", false), c.IfDefaultFalse) << c.Text;
        EXPECT_EQ(ini.ReadBool("S", "b", true), c.IfDefaultTrue) << c.Text;
    }
    ini.WriteBool("S", "b", false);
    EXPECT_EQ(ini.ReadString("S", "b", ""), "0");
}

TEST_F(BigIniTest, EmptyKeyErasesTheSectionOrWritesTheFile) {
    WriteIni("[A]\r\na=1\r\n\r\n[B]\r\nb=1\r\n\r\n");
    TBigIniFile ini(Path());
    // An empty key erases the named section, matched without regard to case, whatever value is
    // passed.
    ini.WriteString("a", "", "anything");
    EXPECT_EQ(SectionsOf(ini), (TLines{"B"}));
    EXPECT_EQ(ini.ReadString("A", "a", "gone"), "gone");
    EXPECT_TRUE(ini.Changed());
    // An empty section and key write the file and clear Changed, so the disk holds only B.
    ini.WriteString("", "", "");
    EXPECT_FALSE(ini.Changed());
    EXPECT_EQ(OnDisk(), "[B]\r\nb=1\r\n\r\n");
    // Erasing a section that does not exist sets no change.
    ini.EraseSection("missing");
    EXPECT_FALSE(ini.Changed());
}

TEST_F(BigIniTest, DeleteKeyOnAMissingSectionChangesNothing) {
    const std::string file = "[A]\r\na=1\r\n\r\n";
    WriteIni(file);
    Backdate(Path());
    {
        TBigIniFile ini(Path());
        // A missing section is created empty in memory, but Changed stays false.
        ini.DeleteKey("Nowhere", "k");
        ini.DeleteKey("A", "missing");
        EXPECT_FALSE(ini.Changed());
        EXPECT_EQ(SectionsOf(ini), (TLines{"A", "Nowhere"})); // left in memory, never written
    }
    // Nothing was changed, so the file keeps its bytes and its old time.
    EXPECT_EQ(OnDisk(), file);
    EXPECT_TRUE(IsUntouched(Path()));
}

TEST_F(BigIniTest, ASectionWithoutLinesIsNotWritten) {
    WriteIni("[A]\r\na=1\r\n[B]\r\nb=1\r\n");
    {
        TBigIniFile ini(Path());
        // Deletes key a from section A, matching names without regard to case, leaving A with no
        // lines.
        ini.DeleteKey("a", "A");
        EXPECT_TRUE(AllOf(ini) == (TLines{"[B]", "b=1", ""}));
    }
    // The emptied section is left out of the written file as well.
    EXPECT_EQ(OnDisk(), "[B]\r\nb=1\r\n\r\n");
}

TEST_F(BigIniTest, FindsSectionsAfterErasingOthers) {
    TBigIniFile ini("");
    // Builds 300 sections, then erases every third one (0, 3 ... 297), 100 in all, using a
    // different letter case.
    for (int i = 0; i < 300; ++i)
        ini.WriteInteger("Sec" + std::to_string(i), "n", i);
    for (int i = 0; i < 300; i += 3)
        ini.EraseSection("SEC" + std::to_string(i));
    // 200 sections remain; Sec0 comes back as a new section after them.
    ini.WriteInteger("Sec0", "n", 100); // created anew at the end
    TLines expected;
    for (int i = 0; i < 300; ++i)
        if (i % 3 != 0)
            expected.push_back("Sec" + std::to_string(i));
    expected.push_back("Sec0");
    EXPECT_EQ(SectionsOf(ini), expected);
    // Every lookup must still find the right section after the erasures; erased names read as the
    // default -1.
    for (int i = 1; i < 300; ++i)
        EXPECT_EQ(ini.ReadInteger("sec" + std::to_string(i), "n", -1), i % 3 == 0 ? -1 : i) << i;
    EXPECT_EQ(ini.ReadInteger("sec0", "N", -1), 100);
    EXPECT_EQ(ValuesOf(ini, "SEC299"), (TLines{"n=299"}));
    // Recreates the 99 other erased names: 200 + Sec0 + 99 gives 300 sections again.
    for (int i = 3; i < 300; i += 3)
        ini.WriteInteger("sec" + std::to_string(i), "n", -i);
    EXPECT_EQ(SectionsOf(ini).size(), 300u);
    for (int i = 1; i < 300; ++i)
        EXPECT_EQ(ini.ReadInteger("Sec" + std::to_string(i), "n", 0), i % 3 == 0 ? -i : i) << i;
}

TEST_F(BigIniTest, WriteListWritesCountAndNumberedKeys) {
    {
        TBigIniFile ini(Path());
        ini.WriteList("ProjMRU", {"a", "b", "c"});
        // A list is written as Count and then keys 1 to n.
        EXPECT_EQ(ValuesOf(ini, "ProjMRU"), (TLines{"Count=3", "1=a", "2=b", "3=c"}));
        ini.WriteList("ProjMRU", {"a", "b"});
        // Writing a shorter list removes the old trailing numbered key.
        EXPECT_EQ(ValuesOf(ini, "ProjMRU"), (TLines{"Count=2", "1=a", "2=b"}));
    }
    const std::string written = OnDisk();
    Backdate(Path());
    {
        TBigIniFile ini(Path());
        // Same list under another letter case: no change, so the file keeps its bytes and time.
        ini.WriteList("projmru", {"a", "b"});
        EXPECT_FALSE(ini.Changed());
        TLines list{"kept"};
        // ReadList appends after what the vector already holds.
        ini.ReadList("ProjMRU", list, "");
        EXPECT_EQ(list, (TLines{"kept", "a", "b"}));
    }
    EXPECT_EQ(OnDisk(), written);
    EXPECT_TRUE(IsUntouched(Path()));
}

TEST_F(BigIniTest, WriteListKeepsOtherLinesInPlace) {
    WriteIni("[L]\r\n2=old2\r\nnote=x\r\ncount=2\r\n1=old1\r\nlast=y\r\n");
    TBigIniFile ini(Path());
    ini.WriteList("L", {"n1", "n2", "n3"});
    // The old numbered lines are removed and the new ones go to the end; Count keeps its place in
    // the section but takes the spelling Count.
    EXPECT_EQ(ValuesOf(ini, "L"), (TLines{"note=x", "Count=3", "last=y", "1=n1", "2=n2", "3=n3"}));
}

TEST_F(BigIniTest, WriteListDeletesOnlyTheFirstLineOfEachOldKey) {
    // Duplicate and uncounted keys are replaced in place, as one DeleteKey per old key leaves them.
    WriteIni("[L]\r\nCount=1\r\n1=a\r\n1=b\r\n2=c\r\n");
    TBigIniFile ini(Path());
    // With old Count=1 only the first "1=a" is removed; "1=b" and "2=c" stay and are overwritten
    // in place by 1=x and 2=y.
    ini.WriteList("L", {"x", "y"});
    EXPECT_EQ(ValuesOf(ini, "L"), (TLines{"Count=2", "1=x", "2=y"}));
}

TEST_F(BigIniTest, WriteListRestoresChangedOnlyWhenItWasClear) {
    WriteIni("[L]\r\nCount=1\r\n1=a\r\n");
    TBigIniFile ini(Path());
    // An unchanged list leaves a clear Changed clear.
    ini.WriteList("L", {"a"});
    EXPECT_FALSE(ini.Changed());
    ini.WriteString("Other", "k", "v");
    // An unchanged list does not clear a Changed set by an earlier write.
    ini.WriteList("L", {"a"});
    EXPECT_TRUE(ini.Changed());
    ini.UpdateFile();
    // An empty list on a new section still writes Count=0, which sets Changed.
    ini.WriteList("Fresh", {});
    EXPECT_TRUE(ini.Changed());
    EXPECT_EQ(ValuesOf(ini, "Fresh"), (TLines{"Count=0"}));
}

TEST_F(BigIniTest, ReadListFillsGapsWithTheDefault) {
    struct TCase {
        const char* Name;
        std::string File;
        TLines Expected;
    };
    const std::vector<TCase> cases = {
        {"gap", "[L]\nCount=3\n1=a\n3=c\n", {"a", "-", "c"}},
        {"no count", "[L]\n1=a\n", {}},
        {"negative count", "[L]\nCount=-2\n1=a\n", {}},
        {"keys not canonical", "[L]\nCount=2\n01=a\n 2=b\n1=x\n", {"x", "-"}},
        {"later duplicate ignored", "[L]\nCount=1\n1=a\n1=b\n", {"a"}},
        // A damaged Count is not trusted past one entry per line of the section.
        {"huge count", "[L]\nCount=2000000000\n1=a\n", {"a", "-"}},
    };
    for (const TCase& c : cases) {
        WriteIni(c.File);
        TBigIniFile ini(Path());
        TLines list;
        // The section name is given in lower case and still matches [L].
        ini.ReadList("l", list, "-");
        EXPECT_EQ(list, c.Expected) << c.Name;
    }
}

TEST_F(BigIniTest, WriteListOverAHugeOldCountIsQuick) {
    // Both old numbered lines must go, including the one keyed 2147483647.
    WriteIni("[L]\nCount=2147483647\n1=a\n2147483647=z\n");
    TBigIniFile ini(Path());
    // The test only finishes if removing the old keys does not take one step per counted key.
    ini.WriteList("L", {"b"});
    EXPECT_EQ(ValuesOf(ini, "L"), (TLines{"Count=1", "1=b"}));
}

TEST_F(BigIniTest, LoadFiltersChangeOrdinaryLines) {
    struct TCase {
        const char* Name;
        void (*Set)(TBigIniFile&);
        TLines Expected;
    };
    // One file with a comment, blanks around '=', quoted values, unbalanced quotes, an empty key
    // and a line with no '=' and trailing blanks.
    const std::string file = "[S]\n; c\nk \t= \t v\nq='x'\nr=\"y\"\ns=\"z'\n=\"w\"\nt=\"\nplain  \n";
    const std::vector<TCase> cases = {
        {"none",
         [](TBigIniFile&) {},
         {"; c", "k \t= \t v", "q='x'", "r=\"y\"", "s=\"z'", "=\"w\"", "t=\"", "plain  "}},
        {"comments",
         [](TBigIniFile& i) { i.SkipCommentLines = true; },
         {"k \t= \t v", "q='x'", "r=\"y\"", "s=\"z'", "=\"w\"", "t=\"", "plain  "}},
        {"trim equals",
         [](TBigIniFile& i) { i.TrimAroundEquals = true; },
         {"; c", "k=v", "q='x'", "r=\"y\"", "s=\"z'", "=\"w\"", "t=\"", "plain  "}},
        {"quotes",
         [](TBigIniFile& i) { i.StripValueQuotes = true; },
         {"; c", "k \t= \t v", "q=x", "r=y", "s=\"z'", "=\"w\"", "t=\"", "plain  "}},
        {"line ends",
         [](TBigIniFile& i) { i.TrimLineEnds = true; },
         {"; c", "k \t= \t v", "q='x'", "r=\"y\"", "s=\"z'", "=\"w\"", "t=\"", "plain"}},
        {"without equals",
         [](TBigIniFile& i) { i.SkipLinesWithoutEquals = true; },
         {"k \t= \t v", "q='x'", "r=\"y\"", "s=\"z'", "=\"w\"", "t=\""}},
    };
    WriteIni(file);
    for (const TCase& c : cases) {
        // A fresh store per case has one filter set before LoadFile, because filters change lines
        // as they are loaded.
        TBigIniFile ini("");
        c.Set(ini);
        ini.LoadFile(Path());
        // Quotes are stripped only when a value starts and ends with the same quote and the key is
        // not empty; SkipLinesWithoutEquals drops both the comment and the plain line.
        EXPECT_EQ(ValuesOf(ini, "S"), c.Expected) << c.Name;
    }
}

TEST_F(BigIniTest, TrimAroundEqualsStopsAtTheFirstByte) {
    WriteIni("[S]\n \t= v\n");
    TBigIniFile ini("");
    ini.TrimAroundEquals = true;
    ini.LoadFile(Path());
    // With an empty key, the blank and tab before '=' are removed, but the blank after it stays.
    EXPECT_EQ(ValuesOf(ini, "S"), (TLines{"= v"}));
}

TEST_F(BigIniTest, DuplicateSectionHookChoosesTheSurvivor) {
    // Section A appears three times, spelled A, a and A, with other sections between.
    WriteIni("[A]\nx=1\n[B]\nb=1\n[a]\nx=2\n[C]\nc=1\n[A]\nx=3\n");
    struct TCall {
        std::string Name;
        TLines Kept, Duplicate;
    };
    std::vector<TCall> calls;
    TBigIniFile ini("");
    ini.DuplicateSectionHook = [&](const std::string& name, const TIniLines& kept,
                                   const TIniLines& duplicate) {
        calls.push_back({name, kept, duplicate});
        // Returning true keeps the earlier section and drops the duplicate; false drops the
        // earlier one and keeps the duplicate.
        return kept.at(0) != "x=1"; // the first one gives way to the second, which stays
    };
    ini.LoadFile(Path());
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].Name, "A");
    // The first call gets A's lines as kept and a's lines as the duplicate.
    EXPECT_EQ(calls[0].Duplicate, (TLines{"x=2"}));
    EXPECT_EQ(calls[1].Kept, (TLines{"x=2"}));
    EXPECT_EQ(calls[1].Duplicate, (TLines{"x=3"}));
    // The surviving a keeps its own position after B, and the dropped third A leaves no trace.
    EXPECT_EQ(SectionsOf(ini), (TLines{"B", "a", "C"}));
    EXPECT_EQ(ini.ReadString("A", "x", ""), "2");
    // The load itself set Changed here, and nothing cleared it.
    EXPECT_TRUE(ini.Changed()); // only the constructor clears what the load set
}

TEST_F(BigIniTest, ColoursUseNamesOrHexadecimal) {
    struct TCase {
        int32_t Color;
        std::string Text;
    };
    const std::vector<TCase> cases = {
        {0x000000, "clBlack"},  {0x0000FF, "clRed"},     {0xFFFFFF, "clWhite"},
        {0xC0C0C0, "clSilver"}, {0x123456, "$00123456"}, {static_cast<int32_t>(0x80000005), "$80000005"},
    };
    TBigIniFile ini("");
    for (const TCase& c : cases) {
        ini.WriteColor("C", "c", c.Color);
        EXPECT_EQ(ini.ReadString("C", "c", ""), c.Text);
        EXPECT_EQ(ini.ReadColor("C", "c", 1), c.Color) << c.Text;
    }
    ini.WriteString("C", "name", "CLLIME");
    ini.WriteString("C", "number", "255");
    ini.WriteString("C", "bad", "reddish");
    // Names are matched without regard to letter case, and plain decimal is accepted.
    EXPECT_EQ(ini.ReadColor("C", "name", 1), 0x00FF00);
    EXPECT_EQ(ini.ReadColor("C", "number", 1), 255);
    // A text that is neither a name nor a number gives the default.
    EXPECT_EQ(ini.ReadColor("C", "bad", 0x00FF00), 0x00FF00);
    EXPECT_EQ(ini.ReadColor("C", "missing", 0x123456), 0x123456);
}

TEST_F(BigIniTest, FailedWriteLeavesDiskAndChangedAsTheyWere) {
    struct TCase {
        const char* Name;
        std::string Target;
    };
    Dir.Write("file", "content");
    QDir().mkpath(QString::fromStdString(Dir.Path("folder")));
    // A folder that does not exist, a file used as a folder, and a folder in place of the file.
    const std::vector<TCase> cases = {
        {"missing folder", Dir.Path("missing/store.ini")},
        {"parent is a file", Dir.Path("file/store.ini")},
        {"target is a folder", Dir.Path("folder")},
    };
    for (const TCase& c : cases) {
        const auto attempt = [&c] {
            TBigIniFile ini(c.Target);
            ini.WriteString("S", "k", "v");
            try {
                // UpdateFile must throw, with the target path in the message.
                ini.UpdateFile();
                ADD_FAILURE() << c.Name << ": no error";
            } catch (const EIniFileError& error) {
                EXPECT_NE(std::string(error.what()).find(c.Target), std::string::npos) << c.Name;
            }
            // A failed write keeps Changed and the data in memory, so the change can still be
            // written later.
            EXPECT_TRUE(ini.Changed()) << c.Name;
            EXPECT_EQ(ini.ReadString("S", "k", ""), "v") << c.Name;
        };
        // Releasing the store tries the write again and throws, so attempt itself must throw.
        EXPECT_THROW(attempt(), EIniFileError) << c.Name; // the release tries again and reports
    }
    // None of the failures created or changed anything on disk.
    EXPECT_EQ(ReadBytes(Dir.Path("file")), "content");
    EXPECT_TRUE(QFileInfo(QString::fromStdString(Dir.Path("folder"))).isDir());
    EXPECT_TRUE(QDir(QString::fromStdString(Dir.Path("folder"))).isEmpty());
    EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(Dir.Path("missing"))));
}

TEST_F(BigIniTest, ReleaseDuringAnotherErrorDoesNotThrow) {
    const std::string target = Dir.Path("missing/store.ini");
    try {
        TBigIniFile ini(target);
        ini.WriteString("S", "k", "v");
        // The store is released while this exception unwinds; its own write error must not escape,
        // so the first exception arrives intact.
        throw std::logic_error("first");
    } catch (const std::logic_error& error) {
        EXPECT_STREQ(error.what(), "first");
    }
}

TEST_F(BigIniTest, AStoreMadeWhileUnwindingStillReportsItsOwnError) {
    struct TCleanup {
        std::string Target;
        bool Reported = false;
        // Runs while another exception unwinds, yet the store made here must still throw its own
        // write error.
        ~TCleanup() {
            try {
                TBigIniFile ini(Target);
                ini.WriteString("S", "k", "v");
            } catch (const EIniFileError&) {
                Reported = true;
            }
            // Fails if the store's release did not throw.
            EXPECT_TRUE(Reported);
        }
    };
    try {
        TCleanup cleanup{Dir.Path("missing/store.ini")};
        throw std::logic_error("first");
    } catch (const std::logic_error&) {
    }
}

TEST_F(BigIniTest, AnUnreadableFileFailsTheCreation) {
    // On Linux, /proc/self/mem exists as a file but cannot be read like one; elsewhere the test is
    // skipped.
    if (!QFileInfo(QStringLiteral("/proc/self/mem")).isFile())
        GTEST_SKIP() << "needs a file that exists but cannot be read";
    // A load that fails on an existing file throws instead of giving an empty store.
    EXPECT_THROW(TBigIniFile("/proc/self/mem"), EIniFileError);
}

TEST_F(BigIniTest, WriteBackKeepsThePermissions) {
    WriteIni("[S]\r\nk=1\r\n");
    const QString path = QString::fromStdString(Path());
    const auto permissions = QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup;
    // Sets owner read and write and group read, so the check can see whether the rewrite kept
    // them.
    QFile::setPermissions(path, permissions);
    {
        TBigIniFile ini(Path());
        ini.WriteString("S", "k", "2");
    }
    // The file was rewritten with the new value.
    EXPECT_EQ(OnDisk(), "[S]\r\nk=2\r\n\r\n");
    EXPECT_EQ(QFile::permissions(path) & QFileDevice::Permissions(0x7077),
              permissions); // owner, group, others
}

TEST_F(BigIniTest, KeysStayFoundThroughEdits) {
    TBigIniFile ini("");
    // Thirty keys in one section, enough that lookups go through the key index.
    for (int i = 0; i < 30; ++i)
        ini.WriteInteger("S", "Key" + std::to_string(i), i);
    EXPECT_EQ(ini.ReadInteger("s", "KEY29", -1), 29); // after a search, edits keep the key index in step
    // Each edit below deletes, replaces or adds lines and must keep that index in step.
    ini.DeleteKey("S", "key5");
    ini.WriteInteger("S", "KEY10", 100);
    ini.WriteString("S", "plain", "p");
    ini.WriteList("S", {"a", "b"});
    ini.DeleteKey("S", "Key0");
    ini.WriteInteger("S", "Key30", 30);
    // Key5 is gone, Key10 holds 100, Key30 was added and every other key keeps its number.
    for (int i = 1; i < 31; ++i)
        EXPECT_EQ(ini.ReadInteger("S", "key" + std::to_string(i), -1), i == 5 ? -1 : i == 10 ? 100 : i) << i;
    EXPECT_EQ(ini.ReadInteger("S", "Key0", -1), -1);
    // Key 2 comes from the list written into the same section.
    EXPECT_EQ(ini.ReadString("S", "2", ""), "b");
    EXPECT_EQ(ini.ReadString("S", "PLAIN", ""), "p");
}
