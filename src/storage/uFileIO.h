#pragma once

#include <stdexcept>
#include <string>

/// A file that could not be read or written; what() carries the operating system's message.
class EFileError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

/// Writes bytes to path atomically: a temporary file beside it, flushed, then renamed
/// over the target, keeping an existing file's permissions. On failure the target is
/// left exactly as it was and EFileError is thrown.
void SaveFileAtomically(const std::string& path, const std::string& bytes);

/// How SaveFileAtomically finishes. Durable waits until the bytes are on the disk before the
/// rename. Replaceable skips that wait, for output that can be made again (published files):
/// a failed write still leaves the target as it was, but a power cut may lose the new bytes.
enum class ESaveMode { Durable, Replaceable };
/// SaveFileAtomically in the given mode; in both an existing target keeps its permissions and
/// Replaceable writes a new file in place of a symbolic link rather than through it.
void SaveFileAtomically(const std::string& path, const std::string& bytes, ESaveMode mode);

/// A byte-for-byte copy written with SaveFileAtomically in the given mode, then given the
/// source's modification time. Throws EFileError when either step fails.
void CopyFileKeepingTime(const std::string& source, const std::string& target,
                         ESaveMode mode = ESaveMode::Durable);

/// The whole content of a file. Throws EFileError when it cannot be opened or read.
std::string ReadFileBytes(const std::string& path);

/// True when path names an existing file (a folder does not count).
bool IsExistingFile(const std::string& path);
/// True when path names an existing folder.
bool IsExistingFolder(const std::string& path);
