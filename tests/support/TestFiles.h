#pragma once

#include <QTemporaryDir>
#include <string>

/// A temporary folder for one test, removed with everything in it afterwards.
class TTestDir {
public:
    TTestDir();
    /// The folder's path joined with name (no trailing separator for "").
    [[nodiscard]] std::string Path(const std::string& name = "") const;
    /// Writes bytes to name (folders created as needed) and returns its path.
    std::string Write(const std::string& name, const std::string& bytes) const;

private:
    QTemporaryDir FDir;
};

/// The whole content of a file as bytes; "" when it cannot be read.
std::string ReadBytes(const std::string& path);
bool FileExists(const std::string& path);
