/*
 * Works out what to offer at a caret in an editor: CompletionAt first tries a "#" placeholder,
 * then, by language, reads HTML from the start of the text up to the caret with ReadHtml's state
 * machine or scans a stylesheet with CssCompletion. The state at the caret picks the list: element
 * names, the end tag of the innermost open element, attribute names or values, CSS properties and
 * values (in a style attribute or style element), or folder entries for href, src and url(). Names
 * and values come from a TCompletionData built from JSON, by default the program's resource
 * through BuiltIn. Every list passes through Matching and Offer, so an empty list becomes an empty
 * completion. EndTagFor reuses ReadHtml to propose the end tag once a start tag's ">" is typed,
 * and PathEntries lists a folder only while it stays under the page's folder or the Source Root.
 */
#include "editors/core/uCompletion.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <algorithm>
#include <stdexcept>

namespace {

// Only ASCII letters change case; any other byte, including each byte of a UTF-8 sequence, passes
// through unchanged.
char Lower(char c) {
    return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
}

char Upper(char c) {
    return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c;
}

std::string LowerCase(std::string_view text) {
    std::string lower(text);
    std::transform(lower.begin(), lower.end(), lower.begin(), Lower);
    return lower;
}

// The sizes are compared first, so std::equal never reads past the end of b.
bool SameIgnoringCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return Lower(x) == Lower(y); });
}

// An empty prefix starts every text, so an empty prefix lets every item through Matching.
bool StartsIgnoringCase(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() && SameIgnoringCase(text.substr(0, prefix.size()), prefix);
}

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f';
}

bool IsLetter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// A character of a tag name, or of a CSS name or keyword.
bool IsNameChar(char c) {
    // ':' and '.' count as name characters, so a name such as "x:y" reads as one word.
    return IsLetter(c) || IsDigit(c) || c == '-' || c == '_' || c == ':' || c == '.';
}

// Unlike IsNameChar, ':' and '.' end a CSS name, so in "color:" the name stops at the colon.
bool IsCssNameChar(char c) {
    return IsLetter(c) || IsDigit(c) || c == '-' || c == '_';
}

// A character of a placeholder's name.
bool IsTokenChar(char c) {
    // '-' is not a placeholder character, so in "#A-B" the name stops at the hyphen.
    return IsLetter(c) || IsDigit(c) || c == '_';
}

/// items that start with prefix, sorted ignoring case, each once; upper-cased when the prefix
/// is typed in capitals (markup written as <B>).
std::vector<std::string> Matching(std::vector<std::string> items, std::string_view prefix,
                                  bool followCase = false) {
    // Capitals need at least one letter and no lower-case letter: "B" and "H1" qualify, "b", "1"
    // and "" do not.
    const bool capitals =
        followCase && std::any_of(prefix.begin(), prefix.end(), IsLetter) &&
        std::none_of(prefix.begin(), prefix.end(), [](char c) { return c >= 'a' && c <= 'z'; });
    // Items are filtered before any upper-casing, so the match itself always ignores case.
    std::erase_if(items, [&](const std::string& item) { return !StartsIgnoringCase(item, prefix); });
    if (capitals)
        for (std::string& item : items)
            std::transform(item.begin(), item.end(), item.begin(), Upper);
    // Sorting by the lower-cased text first and breaking ties by raw bytes puts "A" before "a" and
    // keeps equal strings adjacent for std::unique.
    std::sort(items.begin(), items.end(), [](const std::string& a, const std::string& b) {
        const std::string la = LowerCase(a);
        const std::string lb = LowerCase(b);
        return la != lb ? la < lb : a < b;
    });
    // Only exact duplicates go: "div" and "Div" both stay, but once upper-cased they both become
    // "DIV" and one is removed.
    items.erase(std::unique(items.begin(), items.end()), items.end());
    return items;
}

// An empty list yields a default TCompletion, whose Kind callers such as CompletionAt compare with
// None.
TCompletion Offer(TCompletionKind kind, std::int64_t start, std::string_view prefix,
                  std::vector<std::string> items) {
    TCompletion completion{kind, start, std::string(prefix), std::move(items)};
    if (completion.Items.empty())
        return {};
    return completion;
}

