#pragma once

#include <string>
#include <vector>

/// The lines of a text, split at CR LF, LF or CR; a line break at the end starts no further line
/// (published files end every line with CR LF, so "a\r\n" is the one line "a"; the editors,
/// which show an empty last line there, add it in SplitEditorLines).
std::vector<std::string> SplitLines(const std::string& text);
/// The lines joined, each followed by CR LF, the last one included.
std::string JoinLinesCrLf(const std::vector<std::string>& lines);
/// True when every line break of the text is CR LF and the text ends with one (or is empty):
/// JoinLinesCrLf(SplitLines(text)) gives it back unchanged.
bool IsCrLfText(const std::string& text);
/// JoinLinesCrLf(SplitLines(text)), without the split when the text is so already.
std::string CrLfText(const std::string& text);
