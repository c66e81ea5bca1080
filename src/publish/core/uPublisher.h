#pragma once

#include "project/core/uProjectSettings.h"
#include "publish/core/uPagePipeline.h"
#include "publish/core/uPublishManifest.h"
#include "publish/core/uTags.h"

#include <atomic>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

/// What one publishing run works on.
struct TPublishSettings {
    std::string ProjectFile;        // full path; "" means no project is open
    std::string SourceRoot;         // as entered; a trailing separator is added
    std::string DestRoot;           // as entered; a trailing separator is added
    std::string ConfigFile;         // the settings file with the global tags
    bool DryRun = false;            // report what each entry would become; write nothing
    bool CheckPlaceholders = false; // warn of placeholders left after the three passes
    bool CheckLinks = false;        // after a run that writes, check the published pages' links
    bool OnlyChanged = false;       // skip the entries the manifest shows unchanged
    int PrepareThreads = -1;        // threads that make pages ahead; -1: one per other core
    /// The open project's settings (options, file list); none: read from ProjectFile.
    std::shared_ptr<const TProjectSettings> Project{};
};

/// How a run reports; every member may be left empty. Log, Progress and Warning are called on
/// the thread that runs Publish, SaveProject on the thread that runs Run.
struct TPublishEvents {
    std::function<void(const std::string& line)> Log;        // each log line as it is written
    std::function<void(int position, int maximum)> Progress; // before each entry of the file list
    std::function<void()> SaveProject;                       // when the project asks to be saved first
    std::function<void(const std::string& line)> Warning;    // placeholders naming no token or tag
};

struct TPublishResult {
    bool Refused = false; // nothing was read or written
    std::string Refusal;  // the message shown for a refusal (two lines joined by "\n\r")
    bool Cancelled = false;
    int FilesProcessed = 0;
    int Created = 0; // text files written (or, in a dry run, to be written)
    int Copied = 0;
    int SkippedByOptions = 0;
    int Outside = 0;             // outside the Source Root, or their own destination
    int Missing = 0;             // empty entries and entries naming no file
    int Unchanged = 0;           // skipped: made from the same inputs, output still as written
    int Failed = 0;              // not created or not copied, outside the Destination Root included
    std::string StatisticsError; // why the statistics were not written; "" when they were
    bool LinksChecked = false;
    int BrokenLinks = 0; // local references naming no published file
};

/// The width of the hyphen line around a run's header and before its closing lines.
inline constexpr size_t PublishRuleWidth = 38;

/// The end of the log line of an entry skipped because nothing it is made from changed.
inline constexpr char UnchangedLogSuffix[] = " - Unchanged, skipped";

/// The log line that ends a cancelled run.
inline constexpr char PublishCancelledLine[] = " - Publishing cancelled.";

/// True for the log lines that report a file not published or statistics not written.
[[nodiscard]] bool IsFailureLogLine(const std::string& line);

/// One run over a project's file list: every file under the Source Root is written to the
/// same place under the Destination Root, HTML and script files as text with their tags
/// replaced (when the project asks for it) and CR LF line ends, the others copied byte for
/// byte with their modification time. No output is written outside the real (linked folders
/// resolved) Destination Root. When asked, the pages of the file list found under the
/// Destination Root are then checked for local links naming no file there (TLinkChecker), each
/// logged, and counted in the closing lines. The statistics are written into the project file
/// after the run. A source text file that cannot be read stops the run with EFileError, before its
/// closing lines and statistics.
class TPublisher {
public:
    TPublisher(TPublishSettings settings, TPublishEvents events);
    ~TPublisher();

    /// Prepare, the project save when the project asks for it, then Publish, on one thread.
    TPublishResult Run();

    /// Reads the options and the file list as the project file stands; a refused result
    /// when there is no project or no Destination Root.
    TPublishResult Prepare();
    /// True when the prepared run asks for the project to be saved before Publish.
    [[nodiscard]] bool WantsProjectSave() const;
    /// The prepared run: every entry, the closing lines and the statistics. It may run on
    /// another thread than Prepare.
    TPublishResult Publish();
    /// Ends the run after the entry in progress; safe from any thread.
    void Cancel() { FCancelled = true; }

