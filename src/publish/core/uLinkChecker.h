#pragma once

#include <atomic>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

/// A local reference of a published page that names no published file.
struct TBrokenLink {
    std::string Page;      // the page as given to the checker
    int Line = 0;          // the line where the attribute's value starts, from 1
    std::string Reference; // as written (character references decoded)
    std::string CaseMatch; // the published file it names in another letter case; "" for none
    bool Outside = false;  // it leads out of the Destination Root
};

/// The broken links of one page, or why the page could not be checked.
struct TPageLinks {
    std::vector<TBrokenLink> Broken;
    std::string Error; // "" when the page was read and parsed
};

/// The log line of a broken link: "PAGE, line N - Broken link: REF" and the reason, if any.
[[nodiscard]] std::string BrokenLinkLogLine(const TBrokenLink& link);
/// The log line of a page whose links could not be checked: "PAGE - Links not checked: WHY".
[[nodiscard]] std::string LinksNotCheckedLogLine(const std::string& page, const std::string& error);
/// True for the log lines made by the two functions above.
[[nodiscard]] bool IsLinkCheckLogLine(const std::string& line);
/// True when the HTML parser's work on html would be bounded as for a page whose links are
/// checked: at most 8 MiB, elements nested at most 512 deep.
[[nodiscard]] bool IsParsedWithinBounds(std::string_view html);

/// The files of a published site, indexed once, and the check of its pages against them.
/// Pages are parsed as HTML (UTF-8, or Latin-1 when they are not valid UTF-8); the href of
/// a, area and link, the src of img, script, iframe, frame, embed, source, track, audio,
/// video and input, srcset, poster and object data are checked. References with a scheme or a
/// host, empty ones, fragments of the page itself and server code ("<?", "<%") are not.
/// Fragments and queries are dropped and %XX decoded; "/x" starts at the Destination Root;
/// a folder stands for its index.html or index.htm; a base element's local href is honoured.
class TLinkChecker {
public:
    /// Indexes every file and folder under destRoot (links to folders are not followed).
    explicit TLinkChecker(const std::string& destRoot);

    /// The broken links of one page under the Destination Root, in the page's order. A page
    /// larger than 8 MiB, or whose elements nest more than 512 deep, is not checked (Error says
    /// why); the work is linear in the page's size. When cancelled becomes true the check stops
    /// within the page, with the Error "cancelled".
    [[nodiscard]] TPageLinks CheckPage(const std::string& page,
                                       const std::atomic<bool>* cancelled = nullptr) const;
    /// CheckPage for each page, on two threads; the results in the pages' order. Pages not
    /// yet begun when cancelled becomes true are left unchecked (empty); those in progress
    /// stop with the Error "cancelled".
    [[nodiscard]] std::vector<TPageLinks> CheckPages(const std::vector<std::string>& pages,
                                                     const std::atomic<bool>& cancelled) const;
    /// True when path is a file of the index.
    [[nodiscard]] bool IsPublished(const std::string& path) const;

private:
    /// path relative to the Destination Root, with '/' between names; none when outside it.
    [[nodiscard]] std::optional<std::string> RelativeToRoot(const std::string& path) const;
    /// True when target (relative to the root) is a published file or a folder with an index
    /// page; otherwise caseMatch names the file it matches in another letter case, if any.
    [[nodiscard]] bool Find(const std::string& target, bool folderForm, std::string& caseMatch) const;

    std::string FRoot;                                    // "." and ".." resolved, ending in '/'
    std::unordered_set<std::string> FFiles;               // relative paths
    std::unordered_set<std::string> FFolders;             // relative paths
    std::unordered_map<std::string, std::string> FFolded; // case-folded relative path -> file
};
