#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class TBigIniFile;

// Every section and key of a project file, with its type and default, declared once.
// A missing key reads as its default.

struct TTextKey {
    const char* Section;
    const char* Key;
    const char* Default;
};

struct TBoolKey {
    const char* Section;
    const char* Key;
    bool Default;
};

struct TIntegerKey {
    const char* Section;
    const char* Key;
    int32_t Default;
};

/// A key whose default depends on the project or on the moment it is read.
struct TComputedKey {
    const char* Section;
    const char* Key;
};

/// A text stored through ScrambleText and restored through UnscrambleText.
struct TScrambledKey {
    const char* Section;
    const char* Key;
    int Shift;
};

namespace ProjectKeys {

inline constexpr char HeaderSection[] = "Header";
inline constexpr char OptionsSection[] = "Options";
inline constexpr char PublishingSection[] = "Publishing";
inline constexpr char FtpSection[] = "FTP";

inline constexpr TTextKey Name{HeaderSection, "Name", ""};
inline constexpr TTextKey Author{HeaderSection, "Author", ""};
inline constexpr TTextKey Email{HeaderSection, "Email", ""}; // the wizard's "EMail" is the same key
inline constexpr TTextKey TagLine{HeaderSection, "TagLine", ""};
inline constexpr TComputedKey Created{HeaderSection, "Created"}; // default: the current date
inline constexpr TTextKey Modified{HeaderSection, "Modified", ""};

inline constexpr TBoolKey SaveOnPublish{OptionsSection, "SaveOnPublish", true};
inline constexpr TBoolKey BrioTag{OptionsSection, "BrioTag", true};
inline constexpr TBoolKey Log{OptionsSection, "Log", true};
// The language whose dictionary checks the spelling of a page that names none ("en_US", "de").
inline constexpr TTextKey Language{OptionsSection, "Language", ""};

inline constexpr TComputedKey SourceRoot{PublishingSection, "SourceRoot"}; // default: the project's folder
inline constexpr TTextKey DestRoot{PublishingSection, "DestRoot", ""};
inline constexpr TBoolKey Overwrite{PublishingSection, "Overwrite", true};
inline constexpr TBoolKey DuplicateDirs{PublishingSection, "DuplicateDirs", true};
inline constexpr TBoolKey CheckLinks{PublishingSection, "CheckLinks", true};    // the publishing dialog's
inline constexpr TBoolKey OnlyChanged{PublishingSection, "OnlyChanged", false}; // skip unchanged outputs
inline constexpr TIntegerKey PublishedCount{PublishingSection, "PublishedCount", 0};
inline constexpr TTextKey LastPublishedDate{PublishingSection, "LastPublishedDate", ""};
inline constexpr TTextKey LastPublishedTime{PublishingSection, "LastPublishedTime", ""};
inline constexpr TTextKey LastPublishedBy{PublishingSection, "LastPublishedBy", ""};
inline constexpr TIntegerKey LastPublishedCount{PublishingSection, "LastPublishedCount", 0};

inline constexpr TTextKey FtpHost{FtpSection, "Host", ""};
inline constexpr TIntegerKey FtpPort{FtpSection, "Port", 21};
inline constexpr TTextKey FtpDirectory{FtpSection, "Directory", "/"};
inline constexpr TTextKey FtpUsername{FtpSection, "Username", ""};
inline constexpr TScrambledKey FtpPassword{FtpSection, "Password", 7};

// List sections (a Count key and the keys 1 to Count); all default to no entries.
inline constexpr char DescriptionSection[] = "Description";
inline constexpr char BrioTagsSection[] = "BrioTags"; // project tag names, upper-cased
inline constexpr char TagDefineSuffix[] = "_Define";  // name + suffix: the tag's text
inline constexpr char FilesSection[] = "Files";
inline constexpr char DesktopSection[] = "Desktop";
inline constexpr char LogSection[] = "Log";
inline constexpr TIntegerKey DesktopCurrent{DesktopSection, "Current", -1};

} // namespace ProjectKeys

std::string ReadKey(TBigIniFile& ini, const TTextKey& key);
void WriteKey(TBigIniFile& ini, const TTextKey& key, const std::string& value);
bool ReadKey(TBigIniFile& ini, const TBoolKey& key);
void WriteKey(TBigIniFile& ini, const TBoolKey& key, bool value);
int32_t ReadKey(TBigIniFile& ini, const TIntegerKey& key);
void WriteKey(TBigIniFile& ini, const TIntegerKey& key, int32_t value);
std::string ReadKey(TBigIniFile& ini, const TScrambledKey& key);
void WriteKey(TBigIniFile& ini, const TScrambledKey& key, const std::string& value);

/// A list section's entries in order ("" for a missing numbered key).
std::vector<std::string> ReadListSection(TBigIniFile& ini, const std::string& section);

/// The longest path a list entry of the project file keeps whole: a line holds the key (the
/// entry's number, up to four digits here), "=" and the value in at most 255 bytes.
inline constexpr size_t MaxListPathBytes = 250;
/// True when path can be stored whole as an entry of Files or Desktop: it is not longer than
/// MaxListPathBytes and holds no byte that would end the line early.
[[nodiscard]] bool FitsProjectFileLine(const std::string& path);

/// The folder of the project file, ending in the folder separator ("" for a bare name).
std::string DefaultSourceRoot(const std::string& projectFile);
/// Publishing/SourceRoot as stored, or the project file's folder when the key is missing.
std::string ReadSourceRoot(TBigIniFile& ini, const std::string& projectFile);
/// Header/Created as stored, or the current short date when the key is missing.
std::string ReadCreated(TBigIniFile& ini);
/// The name of a project tag's text section: the tag name followed by "_Define".
std::string TagDefineSection(const std::string& tagName);
