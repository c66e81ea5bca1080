/*
 * Holds a whole INI file in memory as a list of sections of raw "key=value" lines, and writes it
 * back only while FChanged is set. Loading splits the bytes at CR, LF, CRLF or 0x1A, applies the
 * optional filters and hands each section to TSectionList, whose duplicate hook may drop one of
 * two equally named sections. Keys, values and section names are cut at their first line break and
 * to MaxLine bytes before use, so a written text cannot split into more lines when read again.
 * Integers, booleans, colours and numbered lists are stored as strings through ReadString and
 * WriteString. FindKey finds or creates sections and keeps LastSectionIndex.
 */
#include "storage/uBigIni.h"

#include "storage/uIniSection.h"
#include "storage/uSectionList.h"
#include "storage/uSysHelpers.h"

#include <QtGlobal>
#include <algorithm>
#include <array>
#include <cstdio>
#include <exception>
#include <optional>
#include <unordered_map>
#include <unordered_set>

namespace {

// Each stored line (a key, "=" and its value together) and each default value handed back is
// limited to this many bytes.
constexpr size_t MaxText = TBigIniFile::MaxLine;
// "[" + name + "]" must fit in a line, or the header would not read back as one.
constexpr size_t MaxSectionName = MaxText - 2;
// The key that holds the entry count of a list section written by WriteList; the entries are the
// keys "1" to Count.
const char* const CountKey = "Count";

// A line break or an end-of-file byte inside a text would split its line when the
// file is read again (and 0x1A would end the file there), so a text stops before one.
constexpr bool IsLineEnd(char c) {
    return c == '\r' || c == '\n' || c == '\x1a';
}

// The position of the first line break or end-of-file byte from pos on, or text's size.
size_t FindLineEnd(std::string_view text, size_t pos) {
    while (pos < text.size() && !IsLineEnd(text[pos]))
        ++pos;
    return pos;
}

std::string_view UpToLineBreak(std::string_view text) {
    return text.substr(0, FindLineEnd(text, 0));
}

// The form a key or value takes in the store: "k\nv" becomes "k", and a 300-byte key keeps its
// first 255 bytes.
std::string_view StoredText(std::string_view text) {
    return UpToLineBreak(text).substr(0, MaxText);
}

// Cut to MaxSectionName (253), so that "[" + name + "]" is at most 255 bytes.
std::string_view StoredSectionName(std::string_view text) {
    return UpToLineBreak(text).substr(0, MaxSectionName);
}

// Cuts a whole built line, or a default value, to MaxText; a key and a value can each fit alone
// but not together.
std::string CutText(std::string text) {
    if (text.size() > MaxText)
        text.resize(MaxText);
    return text;
}

// The number a list key such as "12" stands for (decimal, no sign, no leading zero), or 0.
int64_t ListKeyNumber(const std::string& line) {
    const size_t eq = line.find('=');
    // Ten digits at most, so the number fits int64_t without overflow. "07=a", "=a", "1a=b" and
    // "12345678901=c" all give 0, and 0 is never a list key.
    if (eq == std::string::npos || eq == 0 || eq > 10 || line[0] == '0')
        return 0;
    int64_t number = 0;
    for (size_t i = 0; i < eq; ++i) {
        if (line[i] < '0' || line[i] > '9')
            return 0;
        number = number * 10 + (line[i] - '0');
    }
    return number;
}

// Decimal within the signed 32-bit range, or "$", "x", "0x" (hexadecimal), "%" (binary)
// and "&" (octal) using all 32 bits as two's complement; blanks and a sign may lead.
std::optional<int32_t> ParseInteger(std::string_view text) {
    size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t'))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    int base = 10;
    if (i < text.size()) {
        const char c = text[i];
        if (c == '$' || c == 'x' || c == 'X') {
            base = 16;
            ++i;
        } else if (c == '0' && i + 1 < text.size() && (text[i + 1] == 'x' || text[i + 1] == 'X')) {
            base = 16;
            i += 2;
        } else if (c == '%') {
            base = 2;
            ++i;
        } else if (c == '&') {
            base = 8;
            ++i;
        }
    }
    // Empty text, blanks only, a lone sign or a lone prefix such as "0x" or "$" gives no value.
    if (i == text.size())
        return std::nullopt;
    // The 64-bit total is checked against 32 bits after each digit, so it cannot overflow:
    // "$FFFFFFFF" is accepted and "4294967296" is rejected.
    uint64_t value = 0;
    for (; i < text.size(); ++i) {
        const int digit = HexDigitValue(text[i]);
        if (digit < 0 || digit >= base)
            return std::nullopt;
        value = value * static_cast<uint64_t>(base) + static_cast<uint64_t>(digit);
        if (value > 0xFFFFFFFFull)
            return std::nullopt;
    }
    // Decimal accepts -2147483648 but not +2147483648, so "-2147483648" gives INT32_MIN.
    if (base == 10) {
        if (value > (negative ? 2147483648ull : 2147483647ull))
            return std::nullopt;
        return static_cast<int32_t>(negative ? -static_cast<int64_t>(value) : static_cast<int64_t>(value));
    }
    // Other bases are negated in 32-bit two's complement: "-$1" gives -1, and "$FFFFFFFF" also
    // gives -1.
    uint32_t bits = static_cast<uint32_t>(value);
    if (negative)
        bits = 0u - bits;
    return static_cast<int32_t>(bits);
}

struct TColorName {
    const char* Name;
    int32_t Color; // 0x00BBGGRR
};

// The first entry of a colour is the name written; later ones are read as aliases.
constexpr std::array<TColorName, 24> ColorNames{{
    {"clBlack", 0x000000},      {"clMaroon", 0x000080},    {"clGreen", 0x008000},  {"clOlive", 0x008080},
    {"clNavy", 0x800000},       {"clPurple", 0x800080},    {"clTeal", 0x808000},   {"clGray", 0x808080},
    {"clSilver", 0xC0C0C0},     {"clRed", 0x0000FF},       {"clLime", 0x00FF00},   {"clYellow", 0x00FFFF},
    {"clBlue", 0xFF0000},       {"clFuchsia", 0xFF00FF},   {"clAqua", 0xFFFF00},   {"clWhite", 0xFFFFFF},
    {"clMoneyGreen", 0xC0DCC0}, {"clSkyBlue", 0xF0CAA6},   {"clCream", 0xF0FBFF},  {"clMedGray", 0xA4A0A0},
    {"clNone", 0x1FFFFFFF},     {"clDefault", 0x20000000}, {"clLtGray", 0xC0C0C0}, {"clDkGray", 0x808080},
}};

// A colour with no name is written as "$" and eight uppercase hexadecimal digits, e.g. 0x00123456
// becomes "$00123456", which ParseInteger reads back.
std::string ColorToText(int32_t color) {
    for (const TColorName& entry : ColorNames)
        if (entry.Color == color)
            return entry.Name;
    std::array<char, 16> buffer{};
    std::snprintf(buffer.data(), buffer.size(), "$%08X", static_cast<unsigned>(static_cast<uint32_t>(color)));
    return buffer.data();
}

// Names are tried before numbers, so a text that matches a name never reaches ParseInteger.
std::optional<int32_t> TextToColor(std::string_view text) {
    for (const TColorName& entry : ColorNames)
        if (SameTextAscii(text, entry.Name))
            return entry.Color;
    return ParseInteger(text);
}

// Removes blanks and tabs on both sides of the first "=": "a \t= b" becomes "a=b". If nothing is
// left before the "=", the blanks after it are kept: "  = b" becomes "= b".
void TrimAroundFirstEquals(std::string& line) {
    size_t eq = line.find('=');
    if (eq == std::string::npos)
        return;
    while (eq > 0 && (line[eq - 1] == ' ' || line[eq - 1] == '\t')) {
        line.erase(eq - 1, 1);
        --eq;
    }
    if (eq == 0)
        return;
    while (eq + 1 < line.size() && (line[eq + 1] == ' ' || line[eq + 1] == '\t'))
        line.erase(eq + 1, 1);
}

// Drops one pair of matching quotes around a value of at least two bytes: k="v" becomes k=v, while
// k='v stays as it is. A line with an empty key is left alone.
void StripQuotesAroundValue(std::string& line) {
    const size_t eq = line.find('=');
    if (eq == std::string::npos || eq == 0 || line.size() - eq - 1 < 2)
        return;
    const char quote = line[eq + 1];
    if ((quote == '"' || quote == '\'') && line.back() == quote) {
        line.pop_back();
        line.erase(eq + 1, 1);
    }
}

} // namespace

