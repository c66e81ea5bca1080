/*
 * Reads and writes whole files named by byte paths, turning them into Qt or std::filesystem paths
 * at each call. A save goes either through QSaveFile (Durable) or through a randomly named
 * temporary file beside the target that is renamed over it (Replaceable). Both kinds report
 * success to OwnWrites::Note. IsReplaceableTempName and RemoveStaleTempFiles recognise and clear
 * temporaries left by an interrupted Replaceable save. Every failure throws EFileError carrying
 * the path and the system's message.
 */
#include "storage/uFileIO.h"

#include "storage/uDiskStamp.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSaveFile>
#include <QScopeGuard>
#include <system_error>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace fs = std::filesystem;

namespace {

// The temporary file of a Replaceable save: a name of fixed, short length, so that it fits
// wherever the target's name fits, and that no other program is likely to give a file.
constexpr char kTempPrefix[] = ".qvtmp-";
constexpr char kTempSuffix[] = ".tmp";
// Twelve characters from a 36-letter alphabet give 36^12, about 4.7e21 names, roughly 2^62.
constexpr size_t kTempRandomChars = 12; // base 36: about 62 bits
constexpr char kTempAlphabet[] = "0123456789abcdefghijklmnopqrstuvwxyz";
constexpr int kTempNameAttempts = 8;

[[noreturn]] void Fail(const std::string& path, const QString& reason) {
    throw EFileError(path + ": " + reason.toStdString());
}

// Each character is drawn on its own from the process-wide generator, so every name is 7 + 12 + 4
// = 23 bytes long.
std::string RandomTempName() {
    std::string name = kTempPrefix;
    constexpr auto alphabetSize = static_cast<quint32>(sizeof kTempAlphabet - 1);
    for (size_t i = 0; i < kTempRandomChars; ++i)
        name += kTempAlphabet[QRandomGenerator::global()->bounded(alphabetSize)];
    return name + kTempSuffix;
}

QString ErrorText(const std::error_code& error) {
    return QString::fromStdString(error.message());
}

// Opens a file that must not exist yet, created as any new file is (the process's file
// creation mask applies). Returns "" or the reason of the failure.
QString OpenNewFile(const fs::path& path, QFile& file) {
#ifdef Q_OS_UNIX
    // With O_CREAT, O_EXCL fails when anything already has that name, including a symbolic link,
    // so an existing entry is never opened or written through.
    const int handle = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (handle < 0)
        return ErrorText(std::error_code(errno, std::generic_category()));
    // Once opened, QFile owns the descriptor and closes it; on failure it is closed here so that
    // it does not leak.
    if (!file.open(handle, QIODevice::WriteOnly, QFileDevice::AutoCloseHandle)) {
        ::close(handle);
        return file.errorString();
    }
    return {};
#else
    file.setFileName(QString::fromStdWString(path.wstring()));
    return file.open(QIODevice::WriteOnly | QIODevice::NewOnly) ? QString() : file.errorString();
#endif
}

// A temporary file beside the target, written and closed, then renamed over the target.
void SaveReplaceable(const std::string& path, const std::string& bytes) {
    const fs::path target = FsPath(path);
    std::error_code error;
    const fs::file_status targetStatus = fs::symlink_status(target, error);
    if (fs::is_directory(targetStatus))
        Fail(path, "Is a directory");
    QFile temp;
    fs::path tempPath;
    // A failure is retried only when something now exists at the chosen name, that is a name
    // clash, up to attempt 8, which makes nine names in all; any other failure throws at once.
    for (int attempt = 0;; ++attempt) {
        tempPath = target.parent_path() / RandomTempName();
        const QString reason = OpenNewFile(tempPath, temp);
        if (reason.isEmpty())
            break;
        if (!fs::exists(fs::symlink_status(tempPath, error)) || attempt == kTempNameAttempts)
            Fail(path, reason);
    }
    // Fail never returns, so every call of discard removes the temporary and throws, leaving the
    // target untouched.
    const auto discard = [&temp, &tempPath, &path](const QString& reason) {
        temp.close();
        std::error_code ignored;
        fs::remove(tempPath, ignored);
        Fail(path, reason);
    };
    if (temp.write(bytes.data(), qint64(bytes.size())) != qint64(bytes.size()) || !temp.flush())
        discard(temp.errorString());
    // Only a regular target lends its permissions; a new file or a link's replacement keeps those
    // it was created with.
    if (fs::is_regular_file(targetStatus)) {
        fs::permissions(tempPath, fs::status(target, error).permissions(), error);
        if (error)
            discard(ErrorText(error));
    }
    // close() writes out what is buffered and can fail, for example on a full disk; checking
    // afterwards keeps a short file from replacing the target.
    temp.close();
    if (temp.error() != QFileDevice::NoError)
        discard(temp.errorString());
    // The temporary sits in the target's folder, so the rename stays on one file system and
    // replaces the target in a single step.
    fs::rename(tempPath, target, error);
    if (error)
        discard(ErrorText(error));
}

} // namespace

