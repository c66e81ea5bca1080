#include "publish/core/uPublisher.h"

#include "project/core/uFileKinds.h"
#include "project/core/uProjectFile.h"
#include "publish/core/uTagSources.h"
#include "publish/core/uTags.h"
#include "publish/core/uTextLines.h"
#include "storage/uBigIni.h"
#include "storage/uDateTexts.h"
#include "storage/uFileIO.h"
#include "storage/uSysHelpers.h"

#include <QDir>
#include <QFileInfo>
#include <filesystem>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#endif

namespace {

const std::string kRule(38, '-');

std::filesystem::path NativePath(const std::string& utf8) {
    return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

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
    if (path.empty() || ::stat(path.c_str(), &info) != 0)
        return {};
    return {true, S_ISREG(info.st_mode), uint64_t(info.st_dev), uint64_t(info.st_ino)};
#else
    const QFileInfo info(QString::fromStdString(path));
    return {info.exists(), info.isFile(), 0, 0};
#endif
}

// The two paths name one file: spelled alike (in any letter case), or linked.
bool IsSameFile(const std::string& a, const TFileId& aId, const std::string& b, const TFileId& bId) {
    if (QDir::cleanPath(QString::fromStdString(a))
            .compare(QDir::cleanPath(QString::fromStdString(b)), Qt::CaseInsensitive) == 0)
        return true;
    if (!aId.Exists || !bId.Exists)
        return false;
    if (aId.Inode != 0)
        return aId.Device == bId.Device && aId.Inode == bId.Inode;
    std::error_code error;
    return std::filesystem::equivalent(NativePath(a), NativePath(b), error);
}

std::string JoinedList(const std::vector<std::string>& items) {
    std::string text;
    for (const std::string& item : items)
        text += (text.empty() ? "" : ", ") + item;
    return text;
}

} // namespace

TPublisher::TPublisher(TPublishSettings settings, TPublishEvents events)
    : FSettings(std::move(settings)), FEvents(std::move(events)) {}

void TPublisher::WriteLog(const std::string& line) const {
    if (FEvents.Log)
        FEvents.Log(line);
}

TPublishResult TPublisher::Run() {
    TPublishResult result;
    if (FSettings.ProjectFile.empty() || FSettings.DestRoot.empty()) {
        result.Refused = true;
        result.Refusal = FSettings.ProjectFile.empty() ? NoProjectMessage : NoDestRootMessage;
        return result;
    }
    FSettings.SourceRoot = AddTrailingBackslash(FSettings.SourceRoot);
    FSettings.DestRoot = AddTrailingBackslash(FSettings.DestRoot);
    FSourcePrefix = QDir::cleanPath(QString::fromStdString(FSettings.SourceRoot));
    if (!FSourcePrefix.isEmpty() && !FSourcePrefix.endsWith(u'/'))
        FSourcePrefix += u'/';
    FMadeFolders.clear();

    // Options and file list as the file stands before the project is saved.
    TOptions options;
    std::vector<std::string> files;
    {
        TBigIniFile ini(FSettings.ProjectFile);
        options.SaveOnPublish = ReadKey(ini, ProjectKeys::SaveOnPublish);
        options.BrioTag = ReadKey(ini, ProjectKeys::BrioTag);
        options.Overwrite = ReadKey(ini, ProjectKeys::Overwrite);
        options.DuplicateDirs = ReadKey(ini, ProjectKeys::DuplicateDirs);
        files = ReadListSection(ini, ProjectKeys::FilesSection);
    }
    if (options.SaveOnPublish && !FSettings.DryRun && FEvents.SaveProject)
        FEvents.SaveProject();

    const int count = static_cast<int>(files.size());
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
        PublishEntry(files[static_cast<size_t>(i)], options, result);
    }

    WriteLog(kRule);
    WriteLog("Publishing ends @ " + DateTimeText());
    WriteLog(std::to_string(count) + " - Files Processed");
    result.FilesProcessed = count;
    if (!FSettings.DryRun)
        WriteStatistics(count);
    return result;
}

