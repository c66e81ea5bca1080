#pragma once

#include <QDateTime>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

struct TProjectSettings;

// Where tags come from: the project file (built-in token values and project tags) and the
// settings file (global tags), read through the INI store and kept while the file is unchanged.

namespace SettingsKeys {
inline constexpr char GlobalBrioTagsSection[] = "GlobalBrioTags"; // global tag names
inline constexpr char GlobalDefineSuffix[] = "_GlobalDefine";     // name + suffix: the tag's text
} // namespace SettingsKeys

/// The name of a global tag's text section: the tag name followed by "_GlobalDefine".
std::string GlobalDefineSection(const std::string& tagName);

/// A tag text: the entries of its list section, each followed by CR LF, the last one included.
std::string TagText(const std::vector<std::string>& entries);

/// "#" + the name with its ASCII letters upper-cased + "#".
std::string Placeholder(const std::string& tagName);

struct TTagDefinition {
    std::string Name;
    std::string Text;
};

/// What tag substitution needs of a project file.
struct TProjectTagValues {
    std::string Name, Author, Email, Created, Modified, TagLine;
    std::string LastPublishedTime, LastPublishedDate, LastPublishedBy;
    int32_t LastPublishedCount = 0;
    std::string Description; // the Description section as a tag text
    std::vector<TTagDefinition> Tags;
};

using TGlobalTags = std::vector<TTagDefinition>;

/// The clock of tag substitution: the publish date and time, and the age of a file's last change.
using TTagClock = std::function<QDateTime()>;

/// The parse of one file, kept while the file is unchanged. Get returns what a fresh read of
/// the file gives: a parse is reused only while the file's size and times are unchanged and
/// its last change is old enough (by the clock) for the file system's clock to show the next
/// one, or when its bytes are equal to those parsed. A missing file reads as empty; an
/// unreadable one throws EFileError.
template <class TValues> class TParsedFile {
public:
    using TParse = std::function<TValues(const std::string& path)>;
    TParsedFile(TParse parse, TTagClock clock) : FParse(std::move(parse)), FClock(std::move(clock)) {}

    std::shared_ptr<const TValues> Get(const std::string& path);
    /// From now on a parse of the same path is kept without asking the file system again.
    void Freeze() { FFrozen = true; }

    /// What a file's status query tells; equal stamps of a trusted parse skip reading the file.
    struct TStamp {
        bool Exists = false;
        int64_t Size = 0;
        int64_t ModifiedNs = 0;
        int64_t ChangedNs = 0;
        uint64_t Identity = 0; // the file's inode where the system has one
        bool operator==(const TStamp&) const = default;
    };

private:
    TParse FParse;
    TTagClock FClock;
    std::string FPath;
    TStamp FStamp;
    bool FTrusted = false;
    bool FFrozen = false;
    std::string FBytes;
    std::shared_ptr<const TValues> FValues;
};

/// The tag values of a project's settings, of a project file, and a global tag list of a
/// settings file.
TProjectTagValues ProjectTagValues(const TProjectSettings& project);
TProjectTagValues ParseProjectTags(const std::string& projectFile);
TGlobalTags ParseGlobalTags(const std::string& configFile);

extern template class TParsedFile<TProjectTagValues>;
extern template class TParsedFile<TGlobalTags>;
