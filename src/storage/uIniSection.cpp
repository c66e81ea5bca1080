/*
 * Holds one section's lines beside a parallel list of 32-bit key tags, so that FindKey compares
 * text only on lines whose tag matches. The tags are built lazily on the first search. While they
 * are valid, Append, Replace and Erase keep them in step. EditLines hands out the lines and marks
 * the tags stale, so the next search rebuilds them all.
 */
#include "storage/uIniSection.h"

#include <algorithm>

namespace {

constexpr unsigned char LowerAscii(unsigned char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<unsigned char>(c + ('a' - 'A')) : c;
}

uint32_t KeyTag(std::string_view keyName) {
    // Setting the low bit makes every key's tag odd and never 0, so a line without "=" (tag 0) is
    // never a candidate.
    return static_cast<uint32_t>(FoldedHash(keyName)) | 1u; // never 0, the tag of a line without "="
}

uint32_t LineTag(const std::string& line) {
    const size_t eq = line.find('=');
    return eq == std::string::npos ? 0u : KeyTag(std::string_view(line).substr(0, eq));
}

} // namespace

bool SameTextAscii(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (LowerAscii(static_cast<unsigned char>(a[i])) != LowerAscii(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

uint64_t FoldedHash(std::string_view text) {
    // FNV-1a over the lower-cased bytes.
    uint64_t hash = 14695981039346656037ull;
    for (const char c : text) {
        hash ^= LowerAscii(static_cast<unsigned char>(c));
        hash *= 1099511628211ull;
    }
    return hash;
}

TIniSection::TIniSection(std::string name, TIniLines lines)
    : FName(std::move(name)), FLines(std::move(lines)) {}

void TIniSection::BuildTags() const {
    FTags.resize(FLines.size());
    std::transform(FLines.begin(), FLines.end(), FTags.begin(), LineTag);
    FTagsValid = true;
}

int32_t TIniSection::FindKey(std::string_view key) const {
    if (key.find('=') != std::string_view::npos)
        return -1; // a key name never holds "="
    if (!FTagsValid)
        BuildTags();
    const uint32_t tag = KeyTag(key);
    const size_t k = key.size();
    for (size_t i = 0; i < FTags.size(); ++i) {
        if (FTags[i] != tag)
            continue;
        const std::string& line = FLines[i];
        // Equal tags may come from a hash collision, so the line is still checked: its first k
        // bytes must equal key ignoring case and byte k must be "=", which is then its first "=",
        // since key holds none.
        if (line.size() > k && line[k] == '=' && SameTextAscii(std::string_view(line).substr(0, k), key))
            return static_cast<int32_t>(i);
    }
    return -1;
}

void TIniSection::Append(std::string line) {
    if (FTagsValid)
        FTags.push_back(LineTag(line));
    FLines.push_back(std::move(line));
}

void TIniSection::Replace(size_t i, std::string line) {
    FLines[i] = std::move(line);
    if (FTagsValid)
        FTags[i] = LineTag(FLines[i]);
}

void TIniSection::Erase(size_t i) {
    FLines.erase(FLines.begin() + static_cast<std::ptrdiff_t>(i));
    if (FTagsValid)
        FTags.erase(FTags.begin() + static_cast<std::ptrdiff_t>(i));
}

TIniLines& TIniSection::EditLines() {
    FTagsValid = false;
    return FLines;
}
