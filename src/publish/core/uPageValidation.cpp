#include "publish/core/uPageValidation.h"

#include "publish/core/uLinkChecker.h"

#include <algorithm>
#include <memory>
#include <tidy/tidy.h>
#include <tidy/tidybuffio.h>

namespace {

// A fragment is checked inside this frame; its first line is the page's line 1.
constexpr std::string_view kFrameHead = "<!DOCTYPE html><html><head><title>-</title></head><body>\n";
constexpr std::string_view kFrameTail = "\n</body></html>\n";

char Lower(char c) {
    return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
}

bool StartsWithNoCase(std::string_view text, size_t at, std::string_view word) {
    if (at + word.size() > text.size())
        return false;
    for (size_t i = 0; i < word.size(); ++i)
        if (Lower(text[at + i]) != word[i])
            return false;
    return true;
}

bool IsNameChar(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
}

bool IsNameStart(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '/' || c == '!';
}

// A placeholder where an attribute goes would read as an attribute without a value; blanks keep
// every position. In attribute values and text it stays: there it is text.
void BlankPlaceholdersInTags(std::string& text) {
    bool inTag = false;
    char quote = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (!inTag) {
            if (c == '<' && i + 1 < text.size() && IsNameStart(text[i + 1]))
                inTag = true;
            continue;
        }
        if (quote) {
            if (c == quote)
                quote = 0;
        } else if (c == '"' || c == '\'') {
            quote = c;
        } else if (c == '>') {
            inTag = false;
        } else if (c == '#') {
            size_t end = i + 1;
            while (end < text.size() && IsNameChar(text[end]))
                ++end;
            if (end > i + 1 && end < text.size() && text[end] == '#') {
                std::fill(text.begin() + long(i), text.begin() + long(end) + 1, ' ');
                i = end;
            }
        }
    }
}

struct TCollector {
    std::vector<TPageProblem> Problems;
    const std::function<bool()>* Cancelled = nullptr;
    int FirstLine = 1; // the Tidy line of the page's line 1
    int LastLine = 0;  // the page's last line; later lines belong to the frame
};

Bool TIDY_CALL Collect(TidyMessage message) {
    auto* collector = static_cast<TCollector*>(tidyGetAppData(tidyGetMessageDoc(message)));
    if (*collector->Cancelled && (*collector->Cancelled)())
        return no;
    const TidyReportLevel level = tidyGetMessageLevel(message);
    TProblemLevel kind;
    if (level == TidyWarning)
        kind = TProblemLevel::Warning;
    else if (level == TidyError || level == TidyBadDocument || level == TidyFatal)
        kind = TProblemLevel::Error;
    else
        return no; // notes, configuration and summary lines
    const int line = tidyGetMessageLine(message) - collector->FirstLine + 1;
    if (line < 1 || line > collector->LastLine)
        return no; // about the fragment's frame or the document as a whole
    TPageProblem problem;
    problem.Line = line;
    problem.Column = std::max(1, tidyGetMessageColumn(message));
    problem.Level = kind;
    const char* text = tidyGetMessageDefault(message);
    problem.Message = text ? text : "";
    collector->Problems.push_back(std::move(problem));
    return no; // nothing goes to Tidy's own output
}

int LineCount(std::string_view text) {
    int lines = 1;
    for (size_t i = 0; i < text.size(); ++i)
        if (text[i] == '\n' || (text[i] == '\r' && (i + 1 >= text.size() || text[i + 1] != '\n')))
            ++lines;
    return lines;
}

} // namespace

bool IsPageFragment(std::string_view text) {
    for (size_t at = text.find('<'); at != std::string_view::npos; at = text.find('<', at + 1)) {
        if (StartsWithNoCase(text, at, "<!doctype"))
            return false;
        if (StartsWithNoCase(text, at, "<html") && (at + 5 == text.size() || !IsNameChar(text[at + 5])))
            return false;
    }
    return true;
}

std::vector<TPageProblem> ValidatePage(std::string_view text, const std::function<bool()>& cancelled) {
    // Tidy's parser recurses per open element: a hostile page could exhaust the stack.
    if (!IsParsedWithinBounds(text))
        return {{1, 1, 0, TProblemLevel::Warning, NotValidatedMessage}};
    const bool fragment = IsPageFragment(text);
    std::string input;
    input.reserve(text.size() + kFrameHead.size() + kFrameTail.size());
    if (fragment)
        input += kFrameHead;
    input += text;
    if (fragment)
        input += kFrameTail;
    BlankPlaceholdersInTags(input);
    // Tidy reads a NUL as the end of the text.
    std::replace(input.begin(), input.end(), '\0', ' ');

    TCollector collector;
    collector.Cancelled = &cancelled;
    collector.FirstLine = fragment ? 2 : 1;
    collector.LastLine = LineCount(text);

    const std::unique_ptr<std::remove_pointer_t<TidyDoc>, void (*)(TidyDoc)> doc(tidyCreate(), tidyRelease);
    TidyBuffer errors;
    tidyBufInit(&errors);
    tidySetAppData(doc.get(), &collector);
    tidySetMessageCallback(doc.get(), Collect);
    tidySetErrorBuffer(doc.get(), &errors);   // anything the callback lets through stays here
    tidyOptSetInt(doc.get(), TidyTabSize, 1); // columns count characters, as the editor does
    tidyOptSetBool(doc.get(), TidyShowInfo, no);
    tidyOptSetBool(doc.get(), TidyQuiet, yes);
    tidyOptSetInt(doc.get(), TidyShowErrors, 1000000);
    tidyOptSetBool(doc.get(), TidyShowWarnings, yes);
    tidySetCharEncoding(doc.get(), "utf8");
    tidyParseString(doc.get(), input.c_str());
    tidyBufFree(&errors);

    for (TPageProblem& problem : collector.Problems)
        problem.Position = OffsetOfLineColumn(text, problem.Line, problem.Column);
    std::stable_sort(collector.Problems.begin(), collector.Problems.end(),
                     [](const TPageProblem& a, const TPageProblem& b) {
                         return a.Line != b.Line ? a.Line < b.Line : a.Column < b.Column;
                     });
    return std::move(collector.Problems);
}

std::string ProblemLine(const std::string& page, const TPageProblem& problem) {
    return page + ", line " + std::to_string(problem.Line) + ", column " + std::to_string(problem.Column) +
           (problem.Level == TProblemLevel::Error ? " - Error: " : " - Warning: ") + problem.Message;
}

std::int64_t OffsetOfLineColumn(std::string_view text, int line, int column) {
    size_t at = 0;
    for (int current = 1; current < line && at < text.size(); ++at) {
        if (text[at] == '\n' || (text[at] == '\r' && (at + 1 >= text.size() || text[at + 1] != '\n')))
            ++current;
    }
    // Characters, not bytes: continuation bytes of UTF-8 do not count.
    for (int current = 1; at < text.size() && text[at] != '\n' && text[at] != '\r';) {
        if ((static_cast<unsigned char>(text[at]) & 0xC0) != 0x80) {
            if (current == column)
                break;
            ++current;
        }
        ++at;
    }
    return std::int64_t(at);
}
