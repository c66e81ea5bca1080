#include "publish/core/uTagSources.h"

#include "project/core/uProjectSettings.h"
#include "storage/uBigIni.h"
#include "storage/uFileIO.h"
#include "storage/uSysHelpers.h"

#include <QFileInfo>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#endif

namespace {

// A file system shows a change only at its clock's next tick, so a stamp is trusted once the
// file's last change is older than a tick: times with fractions of a second come from a fine
// clock (a few milliseconds at most), whole seconds may come from one of two seconds.
constexpr int64_t kFineTickMarginMs = 100;
constexpr int64_t kCoarseTickMarginMs = 3000;
constexpr int64_t kNsPerMs = 1000000;
constexpr int64_t kNsPerSecond = 1000 * kNsPerMs;

template <class TStamp> TStamp StampOf(const std::string& path) {
#ifdef Q_OS_UNIX
    struct stat info {};
    if (path.empty() || ::stat(FsPath(path).c_str(), &info) != 0 || !S_ISREG(info.st_mode))
        return {};
    return {true, int64_t(info.st_size), int64_t(info.st_mtim.tv_sec) * kNsPerSecond + info.st_mtim.tv_nsec,
            int64_t(info.st_ctim.tv_sec) * kNsPerSecond + info.st_ctim.tv_nsec, uint64_t(info.st_ino)};
#else
    const QFileInfo info(QtPath(path));
    if (path.empty() || !info.isFile())
        return {};
    return {true, info.size(), info.lastModified().toMSecsSinceEpoch() * kNsPerMs,
            info.metadataChangeTime().toMSecsSinceEpoch() * kNsPerMs, 0};
#endif
}

// stampTimeMs: the clock just before the stamp was taken.
template <class TStamp> bool IsOldEnough(const TStamp& stamp, int64_t stampTimeMs) {
    if (!stamp.Exists)
        return true;
    const bool fine = stamp.ModifiedNs % kNsPerSecond != 0 || stamp.ChangedNs % kNsPerSecond != 0;
    const int64_t margin = fine ? kFineTickMarginMs : kCoarseTickMarginMs;
    const int64_t limit = (stampTimeMs - margin) * kNsPerMs;
    return stamp.ModifiedNs < limit && stamp.ChangedNs < limit;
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

TProjectTagValues ProjectTagValues(const TProjectSettings& project) {
    TProjectTagValues values;
    // Every value reads as "" (0) when missing, Created included.
    values.Name = project.Name;
    values.Author = project.Author;
    values.Email = project.Email;
    values.Created = project.Created.value_or(std::string());
    values.Modified = project.Modified;
    values.TagLine = project.TagLine;
    values.LastPublishedTime = project.LastPublishedTime;
    values.LastPublishedDate = project.LastPublishedDate;
    values.LastPublishedBy = project.LastPublishedBy;
    values.LastPublishedCount = project.LastPublishedCount;
    values.Description = TagText(project.Description);
    for (const TProjectTag& tag : project.Tags)
        values.Tags.push_back({tag.Name, TagText(tag.Lines)});
    return values;
}

TProjectTagValues ParseProjectTags(const std::string& projectFile) {
    // ini: publishing reads the file as the run begins, on threads the session is not on
    return ProjectTagValues(ReadProjectSettings(projectFile));
}

TGlobalTags ParseGlobalTags(const std::string& configFile) {
    TBigIniFile ini(configFile); // ini: the per-user settings file, not the project's
    TGlobalTags tags;
    std::vector<std::string> names;
    ini.ReadList(SettingsKeys::GlobalBrioTagsSection, names, "");
    for (std::string& name : names) {
        std::vector<std::string> lines;
        ini.ReadList(GlobalDefineSection(name), lines, "");
        tags.push_back({std::move(name), TagText(lines)});
    }
    return tags;
}

template <class TValues> std::shared_ptr<const TValues> TParsedFile<TValues>::Get(const std::string& path) {
    if (FFrozen && FValues && path == FPath)
        return FValues;
    const int64_t stampTimeMs = FClock().toMSecsSinceEpoch();
    const TStamp stamp = StampOf<TStamp>(path);
    if (FValues && path == FPath && FTrusted && FStamp == stamp)
        return FValues;

    // The stamp alone cannot be trusted: compare the bytes with those parsed.
    std::string bytes = stamp.Exists ? ReadFileBytes(path) : std::string();
    if (!FValues || path != FPath || FBytes != bytes || FStamp.Exists != stamp.Exists) {
        FValues = nullptr;
        FValues = std::make_shared<const TValues>(FParse(path));
        FPath = path;
        FBytes = std::move(bytes);
    }
    FStamp = stamp;
    FTrusted = IsOldEnough(stamp, stampTimeMs);
    return FValues;
}

template class TParsedFile<TProjectTagValues>;
template class TParsedFile<TGlobalTags>;