// A value that is not an array gives an empty list; an array item that is not a string gives an
// empty string.
std::vector<std::string> Strings(const QJsonValue& value) {
    std::vector<std::string> strings;
    for (const QJsonValue& item : value.toArray())
        strings.push_back(item.toString().toStdString());
    return strings;
}

// Maps each key of a JSON object to its array of strings; a key whose value is not an array gets
// an empty list.
std::map<std::string, std::vector<std::string>, std::less<>> ValueTable(const QJsonValue& value) {
    std::map<std::string, std::vector<std::string>, std::less<>> table;
    const QJsonObject object = value.toObject();
    for (auto it = object.begin(); it != object.end(); ++it)
        table.emplace(it.key().toStdString(), Strings(it.value()));
    return table;
}

// ---- Paths -------------------------------------------------------------------------------

QString Folder(const std::string& path) {
    // An empty path gives a null QString, which Within and PathEntries treat as having no folder.
    return path.empty() ? QString() : QDir::cleanPath(QString::fromStdString(path));
}

// The separator is required, so "/a/bc" is not within "/a/b", while "/a/b" itself and "/a/b/c"
// are.
bool Within(const QString& path, const QString& root) {
    if (root.isEmpty() || path.isEmpty())
        return false;
    return path == root || path.startsWith(root.endsWith(QLatin1Char('/')) ? root : root + QLatin1Char('/'));
}

TCompletion PathCompletion(std::string_view typed, std::int64_t start, const TCompletionSources& sources) {
    // Addresses elsewhere (a scheme, "//host", a query or a fragment) name no file here.
    const size_t slash = typed.rfind('/');
    const size_t colon = typed.find(':');
    if ((colon != std::string_view::npos && (slash == std::string_view::npos || colon < slash)) ||
        typed.starts_with("//") || typed.find_first_of("?#") != std::string_view::npos)
        return {};
    // For "img/lo", nameStart is 4: the folder part is "img/", the prefix is "lo" and the
    // completion starts four characters after start.
    const size_t nameStart = slash == std::string_view::npos ? 0 : slash + 1;
    const std::string_view prefix = typed.substr(nameStart);
    return Offer(TCompletionKind::Path, start + std::int64_t(nameStart), prefix,
                 Matching(PathEntries(typed.substr(0, nameStart), sources), prefix));
}

// ---- CSS ---------------------------------------------------------------------------------

/// Whether the block an at-rule opens holds rules (true) rather than declarations.
bool HoldsRules(std::string_view prelude) {
    // Skips leading blanks, then reads the at-rule's name: "@media screen" and "@supports (x)"
    // hold rules, while "@font-face" or a selector such as "a:hover" gives false, so their blocks
    // hold declarations.
    size_t i = 0;
    while (i < prelude.size() && IsBlank(prelude[i]))
        ++i;
    if (i >= prelude.size() || prelude[i] != '@')
        return false;
    size_t end = i + 1;
    while (end < prelude.size() && IsCssNameChar(prelude[end]))
        ++end;
    const std::string name = LowerCase(prelude.substr(i + 1, end - i - 1));
    return name == "media" || name == "supports" || name == "layer" || name == "container" ||
           name == "document" || name == "scope" || name == "starting-style";
}

