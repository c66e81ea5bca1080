#pragma once

// The version block that the build puts into each program's executable, in the ELF section
// ".quorvel_version", and the reading of it back.
//
// Layout (integers little-endian, no padding):
//
//   offset  size  content
//   0       4     magic "QVI1"
//   4       4     u32 fixed record size: 8 when the record follows, 0 when there is none
//   8       4     u32 number of translations T
//   12      4     u32 number of strings S
//   16      0/8   fixed record: u32 file version, most significant half (major << 16 | minor),
//                 u32 least significant half (patch << 16 | tweak)
//   ...     4*T   translations: u16 language, u16 code page
//   ...           S strings, each three zero-terminated UTF-8 texts: the key (language and code
//                 page as eight upper-case hex digits, "040904E4"), the name, the value
//
// Bytes after the last string are ignored.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace VersionBlock {

inline constexpr char kSectionName[] = ".quorvel_version";
inline constexpr std::string_view kMagic = "QVI1";
inline constexpr std::size_t kHeaderSize = 16;
inline constexpr std::uint32_t kFixedRecordSize = 8;

struct TTranslation {
    std::uint16_t Language;
    std::uint16_t CodePage;
    friend bool operator==(const TTranslation&, const TTranslation&) = default;
};

struct TString {
    std::string_view Key;
    std::string_view Name;
    std::string_view Value;
};

/// What a block holds, for writing one at compile time.
struct TContent {
    bool HasFixedRecord = true;
    std::uint32_t FileVersionMS = 0;
    std::uint32_t FileVersionLS = 0;
    std::span<const TTranslation> Translations;
    std::span<const TString> Strings;
};

/// The two halves of a four-part version.
constexpr std::uint32_t VersionHalf(std::uint32_t high, std::uint32_t low) {
    return (high & 0xFFFFu) << 16 | (low & 0xFFFFu);
}

constexpr std::size_t BlockSize(const TContent& content) {
    std::size_t size =
        kHeaderSize + (content.HasFixedRecord ? kFixedRecordSize : 0) + 4 * content.Translations.size();
    for (const TString& s : content.Strings)
        size += s.Key.size() + s.Name.size() + s.Value.size() + 3;
    return size;
}

/// The block's bytes; Size must be BlockSize(content).
template <std::size_t Size> constexpr std::array<char, Size> BuildBlock(const TContent& content) {
    std::array<char, Size> block{};
    std::size_t at = 0;
    auto put = [&](std::uint32_t value, int bytes) {
        for (int i = 0; i < bytes; ++i)
            block[at++] = static_cast<char>((value >> (8 * i)) & 0xFFu);
    };
    auto text = [&](std::string_view s) {
        for (char c : s)
            block[at++] = c;
        block[at++] = '\0';
    };
    for (char c : kMagic)
        block[at++] = c;
    put(content.HasFixedRecord ? kFixedRecordSize : 0, 4);
    put(static_cast<std::uint32_t>(content.Translations.size()), 4);
    put(static_cast<std::uint32_t>(content.Strings.size()), 4);
    if (content.HasFixedRecord) {
        put(content.FileVersionMS, 4);
        put(content.FileVersionLS, 4);
    }
    for (const TTranslation& t : content.Translations) {
        put(t.Language, 2);
        put(t.CodePage, 2);
    }
    for (const TString& s : content.Strings) {
        text(s.Key);
        text(s.Name);
        text(s.Value);
    }
    return block;
}

/// A block read back.
struct TParsed {
    std::optional<std::pair<std::uint32_t, std::uint32_t>> FixedRecord; // most, least significant
    std::vector<TTranslation> Translations;
    struct TEntry {
        std::string Key, Name, Value;
    };
    std::vector<TEntry> Strings;
};

/// The block in bytes, or none when it is not a whole block of this layout (wrong magic, a
/// count or a text that runs past the end).
[[nodiscard]] std::optional<TParsed> ParseBlock(std::span<const std::byte> bytes);

} // namespace VersionBlock
