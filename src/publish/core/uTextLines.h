#pragma once

#include <string>
#include <vector>

/// The lines of a text, split at CR LF, LF or CR; a line break at the end starts no further line
/// (published files end every line with CR LF, so "a\r\n" is the one line "a"; the editors,
/// which show an empty last line there, add it in SplitEditorLines).
std::vector<std::string> SplitLines(const std::string& text);
/// The lines joined, each followed by CR LF, the last one included.
std::string JoinLinesCrLf(const std::vector<std::string>& lines);
