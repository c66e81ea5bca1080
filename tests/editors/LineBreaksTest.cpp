/*
 * Checks the line-break helpers: splitting text into editor lines at CR, LF and CR LF, rewriting
 * every break to a chosen break, joining lines with a separator, and telling valid UTF-8 from
 * other bytes.
 */
#include "editors/core/uLineBreaks.h"
#include "storage/uQtStrings.h"

#include <gtest/gtest.h>

namespace {

// One split case: the input text and the lines it must give, in order.
struct TLinesCase {
    std::string Text;
    std::vector<std::string> Lines;
};

} // namespace

TEST(LineBreaksTest, EditorLinesBreakAtEveryKindOfLineEnd) {
    // The case "a\r\r\nb" splits as "a", then a lone CR ends line one and CR LF ends an empty line
    // two, leaving "b". An empty text gives no lines at all, while "end\r\n" gives an empty last
    // line.
    const std::vector<TLinesCase> cases = {
        {"", {}},
        {"one", {"one"}},
        {"one\r\ntwo\nthree\rfour", {"one", "two", "three", "four"}},
        {"end\r\n", {"end", ""}}, // a closing break shows an empty last line
        {"\n\r", {"", "", ""}},   // LF then CR: two breaks, not one
        {"a\r\r\nb", {"a", "", "b"}},
    };
    for (const TLinesCase& c : cases)
        EXPECT_EQ(SplitEditorLines(c.Text), c.Lines) << c.Text;
}

TEST(LineBreaksTest, ConvertsEveryBreakAndKeepsTheRest) {
    EXPECT_EQ(ConvertLineBreaks("<UL>\n\r      <LI>x", "\r\n"), "<UL>\r\n\r\n      <LI>x");
    EXPECT_EQ(ConvertLineBreaks("a\rb\nc\r\n", "\r\n"), "a\r\nb\r\nc\r\n");
    EXPECT_EQ(ConvertLineBreaks("no breaks", "\r\n"), "no breaks");
    EXPECT_EQ(ConvertLineBreaks("", "\r\n"), "");
    EXPECT_EQ(JoinLines({"a", "", "b"}, "\r\n"), "a\r\n\r\nb");
    EXPECT_EQ(JoinLines({}, "\r\n"), "");
}

TEST(LineBreaksTest, TellsUtf8FromOtherBytes) {
    EXPECT_TRUE(IsValidUtf8(""));
    EXPECT_TRUE(IsValidUtf8("caf\xc3\xa9"));
    EXPECT_FALSE(IsValidUtf8("caf\xe9"));  // Latin-1
    EXPECT_FALSE(IsValidUtf8("cut \xc3")); // a sequence cut short
    EXPECT_FALSE(IsValidUtf8("\xc0\xaf")); // an overlong form
}