    static constexpr char NoProjectMessage[] =
        "No project filename!\n\rPlease Create/Save project file first.";
    static constexpr char NoDestRootMessage[] =
        "No Destination Root!\n\rPlease enter the Destination Root Path before publishing.";

private:
    struct TOptions {
        bool SaveOnPublish = true;
        bool BrioTag = true;
        bool Overwrite = true;
        bool DuplicateDirs = true;
    };

    class TStatusAhead;
    struct TEntryStatus; // what the status queries of one entry found

    void WriteLog(const std::string& line) const;
    [[nodiscard]] TEntryStatus StatusOf(const std::string& entry) const;
    [[nodiscard]] bool RootsApart() const;
    void PublishEntry(size_t index, TPublishResult& result);
    void PublishTextFile(size_t index, const std::string& entry, const std::string& destination, bool exists,
                         TPublishResult& result);
    [[nodiscard]] int PrepareThreads() const;
    void PublishCopiedFile(const std::string& entry, const std::string& destination, const TFileStamp& source,
                           bool exists, TPublishResult& result);
    [[nodiscard]] bool IsUnchanged(const std::string& entry, const std::string& destination,
                                   const TFileStamp& source, const TFileStamp& output,
                                   std::string& everyRunToken);
    void ForgetOldSourceHash(const std::string& destination, const TFileStamp& source);
    [[nodiscard]] std::string ManifestKey(const std::string& destination) const;
    [[nodiscard]] std::string Fingerprint(const std::vector<std::string>& placeholders);
    [[nodiscard]] std::string MakeFingerprint(const std::vector<std::string>& placeholders);
    void RecordOutput(const std::string& entry, const std::string& destination, const TFileStamp& source,
                      const std::string& sourceBytes, std::vector<std::string> placeholders);
    void WriteManifest();
    [[nodiscard]] bool SkippedByOptions(const std::string& destination, bool exists, TPublishResult& result);
    [[nodiscard]] std::string DestinationOf(const std::string& entry) const; // "" outside the Source Root
    [[nodiscard]] bool InsideDestRoot(const std::string& destination);
    void RemoveStaleTempFilesOnce(const std::string& destination);
    void WriteStatistics(int fileCount) const;
    [[nodiscard]] bool CheckLinks(TPublishResult& result); // false when cancelled

    TPublishSettings FSettings;
    TPublishEvents FEvents;
    TOptions FOptions;
    std::vector<std::string> FFiles;
    std::unique_ptr<TTagContext> FTags;
    std::unique_ptr<TPagePipeline> FPipeline;   // pages made ahead, taken in list order
    std::unique_ptr<TStatusAhead> FStatusAhead; // status queries made ahead, taken in list order
    std::set<std::string> FMadeThisRun;         // outputs this run has written, or tried to
    std::string FSourcePrefix;                  // the Source Root, "." and ".." resolved, ending in '/'
    std::filesystem::path FRealDestRoot;        // the Destination Root with its links resolved
    std::set<std::string> FMadeFolders;         // destination folders this run has made
    std::set<std::string> FCleanedFolders;      // folders whose stale temporary files are gone
    std::map<std::string, bool> FFolderInside;  // destination folders: inside the real Destination Root
    std::filesystem::file_time_type FStart;     // temporary files older than this are stale
    int64_t FStartNs = 0;                       // the run's start on the file system's clock
    TPublishManifest FManifest;                 // the last run's record, updated entry by entry
    std::map<std::string, std::optional<std::string>> FValues;  // placeholder values as this run found them
    std::string FTagOrder;                                      // the placeholders in the order applied
    std::unordered_map<std::string, std::string> FFingerprints; // by the placeholders used, for this run
    std::atomic<bool> FCancelled = false;
};
