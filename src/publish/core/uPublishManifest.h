#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

/// What one status query tells of a file, enough to see that it was changed or replaced.
struct TFileStamp {
    bool Exists = false;
    int64_t Size = 0;
    int64_t ModifiedNs = 0;
    int64_t ChangedNs = 0; // the status change time, which no one can set back
    uint64_t Inode = 0;
    bool operator==(const TFileStamp&) const = default;
};

/// The stamp of a regular file; Exists is false for anything else.
[[nodiscard]] TFileStamp StampOf(const std::string& path);

/// A content hash for the manifest (hex).
[[nodiscard]] std::string ContentHash(const std::string& bytes);

/// What one output was made from, and how it was left.
struct TManifestEntry {
    std::string Source;
    int64_t SourceSize = 0;
    int64_t SourceModifiedNs = 0;
    int64_t SourceChangedNs = 0; // the status change time: a copy that keeps the old time still moves it
    uint64_t SourceInode = 0;    // a file unpacked or renamed over the source is another file
    std::string SourceHash;      // "" unless the source changed too recently for its time to tell
    TFileStamp Output;           // as written
    std::string Fingerprint;     // the tag values and options a text output was made with; "" for copies
    std::vector<std::string> Placeholders; // the upper-cased placeholders the text used
    bool operator==(const TManifestEntry&) const = default;
};

/// The record of the last run, one hidden file in the Destination Root, keyed by output path.
/// Reading never fails: a missing, damaged or other-version file reads as empty, and then
/// every entry is made again.
class TPublishManifest {
public:
    static constexpr char FileName[] = ".quorvel-manifest";

    /// The manifest of destRoot (ending in a separator); empty when there is none to trust.
    static TPublishManifest Read(const std::string& destRoot);
    /// Written atomically; throws EFileError.
    void Write(const std::string& destRoot) const;

    [[nodiscard]] const TManifestEntry* Find(const std::string& output) const;
    void Set(const std::string& output, TManifestEntry entry);
    void Remove(const std::string& output) { FChanged = FEntries.erase(output) > 0 || FChanged; }
    /// True once Set or Remove changed what was read.
    [[nodiscard]] bool Changed() const { return FChanged; }
    [[nodiscard]] size_t Size() const { return FEntries.size(); }

private:
    struct TStored {
        TManifestEntry Entry;
        std::string_view Line; // the entry's line as read, in FText; empty once set anew
    };
    std::map<std::string, TStored> FEntries;
    std::shared_ptr<const std::string> FText; // the file as read: unchanged entries are written back from it
    bool FChanged = false;
};

/// A source whose last change is this close to the moment it was read may change again
/// without its time showing it (file systems keep times in steps of up to two seconds).
inline constexpr int64_t ClockGranularityNs = int64_t(2'000'000'000);
