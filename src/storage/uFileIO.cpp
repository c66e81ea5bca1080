#include "storage/uFileIO.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSaveFile>
#include <filesystem>
#include <system_error>

namespace {

QString ToQString(const std::string& path) {
    return QString::fromStdString(path);
}

std::filesystem::path NativePath(const std::string& utf8) {
    return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

[[noreturn]] void Fail(const std::string& path, const QString& reason) {
    throw EFileError(path + ": " + reason.toStdString());
}

} // namespace

void SaveFileAtomically(const std::string& path, const std::string& bytes) {
    QSaveFile file(ToQString(path));
    file.setDirectWriteFallback(false);
    if (QFileInfo(ToQString(path)).isDir())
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
}

namespace {

// A temporary file beside the target, written and closed, then renamed over the target.
void SaveReplaceable(const std::string& path, const std::string& bytes) {
    const QFileInfo target(ToQString(path));
    if (target.isDir())
        Fail(path, "Is a directory");
    QFile temp;
    for (int attempt = 0;; ++attempt) {
        temp.setFileName(target.absolutePath() + "/." + target.fileName() + "." +
                         QString::number(QRandomGenerator::global()->generate64(), 36) + ".tmp");
        // Created as any new file is, so the process's file creation mask applies.
        if (temp.open(QIODevice::WriteOnly | QIODevice::NewOnly))
            break;
        if (!temp.exists() || attempt == 8)
            Fail(path, temp.errorString());
    }
    const auto discard = [&temp, &path](const QString& reason) {
        temp.close();
        temp.remove();
        Fail(path, reason);
    };
    if (temp.write(bytes.data(), qint64(bytes.size())) != qint64(bytes.size()) || !temp.flush())
        discard(temp.errorString());
    if (target.exists() && !target.isSymLink() && !temp.setPermissions(target.permissions()))
        discard(temp.errorString());
    temp.close();
    if (temp.error() != QFileDevice::NoError)
        discard(temp.errorString());
    std::error_code error;
    const std::string tempName = temp.fileName().toStdString();
    std::filesystem::rename(NativePath(tempName), NativePath(path), error);
    if (error)
        discard(QString::fromStdString(error.message()));
}

} // namespace

void SaveFileAtomically(const std::string& path, const std::string& bytes, ESaveMode mode) {
    if (mode == ESaveMode::Durable)
        SaveFileAtomically(path, bytes);
    else
        SaveReplaceable(path, bytes);
}

void CopyFileKeepingTime(const std::string& source, const std::string& target, ESaveMode mode) {
    std::error_code error;
    const auto modified = std::filesystem::last_write_time(NativePath(source), error);
    if (error)
        throw EFileError(source + ": " + error.message());
    SaveFileAtomically(target, ReadFileBytes(source), mode);
    std::filesystem::last_write_time(NativePath(target), modified, error);
    if (error)
        throw EFileError(target + ": " + error.message());
}

std::string ReadFileBytes(const std::string& path) {
    QFile file(ToQString(path));
    if (!file.open(QIODevice::ReadOnly))
        Fail(path, file.errorString());
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        Fail(path, file.errorString());
    return bytes.toStdString();
}

bool IsExistingFile(const std::string& path) {
    return !path.empty() && QFileInfo(ToQString(path)).isFile();
}

bool IsExistingFolder(const std::string& path) {
    return !path.empty() && QFileInfo(ToQString(path)).isDir();
}
