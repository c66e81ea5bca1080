#include "publish/core/uTagSources.h"

#include "project/core/uProjectFile.h"
#include "storage/uBigIni.h"
#include "storage/uSysHelpers.h"

#include <QDateTime>
#include <QFileInfo>
#include <map>
#include <mutex>
#include <unordered_set>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#endif

namespace {

// A file system shows a change only at its clock's next tick, so a stamp is trusted once the
// file's last change is older than a tick: times with fractions of a second come from a fine
// clock (a few milliseconds at most), whole seconds may come from one of two seconds.
constexpr int64_t kFineTickMarginMs = 100;
constexpr int64_t kCoarseTickMarginMs = 3000;
constexpr size_t kMaxEntriesPerKind = 8;

struct TFileStamp {
    bool Exists = false;
    int64_t Size = 0;
    int64_t ModifiedNs = 0;
    int64_t ChangedNs = 0;
    uint64_t Identity = 0; // the file's inode where the system has one
    bool operator==(const TFileStamp&) const = default;
};

constexpr int64_t kNsPerMs = 1000000;

// One system call: the stamp is taken for every call of ReplaceTags.
TFileStamp StampOf(const std::string& path) {
#ifdef Q_OS_UNIX
    struct stat info {};
    if (path.empty() || ::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
        return {};
    return {true, int64_t(info.st_size), int64_t(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec,
            int64_t(info.st_ctim.tv_sec) * 1000000000 + info.st_ctim.tv_nsec, uint64_t(info.st_ino)};
#else
    const QFileInfo info(QString::fromStdString(path));
    if (!info.isFile())
        return {};
    return {true, info.size(), info.lastModified().toMSecsSinceEpoch() * kNsPerMs,
            info.metadataChangeTime().toMSecsSinceEpoch() * kNsPerMs, 0};
#endif
}

// stampTimeMs: the clock just before the stamp was taken.
bool IsOldEnough(const TFileStamp& stamp, int64_t stampTimeMs) {
    if (!stamp.Exists)
        return true;
    constexpr int64_t kNsPerSecond = 1000 * kNsPerMs;
    const bool fine = stamp.ModifiedNs % kNsPerSecond != 0 || stamp.ChangedNs % kNsPerSecond != 0;
    const int64_t margin = fine ? kFineTickMarginMs : kCoarseTickMarginMs;
    const int64_t limit = (stampTimeMs - margin) * kNsPerMs;
    return stamp.ModifiedNs < limit && stamp.ChangedNs < limit;
}

struct TEntry {
    TFileStamp Stamp;
    bool Trusted = false;
    std::string Bytes;
    std::shared_ptr<const void> Data;
    uint64_t LastUse = 0;
};

using TEntries = std::map<std::string, TEntry>;

std::mutex CacheMutex;
TEntries ProjectEntries;
TEntries SettingsEntries;
uint64_t UseCounter = 0;

std::vector<TTagDefinition> ReadTags(TBigIniFile& ini, const std::string& namesSection,
                                     std::string (*sectionOf)(const std::string&)) {
    std::vector<TTagDefinition> tags;
    for (std::string& name : ReadListSection(ini, namesSection)) {
        std::string text = TagText(ReadListSection(ini, sectionOf(name)));
        tags.push_back({std::move(name), std::move(text)});
    }
    return tags;
}

std::shared_ptr<const void> ParseProject(const std::string& path) {
    using namespace ProjectKeys;
    TBigIniFile ini(path);
    auto values = std::make_shared<TProjectTagValues>();
    // Every value reads as "" (0) when missing, Created included.
    values->Name = ini.ReadString(Name.Section, Name.Key, "");
    values->Author = ini.ReadString(Author.Section, Author.Key, "");
    values->Email = ini.ReadString(Email.Section, Email.Key, "");
    values->Created = ini.ReadString(Created.Section, Created.Key, "");
    values->Modified = ini.ReadString(Modified.Section, Modified.Key, "");
    values->TagLine = ini.ReadString(TagLine.Section, TagLine.Key, "");
    values->LastPublishedTime = ini.ReadString(LastPublishedTime.Section, LastPublishedTime.Key, "");
    values->LastPublishedDate = ini.ReadString(LastPublishedDate.Section, LastPublishedDate.Key, "");
    values->LastPublishedBy = ini.ReadString(LastPublishedBy.Section, LastPublishedBy.Key, "");
    values->LastPublishedCount = ini.ReadInteger(LastPublishedCount.Section, LastPublishedCount.Key, 0);
    values->Description = TagText(ReadListSection(ini, DescriptionSection));
    values->Tags = ReadTags(ini, BrioTagsSection, &TagDefineSection);
    return values;
}

std::shared_ptr<const void> ParseSettings(const std::string& path) {
    TBigIniFile ini(path);
    return std::make_shared<TGlobalTags>(
        ReadTags(ini, SettingsKeys::GlobalBrioTagsSection, &GlobalDefineSection));
}

void EvictOldest(TEntries& entries) {
    while (entries.size() > kMaxEntriesPerKind) {
        auto oldest = entries.begin();
        for (auto it = entries.begin(); it != entries.end(); ++it)
            if (it->second.LastUse < oldest->second.LastUse)
                oldest = it;
        entries.erase(oldest);
    }
}

std::shared_ptr<const void> Lookup(TEntries& entries, const std::string& path,
                                   std::shared_ptr<const void> (*parse)(const std::string&)) {
    const std::lock_guard lock(CacheMutex);
    const int64_t stampTimeMs = QDateTime::currentMSecsSinceEpoch();
    const TFileStamp stamp = StampOf(path);
    TEntry& entry = entries[path];
    entry.LastUse = ++UseCounter;
    if (entry.Data && entry.Trusted && entry.Stamp == stamp)
        return entry.Data;

    // The stamp alone cannot be trusted: compare the bytes with those parsed.
    std::string bytes = stamp.Exists ? ReadFileBytes(path) : std::string();
    if (!entry.Data || entry.Bytes != bytes || entry.Stamp.Exists != stamp.Exists) {
        entry.Data = nullptr;
        entry.Data = parse(path);
        entry.Bytes = std::move(bytes);
    }
    entry.Stamp = stamp;
    entry.Trusted = IsOldEnough(stamp, stampTimeMs);
    std::shared_ptr<const void> data = entry.Data;
    EvictOldest(entries);
    return data;
}

bool IsNameChar(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
}

} // namespace

std::string GlobalDefineSection(const std::string& tagName) {
    return tagName + SettingsKeys::GlobalDefineSuffix;
}

std::string TagText(const std::vector<std::string>& entries) {
    std::string text;
    for (const std::string& entry : entries)
        text.append(entry).append("\r\n");
    return text;
}

std::string Placeholder(const std::string& tagName) {
    return '#' + AsciiUpperCase(tagName) + '#';
}

TTagSourceCache& TTagSourceCache::Instance() {
    static TTagSourceCache cache;
    return cache;
}

std::shared_ptr<const TProjectTagValues> TTagSourceCache::ProjectTags(const std::string& projectFile) {
    return std::static_pointer_cast<const TProjectTagValues>(
        Lookup(ProjectEntries, projectFile, &ParseProject));
}

std::shared_ptr<const TGlobalTags> TTagSourceCache::GlobalTags(const std::string& configFile) {
    return std::static_pointer_cast<const TGlobalTags>(Lookup(SettingsEntries, configFile, &ParseSettings));
}

std::vector<std::string> UnknownPlaceholders(const std::vector<std::string>& lines,
                                             const std::string& projectFile, const std::string& configFile) {
    std::unordered_set<std::string> known(std::begin(BuiltInTokens), std::end(BuiltInTokens));
    if (!projectFile.empty())
        for (const TTagDefinition& tag : TTagSourceCache::Instance().ProjectTags(projectFile)->Tags)
            known.insert(Placeholder(tag.Name));
    for (const TTagDefinition& tag : *TTagSourceCache::Instance().GlobalTags(configFile))
        known.insert(Placeholder(tag.Name));

    std::vector<std::string> unknown;
    std::unordered_set<std::string> reported;
    for (const std::string& line : lines) {
        size_t pos = line.find('#');
        while (pos != std::string::npos) {
            size_t end = pos + 1;
            while (end < line.size() && IsNameChar(line[end]))
                ++end;
            if (end < line.size() && line[end] == '#' && end > pos + 1) {
                std::string found = line.substr(pos, end - pos + 1);
                const std::string upper = AsciiUpperCase(found);
                if (!known.contains(upper) && reported.insert(upper).second)
                    unknown.push_back(std::move(found));
            }
            pos = line.find('#', end);
        }
    }
    return unknown;
}
