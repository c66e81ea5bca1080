#include "publish/core/uPublishManifest.h"

#include "storage/uFileIO.h"

#include <QCryptographicHash>
#include <QtGlobal>
#include <algorithm>
#include <charconv>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#endif

namespace {

constexpr char kHeader[] = "Quorvel publishing manifest 2";
constexpr char kSeparator = '\t';
constexpr char kListSeparator = ' ';
constexpr size_t kFields = 14;
// Far beyond the record of any site; a larger file is not one this program wrote.
constexpr size_t kMaxBytes = size_t(512) << 20;

// File names are bytes: the few that would break a line or a field are written as %XX.
std::string Escaped(const std::string& text) {
    std::string result;
    result.reserve(text.size());
    for (const char c : text) {
        if (c == '%' || c == kSeparator || c == kListSeparator || c == '\n' || c == '\r') {
            static constexpr char kHex[] = "0123456789ABCDEF";
            const auto byte = static_cast<unsigned char>(c);
            result += '%';
            result += kHex[byte >> 4];
            result += kHex[byte & 15];
        } else {
            result += c;
        }
    }
    return result;
}

bool Unescaped(const std::string& text, std::string& result) {
    result.clear();
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            result += text[i];
            continue;
        }
        unsigned value = 0;
        if (i + 2 >= text.size() ||
            std::from_chars(&text[i + 1], &text[i + 3], value, 16).ptr != &text[i + 3])
            return false;
        result += static_cast<char>(value);
        i += 2;
    }
    return true;
}

std::vector<std::string> Split(const std::string& line, char separator) {
    std::vector<std::string> fields;
    size_t start = 0;
    for (;;) {
        const size_t end = line.find(separator, start);
        fields.push_back(line.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos)
            return fields;
        start = end + 1;
    }
}

template <class T> bool Number(const std::string& text, T& value) {
    const char* end = text.data() + text.size();
    return !text.empty() && std::from_chars(text.data(), end, value).ptr == end;
}

// One line of the file into output and entry; false for a damaged line.
bool ParseLine(const std::string& line, std::string& output, TManifestEntry& entry) {
    const std::vector<std::string> f = Split(line, kSeparator);
    if (f.size() != kFields)
        return false;
    int exists = 0;
    if (!Unescaped(f[0], output) || !Unescaped(f[1], entry.Source) || !Number(f[2], entry.SourceSize) ||
        !Number(f[3], entry.SourceModifiedNs) || !Number(f[5], exists) || !Number(f[6], entry.Output.Size) ||
        !Number(f[7], entry.Output.ModifiedNs) || !Number(f[8], entry.Output.ChangedNs) ||
        !Number(f[9], entry.Output.Inode) || !Number(f[12], entry.SourceChangedNs) ||
        !Number(f[13], entry.SourceInode))
        return false;
    entry.SourceHash = f[4] == "-" ? std::string() : f[4];
    entry.Output.Exists = exists != 0;
    entry.Fingerprint = f[10] == "-" ? std::string() : f[10];
    entry.Placeholders.clear();
    if (!f[11].empty())
        for (const std::string& item : Split(f[11], kListSeparator)) {
            std::string placeholder;
            if (!Unescaped(item, placeholder))
                return false;
            entry.Placeholders.push_back(std::move(placeholder));
        }
    return true;
}

} // namespace

TFileStamp StampOf(const std::string& path) {
#ifdef Q_OS_UNIX
    struct stat info {};
    if (::stat(FsPath(path).c_str(), &info) != 0 || !S_ISREG(info.st_mode))
        return {};
    constexpr int64_t kNs = 1'000'000'000;
    return {true, int64_t(info.st_size), int64_t(info.st_mtim.tv_sec) * kNs + info.st_mtim.tv_nsec,
            int64_t(info.st_ctim.tv_sec) * kNs + info.st_ctim.tv_nsec, uint64_t(info.st_ino)};
#else
    std::error_code error;
    const auto fsPath = FsPath(path);
    if (!std::filesystem::is_regular_file(fsPath, error))
        return {};
    const auto time = std::filesystem::last_write_time(fsPath, error);
    return {true, int64_t(std::filesystem::file_size(fsPath, error)),
            int64_t(std::chrono::duration_cast<std::chrono::nanoseconds>(time.time_since_epoch()).count()), 0,
            0};
#endif
}

std::string ContentHash(const std::string& bytes) {
    return QCryptographicHash::hash(QByteArrayView(bytes.data(), qsizetype(bytes.size())),
                                    QCryptographicHash::Sha256)
        .toHex()
        .toStdString();
}

TPublishManifest TPublishManifest::Read(const std::string& destRoot) {
    std::string text;
    try {
        text = ReadFileBytes(destRoot + FileName, kMaxBytes);
    } catch (const EFileError&) {
        return {}; // missing, not a regular file, or too large to be ours
    }
    TPublishManifest manifest;
    std::string output;
    TManifestEntry entry;
    size_t start = 0;
    for (bool header = true; start < text.size(); header = false) {
        const size_t end = std::min(text.find('\n', start), text.size());
        const std::string line = text.substr(start, end - start);
        start = end + 1;
        if (header) {
            if (line != kHeader)
                return {};
        } else if (!ParseLine(line, output, entry)) {
            return {}; // a damaged file is not trusted at all
        } else {
            manifest.FEntries[output] = entry;
        }
    }
    return manifest;
}

void TPublishManifest::Write(const std::string& destRoot) const {
    std::string text = std::string(kHeader) + '\n';
    for (const auto& [output, e] : FEntries) {
        std::string placeholders;
        for (const std::string& placeholder : e.Placeholders)
            placeholders +=
                (placeholders.empty() ? "" : std::string(1, kListSeparator)) + Escaped(placeholder);
        const std::string fields[kFields] = {Escaped(output),
                                             Escaped(e.Source),
                                             std::to_string(e.SourceSize),
                                             std::to_string(e.SourceModifiedNs),
                                             e.SourceHash.empty() ? "-" : e.SourceHash,
                                             e.Output.Exists ? "1" : "0",
                                             std::to_string(e.Output.Size),
                                             std::to_string(e.Output.ModifiedNs),
                                             std::to_string(e.Output.ChangedNs),
                                             std::to_string(e.Output.Inode),
                                             e.Fingerprint.empty() ? "-" : e.Fingerprint,
                                             placeholders,
                                             std::to_string(e.SourceChangedNs),
                                             std::to_string(e.SourceInode)};
        for (size_t i = 0; i < kFields; ++i) {
            text += fields[i];
            text += i + 1 < kFields ? kSeparator : '\n';
        }
    }
    SaveFileAtomically(destRoot + FileName, text, ESaveMode::Replaceable);
}

const TManifestEntry* TPublishManifest::Find(const std::string& output) const {
    const auto found = FEntries.find(output);
    return found == FEntries.end() ? nullptr : &found->second;
}

void TPublishManifest::Set(const std::string& output, TManifestEntry entry) {
    auto [found, added] = FEntries.try_emplace(output);
    if (added || found->second != entry) {
        found->second = std::move(entry);
        FChanged = true;
    }
}
