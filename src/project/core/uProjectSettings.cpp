/*
 * Reads a project file's settings into one value and writes chosen parts of them back. Reads and
 * writes go through an in-memory store of the file; most writes become visible only when
 * UpdateFile runs. WriteProjectSettings writes first and updates the passed settings only after
 * the write returned, so on a throw the struct keeps its old values. Keys that may be missing are
 * read with a sentinel default so that "not stored" stays apart from an empty value.
 */
#include "project/core/uProjectSettings.h"

#include "project/core/uProjectFile.h"
#include "storage/uBigIni.h"
#include "storage/uDateTexts.h"
#include "storage/uSysHelpers.h"

#include <QDateTime>
#include <algorithm>

namespace {

// No stored value holds a line break: this default tells a missing key from any value.
const std::string kMissing = "\n";

// Returns none only when the store hands back the sentinel; an empty stored value is returned as
// "".
std::optional<std::string> ReadIfStored(TBigIniFile& ini, const char* section, const char* key) {
    std::string value = ini.ReadString(section, key, kMissing);
    if (value == kMissing)
        return std::nullopt;
    return value;
}

} // namespace

// An empty stored root is kept as stored; the project folder is used only when the key is missing.
std::string TProjectSettings::SourceRoot() const {
    return SourceRootKey ? *SourceRootKey : DefaultSourceRoot(ProjectFile);
}

std::string TProjectSettings::CreatedOrToday() const {
    return Created ? *Created : ShortDateText();
}

// Linear search with exact, case-sensitive comparison; with duplicate names the first wins. The
// pointer refers into Tags and is valid only while that vector is unchanged.
const TProjectTag* TProjectSettings::Tag(const std::string& name) const {
    const auto found =
        std::find_if(Tags.begin(), Tags.end(), [&](const TProjectTag& tag) { return tag.Name == name; });
    return found == Tags.end() ? nullptr : &*found;
}

std::vector<std::string> TProjectSettings::TagNames() const {
    std::vector<std::string> names;
    names.reserve(Tags.size());
    for (const TProjectTag& tag : Tags)
        names.push_back(tag.Name);
    return names;
}

TProjectSettings ReadProjectSettings(const std::string& path) {
    TBigIniFile ini(path);
    return ReadProjectSettings(ini, path);
}

// Reads only from ini, so a caller holding unsaved writes in that store sees them in the result.
TProjectSettings ReadProjectSettings(TBigIniFile& ini, const std::string& path) {
    using namespace ProjectKeys;
    TProjectSettings s;
    s.ProjectFile = path;
    s.Name = ReadKey(ini, Name);
    s.Author = ReadKey(ini, Author);
    s.Email = ReadKey(ini, Email);
    s.TagLine = ReadKey(ini, TagLine);
    s.Modified = ReadKey(ini, Modified);
    s.Created = ReadIfStored(ini, Created.Section, Created.Key);
    s.Description = ReadListSection(ini, DescriptionSection);
    s.SaveOnPublish = ReadKey(ini, SaveOnPublish);
    s.BrioTag = ReadKey(ini, BrioTag);
    s.Log = ReadKey(ini, Log);
    s.Language = ReadKey(ini, Language);
    s.SourceRootKey = ReadIfStored(ini, SourceRoot.Section, SourceRoot.Key);
    s.DestRootKey = ReadIfStored(ini, DestRoot.Section, DestRoot.Key);
    s.Overwrite = ReadKey(ini, Overwrite);
    s.DuplicateDirs = ReadKey(ini, DuplicateDirs);
    s.CheckLinks = ReadKey(ini, CheckLinks);
    s.OnlyChanged = ReadKey(ini, OnlyChanged);
    s.PublishedCount = ReadKey(ini, PublishedCount);
    s.LastPublishedDate = ReadKey(ini, LastPublishedDate);
    s.LastPublishedTime = ReadKey(ini, LastPublishedTime);
    s.LastPublishedBy = ReadKey(ini, LastPublishedBy);
    s.LastPublishedCount = ReadKey(ini, LastPublishedCount);
    s.Ftp = ReadFtpAccount(ini);
    // Each listed name adds one tag read from its own section; a name listed twice gives two equal
    // tags.
    for (std::string& name : ReadListSection(ini, BrioTagsSection)) {
        std::vector<std::string> lines = ReadListSection(ini, TagDefineSection(name));
        s.Tags.push_back({std::move(name), std::move(lines)});
    }
    s.Files = ReadListSection(ini, FilesSection);
    return s;
}

