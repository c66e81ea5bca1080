#include "publish/core/uTextLines.h"

std::vector<std::string> SplitLines(const std::string& text) {
    std::vector<std::string> lines;
    const size_t size = text.size();
    size_t start = 0;
    for (size_t i = 0; i < size; ++i) {
        const char c = text[i];
        if (c != '\r' && c != '\n')
            continue;
        lines.emplace_back(text, start, i - start);
        if (c == '\r' && i + 1 < size && text[i + 1] == '\n')
            ++i;
        start = i + 1;
    }
    if (start < size)
        lines.emplace_back(text, start);
    return lines;
}

std::string JoinLinesCrLf(const std::vector<std::string>& lines) {
    size_t size = 0;
    for (const std::string& line : lines)
        size += line.size() + 2;
    std::string text;
    text.reserve(size);
    for (const std::string& line : lines)
        text.append(line).append("\r\n");
    return text;
}

bool IsCrLfText(const std::string& text) {
    if (text.empty())
        return true;
    if (!text.ends_with("\r\n"))
        return false;
    for (size_t pos = text.find_first_of("\r\n"); pos != std::string::npos;
         pos = text.find_first_of("\r\n", pos + 2))
        if (text[pos] != '\r' || pos + 1 >= text.size() || text[pos + 1] != '\n')
            return false;
    return true;
}

std::string CrLfText(const std::string& text) {
    return IsCrLfText(text) ? text : JoinLinesCrLf(SplitLines(text));
}