// With an empty file name the store starts empty and UpdateFile never touches the disk. The count
// of exceptions in flight is taken here so that the destructor can tell a later unwinding from one
// already under way.
TBigIniFile::TBigIniFile(const std::string& fileName)
    : FFileName(fileName), Sections(std::make_unique<TSectionList>()),
      FUncaughtAtCreation(std::uncaught_exceptions()) {
    if (!FFileName.empty())
        LoadFile(FFileName);
    // Cleared after loading, so sections dropped as duplicates do not by themselves cause a write.
    FChanged = false;
}

TBigIniFile::~TBigIniFile() noexcept(false) {
    // Only an exception that began after construction counts; a store created during unwinding can
    // still throw from its destructor once no new exception is pending.
    if (std::uncaught_exceptions() > FUncaughtAtCreation) {
        // Unwinding already: a second exception would terminate the program.
        try {
            UpdateFile();
        } catch (const std::exception& error) {
            qWarning("INI store not written while another error is pending: %s", error.what());
        }
        return;
    }
    UpdateFile();
}

void TBigIniFile::LoadFile(const std::string& fileName) {
    LastSectionIndex = 0;
    // A missing file leaves the store as it is; a failed read becomes an EIniFileError.
    if (!IsExistingFile(fileName))
        return;
    std::string bytes;
    try {
        bytes = ReadFileBytes(fileName);
    } catch (const EFileError& error) {
        throw EIniFileError(error.what());
    }
    LoadLines(bytes);
}