/// The list inside css, which starts at position offset of the document; declarations: css
/// is the value of a style attribute.
TCompletion CssCompletion(std::string_view css, std::int64_t offset, bool declarations,
                          const TCompletionSources& sources, const TCompletionData& data) {
    std::vector<bool> blocks;           // per open brace: does it hold declarations
    std::vector<std::string> functions; // open parentheses, each with its function's name
    size_t statement = 0;               // where the current statement starts
    // The first colon of the current statement, which splits a property from its value; npos while
    // none has been read.
    size_t colon = std::string_view::npos;
    size_t parenOpen = 0;   // after the innermost open parenthesis
    char quote = 0;         // inside a string
    size_t stringStart = 0; // after its quote
    // css ends at the caret, so the state left after this loop is the state at the caret.
    for (size_t i = 0; i < css.size(); ++i) {
        const char c = css[i];
        // A backslash skips the escaped character; a newline ends an unclosed string.
        if (quote) {
            if (c == '\\')
                ++i;
            else if (c == quote || c == '\n')
                quote = 0;
            continue;
        }
        // An unclosed comment means the caret is inside it, so nothing is offered.
        if (c == '/' && i + 1 < css.size() && css[i + 1] == '*') {
            const size_t end = css.find("*/", i + 2);
            if (end == std::string_view::npos)
                return {}; // the caret is in a comment
            i = end + 1;
        } else if (c == '"' || c == '\'') {
            quote = c;
            stringStart = i + 1;
        } else if (c == '(') {
            // The word just before "(" names the function; a bare "(" gives an empty name.
            size_t name = i;
            while (name > 0 && IsCssNameChar(css[name - 1]))
                --name;
            functions.push_back(LowerCase(css.substr(name, i - name)));
            parenOpen = i + 1;
        } else if (c == ')') {
            if (!functions.empty())
                functions.pop_back();
        } else if (!functions.empty()) {
            // Braces, semicolons and colons inside parentheses change no statement, so "url(a;b)"
            // stays one value.
            continue; // inside a function's arguments
        } else if (c == '{') {
            // The block's prelude is the text since the statement began: "a {" pushes true
            // (declarations), "@media x {" pushes false.
            blocks.push_back(!HoldsRules(css.substr(statement, i - statement)));
            statement = i + 1;
            colon = std::string_view::npos;
        } else if (c == '}') {
            if (!blocks.empty())
                blocks.pop_back();
            statement = i + 1;
            colon = std::string_view::npos;
        } else if (c == ';') {
            statement = i + 1;
            colon = std::string_view::npos;
        } else if (c == ':' && colon == std::string_view::npos) {
            colon = i;
        }
    }
    // At the top level the caller decides: a style attribute holds declarations, a stylesheet
    // holds rules and selectors.
    const bool inDeclarations = blocks.empty() ? declarations : bool(blocks.back());
    if (!inDeclarations)
        return {};
    const auto at = [offset](size_t i) { return offset + std::int64_t(i); };
    // Inside url() the argument is completed as a path: in `url("img/a` the string began after the
    // quote, so "img/a" is the typed path.
    if (!functions.empty() && functions.back() == "url") {
        size_t from = quote ? stringStart : parenOpen;
        if (!quote) {
            while (from < css.size() && IsBlank(css[from]))
                ++from;
            // With no open string but a quote after the parenthesis, that string has already
            // closed before the caret.
            if (from < css.size() && (css[from] == '"' || css[from] == '\''))
                return {}; // a closed string
        }
        return PathCompletion(css.substr(from), at(from), sources);
    }
    if (quote || !functions.empty())
        return {};
    // The word at the caret runs back over CSS name characters but never before the statement's
    // start.
    size_t word = css.size();
    while (word > statement && IsCssNameChar(css[word - 1]))
        --word;
    const std::string_view prefix = css.substr(word);
    // Without a colon the word is a property name, and only blanks may come before it in the
    // statement.
    if (colon == std::string_view::npos) {
        // A property's name: nothing but blanks before it in the statement.
        for (size_t i = statement; i < word; ++i)
            if (!IsBlank(css[i]))
                return {};
        return Offer(TCompletionKind::CssProperty, at(word), prefix, Matching(data.CssProperties(), prefix));
    }
    // In "color: red !imp" the word is "imp" after a '!', so the completion starts at the '!' with
    // prefix "!imp".
    if (word > colon + 1 && css[word - 1] == '!')
        return Offer(TCompletionKind::CssImportant, at(word - 1), css.substr(word - 1),
                     Matching({"!important"}, css.substr(word - 1)));
    // A value word must follow the colon, a blank or a comma directly; in "x: a/b" the word "b"
    // follows '/', so nothing is offered.
    if (word > colon + 1 && !IsBlank(css[word - 1]) && css[word - 1] != ',')
        return {};
    // The property is the text between the statement's start and the colon, trimmed of blanks and
    // lower-cased for the CssValues lookup.
    size_t nameStart = statement;
    while (nameStart < colon && IsBlank(css[nameStart]))
        ++nameStart;
    size_t nameEnd = colon;
    while (nameEnd > nameStart && IsBlank(css[nameEnd - 1]))
        --nameEnd;
    const std::string property = LowerCase(css.substr(nameStart, nameEnd - nameStart));
    return Offer(TCompletionKind::CssValue, at(word), prefix, Matching(data.CssValues(property), prefix));
}

