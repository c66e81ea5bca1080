/*
 * Picks, writes and deletes preview files beside documents while tracking which of them this
 * program owns. A process-wide map holds each file's size and modification time, recorded just
 * after WritePreviewFile writes it. IsOwn accepts a path only while the file on disk still matches
 * that record. ChoosePreviewFile and WritePreviewFile refuse any path taken by something not
 * owned, and DeletePreviewFile removes only owned files before forgetting them.
 */
#include "editors/core/uPreviewFiles.h"

#include "project/core/uProjectSettings.h"
#include "publish/core/uTextLines.h"
#include "storage/uFileIO.h"
#include "storage/uSysHelpers.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <map>

namespace {

// Numbered alternatives stop at ~1000, so a folder full of other files ends in EFileError rather
// than a long scan.
constexpr int kMaxAlternatives = 1000;

// What a written preview file looked like right after the write; a file that no longer
// matches was replaced by someone else and is not ours any more.
struct TStamp {
    qint64 Size = 0;
    QDateTime Modified;
};

// The preview files this program wrote, by absolute path.
std::map<QString, TStamp>& WrittenFiles() {
    static std::map<QString, TStamp> files;
    return files;
}

QString Key(const std::string& path) {
    return QDir::cleanPath(QFileInfo(QString::fromStdString(path)).absoluteFilePath());
}

TStamp StampOf(const QFileInfo& info) {
    return {info.size(), info.lastModified()};
}

bool IsOwn(const std::string& path) {
    const auto found = WrittenFiles().find(Key(path));
    if (found == WrittenFiles().end())
        return false;
    const QFileInfo info(QString::fromStdString(path));
    // A link, a folder, or a file whose size or time has moved since our write counts as someone
    // else's, even though its entry is still in the map.
    return info.isFile() && !info.isSymLink() && info.size() == found->second.Size &&
           info.lastModified() == found->second.Modified;
}

// Free to write: nothing there (a dangling link counts as something), or our own file.
bool IsFree(const std::string& path) {
    const QFileInfo info(QString::fromStdString(path));
    return (!info.exists() && !info.isSymLink()) || IsOwn(path);
}

} // namespace

std::string DocumentFolder(const std::string& fileName) {
    return AddTrailingBackslash(
        QDir::toNativeSeparators(QFileInfo(QString::fromStdString(fileName)).path()).toStdString());
}

std::string PreviewFilePath(const std::string& fileName) {
    if (fileName.empty())
        return AddTrailingBackslash(GetTempDir()) + "preview.html";
    return DocumentFolder(fileName) + "~" +
           QFileInfo(QString::fromStdString(fileName)).fileName().toStdString();
}

std::string ChoosePreviewFile(const std::string& fileName) {
    const std::string path = PreviewFilePath(fileName);
    if (IsFree(path))
        return path;
    const QFileInfo info(QString::fromStdString(path));
    const std::string folder = DocumentFolder(path);
    const std::string base = info.completeBaseName().toStdString();
    // For "/site/~index.html" this gives base "~index" and suffix ".html", so the candidates are
    // "/site/~index~2.html", "/site/~index~3.html" and so on; a name without a dot gets no suffix.
    const std::string suffix = info.suffix().isEmpty() ? std::string() : ("." + info.suffix()).toStdString();
    for (int n = 2; n <= kMaxAlternatives; ++n) {
        const std::string candidate = folder + base + "~" + std::to_string(n) + suffix;
        if (IsFree(candidate))
            return candidate;
    }
    throw EFileError(path + ": no free name for a preview file beside it");
}

void WritePreviewFile(const std::string& path, const std::vector<std::string>& lines) {
    if (!IsFree(path))
        throw EFileError(path + ": not a preview file of this program; left as it is");
    SaveFileAtomically(path, JoinLinesCrLf(lines));
    // The stamp is taken after the save, so it describes the new file; a save that throws never
    // reaches this line and leaves the earlier record as it was.
    WrittenFiles()[Key(path)] = StampOf(QFileInfo(QString::fromStdString(path)));
}

bool IsOwnPreviewFile(const std::string& path) {
    return IsOwn(path);
}

bool DeletePreviewFile(const std::string& path) {
    if (!IsOwn(path))
        return false;
    if (!QFile::remove(QString::fromStdString(path)))
        return false;
    // The record is dropped only after a successful remove, so a file that could not be deleted
    // stays owned and can be deleted later.
    WrittenFiles().erase(Key(path));
    return true;
}

std::string PreviewImagePath(const std::string& address, const std::string& fileName,
                             const TProjectSettings& project) {
    const std::string relative =
        QString::fromStdString(address).replace(QLatin1Char('/'), QDir::separator()).toStdString();
    if (!fileName.empty())
        return DocumentFolder(fileName) + relative;
    if (!project.ProjectFile.empty()) // a missing Source Root stays empty here
        return AddTrailingBackslash(project.SourceRootKey.value_or(std::string())) + relative;
    return relative;
}
