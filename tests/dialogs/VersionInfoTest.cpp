#include "dialogs/core/VersionInfo.h"

#include "dialogs/core/VersionBlock.h"
#include "support/TestFiles.h"

#include <QProcess>
#include <gtest/gtest.h>

namespace {

using TTranslationPair = std::pair<std::uint16_t, std::uint16_t>;

TEST(VersionInfoTest, ReadsEveryPartOfAnExecutablesBlock) {
    const TVersionInfo info(QUORVEL_SAMPLE_FULL);
    ASSERT_TRUE(info.HasVersionData());
    EXPECT_EQ(info.TranslationCount(), 2);
    // Each translation is a (language, code page) pair, in the order of the block's table.
    EXPECT_EQ(info.GetTranslation(0), TTranslationPair(0x0409, 0x04E4));
    EXPECT_EQ(info.GetTranslation(1), TTranslationPair(0x0407, 0x04B0));
    // An index past either end of the table gives nullopt rather than failing.
    EXPECT_EQ(info.GetTranslation(2), std::nullopt);
    EXPECT_EQ(info.GetTranslation(-1), std::nullopt);
    // The four 16-bit parts are packed high to low: 1 = 0x0001, 2 = 0x0002, 65535 = 0xFFFF and
    // 40000 = 0x9C40.
    EXPECT_EQ(info.GetFileVersion(), 0x0001'0002'FFFF'9C40u);
    EXPECT_EQ(info.GetVersionText(), "1.2.65535.40000");

    const struct {
        const char* Name;
        int Index;
        const char* Expected;
    } strings[] = {
        {"ProductVersion", 0, "1.2-sample"},
        {"FileDescription", 0, "Version sample"},
        {"Comments", 0, "Carries a block of known content."},
        {"LegalCopyright", 0, "Copyright (C) the sample's authors"},
        {"FileDescription", 1, "Versionsbeispiel"},
        {"Comments", 1, ""},        // the second language has no such string
        {"FileDescription", 2, ""}, // no third translation
        {"FileDescription", -1, ""},
        {"NoSuchName", 0, ""},
    };
    // GetString looks the name up under the key of the translation at Index. For example, index 1
    // is (0x0407, 0x04B0), which gives the key "040704B0".
    for (const auto& s : strings) {
        SCOPED_TRACE(std::string(s.Name) + " " + std::to_string(s.Index));
        EXPECT_EQ(info.GetString(s.Name, s.Index), s.Expected);
    }
    // The key is four upper-case hex digits of the language, then four of the code page.
    EXPECT_EQ(info.GetStringForLanguage("FileDescription", 0x0407, 0x04B0), "Versionsbeispiel");
    // The same language with another code page forms the key "040904B0", which the block lacks.
    EXPECT_EQ(info.GetStringForLanguage("FileDescription", 0x0409, 0x04B0), "");
    EXPECT_EQ(info.GetStringByKey("ProductVersion", "040904E4"), "1.2-sample");
    EXPECT_EQ(info.GetStringByKey("FileDescription", "040704B0"), "Versionsbeispiel");
    // GetStringByKey needs the exact key; a matching language alone finds nothing.
    EXPECT_EQ(info.GetStringByKey("ProductVersion", "04090000"), "");
}

TEST(VersionInfoTest, ABlockWithoutTranslationsKeepsItsVersionButNoStrings) {
    const TVersionInfo info(QUORVEL_SAMPLE_NO_TRANSLATION);
    ASSERT_TRUE(info.HasVersionData());
    EXPECT_EQ(info.TranslationCount(), 0);
    EXPECT_EQ(info.GetTranslation(0), std::nullopt);
    EXPECT_EQ(info.GetVersionText(), "1.2.65535.40000");
    // With no translation table, GetString has no key to look under, so every name reads empty.
    for (const char* name : {"ProductVersion", "FileDescription", "Comments", "LegalCopyright"})
        EXPECT_EQ(info.GetString(name), "") << name;
    // The strings are there; only the table that names their language is missing.
    EXPECT_EQ(info.GetStringByKey("ProductVersion", "040904E4"), "1.2-sample");
}

TEST(VersionInfoTest, FilesWithoutABlockReadAsNoVersionData) {
    const TTestDir dir;
    // Missing files, empty files, folders and files that are not executables are all treated
    // alike, with no error reported.
    const std::string cases[] = {
        "/bin/true",                                 // an executable without the block
        dir.Write("notes.txt", "not an executable"), // not ELF
        dir.Write("empty", ""),
        dir.Path("missing"),
        dir.Path(), // a folder
    };
    for (const std::string& file : cases) {
        SCOPED_TRACE(file);
        const TVersionInfo info(file);
        EXPECT_FALSE(info.HasVersionData());
        EXPECT_EQ(info.TranslationCount(), 0);
        EXPECT_EQ(info.GetTranslation(0), std::nullopt);
        EXPECT_EQ(info.GetFileVersion(), 0u);
        EXPECT_EQ(info.GetVersionText(), "0.0.0.0");
        EXPECT_EQ(info.GetString("ProductVersion"), "");
        EXPECT_EQ(info.GetStringByKey("ProductVersion", "040904E4"), "");
    }
}

// Each 32-bit half splits into its high and low 16 bits, printed unsigned. For example, 0x8000FFFF
// gives 32768 and 65535, so a set top bit is never read as negative.
TEST(VersionInfoTest, FormatVersionGivesTheFourHalvesUnsigned) {
    const struct {
        std::uint32_t MS, LS;
        const char* Expected;
    } cases[] = {
        {0, 0, "0.0.0.0"},
        {0x00010002, 0x00030004, "1.2.3.4"},
        {0xFFFFFFFF, 0x8000FFFF, "65535.65535.32768.65535"},
        {0x000A0000, 0x0000000B, "10.0.0.11"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TVersionInfo::FormatVersion(c.MS, c.LS), c.Expected);
}

// The programs carry the project's version in their own files.
TEST(VersionInfoTest, QuorvelPublishCarriesAndPrintsTheProjectVersion) {
    const TVersionInfo info(QUORVEL_PUBLISH_PROGRAM);
    EXPECT_EQ(info.GetVersionText(), QUORVEL_FILE_VERSION);
    EXPECT_EQ(info.GetTranslation(0), TTranslationPair(0x0409, 0x04E4));
    EXPECT_EQ(info.GetString("ProductVersion"), QUORVEL_PRODUCT_VERSION);
    EXPECT_EQ(info.GetString("FileDescription"), "Quorvel command-line publisher");
    EXPECT_FALSE(info.GetString("Comments").empty());
    EXPECT_FALSE(info.GetString("LegalCopyright").empty());

    QProcess program;
    program.start(QStringLiteral(QUORVEL_PUBLISH_PROGRAM), {QStringLiteral("--version")});
    // Waits up to 60000 ms. ASSERT stops the test there, so the exit code and the output are never
    // read from a process that did not finish.
    ASSERT_TRUE(program.waitForFinished(60000));
    EXPECT_EQ(program.exitCode(), 0);
    // The expected output is the program name, a space, the version and one newline.
    EXPECT_EQ(program.readAllStandardOutput().toStdString(), "quorvel-publish " QUORVEL_FILE_VERSION "\n");
}

// A block is read only when whole: a cut-off or corrupt section gives no data rather than
// reading past its end.
TEST(VersionBlockTest, ParsesOnlyWholeBlocks) {
    using namespace VersionBlock;
    static constexpr TTranslation translations[] = {{0x0409, 0x04E4}};
    static constexpr TString strings[] = {{"040904E4", "ProductVersion", "9.8"},
                                          {"040904E4", "Comments", ""}};
    // The fields in order are: a fixed record present, the two version halves, the translations
    // and the strings. VersionHalf(9, 8) packs into 0x00090008, as the check below shows.
    static constexpr TContent content{true, VersionHalf(9, 8), VersionHalf(7, 6), translations, strings};
    // BlockSize computes, at compile time, the array length that BuildBlock fills.
    static constexpr auto block = BuildBlock<BlockSize(content)>(content);
    const auto bytes = std::as_bytes(std::span(block));

    const auto parsed = ParseBlock(bytes);
    ASSERT_TRUE(parsed);
    EXPECT_EQ(parsed->FixedRecord, std::pair(0x00090008u, 0x00070006u));
    EXPECT_EQ(parsed->Translations, std::vector<TTranslation>({{0x0409, 0x04E4}}));
    ASSERT_EQ(parsed->Strings.size(), 2u);
    EXPECT_EQ(parsed->Strings[0].Value, "9.8");
    EXPECT_EQ(parsed->Strings[1].Name, "Comments");
    EXPECT_EQ(parsed->Strings[1].Value, "");

    // Every prefix, from 0 bytes up to one byte short of the whole block, must be refused.
    for (std::size_t size = 0; size < bytes.size(); ++size)
        EXPECT_FALSE(ParseBlock(bytes.first(size))) << "cut to " << size << " bytes";

    // Each call alters one byte of a fresh copy, so the cases do not add up and bytes stays
    // intact.
    auto corrupt = [&](std::size_t offset, std::uint8_t value) {
        std::vector<std::byte> copy(bytes.begin(), bytes.end());
        copy[offset] = std::byte{value};
        return ParseBlock(copy);
    };
    EXPECT_FALSE(corrupt(0, 'X'));   // magic
    EXPECT_FALSE(corrupt(4, 4));     // a fixed record of another size
    EXPECT_FALSE(corrupt(11, 0xFF)); // a translation count far beyond the block
    EXPECT_FALSE(corrupt(15, 0xFF)); // a string count far beyond the block

    // A block with no fixed record, translations or strings still parses, but its FixedRecord
    // holds no value.
    static constexpr TContent bare{false, 0, 0, {}, {}};
    static constexpr auto bareBlock = BuildBlock<BlockSize(bare)>(bare);
    const auto bareParsed = ParseBlock(std::as_bytes(std::span(bareBlock)));
    ASSERT_TRUE(bareParsed);
    EXPECT_FALSE(bareParsed->FixedRecord);
}

} // namespace
