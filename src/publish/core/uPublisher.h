#pragma once

#include <QSet>
#include <QString>
#include <functional>
#include <string>

/// What one publishing run works on.
struct TPublishSettings {
    std::string ProjectFile;        // full path; "" means no project is open
    std::string SourceRoot;         // as entered; a trailing separator is added
    std::string DestRoot;           // as entered; a trailing separator is added
    std::string ConfigFile;         // the settings file with the global tags
    bool DryRun = false;            // report what each entry would become; write nothing
    bool CheckPlaceholders = false; // warn of placeholders left after the three passes
};

/// How a run reports; every member may be left empty.
struct TPublishEvents {
    std::function<void(const std::string& line)> Log;        // each log line as it is written
    std::function<void(int position, int maximum)> Progress; // before each entry of the file list
    std::function<void()> SaveProject;                       // when the project asks to be saved first
    std::function<void(const std::string& line)> Warning;    // placeholders naming no token or tag
};

struct TPublishResult {
    bool Refused = false; // nothing was read or written
    std::string Refusal;  // the message shown for a refusal (two lines joined by "\n\r")
    int FilesProcessed = 0;
    int Created = 0; // text files written (or, in a dry run, to be written)
    int Copied = 0;
    int SkippedByOptions = 0;
    int Outside = 0; // outside the Source Root, or their own destination
    int Missing = 0; // empty entries and entries naming no file
    int Failed = 0;  // not created or not copied
};

/// One run over a project's file list: every file under the Source Root is written to the
/// same place under the Destination Root, HTML and script files as text with their tags
/// replaced (when the project asks for it) and CR LF line ends, the others copied byte for
/// byte with their modification time. The statistics are written into the project file
/// after the run. A source text file that cannot be read stops the run with EFileError,
/// before its closing lines and statistics.
class TPublisher {
public:
    TPublisher(TPublishSettings settings, TPublishEvents events);

    TPublishResult Run();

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

    void WriteLog(const std::string& line) const;
    void PublishEntry(const std::string& entry, const TOptions& options, TPublishResult& result);
    void PublishTextFile(const std::string& entry, const std::string& destination, bool exists,
                         const TOptions& options, TPublishResult& result);
    void PublishCopiedFile(const std::string& entry, const std::string& destination, bool exists,
                           const TOptions& options, TPublishResult& result);
    [[nodiscard]] bool SkippedByOptions(const std::string& destination, bool exists, const TOptions& options,
                                        TPublishResult& result);
    [[nodiscard]] std::string DestinationOf(const std::string& entry) const; // "" outside the Source Root
    void WriteStatistics(int fileCount) const;

    TPublishSettings FSettings;
    TPublishEvents FEvents;
    QString FSourcePrefix;      // the cleaned Source Root ending in '/'
    QSet<QString> FMadeFolders; // destination folders this run has made
};
