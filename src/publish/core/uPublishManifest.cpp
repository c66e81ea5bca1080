/*
 * Keeps a record of each published output, saved in the Destination Root as a header line followed
 * by one line of 14 tab-separated fields per output path. Read loads the file whole or not at all:
 * a missing, oversized, wrongly headed or damaged file gives an empty manifest. The text of each
 * line is kept, so Write copies entries left alone byte for byte and serialises only those that
 * Set has replaced. Set marks the manifest changed only when an entry really differs. StampOf and
 * ContentHash give the kind of file stamps and SHA-256 hashes that the entries hold.
 */
#include "publish/core/uPublishManifest.h"

#include "storage/uFileIO.h"

#include <QCryptographicHash>
#include <QtGlobal>
#include <algorithm>
#include <array>
#include <charconv>
#include <iterator>
#include <string_view>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#endif

namespace {

constexpr char kHeader[] = "Quorvel publishing manifest 2";
constexpr char kSeparator = '\t';
constexpr char kListSeparator = ' ';
// The fields, in order: output path, source path, source size, source modified ns, source hash or
// '-', output exists as 1 or 0, output size, output modified ns, output changed ns, output inode,
// fingerprint or '-', the placeholder list, source changed ns, source inode.
constexpr size_t kFields = 14;
// Far beyond the record of any site; a larger file is not one this program wrote.
constexpr size_t kMaxBytes = size_t(512) << 20;

bool IsEscaped(char c) {
    return c == '%' || c == kSeparator || c == kListSeparator || c == '\n' || c == '\r';
}

// File names are bytes: the few that would break a line or a field are written as %XX.
void AppendEscaped(std::string& result, std::string_view text) {
    // Most names need no escaping and are appended whole.
    if (std::ranges::none_of(text, IsEscaped)) {
        result.append(text);
        return;
    }
    // Each escaped byte becomes '%' followed by two upper-case hex digits, so 'a b%' is written as
    // 'a%20b%25'.
    for (const char c : text) {
        if (IsEscaped(c)) {
            static constexpr char kHex[] = "0123456789ABCDEF";
            const auto byte = static_cast<unsigned char>(c);
            result += '%';
            result += kHex[byte >> 4];
            result += kHex[byte & 15];
        } else {
            result += c;
        }
    }
}

template <class T> void AppendNumber(std::string& text, T value) {
    // 24 characters hold any 64-bit integer, sign included, so to_chars cannot run out of room.
    char digits[24];
    const auto end = std::to_chars(std::begin(digits), std::end(digits), value).ptr;
    text.append(digits, end);
}

bool Unescaped(std::string_view text, std::string& result) {
    result.clear();
    if (text.find('%') == std::string_view::npos) {
        result.assign(text);
        return true;
    }
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            result += text[i];
            continue;
        }
        unsigned value = 0;
        // A '%' needs two hex digits after it: '%41' gives one byte, while a trailing '%4' or a
        // '%4G' marks the whole field as damaged.
        if (i + 2 >= text.size() ||
            std::from_chars(&text[i + 1], &text[i + 3], value, 16).ptr != &text[i + 3])
            return false;
        result += static_cast<char>(value);
        i += 2;
    }
    return true;
}

// Splits line at separator into exactly fields.size() parts; false for another count.
template <size_t N>
bool SplitInto(std::string_view line, char separator, std::array<std::string_view, N>& fields) {
    size_t start = 0;
    for (size_t i = 0; i < N; ++i) {
        const size_t end = line.find(separator, start);
        // The last field must end the line, and every earlier one must end at a separator; with N
        // = 3, both 'a\tb' and 'a\tb\tc\td' fail.
        if ((end == std::string_view::npos) != (i + 1 == N))
            return false;
        fields[i] = line.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
        start = end + 1;
    }
    return true;
}

template <class T> bool Number(std::string_view text, T& value) {
    const char* end = text.data() + text.size();
    // The whole text must be a number, so empty text or '12x' fails.
    return !text.empty() && std::from_chars(text.data(), end, value).ptr == end;
}

// One line of the file into output and entry; false for a damaged line.
bool ParseLine(std::string_view line, std::string& output, TManifestEntry& entry) {
    std::array<std::string_view, kFields> f;
    if (!SplitInto(line, kSeparator, f))
        return false;
    int exists = 0;
    if (!Unescaped(f[0], output) || !Unescaped(f[1], entry.Source) || !Number(f[2], entry.SourceSize) ||
        !Number(f[3], entry.SourceModifiedNs) || !Number(f[5], exists) || !Number(f[6], entry.Output.Size) ||
        !Number(f[7], entry.Output.ModifiedNs) || !Number(f[8], entry.Output.ChangedNs) ||
        !Number(f[9], entry.Output.Inode) || !Number(f[12], entry.SourceChangedNs) ||
        !Number(f[13], entry.SourceInode))
        return false;
    // '-' stands for an empty hash or fingerprint, and Write puts '-' back for it.
    entry.SourceHash = f[4] == "-" ? std::string_view() : f[4];
    entry.Output.Exists = exists != 0;
    entry.Fingerprint = f[10] == "-" ? std::string_view() : f[10];
    entry.Placeholders.clear();
    // Items are split at spaces: 'a b' gives two items, an empty field gives none, and 'a ' gives
    // 'a' and an empty item.
    for (size_t start = 0; start < f[11].size();) {
        const size_t end = std::min(f[11].find(kListSeparator, start), f[11].size());
        std::string placeholder;
        if (!Unescaped(f[11].substr(start, end - start), placeholder))
            return false;
        entry.Placeholders.push_back(std::move(placeholder));
        start = end + 1;
        if (end + 1 == f[11].size()) // a trailing separator stands for a last, empty item
            entry.Placeholders.emplace_back();
    }
    return true;
}

} // namespace