void TBigIniFile::LoadLines(std::string_view bytes) {
    bool inSection = false;
    std::string name;
    TIniLines lines;
    bool dropped = false;
    const auto closeSection = [&] {
        if (inSection)
            dropped = Sections->AddLoaded(std::move(name), std::move(lines), DuplicateSectionHook) || dropped;
        name.clear();
        lines.clear();
    };

    size_t pos = 0;
    while (pos < bytes.size()) {
        const size_t end = FindLineEnd(bytes, pos);
        // Each line is cut to MaxText bytes as it is read, so a header longer than that loses its
        // closing "]" and is read as a plain line.
        std::string_view text = bytes.substr(pos, end - pos).substr(0, MaxText);
        const bool endOfFile = end < bytes.size() && bytes[end] == '\x1a';
        if (end + 1 < bytes.size() && bytes[end] == '\r' && bytes[end + 1] == '\n')
            pos = end + 2;
        else
            pos = end + 1;
        // A 0x1A byte ends reading there: the bytes after it are ignored.
        if (endOfFile)
            pos = bytes.size();

        // Comment lines are dropped only while SkipCommentLines is set; otherwise they go through
        // the same steps as any line. Empty lines are always dropped.
        if (SkipCommentLines && !text.empty() && text.front() == ';')
            continue;
        if (text.empty())
            continue;
        // "[]" opens a section with an empty name.
        if (text.size() >= 2 && text.front() == '[' && text.back() == ']') {
            closeSection();
            name.assign(text.substr(1, text.size() - 2));
            inSection = true;
            continue;
        }
        std::string line(text);
        if (TrimAroundEquals)
            TrimAroundFirstEquals(line);
        if (StripValueQuotes)
            StripQuotesAroundValue(line);
        // Strips trailing spaces, tabs and any other byte up to 0x20.
        if (TrimLineEnds)
            while (!line.empty() && static_cast<unsigned char>(line.back()) <= 0x20)
                line.pop_back();
        if (SkipLinesWithoutEquals && line.find('=') == std::string::npos)
            continue;
        // Lines before the first header belong to no section and are discarded.
        if (inSection)
            lines.push_back(std::move(line));
    }
    // Adds the last section. If any section was dropped as a duplicate, the store counts as
    // changed and LastSectionIndex starts again at 0.
    closeSection();
    Sections->EndLoad();
    if (dropped) {
        FChanged = true;
        LastSectionIndex = 0;
    }
}

