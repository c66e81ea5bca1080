/*
 * Checks how CssSpans splits CSS text into kinded byte ranges, and which bytes the shared
 * character tests count as name characters or blanks. Pieces turns each span into a one-letter
 * kind and its text, so each case compares the whole split as one string. The split is of a full
 * style sheet, or of a bare declaration list when the flag is set.
 */
#include "editors/core/uCssChars.h"
#include "editors/core/uCssSpans.h"

#include <gtest/gtest.h>
#include <string>

namespace {

/// The pieces as "kind:text" separated by blanks, e.g. "S:a P:b V:c".
std::string Pieces(std::string_view css, bool declarationsOnly) {
    // The letter for a span is looked up by the integer value of its Kind, so this order must
    // match the values of the six kinds.
    static const char* const kinds[] = {"S", "P", "V", "C", "@", "Q"};
    std::string out;
    // Start and End are byte offsets into css, and End minus Start is the length. For example, a
    // Property span from 4 to 10 in "p { margin: 0" prints as "P:margin".
    for (const TCssSpan& span : CssSpans(css, declarationsOnly)) {
        // Blanks go only between pieces, so a text with no spans gives the empty string.
        if (!out.empty())
            out += ' ';
        out += std::string(kinds[int(span.Kind)]) + ':' +
               std::string(css.substr(size_t(span.Start), size_t(span.End - span.Start)));
    }
    return out;
}

} // namespace

TEST(CssSpansTest, PiecesOfStyleSheetsAndDeclarationLists) {
    struct TCase {
        const char* Css;
        bool Declarations;
        const char* Expected;
    };
    // Strings and comments left open run to the end of the text, and a brace inside a quoted value
    // does not close the block. Stray closing braces before any selector give no piece, an
    // at-rule's prelude words come out as values, and the name before a nested block is taken as a
    // property.
    const TCase cases[] = {
        {"h1.big, a:hover{color:red}", false, "S:h1.big, S:a:hover P:color V:red"},
        {"p { margin: 0 auto !important; }", false, "S:p P:margin V:0 V:auto V:!important"},
        {"color: red; margin:0", true, "P:color V:red P:margin V:0"},
        {"@media print { p { x: y } } q { z: w }", false, "@:@media V:print S:p P:x V:y S:q P:z V:w"},
        {"@import url(a.css); b { c: d }", false, "@:@import V:url(a.css) S:b P:c V:d"},
        {"a { content: \"}\" } b { }", false, "S:a P:content Q:\"}\" S:b"},
        {"/* a { b: c } */ d", false, "C:/* a { b: c } */ S:d"},
        {"a { b: c /* open", false, "S:a P:b V:c C:/* open"},
        {"a { b { c: d } e: f }", false, "S:a P:b P:c V:d P:e V:f"},
        {"} } a { b: 'x", false, "S:a P:b Q:'x"},
        {"", false, ""},
    };
    // The CSS text is streamed after a failure so the failing case can be told apart.
    for (const TCase& c : cases)
        EXPECT_EQ(Pieces(c.Css, c.Declarations), c.Expected) << c.Css;
}

// The characters of names and blanks, shared by the CSS pieces and the search for style
// elements and attributes in HTML; the form feed and non-ASCII bytes were once told apart.
TEST(CssSpansTest, NameCharactersAndBlanks) {
    struct TCase {
        char C;
        bool Name;
        bool Blank;
    };
    // The high bytes shown count as name characters, whether they lead or continue a multi-byte
    // sequence, while NUL and DEL count as neither name nor blank.
    const TCase cases[] = {
        {'a', true, false},  {'Z', true, false},    {'7', true, false},     {'-', true, false},
        {'_', true, false},  {'\xC3', true, false}, {'\xA9', true, false},  {'\x80', true, false},
        {' ', false, true},  {'\t', false, true},   {'\r', false, true},    {'\n', false, true},
        {'\f', false, true}, {'=', false, false},   {':', false, false},    {'"', false, false},
        {'.', false, false}, {'\0', false, false},  {'\x7F', false, false},
    };
    for (const TCase& c : cases) {
        // The byte is printed as an unsigned number because the raw character of a control or high
        // byte would not show readably.
        EXPECT_EQ(IsCssNameChar(c.C), c.Name) << int(static_cast<unsigned char>(c.C));
        EXPECT_EQ(IsCssBlank(c.C), c.Blank) << int(static_cast<unsigned char>(c.C));
    }
    // A non-ASCII name and form feeds between pieces.
    EXPECT_EQ(Pieces("\fcolor:\fred;\fb\xC3\xA9:\fx", true), "P:color V:red P:b\xC3\xA9 V:x");
}