TFileStamp StampOf(const std::string& path) {
#ifdef Q_OS_UNIX
    struct stat info {};
    // Only regular files get a stamp, and a missing path or anything else gives the empty stamp;
    // stat follows symbolic links, so a link to a regular file is stamped as that file.
    if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) // the bytes FsPath would give
        return {};
    constexpr int64_t kNs = 1'000'000'000;
    // Times are whole nanoseconds, so 1 second and 5 nanoseconds become 1000000005.
    return {true, int64_t(info.st_size), int64_t(info.st_mtim.tv_sec) * kNs + info.st_mtim.tv_nsec,
            int64_t(info.st_ctim.tv_sec) * kNs + info.st_ctim.tv_nsec, uint64_t(info.st_ino)};
#else
    // Off Unix there is no changed time or inode, so both stay 0.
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
    // SHA-256 of the bytes, as 64 lower-case hex characters.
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
    // The text is kept with the manifest, and each stored Line is taken from it, so Write can copy
    // an untouched entry back as it was.
    manifest.FText = std::make_shared<const std::string>(std::move(text));
    std::string output;
    TManifestEntry entry;
    const std::string_view bytes = *manifest.FText;
    size_t start = 0;
    // The first line must be the header and every later line must parse; a final '\n' ends the
    // loop without an empty last line, and a repeated output path keeps its last line.
    for (bool header = true; start < bytes.size(); header = false) {
        const size_t end = std::min(bytes.find('\n', start), bytes.size());
        const std::string_view line = bytes.substr(start, end - start);
        start = end + 1;
        if (header) {
            if (line != kHeader)
                return {};
        } else if (!ParseLine(line, output, entry)) {
            return {}; // a damaged file is not trusted at all
        } else {
            // Written in key order, so each key normally goes at the end.
            manifest.FEntries.insert_or_assign(manifest.FEntries.end(), std::move(output),
                                               TStored{std::move(entry), line});
        }
    }
    return manifest;
}

void TPublishManifest::Write(const std::string& destRoot) const {
    std::string text = std::string(kHeader) + '\n';
    // About 256 bytes per line are reserved up front to avoid repeated growth.
    text.reserve(FEntries.size() * 256);
    for (const auto& [output, stored] : FEntries) {
        if (!stored.Line.empty()) { // read and left alone: its line as it was
            text.append(stored.Line);
            text += '\n';
            continue;
        }
        const TManifestEntry& e = stored.Entry;
        AppendEscaped(text, output);
        text += kSeparator;
        AppendEscaped(text, e.Source);
        text += kSeparator;
        AppendNumber(text, e.SourceSize);
        text += kSeparator;
        AppendNumber(text, e.SourceModifiedNs);
        text += kSeparator;
        text += e.SourceHash.empty() ? "-" : e.SourceHash;
        text += kSeparator;
        text += e.Output.Exists ? '1' : '0';
        text += kSeparator;
        AppendNumber(text, e.Output.Size);
        text += kSeparator;
        AppendNumber(text, e.Output.ModifiedNs);
        text += kSeparator;
        AppendNumber(text, e.Output.ChangedNs);
        text += kSeparator;
        AppendNumber(text, e.Output.Inode);
        text += kSeparator;
        text += e.Fingerprint.empty() ? "-" : e.Fingerprint;
        text += kSeparator;
        for (size_t i = 0; i < e.Placeholders.size(); ++i) {
            if (i > 0)
                text += kListSeparator;
            AppendEscaped(text, e.Placeholders[i]);
        }
        text += kSeparator;
        AppendNumber(text, e.SourceChangedNs);
        text += kSeparator;
        AppendNumber(text, e.SourceInode);
        text += '\n';
    }
    SaveFileAtomically(destRoot + FileName, text, ESaveMode::Replaceable);
}

const TManifestEntry* TPublishManifest::Find(const std::string& output) const {
    const auto found = FEntries.find(output);
    return found == FEntries.end() ? nullptr : &found->second.Entry;
}

void TPublishManifest::Set(const std::string& output, TManifestEntry entry) {
    // A new output always counts as a change. An existing one is replaced only when its entry
    // differs, which also drops its kept line so that Write serialises it afresh; an equal entry
    // leaves both the line and FChanged as they were.
    auto [found, added] = FEntries.try_emplace(output);
    if (added || found->second.Entry != entry) {
        found->second = {std::move(entry), {}};
        FChanged = true;
    }
}
