/*
 * Lists template and snippet files as library rows, checks typed names, builds their paths, and
 * reads and writes their text with CR LF breaks.
 */
#include "editors/core/uLibraries.h"

#include "editors/core/uLineBreaks.h"
#include "publish/core/uTextLines.h"
#include "storage/uFileIO.h"
#include "storage/uQtStrings.h"
#include "storage/uSysHelpers.h"

#include <QFileInfo>
#include <algorithm>

namespace {

// Appends without clearing, so successive calls add groups in order; each row's name is the file
// name part of the path FindFiles returns.
void AddEntries(std::vector<TLibraryEntry>& entries, const std::string& folder, const std::string& mask,
                int image) {
    std::vector<std::string> files;
    FindFiles(folder, files, mask, false);
    for (const std::string& file : files)
        entries.push_back({QFileInfo(QString::fromStdString(file)).fileName().toStdString(), file, image});
}

} // namespace

std::vector<TLibraryEntry> TemplateEntries(const std::string& templatesDir) {
    std::vector<TLibraryEntry> entries;
    AddEntries(entries, templatesDir, "*.html", kHTMLTemplateImage);
    AddEntries(entries, templatesDir, "*.script", kScriptTemplateImage);
    return entries;
}

std::vector<TLibraryEntry> SnippetEntries(const std::string& snipetsDir) {
    std::vector<TLibraryEntry> entries;
    AddEntries(entries, snipetsDir, "*.snp", kSnippetImage);
    return entries;
}

QString LibraryNameProblem(const QString& name, const QString& kind) {
    const std::string bytes = name.toStdString();
    // Besides '/' and '\\', the platform's own separators, as IsPathSeparator reports them, count
    // as a folder.
    const bool hasFolder = std::any_of(bytes.begin(), bytes.end(),
                                       [](char c) { return c == '/' || c == '\\' || IsPathSeparator(c); });
    // A leading '.' also covers "." and "..", which hold no separator.
    if (!hasFolder && !name.startsWith(QLatin1Char('.')))
        return {};
    return QStringLiteral("The name \"%1\" cannot be used for a %2.\n\rA %2 name must not contain \\ or / "
                          "and must not begin with \".\" (such a file is hidden and never listed).")
        .arg(name, kind);
}

std::string LibraryFilePath(const std::string& folder, const QString& name, const std::string& extension) {
    std::string base = name.toStdString();
    const size_t dot = base.rfind('.');
    const size_t folderEnd = base.find_last_of("/\\");
    // Only a dot after the last separator starts an extension: with ".snp", "menu.old" gives
    // "menu.snp" while "a.b/c" stays whole; folder is joined as given, so it needs its trailing
    // separator.
    if (dot != std::string::npos && (folderEnd == std::string::npos || dot > folderEnd))
        base.resize(dot);
    return folder + base + extension;
}

void WriteLibraryFile(const std::string& path, const QString& text) {
    SaveFileAtomically(path, JoinLinesCrLf(SplitLines(text.toStdString())));
}

QString ReadLibraryText(const std::string& path) {
    // Line breaks are rewritten before the encoding is chosen; IsValidUtf8 over the whole text
    // picks UTF-8 or Latin-1.
    const std::string text = JoinLinesCrLf(SplitLines(ReadFileBytes(path)));
    return IsValidUtf8(text) ? QString::fromStdString(text)
                             : QString::fromLatin1(text.data(), qsizetype(text.size()));
}
