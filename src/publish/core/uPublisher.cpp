#include "publish/core/uPublisher.h"

#include "project/core/uFileKinds.h"
#include "project/core/uProjectSettings.h"
#include "publish/core/uLinkChecker.h"
#include "publish/core/uTextLines.h"
#include "storage/uDateTexts.h"
#include "storage/uFileIO.h"
#include "storage/uSysHelpers.h"

#include <QFileInfo>
#include <QScopeGuard>
#include <QString>
#include <algorithm>
#include <cstdint>
#include <new>
#include <thread>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#endif

namespace fs = std::filesystem;

namespace {

const std::string kRule(PublishRuleWidth, '-');
#ifdef Q_OS_WIN
constexpr char kPathSeparators[] = "/\\";
#else
constexpr char kPathSeparators[] = "/";
#endif

constexpr char kNotCreated[] = " - Not Created in Output due to error";
constexpr char kNotCopied[] = " - Not copied to Output due to error";
constexpr char kOutsideDestRoot[] = " - Outside the Destination Root, not written";
constexpr char kStatisticsNotWritten[] = "Files published; statistics not written to the project file: ";
constexpr char ManifestNotWrittenLine[] = "Record of this run not written; the next run makes every file: ";

// What one status query tells of a path: whether a file is there, and which file it is.
struct TFileId {
    bool Exists = false;
    bool IsFile = false;
    uint64_t Device = 0;
    uint64_t Inode = 0;
    TFileStamp Stamp; // of a regular file
};

TFileId FileIdOf(const std::string& path) {
#ifdef Q_OS_UNIX
    struct stat info {};
    if (path.empty() || ::stat(path.c_str(), &info) != 0) // the bytes FsPath would give
        return {};
    constexpr int64_t kNs = 1'000'000'000;
    TFileStamp stamp;
    if (S_ISREG(info.st_mode))
        stamp = {true, int64_t(info.st_size), int64_t(info.st_mtim.tv_sec) * kNs + info.st_mtim.tv_nsec,
                 int64_t(info.st_ctim.tv_sec) * kNs + info.st_ctim.tv_nsec, uint64_t(info.st_ino)};
    return {true, S_ISREG(info.st_mode), uint64_t(info.st_dev), uint64_t(info.st_ino), stamp};
#else
    const QFileInfo info(QtPath(path));
    return {info.exists(), info.isFile(), 0, 0, StampOf(path)};
#endif
}

// True when lexically_normal would give the path back unchanged: no "." or ".." and no empty
// name between separators (a trailing separator is kept by it).
bool IsLexicallyNormal(std::string_view path) {
#ifdef Q_OS_WIN
    return false; // separators and root names need the library there
#else
    if (path.empty())
        return true;
    size_t start = path.front() == '/' ? 1 : 0;
    if (start == 1 && path.size() > 1 && path[1] == '/')
        return false;
    while (start < path.size()) {
        const size_t end = std::min(path.find('/', start), path.size());
        const std::string_view name = path.substr(start, end - start);
        if (name.empty() || name == "." || name == "..")
            return false;
        start = end + 1;
    }
    return true;
#endif
}

// "." and ".." resolved without asking the file system; the bytes of the names are kept.
std::string CleanPath(const std::string& path) {
    if (IsLexicallyNormal(path))
        return path; // most paths: no path object to build and take apart
    return CorePath(FsPath(path).lexically_normal());
}

char AsciiLower(char c) {
    return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
}

bool IsAscii(const std::string& text) {
    return std::ranges::all_of(text, [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// Equal in any letter case: names that are UTF-8 by Unicode's rules, others byte for byte.
bool EqualIgnoringCase(const std::string& a, const std::string& b) {
    if (a == b)
        return true;
    if (IsAscii(a) && IsAscii(b)) // folding changes only A to Z there
        return std::ranges::equal(a, b, [](char x, char y) { return AsciiLower(x) == AsciiLower(y); });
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

struct TPublisher::TEntryStatus {
    TFileId Source;
    std::string Destination; // "" outside the Source Root (or when there is no source)
    TFileId Target;
};

// Takes the status queries of the file list on a thread of its own while the run decides and
// writes, as a second process would; the run takes them in list order.
class TPublisher::TStatusAhead {
public:
    explicit TStatusAhead(const TPublisher& publisher)
        : FSlots(publisher.FFiles.size()), FThread([this, &publisher] { Work(publisher); }) {}
    ~TStatusAhead() {
        FStop = true;
        FThread.join();
    }
    TStatusAhead(const TStatusAhead&) = delete;
    TStatusAhead& operator=(const TStatusAhead&) = delete;

    /// The entry's status, or none when the thread could not take it (the run then does).
    std::optional<TEntryStatus> Take(size_t index) {
        for (size_t ready = FReady.load(std::memory_order_acquire); ready <= index;
             ready = FReady.load(std::memory_order_acquire))
            FReady.wait(ready, std::memory_order_acquire);
        if (index >= FTaken)
            return std::nullopt;
        return std::move(FSlots[index]);
    }

private:
    void Work(const TPublisher& publisher) {
        size_t i = 0;
        try {
            for (; i < FSlots.size() && !FStop; ++i) {
                FSlots[i] = publisher.StatusOf(publisher.FFiles[i]);
                FReady.store(i + 1, std::memory_order_release);
                FReady.notify_one();
            }
        } catch (...) { // no memory left: the run queries the rest itself
        }
        FTaken = i;
        FReady.store(FSlots.size(), std::memory_order_release);
        FReady.notify_one();
    }

    std::vector<TEntryStatus> FSlots;
    std::atomic<size_t> FTaken{SIZE_MAX}; // the slots before this one hold a status, once the thread is done
    std::atomic<size_t> FReady{0};
    std::atomic<bool> FStop{false};
    std::thread FThread; // last: started once the rest is made
};

bool IsFailureLogLine(const std::string& line) {
    return line.find(kNotCreated) != std::string::npos || line.find(kNotCopied) != std::string::npos ||
           line.ends_with(kOutsideDestRoot) || line.starts_with(kStatisticsNotWritten);
}

TPublisher::TPublisher(TPublishSettings settings, TPublishEvents events)
    : FSettings(std::move(settings)), FEvents(std::move(events)) {}

TPublisher::~TPublisher() = default;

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

    // Options and file list as they stand before the project is saved.
    const TProjectSettings project = FSettings.Project
                                         ? *FSettings.Project
                                         : ReadProjectSettings(FSettings.ProjectFile); // ini: no session here
    FOptions.SaveOnPublish = project.SaveOnPublish;
    FOptions.BrioTag = project.BrioTag;
    FOptions.Overwrite = project.Overwrite;
    FOptions.DuplicateDirs = project.DuplicateDirs;
    FFiles = project.Files;
    return result;
}

bool TPublisher::WantsProjectSave() const {
    return FOptions.SaveOnPublish && !FSettings.DryRun;
}

TPublishResult TPublisher::Publish() {
    TPublishResult result;
    FRealDestRoot = RealFolder(FsPath(FSettings.DestRoot));
    FStart = fs::file_time_type::clock::now();
    FStartNs = std::chrono::duration_cast<std::chrono::nanoseconds>(
                   std::chrono::file_clock::to_sys(FStart).time_since_epoch())
                   .count();
    FPipeline.reset();
    FMadeThisRun.clear();
    // The status queries begin at once, beside the reading of the record and the tag files.
    if (FSettings.PrepareThreads != 0 && std::thread::hardware_concurrency() > 1 && RootsApart())
        FStatusAhead = std::make_unique<TStatusAhead>(*this);
    // Ended with the run, however it ends.
    const auto endPipeline = qScopeGuard([this] {
        FPipeline.reset();
        FStatusAhead.reset();
    });
    FTags = std::make_unique<TTagContext>(FSettings.ProjectFile, FSettings.ConfigFile);
    FTags->FreezeSources(); // the files as they stand when the run begins
    // Kept by every run, so that a later run of only the changed files can use it.
    FManifest = TPublishManifest::Read(FSettings.DestRoot);
    FValues.clear();
    FTagOrder.clear();
    FFingerprints.clear();
    if (const int threads = PrepareThreads(); threads > 0)
        FPipeline = std::make_unique<TPagePipeline>(FFiles, FSettings.ProjectFile, FSettings.ConfigFile,
                                                    FOptions.BrioTag, threads);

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
            WriteManifest();
            WriteLog(PublishCancelledLine);
            return result;
        }
        PublishEntry(size_t(i), result);
    }
    if (FSettings.CheckLinks && !FSettings.DryRun && !CheckLinks(result)) {
        result.Cancelled = true;
        WriteLog(PublishCancelledLine);
        return result;
    }

    WriteLog(kRule);
    WriteLog("Publishing ends @ " + DateTimeText());
    WriteLog(std::to_string(count) + " - Files Processed");
    if (FSettings.OnlyChanged)
        WriteLog(std::to_string(result.Unchanged) + " - Files Unchanged");
    if (result.LinksChecked)
        WriteLog(std::to_string(result.BrokenLinks) + " - Broken Links");
    result.FilesProcessed = count;
    WriteManifest();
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

TPublisher::TEntryStatus TPublisher::StatusOf(const std::string& entry) const {
    TEntryStatus status;
    status.Source = FileIdOf(entry);
    if (status.Source.IsFile)
        status.Destination = DestinationOf(entry);
    if (!status.Destination.empty())
        status.Target = FileIdOf(status.Destination);
    return status;
}

void TPublisher::PublishEntry(size_t index, TPublishResult& result) {
    const std::string& entry = FFiles[index];
    std::optional<TEntryStatus> ahead = FStatusAhead ? FStatusAhead->Take(index) : std::nullopt;
    // A list that names an output twice: its second status was taken before the first write.
    if (ahead && FMadeThisRun.contains(ahead->Destination))
        ahead.reset();
    const TEntryStatus status = ahead ? std::move(*ahead) : StatusOf(entry);
    const TFileId& source = status.Source;
    if (!source.IsFile) {
        ++result.Missing;
        if (FSettings.DryRun)
            WriteLog(entry + " - Missing, skipped");
        return;
    }
    const std::string& destination = status.Destination;
    if (destination.empty()) {
        ++result.Outside;
        WriteLog(entry + " - Outside the Source Root, skipped");
        return;
    }
    const TFileId& target = status.Target;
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
    std::string everyRunToken;
    if (FSettings.OnlyChanged && IsUnchanged(entry, destination, source.Stamp, target.Stamp, everyRunToken)) {
        ForgetOldSourceHash(destination, source.Stamp);
        ++result.Unchanged;
        WriteLog(destination + UnchangedLogSuffix);
        return;
    }
    FManifest.Remove(ManifestKey(destination)); // put back once the output is made
    if (FStatusAhead)
        FMadeThisRun.insert(destination);
    if (IsTextFileKind(FileKindOf(entry).Kind))
        PublishTextFile(index, entry, destination, target.IsFile, result);
    else
        PublishCopiedFile(entry, destination, source.Stamp, target.IsFile, result);
}

// Pages are made ahead on the other cores, unless a run of only the changed files reads few
// of them, or an output may be the source of a later entry (one root inside the other).
int TPublisher::PrepareThreads() const {
    if (FSettings.OnlyChanged || FSettings.PrepareThreads == 0 || !RootsApart())
        return 0;
    if (FSettings.PrepareThreads > 0)
        return FSettings.PrepareThreads;
    return std::max(0, int(std::thread::hardware_concurrency()) - 1);
}

// Neither root lies in the other, so no output of the run is the source of an entry.
bool TPublisher::RootsApart() const {
    const fs::path source = FsPath(FSourcePrefix);
    const fs::path dest = FsPath(CleanPath(FSettings.DestRoot));
    return !IsWithin(dest, source) && !IsWithin(source, dest) && !IsWithin(FRealDestRoot, RealFolder(source));
}

// Made from the same source and tag values as last time, and the output is still the file
// that was written then.
bool TPublisher::IsUnchanged(const std::string& entry, const std::string& destination,
                             const TFileStamp& source, const TFileStamp& output, std::string& everyRunToken) {
    const TManifestEntry* last = FManifest.Find(ManifestKey(destination));
    if (!last || last->Source != entry || !source.Exists || source.Size != last->SourceSize ||
        source.ModifiedNs != last->SourceModifiedNs || source.ChangedNs != last->SourceChangedNs ||
        source.Inode != last->SourceInode || output != last->Output)
        return false;
    const bool text = IsTextFileKind(FileKindOf(entry).Kind);
    if (text && FOptions.BrioTag)
        for (const std::string& placeholder : last->Placeholders)
            if (TTagContext::ChangesEveryRun(placeholder)) {
                everyRunToken = placeholder;
                return false;
            }
    if ((text ? Fingerprint(last->Placeholders) : std::string()) != last->Fingerprint)
        return false;
    // A change within the clock's step leaves size and time alike: the bytes decide.
    return last->SourceHash.empty() || ContentHash(ReadFileBytes(entry)) == last->SourceHash;
}

// A source recorded with its hash (changed too recently for its time to tell) whose time is now
// older than the clock's step: a later change moves its time, so its bytes need not be read again.
void TPublisher::ForgetOldSourceHash(const std::string& destination, const TFileStamp& source) {
    const std::string key = ManifestKey(destination);
    const TManifestEntry* last = FManifest.Find(key);
    if (!last || last->SourceHash.empty() || FStartNs - source.ModifiedNs < ClockGranularityNs)
        return;
    TManifestEntry record = *last;
    record.SourceHash.clear();
    FManifest.Set(key, std::move(record));
}

// The options that shape a text output, the value of every placeholder it used and, for a text
// with a '#', the names of the tags in the order applied: the order decides what the three
// passes complete and which of two alike names wins, and a tag defined since may name a
// placeholder left unknown (whatever characters its name holds).
std::string TPublisher::Fingerprint(const std::vector<std::string>& placeholders) {
    // Most outputs use the same few placeholders: each list is hashed once a run.
    std::string key;
    for (const std::string& placeholder : placeholders)
        key.append(std::to_string(placeholder.size())).append(":").append(placeholder);
    auto [known, added] = FFingerprints.try_emplace(std::move(key));
    if (added)
        known->second = MakeFingerprint(placeholders);
    return known->second;
}

std::string TPublisher::MakeFingerprint(const std::vector<std::string>& placeholders) {
    std::string text = FOptions.BrioTag ? "tags\n" : "no tags\n";
    if (!FOptions.BrioTag)
        return ContentHash(text);
    if (FTagOrder.empty()) // once a run
        for (const std::string& placeholder : FTags->TokenList())
            FTagOrder += std::to_string(placeholder.size()) + ":" + placeholder + "\n";
    if (std::ranges::find(placeholders, TaggedTextMark) != placeholders.end())
        text += FTagOrder;
    for (const std::string& placeholder : placeholders) {
        auto [cached, added] = FValues.try_emplace(placeholder);
        if (added) // once a run: each look-up asks the file system whether the files changed
            cached->second = FTags->PlaceholderValue(placeholder);
        const std::optional<std::string>& value = cached->second;
        text += placeholder + (value ? "=" + std::to_string(value->size()) + ":" + *value : "?") + "\n";
    }
    return ContentHash(text);
}

void TPublisher::RecordOutput(const std::string& entry, const std::string& destination,
                              const TFileStamp& source, const std::string& sourceBytes,
                              std::vector<std::string> placeholders) {
    TManifestEntry record;
    record.Source = entry;
    record.SourceSize = source.Size;
    record.SourceModifiedNs = source.ModifiedNs;
    record.SourceChangedNs = source.ChangedNs;
    record.SourceInode = source.Inode;
    if (FStartNs - source.ModifiedNs < ClockGranularityNs)
        record.SourceHash = ContentHash(sourceBytes);
    record.Output = StampOf(destination);
    const bool text = IsTextFileKind(FileKindOf(entry).Kind);
    if (text)
        record.Fingerprint = Fingerprint(placeholders);
    record.Placeholders = std::move(placeholders);
    FManifest.Set(ManifestKey(destination), std::move(record));
}

// Outputs are recorded by their path under the Destination Root, which every destination starts with.
std::string TPublisher::ManifestKey(const std::string& destination) const {
    return destination.substr(std::min(destination.size(), FSettings.DestRoot.size()));
}

// A manifest that cannot be written costs the next run its shortcut, nothing more.
void TPublisher::WriteManifest() {
    std::error_code error;
    if (FSettings.DryRun || !FManifest.Changed() || !fs::is_directory(FsPath(FSettings.DestRoot), error))
        return; // nothing was written there, or the record stands
    try {
        FManifest.Write(FSettings.DestRoot);
    } catch (const EFileError& error) {
        WriteLog(std::string(ManifestNotWrittenLine) + error.what());
    }
}

void TPublisher::PublishTextFile(size_t index, const std::string& entry, const std::string& destination,
                                 bool exists, TPublishResult& result) {
    TPreparedPage page = FPipeline ? FPipeline->Take(index) : PreparePage(*FTags, entry, FOptions.BrioTag);
    if (page.ReadFailure)
        std::rethrow_exception(page.ReadFailure);
    if (!page.TagError.empty()) {
        ++result.Failed;
        WriteLog(destination + kNotCreated + " (" + page.TagError + ")");
        return;
    }
    if (FSettings.CheckPlaceholders && FEvents.Warning && !page.Unknown.empty())
        FEvents.Warning(entry + " - Unknown placeholders: " + JoinedList(page.Unknown));
    std::string everyRun;
    for (const std::string& placeholder : page.Use.Placeholders)
        if (TTagContext::ChangesEveryRun(placeholder))
            everyRun += (everyRun.empty() ? "" : ", ") + placeholder;
    if (SkippedByOptions(destination, exists, result))
        return;
    const std::string remade =
        FSettings.OnlyChanged && !everyRun.empty() ? " (made every run: " + everyRun + ")" : "";
    if (FSettings.DryRun) {
        ++result.Created;
        WriteLog(destination + " - Would be created in Output" + remade);
        return;
    }
    RemoveStaleTempFilesOnce(destination);
    try {
        SaveFileAtomically(destination, page.Output, ESaveMode::Replaceable);
    } catch (const EFileError&) {
        ++result.Failed;
        WriteLog(destination + kNotCreated);
        return;
    }
    RecordOutput(entry, destination, page.Source, page.SourceBytes,
                 std::vector<std::string>(page.Use.Placeholders.begin(), page.Use.Placeholders.end()));
    ++result.Created;
    WriteLog(destination + " - Created in Output" + remade);
}

void TPublisher::PublishCopiedFile(const std::string& entry, const std::string& destination,
                                   const TFileStamp& source, bool exists, TPublishResult& result) {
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
    // Only for a source changed within the clock's step is the copy read, for its hash.
    const bool recent = FStartNs - source.ModifiedNs < ClockGranularityNs;
    try {
        RecordOutput(entry, destination, source, recent ? ReadFileBytes(destination) : std::string(), {});
    } catch (const EFileError&) {
    } // unrecorded: made again next time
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
#ifdef Q_OS_WIN
    return FSettings.DestRoot + CorePath(FsPath(path.substr(FSourcePrefix.size())).make_preferred());
#else
    return FSettings.DestRoot + path.substr(FSourcePrefix.size()); // "/" is the preferred separator
#endif
}

// A folder of the output that is a link to a folder elsewhere would take the file outside.
// Decided once per folder: the folders of a site are few, its files many.
bool TPublisher::InsideDestRoot(const std::string& destination) {
    // Keyed by the text before the file name, which names the folder as parent_path would.
    const size_t slash = destination.find_last_of(kPathSeparators);
    const auto [known, added] = FFolderInside.try_emplace(
        slash == std::string::npos ? std::string() : destination.substr(0, slash + 1), false);
    if (added)
        known->second = IsWithin(RealFolder(FsPath(destination).parent_path()), FRealDestRoot);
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

// One attempt, and a failure is reported once.
void TPublisher::WriteStatistics(int fileCount) const {
    WritePublishStatistics(FSettings.ProjectFile, fileCount); // ini: the run's own record
}