TBigIniFile::TKeyRef TBigIniFile::FindKey(std::string_view section, std::string_view key, bool create) {
    const auto count = static_cast<int32_t>(Sections->Count());
    const int32_t found = Sections->Find(section);
    if (found >= 0) {
        LastSectionIndex = found;
        TIniSection& match = Sections->Section(static_cast<size_t>(found));
        return {&match, match.FindKey(key)};
    }
    if (count > 0) // a full circle from LastSectionIndex ends just before it
        LastSectionIndex = (std::clamp(LastSectionIndex, 0, count - 1) + count - 1) % count;
    if (!create)
        return {};
    LastSectionIndex = static_cast<int32_t>(Sections->Add(std::string(section)));
    return {&Sections->Section(static_cast<size_t>(LastSectionIndex)), -1};
}

std::string TBigIniFile::ReadString(const std::string& section, const std::string& key,
                                    const std::string& defaultValue) {
    const TKeyRef ref = FindKey(StoredSectionName(section), StoredText(key), false);
    if (ref.Line < 0)
        return CutText(defaultValue);
    const std::string& line = ref.Section->Lines()[static_cast<size_t>(ref.Line)];
    return line.substr(line.find('=') + 1);
}

// An empty key has two meanings: with an empty section and an empty value it flushes the file;
// otherwise it erases the section.
void TBigIniFile::WriteString(const std::string& section, const std::string& key, const std::string& value) {
    if (key.empty()) {
        if (section.empty() && value.empty())
            UpdateFile();
        else
            EraseSection(section);
        return;
    }
    const std::string_view storedKey = StoredText(key);
    // The joined line is cut again: a 200-byte key and a 100-byte value make 301 bytes, cut to
    // 255, which keeps 54 bytes of the value.
    std::string line = CutText(std::string(storedKey) + "=" + std::string(StoredText(value)));
    const TKeyRef ref = FindKey(StoredSectionName(section), storedKey, true);
    if (ref.Line < 0) {
        // A new key is appended at the section's end; on a missing section, FindKey has just
        // created it.
        ref.Section->Append(std::move(line));
        FChanged = true;
        return;
    }
    const auto i = static_cast<size_t>(ref.Line);
    const std::string_view old = ref.Section->Lines()[i];
    // Only a different value counts (byte for byte); the key then takes the caller's case.
    if (old.substr(storedKey.size()) != std::string_view(line).substr(storedKey.size())) {
        ref.Section->Replace(i, std::move(line));
        FChanged = true;
    }
}

// A missing key or text that is not an integer gives the default: "x=12abc" gives defaultValue,
// and "x= 12" gives 12 because leading blanks are skipped.
int32_t TBigIniFile::ReadInteger(const std::string& section, const std::string& key, int32_t defaultValue) {
    return ParseInteger(ReadString(section, key, "")).value_or(defaultValue);
}

void TBigIniFile::WriteInteger(const std::string& section, const std::string& key, int32_t value) {
    WriteString(section, key, std::to_string(value));
}

// Any nonzero integer reads as true. Text that is not an integer, such as "true", gives the
// default.
bool TBigIniFile::ReadBool(const std::string& section, const std::string& key, bool defaultValue) {
    return ReadInteger(section, key, defaultValue ? 1 : 0) != 0;
}

void TBigIniFile::WriteBool(const std::string& section, const std::string& key, bool value) {
    WriteString(section, key, value ? "1" : "0");
}

