/*
 * Implements the per-test temporary folder and two read helpers on Qt's file classes; a failure to
 * create the folder or to write a file throws, while a failed read returns empty.
 */
#include "TestFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <stdexcept>

TTestDir::TTestDir() {
    if (!FDir.isValid())
        throw std::runtime_error("cannot create a temporary folder");
}

std::string TTestDir::Path(const std::string& name) const {
    if (name.empty())
        return FDir.path().toStdString();
    return FDir.filePath(QString::fromStdString(name)).toStdString();
}

std::string TTestDir::Write(const std::string& name, const std::string& bytes) const {
    const QString path = QString::fromStdString(Path(name));
    // Creates every missing parent folder first, so a nested name such as sub/deeper/t.htm is
    // written in one call.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes.data(), qint64(bytes.size())) != qint64(bytes.size()))
        throw std::runtime_error("cannot write " + path.toStdString());
    return path.toStdString();
}

std::string ReadBytes(const std::string& path) {
    QFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll().toStdString();
}

bool FileExists(const std::string& path) {
    return QFileInfo(QString::fromStdString(path)).isFile();
}
