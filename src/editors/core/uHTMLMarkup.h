#pragma once

#include <array>
#include <string_view>

/// Markup put around the selected text: Open + selection + Close.
struct TMarkup {
    std::string_view Open;
    std::string_view Close;
};

/// An entry of a paragraph-style list and the markup it applies.
struct TParagraphStyle {
    std::string_view Caption;
    TMarkup Markup;
};

// The HTML editor's markup catalogue. Upper-case tags, the hyperlink's missing "=" and
// the LF CR pairs (an empty line in the editor) are inserted exactly as written here.
namespace HTMLMarkup {

inline constexpr TMarkup Bold{"<B>", "</B>"};
inline constexpr TMarkup Italic{"<I>", "</I>"};
inline constexpr TMarkup Underline{"<U>", "</U>"};
inline constexpr TMarkup ParaLeft{"<P align=\"left\">", "</P>"};
inline constexpr TMarkup ParaCenter{"<P align=\"center\">", "</P>"};
inline constexpr TMarkup ParaRight{"<P align=\"right\">", "</P>"};
inline constexpr TMarkup ParaFull{"<P align=\"justify\">", "</P>"};
inline constexpr TMarkup Bullets{"<UL>\n\r      <LI>", "</LI>\n\r</UL>"};
inline constexpr TMarkup HyperLink{"<A href=\"\" target\"_top\">", "</A>"};
inline constexpr TMarkup Heading1{"<H1>", "</H1>"};
inline constexpr TMarkup Heading2{"<H2>", "</H2>"};
inline constexpr TMarkup Heading3{"<H3>", "</H3>"};
inline constexpr TMarkup Heading4{"<H4>", "</H4>"};
inline constexpr TMarkup Heading5{"<H5>", "</H5>"};
inline constexpr TMarkup Heading6{"<H6>", "</H6>"};
inline constexpr TMarkup Strong{"<STRONG>", "</STRONG>"};
inline constexpr TMarkup Emphasis{"<EM>", "</EM>"};
inline constexpr TMarkup Big{"<BIG>", "</BIG>"};
inline constexpr TMarkup Small{"<SMALL>", "</SMALL>"};
inline constexpr TMarkup Font{"<FONT face=\"\" size=\"\" color=\"\">", "</FONT>"};
inline constexpr TMarkup Table{"<TABLE>\n\r               <TR>\n\r                     <TD>",
                               "</TD>\n\r                </TR>\n\r</TABLE>"};
inline constexpr TMarkup Paragraph{"<P>", "</P>"};
inline constexpr TMarkup BlockQuote{"<BLOCKQUOTE>", "</BLOCKQUOTE>"};
inline constexpr TMarkup Indent{"<DD><DL>", "</DL></DD>"};
inline constexpr TMarkup Division{"<DIV>", "</DIV>"};
/// Appended after the selection rather than around it.
inline constexpr TMarkup LineBreak{"", "<BR>"};

/// The paragraph list of the "&Simple" page.
inline constexpr std::array<TParagraphStyle, 7> SimpleParagraphs{{
    {"Normal", Paragraph},
    {"Heading 1", Heading1},
    {"Heading 2", Heading2},
    {"Heading 3", Heading3},
    {"Heading 4", Heading4},
    {"Quote", BlockQuote},
    {"Indent", Indent},
}};

/// The paragraph list of the "&Formatting" page.
inline constexpr std::array<TParagraphStyle, 10> AdvancedParagraphs{{
    {"Normal", Paragraph},
    {"Heading 1", Heading1},
    {"Heading 2", Heading2},
    {"Heading 3", Heading3},
    {"Heading 4", Heading4},
    {"Heading 5", Heading5},
    {"Heading 6", Heading6},
    {"Div", Division},
    {"Block Quote", BlockQuote},
    {"<BR>", LineBreak},
}};

} // namespace HTMLMarkup
