#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class TTagContext;

/// One stretch of a rendered page and where it came from: the text as written (Literal), or the
/// value of the placeholder that starts at SourceStart.
struct TSourceSpan {
    std::int64_t OutputStart = 0;
    std::int64_t OutputLength = 0;
    std::int64_t SourceStart = 0;
    bool Literal = true;
};

/// A page's text with its placeholders replaced in the three passes of publishing, and the map
/// from offsets in the output back to offsets in the text.
struct TRenderedPage {
    std::string Html;
    std::vector<TSourceSpan> Map; // in output order, without gaps where the map is known

    /// Where the output byte at outputOffset came from: the same byte of the text, or the
    /// start of the placeholder whose value holds it; -1 where the map does not tell.
    [[nodiscard]] std::int64_t SourceOffset(std::int64_t outputOffset) const;
};

/// Renders text as publishing would (the three passes of tags), keeping the text's own line
/// breaks where the map is exact. Where the placeholders cannot be told apart (a value that
/// joins the text around it into a new placeholder, doubled '#'), the output is publishing's
/// own and only the unchanged start and end of the page are mapped.
[[nodiscard]] TRenderedPage RenderPage(TTagContext& tags, std::string_view text);

/// The attribute that tells the preview where an element's start tag came from.
inline constexpr char SourceAttribute[] = "data-qv-src";

/// The start tags of a rendered page, each with the source offset it carries.
struct TAnnotatedPage {
    std::string Html;
    std::vector<std::int64_t> TagSources; // ascending, one per start tag with a known source
};

/// Gives every start tag of the page whose source is known the attribute
/// SourceAttribute="offset"; comments and the text of script, style, textarea and title are
/// left as they are.
[[nodiscard]] TAnnotatedPage AnnotateStartTags(const TRenderedPage& page);

/// The source offset of the start tag at or before caret among tagSources (ascending); -1 when
/// there is none.
[[nodiscard]] std::int64_t ElementAtCaret(const std::vector<std::int64_t>& tagSources, std::int64_t caret);
