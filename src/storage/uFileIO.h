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

/// The whole content of a file. Throws EFileError when it cannot be opened or read.
std::string ReadFileBytes(const std::string& path);

/// True when path names an existing file (a folder does not count).
bool IsExistingFile(const std::string& path);
/// True when path names an existing folder.
bool IsExistingFolder(const std::string& path);
