#include "publish/core/uPublisher.h"

#include "project/core/uFileKinds.h"
#include "project/core/uProjectFile.h"
#include "publish/core/uLinkChecker.h"
#include "publish/core/uTextLines.h"
#include "storage/uBigIni.h"
#include "storage/uDateTexts.h"
#include "storage/uFileIO.h"
#include "storage/uSysHelpers.h"

#include <QFileInfo>
#include <QString>
#include <new>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#endif

namespace fs = std::filesystem;

namespace {

const std::string kRule(PublishRuleWidth, '-');

constexpr char kNotCreated[] = " - Not Created in Output due to error";
constexpr char kNotCopied[] = " - Not copied to Output due to error";
constexpr char kOutsideDestRoot[] = " - Outside the Destination Root, not written";
constexpr char kStatisticsNotWritten[] = "Files published; statistics not written to the project file: ";

// What one status query tells of a path: whether a file is there, and which file it is.
struct TFileId {
    bool Exists = false;
    bool IsFile = false;
    uint64_t Device = 0;
    uint64_t Inode = 0;
};

TFileId FileIdOf(const std::string& path) {
#ifdef Q_OS_UNIX
    struct stat info {};
    if (path.empty() || ::stat(FsPath(path).c_str(), &info) != 0)
        return {};
    return {true, S_ISREG(info.st_mode), uint64_t(info.st_dev), uint64_t(info.st_ino)};
#else
    const QFileInfo info(QtPath(path));
    return {info.exists(), info.isFile(), 0, 0};
#endif
}

// "." and ".." resolved without asking the file system; the bytes of the names are kept.
std::string CleanPath(const std::string& path) {
    return CorePath(FsPath(path).lexically_normal());
}

// Equal in any letter case: names that are UTF-8 by Unicode's rules, others byte for byte.
bool EqualIgnoringCase(const std::string& a, const std::string& b) {
    if (a == b)
        return true;
    const QString qa = QString::fromStdString(a);
    const QString qb = QString::fromStdString(b);
    if (qa.toStdString() != a || qb.toStdString() != b)
        return false;
    return qa.compare(qb, Qt::CaseInsensitive) == 0;
}

// The two paths name one file: spelled alike (in any letter case), or linked.
bool IsSameFile(const std::string& a, const TFileId& aId, const std::string& b, const TFileId& bId) {
    if (EqualIgnoringCase(CleanPath(a), CleanPath(b)))
        return true;
    if (!aId.Exists || !bId.Exists)
        return false;
    if (aId.Inode != 0)
        return aId.Device == bId.Device && aId.Inode == bId.Inode;
    std::error_code error;
    return fs::equivalent(FsPath(a), FsPath(b), error);
}

// The real folder of a path that may not exist yet: its existing part with links resolved.
fs::path RealFolder(const fs::path& folder) {
    std::error_code error;
    fs::path real = fs::weakly_canonical(fs::absolute(folder, error), error);
    if (!real.has_filename())
        real = real.parent_path(); // a trailing separator
    return real;
}

bool IsWithin(const fs::path& path, const fs::path& folder) {
    auto p = path.begin();
    for (auto f = folder.begin(); f != folder.end(); ++f, ++p)
        if (p == path.end() || *p != *f)
            return false;
    return true;
}

std::string JoinedList(const std::vector<std::string>& items) {
    std::string text;
    for (const std::string& item : items)
        text += (text.empty() ? "" : ", ") + item;
    return text;
}

} // namespace

bool IsFailureLogLine(const std::string& line) {
    return line.find(kNotCreated) != std::string::npos || line.find(kNotCopied) != std::string::npos ||
           line.ends_with(kOutsideDestRoot) || line.starts_with(kStatisticsNotWritten);
}

TPublisher::TPublisher(TPublishSettings settings, TPublishEvents events)
    : FSettings(std::move(settings)), FEvents(std::move(events)) {}

void TPublisher::WriteLog(const std::string& line) const {
    if (FEvents.Log)
        FEvents.Log(line);
}

TPublishResult TPublisher::Run() {
    TPublishResult result = Prepare();
    if (result.Refused)
        return result;
    if (WantsProjectSave() && FEvents.SaveProject)
        FEvents.SaveProject();
    return Publish();
}

TPublishResult TPublisher::Prepare() {
    TPublishResult result;
    if (FSettings.ProjectFile.empty() || FSettings.DestRoot.empty()) {
        result.Refused = true;
        result.Refusal = FSettings.ProjectFile.empty() ? NoProjectMessage : NoDestRootMessage;
        return result;
    }
    FSettings.SourceRoot = AddTrailingBackslash(FSettings.SourceRoot);
    FSettings.DestRoot = AddTrailingBackslash(FSettings.DestRoot);
    FSourcePrefix = CleanPath(FSettings.SourceRoot);
    if (!FSourcePrefix.empty() && !FSourcePrefix.ends_with('/'))
        FSourcePrefix += '/';
    FMadeFolders.clear();
    FCleanedFolders.clear();
    FFolderInside.clear();

    // Options and file list as the file stands before the project is saved.
    TBigIniFile ini(FSettings.ProjectFile);
    FOptions.SaveOnPublish = ReadKey(ini, ProjectKeys::SaveOnPublish);
    FOptions.BrioTag = ReadKey(ini, ProjectKeys::BrioTag);
    FOptions.Overwrite = ReadKey(ini, ProjectKeys::Overwrite);
    FOptions.DuplicateDirs = ReadKey(ini, ProjectKeys::DuplicateDirs);
    FFiles = ReadListSection(ini, ProjectKeys::FilesSection);
    return result;
}