// ---- HTML --------------------------------------------------------------------------------

/// Where a page's text stands at the caret, read from its start.
struct THtmlState {
    // Data is text between tags; TagName through Value are the parts of a tag; Comment, RawText
    // and Other are skipped to their end.
    enum TWhere {
        Data,
        TagName,
        InTag,
        AttributeName,
        AfterAttributeName,
        BeforeValue,
        Value,
        Comment,
        RawText,
        Other
    };
    TWhere Where = Data;
    // Names are views into the text read, which outlives the state: no copies while reading.
    std::vector<std::string_view> Open; // the open elements, the innermost last, as written
    // Offsets of completions are derived from it: the name starts at TagStart + 1, an end tag's
    // name at TagStart + 2.
    size_t TagStart = 0;                // the tag's "<"
    bool EndTag = false;
    bool SelfClosing = false;
    std::string_view Tag;
    std::vector<std::string_view> Attributes; // of the tag so far
    // AttributeStart is where the name being read begins; ValueStart is after the opening quote,
    // or the value's first character when unquoted.
    size_t AttributeStart = 0;
    size_t ValueStart = 0;
    char Quote = 0;
    size_t RawStart = 0; // the content of a script or style element
    std::string_view RawName;
};

// i is clamped to the text's size, so past the end only an empty word matches.
bool IsWord(std::string_view text, size_t i, std::string_view word) {
    return StartsIgnoringCase(text.substr(std::min(i, text.size())), word);
}

// after is the position just past ">". An empty tag name, as in "<>", returns to Data without
// opening anything.
void CloseTag(THtmlState& state, size_t after, const TCompletionData& data) {
    state.Where = THtmlState::Data;
    if (state.Tag.empty())
        return;
    if (state.EndTag) {
        // An end tag closes its element and whatever was left open inside it.
        for (size_t k = state.Open.size(); k > 0; --k)
            if (SameIgnoringCase(state.Open[k - 1], state.Tag)) {
                // Drops the innermost matching element and everything opened inside it: Open
                // [html, body, p, b] with "</p>" leaves [html, body]. An end tag that matches
                // nothing is ignored.
                state.Open.resize(k - 1);
                break;
            }
        return;
    }
    // A tag written with "/" or a void element is never pushed, since it has no end tag to wait
    // for.
    if (state.SelfClosing || data.IsVoid(state.Tag))
        return;
    state.Open.push_back(state.Tag);
    const std::string_view name = state.Tag;
    // These four elements hold raw text up to their own end tag; RawName keeps the case as
    // written.
    if (SameIgnoringCase(name, "script") || SameIgnoringCase(name, "style") ||
        SameIgnoringCase(name, "textarea") || SameIgnoringCase(name, "title")) {
        state.Where = THtmlState::RawText;
        state.RawStart = after;
        state.RawName = state.Tag;
    }
}

