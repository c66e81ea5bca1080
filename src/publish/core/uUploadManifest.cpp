/*
 * Stores what each upload sent to one target in a line-based text file, and gives the uploader its
 * helpers. These are a path check, a content hash, the place of a record and a bounded read of a
 * regular file. Load accepts the file only when the header, the target line, the started line and
 * every record line all parse. Any flaw yields an empty manifest, so everything is sent again.
 * Save writes the same layout atomically. StampIsConclusive lets the uploader skip reading a file
 * whose size and time match a record made well before it.
 */
#include "publish/core/uUploadManifest.h"

#include "project/core/uWorkspace.h"
#include "storage/uFileIO.h"
#include "storage/uSysHelpers.h"

#include <QByteArray>
#include <QCryptographicHash>
#include <algorithm>
#include <charconv>
#include <cstring>
#include <sstream>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

constexpr char kHeader[] = "QuorvelUpload 1";
constexpr char kTargetKey[] = "target\t";
constexpr char kStartedKey[] = "started\t";
// Two seconds in nanoseconds.
constexpr int64_t kClockTickNs = 2'000'000'000; // the coarsest common file system clock (FAT)

// The whole text must be a number: trailing characters, empty text or a value out of range fail.
// For example, "12x" fails.
template <typename T> bool ParseNumber(const std::string& text, T& value) {
    const char* end = text.data() + text.size();
    const auto [rest, error] = std::from_chars(text.data(), end, value);
    return error == std::errc() && rest == end && !text.empty();
}

// size TAB mtime TAB hash TAB path
bool ParseRecord(const std::string& line, std::string& path, TUploadRecord& record) {
    const size_t first = line.find('\t');
    // npos is passed on instead of searching from npos + 1. That sum wraps to 0, so it would
    // search again from the start of the line.
    const size_t second = first == std::string::npos ? first : line.find('\t', first + 1);
    const size_t third = second == std::string::npos ? second : line.find('\t', second + 1);
    if (third == std::string::npos)
        return false;
    // The path is everything after the third tab. IsSafeRelativePath refuses control characters,
    // so a path holding a further tab fails there.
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
        // A missing file is the normal case for a first upload, and it gives an empty manifest.
        if (!IsExistingFile(path))
            return manifest;
        // A file that cannot be read or is larger than MaxBytes throws EFileError, which is caught
        // below and read as empty.
        bytes = ReadRegularFileBounded(path, MaxBytes);
    } catch (const EFileError&) {
        return manifest;
    }
    // Save ends every line with '\n', so any complete file passes this check.
    if (!bytes.ends_with('\n'))
        return manifest; // cut short
    std::istringstream lines(bytes);
    std::string line;
    if (!std::getline(lines, line) || line != kHeader)
        return manifest;
    // A record written for a different target is ignored. A changed server, port, user or folder
    // therefore sends everything again.
    if (!std::getline(lines, line) || line != kTargetKey + target)
        return manifest;
    if (!std::getline(lines, line) || !line.starts_with(kStartedKey) ||
        !ParseNumber(line.substr(std::strlen(kStartedKey)), manifest.StartedNs))
        return manifest;
    // Records are gathered in a local map first, so a damaged line leaves manifest.Files empty
    // rather than half filled.
    std::map<std::string, TUploadRecord> files;
    while (std::getline(lines, line)) {
        std::string name;
        TUploadRecord record;
        if (!ParseRecord(line, name, record))
            return manifest; // damaged: trust none of it
        // When a path appears twice, its later line wins.
        files[name] = record;
    }
    manifest.Files = std::move(files);
    return manifest;
}

void TUploadManifest::Save(const std::string& path) const {
    // The header, target and started lines come first, in the order Load reads them.
    std::string bytes = std::string(kHeader) + '\n' + kTargetKey + Target + '\n' + kStartedKey +
                        std::to_string(StartedNs) + '\n';
    for (const auto& [name, record] : Files)
        bytes += std::to_string(record.Size) + '\t' + std::to_string(record.ModifiedNs) + '\t' + record.Hash +
                 '\t' + name + '\n';
    SaveFileAtomically(path, bytes);
}

bool StampIsConclusive(const TUploadManifest& manifest, const TUploadRecord& record) {
    // For example, with StartedNs at 10 s, a file time of 7.9 s is conclusive because it is below
    // 8 s. A time of 8.5 s is not, since a change in the same 2 s tick after the upload read the
    // file could keep the same stamp.
    return record.ModifiedNs < manifest.StartedNs - kClockTickNs;
}

