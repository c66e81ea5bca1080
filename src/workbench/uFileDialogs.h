#pragma once

#include "platform/uPlatform.h"

/// Turns a filter written as "Description|*.a;*.b" (pairs joined by "|") into Qt's
/// "Description (*.a *.b)" form, pairs joined by ";;". A description that already ends
/// in its patterns in brackets is taken as it is.
[[nodiscard]] QString QtFilter(const QString& filter);

/// The options of one use of the main window's file dialogs.
[[nodiscard]] TFileDialogOptions FileDialogOptions(const QString& caption, const QString& filter,
                                                   const QString& defaultExt = {});

/// The lines of a text file, whatever its line ends, joined with line feeds; used to
/// start a new document from a blank template. Throws EFileError when it cannot be read.
[[nodiscard]] QString ReadTextLines(const QString& path);
