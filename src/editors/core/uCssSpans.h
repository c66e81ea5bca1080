#pragma once

#include <QtGlobal>
#include <string_view>
#include <vector>

/// What a piece of CSS is, for colouring it.
enum class TCssKind { Selector, Property, Value, Comment, AtRule, String };

/// A piece of CSS text, in bytes from the start of the text given.
struct TCssSpan {
    qsizetype Start = 0;
    qsizetype End = 0;
    TCssKind Kind = TCssKind::Selector;
    friend bool operator==(const TCssSpan&, const TCssSpan&) = default;
};

/// The pieces of a style sheet (the text of a style element), or of a declaration list
/// (the value of a style attribute) when declarationsOnly. Blanks and punctuation belong
/// to no piece. Unfinished text (a comment or string left open) runs to the end.
[[nodiscard]] std::vector<TCssSpan> CssSpans(std::string_view css, bool declarationsOnly);