QString QtPath(const std::string& path) {
    return QFile::decodeName(QByteArray::fromStdString(path));
}

fs::path FsPath(const std::string& path) {
    return fs::path(std::u8string(path.begin(), path.end()));
}

std::string CorePath(const fs::path& path) {
    const std::u8string bytes = path.u8string();
    return {bytes.begin(), bytes.end()};
}

void SaveFileAtomically(const std::string& path, const std::string& bytes) {
    QSaveFile file(QtPath(path));
    // Without the fallback, QSaveFile fails rather than writing into the target in place when it
    // cannot make its temporary.
    file.setDirectWriteFallback(false);
    if (IsExistingFolder(path))
        Fail(path, "Is a directory");
    if (!file.open(QIODevice::WriteOnly))
        Fail(path, file.errorString());
    // commit() ignores a failed final flush (a full disk, a file size limit) and would rename
    // a truncated file over the target, so the flush is checked here.
    if (file.write(bytes.data(), qint64(bytes.size())) != qint64(bytes.size()) || !file.flush()) {
        const QString reason = file.errorString();
        file.cancelWriting();
        Fail(path, reason);
    }
    if (!file.commit())
        Fail(path, file.errorString());
    // The save is noted only after commit succeeded, so a failed save is never taken for the
    // program's own.
    OwnWrites::Note(path, bytes);
}

void SaveFileAtomically(const std::string& path, const std::string& bytes, ESaveMode mode) {
    if (mode == ESaveMode::Durable)
        SaveFileAtomically(path, bytes);
    else {
        SaveReplaceable(path, bytes);
        OwnWrites::Note(path, bytes);
    }
}

// Accepts only the exact shape RandomTempName produces; for example, an upper-case letter among
// the twelve characters is refused.
bool IsReplaceableTempName(const std::string& fileName) {
    const size_t prefix = sizeof kTempPrefix - 1;
    const size_t suffix = sizeof kTempSuffix - 1;
    if (fileName.size() != prefix + kTempRandomChars + suffix || !fileName.starts_with(kTempPrefix) ||
        !fileName.ends_with(kTempSuffix))
        return false;
    for (size_t i = prefix; i < prefix + kTempRandomChars; ++i)
        if (std::string_view(kTempAlphabet).find(fileName[i]) == std::string_view::npos)
            return false;
    return true;
}

