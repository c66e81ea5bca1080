#pragma once

#include <functional>
#include <string>
#include <vector>

class TSpeller;

/// What to check on each page of a project.
struct TPageCheckSettings {
    std::string ProjectFile;                    // full path
    std::vector<std::string> Files;             // the project's files, as stored
    std::string SourceRoot;                     // pages are named relative to it
    bool Validate = false;                      // HTML Tidy's errors and warnings
    bool Spelling = false;                      // misspelt words
    TSpeller* Speller = nullptr;                // needed for Spelling
    std::vector<std::string> FallbackLanguages; // for pages without lang: the project's, the user's
};

struct TPageCheckCounts {
    int Pages = 0;
    int Errors = 0;
    int Warnings = 0;
    int Misspelt = 0;
    int Unreadable = 0; // pages that could not be read
};

/// Checks each HTML page of the project's file list (its source, placeholders as they are) and
/// reports each finding as a line: "PAGE, line N, column M - Error: ..." or "- Warning: ...",
/// "PAGE, line N - Misspelt: WORD", and "PAGE - Not read: REASON"; then the closing counts.
/// cancelled, when given, is asked between pages. Throws EFileError when the project file cannot
/// be read.
TPageCheckCounts CheckProjectPages(const TPageCheckSettings& settings,
                                   const std::function<void(const std::string& line)>& report,
                                   const std::function<bool()>& cancelled = {});

/// The language of the user's locale ("en_US"), then en_US for a locale without a dictionary
/// ("C"): the languages of a page that names none, after the project's.
[[nodiscard]] std::vector<std::string> UserLanguages();
