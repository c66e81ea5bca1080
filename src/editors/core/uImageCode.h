#pragma once

#include <QtGlobal>
#include <qnamespace.h>
#include <string>

struct TProjectSettings;

/// How the platform's file system compares names: Windows takes names that differ only in
/// letter case for one name; elsewhere (Linux) they are different files.
#ifdef Q_OS_WIN
inline constexpr Qt::CaseSensitivity FileNameCase = Qt::CaseInsensitive;
#else
inline constexpr Qt::CaseSensitivity FileNameCase = Qt::CaseSensitive;
#endif

/// The img element for an image: <img src="S" width="W" height="H" alt="A">, each value
/// written as given (nothing is escaped), width and height in decimal.
[[nodiscard]] std::string BuildImageTag(const std::string& source, int width, int height,
                                        const std::string& alt);

/// The src of a project's image: imagePath without a leading sourceRoot (compared with
/// nameCase), every "\" written as "/". A path outside the root is kept whole.
[[nodiscard]] std::string ProjectImageSource(const std::string& imagePath, const std::string& sourceRoot,
                                             Qt::CaseSensitivity nameCase = FileNameCase);

/// The src the image viewer gives an image: with a project open (its settings naming a project
/// file), ProjectImageSource with the project's Source Root; otherwise the image's file name.
[[nodiscard]] std::string ImageCodeSource(const std::string& imagePath, const TProjectSettings& project);

/// The path of imagePath as seen from the folder of documentFile, with "/" between parts:
/// "../" for each folder of the document below the deepest folder both share (names compared
/// with nameCase), then the rest of the image's path; an image beside the document gives its
/// bare file name. Paths that share nothing below the root (or drive) give imagePath whole.
[[nodiscard]] std::string RelativeImageReference(const std::string& imagePath,
                                                 const std::string& documentFile,
                                                 Qt::CaseSensitivity nameCase = FileNameCase);
