#pragma once

#include <QByteArray>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

/// What a completion list offers.
enum class TCompletionKind {
    None,
    ElementName,    // after "<"
    AttributeName,  // inside a start tag
    AttributeValue, // inside the value of an attribute with a fixed set of values
    EndTag,         // after "</": the innermost open element
    CssProperty,    // where a CSS declaration starts
    CssValue,       // the keywords of the property being written
    CssImportant,   // after "!" in a CSS value
    Placeholder,    // after "#": the token list
    Path,           // in href, src and url(...): file and folder names
};

/// How a document's text is read for completion.
enum class TCompletionLanguage {
    Html,  // a page: markup, with CSS in style elements and style attributes
    Css,   // a style sheet
    Plain, // any other text: placeholders only
};

/// The list offered at a caret: each entry replaces the text from Start to the caret.
struct TCompletion {
    TCompletionKind Kind = TCompletionKind::None;
    std::int64_t Start = 0;
    /// What is typed from Start to the caret.
    std::string Prefix;
    /// The entries that start with Prefix ignoring case, each once, sorted ignoring case.
    std::vector<std::string> Items;
};

/// The HTML and CSS names completion offers: the file made by scripts/make-completion-data.py.
class TCompletionData {
public:
    /// Reads the data; throws std::runtime_error when json is not such data.
    explicit TCompletionData(const QByteArray& json);
    /// The data compiled into the program.
    [[nodiscard]] static const TCompletionData& BuiltIn();

    [[nodiscard]] std::vector<std::string> Elements() const;
    /// The global attributes and those of element.
    [[nodiscard]] std::vector<std::string> Attributes(std::string_view element) const;
    /// The fixed values of an attribute of element; none when its value is free.
    [[nodiscard]] std::vector<std::string> AttributeValues(std::string_view element,
                                                           std::string_view attribute) const;
    /// True for an element that has no end tag (br, img, input, ...), in any letter case.
    [[nodiscard]] bool IsVoid(std::string_view element) const;
    [[nodiscard]] std::vector<std::string> CssProperties() const;
    /// The keywords a value of property may hold.
    [[nodiscard]] std::vector<std::string> CssValues(std::string_view property) const;

private:
    using TValues = std::map<std::string, std::vector<std::string>, std::less<>>;
    std::map<std::string, TValues, std::less<>> FElements;
    TValues FGlobal;
    std::vector<std::string> FVoid;
    TValues FCss;
};

/// Where the placeholders and the paths offered come from.
struct TCompletionSources {
    /// The token list ("#NAME#"): built-in, project and global tags.
    std::function<std::vector<std::string>()> Placeholders;
    /// The document's folder; empty for an untitled document.
    std::string PageFolder;
    /// The open project's Source Root; empty without a project.
    std::string SourceRoot;
};

/// The most entries a folder's listing reads.
inline constexpr int MaxListedEntries = 2000;

/// The list for a caret at byte position caret of text (UTF-8).
[[nodiscard]] TCompletion CompletionAt(std::string_view text, std::int64_t caret,
                                       TCompletionLanguage language, const TCompletionSources& sources,
                                       const TCompletionData& data = TCompletionData::BuiltIn());

/// The end tag to put after the caret when the character before it is the ">" that closes a
/// start tag of a page ("</name>", the name as written); none for a void element, a tag closed
/// with "/>", an end tag or a ">" anywhere else.
[[nodiscard]] std::optional<std::string> EndTagFor(std::string_view text, std::int64_t caret,
                                                   const TCompletionData& data = TCompletionData::BuiltIn());

/// The names in the folder that typed (a path as written in a page, up to its last "/") names:
/// relative to the page's folder, or to the Source Root when it starts with "/". Folders end in
/// "/". Only a folder inside the page's folder or the Source Root is listed, never through a
/// link; links, hidden names and anything but files and folders are left out, and at most
/// MaxListedEntries entries are read.
[[nodiscard]] std::vector<std::string> PathEntries(std::string_view typed, const TCompletionSources& sources);
