#include "publish/core/uLinkChecker.h"

#include "publish/core/uPublishManifest.h"
#include "storage/uFileIO.h"
#include "storage/uQtStrings.h"
#include "storage/uSysHelpers.h"

#include <QString>
#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <gumbo.h>
#include <initializer_list>
#include <memory>
#include <string_view>
#include <thread>

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kBrokenLink = " - Broken link: ";
constexpr std::string_view kNotChecked = " - Links not checked: ";
constexpr const char* kIndexPages[] = {"index.html", "index.htm"};

// Case folding by Unicode's rules for UTF-8 names, by ASCII's for other bytes.
std::string FoldCase(const std::string& text) {
    const QString unicode = QString::fromUtf8(text);
    if (unicode.toUtf8().toStdString() == text)
        return unicode.toCaseFolded().toStdString();
    std::string folded = text;
    std::transform(folded.begin(), folded.end(), folded.begin(),
                   [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; });
    return folded;
}

// Gumbo reads UTF-8; a Latin-1 page is converted, which keeps its line breaks where they were.
std::string AsUtf8(const std::string& bytes) {
    if (IsValidUtf8(bytes))
        return bytes;
    return QString::fromLatin1(bytes.data(), qsizetype(bytes.size())).toStdString();
}

std::string PercentDecoded(std::string_view text) {
    std::string decoded;
    for (size_t i = 0; i < text.size(); ++i) {
        const int high = i + 2 < text.size() && text[i] == '%' ? HexDigitValue(text[i + 1]) : -1;
        const int low = high >= 0 ? HexDigitValue(text[i + 2]) : -1;
        if (low >= 0) {
            decoded += char(high * 16 + low);
            i += 2;
        } else {
            decoded += text[i];
        }
    }
    return decoded;
}

bool IsAsciiSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r';
}

// A URL's scheme: a letter, then letters, digits, '+', '-' or '.', then ':'.
bool HasScheme(std::string_view text) {
    if (text.empty() || !std::isalpha(static_cast<unsigned char>(text[0])))
        return false;
    for (char c : text.substr(1)) {
        if (c == ':')
            return true;
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '+' && c != '-' && c != '.')
            return false;
    }
    return false;
}

std::vector<std::string> FolderOf(const std::string& relativePath) {
    std::vector<std::string> folder;
    size_t start = 0;
    for (size_t slash; (slash = relativePath.find('/', start)) != std::string::npos; start = slash + 1)
        folder.push_back(relativePath.substr(start, slash - start));
    return folder;
}

std::string Joined(const std::vector<std::string>& names) {
    std::string path;
    for (const std::string& name : names)
        path += (path.empty() ? "" : "/") + name;
    return path;
}

// Where a reference leads, as a browser resolves it against the page's folder.
struct TResolved {
    enum EKind { NotLocal, Self, Local, Outside } Kind = NotLocal; // Self: the page itself
    std::vector<std::string> Names;                                // of the target, from the Destination Root
    bool FolderForm = false;                                       // ends in '/', "." or ".."
};

TResolved Resolve(std::string_view reference, const std::vector<std::string>& folder) {
    std::string text; // leading and trailing spaces dropped, tabs and line breaks inside too
    while (!reference.empty() && IsAsciiSpace(reference.front()))
        reference.remove_prefix(1);
    while (!reference.empty() && IsAsciiSpace(reference.back()))
        reference.remove_suffix(1);
    for (char c : reference)
        if (c != '\t' && c != '\n' && c != '\r')
            text += c == '\\' ? '/' : c;
    if (text.find("<?") != std::string::npos || text.find("<%") != std::string::npos)
        return {}; // made by the server
    text = text.substr(0, text.find('#'));
    text = text.substr(0, text.find('?'));
    if (text.empty())
        return {TResolved::Self, {}};
    if (text.starts_with("//") || HasScheme(text))
        return {};

    TResolved resolved{TResolved::Local, text.starts_with('/') ? std::vector<std::string>{} : folder};
    size_t start = 0;
    while (start <= text.size()) {
        const size_t slash = std::min(text.find('/', start), text.size());
        const std::string name = PercentDecoded(std::string_view(text).substr(start, slash - start));
        const bool last = slash == text.size();
        if (name == "..") {
            if (resolved.Names.empty())
                return {TResolved::Outside, {}};
            resolved.Names.pop_back();
        } else if (!name.empty() && name != ".") {
            resolved.Names.push_back(name);
        }
        if (last)
            resolved.FolderForm = name.empty() || name == "." || name == "..";
        start = slash + 1;
    }
    return resolved;
}

