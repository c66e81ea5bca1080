#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

/// The version information of an executable: the version block the build embeds in the
/// ELF section ".quorvel_version" (layout in dialogs/core/VersionBlock.h), read from the
/// file through libelf. A file without the block, or one that is not ELF, has no version
/// data: its version reads 0.0.0.0 and every string is empty.
class TVersionInfo {
public:
    explicit TVersionInfo(const std::string& fileName);

    [[nodiscard]] bool HasVersionData() const { return FHasVersionData; }
    /// The number of language and code-page pairs.
    [[nodiscard]] int TranslationCount() const { return static_cast<int>(FTranslations.size()); }
    /// High 32 bits the most significant half of the file version, low 32 bits the least;
    /// 0 without data or fixed record.
    [[nodiscard]] std::uint64_t GetFileVersion() const;
    /// The language and code page at index, or none outside 0 .. TranslationCount() - 1.
    [[nodiscard]] std::optional<std::pair<std::uint16_t, std::uint16_t>> GetTranslation(int index) const;
    /// The string name of the translation at index; "" when that translation does not exist.
    [[nodiscard]] std::string GetString(const std::string& name, int index = 0) const;
    /// The string name under the key built from language and codePage (040904E4).
    [[nodiscard]] std::string GetStringForLanguage(const std::string& name, std::uint16_t language,
                                                   std::uint16_t codePage) const;
    /// The string name under key, matched exactly; "" when there is none.
    [[nodiscard]] std::string GetStringByKey(const std::string& name, const std::string& key) const;
    /// "a.b.c.d": the upper and lower 16 bits of each half, unsigned.
    [[nodiscard]] static std::string FormatVersion(std::uint32_t mostSignificant,
                                                   std::uint32_t leastSignificant);
    /// FormatVersion of GetFileVersion().
    [[nodiscard]] std::string GetVersionText() const;

private:
    struct TEntry {
        std::string Key, Name, Value;
    };
    bool FHasVersionData = false;
    std::optional<std::pair<std::uint32_t, std::uint32_t>> FFixedInfo;
    std::vector<std::pair<std::uint16_t, std::uint16_t>> FTranslations;
    std::vector<TEntry> FStrings;
};