bool TPublisher::WantsProjectSave() const {
    return FOptions.SaveOnPublish && !FSettings.DryRun;
}

TPublishResult TPublisher::Publish() {
    TPublishResult result;
    FTags = std::make_unique<TTagContext>(FSettings.ProjectFile, FSettings.ConfigFile);
    FRealDestRoot = RealFolder(FsPath(FSettings.DestRoot));
    FStart = fs::file_time_type::clock::now();

    const int count = static_cast<int>(FFiles.size());
    WriteLog("Publishing begins @ " + DateTimeText());
    WriteLog(kRule);
    WriteLog("Source Directory = " + FSettings.SourceRoot);
    WriteLog("Destination Directory = " + FSettings.DestRoot);
    WriteLog("Project Filename = " + FSettings.ProjectFile);
    WriteLog("Publishing Editor = " + GetCurrentUser());
    WriteLog(kRule);

    for (int i = 0; i < count; ++i) {
        if (FEvents.Progress)
            FEvents.Progress(i, count - 1);
        if (FCancelled) {
            result.Cancelled = true;
            WriteLog(PublishCancelledLine);
            return result;
        }
        PublishEntry(FFiles[static_cast<size_t>(i)], result);
    }
    if (FSettings.CheckLinks && !FSettings.DryRun && !CheckLinks(result)) {
        result.Cancelled = true;
        WriteLog(PublishCancelledLine);
        return result;
    }

    WriteLog(kRule);
    WriteLog("Publishing ends @ " + DateTimeText());
    WriteLog(std::to_string(count) + " - Files Processed");
    if (result.LinksChecked)
        WriteLog(std::to_string(result.BrokenLinks) + " - Broken Links");
    result.FilesProcessed = count;
    if (!FSettings.DryRun) {
        try {
            WriteStatistics(count);
        } catch (const EFileError& error) {
            result.StatisticsError = error.what();
            WriteLog(kStatisticsNotWritten + result.StatisticsError);
        }
    }
    return result;
}

void TPublisher::PublishEntry(const std::string& entry, TPublishResult& result) {
    const TFileId source = FileIdOf(entry);
    if (!source.IsFile) {
        ++result.Missing;
        if (FSettings.DryRun)
            WriteLog(entry + " - Missing, skipped");
        return;
    }
    const std::string destination = DestinationOf(entry);
    if (destination.empty()) {
        ++result.Outside;
        WriteLog(entry + " - Outside the Source Root, skipped");
        return;
    }
    const TFileId target = FileIdOf(destination);
    if (IsSameFile(entry, source, destination, target)) {
        ++result.Outside;
        WriteLog(entry + " - Destination is the source itself, skipped");
        return;
    }
    if (!InsideDestRoot(destination)) {
        ++result.Failed;
        WriteLog(destination + kOutsideDestRoot);
        return;
    }
    if (IsTextFileKind(FileKindOf(entry).Kind))
        PublishTextFile(entry, destination, target.IsFile, result);
    else
        PublishCopiedFile(entry, destination, target.IsFile, result);
}

void TPublisher::PublishTextFile(const std::string& entry, const std::string& destination, bool exists,
                                 TPublishResult& result) {
    const auto notCreated = [&](const std::string& reason) {
        ++result.Failed;
        WriteLog(destination + kNotCreated + " (" + reason + ")");
    };
    std::vector<std::string> lines = SplitLines(ReadFileBytes(entry));
    if (FOptions.BrioTag) {
        try {
            FTags->SubstituteTags(lines);
        } catch (const ETagExpansionError& error) {
            notCreated(error.what());
            return;
        } catch (const std::bad_alloc&) {
            notCreated("out of memory");
            return;
        }
        if (FSettings.CheckPlaceholders && FEvents.Warning) {
            const std::vector<std::string> unknown = FTags->UnknownPlaceholders(lines);
            if (!unknown.empty())
                FEvents.Warning(entry + " - Unknown placeholders: " + JoinedList(unknown));
        }
    }
    if (SkippedByOptions(destination, exists, result))
        return;
    if (FSettings.DryRun) {
        ++result.Created;
        WriteLog(destination + " - Would be created in Output");
        return;
    }
    RemoveStaleTempFilesOnce(destination);
    try {
        SaveFileAtomically(destination, JoinLinesCrLf(lines), ESaveMode::Replaceable);
    } catch (const EFileError&) {
        ++result.Failed;
        WriteLog(destination + kNotCreated);
        return;
    }
    ++result.Created;
    WriteLog(destination + " - Created in Output");
}

