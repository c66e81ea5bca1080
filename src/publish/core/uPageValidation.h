#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

enum class TProblemLevel { Warning, Error };

/// One finding of the HTML checker in a page's text.
struct TPageProblem {
    int Line = 1;              // 1-based, as the editor counts lines (LF, CR LF or CR end one)
    int Column = 1;            // 1-based, in characters
    std::int64_t Position = 0; // the byte offset in the text that Line and Column name
    TProblemLevel Level = TProblemLevel::Warning;
    std::string Message;

    friend bool operator==(const TPageProblem&, const TPageProblem&) = default;
};

/// True when text is a part of a page (no <html> and no <!DOCTYPE>), to be included in others.
[[nodiscard]] bool IsPageFragment(std::string_view text);

/// The one finding about a page too large (over 8 MiB) or nested too deep (over 512 elements)
/// to be validated.
inline constexpr char NotValidatedMessage[] =
    "not validated: larger than 8 MiB or elements nested more than 512 deep";

/// HTML Tidy's errors and warnings about a page (UTF-8), in Tidy's order. A fragment is checked
/// inside a frame of its own, so the document structure it lacks is not reported. Placeholders
/// ("#NAME#") are text; one that stands in a tag where an attribute goes is passed over.
/// cancelled, when given, is asked between findings; once it says so, what was found is returned.
[[nodiscard]] std::vector<TPageProblem> ValidatePage(std::string_view text,
                                                     const std::function<bool()>& cancelled = {});

/// "PAGE, line N, column M - Error: MESSAGE" (or "- Warning:").
[[nodiscard]] std::string ProblemLine(const std::string& page, const TPageProblem& problem);

/// The byte offset of 1-based line and column (characters) in text, clamped to the line.
[[nodiscard]] std::int64_t OffsetOfLineColumn(std::string_view text, int line, int column);
