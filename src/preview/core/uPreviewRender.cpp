/*
 * Renders a page's text by substituting its tags, and keeps a map from output offsets back to
 * source offsets. RenderPage first substitutes the whole text as a reference. It then rebuilds the
 * output span by span, copying literal text and expanding each #NAME# placeholder. When the
 * rebuild does not match the reference, only the unchanged prefix and suffix are mapped.
 * AnnotateStartTags uses the map to add a source-offset attribute to each start tag it can place,
 * and ElementAtCaret finds the nearest tag at or before a caret.
 */
#include "preview/core/uPreviewRender.h"

#include "publish/core/uTags.h"
#include "publish/core/uTextLines.h"

#include <algorithm>
#include <cctype>

namespace {

bool IsNameChar(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_';
}

std::string Upper(std::string_view text) {
    std::string upper(text);
    for (char& c : upper)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return upper;
}

/// A placeholder's value after the passes that follow the one that inserted it.
std::string ExpandValue(TTagContext& tags, std::string value) {
    std::vector<std::string> lines = SplitLines(value);
    const std::string original = value;
    for (int pass = 0; pass < 2; ++pass)
        tags.ReplaceTags(lines, TagExpansionLimit(original.size()));
    // A value of one line keeps no line break; one of several keeps its inner ones.
    std::string joined = JoinLinesCrLf(lines);
    // The two characters dropped are the final line break of the joined text; original.empty() is
    // tested first because back() needs a character.
    if (joined.size() >= 2 && (original.empty() || original.back() != '\n'))
        joined.resize(joined.size() - 2);
    return joined;
}

/// Only the unchanged start and end of the text are known in the output.
TRenderedPage PrefixSuffixMap(std::string_view text, std::string output) {
    TRenderedPage page;
    const auto textSize = std::int64_t(text.size());
    const auto outSize = std::int64_t(output.size());
    std::int64_t prefix = 0;
    while (prefix < textSize && prefix < outSize && text[size_t(prefix)] == output[size_t(prefix)])
        ++prefix;
    std::int64_t suffix = 0;
    // The suffix stops at the prefix in both strings, so no character counts twice: text "aXb" and
    // output "aYYb" give a prefix of 1 and a suffix of 1.
    while (suffix < textSize - prefix && suffix < outSize - prefix &&
           text[size_t(textSize - 1 - suffix)] == output[size_t(outSize - 1 - suffix)])
        ++suffix;
    page.Map.push_back({0, prefix, 0, true});
    if (suffix > 0)
        page.Map.push_back({outSize - suffix, suffix, textSize - suffix, true});
    page.Html = std::move(output);
    return page;
}

} // namespace

// Finds the last span starting at or before the offset, since both builders push spans in output
// order, and gives -1 past its end. A literal span shifts with the offset, while a placeholder
// span maps all its offsets to the placeholder's start. With the span {10, 5, 40, literal}, output
// offset 12 gives 42.
std::int64_t TRenderedPage::SourceOffset(std::int64_t outputOffset) const {
    auto it = std::upper_bound(
        Map.begin(), Map.end(), outputOffset,
        [](std::int64_t offset, const TSourceSpan& span) { return offset < span.OutputStart; });
    if (it == Map.begin())
        return -1;
    --it;
    if (outputOffset >= it->OutputStart + it->OutputLength)
        return -1;
    return it->Literal ? it->SourceStart + (outputOffset - it->OutputStart) : it->SourceStart;
}

