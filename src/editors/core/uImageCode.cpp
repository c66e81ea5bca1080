#include "editors/core/uImageCode.h"

#include "project/core/uProjectSettings.h"
#include "storage/uQtStrings.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

namespace {

std::string WithSlashes(QString path) {
    return path.replace(QLatin1Char('\\'), QLatin1Char('/')).toStdString();
}

// The parts of a path between separators; a leading separator gives an empty first part,
// which stands for the root as a drive letter does.
QStringList PathParts(const QString& path) {
    static const QRegularExpression separators(QStringLiteral("[/\\\\]"));
    return path.split(separators);
}

} // namespace

std::string BuildImageTag(const std::string& source, int width, int height, const std::string& alt) {
    return "<img src=\"" + source + "\" width=\"" + std::to_string(width) + "\" height=\"" +
           std::to_string(height) + "\" alt=\"" + alt + "\">";
}

std::string ProjectImageSource(const std::string& imagePath, const std::string& sourceRoot,
                               Qt::CaseSensitivity nameCase) {
    QString source = Q(imagePath);
    // Only a leading root is removed: the same text further on names a folder of the site.
    if (!sourceRoot.empty() && source.startsWith(Q(sourceRoot), nameCase))
        source.remove(0, Q(sourceRoot).size());
    return WithSlashes(source);
}

std::string ImageCodeSource(const std::string& imagePath, const TProjectSettings& project) {
    if (project.ProjectFile.empty())
        return QFileInfo(Q(imagePath)).fileName().toStdString();
    return ProjectImageSource(imagePath, project.SourceRoot());
}

std::string RelativeImageReference(const std::string& imagePath, const std::string& documentFile,
                                   Qt::CaseSensitivity nameCase) {
    const QStringList image = PathParts(Q(imagePath));
    QStringList folder = PathParts(Q(documentFile));
    folder.removeLast(); // the document's own name
    const qsizetype imageFolders = image.size() - 1;
    qsizetype shared = 0;
    while (shared < folder.size() && shared < imageFolders &&
           folder[shared].compare(image[shared], nameCase) == 0)
        ++shared;
    if (shared <= 1) // nothing shared below the root or drive
        return WithSlashes(Q(imagePath));
    QStringList parts;
    for (qsizetype i = shared; i < folder.size(); ++i)
        parts << QStringLiteral("..");
    parts << image.mid(shared);
    return parts.join(QLatin1Char('/')).toStdString();
}
