/*
 * Replaces tag placeholders in page text with values from the built-in tokens, the project tags
 * and the global tags, and lists the placeholders that are known or unknown. TTagContext takes
 * project values from the given settings or from the cached project-file parse, and global tags
 * from the cached settings-file parse. ReplaceInText makes one pass in a fixed order (built-ins,
 * project tags, global tags, then "##" to "#"), and SubstituteTagsInText repeats it up to three
 * times under one size limit. ReplacePlaceholderWith visits only the '#' bytes and hands the whole
 * text to ReplaceText when non-ASCII bytes leave a case match open. Values are computed only when
 * their placeholder is found, and that is what records them as used.
 */
#include "publish/core/uTags.h"

#include "project/core/uProjectSettings.h"
#include "publish/core/uTagSources.h"
#include "publish/core/uTextLines.h"
#include "storage/uDateTexts.h"
#include "storage/uSysHelpers.h"

#include <algorithm>
#include <string_view>
#include <unordered_set>

namespace {

// Undecided means a byte at or above 0x80 lay inside the window, so the caller must defer to
// ReplaceText's case rules.
enum class EMatch { No, Yes, Undecided };

// Whether the upper-cased ASCII placeholder starts at pos. A non-ASCII byte may be a
// letter whose upper case is ASCII (a dotless i, a long s), so it leaves the answer open.
EMatch MatchAt(const std::string& text, size_t pos, std::string_view upperPlaceholder) {
    // pos is always a found '#', so the subtraction cannot underflow; for example text "ab#X" at
    // pos 2 against "#X#" leaves 2 < 3 bytes and gives No.
    if (text.size() - pos < upperPlaceholder.size())
        return EMatch::No;
    for (size_t j = 0; j < upperPlaceholder.size(); ++j) {
        const auto c = static_cast<unsigned char>(text[pos + j]);
        if (c >= 0x80)
            return EMatch::Undecided;
        // Only ASCII lower-case letters are raised, so "#projname#" matches "#PROJNAME#";
        // upperPlaceholder must already be upper-case.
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

[[noreturn]] void TooLarge(size_t maxBytes) {
    throw ETagExpansionError("the tags make the text larger than " + std::to_string(maxBytes) + " bytes");
}

// The result of ReplaceText(text, placeholder, value()), found without upper-casing the text:
// a placeholder starts with '#', and only '#' upper-cases to '#', so only the '#'s are visited.
// value is asked for only when something is replaced; the result may not grow beyond maxBytes.
template <class TValue>
void ReplacePlaceholderWith(std::string& text, std::string_view upperPlaceholder, TValue&& value,
                            size_t maxBytes) {
    // Without any '#' no placeholder can be present, so nothing is built and value is never asked.
    size_t pos = text.find('#');
    if (pos == std::string::npos)
        return;
    // Letter cases beyond ASCII are compared as ReplaceText compares them; the value is asked
    // for only when the placeholder is there, as asking marks it used.
    const auto replaceText = [&](const std::string* inserted) {
        // The fallback starts again from the whole text, which is possible because the scan below
        // writes only into result and leaves text untouched until the final swap.
        const std::string placeholder(upperPlaceholder);
        // Replacing with "" first tests whether ReplaceText finds the placeholder at all, so
        // value() is not called, and the placeholder not marked used, when it is absent.
        if (!inserted && ReplaceText(text, placeholder, std::string()) == text)
            return;
        // When inserted is given, value() was already asked during the scan and is reused rather
        // than asked a second time.
        text = ReplaceText(text, placeholder, inserted ? *inserted : value());
        if (text.size() > maxBytes)
            TooLarge(maxBytes);
    };
    // A placeholder with non-ASCII bytes (a tag name with such letters) cannot be compared byte by
    // byte, so ReplaceText handles the whole text.
    if (!IsAscii(upperPlaceholder)) {
        replaceText(nullptr);
        return;
    }
    std::string result;
    std::string inserted;
    size_t copiedUpTo = 0;
    bool replaced = false;
    while (pos != std::string::npos) {
        const EMatch match = MatchAt(text, pos, upperPlaceholder);
        if (match == EMatch::Undecided) {
            replaceText(replaced ? &inserted : nullptr);
            return;
        }
        if (match == EMatch::No) {
            pos = text.find('#', pos + 1);
            continue;
        }
        // The value is asked once, at the first match, and the same text is inserted at every
        // later match.
        if (!replaced) {
            inserted = value();
            // The reservation is capped at maxBytes, so a huge value does not reserve more than
            // the result may ever hold.
            result.reserve(std::min(text.size() + inserted.size(), maxBytes));
            replaced = true;
        }
        // The check comes before the append; with maxBytes 100, a result of 90, a gap of 5 and a
        // 10-byte value, 105 > 100 throws while text is still unchanged.
        if (result.size() + (pos - copiedUpTo) + inserted.size() > maxBytes)
            TooLarge(maxBytes);
        result.append(text, copiedUpTo, pos - copiedUpTo).append(inserted);
        // Scanning resumes after the match, so '#'s inside the inserted value are not rescanned in
        // this pass; in "#A##A#" the second "#A#" is found at 3.
        copiedUpTo = pos + upperPlaceholder.size();
        pos = text.find('#', copiedUpTo);
    }
    if (replaced) {
        if (result.size() + (text.size() - copiedUpTo) > maxBytes)
            TooLarge(maxBytes);
        // The tail after the last match is copied; the size check above keeps the whole result
        // within maxBytes.
        result.append(text, copiedUpTo, std::string::npos);
        text.swap(result);
    }
}

// "##" becomes "#", left to right without overlap.
void ReduceDoubleHashes(std::string& text) {
    // Reduction works in place, and out never passes in, so writes never overtake reads; "a###b"
    // becomes "a##b".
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

// ReplaceTags uses this to tell whether splitting the joined text would change Lines when nothing
// is replaced.
bool HasLineBreak(const std::vector<std::string>& lines) {
    for (const std::string& line : lines)
        if (line.find('\r') != std::string::npos || line.find('\n') != std::string::npos)
            return true;
    return false;
}

// Name characters are ASCII only, so AddUnknown never reports a placeholder containing non-ASCII
// letters.
bool IsNameChar(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
}

// Many times a page's size; the floor lets a short page name a long tag.
constexpr size_t kExpansionFactor = 64;
// 16 MiB floor; it exceeds 64 times the page size for pages up to 256 KiB.
constexpr size_t kMinExpansionLimit = size_t(16) << 20;
// Later passes replace placeholders that an earlier pass inserted from a tag's text.
constexpr int kSubstitutionPasses = 3;

// In UTC: asked twice for every pass over a page, and local time costs a time zone lookup.
QDateTime SystemNow() {
    // Tokens convert to local time only when their value is asked.
    return QDateTime::currentDateTimeUtc();
}

} // namespace

// Array order is substitution order, while ListPosition gives the token-list order: #PROJDESC# is
// applied last but listed at position 3. Positions 0 to 12 are each used once, which TokenList
// relies on.
const TBuiltInToken BuiltInTokens[13] = {
    {"#PROJNAME#", 0, [](const TProjectTagValues& p, const TTagClock&) { return p.Name; }},
    {"#PROJAUTHOR#", 1, [](const TProjectTagValues& p, const TTagClock&) { return p.Author; }},
    {"#PROJEMAIL#", 2, [](const TProjectTagValues& p, const TTagClock&) { return p.Email; }},
    {"#PROJCREATED#", 4, [](const TProjectTagValues& p, const TTagClock&) { return p.Created; }},
    {"#PROJMODIFIED#", 5, [](const TProjectTagValues& p, const TTagClock&) { return p.Modified; }},
    {"#PROJTAGLINE#", 6, [](const TProjectTagValues& p, const TTagClock&) { return p.TagLine; }},
    {"#PROJPUBLISHDATE#", 7,
     [](const TProjectTagValues&, const TTagClock& clock) {
         // Each date or time value calls the clock anew.
         return ShortDateText(clock().toLocalTime().date());
     }},
    {"#PROJPUBLISHTIME#", 8,
     [](const TProjectTagValues&, const TTagClock& clock) {
         return LongTimeText(clock().toLocalTime().time());
     }},
    {"#PROJLASTPUBLISHEDTIME#", 9,
     [](const TProjectTagValues& p, const TTagClock&) { return p.LastPublishedTime; }},
    {"#PROJLASTPUBLISHEDDATE#", 10,
     [](const TProjectTagValues& p, const TTagClock&) { return p.LastPublishedDate; }},
    {"#PROJLASTPUBLISHEDBY#", 11,
     [](const TProjectTagValues& p, const TTagClock&) { return p.LastPublishedBy; }},
    {"#PROJPUBLISHEDCOUNT#", 12,
     [](const TProjectTagValues& p, const TTagClock&) { return std::to_string(p.LastPublishedCount); }},
    {"#PROJDESC#", 3, [](const TProjectTagValues& p, const TTagClock&) { return p.Description; }},
};

// For example 1 MiB gives 64 MiB, and 100 KiB gives the 16 MiB floor.
size_t TagExpansionLimit(size_t textBytes) {
    return textBytes > kMinExpansionLimit / kExpansionFactor ? textBytes * kExpansionFactor
                                                             : kMinExpansionLimit;
}

// FClock is declared before FProject and FGlobal, so it is set (SystemNow when none is given)
// before they copy it.
TTagContext::TTagContext(std::string projectFile, std::string configFile, TTagClock clock)
    : FProjectFile(std::move(projectFile)), FConfigFile(std::move(configFile)),
      FClock(clock ? std::move(clock) : TTagClock(&SystemNow)), FProject(&ParseProjectTags, FClock),
      FGlobal(&ParseGlobalTags, FClock) {}

// The file cache FProject is still built but goes unused, because ProjectValues prefers
// FGivenProject.
TTagContext::TTagContext(const TProjectSettings& project, std::string configFile, TTagClock clock)
    : TTagContext(project.ProjectFile, std::move(configFile), std::move(clock)) {
    FGivenProject = std::make_shared<const TProjectTagValues>(ProjectTagValues(project));
}

std::shared_ptr<const TProjectTagValues> TTagContext::ProjectValues() {
    // When settings were given, the project file is never read.
    return FGivenProject ? FGivenProject : FProject.Get(FProjectFile);
}

void TTagContext::ReplaceTags(std::vector<std::string>& Lines, size_t maxTextBytes, TTagUse* use) {
    if (Lines.empty() || FProjectFile.empty())
        return;
    std::string text = JoinLinesCrLf(Lines);
    // With no '#' the text would come back unchanged, except that a line holding CR or LF would be
    // split, as the replacing path does.
    if (text.find('#') == std::string::npos) {
        // Nothing to replace; only a line holding a line break would come back split.
        if (HasLineBreak(Lines))
            Lines = SplitLines(text);
        return;
    }
    // The return value is unused; a throw leaves Lines as they were because text is a copy.
    ReplaceInText(text, maxTextBytes, use);
    Lines = SplitLines(text);
}

bool TTagContext::ReplaceInText(std::string& text, size_t maxTextBytes, TTagUse* use) {
    const size_t sizeBefore = text.size();
    bool replaced = false;
    // A value is asked for only when its placeholder is found, so asking marks it used.
    const auto used = [use, &replaced](const std::string& placeholder) {
        replaced = true;
        if (use)
            use->Placeholders.insert(placeholder);
    };
    // The shared pointer keeps this parse alive for the whole pass.
    const auto project = ProjectValues();
    for (const TBuiltInToken& token : BuiltInTokens)
        ReplacePlaceholderWith(
            text, token.Placeholder,
            [&] {
                used(token.Placeholder);
                return token.Value(*project, FClock);
            },
            maxTextBytes);
    const auto replaceTag = [&](const TTagDefinition& tag) {
        const std::string placeholder = Placeholder(tag.Name);
        ReplacePlaceholderWith(
            text, placeholder,
            [&] {
                used(placeholder);
                return tag.Text;
            },
            maxTextBytes);
    };
    // Project tags come before global tags, so a project tag hides a global one with the same
    // placeholder: none is left for it.
    for (const TTagDefinition& tag : project->Tags)
        replaceTag(tag);
    for (const TTagDefinition& tag : *FGlobal.Get(FConfigFile))
        replaceTag(tag);

    // Reduction runs after all replacements, so "##" in inserted text is reduced too.
    ReduceDoubleHashes(text);
    // A pass also counts as changed when only "##" reduction shortened the text.
    return replaced || text.size() != sizeBefore;
}

void TTagContext::SubstituteTags(std::vector<std::string>& Lines, TTagUse* use) {
    if (Lines.empty() || FProjectFile.empty())
        return;
    std::string text = JoinLinesCrLf(Lines);
    SubstituteTagsInText(text, use);
    Lines = SplitLines(text);
}

// The passes as ReplaceTags would make them over the lines, without splitting the text into
// lines between them where their line breaks are CR LF already.
void TTagContext::SubstituteTagsInText(std::string& text, TTagUse* use) {
    if (text.empty() || FProjectFile.empty())
        return;
    // The limit comes from the size before the first pass, so the three passes share one budget
    // instead of each growing 64 times.
    const size_t limit = TagExpansionLimit(text.size());
    for (int pass = 0; pass < kSubstitutionPasses; ++pass) {
        const bool changed = text.find('#') != std::string::npos && ReplaceInText(text, limit, use);
        // Line breaks are normalised to CR LF between passes, as splitting and joining Lines would
        // make them; a lone LF from a tag text becomes CR LF.
        if (!IsCrLfText(text))
            text = JoinLinesCrLf(SplitLines(text));
        // Unchanged normalised text would give the same result on the next pass.
        if (!changed)
            return; // the next pass would find the text as this one did
    }
}

void TTagContext::FreezeSources() {
    FProject.Freeze();
    FGlobal.Freeze();
}

// Matching is exact, so the caller passes the upper-cased form that Placeholder builds.
std::optional<std::string> TTagContext::PlaceholderValue(const std::string& placeholder) {
    if (FProjectFile.empty())
        return std::nullopt;
    const auto project = ProjectValues();
    for (const TBuiltInToken& token : BuiltInTokens)
        if (placeholder == token.Placeholder)
            return token.Value(*project, FClock);
    for (const TTagDefinition& tag : project->Tags)
        if (Placeholder(tag.Name) == placeholder)
            return tag.Text;
    for (const TTagDefinition& tag : *FGlobal.Get(FConfigFile))
        if (Placeholder(tag.Name) == placeholder)
            return tag.Text;
    return std::nullopt;
}

bool TTagContext::ChangesEveryRun(const std::string& placeholder) {
    static const std::set<std::string> kEveryRun = {"#PROJPUBLISHTIME#", "#PROJLASTPUBLISHEDTIME#",
                                                    "#PROJLASTPUBLISHEDDATE#", "#PROJLASTPUBLISHEDBY#",
                                                    "#PROJPUBLISHEDCOUNT#"};
    return kEveryRun.contains(placeholder);
}

std::vector<std::string> TTagContext::TagPlaceholders() {
    std::vector<std::string> placeholders;
    // Global tags are listed even without a project; project tags only with one.
    if (!FProjectFile.empty())
        for (const TTagDefinition& tag : ProjectValues()->Tags)
            placeholders.push_back(Placeholder(tag.Name));
    for (const TTagDefinition& tag : *FGlobal.Get(FConfigFile))
        placeholders.push_back(Placeholder(tag.Name));
    return placeholders;
}

std::vector<std::string> TTagContext::TokenList() {
    // The first thirteen slots are filled by ListPosition; tag placeholders follow with duplicates
    // kept.
    std::vector<std::string> list(std::size(BuiltInTokens));
    for (const TBuiltInToken& token : BuiltInTokens)
        list[static_cast<size_t>(token.ListPosition)] = token.Placeholder;
    for (std::string& placeholder : TagPlaceholders())
        list.push_back(std::move(placeholder));
    return list;
}

std::vector<std::string> TTagContext::UnknownPlaceholders(const std::vector<std::string>& lines) {
    std::vector<std::string> unknown;
    std::unordered_set<std::string> reported;
    // The known set is built once per call and shared by every line.
    const std::unordered_set<std::string> known = KnownPlaceholders();
    for (const std::string& line : lines)
        AddUnknown(line, known, reported, unknown);
    return unknown;
}

std::vector<std::string> TTagContext::UnknownPlaceholdersInText(const std::string& text) {
    // A placeholder holds no line break, so the whole text reads as its lines do.
    std::vector<std::string> unknown;
    std::unordered_set<std::string> reported;
    // The text is scanned as one string rather than split into lines.
    AddUnknown(text, KnownPlaceholders(), reported, unknown);
    return unknown;
}

std::unordered_set<std::string> TTagContext::KnownPlaceholders() {
    std::unordered_set<std::string> known;
    for (const TBuiltInToken& token : BuiltInTokens)
        known.insert(token.Placeholder);
    for (std::string& placeholder : TagPlaceholders())
        known.insert(std::move(placeholder));
    return known;
}

void TTagContext::AddUnknown(const std::string& line, const std::unordered_set<std::string>& known,
                             std::unordered_set<std::string>& reported, std::vector<std::string>& unknown) {
    size_t pos = line.find('#');
    while (pos != std::string::npos) {
        size_t end = pos + 1;
        while (end < line.size() && IsNameChar(line[end]))
            ++end;
        // A closing '#' and at least one name character are required, so "##" and "# x#" are
        // passed over.
        if (end < line.size() && line[end] == '#' && end > pos + 1) {
            std::string found = line.substr(pos, end - pos + 1);
            const std::string upper = AsciiUpperCase(found);
            // Repeats are told apart by their upper-cased form, but the first spelling seen is the
            // one reported.
            if (!known.contains(upper) && reported.insert(upper).second)
                unknown.push_back(std::move(found));
        }
        // The search resumes at end, so a closing '#' can open the next candidate: in "#A#B#" both
        // "#A#" and "#B#" are checked.
        pos = line.find('#', end);
    }
}
