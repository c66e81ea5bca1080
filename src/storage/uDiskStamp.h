#pragma once

#include <QtGlobal>
#include <cstddef>
#include <string>

/// What a file held when it was last read or written: enough to tell a later change on disk,
/// whatever its modification time says, from the same bytes written again.
struct TDiskStamp {
    bool Exists = false;
    qint64 Size = 0;
    size_t Hash = 0; // Qt's fast hash of the content: it tells versions apart, it is no seal

    /// The stamp of a file that holds bytes.
    [[nodiscard]] static TDiskStamp OfBytes(const std::string& bytes);
    /// The stamp of the file at path as it is now; Exists false when there is none. Throws
    /// EFileError when it is there but cannot be read.
    [[nodiscard]] static TDiskStamp OfFile(const std::string& path);

    friend bool operator==(const TDiskStamp&, const TDiskStamp&) = default;
};

/// The program's own atomic saves of a few chosen files, so that a watcher can tell them from
/// changes made by other programs, whichever of the program's units (or threads) wrote them.
namespace OwnWrites {
/// From now on the saves of path are remembered.
void Track(const std::string& path);
/// Called by every atomic save after the file was written; remembers it when path is tracked.
void Note(const std::string& path, const std::string& bytes);
/// True when the file now at path is one of the last few that the program itself wrote there.
[[nodiscard]] bool IsOwn(const std::string& path, const TDiskStamp& current);
} // namespace OwnWrites