// Only text before caret is read: find searches that range and returns caret when nothing is
// found, so every state stops at the caret and the state returned is the one there.
THtmlState ReadHtml(std::string_view text, size_t caret, const TCompletionData& data) {
    THtmlState state;
    const auto find = [&](std::string_view what, size_t from) {
        const size_t found = text.substr(0, caret).find(what, from);
        return found == std::string_view::npos ? caret : found;
    };
    size_t i = 0;
    while (i < caret) {
        const char c = text[i];
        switch (state.Where) {
        // Jumps to the next "<" and clears the tag's details; a "<" followed by any other
        // character, as in "a < b", leaves Where at Data and reading goes on after it.
        case THtmlState::Data: {
            const size_t lt = find("<", i);
            if (lt >= caret) {
                i = caret;
                break;
            }
            i = lt + 1;
            state.TagStart = lt;
            state.Tag = {};
            state.Attributes.clear();
            state.SelfClosing = false;
            // "<!--" opens a comment; any other "<!" or "<?" (a doctype or processing instruction)
            // is skipped as Other.
            if (IsWord(text.substr(0, caret), i, "!--")) {
                state.Where = THtmlState::Comment;
                i += 3;
            } else if (i < caret && text[i] == '/') {
                state.Where = THtmlState::TagName;
                state.EndTag = true;
                ++i;
            } else if (i == caret || IsLetter(text[i])) {
                state.Where = THtmlState::TagName;
                state.EndTag = false;
            } else if (text[i] == '!' || text[i] == '?') {
                state.Where = THtmlState::Other;
            }
            break;
        }
        // A name that runs up to the caret keeps Where at TagName, which tells HtmlCompletion the
        // caret is in the name.
        case THtmlState::TagName: {
            const size_t nameStart = i;
            while (i < caret && IsNameChar(text[i]))
                ++i;
            state.Tag = text.substr(nameStart, i - nameStart);
            if (i < caret)
                state.Where = THtmlState::InTag;
            break;
        }
        // Any character that starts an attribute clears SelfClosing, so only a "/" right before
        // ">" marks the tag self-closing; the continue rereads that character in AttributeName.
        case THtmlState::InTag:
            if (c == '>') {
                CloseTag(state, i + 1, data);
            } else if (c == '/') {
                state.SelfClosing = true;
            } else if (!IsBlank(c) && c != '"' && c != '\'' && c != '=') {
                state.Where = THtmlState::AttributeName;
                state.AttributeStart = i;
                state.SelfClosing = false;
                continue;
            }
            ++i;
            break;
        // The ending character is not consumed; a name that runs to the caret is never pushed, so
        // HtmlCompletion takes it from AttributeStart.
        case THtmlState::AttributeName:
            if (IsBlank(c) || c == '=' || c == '>' || c == '/') {
                state.Attributes.push_back(text.substr(state.AttributeStart, i - state.AttributeStart));
                state.Where = THtmlState::AfterAttributeName;
            } else {
                ++i;
            }
            break;
        // Anything but "=" after a name returns to InTag unread, so "<a b c>" yields the
        // attributes b and c, with no values.
        case THtmlState::AfterAttributeName:
            if (IsBlank(c)) {
                ++i;
            } else if (c == '=') {
                state.Where = THtmlState::BeforeValue;
                ++i;
            } else {
                state.Where = THtmlState::InTag;
            }
            break;
        // In "x=>" there is no value; InTag then reads the ">".
        case THtmlState::BeforeValue:
            if (IsBlank(c)) {
                ++i;
            } else if (c == '>') {
                state.Where = THtmlState::InTag;
            } else {
                state.Where = THtmlState::Value;
                state.Quote = c == '"' || c == '\'' ? c : 0;
                state.ValueStart = state.Quote ? i + 1 : i;
                i = state.ValueStart;
            }
            break;
        // A quoted value jumps to its closing quote, or to the caret when that quote is not there
        // yet; an unquoted one ends, unread, at a blank or ">".
        case THtmlState::Value:
            if (state.Quote) {
                const size_t end = find(std::string_view(&state.Quote, 1), i);
                i = end < caret ? end + 1 : caret;
                if (end < caret)
                    state.Where = THtmlState::InTag;
            } else if (IsBlank(c) || c == '>') {
                state.Where = THtmlState::InTag;
            } else {
                ++i;
            }
            break;
        // Everything up to "-->" is skipped; without it the caret lies in the comment.
        case THtmlState::Comment: {
            const size_t end = find("-->", i);
            i = end < caret ? end + 3 : caret;
            if (end < caret)
                state.Where = THtmlState::Data;
            break;
        }
        case THtmlState::RawText: {
            // The content runs to the element's own end tag.
            size_t end = find("</", i);
            while (end < caret && !IsWord(text.substr(0, caret), end + 2, state.RawName))
                end = find("</", end + 2);
            i = end;
            if (end < caret)
                state.Where = THtmlState::Data;
            break;
        }
        // A doctype or processing instruction is skipped to its ">".
        case THtmlState::Other: {
            const size_t end = find(">", i);
            i = end < caret ? end + 1 : caret;
            if (end < caret)
                state.Where = THtmlState::Data;
            break;
        }
        }
    }
    return state;
}

