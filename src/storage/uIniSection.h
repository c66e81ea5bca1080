#pragma once

#include "storage/uBigIni.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

/// True when a and b are equal ignoring ASCII letter case.
[[nodiscard]] bool SameTextAscii(std::string_view a, std::string_view b);
/// A hash of text that ignores ASCII letter case.
[[nodiscard]] uint64_t FoldedHash(std::string_view text);

/// One section of a store: its name as first read or created, and its lines.
/// Key searches scan a compact list of key-name hashes kept beside the lines (rebuilt
/// after a bulk edit), so that a search rarely touches a line that does not match.
class TIniSection {
public:
    explicit TIniSection(std::string name, TIniLines lines = {});

    [[nodiscard]] const std::string& Name() const { return FName; }
    [[nodiscard]] const TIniLines& Lines() const { return FLines; }

    /// The index of the first line whose key name (the text before its first "=")
    /// equals key ignoring case, or -1.
    [[nodiscard]] int32_t FindKey(std::string_view key) const;
    void Append(std::string line);
    /// Replaces line i by a line of the same key name (ignoring case).
    void Replace(size_t i, std::string line);
    void Erase(size_t i);
    /// The lines for an edit of any kind; the hashes are rebuilt on the next search.
    TIniLines& EditLines();

    size_t Position = 0; // index in the section list, kept in step on removal

private:
    void BuildTags() const;

    std::string FName;
    TIniLines FLines;
    mutable std::vector<uint32_t> FTags; // per line: hash of its key name, 0 for a line without "="
    mutable bool FTagsValid = false;
};