bool IsUploadStateName(const std::string& fileName) {
    // The ".quorvel" prefix covers FileName, ".quorvel-upload".
    return fileName.starts_with(".quorvel") || IsReplaceableTempName(fileName);
}

bool IsSafeRelativePath(const std::string& relative) {
    // A leading or trailing '/' is refused.
    if (relative.empty() || relative.front() == '/' || relative.back() == '/')
        return false;
    for (const unsigned char c : relative)
        if (c < 0x20 || c == 0x7f || c == '\\')
            return false;
    size_t start = 0;
    // The loop runs while start <= size so that the last part is checked as well; it ends with
    // start at size + 1. For example, "a//b" fails on its empty middle part, and "a/./b" fails on
    // ".".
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

std::string UploadRecordFolder() {
    return AddTrailingBackslash(DeriveProfile().ProfileDir + "Uploads");
}

std::string UploadRecordPath(const std::string& folder, const std::string& project,
                             const std::string& target) {
    // A fixed-length name: a project path and a target together may exceed a file name's limit.
    const std::string key = UploadHash(project + '\n' + target).substr(0, 32);
    return AddTrailingBackslash(folder) + key + ".upload";
}

std::string ReadRegularFileBounded(const std::string& path, uint64_t maxBytes,
                                   const TFileIdentity* identity) {
    // Every failure throws EFileError with the path in front of the reason.
    auto fail = [&path](const std::string& why) { throw EFileError(path + ": " + why); };
#ifdef Q_OS_UNIX
    // Non-blocking, so that opening a FIFO cannot wait for a writer; not following a link.
    const int handle = ::open(FsPath(path).c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (handle < 0) {
        // With O_NOFOLLOW, a symbolic link as the last part of the path makes open fail with
        // ELOOP.
        if (errno == ELOOP)
            fail("a symbolic link, not read");
        fail(std::error_code(errno, std::generic_category()).message());
    }
    // Closes the handle on every way out, including the throws from fail.
    struct TClose {
        int Handle;
        ~TClose() { ::close(Handle); }
    } closer{handle};
    struct stat status {};
    if (::fstat(handle, &status) != 0)
        fail(std::error_code(errno, std::generic_category()).message());
    if (!S_ISREG(status.st_mode))
        fail("not a regular file, not read");
    // An Inode of 0 means the identity is unknown, and the check is skipped. The comparison is
    // made on the opened handle, so a file swapped in after the listing is refused.
    if (identity && identity->Inode != 0 &&
        (uint64_t(status.st_dev) != identity->Device || uint64_t(status.st_ino) != identity->Inode))
        fail("replaced by another file while the upload ran, not read");
    if (uint64_t(status.st_size) > maxBytes)
        fail("larger than " + std::to_string(maxBytes) + " bytes, not read");
    // The file as it was when opened: bytes appended meanwhile are not read.
    const size_t size = size_t(status.st_size);
    std::string bytes;
    bytes.reserve(size);
    char buffer[64 * 1024];
    // Reads at most 64 KiB per call until the size from fstat is reached. A read interrupted by a
    // signal is retried. A read that returns 0 ends early, so a file cut short meanwhile gives
    // fewer bytes.
    while (bytes.size() < size) {
        const ssize_t got = ::read(handle, buffer, std::min(sizeof buffer, size - bytes.size()));
        if (got < 0) {
            if (errno == EINTR)
                continue;
            fail(std::error_code(errno, std::generic_category()).message());
        }
        if (got == 0)
            break;
        bytes.append(buffer, size_t(got));
    }
    return bytes;
#else
    (void)identity;
    std::error_code error;
    // symlink_status looks at a link itself, not at its target.
    const std::filesystem::file_status status = std::filesystem::symlink_status(FsPath(path), error);
    if (error)
        fail(error.message());
    if (std::filesystem::is_symlink(status))
        fail("a symbolic link, not read");
    if (!std::filesystem::is_regular_file(status))
        fail("not a regular file, not read");
    // On an error, file_size returns uintmax_t(-1), so the first test already fails. The error
    // test is there as well.
    if (std::filesystem::file_size(FsPath(path), error) > maxBytes || error)
        fail("larger than " + std::to_string(maxBytes) + " bytes, not read");
    std::string bytes = ReadFileBytes(path);
    // The size is checked again after reading, because the file may have grown since file_size.
    if (bytes.size() > maxBytes)
        fail("larger than " + std::to_string(maxBytes) + " bytes, not read");
    return bytes;
#endif
}