// The image addresses of a srcset value, each with the number of line breaks before it.
std::vector<std::pair<std::string, int>> SrcsetUrls(std::string_view value) {
    std::vector<std::pair<std::string, int>> urls;
    int breaks = 0;
    size_t counted = 0; // line breaks are counted up to here, each byte once
    size_t i = 0;
    while (i < value.size()) {
        while (i < value.size() && (IsAsciiSpace(value[i]) || value[i] == ','))
            ++i;
        const size_t start = i;
        while (i < value.size() && !IsAsciiSpace(value[i]))
            ++i;
        std::string_view url = value.substr(start, i - start);
        if (url.empty())
            break;
        breaks += int(std::count(value.begin() + long(counted), value.begin() + long(start), '\n'));
        counted = start;
        if (url.ends_with(',')) {
            while (url.ends_with(','))
                url.remove_suffix(1);
        } else { // the descriptors run to the next comma outside parentheses
            for (int depth = 0; i < value.size() && (depth > 0 || value[i] != ','); ++i)
                depth += value[i] == '(' ? 1 : value[i] == ')' ? -1 : 0;
        }
        urls.emplace_back(std::string(url), breaks);
    }
    return urls;
}

// The attributes that name a resource of the site, by element.
bool NamesResource(GumboTag tag, std::string_view attribute) {
    switch (tag) {
    case GUMBO_TAG_A:
    case GUMBO_TAG_AREA:
    case GUMBO_TAG_LINK:
        return attribute == "href";
    case GUMBO_TAG_IMG:
    case GUMBO_TAG_SOURCE:
        return attribute == "src" || attribute == "srcset";
    case GUMBO_TAG_VIDEO:
        return attribute == "src" || attribute == "poster";
    case GUMBO_TAG_SCRIPT:
    case GUMBO_TAG_IFRAME:
    case GUMBO_TAG_FRAME:
    case GUMBO_TAG_EMBED:
    case GUMBO_TAG_TRACK:
    case GUMBO_TAG_AUDIO:
    case GUMBO_TAG_INPUT:
        return attribute == "src";
    case GUMBO_TAG_OBJECT:
        return attribute == "data";
    default:
        return false;
    }
}

// The work a page may cost is bounded: a larger page is not parsed, nor one whose elements nest
// deeper (the parser's work for each tag grows with the depth, and browsers stop nesting there).
constexpr size_t kMaxPageBytes = size_t(8) << 20;
constexpr size_t kMaxDepth = 512;
constexpr size_t kCancelStep = 4096; // tags, nodes or references between looks at Cancel
const std::string kTooLarge = "larger than " + std::to_string(kMaxPageBytes >> 20) + " MiB";
const std::string kTooDeep = "elements nested more than " + std::to_string(kMaxDepth) + " deep";
constexpr char kCancelled[] = "cancelled";

