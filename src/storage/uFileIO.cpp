#include "storage/uFileIO.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace {

QString ToQString(const std::string& path) {
    return QString::fromStdString(path);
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
