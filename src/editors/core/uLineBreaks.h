#pragma once

#include <string>
#include <string_view>
#include <vector>

// What the editors add to the line handling of documents (SplitLines, JoinLinesCrLf).

/// The lines an editor shows for its text: a line break is CR LF, LF or a CR alone, and
/// every break opens a new line, so a text that ends in a break ends with an empty line;
/// "" has no lines.
[[nodiscard]] std::vector<std::string> SplitEditorLines(std::string_view text);

/// The lines with lineBreak between them (none after the last).
[[nodiscard]] std::string JoinLines(const std::vector<std::string>& lines, std::string_view lineBreak);

/// The text with every line break (CR LF, LF, CR alone) written as lineBreak.
[[nodiscard]] std::string ConvertLineBreaks(std::string_view text, std::string_view lineBreak);