TRenderedPage RenderPage(TTagContext& tags, std::string_view text) {
    std::string reference(text);
    tags.SubstituteTagsInText(reference);
    if (reference == text) // no project, or nothing replaced
        return PrefixSuffixMap(text, std::string(text));

    TRenderedPage page;
    const auto literal = [&](size_t from, size_t to) {
        if (to <= from)
            return;
        page.Map.push_back(
            {std::int64_t(page.Html.size()), std::int64_t(to - from), std::int64_t(from), true});
        page.Html.append(text.substr(from, to - from));
    };
    size_t copied = 0;
    size_t pos = text.find('#');
    while (pos != std::string_view::npos) {
        size_t end = pos + 1;
        while (end < text.size() && IsNameChar(text[end]))
            ++end;
        // Only a # followed by name characters and then a # counts. Otherwise the search moves on
        // one character, so a closing # can open the next placeholder, as in "#a b#c#".
        if (end > pos + 1 && end < text.size() && text[end] == '#') {
            const std::string placeholder = Upper(text.substr(pos, end + 1 - pos));
            if (const std::optional<std::string> value = tags.PlaceholderValue(placeholder)) {
                literal(copied, pos);
                const std::string expanded = ExpandValue(tags, *value);
                page.Map.push_back({std::int64_t(page.Html.size()), std::int64_t(expanded.size()),
                                    std::int64_t(pos), false});
                page.Html += expanded;
                copied = end + 1;
                pos = text.find('#', copied);
                continue;
            }
        }
        pos = text.find('#', pos + 1);
    }
    literal(copied, text.size());
    std::erase_if(page.Map, [](const TSourceSpan& span) { return span.OutputLength == 0; });
    // The span-by-span build is checked against the whole-text substitution after CrLfText; when
    // they differ, only the reference's prefix and suffix map is given.
    if (CrLfText(page.Html) != reference)
        return PrefixSuffixMap(text, std::move(reference));
    return page;
}

namespace {

// Only the text is lowered, so word must be lower case; pos must not exceed text.size().
bool StartsWithNoCase(std::string_view text, size_t pos, std::string_view word) {
    if (text.size() - pos < word.size())
        return false;
    for (size_t i = 0; i < word.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(text[pos + i])) != word[i])
            return false;
    return true;
}

} // namespace

TAnnotatedPage AnnotateStartTags(const TRenderedPage& page) {
    static constexpr std::string_view RawTextElements[] = {"script", "style", "textarea", "title"};
    const std::string_view html = page.Html;
    TAnnotatedPage annotated;
    annotated.Html.reserve(html.size() + html.size() / 8);
    size_t copied = 0;
    size_t pos = html.find('<');
    while (pos != std::string_view::npos) {
        if (html.compare(pos, 4, "<!--") == 0) {
            const size_t close = html.find("-->", pos + 4);
            if (close == std::string_view::npos)
                break;
            pos = html.find('<', close + 3);
            continue;
        }
        if (pos + 1 >= html.size() || std::isalpha(static_cast<unsigned char>(html[pos + 1])) == 0) {
            pos = html.find('<', pos + 1);
            continue;
        }
        size_t nameEnd = pos + 1;
        while (nameEnd < html.size() && (std::isalnum(static_cast<unsigned char>(html[nameEnd])) != 0 ||
                                         html[nameEnd] == '-' || html[nameEnd] == ':'))
            ++nameEnd;
        // Tags outside every span give -1 and get no attribute.
        const std::int64_t source = page.SourceOffset(std::int64_t(pos));
        if (source >= 0) {
            annotated.Html.append(html.substr(copied, nameEnd - copied));
            annotated.Html += ' ';
            annotated.Html += SourceAttribute;
            annotated.Html += "=\"" + std::to_string(source) + '"';
            copied = nameEnd;
            annotated.TagSources.push_back(source);
        }
        size_t next = nameEnd;
        for (const std::string_view raw : RawTextElements) {
            // The name must have exactly the element's length, so "<scripts" is not taken as
            // script.
            if (nameEnd - pos - 1 == raw.size() && StartsWithNoCase(html, pos + 1, raw)) {
                // The element's text is no markup: skip to its end tag.
                size_t close = html.find("</", nameEnd);
                while (close != std::string_view::npos && !StartsWithNoCase(html, close + 2, raw))
                    close = html.find("</", close + 2);
                next = close == std::string_view::npos ? html.size() : close;
                break;
            }
        }
        pos = html.find('<', next);
    }
    annotated.Html.append(html.substr(copied));
    // Sorted for ElementAtCaret's binary search, since several tags in one expansion share a
    // source.
    std::sort(annotated.TagSources.begin(), annotated.TagSources.end());
    return annotated;
}

// Gives the source of the last tag at or before the caret: with {5, 20, 40}, a caret at 20 or 39
// gives 20, and a caret at 3 gives -1.
std::int64_t ElementAtCaret(const std::vector<std::int64_t>& tagSources, std::int64_t caret) {
    auto it = std::upper_bound(tagSources.begin(), tagSources.end(), caret);
    if (it == tagSources.begin())
        return -1;
    return *(it - 1);
}