TCompletion HtmlCompletion(std::string_view text, size_t caret, const TCompletionSources& sources,
                           const TCompletionData& data) {
    const THtmlState state = ReadHtml(text, caret, data);
    const auto at = [](size_t i) { return std::int64_t(i); };
    const std::string element = LowerCase(state.Tag);
    switch (state.Where) {
    // After "</" only the innermost open element is offered; start names go through Matching with
    // followCase, so "<DI" is offered "DIV".
    case THtmlState::TagName:
        if (state.EndTag) {
            if (state.Open.empty())
                return {};
            return Offer(TCompletionKind::EndTag, at(state.TagStart + 2), state.Tag,
                         Matching({std::string(state.Open.back())}, state.Tag));
        }
        return Offer(TCompletionKind::ElementName, at(state.TagStart + 1), state.Tag,
                     Matching(data.Elements(), state.Tag, true));
    case THtmlState::InTag:
    case THtmlState::AttributeName: {
        if (state.EndTag || element.empty())
            return {};
        // In InTag a new attribute may only begin after a blank: "<a |" gets the list, `<a
        // href="x"|` does not.
        const size_t start = state.Where == THtmlState::AttributeName ? state.AttributeStart : caret;
        if (start == caret && (caret == 0 || !IsBlank(text[caret - 1])))
            return {};
        const std::string_view prefix = text.substr(start, caret - start);
        std::vector<std::string> names = data.Attributes(element);
        // Names already written in the tag are removed, ignoring case; the name being typed was
        // never pushed, so it does not remove itself.
        std::erase_if(names, [&](const std::string& name) {
            return std::any_of(state.Attributes.begin(), state.Attributes.end(),
                               [&](std::string_view present) { return SameIgnoringCase(present, name); });
        });
        return Offer(TCompletionKind::AttributeName, at(start), prefix, Matching(names, prefix, true));
    }
    case THtmlState::Value: {
        // The last attribute pushed is the one whose value holds the caret, since a name is pushed
        // as soon as it ends.
        if (state.EndTag || state.Attributes.empty())
            return {};
        const std::string attribute = LowerCase(state.Attributes.back());
        const std::string_view value = text.substr(state.ValueStart, caret - state.ValueStart);
        if (attribute == "style")
            return CssCompletion(value, at(state.ValueStart), true, sources, data);
        if (attribute == "href" || attribute == "src")
            return PathCompletion(value, at(state.ValueStart), sources);
        // For any other attribute only the last blank-separated word is completed: in class="a bt"
        // the prefix is "bt".
        size_t word = value.size();
        while (word > 0 && !IsBlank(value[word - 1]))
            --word;
        return Offer(TCompletionKind::AttributeValue, at(state.ValueStart + word), value.substr(word),
                     Matching(data.AttributeValues(element, attribute), value.substr(word)));
    }
    // Only a style element's content is completed, as a stylesheet whose top level holds rules;
    // script, textarea and title content gets nothing.
    case THtmlState::RawText:
        if (SameIgnoringCase(state.RawName, "style"))
            return CssCompletion(text.substr(state.RawStart, caret - state.RawStart), at(state.RawStart),
                                 false, sources, data);
        return {};
    default:
        return {};
    }
}

// For "x #NA", word stops at "N", the character before it is "#" and a blank precedes that, so the
// prefix "#NA" starts at the "#". After "#NAME#" the "#" follows "E" and nothing is offered, as in
// "ab#c". The prefix keeps its "#", so only items that begin with "#" can match. Nothing is
// offered when sources.Placeholders is empty.
TCompletion PlaceholderCompletion(std::string_view text, size_t caret, const TCompletionSources& sources) {
    size_t word = caret;
    while (word > 0 && IsTokenChar(text[word - 1]))
        --word;
    // The "#" opens a placeholder, not one that closes "#NAME#" or follows a word.
    if (word == 0 || text[word - 1] != '#' || (word >= 2 && IsTokenChar(text[word - 2])) ||
        !sources.Placeholders)
        return {};
    const std::string_view prefix = text.substr(word - 1, caret - word + 1);
    return Offer(TCompletionKind::Placeholder, std::int64_t(word - 1), prefix,
                 Matching(sources.Placeholders(), prefix));
}

} // namespace