void TPublisher::PublishEntry(const std::string& entry, const TOptions& options, TPublishResult& result) {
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
    if (IsTextFileKind(FileKindOf(entry).Kind))
        PublishTextFile(entry, destination, target.IsFile, options, result);
    else
        PublishCopiedFile(entry, destination, target.IsFile, options, result);
}

void TPublisher::PublishTextFile(const std::string& entry, const std::string& destination, bool exists,
                                 const TOptions& options, TPublishResult& result) {
    std::vector<std::string> lines = SplitLines(ReadFileBytes(entry));
    if (options.BrioTag) {
        for (int pass = 0; pass < 3; ++pass)
            ReplaceTags(lines, FSettings.ProjectFile, FSettings.ConfigFile);
        if (FSettings.CheckPlaceholders && FEvents.Warning) {
            const std::vector<std::string> unknown =
                UnknownPlaceholders(lines, FSettings.ProjectFile, FSettings.ConfigFile);
            if (!unknown.empty())
                FEvents.Warning(entry + " - Unknown placeholders: " + JoinedList(unknown));
        }
    }
    if (SkippedByOptions(destination, exists, options, result))
        return;
    if (FSettings.DryRun) {
        ++result.Created;
        WriteLog(destination + " - Would be created in Output");
        return;
    }
    try {
        SaveFileAtomically(destination, JoinLinesCrLf(lines), ESaveMode::Replaceable);
    } catch (const EFileError&) {
        ++result.Failed;
        WriteLog(destination + " - Not Created in Output due to error");
        return;
    }
    ++result.Created;
    WriteLog(destination + " - Created in Output");
}

void TPublisher::PublishCopiedFile(const std::string& entry, const std::string& destination, bool exists,
                                   const TOptions& options, TPublishResult& result) {
    if (SkippedByOptions(destination, exists, options, result))
        return;
    if (FSettings.DryRun) {
        ++result.Copied;
        WriteLog(destination + " - Would be copied to Output");
        return;
    }
    try {
        CopyFileKeepingTime(entry, destination, ESaveMode::Replaceable);
    } catch (const EFileError&) {
        ++result.Failed;
        WriteLog(destination + " - Not copied to Output due to error");
        return;
    }
    ++result.Copied;
    WriteLog(destination + " - Copied to Output");
}

// Creates the destination's folder when the project asks for it, then applies Overwrite.
bool TPublisher::SkippedByOptions(const std::string& destination, bool exists, const TOptions& options,
                                  TPublishResult& result) {
    if (options.DuplicateDirs && !FSettings.DryRun) {
        const QString folder = QFileInfo(QString::fromStdString(destination)).absolutePath();
        if (!FMadeFolders.contains(folder) && QDir().mkpath(folder))
            FMadeFolders.insert(folder);
    }
    if (!options.Overwrite && exists) {
        ++result.SkippedByOptions;
        WriteLog(destination + " - Exists in output skipping due to options");
        return true;
    }
    return false;
}

// Only an entry under the Source Root (whole folder names, any letter case, after "." and
// ".." are resolved in both) is mapped: its leading Source Root becomes the Destination Root.
std::string TPublisher::DestinationOf(const std::string& entry) const {
    if (FSourcePrefix.isEmpty())
        return {};
    const QString path = QDir::cleanPath(QString::fromStdString(entry));
    if (path.size() <= FSourcePrefix.size() || !path.startsWith(FSourcePrefix, Qt::CaseInsensitive))
        return {};
    return FSettings.DestRoot + QDir::toNativeSeparators(path.mid(FSourcePrefix.size())).toStdString();
}

void TPublisher::WriteStatistics(int fileCount) const {
    const QDateTime now = QDateTime::currentDateTime();
    TBigIniFile ini(FSettings.ProjectFile);
    WriteKey(ini, ProjectKeys::PublishedCount, ReadKey(ini, ProjectKeys::PublishedCount) + 1);
    WriteKey(ini, ProjectKeys::LastPublishedDate, ShortDateText(now.date()));
    WriteKey(ini, ProjectKeys::LastPublishedTime, LongTimeText(now.time()));
    WriteKey(ini, ProjectKeys::LastPublishedBy, GetCurrentUser());
    WriteKey(ini, ProjectKeys::LastPublishedCount, fileCount);
    ini.UpdateFile();
}