int RemoveStaleTempFiles(const std::string& folder, fs::file_time_type notAfter) {
    int removed = 0;
    std::error_code error;
    // An error while opening or advancing ends the walk quietly; a folder that cannot be listed
    // removes nothing.
    for (fs::directory_iterator it(FsPath(folder), error), end; !error && it != end; it.increment(error)) {
        std::error_code entryError;
        // Links are skipped even when they lead to regular files, so only real temporaries in this
        // folder are removed.
        if (!IsReplaceableTempName(CorePath(it->path().filename())) || !it->is_regular_file(entryError) ||
            it->is_symlink(entryError))
            continue;
        const fs::file_time_type changed = it->last_write_time(entryError);
        // Files changed at or after notAfter are kept, so a save still writing its temporary is
        // not disturbed as long as notAfter lies before its start.
        if (!entryError && changed < notAfter && fs::remove(it->path(), entryError))
            ++removed;
    }
    return removed;
}

void CopyFileKeepingTime(const std::string& source, const std::string& target, ESaveMode mode) {
    std::error_code error;
    const auto modified = fs::last_write_time(FsPath(source), error);
    if (error)
        throw EFileError(source + ": " + error.message());
    SaveFileAtomically(target, ReadFileBytes(source), mode);
    // The time is set after the save, so when this step throws the target already holds the new
    // bytes.
    fs::last_write_time(FsPath(target), modified, error);
    if (error)
        throw EFileError(target + ": " + error.message());
}

std::string ReadFileBytes(const std::string& path, size_t maxBytes, ELinks links) {
#ifdef Q_OS_UNIX
    // Without O_NONBLOCK opening a FIFO waits for a writer; the status then refuses it.
    const int handle = ::open(FsPath(path).c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC |
                                                        (links == ELinks::Refuse ? O_NOFOLLOW : 0));
    if (handle < 0)
        Fail(path, ErrorText(std::error_code(errno, std::generic_category())));
    const auto closeHandle = qScopeGuard([handle] { ::close(handle); });
    // fstat checks the file actually opened, not the name, which could point elsewhere by now.
    struct stat info {};
    if (::fstat(handle, &info) != 0)
        Fail(path, ErrorText(std::error_code(errno, std::generic_category())));
    if (!S_ISREG(info.st_mode))
        Fail(path, S_ISDIR(info.st_mode) ? "Is a directory" : "Not a regular file");
    if (uint64_t(info.st_size) > maxBytes)
        Fail(path, "Larger than " + QString::number(maxBytes) + " bytes");
    // Read to its end (files of the system report no size), never beyond maxBytes.
    std::string bytes;
    bytes.reserve(size_t(info.st_size));
    char chunk[65536];
    for (;;) {
        const ssize_t got = ::read(handle, chunk, sizeof chunk);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            Fail(path, ErrorText(std::error_code(errno, std::generic_category())));
        if (got == 0)
            return bytes;
        // Written as a subtraction so that it cannot overflow; with maxBytes at SIZE_MAX there is
        // in effect no limit.
        if (size_t(got) > maxBytes - bytes.size())
            Fail(path, "Larger than " + QString::number(maxBytes) + " bytes");
        bytes.append(chunk, size_t(got));
    }
#else
    QFile file(QString::fromStdWString(FsPath(path).wstring()));
    if (!QFileInfo(file).isFile() || (links == ELinks::Refuse && QFileInfo(file).isSymLink()))
        Fail(path, "Not a regular file");
    if (!file.open(QIODevice::ReadOnly))
        Fail(path, file.errorString());
    if (uint64_t(file.size()) > maxBytes)
        Fail(path, "Larger than " + QString::number(maxBytes) + " bytes");
    const QByteArray bytes = file.read(file.size());
    if (file.error() != QFileDevice::NoError)
        Fail(path, file.errorString());
    return bytes.toStdString();
#endif
}

// Errors go into error_code, so a path that cannot be examined reads as false, and an empty path
// is false outright.
bool IsExistingFile(const std::string& path) {
    std::error_code error;
    return !path.empty() && fs::is_regular_file(FsPath(path), error);
}

bool IsExistingFolder(const std::string& path) {
    std::error_code error;
    return !path.empty() && fs::is_directory(FsPath(path), error);
}
