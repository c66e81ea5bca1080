/*
 * Converts text between separate lines and the CR LF form that published files use. SplitLines
 * cuts at CR LF, LF or a lone CR. JoinLinesCrLf puts CR LF after every line. IsCrLfText tells
 * whether a text already has that form, so CrLfText can return it unchanged. Otherwise CrLfText
 * builds the same result as splitting and joining, in one pass and without a vector of lines.
 */
#include "publish/core/uTextLines.h"

#include <algorithm>

std::vector<std::string> SplitLines(const std::string& text) {
    std::vector<std::string> lines;
    const size_t size = text.size();
    size_t start = 0;
    for (size_t i = 0; i < size; ++i) {
        const char c = text[i];
        if (c != '\r' && c != '\n')
            continue;
        lines.emplace_back(text, start, i - start);
        // A CR that is directly followed by an LF is one break, so its LF is skipped. That way
        // "a\r\nb" gives "a" and "b", with no empty line between them.
        if (c == '\r' && i + 1 < size && text[i + 1] == '\n')
            ++i;
        start = i + 1;
    }
    // Text after the last break becomes the last line. A break at the very end adds no line, so
    // "a\n" gives only "a".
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
    // Empty text counts as CR LF text, because JoinLinesCrLf of no lines gives "".
    if (!text.empty() && !text.ends_with("\r\n"))
        return false;
    // A search per line break rather than a look at each byte: every LF follows a CR, and
    // every CR is followed by an LF.
    const size_t size = text.size();
    for (size_t pos = text.find('\n'); pos != std::string::npos; pos = text.find('\n', pos + 1))
        if (pos == 0 || text[pos - 1] != '\r')
            return false;
    for (size_t pos = text.find('\r'); pos != std::string::npos; pos = text.find('\r', pos + 1))
        if (pos + 1 >= size || text[pos + 1] != '\n')
            return false;
    return true;
}

std::string CrLfText(const std::string& text) {
    if (IsCrLfText(text))
        return text;
    // As SplitLines and JoinLinesCrLf would make it, one search per kind of line break.
    const size_t size = text.size();
    std::string result;
    // Room for the text plus a few added CRs. The string still grows if more are needed.
    result.reserve(size + size / 16 + 2);
    size_t nextCr = text.find('\r');
    size_t nextLf = text.find('\n');
    size_t start = 0;
    while (start < size) {
        // A cached position is searched again only once start has passed it. So each kind of break
        // is scanned through the text once in all.
        if (nextCr < start)
            nextCr = text.find('\r', start);
        if (nextLf < start)
            nextLf = text.find('\n', start);
        const size_t lineBreak = std::min(nextCr, nextLf);
        // No break is left, so the rest becomes the last line and gets its CR LF.
        if (lineBreak == std::string::npos) {
            result.append(text, start).append("\r\n");
            break;
        }
        result.append(text, start, lineBreak - start).append("\r\n");
        // A CR LF pair is skipped as one break, and a lone CR or LF as one byte. For example,
        // "a\rb" has its break at 1, so start becomes 2. A break at the very end leaves start
        // equal to size, so no empty line is added.
        start = lineBreak + (text.compare(lineBreak, 2, "\r\n") == 0 ? 2 : 1);
    }
    return result;
}