void TBigIniFile::ReadSection(const std::string& section, std::vector<std::string>& list) {
    const int32_t i = Sections->IndexOf(StoredSectionName(section));
    if (i < 0)
        return;
    for (const std::string& line : Sections->LinesOf(static_cast<size_t>(i))) {
        const size_t eq = line.find('=');
        // A line without "=" adds an empty name, so the list keeps one entry per line.
        list.push_back(eq == std::string::npos ? std::string() : line.substr(0, eq));
    }
}

void TBigIniFile::ReadSections(std::vector<std::string>& list) {
    list.clear();
    // Sections with no lines are listed too, though WrittenBytes leaves them out.
    for (size_t i = 0; i < Sections->Count(); ++i)
        list.push_back(Sections->Name(i));
}

void TBigIniFile::ReadSectionValues(const std::string& section, std::vector<std::string>& list) {
    const int32_t i = Sections->IndexOf(StoredSectionName(section));
    if (i < 0)
        return;
    const TIniLines& lines = Sections->LinesOf(static_cast<size_t>(i));
    list.insert(list.end(), lines.begin(), lines.end());
}

void TBigIniFile::EraseSection(const std::string& section) {
    const int32_t i = Sections->IndexOf(StoredSectionName(section));
    if (i < 0)
        return;
    Sections->Delete(static_cast<size_t>(i));
    // Deleting a section shifts every later index down by one. LastFoundIndex is reset to 0, and
    // LastSectionIndex only when it now points past the last section.
    Sections->LastFoundIndex = 0;
    FChanged = true;
    if (LastSectionIndex >= static_cast<int32_t>(Sections->Count()))
        LastSectionIndex = 0;
}

void TBigIniFile::DeleteKey(const std::string& section, const std::string& key) {
    // Only the first line of the key is removed, so a second line with the same key becomes the
    // one that is read.
    const TKeyRef ref = FindKey(StoredSectionName(section), StoredText(key), true);
    if (ref.Line < 0)
        return;
    ref.Section->Erase(static_cast<size_t>(ref.Line));
    FChanged = true;
}

void TBigIniFile::ReadAll(std::vector<std::string>& list) {
    for (size_t i = 0; i < Sections->Count(); ++i) {
        const TIniLines& lines = Sections->LinesOf(i);
        if (lines.empty())
            continue;
        // Each section that has lines gives "[name]", its lines and then an empty string, the same
        // layout WrittenBytes produces.
        list.push_back("[" + Sections->Name(i) + "]");
        list.insert(list.end(), lines.begin(), lines.end());
        list.emplace_back();
    }
}

std::string TBigIniFile::WrittenBytes() const {
    size_t size = 0;
    for (size_t i = 0; i < Sections->Count(); ++i) {
        const TIniLines& lines = Sections->LinesOf(i);
        if (lines.empty())
            continue;
        // The size is counted first so the string is allocated once. A section takes its name plus
        // 6 bytes ("[", "]" and two CRLFs), and each line takes 2 more.
        size += Sections->Name(i).size() + 6;
        for (const std::string& line : lines)
            size += line.size() + 2;
    }
    std::string bytes;
    bytes.reserve(size);
    for (size_t i = 0; i < Sections->Count(); ++i) {
        const TIniLines& lines = Sections->LinesOf(i);
        if (lines.empty())
            continue;
        bytes.append("[").append(Sections->Name(i)).append("]\r\n");
        for (const std::string& line : lines)
            bytes.append(line).append("\r\n");
        bytes.append("\r\n");
    }
    return bytes;
}

void TBigIniFile::UpdateFile() {
    if (!FChanged)
        return;
    // A store without a file name only clears FChanged.
    if (!FFileName.empty()) {
        try {
            SaveFileAtomically(FFileName, WrittenBytes());
        } catch (const EFileError& error) {
            // When the write fails, FChanged stays set, so a later UpdateFile or the destructor
            // tries again.
            throw EIniFileError(error.what());
        }
    }
    FChanged = false;
}

