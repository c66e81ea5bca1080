#include "publish/core/uUploadManifest.h"

#include "storage/uFileIO.h"

#include <QByteArray>
#include <QCryptographicHash>
#include <charconv>
#include <cstring>
#include <sstream>

namespace {

constexpr char kHeader[] = "QuorvelUpload 1";
constexpr char kTargetKey[] = "target\t";
constexpr char kStartedKey[] = "started\t";
constexpr int64_t kClockTickNs = 2'000'000'000; // the coarsest common file system clock (FAT)

template <typename T> bool ParseNumber(const std::string& text, T& value) {
    const char* end = text.data() + text.size();
    const auto [rest, error] = std::from_chars(text.data(), end, value);
    return error == std::errc() && rest == end && !text.empty();
}

// size TAB mtime TAB hash TAB path
bool ParseRecord(const std::string& line, std::string& path, TUploadRecord& record) {
    const size_t first = line.find('\t');
    const size_t second = first == std::string::npos ? first : line.find('\t', first + 1);
    const size_t third = second == std::string::npos ? second : line.find('\t', second + 1);
    if (third == std::string::npos)
        return false;
    path = line.substr(third + 1);
    record.Hash = line.substr(second + 1, third - second - 1);
    return ParseNumber(line.substr(0, first), record.Size) &&
           ParseNumber(line.substr(first + 1, second - first - 1), record.ModifiedNs) &&
           !record.Hash.empty() && IsSafeRelativePath(path);
}

} // namespace

TUploadManifest TUploadManifest::Load(const std::string& path, const std::string& target) {
    TUploadManifest manifest;
    manifest.Target = target;
    std::string bytes;
    try {
        if (!IsExistingFile(path))
            return manifest;
        bytes = ReadFileBytes(path);
    } catch (const EFileError&) {
        return manifest;
    }
    if (!bytes.ends_with('\n'))
        return manifest; // cut short
    std::istringstream lines(bytes);
    std::string line;
    if (!std::getline(lines, line) || line != kHeader)
        return manifest;
    if (!std::getline(lines, line) || line != kTargetKey + target)
        return manifest;
    if (!std::getline(lines, line) || !line.starts_with(kStartedKey) ||
        !ParseNumber(line.substr(std::strlen(kStartedKey)), manifest.StartedNs))
        return manifest;
    std::map<std::string, TUploadRecord> files;
    while (std::getline(lines, line)) {
        std::string name;
        TUploadRecord record;
        if (!ParseRecord(line, name, record))
            return manifest; // damaged: trust none of it
        files[name] = record;
    }
    manifest.Files = std::move(files);
    return manifest;
}

void TUploadManifest::Save(const std::string& path) const {
    std::string bytes = std::string(kHeader) + '\n' + kTargetKey + Target + '\n' + kStartedKey +
                        std::to_string(StartedNs) + '\n';
    for (const auto& [name, record] : Files)
        bytes += std::to_string(record.Size) + '\t' + std::to_string(record.ModifiedNs) + '\t' + record.Hash +
                 '\t' + name + '\n';
    SaveFileAtomically(path, bytes);
}

bool StampIsConclusive(const TUploadManifest& manifest, const TUploadRecord& record) {
    return record.ModifiedNs < manifest.StartedNs - kClockTickNs;
}

bool IsUploadStateName(const std::string& fileName) {
    return fileName.starts_with(".quorvel") || IsReplaceableTempName(fileName);
}

bool IsSafeRelativePath(const std::string& relative) {
    if (relative.empty() || relative.front() == '/' || relative.back() == '/')
        return false;
    for (const unsigned char c : relative)
        if (c < 0x20 || c == 0x7f || c == '\\')
            return false;
    size_t start = 0;
    while (start <= relative.size()) {
        size_t end = relative.find('/', start);
        if (end == std::string::npos)
            end = relative.size();
        const std::string part = relative.substr(start, end - start);
        if (part.empty() || part == "." || part == "..")
            return false;
        start = end + 1;
    }
    return true;
}

std::string UploadHash(const std::string& bytes) {
    // Detects changed content; not a security boundary.
    return QCryptographicHash::hash(QByteArrayView(bytes.data(), qsizetype(bytes.size())),
                                    QCryptographicHash::Sha256)
        .toHex()
        .toStdString();
}
