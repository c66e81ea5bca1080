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

/// The record of what this project's uploads sent to one server folder and did not delete since.
/// It is kept in the per-user data folder (UploadRecordPath), where the Destination Root cannot
/// speak for it, one file per project and target, so a project moved to another server or folder
/// sends everything again.
class TUploadManifest {
public:
    /// The name of the record that earlier versions kept in the Destination Root; never read,
    /// never uploaded.
    static constexpr char FileName[] = ".quorvel-upload";
    /// The largest record read (a few hundred thousand files).
    static constexpr uint64_t MaxBytes = 256ull << 20;

    /// Reads the manifest at path when it is a regular file; a missing, damaged or oversized
    /// file, or one written for another target, reads as empty (everything is sent).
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

/// The per-user folder of the upload records ("Uploads" in the profile folder), ending in the
/// separator.
[[nodiscard]] std::string UploadRecordFolder();
/// The record of project (its file, or its Destination Root) for target (TUploadTarget::Describe)
/// in folder.
[[nodiscard]] std::string UploadRecordPath(const std::string& folder, const std::string& project,
                                           const std::string& target);

/// Where a file lies on its file system; on systems without inodes both stay 0.
struct TFileIdentity {
    uint64_t Device = 0;
    uint64_t Inode = 0;
    bool operator==(const TFileIdentity&) const = default;
};

/// The content of path when it is a regular file, not a symbolic link, of at most maxBytes, and
/// (when identity is given and known) the very file of that identity: checked on the opened file
/// before a byte is read, so a link or a FIFO swapped in is never read; no more than its size
/// then is read. Throws EFileError saying why not.
[[nodiscard]] std::string ReadRegularFileBounded(const std::string& path, uint64_t maxBytes,
                                                 const TFileIdentity* identity = nullptr);