bool IsAsciiAlpha(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

char AsciiLower(char c) {
    return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
}

bool In(std::string_view name, std::initializer_list<std::string_view> names) {
    return std::find(names.begin(), names.end(), name) != names.end();
}

bool IsVoid(std::string_view name) {
    return In(name, {"area", "base", "basefont", "bgsound", "br", "col", "embed", "frame", "hr", "image",
                     "img", "input", "keygen", "link", "meta", "param", "source", "track", "wbr"});
}

bool IsFormatting(std::string_view name) {
    return In(name, {"a", "b", "big", "code", "em", "font", "i", "nobr", "s", "small", "strike", "strong",
                     "tt", "u"});
}

// The elements that end the search for an open element of an end tag's name.
bool IsScopeBoundary(std::string_view name) {
    return In(name, {"applet", "caption", "html", "marquee", "object", "table", "td", "template", "th"});
}

// The elements that close their active formatting elements with them.
bool IsMarker(std::string_view name) {
    return In(name, {"applet", "caption", "marquee", "object", "td", "template", "th"});
}

// End tags that close everything above their element (in scope); others close only elements
// that are not "special".
bool ClosesWhatIsAbove(std::string_view name) {
    return In(name,
              {"address", "applet",   "article",    "aside",   "blockquote", "body",   "button",   "caption",
               "center",  "colgroup", "dd",         "details", "dialog",     "dir",    "div",      "dl",
               "dt",      "fieldset", "figcaption", "figure",  "footer",     "form",   "h1",       "h2",
               "h3",      "h4",       "h5",         "h6",      "header",     "hgroup", "html",     "li",
               "listing", "main",     "marquee",    "menu",    "nav",        "object", "ol",       "pre",
               "section", "select",   "summary",    "table",   "tbody",      "td",     "template", "tfoot",
               "th",      "thead",    "tr",         "ul"});
}

bool IsSpecial(std::string_view name) {
    return ClosesWhatIsAbove(name) ||
           In(name, {"frameset",  "head",   "iframe", "noembed",  "noframes", "noscript", "p",
                     "plaintext", "script", "style",  "textarea", "title",    "xmp",      "foreignobject",
                     "desc",      "mi",     "mo",     "mn",       "ms",       "mtext",    "annotation-xml"});
}

// A start tag of name closes the open element top (when it is the current one).
bool Closes(std::string_view name, std::string_view top) {
    if (top == "p")
        return In(name,
                  {"address", "article", "aside",    "blockquote", "center", "details", "dialog",  "dir",
                   "div",     "dl",      "fieldset", "figcaption", "figure", "footer",  "header",  "hgroup",
                   "main",    "menu",    "nav",      "ol",         "p",      "section", "summary", "ul",
                   "h1",      "h2",      "h3",       "h4",         "h5",     "h6",      "pre",     "listing",
                   "form",    "li",      "dd",       "dt",         "xmp",    "hr"});
    if (top == "li")
        return name == "li";
    if (top == "dd" || top == "dt")
        return name == "dd" || name == "dt";
    if (top == "option")
        return name == "option" || name == "optgroup";
    if (top == "td" || top == "th")
        return In(name, {"td", "th", "tr", "tbody", "thead", "tfoot"});
    if (top == "tr")
        return In(name, {"tr", "tbody", "thead", "tfoot"});
    if (top == "tbody" || top == "thead" || top == "tfoot")
        return In(name, {"tbody", "thead", "tfoot"});
    if (In(top, {"h1", "h2", "h3", "h4", "h5", "h6"}))
        return In(name, {"h1", "h2", "h3", "h4", "h5", "h6"});
    if (In(top, {"rb", "rp", "rt", "rtc"}))
        return In(name, {"rb", "rp", "rt", "rtc"});
    return top == name && In(name, {"a", "nobr", "button", "optgroup"});
}

// The parts of a table, whose tags the tree builder ignores outside one.
bool IsTablePart(std::string_view name) {
    return In(name, {"caption", "col", "colgroup", "tbody", "td", "tfoot", "th", "thead", "tr"});
}

// In SVG or MathML, these tags leave it for HTML.
bool LeavesForeignContent(std::string_view name) {
    return In(name, {"b",      "big",  "blockquote", "body",  "br",   "center", "code",    "dd",   "div",
                     "dl",     "dt",   "em",         "embed", "h1",   "h2",     "h3",      "h4",   "h5",
                     "h6",     "head", "hr",         "i",     "img",  "li",     "listing", "menu", "meta",
                     "nobr",   "ol",   "p",          "pre",   "ruby", "s",      "small",   "span", "strong",
                     "strike", "sub",  "sup",        "table", "tt",   "u",      "ul",      "var"});
}

enum class EScan { Fits, TooDeep, Cancelled };

// One pass over a page's bytes that tells, before the parser builds the tree, whether its
// elements nest deeper than a limit. Tags are read as the parser's tokenizer reads them and kept
// open as its tree builder keeps them in the common cases; where the two may differ the scan
// errs towards keeping elements open, and the active formatting elements (which the tree
// builder opens again) count as open too.
class TNestingScan {
public:
    TNestingScan(std::string_view html, const std::atomic<bool>* cancelled)
        : FHtml(html), FCancelled(cancelled) {}

    EScan Run() {
        size_t tags = 0;
        for (size_t pos = 0; pos < FHtml.size();) {
            if (++tags % kCancelStep == 0 && FCancelled && *FCancelled)
                return EScan::Cancelled;
            const size_t lt = FHtml.find('<', pos);
            if (lt == std::string_view::npos || lt + 1 >= FHtml.size())
                break;
            if (lt > pos && Reconstruct()) // text
                return EScan::TooDeep;
            const char next = FHtml[lt + 1];
            if (next == '!') {
                if (FHtml.substr(lt, 4) == "<!--")
                    pos = After(FHtml.find("-->", lt + 2), 3);
                else if (Foreign() && FHtml.substr(lt, 9) == "<![CDATA[")
                    pos = After(FHtml.find("]]>", lt + 9), 3);
                else
                    pos = After(FHtml.find('>', lt + 2), 1);
            } else if (next == '?') {
                pos = After(FHtml.find('>', lt + 2), 1);
            } else if (next == '/') {
                if (lt + 2 < FHtml.size() && IsAsciiAlpha(FHtml[lt + 2])) {
                    const std::string name = NameAt(lt + 2, pos);
                    bool selfClosing = false;
                    pos = SkipAttributes(pos, selfClosing);
                    EndTag(name);
                } else {
                    pos = After(FHtml.find('>', lt + 2), 1);
                }
            } else if (IsAsciiAlpha(next)) {
                const std::string name = NameAt(lt + 1, pos);
                const size_t attributes = pos;
                bool selfClosing = false;
                pos = SkipAttributes(pos, selfClosing);
                if (pos == std::string_view::npos)
                    break;
                const bool foreign = Foreign();
                if (StartTag(name, FHtml.substr(attributes, pos - attributes), selfClosing))
                    return EScan::TooDeep;
                if (!foreign)
                    pos = SkipText(name, pos);
            } else {
                pos = lt + 1; // a '<' of the text
                if (Reconstruct())
                    return EScan::TooDeep;
            }
        }
        return EScan::Fits;
    }

private:
    struct TOpen {
        std::string Name;
        bool ForeignInside = false; // its content is SVG or MathML
        bool Marker = false;        // it ends the formatting elements opened within it
        uint64_t Entry = 0;         // its entry among the formatting elements; 0 for none
    };

    static size_t After(size_t found, size_t length) {
        return found == std::string_view::npos ? found : found + length;
    }

    [[nodiscard]] bool Foreign() const { return !FOpen.empty() && FOpen.back().ForeignInside; }

    // The lower-cased tag name at start; end is where it stops.
    std::string NameAt(size_t start, size_t& end) const {
        std::string name;
        for (end = start;
             end < FHtml.size() && !IsAsciiSpace(FHtml[end]) && FHtml[end] != '/' && FHtml[end] != '>'; ++end)
            name += AsciiLower(FHtml[end]);
        return name;
    }

    // Past the attributes and the '>' of a tag; npos when the page ends first.
    size_t SkipAttributes(size_t pos, bool& selfClosing) const {
        const size_t size = FHtml.size();
        while (pos < size) {
            const char c = FHtml[pos];
            if (c == '>')
                return pos + 1;
            if (c == '/') {
                selfClosing = pos + 1 < size && FHtml[pos + 1] == '>';
                ++pos;
                continue;
            }
            if (IsAsciiSpace(c)) {
                ++pos;
                continue;
            }
            size_t end = pos + 1; // the attribute's name
            while (end < size && !IsAsciiSpace(FHtml[end]) && FHtml[end] != '/' && FHtml[end] != '>' &&
                   FHtml[end] != '=')
                ++end;
            size_t value = end;
            while (value < size && IsAsciiSpace(FHtml[value]))
                ++value;
            if (value >= size || FHtml[value] != '=') {
                pos = end;
                continue;
            }
            ++value;
            while (value < size && IsAsciiSpace(FHtml[value]))
                ++value;
            if (value < size && (FHtml[value] == '"' || FHtml[value] == '\'')) {
                pos = After(FHtml.find(FHtml[value], value + 1), 1);
                continue;
            }
            while (value < size && !IsAsciiSpace(FHtml[value]) && FHtml[value] != '>')
                ++value;
            pos = value;
        }
        return std::string_view::npos;
    }

    // Past the text of an element whose content is not markup; pos itself for others.
    size_t SkipText(const std::string& name, size_t pos) const {
        if (name == "plaintext")
            return std::string_view::npos;
        if (name == "script")
            return SkipScript(pos);
        if (In(name, {"style", "xmp", "iframe", "noembed", "noframes", "textarea", "title"}))
            return PastEndTag(name, pos);
        return pos;
    }

    // True when name (any letter case, then a space, '/' or '>') starts at pos.
    [[nodiscard]] bool NameFollows(std::string_view name, size_t pos) const {
        if (pos + name.size() >= FHtml.size())
            return false;
        for (size_t i = 0; i < name.size(); ++i)
            if (AsciiLower(FHtml[pos + i]) != name[i])
                return false;
        const char after = FHtml[pos + name.size()];
        return IsAsciiSpace(after) || after == '/' || after == '>';
    }

    [[nodiscard]] bool EndTagAt(std::string_view name, size_t pos) const {
        return FHtml.substr(pos, 2) == "</" && NameFollows(name, pos + 2);
    }

    size_t PastEndTag(std::string_view name, size_t pos) const {
        for (;;) {
            pos = FHtml.find("</", pos);
            if (pos == std::string_view::npos)
                return pos;
            if (EndTagAt(name, pos)) {
                bool selfClosing = false;
                return SkipAttributes(pos + 2 + name.size(), selfClosing);
            }
            pos += 2;
        }
    }

    // A script ends at its end tag, except inside "<!--" where a "<script" is opened again.
    size_t SkipScript(size_t pos) const {
        enum { Data, Escaped, DoubleEscaped } state = Data;
        for (;;) {
            pos = FHtml.find_first_of("<-", pos);
            if (pos == std::string_view::npos)
                return pos;
            const std::string_view rest = FHtml.substr(pos);
            if (state == Data && rest.starts_with("<!--")) {
                state = Escaped;
                pos += 4;
            } else if (state != Data && rest.starts_with("-->")) {
                state = Data;
                pos += 3;
            } else if (state != DoubleEscaped && EndTagAt("script", pos)) {
                bool selfClosing = false;
                return SkipAttributes(pos + 8, selfClosing);
            } else if (state == DoubleEscaped && EndTagAt("script", pos)) {
                state = Escaped;
                pos += 8;
            } else if (state == Escaped && rest[0] == '<' && NameFollows("script", pos + 1)) {
                state = DoubleEscaped;
                pos += 7;
            } else {
                ++pos;
            }
        }
    }

    // True when the page now nests deeper than the limit.
    bool StartTag(const std::string& name, std::string_view attributes, bool selfClosing) {
        if (Foreign() && LeavesForeignContent(name))
            while (Foreign())
                Pop();
        for (int i = 0; i < 3 && !FOpen.empty() && Closes(name, FOpen.back().Name); ++i)
            Pop();
        const bool foreign = Foreign();
        if (!foreign && FTables == 0 && IsTablePart(name))
            return false; // ignored outside a table
        if (!foreign && (name == "a" || name == "nobr") && Listed(name))
            EndTag(name); // the open one is closed first
        if (!foreign && (!IsSpecial(name) ||
                         In(name, {"applet", "marquee", "object", "area", "br", "embed", "img", "input",
                                   "keygen", "wbr", "select", "xmp", "option", "optgroup", "math", "svg"})))
            if (Reconstruct())
                return true;
        if (IsVoid(name) && !foreign)
            return false;
        if (selfClosing && (foreign || name == "svg" || name == "math"))
            return false;
        if (In(name, {"script", "style", "xmp", "iframe", "noembed", "noframes", "textarea", "title",
                      "plaintext"}) &&
            !foreign)
            return false; // its text is skipped; it is closed by then
        TOpen open{name};
        open.ForeignInside = name == "svg" || name == "math" ||
                             (foreign && !In(name, {"foreignobject", "desc", "title", "mi", "mo", "mn", "ms",
                                                    "mtext", "annotation-xml"}));
        open.Marker = !foreign && IsMarker(name);
        if (open.Marker)
            FMarkers.push_back(FFormatting.size());
        if (!foreign && IsFormatting(name)) {
            // As the tree builder does, a fourth element alike since the last marker drops the first.
            std::string key = name + '\0' + std::string(attributes);
            const auto since = FFormatting.begin() + long(Since());
            const auto alike = [&key](const TFormatting& entry) { return entry.Key == key; };
            if (std::count_if(since, FFormatting.end(), alike) >= 3)
                FFormatting.erase(std::find_if(since, FFormatting.end(), alike));
            open.Entry = ++FLastEntry;
            FFormatting.push_back({std::move(key), open.Entry, true});
        }
        FTables += name == "table" ? 1 : 0;
        FOpen.push_back(std::move(open));
        return FOpen.size() > kMaxDepth || FFormatting.size() > kMaxDepth;
    }

    void EndTag(const std::string& name) {
        if (name == "br" || (FTables == 0 && IsTablePart(name)))
            return;
        if (IsFormatting(name))
            for (size_t i = FFormatting.size(); i-- > Since();)
                if (NameOf(FFormatting[i]) == name) {
                    FFormatting.erase(FFormatting.begin() + long(i));
                    break;
                }
        // The nearest open element of that name, within a few and in scope. A formatting
        // element with a special one above it is restructured rather than closed: it stays.
        const bool closesAbove = ClosesWhatIsAbove(name) || name == "p" || Foreign();
        const auto isBoundary = [&name](const std::string& open) {
            if (open == "html" || open == "template")
                return true;
            if (In(name, {"table", "tbody", "thead", "tfoot", "tr", "td", "th", "caption", "colgroup"}))
                return open == "table" && name != "table";
            return IsScopeBoundary(open) || (name == "p" && open == "button");
        };
        constexpr size_t kSearched = 64;
        for (size_t i = FOpen.size(), seen = 0; i-- > 0 && seen < kSearched; ++seen) {
            const std::string& open = FOpen[i].Name;
            if (open == name) {
                while (FOpen.size() > i)
                    Pop();
                return;
            }
            if (isBoundary(open) || (!closesAbove && IsSpecial(open)))
                return;
        }
    }

    // Text and most start tags open again the formatting elements closed at the end of the
    // list (each time as new elements, inside the current one). True when that nests too deep.
    bool Reconstruct() {
        if (Foreign())
            return false;
        size_t first = FFormatting.size();
        while (first > Since() && !FFormatting[first - 1].Open)
            --first;
        for (size_t i = first; i < FFormatting.size(); ++i) {
            FFormatting[i].Open = true;
            FOpen.push_back({std::string(NameOf(FFormatting[i]))});
            FOpen.back().Entry = FFormatting[i].Id;
        }
        return FOpen.size() > kMaxDepth;
    }

    void Pop() {
        const TOpen& open = FOpen.back();
        if (open.Marker) {
            FFormatting.resize(std::min(FFormatting.size(), FMarkers.back()));
            FMarkers.pop_back();
        }
        FTables -= open.Name == "table" ? 1 : 0;
        if (open.Entry != 0)
            for (size_t i = FFormatting.size(); i-- > 0;)
                if (FFormatting[i].Id == open.Entry) {
                    FFormatting[i].Open = false;
                    break;
                }
        FOpen.pop_back();
    }

    struct TFormatting {
        std::string Key; // the name, '\0' and the attributes as written
        uint64_t Id = 0;
        bool Open = false; // its element is open
    };

    static std::string_view NameOf(const TFormatting& entry) {
        return std::string_view(entry.Key).substr(0, entry.Key.find('\0'));
    }

    [[nodiscard]] bool Listed(std::string_view name) const {
        for (size_t i = FFormatting.size(); i-- > Since();)
            if (NameOf(FFormatting[i]) == name)
                return true;
        return false;
    }

    // Where the formatting elements after the last open marker begin.
    [[nodiscard]] size_t Since() const {
        return FMarkers.empty() ? 0 : std::min(FMarkers.back(), FFormatting.size());
    }

    std::string_view FHtml;
    const std::atomic<bool>* FCancelled;
    std::vector<TOpen> FOpen;
    std::vector<TFormatting> FFormatting; // the active formatting elements
    std::vector<size_t> FMarkers;         // the list's length at each open marker
    uint64_t FLastEntry = 0;
    size_t FTables = 0; // open table elements
};

// The parser's memory, released at once: its own release of the tree calls itself once for
// each level, and a deep page would overflow the stack.
class TParserMemory {
public:
    TParserMemory() = default;
    ~TParserMemory() {
        for (THeader* block = FBlocks.Next; block != &FBlocks;) {
            THeader* next = block->Next;
            std::free(block);
            block = next;
        }
    }
    TParserMemory(const TParserMemory&) = delete;
    TParserMemory& operator=(const TParserMemory&) = delete;

    static void* Allocate(void* memory, size_t size) {
        auto* block = static_cast<THeader*>(std::malloc(sizeof(THeader) + size));
        if (!block)
            std::abort(); // the parser cannot take a failure, and the page is bounded
        auto& list = static_cast<TParserMemory*>(memory)->FBlocks;
        block->Prev = &list;
        block->Next = list.Next;
        list.Next->Prev = block;
        list.Next = block;
        return block + 1;
    }

    static void Release(void*, void* pointer) {
        if (!pointer)
            return;
        THeader* block = static_cast<THeader*>(pointer) - 1;
        block->Prev->Next = block->Next;
        block->Next->Prev = block->Prev;
        std::free(block);
    }

private:
    struct alignas(std::max_align_t) THeader {
        THeader* Prev;
        THeader* Next;
    };
    THeader FBlocks{&FBlocks, &FBlocks};
};

struct TReference {
    std::string Text;
    int Line;
};

struct TPageReferences {
    std::vector<TReference> References; // in the page's order
    std::optional<std::string> Base;    // the first base element's href
    std::string Error;                  // why they were not all found; "" when they were
};

class TParsedPage {
public:
    explicit TParsedPage(const std::string& html) {
        GumboOptions options = kGumboDefaultOptions;
        options.max_errors = 0; // the parse errors are not wanted, only the tree
        options.allocator = &TParserMemory::Allocate;
        options.deallocator = &TParserMemory::Release;
        options.userdata = &FMemory;
        FOutput = gumbo_parse_with_options(&options, html.data(), html.size());
    }

    [[nodiscard]] TPageReferences References(const std::atomic<bool>* cancelled) const {
        TPageReferences found;
        std::vector<std::pair<const GumboNode*, size_t>> pending{{FOutput->root, 1}};
        for (size_t visited = 1; !pending.empty(); ++visited) {
            const auto [node, depth] = pending.back();
            pending.pop_back();
            if (visited % kCancelStep == 0 && cancelled && *cancelled) {
                found.Error = kCancelled;
                return found;
            }
            if (node->type != GUMBO_NODE_ELEMENT && node->type != GUMBO_NODE_TEMPLATE)
                continue;
            if (depth > kMaxDepth) {
                found.Error = kTooDeep;
                return found;
            }
            const GumboElement& element = node->v.element;
            AddReferences(element, found);
            for (unsigned i = element.children.length; i-- > 0;) // the first child is taken next
                pending.emplace_back(static_cast<const GumboNode*>(element.children.data[i]), depth + 1);
        }
        return found;
    }

private:
    static void AddReferences(const GumboElement& element, TPageReferences& found) {
        for (unsigned i = 0; i < element.attributes.length; ++i) {
            const auto* attribute = static_cast<const GumboAttribute*>(element.attributes.data[i]);
            const std::string_view name = attribute->name;
            const int line = int(attribute->value_start.line);
            if (element.tag == GUMBO_TAG_BASE && name == "href" && !found.Base)
                found.Base = attribute->value;
            if (!NamesResource(element.tag, name))
                continue;
            if (name == "srcset") {
                for (auto& [url, breaks] : SrcsetUrls(attribute->value))
                    found.References.push_back({std::move(url), line + breaks});
            } else {
                found.References.push_back({attribute->value, line});
            }
        }
    }

    TParserMemory FMemory; // declared first: released last, with everything the parser made
    GumboOutput* FOutput;
};

} // namespace