// Throws when the JSON does not parse, the root is not an object or "elements" is empty; the other
// sections may be absent and then stay empty.
TCompletionData::TCompletionData(const QByteArray& json) {
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        throw std::runtime_error("completion data: " + error.errorString().toStdString());
    const QJsonObject root = document.object();
    const QJsonObject elements = root.value(QLatin1String("elements")).toObject();
    if (elements.isEmpty())
        throw std::runtime_error("completion data: no elements");
    for (auto it = elements.begin(); it != elements.end(); ++it)
        FElements.emplace(it.key().toStdString(), ValueTable(it.value()));
    FGlobal = ValueTable(root.value(QLatin1String("globalAttributes")));
    FVoid = Strings(root.value(QLatin1String("voidElements")));
    std::sort(FVoid.begin(), FVoid.end());
    FCss = ValueTable(root.value(QLatin1String("cssProperties")));
}

// Outside any namespace; it also keeps the data's object in a static link.
static void InitCompletionResource() {
    Q_INIT_RESOURCE(completion);
}

// The data is built on the first call and kept; if building throws, the next call tries again, as
// with any function-local static.
const TCompletionData& TCompletionData::BuiltIn() {
    static const TCompletionData data = [] {
        InitCompletionResource();
        QFile file(QStringLiteral(":/completion/html-css.json"));
        if (!file.open(QIODevice::ReadOnly))
            throw std::runtime_error("completion data: the program's resource is missing");
        return TCompletionData(file.readAll());
    }();
    return data;
}

// Names come in the map's byte order; Matching sorts them again ignoring case.
std::vector<std::string> TCompletionData::Elements() const {
    std::vector<std::string> names;
    for (const auto& [name, attributes] : FElements)
        names.push_back(name);
    return names;
}

// Global attributes and the element's own, sorted with duplicates removed; the element is looked
// up exactly as given, and HtmlCompletion passes it lower-cased.
std::vector<std::string> TCompletionData::Attributes(std::string_view element) const {
    std::vector<std::string> names;
    for (const auto& [name, values] : FGlobal)
        names.push_back(name);
    if (const auto found = FElements.find(element); found != FElements.end())
        for (const auto& [name, values] : found->second)
            names.push_back(name);
    std::sort(names.begin(), names.end());
    names.erase(std::unique(names.begin(), names.end()), names.end());
    return names;
}

// The element's own values win when that list is not empty; an attribute listed for the element
// with no values falls back to the global list.
std::vector<std::string> TCompletionData::AttributeValues(std::string_view element,
                                                          std::string_view attribute) const {
    if (const auto found = FElements.find(element); found != FElements.end())
        if (const auto own = found->second.find(attribute);
            own != found->second.end() && !own->second.empty())
            return own->second;
    const auto global = FGlobal.find(attribute);
    return global == FGlobal.end() ? std::vector<std::string>{} : global->second;
}

// Compared ignoring case, so "BR" and "br" are both void if "br" is listed.
bool TCompletionData::IsVoid(std::string_view element) const {
    return std::any_of(FVoid.begin(), FVoid.end(),
                       [element](const std::string& name) { return SameIgnoringCase(name, element); });
}

std::vector<std::string> TCompletionData::CssProperties() const {
    std::vector<std::string> names;
    for (const auto& [name, values] : FCss)
        names.push_back(name);
    return names;
}

// The property must match a key exactly; CssCompletion lower-cases it first.
std::vector<std::string> TCompletionData::CssValues(std::string_view property) const {
    const auto found = FCss.find(property);
    return found == FCss.end() ? std::vector<std::string>{} : found->second;
}

