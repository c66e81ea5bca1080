#include "publish/core/uLinkChecker.h"

#include "storage/uFileIO.h"
#include "storage/uQtStrings.h"
#include "storage/uSysHelpers.h"

#include <QString>
#include <algorithm>
#include <cctype>
#include <gumbo.h>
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
        const int breaks = int(std::count(value.begin(), value.begin() + long(start), '\n'));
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

struct TReference {
    std::string Text;
    int Line;
};

struct TPageReferences {
    std::vector<TReference> References; // in the page's order
    std::optional<std::string> Base;    // the first base element's href
};

class TParsedPage {
public:
    explicit TParsedPage(const std::string& html) {
        GumboOptions options = kGumboDefaultOptions;
        options.max_errors = 0; // the parse errors are not wanted, only the tree
        FOutput = gumbo_parse_with_options(&options, html.data(), html.size());
        FOptions = options;
    }
    ~TParsedPage() { gumbo_destroy_output(&FOptions, FOutput); }
    TParsedPage(const TParsedPage&) = delete;
    TParsedPage& operator=(const TParsedPage&) = delete;

    [[nodiscard]] TPageReferences References() const {
        TPageReferences found;
        std::vector<const GumboNode*> pending{FOutput->root};
        while (!pending.empty()) {
            const GumboNode* node = pending.back();
            pending.pop_back();
            if (node->type != GUMBO_NODE_ELEMENT && node->type != GUMBO_NODE_TEMPLATE)
                continue;
            const GumboElement& element = node->v.element;
            AddReferences(element, found);
            for (unsigned i = element.children.length; i-- > 0;) // the first child is taken next
                pending.push_back(static_cast<const GumboNode*>(element.children.data[i]));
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

    GumboOptions FOptions;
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

TPageLinks TLinkChecker::CheckPage(const std::string& page) const {
    TPageLinks result;
    const std::optional<std::string> relative = RelativeToRoot(page);
    if (!relative) {
        result.Error = "not under the Destination Root";
        return result;
    }
    std::string html;
    try {
        html = AsUtf8(ReadFileBytes(page));
    } catch (const EFileError& error) {
        result.Error = error.what();
        return result;
    }
    const TPageReferences found = TParsedPage(html).References();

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
    for (const TReference& reference : found.References) {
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
                results[i] = CheckPage(pages[i]);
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