std::string BrokenLinkLogLine(const TBrokenLink& link) {
    std::string line =
        link.Page + ", line " + std::to_string(link.Line) + std::string(kBrokenLink) + link.Reference;
    if (link.Outside)
        line += " leads out of the Destination Root";
    else if (!link.CaseMatch.empty())
        line += " names " + link.CaseMatch + " only in another letter case";
    return line;
}

std::string LinksNotCheckedLogLine(const std::string& page, const std::string& error) {
    return page + std::string(kNotChecked) + error;
}

bool IsParsedWithinBounds(std::string_view html) {
    return html.size() <= kMaxPageBytes && TNestingScan(html, nullptr).Run() == EScan::Fits;
}

bool IsLinkCheckLogLine(const std::string& line) {
    return line.find(kBrokenLink) != std::string::npos || line.find(kNotChecked) != std::string::npos;
}

TLinkChecker::TLinkChecker(const std::string& destRoot) {
    const fs::path root = FsPath(destRoot).lexically_normal();
    FRoot = CorePath(root);
    if (!FRoot.ends_with('/'))
        FRoot += '/';
    std::error_code error;
    for (fs::recursive_directory_iterator it(root, fs::directory_options::skip_permission_denied, error), end;
         !error && it != end; it.increment(error)) {
        std::string relative = CorePath(it->path().lexically_relative(root));
#ifdef _WIN32
        std::replace(relative.begin(), relative.end(), '\\', '/');
#endif
        std::error_code statusError;
        if (it->is_directory(statusError)) {
            FFolders.insert(std::move(relative));
        } else if (it->is_regular_file(statusError)) {
            FFolded.emplace(FoldCase(relative), relative);
            FFiles.insert(std::move(relative));
        }
    }
}

