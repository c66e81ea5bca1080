#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// Where tags come from: the project file (built-in token values and project tags) and the
// settings file (global tags), read through the INI store and kept while the file is unchanged.

namespace SettingsKeys {
inline constexpr char GlobalBrioTagsSection[] = "GlobalBrioTags"; // global tag names
inline constexpr char GlobalDefineSuffix[] = "_GlobalDefine";     // name + suffix: the tag's text
} // namespace SettingsKeys

/// The name of a global tag's text section: the tag name followed by "_GlobalDefine".
std::string GlobalDefineSection(const std::string& tagName);

/// A tag text: the entries of its list section, each followed by CR LF, the last one included.
std::string TagText(const std::vector<std::string>& entries);

/// The thirteen built-in project tokens in the order the token list offers them.
inline constexpr const char* BuiltInTokens[13] = {"#PROJNAME#",
                                                  "#PROJAUTHOR#",
                                                  "#PROJEMAIL#",
                                                  "#PROJDESC#",
                                                  "#PROJCREATED#",
                                                  "#PROJMODIFIED#",
                                                  "#PROJTAGLINE#",
                                                  "#PROJPUBLISHDATE#",
                                                  "#PROJPUBLISHTIME#",
                                                  "#PROJLASTPUBLISHEDTIME#",
                                                  "#PROJLASTPUBLISHEDDATE#",
                                                  "#PROJLASTPUBLISHEDBY#",
                                                  "#PROJPUBLISHEDCOUNT#"};

/// "#" + the name with its ASCII letters upper-cased + "#".
std::string Placeholder(const std::string& tagName);

struct TTagDefinition {
    std::string Name;
    std::string Text;
};

/// What tag substitution needs of a project file.
struct TProjectTagValues {
    std::string Name, Author, Email, Created, Modified, TagLine;
    std::string LastPublishedTime, LastPublishedDate, LastPublishedBy;
    int32_t LastPublishedCount = 0;
    std::string Description; // the Description section as a tag text
    std::vector<TTagDefinition> Tags;
};

using TGlobalTags = std::vector<TTagDefinition>;

/// The tag values of a project file and of a settings file. Each call returns what a fresh
/// read of the file gives: a parse is reused only while the file's size and times are
/// unchanged and its last change is old enough for the file system's clock to show the
/// next one, or when its bytes are equal to those parsed. A missing file reads as empty;
/// an unreadable one throws EFileError.
class TTagSourceCache {
public:
    static TTagSourceCache& Instance();

    std::shared_ptr<const TProjectTagValues> ProjectTags(const std::string& projectFile);
    std::shared_ptr<const TGlobalTags> GlobalTags(const std::string& configFile);

private:
    TTagSourceCache() = default;
};

/// The placeholders left in lines ('#', letters, digits or underscores, '#') that name no
/// built-in token, project tag or global tag; each once, in order of appearance.
std::vector<std::string> UnknownPlaceholders(const std::vector<std::string>& lines,
                                             const std::string& projectFile, const std::string& configFile);
