#pragma once

#include <QString>
#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <string>

/// A file that could not be read or written; what() carries the operating system's message.
class EFileError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

/// A path of the core (bytes, UTF-8 where they are text) for Qt's file APIs. Qt cannot hold
/// every byte sequence a file name may be, so a name that is not UTF-8 comes out changed:
/// reading and writing files goes through FsPath.
[[nodiscard]] QString QtPath(const std::string& path);
/// A path of the core for the standard library's file system functions, its bytes unchanged.
[[nodiscard]] std::filesystem::path FsPath(const std::string& path);
/// The core's form of a file system path: FsPath(CorePath(p)) == p.
[[nodiscard]] std::string CorePath(const std::filesystem::path& path);

/// Writes bytes to path atomically: a temporary file beside it, flushed, then renamed
/// over the target, keeping an existing file's permissions. On failure the target is
/// left exactly as it was and EFileError is thrown.
void SaveFileAtomically(const std::string& path, const std::string& bytes);

/// How SaveFileAtomically finishes. Durable waits until the bytes are on the disk before the
/// rename. Replaceable skips that wait, for output that can be made again (published files):
/// a failed write still leaves the target as it was, but a power cut may lose the new bytes.
enum class ESaveMode { Durable, Replaceable };
/// SaveFileAtomically in the given mode; in both an existing target keeps its permissions and
/// Replaceable writes a new file in place of a symbolic link rather than through it. The
/// temporary file of Replaceable has a short name of its own (ReplaceableTempName), so a
/// target whose name fits the file system can always be written.
void SaveFileAtomically(const std::string& path, const std::string& bytes, ESaveMode mode);

/// True when fileName (without folder) is one that a Replaceable save gives its temporary file.
[[nodiscard]] bool IsReplaceableTempName(const std::string& fileName);
/// Removes the temporary files of Replaceable saves in folder that were last changed before
/// notAfter (left behind by a killed process); returns how many were removed. Other files,
/// and temporary files of saves that may still be under way, are left.
int RemoveStaleTempFiles(const std::string& folder, std::filesystem::file_time_type notAfter);

/// A byte-for-byte copy written with SaveFileAtomically in the given mode, then given the
/// source's modification time. Throws EFileError when either step fails.
void CopyFileKeepingTime(const std::string& source, const std::string& target,
                         ESaveMode mode = ESaveMode::Durable);

/// Whether a read goes through a symbolic link named by the path.
enum class ELinks { Follow, Refuse };

/// The whole content of a regular file. Anything else (a folder, a FIFO, a device, and with
/// ELinks::Refuse a link) is refused without waiting or reading. Throws EFileError when the
/// file cannot be opened or read, is not a regular file, or is larger than maxBytes.
std::string ReadFileBytes(const std::string& path, size_t maxBytes = SIZE_MAX, ELinks links = ELinks::Follow);

/// True when path names an existing file (a folder does not count).
bool IsExistingFile(const std::string& path);
/// True when path names an existing folder.
bool IsExistingFolder(const std::string& path);
