#pragma once

#include "publish/core/uTagSources.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <unordered_set>
#include <vector>

/// A built-in project token: its placeholder, where the token list offers it, and its value.
struct TBuiltInToken {
    const char* Placeholder;
    int ListPosition;
    std::string (*Value)(const TProjectTagValues& project, const TTagClock& clock);
};

/// The thirteen built-in project tokens in the order substitution applies them.
extern const TBuiltInToken BuiltInTokens[13];

/// A page whose text grew beyond its limit while its tags were replaced.
class ETagExpansionError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

/// How far the tags may grow a text of textBytes bytes: many times its size, and at least
/// enough for a short page that names a long tag.
[[nodiscard]] size_t TagExpansionLimit(size_t textBytes);

/// What one substitution took from the tags: the upper-cased placeholders whose values it
/// inserted (a tag's text counts, and so do the placeholders inside that text it replaced).
struct TTagUse {
    std::set<std::string> Placeholders;
};

/// The tags of one project and one settings file: the built-in tokens, the project tags and
/// the global tags. The files are read through a parse kept while they are unchanged; clock
/// gives the publish date and time and tells how old a file's last change is. One object
/// serves one thread.
class TTagContext {
public:
    /// An empty projectFile means no project is open: texts stay as they are.
    TTagContext(std::string projectFile, std::string configFile, TTagClock clock = {});
    /// The project tags and token values of project (an open project's settings) instead of
    /// its file's; a project naming no file means none is open.
    TTagContext(const TProjectSettings& project, std::string configFile, TTagClock clock = {});

    /// One pass over Lines: built-in tokens, project tags, global tags, then "##" to "#".
    /// Throws ETagExpansionError (Lines unchanged) when the text grows beyond maxTextBytes.
    /// With use, the placeholders it replaced are added to it.
    void ReplaceTags(std::vector<std::string>& Lines, size_t maxTextBytes = SIZE_MAX, TTagUse* use = nullptr);
    /// The three passes that publishing and the preview make, the text bounded by
    /// TagExpansionLimit of its size before the first.
    void SubstituteTags(std::vector<std::string>& Lines, TTagUse* use = nullptr);
    /// SubstituteTags over a text: the lines joined, each followed by CR LF, and so it stays.
    /// Throws ETagExpansionError as SubstituteTags does, the text then partly replaced.
    void SubstituteTagsInText(std::string& text, TTagUse* use = nullptr);
    /// What an upper-cased placeholder stands for now, by the order substitution applies:
    /// a built-in token, else the first project tag, else the first global tag of that
    /// name; nothing when it names none.
    [[nodiscard]] std::optional<std::string> PlaceholderValue(const std::string& placeholder);
    /// True for the built-in tokens whose text differs on every run: the time of publishing
    /// and the statistics of the last run.
    [[nodiscard]] static bool ChangesEveryRun(const std::string& placeholder);
    /// The placeholders offered for insertion, in order, duplicates kept.
    [[nodiscard]] std::vector<std::string> TokenList();
    /// The placeholders left in lines ('#', letters, digits or underscores, '#') that name no
    /// built-in token, project tag or global tag; each once, in order of appearance.
    [[nodiscard]] std::vector<std::string> UnknownPlaceholders(const std::vector<std::string>& lines);
    /// UnknownPlaceholders of the lines of a text.
    [[nodiscard]] std::vector<std::string> UnknownPlaceholdersInText(const std::string& text);
    /// From the next read of the project file and the settings file on, keeps their parse for
    /// the rest of this object's life: a publishing run sees the files as they were when it
    /// began, without asking the file system about them for every page.
    void FreezeSources();

private:
    [[nodiscard]] std::vector<std::string> TagPlaceholders();
    /// One pass over a text; true when it replaced a placeholder or reduced a "##".
    bool ReplaceInText(std::string& text, size_t maxTextBytes, TTagUse* use);
    [[nodiscard]] std::unordered_set<std::string> KnownPlaceholders();
    [[nodiscard]] std::shared_ptr<const TProjectTagValues> ProjectValues();
    static void AddUnknown(const std::string& line, const std::unordered_set<std::string>& known,
                           std::unordered_set<std::string>& reported, std::vector<std::string>& unknown);

    std::string FProjectFile;
    std::string FConfigFile;
    TTagClock FClock;
    TParsedFile<TProjectTagValues> FProject;
    std::shared_ptr<const TProjectTagValues> FGivenProject; // the settings given, when they were
    TParsedFile<TGlobalTags> FGlobal;
};