void TPublisher::PublishCopiedFile(const std::string& entry, const std::string& destination, bool exists,
                                   TPublishResult& result) {
    if (SkippedByOptions(destination, exists, result))
        return;
    if (FSettings.DryRun) {
        ++result.Copied;
        WriteLog(destination + " - Would be copied to Output");
        return;
    }
    RemoveStaleTempFilesOnce(destination);
    try {
        CopyFileKeepingTime(entry, destination, ESaveMode::Replaceable);
    } catch (const EFileError&) {
        ++result.Failed;
        WriteLog(destination + kNotCopied);
        return;
    } catch (const std::bad_alloc&) {
        ++result.Failed;
        WriteLog(destination + kNotCopied + " (out of memory)");
        return;
    }
    ++result.Copied;
    WriteLog(destination + " - Copied to Output");
}

// Creates the destination's folder when the project asks for it, then applies Overwrite.
bool TPublisher::SkippedByOptions(const std::string& destination, bool exists, TPublishResult& result) {
    if (FOptions.DuplicateDirs && !FSettings.DryRun) {
        const std::string folder = CorePath(FsPath(destination).parent_path());
        std::error_code error;
        if (!FMadeFolders.contains(folder) && (fs::create_directories(FsPath(folder), error) || !error))
            FMadeFolders.insert(folder);
    }
    if (!FOptions.Overwrite && exists) {
        ++result.SkippedByOptions;
        WriteLog(destination + " - Exists in output skipping due to options");
        return true;
    }
    return false;
}

// Only an entry under the Source Root (whole folder names, any letter case, after "." and
// ".." are resolved in both) is mapped: its leading Source Root becomes the Destination Root.
std::string TPublisher::DestinationOf(const std::string& entry) const {
    if (FSourcePrefix.empty())
        return {};
    const std::string path = CleanPath(entry);
    if (path.size() <= FSourcePrefix.size() ||
        !EqualIgnoringCase(path.substr(0, FSourcePrefix.size()), FSourcePrefix))
        return {};
    return FSettings.DestRoot + CorePath(FsPath(path.substr(FSourcePrefix.size())).make_preferred());
}

// A folder of the output that is a link to a folder elsewhere would take the file outside.
// Decided once per folder: the folders of a site are few, its files many.
bool TPublisher::InsideDestRoot(const std::string& destination) {
    const fs::path folder = FsPath(destination).parent_path();
    const auto [known, added] = FFolderInside.try_emplace(CorePath(folder), false);
    if (added)
        known->second = IsWithin(RealFolder(folder), FRealDestRoot);
    return known->second;
}

// A killed run leaves its temporary files; they are removed where this run writes.
void TPublisher::RemoveStaleTempFilesOnce(const std::string& destination) {
    const std::string folder = CorePath(FsPath(destination).parent_path());
    if (FCleanedFolders.insert(folder).second)
        RemoveStaleTempFiles(folder.empty() ? std::string(".") : folder, FStart);
}

// The pages of the file list as they stand under the Destination Root, against every file there.
bool TPublisher::CheckLinks(TPublishResult& result) {
    const TLinkChecker checker(FSettings.DestRoot);
    std::vector<std::string> pages;
    std::set<std::string> listed;
    for (const std::string& entry : FFiles) {
        const std::string page = FileKindOf(entry).Kind == EFileKind::Html ? DestinationOf(entry) : "";
        if (!page.empty() && checker.IsPublished(page) && listed.insert(page).second)
            pages.push_back(page);
    }
    const std::vector<TPageLinks> links = checker.CheckPages(pages, FCancelled);
    if (FCancelled)
        return false;
    for (size_t i = 0; i < pages.size(); ++i) {
        if (!links[i].Error.empty())
            WriteLog(LinksNotCheckedLogLine(pages[i], links[i].Error));
        for (const TBrokenLink& link : links[i].Broken)
            WriteLog(BrokenLinkLogLine(link));
        result.BrokenLinks += static_cast<int>(links[i].Broken.size());
    }
    result.LinksChecked = true;
    return true;
}

// One attempt: the store writes the file when it is released, and a failure is reported once.
void TPublisher::WriteStatistics(int fileCount) const {
    const QDateTime now = QDateTime::currentDateTime();
    TBigIniFile ini(FSettings.ProjectFile);
    WriteKey(ini, ProjectKeys::PublishedCount, ReadKey(ini, ProjectKeys::PublishedCount) + 1);
    WriteKey(ini, ProjectKeys::LastPublishedDate, ShortDateText(now.date()));
    WriteKey(ini, ProjectKeys::LastPublishedTime, LongTimeText(now.time()));
    WriteKey(ini, ProjectKeys::LastPublishedBy, GetCurrentUser());
    WriteKey(ini, ProjectKeys::LastPublishedCount, fileCount);
}
