#include "publish/core/uTags.h"

#include "publish/core/uTagSources.h"
#include "publish/core/uTextLines.h"
#include "storage/uDateTexts.h"
#include "storage/uSysHelpers.h"

#include <string_view>

namespace {

enum class EMatch { No, Yes, Undecided };

// Whether the upper-cased ASCII placeholder starts at pos. A non-ASCII byte may be a
// letter whose upper case is ASCII (a dotless i, a long s), so it leaves the answer open.
EMatch MatchAt(const std::string& text, size_t pos, std::string_view upperPlaceholder) {
    if (text.size() - pos < upperPlaceholder.size())
        return EMatch::No;
    for (size_t j = 0; j < upperPlaceholder.size(); ++j) {
        const auto c = static_cast<unsigned char>(text[pos + j]);
        if (c >= 0x80)
            return EMatch::Undecided;
        const char upper = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : static_cast<char>(c);
        if (upper != upperPlaceholder[j])
            return EMatch::No;
    }
    return EMatch::Yes;
}

bool IsAscii(std::string_view text) {
    for (const char c : text)
        if (static_cast<unsigned char>(c) >= 0x80)
            return false;
    return true;
}

// The result of ReplaceText(text, placeholder, value()), found without upper-casing the text:
// a placeholder starts with '#', and only '#' upper-cases to '#', so only the '#'s are visited.
// value is asked for only when something is replaced.
template <class TValue>
void ReplacePlaceholderWith(std::string& text, const std::string& upperPlaceholder, TValue&& value) {
    size_t pos = text.find('#');
    if (pos == std::string::npos)
        return;
    if (!IsAscii(upperPlaceholder)) {
        text = ReplaceText(text, upperPlaceholder, value());
        return;
    }
    std::string result;
    std::string inserted;
    size_t copiedUpTo = 0;
    bool replaced = false;
    while (pos != std::string::npos) {
        const EMatch match = MatchAt(text, pos, upperPlaceholder);
        if (match == EMatch::Undecided) {
            text = ReplaceText(text, upperPlaceholder, replaced ? inserted : value());
            return;
        }
        if (match == EMatch::No) {
            pos = text.find('#', pos + 1);
            continue;
        }
        if (!replaced) {
            inserted = value();
            result.reserve(text.size() + inserted.size());
            replaced = true;
        }
        result.append(text, copiedUpTo, pos - copiedUpTo).append(inserted);
        copiedUpTo = pos + upperPlaceholder.size();
        pos = text.find('#', copiedUpTo);
    }
    if (replaced) {
        result.append(text, copiedUpTo, std::string::npos);
        text.swap(result);
    }
}

void ReplacePlaceholder(std::string& text, const std::string& upperPlaceholder, const std::string& value) {
    ReplacePlaceholderWith(text, upperPlaceholder, [&value] { return value; });
}

// "##" becomes "#", left to right without overlap.
void ReduceDoubleHashes(std::string& text) {
    size_t pos = text.find("##");
    if (pos == std::string::npos)
        return;
    size_t out = pos;
    for (size_t in = pos; in < text.size();) {
        text[out++] = text[in];
        in += (text[in] == '#' && in + 1 < text.size() && text[in + 1] == '#') ? 2 : 1;
    }
    text.resize(out);
}

bool HasLineBreak(const std::vector<std::string>& lines) {
    for (const std::string& line : lines)
        if (line.find('\r') != std::string::npos || line.find('\n') != std::string::npos)
            return true;
    return false;
}

} // namespace

void ReplaceTags(std::vector<std::string>& Lines, const std::string& projectFile,
                 const std::string& configFile) {
    if (Lines.empty() || projectFile.empty())
        return;
    std::string text = JoinLinesCrLf(Lines);
    if (text.find('#') == std::string::npos) {
        // Nothing to replace; only a line holding a line break would come back split.
        if (HasLineBreak(Lines))
            Lines = SplitLines(text);
        return;
    }

    const auto project = TTagSourceCache::Instance().ProjectTags(projectFile);
    ReplacePlaceholder(text, "#PROJNAME#", project->Name);
    ReplacePlaceholder(text, "#PROJAUTHOR#", project->Author);
    ReplacePlaceholder(text, "#PROJEMAIL#", project->Email);
    ReplacePlaceholder(text, "#PROJCREATED#", project->Created);
    ReplacePlaceholder(text, "#PROJMODIFIED#", project->Modified);
    ReplacePlaceholder(text, "#PROJTAGLINE#", project->TagLine);
    ReplacePlaceholderWith(text, "#PROJPUBLISHDATE#", [] { return ShortDateText(); });
    ReplacePlaceholderWith(text, "#PROJPUBLISHTIME#", [] { return LongTimeText(); });
    ReplacePlaceholder(text, "#PROJLASTPUBLISHEDTIME#", project->LastPublishedTime);
    ReplacePlaceholder(text, "#PROJLASTPUBLISHEDDATE#", project->LastPublishedDate);
    ReplacePlaceholder(text, "#PROJLASTPUBLISHEDBY#", project->LastPublishedBy);
    ReplacePlaceholder(text, "#PROJPUBLISHEDCOUNT#", std::to_string(project->LastPublishedCount));
    ReplacePlaceholder(text, "#PROJDESC#", project->Description);
    for (const TTagDefinition& tag : project->Tags)
        ReplacePlaceholder(text, Placeholder(tag.Name), tag.Text);

    const auto global = TTagSourceCache::Instance().GlobalTags(configFile);
    for (const TTagDefinition& tag : *global)
        ReplacePlaceholder(text, Placeholder(tag.Name), tag.Text);

    ReduceDoubleHashes(text);
    Lines = SplitLines(text);
}

std::vector<std::string> TokenList(const std::string& projectFile, const std::string& configFile) {
    std::vector<std::string> list(std::begin(BuiltInTokens), std::end(BuiltInTokens));
    if (!projectFile.empty())
        for (const TTagDefinition& tag : TTagSourceCache::Instance().ProjectTags(projectFile)->Tags)
            list.push_back(Placeholder(tag.Name));
    for (const TTagDefinition& tag : *TTagSourceCache::Instance().GlobalTags(configFile))
        list.push_back(Placeholder(tag.Name));
    return list;
}