std::optional<std::string> TLinkChecker::RelativeToRoot(const std::string& path) const {
    std::string clean = CorePath(FsPath(path).lexically_normal());
#ifdef _WIN32
    std::replace(clean.begin(), clean.end(), '\\', '/');
#endif
    if (!clean.starts_with(FRoot))
        return std::nullopt;
    return clean.substr(FRoot.size());
}

bool TLinkChecker::IsPublished(const std::string& path) const {
    const std::optional<std::string> relative = RelativeToRoot(path);
    return relative && FFiles.contains(*relative);
}

bool TLinkChecker::Find(const std::string& target, bool folderForm, std::string& caseMatch) const {
    if (!folderForm && FFiles.contains(target))
        return true;
    const std::string prefix = target.empty() ? target : target + "/";
    if (folderForm || FFolders.contains(target))
        for (const char* index : kIndexPages)
            if (FFiles.contains(prefix + index))
                return true;
    std::vector<std::string> candidates;
    if (!folderForm)
        candidates.push_back(target);
    for (const char* index : kIndexPages)
        candidates.push_back(prefix + index);
    for (const std::string& candidate : candidates)
        if (const auto it = FFolded.find(FoldCase(candidate)); it != FFolded.end()) {
            caseMatch = it->second;
            return false;
        }
    return false;
}

