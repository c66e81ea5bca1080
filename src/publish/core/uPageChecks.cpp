/*
 * Runs the per-page checks of a project's file list. Each existing HTML entry is read, then
 * validated and spell-checked when the settings ask for it, and every finding is passed to report
 * as one line. Pages are named by stripping the source root, and the counts gathered across the
 * loop feed the closing summary lines.
 */
#include "publish/core/uPageChecks.h"

#include "project/core/uFileKinds.h"
#include "publish/core/uPageValidation.h"
#include "publish/core/uSpelling.h"
#include "storage/uFileIO.h"

#include <QLocale>

namespace {

// Pages larger than this are not read (the editor opens no larger page either).
constexpr size_t kMaxPageBytes = 64u << 20;

// Strips root only when entry extends past it. With root "/site/", "/site/a.html" gives "a.html",
// while "/site/" itself or an entry elsewhere stays whole.
std::string PageName(const std::string& entry, const std::string& sourceRoot) {
    if (!sourceRoot.empty() && entry.size() > sourceRoot.size() && entry.starts_with(sourceRoot))
        return entry.substr(sourceRoot.size());
    return entry;
}

std::string Counted(int count, const char* singular, const char* plural) {
    return std::to_string(count) + ' ' + (count == 1 ? singular : plural);
}

} // namespace

TPageCheckCounts CheckProjectPages(const TPageCheckSettings& settings,
                                   const std::function<void(const std::string& line)>& report,
                                   const std::function<bool()>& cancelled) {
    // A trailing '/' keeps the stripped names from starting with one.
    std::string root = settings.SourceRoot;
    if (!root.empty() && root.back() != '/')
        root += '/';
    TPageCheckCounts counts;
    for (const std::string& entry : settings.Files) {
        if (cancelled && cancelled())
            break;
        // Skipped entries are not counted as pages.
        if (entry.empty() || FileKindOf(entry).Kind != EFileKind::Html || !IsExistingFile(entry))
            continue;
        const std::string page = PageName(entry, root);
        // Counted before the read, so unreadable pages are part of Pages and of the summary.
        ++counts.Pages;
        std::string text;
        try {
            text = ReadFileBytes(entry, kMaxPageBytes);
        } catch (const EFileError& error) {
            ++counts.Unreadable;
            report(page + " - Not read: " + error.what());
            continue;
        }
        if (settings.Validate)
            for (const TPageProblem& problem : ValidatePage(text)) {
                ++(problem.Level == TProblemLevel::Error ? counts.Errors : counts.Warnings);
                report(ProblemLine(page, problem));
            }
        if (settings.Spelling && settings.Speller)
            for (const TPageWord& word : settings.Speller->Misspelt(text, settings.FallbackLanguages)) {
                ++counts.Misspelt;
                report(page + ", line " + std::to_string(word.Line) + " - Misspelt: " + word.Word);
            }
    }
    // The summaries are reported after a cancel too, with the counts so far. For example, one page
    // gives "Validated 1 page: 0 errors, 2 warnings".
    const std::string pages = Counted(counts.Pages, "page", "pages");
    if (settings.Validate)
        report("Validated " + pages + ": " + Counted(counts.Errors, "error", "errors") + ", " +
               Counted(counts.Warnings, "warning", "warnings"));
    if (settings.Spelling)
        report("Checked the spelling of " + pages + ": " +
               Counted(counts.Misspelt, "misspelt word", "misspelt words"));
    return counts;
}

std::vector<std::string> UserLanguages() {
    return {QLocale::system().name().toStdString(), "en_US"};
}
