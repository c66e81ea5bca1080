#pragma once

#include <cstdint>
#include <map>
#include <string>

/// What the last upload sent of one file: its size, modification time and content hash.
struct TUploadRecord {
    uint64_t Size = 0;
    int64_t ModifiedNs = 0;
    std::string Hash;
    bool operator==(const TUploadRecord&) const = default;
};

/// The record of what earlier uploads sent to one server folder, kept as a hidden file in the
/// Destination Root. It applies to the target it was written for only, so a project moved to
/// another server or folder sends everything again.
class TUploadManifest {
public:
    /// The manifest's file name in the Destination Root.
    static constexpr char FileName[] = ".quorvel-upload";

    /// Reads the manifest at path; a missing or damaged file, or one written for another target,
    /// reads as empty (everything is sent).
    static TUploadManifest Load(const std::string& path, const std::string& target);
    /// Writes the manifest atomically. Throws EFileError.
    void Save(const std::string& path) const;

    std::string Target;
    int64_t StartedNs = 0;                      // when the upload that wrote it began (ns since 1970)
    std::map<std::string, TUploadRecord> Files; // by path relative to the Destination Root, '/'-separated
};

/// True when record's size and modification time alone tell that a file is as recorded: the
/// time is older than the recording upload by more than a file system clock tick, so a later
/// change within the same tick cannot hide behind it.
[[nodiscard]] bool StampIsConclusive(const TUploadManifest& manifest, const TUploadRecord& record);

/// True for names in the Destination Root that are the program's own state (manifests,
/// temporary files of a save): they are never uploaded.
[[nodiscard]] bool IsUploadStateName(const std::string& fileName);

/// True when relative ('/'-separated) stays inside the folder it is taken from and is safe to
/// put into a server command: no empty, "." or ".." part, no leading '/', no backslash and no
/// control character.
[[nodiscard]] bool IsSafeRelativePath(const std::string& relative);

/// The content hash recorded for bytes (hex).
[[nodiscard]] std::string UploadHash(const std::string& bytes);
