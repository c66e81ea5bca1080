#pragma once

#include "storage/uFileIO.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

/// An input/output failure of the INI store; what() carries the operating system's message.
class EIniFileError : public EFileError {
public:
    using EFileError::EFileError;
};

using TIniLines = std::vector<std::string>;

/// Decides which of two equally named sections survives a load: return true to keep
/// `kept` (the earlier one), false to keep `duplicate` instead.
using TDuplicateSectionHook =
    std::function<bool(const std::string& name, const TIniLines& kept, const TIniLines& duplicate)>;

/// The sections of a store in file order, with a case-insensitive name index.
class TSectionList;
class TIniSection;

/// One INI file held in memory: read whole at creation, written back whole (atomically)
/// by UpdateFile or on destruction when, and only when, something changed.
/// Texts are UTF-8 bytes; every text entering the store is cut to 255 bytes.
class TBigIniFile {
public:
    /// The most bytes a line holds (a section header, or a key, "=" and its value together).
    static constexpr size_t MaxLine = 255;

    explicit TBigIniFile(const std::string& fileName); // throws when an existing file cannot be read
    ~TBigIniFile() noexcept(false); // UpdateFile(); its error propagates unless another exception already is
    TBigIniFile(const TBigIniFile&) = delete;
    TBigIniFile& operator=(const TBigIniFile&) = delete;

    std::string ReadString(const std::string& section, const std::string& key,
                           const std::string& defaultValue);
    void WriteString(const std::string& section, const std::string& key, const std::string& value);
    int32_t ReadInteger(const std::string& section, const std::string& key, int32_t defaultValue);
    void WriteInteger(const std::string& section, const std::string& key, int32_t value);
    bool ReadBool(const std::string& section, const std::string& key, bool defaultValue);
    void WriteBool(const std::string& section, const std::string& key, bool value);
    void ReadSection(const std::string& section, std::vector<std::string>& list);       // appends
    void ReadSections(std::vector<std::string>& list);                                  // replaces
    void ReadSectionValues(const std::string& section, std::vector<std::string>& list); // appends
    void EraseSection(const std::string& section);
    void DeleteKey(const std::string& section, const std::string& key);
    void ReadAll(std::vector<std::string>& list); // appends
    void UpdateFile();                            // throws on a failed write
    void ReadList(const std::string& section, std::vector<std::string>& list,
                  const std::string& defaultValue);
    void WriteList(const std::string& section, const std::vector<std::string>& list);

    /// A colour as 0x00BBGGRR (the byte order of the stored hexadecimal form), read from a
    /// colour name such as "clRed" or from an integer text.
    int32_t ReadColor(const std::string& section, const std::string& key, int32_t defaultColor);
    void WriteColor(const std::string& section, const std::string& key, int32_t color);

    [[nodiscard]] const std::string& FileName() const { return FFileName; }
    [[nodiscard]] bool Changed() const { return FChanged; }

    // Load filters and the duplicate-section hook; they take effect on LoadFile.
    bool SkipCommentLines = false;
    bool SkipLinesWithoutEquals = false;
    bool TrimAroundEquals = false;
    bool StripValueQuotes = false;
    bool TrimLineEnds = false;
    TDuplicateSectionHook DuplicateSectionHook;

    /// Reads a file into the (empty) store; used by the constructor.
    void LoadFile(const std::string& fileName);

private:
    /// The line list of a section and the index of a key's first line in it (-1: none).
    struct TKeyRef {
        TIniSection* Section = nullptr;
        int32_t Line = -1;
    };
    TKeyRef FindKey(std::string_view section, std::string_view key, bool create);
    void LoadLines(std::string_view bytes);
    [[nodiscard]] std::string WrittenBytes() const;

    std::string FFileName;
    bool FChanged = false;
    std::unique_ptr<TSectionList> Sections;
    int32_t LastSectionIndex = 0;
    int FUncaughtAtCreation =
        0; // exceptions in flight when created: the destructor may throw only above none
};
