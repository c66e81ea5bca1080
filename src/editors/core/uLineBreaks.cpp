#include "editors/core/uLineBreaks.h"

#include "publish/core/uTextLines.h"

namespace {

// Calls onLine for each piece of text between line breaks, the piece after the last
// break included; returns whether the text ended in a break.
template <typename F> bool ForEachLine(std::string_view text, F onLine) {
    size_t start = 0;
    size_t pos = 0;
    bool endsInBreak = false;
    while (pos < text.size()) {
        const char c = text[pos];
        if (c != '\r' && c != '\n') {
            ++pos;
            endsInBreak = false;
            continue;
        }
        onLine(text.substr(start, pos - start));
        pos += (c == '\r' && pos + 1 < text.size() && text[pos + 1] == '\n') ? 2 : 1;
        start = pos;
        endsInBreak = true;
    }
    if (!endsInBreak && start < text.size())
        onLine(text.substr(start));
    return endsInBreak;
}

} // namespace

// The breaks of SplitLines; only a closing break differs: an editor shows the empty line
// after it, a published file does not gain one.
std::vector<std::string> SplitEditorLines(std::string_view text) {
    std::vector<std::string> lines = SplitLines(std::string(text));
    if (!text.empty() && (text.back() == '\r' || text.back() == '\n'))
        lines.emplace_back();
    return lines;
}

std::string JoinLines(const std::vector<std::string>& lines, std::string_view lineBreak) {
    std::string text;
    for (size_t i = 0; i < lines.size(); ++i) {
        if (i > 0)
            text += lineBreak;
        text += lines[i];
    }
    return text;
}

std::string ConvertLineBreaks(std::string_view text, std::string_view lineBreak) {
    std::string result;
    result.reserve(text.size());
    const bool endsInBreak = ForEachLine(text, [&](std::string_view line) {
        result += line;
        result += lineBreak;
    });
    // ForEachLine ended the last piece with a break it did not see; take it back.
    if (!endsInBreak && !text.empty())
        result.resize(result.size() - lineBreak.size());
    return result;
}
