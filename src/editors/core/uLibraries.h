#pragma once

#include <QString>
#include <optional>
#include <string>
#include <vector>

// The template and snippet libraries: files in the per-user Templates and Snipets folders.

/// Images of the tree image list that the library lists show.
inline constexpr int kHTMLTemplateImage = 8;
inline constexpr int kScriptTemplateImage = 4;
inline constexpr int kSnippetImage = 9;

/// One row of a library list: the file's name with its extension, its full path, its image.
struct TLibraryEntry {
    std::string Name;
    std::string FileName;
    int ImageIndex = 0;
};

/// The HTML templates (mask "*.html", which takes .htm too), then the script templates, each
/// group in the folder's order. A folder that cannot be read lists nothing.
[[nodiscard]] std::vector<TLibraryEntry> TemplateEntries(const std::string& templatesDir);
/// The snippets (mask "*.snp") in the folder's order.
[[nodiscard]] std::vector<TLibraryEntry> SnippetEntries(const std::string& snipetsDir);

/// Why a typed name cannot name a library file ("" when it can): a name holding a folder
/// separator, "." or "..", would write outside the library folder, and one beginning with "."
/// would make a hidden file that the lists never show. kind names the entry ("snippet",
/// "template") in the message.
[[nodiscard]] QString LibraryNameProblem(const QString& name, const QString& kind);
/// folder + name with the extension of its last part removed + extension (".snp").
[[nodiscard]] std::string LibraryFilePath(const std::string& folder, const QString& name,
                                          const std::string& extension);

/// Writes text as lines, each followed by CR LF, in UTF-8, atomically. Throws EFileError.
void WriteLibraryFile(const std::string& path, const QString& text);
/// Reads a library file (UTF-8, or Latin-1 when not valid UTF-8) as its lines, each followed
/// by CR LF. Throws EFileError when it cannot be read.
[[nodiscard]] QString ReadLibraryText(const std::string& path);