void WriteProjectSettings(TProjectSettings& s, const TSettingsWrite& what) {
    using namespace ProjectKeys;
    TBigIniFile ini(s.ProjectFile);
    // A name with no tag in s writes an empty list rather than leaving the old section.
    const auto writeTagText = [&](const std::string& name) {
        const TProjectTag* tag = s.Tag(name);
        ini.WriteList(TagDefineSection(name), tag ? tag->Lines : std::vector<std::string>());
    };
    // A tag's text follows its name list, as a saved tag always did.
    if (what.TagNames && !what.TagTexts.empty())
        ini.WriteList(BrioTagsSection, s.TagNames());
    // Runs whether or not the name list is written, and before erasures, so a name both written
    // and erased ends up erased.
    for (const std::string& name : what.TagTexts)
        writeTagText(name);
    for (const std::string& name : what.ErasedTags)
        ini.EraseSection(TagDefineSection(name));
    if (what.Properties) {
        WriteKey(ini, Name, s.Name);
        WriteKey(ini, Author, s.Author);
        ini.WriteList(DescriptionSection, s.Description);
        // A missing Created key is written as today's date.
        ini.WriteString(Created.Section, Created.Key, s.CreatedOrToday());
        WriteKey(ini, Email, s.Email);
        WriteKey(ini, TagLine, s.TagLine);
        WriteKey(ini, SaveOnPublish, s.SaveOnPublish);
        WriteKey(ini, BrioTag, s.BrioTag);
        WriteKey(ini, Log, s.Log);
        // When no root is stored, the project file's folder is written, making the derived value
        // explicit.
        ini.WriteString(SourceRoot.Section, SourceRoot.Key, s.SourceRoot());
        WriteKey(ini, DestRoot, s.DestRoot());
        WriteKey(ini, Overwrite, s.Overwrite);
        WriteKey(ini, DuplicateDirs, s.DuplicateDirs);
        WriteKey(ini, FtpHost, s.Ftp.Host);
        WriteKey(ini, FtpPort, s.Ftp.Port);
        WriteKey(ini, FtpDirectory, s.Ftp.Directory);
        WriteKey(ini, FtpPassword, s.Ftp.StoredPassword);
        WriteKey(ini, FtpUsername, s.Ftp.Username);
    }
    // Writes the same two root keys as the properties part; with both parts set they are written
    // twice with equal values.
    if (what.PublishChoices) {
        ini.WriteString(SourceRoot.Section, SourceRoot.Key, s.SourceRoot());
        WriteKey(ini, DestRoot, s.DestRoot());
        WriteKey(ini, CheckLinks, s.CheckLinks);
        WriteKey(ini, OnlyChanged, s.OnlyChanged);
    }
    // With tag texts present this writes the name list a second time, with the same content.
    if (what.TagNames)
        ini.WriteList(BrioTagsSection, s.TagNames());
    // Throws on a failed write, so none of the updates below run and s keeps its values.
    ini.UpdateFile();
    // Values written in place of a missing key are stored now.
    if (what.Properties)
        s.Created = s.CreatedOrToday();
    // Mirrors what the file now holds, so a later comparison with a reread finds no difference.
    if (what.Properties || what.PublishChoices) {
        s.SourceRootKey = s.SourceRoot();
        s.DestRootKey = s.DestRoot();
    }
}

// Unlike the other writers, calls no UpdateFile; the write happens when ini goes out of scope.
void WritePublishStatistics(const std::string& projectFile, int32_t fileCount) {
    using namespace ProjectKeys;
    const QDateTime now = QDateTime::currentDateTime();
    TBigIniFile ini(projectFile);
    // Increments the stored count: 4 becomes 5, and a missing key reads through ReadKey before the
    // increment.
    WriteKey(ini, PublishedCount, ReadKey(ini, PublishedCount) + 1);
    WriteKey(ini, LastPublishedDate, ShortDateText(now.date()));
    WriteKey(ini, LastPublishedTime, LongTimeText(now.time()));
    WriteKey(ini, LastPublishedBy, GetCurrentUser());
    WriteKey(ini, LastPublishedCount, fileCount);
} // written as the store is released: a failure is thrown once

// The file at path is loaded into the store first, so sections not written here keep their
// content.
void WriteNewProject(const std::string& path, const TNewProject& project) {
    using namespace ProjectKeys;
    TBigIniFile ini(path);
    WriteKey(ini, Name, project.Name);
    WriteKey(ini, Author, project.Author);
    ini.WriteString(HeaderSection, "EMail", project.Email); // the wizard's spelling of Email
    WriteKey(ini, TagLine, project.TagLine);
    ini.WriteList(DescriptionSection, project.Description);
    ini.WriteString(Created.Section, Created.Key, project.Created);
    // Modified is always today, while Created is taken from the caller.
    WriteKey(ini, Modified, ShortDateText());
    ini.WriteList(FilesSection, project.Files);
    ini.UpdateFile();
}
