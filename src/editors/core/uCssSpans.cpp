/*
 * Splits CSS into coloured spans in one forward pass over a stack of open blocks, each holding
 * either rules or declarations. Comments, strings and blanks are handled alike everywhere; other
 * bytes go to InRules or InDeclarations by the innermost block, and each step moves FAt by one
 * byte or through Add. A pending at-rule name decides whether its block holds rules.
 */
#include "editors/core/uCssSpans.h"

#include "editors/core/uCssChars.h"

#include <string>

namespace {

// At-rules whose block holds rules rather than declarations.
bool HoldsRules(const std::string& atRule) {
    // Only these at-rules open a block of rules; any other, such as @font-face, opens a
    // declaration block.
    return atRule == "media" || atRule == "supports" || atRule == "document" || atRule == "-moz-document" ||
           atRule == "layer" || atRule == "container" || atRule == "scope";
}

// Lowers only ASCII letters.
std::string Lower(std::string_view text) {
    std::string lower(text);
    for (char& c : lower)
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    return lower;
}

class TCssScanner {
public:
    TCssScanner(std::string_view css, bool declarationsOnly) : FCss(css) {
        FRules.push_back(!declarationsOnly);
    }

    std::vector<TCssSpan> Scan() {
        const auto size = qsizetype(FCss.size());
        while (FAt < size) {
            const char c = FCss[size_t(FAt)];
            if (c == '/' && FAt + 1 < size && FCss[size_t(FAt + 1)] == '*') {
                const size_t close = FCss.find("*/", size_t(FAt + 2));
                Add(FAt, close == std::string_view::npos ? size : qsizetype(close) + 2, TCssKind::Comment);
            } else if (c == '"' || c == '\'') {
                Add(FAt, StringEnd(c), TCssKind::String);
            } else if (IsCssBlank(c)) {
                ++FAt;
            } else if (FRules.back()) {
                InRules(c);
            } else {
                InDeclarations(c);
            }
        }
        // FSpans is moved out, so a scanner serves a single Scan.
        return std::move(FSpans);
    }

private:
    void Add(qsizetype start, qsizetype end, TCssKind kind) {
        FSpans.push_back({start, end, kind});
        FAt = end;
    }

    // Ends after the closing quote, or after the newline of a string left open on its line; a
    // backslash skips the next byte, and the end is clamped to the text's size.
    qsizetype StringEnd(char quote) const {
        const auto size = qsizetype(FCss.size());
        qsizetype i = FAt + 1;
        while (i < size && FCss[size_t(i)] != quote && FCss[size_t(i)] != '\n')
            i += FCss[size_t(i)] == '\\' ? 2 : 1;
        return std::min(i + 1, size);
    }

    // A run up to a blank, a string, a comment or one of stops.
    qsizetype RunEnd(std::string_view stops) const {
        const auto size = qsizetype(FCss.size());
        qsizetype i = FAt;
        while (i < size) {
            const char c = FCss[size_t(i)];
            if (IsCssBlank(c) || c == '"' || c == '\'' || stops.find(c) != std::string_view::npos ||
                (c == '/' && i + 1 < size && FCss[size_t(i + 1)] == '*'))
                break;
            ++i;
        }
        // At least one byte, so the scan always advances.
        return std::max(i, FAt + 1);
    }

    void Open(bool rules) {
        FRules.push_back(rules);
        FAtRule.clear();
        FInValue = false;
        ++FAt;
    }

    void Close() {
        // The outermost block is never popped, so a stray '}' cannot empty the stack that Scan
        // reads with back().
        if (FRules.size() > 1)
            FRules.pop_back();
        FAtRule.clear();
        FInValue = false;
        ++FAt;
    }

    void InRules(char c) {
        if (c == '{') {
            // Example: in "@media screen { a { color: red } }" the prelude "screen" is a Value,
            // the first block holds rules so "a" is a Selector, and the second holds declarations.
            Open(!FAtRule.empty() && HoldsRules(FAtRule));
        } else if (c == '}') {
            Close();
        } else if (c == ';') {
            // A ';' ends a prelude without a block, as after @import.
            FAtRule.clear();
            ++FAt;
        } else if (c == '@') {
            qsizetype end = FAt + 1;
            while (end < qsizetype(FCss.size()) && IsCssNameChar(FCss[size_t(end)]))
                ++end;
            FAtRule = Lower(FCss.substr(size_t(FAt + 1), size_t(end - FAt - 1)));
            Add(FAt, end, TCssKind::AtRule);
        } else {
            Add(FAt, RunEnd("{};"), FAtRule.empty() ? TCssKind::Selector : TCssKind::Value);
        }
    }

    void InDeclarations(char c) {
        if (c == '}') {
            Close();
        } else if (c == ';') {
            FInValue = false;
            ++FAt;
        } else if (c == '{') {
            Open(false); // a nested rule
        } else if (FInValue) {
            // Inside a value, ':' and other punctuation belong to the run; besides blanks, strings
            // and comments, only ';' and '}' end it.
            Add(FAt, RunEnd(";}"), TCssKind::Value);
        } else if (c == ':') {
            FInValue = true;
            ++FAt;
        } else if (IsCssNameChar(c)) {
            qsizetype end = FAt;
            while (end < qsizetype(FCss.size()) && IsCssNameChar(FCss[size_t(end)]))
                ++end;
            Add(FAt, end, TCssKind::Property);
        } else {
            ++FAt;
        }
    }

    std::string_view FCss;
    qsizetype FAt = 0;
    std::vector<bool> FRules; // per open block: true while it holds rules, false for declarations
    std::string FAtRule;      // the at-rule whose prelude is being read, lower case
    bool FInValue = false;
    std::vector<TCssSpan> FSpans;
};

} // namespace

std::vector<TCssSpan> CssSpans(std::string_view css, bool declarationsOnly) {
    return TCssScanner(css, declarationsOnly).Scan();
}