// A caret outside 0 to the text's size gives nothing. Placeholders come first in every language,
// Plain included, which offers nothing else.
TCompletion CompletionAt(std::string_view text, std::int64_t caret, TCompletionLanguage language,
                         const TCompletionSources& sources, const TCompletionData& data) {
    if (caret < 0 || caret > std::int64_t(text.size()))
        return {};
    const auto at = size_t(caret);
    if (TCompletion placeholder = PlaceholderCompletion(text, at, sources);
        placeholder.Kind != TCompletionKind::None)
        return placeholder;
    switch (language) {
    case TCompletionLanguage::Html:
        return HtmlCompletion(text, at, sources, data);
    case TCompletionLanguage::Css:
        // A CSS document is a stylesheet read up to the caret, so its top level holds rules, not
        // declarations.
        return CssCompletion(text.substr(0, at), 0, false, sources, data);
    case TCompletionLanguage::Plain:
        break;
    }
    return {};
}

// For "<div class=x>" with the caret after ">", the text before ">" is read; the state there must
// be inside a start tag's name, attributes or an unquoted value, since a ">" inside a quoted value
// is only text. The result keeps the tag's case as written.
std::optional<std::string> EndTagFor(std::string_view text, std::int64_t caret, const TCompletionData& data) {
    if (caret < 1 || caret > std::int64_t(text.size()) || text[size_t(caret - 1)] != '>')
        return std::nullopt;
    const THtmlState before = ReadHtml(text, size_t(caret - 1), data);
    if ((before.Where != THtmlState::TagName && before.Where != THtmlState::InTag &&
         before.Where != THtmlState::AttributeName && before.Where != THtmlState::AfterAttributeName &&
         (before.Where != THtmlState::Value || before.Quote)) ||
        before.EndTag || before.Tag.empty())
        return std::nullopt;
    // A non-empty tag name needs at least "<x" before the ">", so caret is at least 2 here.
    const bool selfClosing = text[size_t(caret) - 2] == '/';
    if (selfClosing || data.IsVoid(before.Tag))
        return std::nullopt;
    return "</" + std::string(before.Tag) + ">";
}

// typed is the folder part of a path, ending in "/" or empty. A leading "/" starts from the Source
// Root; anything else starts from the page's folder, or from the Source Root when there is no page
// folder.
std::vector<std::string> PathEntries(std::string_view typed, const TCompletionSources& sources) {
    const QString pageFolder = Folder(sources.PageFolder);
    const QString sourceRoot = Folder(sources.SourceRoot);
    QString relative = QString::fromUtf8(typed.data(), qsizetype(typed.size()));
    QString base = pageFolder.isEmpty() ? sourceRoot : pageFolder;
    if (relative.startsWith(QLatin1Char('/'))) {
        base = sourceRoot;
        relative.remove(0, 1);
    }
    if (base.isEmpty())
        return {};
    const QString folder = QDir::cleanPath(base + QLatin1Char('/') + relative);
    // The folder lies inside the page's folder or the Source Root, and so does what it is
    // when every link on the way is followed: a link never leads out.
    const QString real = QFileInfo(folder).canonicalFilePath();
    const auto inside = [&](const QString& root) {
        return Within(folder, root) && Within(real, QFileInfo(root).canonicalFilePath());
    };
    if (real.isEmpty() || (!inside(pageFolder) && !inside(sourceRoot)))
        return {};
    std::vector<std::string> names;
    QDirIterator entries(folder, QDir::Dirs | QDir::Files | QDir::NoDotAndDotDot | QDir::System);
    // At most MaxListedEntries entries are read, skipped ones included. Hidden entries and links
    // are left out; folders get a trailing "/" so that picking one goes on into it.
    for (int read = 0; read < MaxListedEntries && entries.hasNext(); ++read) {
        const QFileInfo entry = entries.nextFileInfo();
        if (entry.isSymLink() || entry.fileName().startsWith(QLatin1Char('.')))
            continue;
        if (entry.isDir())
            names.push_back(entry.fileName().toStdString() + "/");
        else if (entry.isFile())
            names.push_back(entry.fileName().toStdString());
    }
    return names;
}