TPageLinks TLinkChecker::CheckPage(const std::string& page, const std::atomic<bool>* cancelled) const {
    TPageLinks result;
    const std::optional<std::string> relative = RelativeToRoot(page);
    if (!relative) {
        result.Error = "not under the Destination Root";
        return result;
    }
    if (StampOf(page).Size > int64_t(kMaxPageBytes)) {
        result.Error = kTooLarge;
        return result;
    }
    std::string html;
    try {
        html = AsUtf8(ReadFileBytes(page, kMaxPageBytes));
    } catch (const EFileError& error) {
        result.Error = error.what();
        return result;
    }
    if (const EScan scan = TNestingScan(html, cancelled).Run(); scan != EScan::Fits) {
        result.Error = scan == EScan::TooDeep ? kTooDeep : kCancelled;
        return result;
    }
    if (cancelled && *cancelled) {
        result.Error = kCancelled;
        return result;
    }
    TPageReferences found = TParsedPage(html).References(cancelled);
    if (!found.Error.empty()) {
        result.Error = std::move(found.Error);
        return result;
    }

    std::vector<std::string> folder = FolderOf(*relative);
    if (found.Base) {
        const TResolved base = Resolve(*found.Base, folder);
        if (base.Kind == TResolved::NotLocal || base.Kind == TResolved::Outside)
            return result; // the page's references lead to another site
        if (base.Kind == TResolved::Local) {
            folder = base.Names;
            if (!base.FolderForm && !folder.empty())
                folder.pop_back();
        }
    }
    for (size_t i = 0; i < found.References.size(); ++i) {
        if ((i + 1) % kCancelStep == 0 && cancelled && *cancelled) {
            result.Broken.clear();
            result.Error = kCancelled;
            return result;
        }
        const TReference& reference = found.References[i];
        const TResolved target = Resolve(reference.Text, folder);
        if (target.Kind == TResolved::NotLocal || target.Kind == TResolved::Self)
            continue;
        TBrokenLink broken{page, reference.Line, reference.Text, {}, target.Kind == TResolved::Outside};
        if (broken.Outside || !Find(Joined(target.Names), target.FolderForm, broken.CaseMatch))
            result.Broken.push_back(std::move(broken));
    }
    return result;
}

std::vector<TPageLinks> TLinkChecker::CheckPages(const std::vector<std::string>& pages,
                                                 const std::atomic<bool>& cancelled) const {
    std::vector<TPageLinks> results(pages.size());
    const size_t step = pages.size() > 1 && std::thread::hardware_concurrency() > 1 ? 2 : 1;
    // Each thread takes every step-th page: results land in their own slots, in order.
    const auto checkEvery = [&](size_t first) {
        for (size_t i = first; i < pages.size() && !cancelled; i += step) {
            try {
                results[i] = CheckPage(pages[i], &cancelled);
            } catch (const std::exception& error) { // no memory left for a huge page
                results[i].Error = error.what();
            }
        }
    };
    std::jthread second;
    if (step == 2)
        second = std::jthread(checkEvery, size_t(1));
    checkEvery(0);
    if (second.joinable())
        second.join(); // before results are handed back
    return results;
}
