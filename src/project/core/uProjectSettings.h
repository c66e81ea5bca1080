#pragma once

#include "project/core/uFtpAccount.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

class TBigIniFile;

/// A project tag: its upper-cased name and the lines of its text.
struct TProjectTag {
    std::string Name;
    std::vector<std::string> Lines;
    bool operator==(const TProjectTag&) const = default;
};

/// Every setting of a project file besides the file list, the desktop and the log, read once:
/// what the windows, publishing, upload and tag substitution need. It owns no file; the session
/// holds the open project's copy and quorvel-publish reads one with ReadProjectSettings.
struct TProjectSettings {
    std::string ProjectFile; // the file these settings were read from

    // Header and Description.
    std::string Name, Author, Email, TagLine, Modified;
    std::optional<std::string> Created; // none: the key is missing
    std::vector<std::string> Description;

    // Options.
    bool SaveOnPublish = true;
    bool BrioTag = true;
    bool Log = true;
    std::string Language; // the pages' language where a page names none ("" for the user's)

    // Publishing.
    std::optional<std::string> SourceRootKey; // none: the key is missing
    std::optional<std::string> DestRootKey;   // none: the key is missing
    bool Overwrite = true;
    bool DuplicateDirs = true;
    bool CheckLinks = true;
    bool OnlyChanged = false;
    int32_t PublishedCount = 0;
    std::string LastPublishedDate, LastPublishedTime, LastPublishedBy;
    int32_t LastPublishedCount = 0;

    TFtpAccount Ftp;

    /// The project tags in the order of their name list.
    std::vector<TProjectTag> Tags;
    /// The file list as stored (a load's or a save's).
    std::vector<std::string> Files;

    /// The Source Root: the stored one, or the project file's folder when none is stored.
    [[nodiscard]] std::string SourceRoot() const;
    /// The Destination Root as stored ("" when none is).
    [[nodiscard]] std::string DestRoot() const { return DestRootKey.value_or(std::string()); }
    /// Header/Created as stored, or the current short date when none is.
    [[nodiscard]] std::string CreatedOrToday() const;
    /// The tag of that name (as stored, upper case); null when there is none.
    [[nodiscard]] const TProjectTag* Tag(const std::string& name) const;
    /// The tag names in order.
    [[nodiscard]] std::vector<std::string> TagNames() const;

    bool operator==(const TProjectSettings&) const = default;
};

/// The parts of the settings a change writes into the project file. Each part is written whole,
/// key by key in a fixed order, so that the file's bytes are those the same edit always gave.
struct TSettingsWrite {
    bool Properties = false;             // the properties dialog's fields (without tag texts and statistics)
    bool PublishChoices = false;         // Source Root, Destination Root, Check links, Only changed
    bool TagNames = false;               // the tag name list
    std::vector<std::string> TagTexts{}; // names whose text is written
    std::vector<std::string> ErasedTags{}; // names whose text section goes
};

/// Reads the settings of the project file at path (a missing file reads as defaults). Throws
/// EFileError when it cannot be read.
[[nodiscard]] TProjectSettings ReadProjectSettings(const std::string& path);
/// The same from a project file already held in memory.
[[nodiscard]] TProjectSettings ReadProjectSettings(TBigIniFile& ini, const std::string& path);

/// Writes the parts what of settings into the project file settings.ProjectFile, atomically and
/// at once; other sections and keys keep their place and bytes. settings then hold what the file
/// holds (a default written for a missing key is stored). Throws EFileError on a failed write,
/// the file then unchanged.
void WriteProjectSettings(TProjectSettings& settings, const TSettingsWrite& what);

/// Counts one more publishing run of fileCount files at this moment, by the current user, into
/// the project file's statistics. Throws EFileError on a failed write.
void WritePublishStatistics(const std::string& projectFile, int32_t fileCount);

/// What a new project file starts with.
struct TNewProject {
    std::string Name, Author, Email, TagLine, Created;
    std::vector<std::string> Description;
    std::vector<std::string> Files;
};

/// Writes the header, description and file list of a new project into the file at path.
/// Throws EFileError on a failed write.
void WriteNewProject(const std::string& path, const TNewProject& project);