void TBigIniFile::ReadList(const std::string& section, std::vector<std::string>& list,
                           const std::string& defaultValue) {
    const int32_t count = ReadInteger(section, CountKey, 0);
    if (count <= 0)
        return;
    // A positive Count means its key was found, so the section exists and Section is not null
    // here.
    const TIniLines& lines = FindKey(StoredSectionName(section), CountKey, false).Section->Lines();
    // A damaged Count must not make a few bytes of file grow into millions of entries:
    // the list holds at most one entry per line of its section.
    const auto entries = std::min(static_cast<size_t>(count), lines.size());
    // firstLine[n] holds the index of the first line whose key is n, for n from 1 to entries; slot
    // 0 is unused. For example, the lines "Count=3", "2=b" and "2=c" give the default, then "b",
    // then the default.
    std::vector<int32_t> firstLine(entries + 1, -1);
    for (size_t i = 0; i < lines.size(); ++i) {
        const int64_t number = ListKeyNumber(lines[i]);
        if (number > 0 && static_cast<size_t>(number) <= entries &&
            firstLine[static_cast<size_t>(number)] < 0)
            firstLine[static_cast<size_t>(number)] = static_cast<int32_t>(i);
    }
    const std::string fallback = CutText(defaultValue);
    for (size_t k = 1; k <= entries; ++k) {
        if (firstLine[k] < 0) {
            list.push_back(fallback);
        } else {
            const std::string& line = lines[static_cast<size_t>(firstLine[k])];
            list.push_back(line.substr(line.find('=') + 1));
        }
    }
}

void TBigIniFile::WriteList(const std::string& section, const std::vector<std::string>& list) {
    TIniLines before;
    ReadSectionValues(section, before);
    // oldCount limits which numbered keys are removed. Keys above it stay, and are replaced only
    // when the new list reaches their number.
    const int32_t oldCount = ReadInteger(section, CountKey, 0);
    WriteInteger(section, CountKey, static_cast<int32_t>(list.size()));
    // Taken after Count is written, so it covers both earlier changes and a changed Count.
    const bool wasChanged = FChanged;
    TIniLines& lines = FindKey(StoredSectionName(section), CountKey, true).Section->EditLines();

    // Deleting the keys 1 to oldCount one by one removes the first line of each of those
    // keys; one pass does the same without walking the section oldCount times.
    std::unordered_set<int64_t> deleted;
    std::erase_if(lines, [&](const std::string& line) {
        const int64_t number = ListKeyNumber(line);
        if (number <= 0 || number > oldCount || deleted.count(number) != 0)
            return false;
        deleted.insert(number);
        return true;
    });
    if (!deleted.empty())
        FChanged = true;

    // Each entry replaces the first remaining line of its key in place, or is appended.
    std::unordered_map<int64_t, size_t> firstLine;
    for (size_t i = 0; i < lines.size(); ++i) {
        const int64_t number = ListKeyNumber(lines[i]);
        if (number > 0 && static_cast<size_t>(number) <= list.size())
            firstLine.emplace(number, i);
    }
    for (size_t i = 0; i < list.size(); ++i) {
        // Entry i is written under the key i + 1, and the whole line is cut to MaxText.
        std::string line = CutText(std::to_string(i + 1) + "=" + std::string(StoredText(list[i])));
        const auto found = firstLine.find(static_cast<int64_t>(i + 1));
        if (found == firstLine.end()) {
            lines.push_back(std::move(line));
            FChanged = true;
        } else if (lines[found->second] != line) {
            lines[found->second] = std::move(line);
            FChanged = true;
        }
    }

    // When nothing was pending before the line edits, the store counts as changed only if the
    // section's lines differ from before. Rewriting "1=a" and "2=b" with the same list deletes and
    // appends them again, and since the result is equal, FChanged stays unset.
    if (!wasChanged)
        FChanged = lines != before;
}

int32_t TBigIniFile::ReadColor(const std::string& section, const std::string& key, int32_t defaultColor) {
    // The default goes through ColorToText as the string default, so a missing key parses back to
    // defaultColor; stored text that cannot be read also gives defaultColor.
    return TextToColor(ReadString(section, key, ColorToText(defaultColor))).value_or(defaultColor);
}

void TBigIniFile::WriteColor(const std::string& section, const std::string& key, int32_t color) {
    WriteString(section, key, ColorToText(color));
}
