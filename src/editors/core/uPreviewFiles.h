#pragma once

#include <string>
#include <vector>

struct TProjectSettings;

// Where the previews of a document are written, and which of those files this program
// wrote: a preview never overwrites or deletes a file that it did not write itself.

/// The folder of a document's path, ending in the folder separator.
[[nodiscard]] std::string DocumentFolder(const std::string& fileName);

/// The preview path of a document: its folder, "~" and its file name ("/site/~index.html");
/// for an untitled document (fileName ""), "preview.html" in the temporary folder.
[[nodiscard]] std::string PreviewFilePath(const std::string& fileName);

/// The path a preview of the document writes to: PreviewFilePath(fileName) unless that
/// names something this program did not write; then the first of "~index~2.html",
/// "~index~3.html", ... beside it that is free or written by this program, so relative
/// addresses in the page still resolve. Throws EFileError when no such name is found.
[[nodiscard]] std::string ChoosePreviewFile(const std::string& fileName);

/// Writes the lines, each followed by CR LF, atomically to path and remembers the file as
/// written by this program. Refuses (EFileError) a path that names something it did not
/// write; a failed write throws EFileError and leaves the path as it was.
void WritePreviewFile(const std::string& path, const std::vector<std::string>& lines);

/// True while path names a file that this program wrote and nobody has changed since.
[[nodiscard]] bool IsOwnPreviewFile(const std::string& path);

/// Deletes path when it is a file this program wrote and nobody has changed since;
/// anything else is left alone. True when the file was deleted.
bool DeletePreviewFile(const std::string& path);

/// The file an image address of a previewed page is read from. Every "/" of the address
/// becomes the folder separator and the address is always taken as relative: behind the
/// folder of the document (fileName), or for an untitled document behind the open
/// project's Publishing/SourceRoot (none when absent), or alone when no project is open (the
/// settings name no project file).
[[nodiscard]] std::string PreviewImagePath(const std::string& address, const std::string& fileName,
                                           const TProjectSettings& project);
