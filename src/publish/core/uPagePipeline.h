#pragma once

#include "publish/core/uPublishManifest.h"
#include "publish/core/uTags.h"

#include <condition_variable>
#include <cstddef>
#include <exception>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

/// A page or script read and, when the project asks for it, with its tags replaced: what a
/// publishing run writes for it, or why it cannot.
struct TPreparedPage {
    TFileStamp Source; // taken before the read
    std::string SourceBytes;
    std::string Output;               // the text with CR LF line ends
    TTagUse Use;                      // with the placeholders left unknown
    std::vector<std::string> Unknown; // as found in the text, for the warning
    std::string TagError;             // why the tags could not be replaced; "" when they were
    std::exception_ptr ReadFailure;   // the source could not be read: the run stops there
};

/// The mark among the placeholders of a page that holds a '#': its output depends on the order
/// and the names of all tags, not only on the values of those it used. No placeholder is so short.
inline constexpr char TaggedTextMark[] = "#";

/// Reads entry and replaces its tags with tags (when replaceTags) in three passes.
[[nodiscard]] TPreparedPage PreparePage(TTagContext& tags, const std::string& entry, bool replaceTags);

/// Prepares the pages and scripts of a file list ahead of the run, on threads of their own,
/// each with a tag context of its own; the run takes them in list order. At most a window
/// of entries beyond the one taken is held, so memory stays bounded.
class TPagePipeline {
public:
    TPagePipeline(const std::vector<std::string>& entries, const std::string& projectFile,
                  const std::string& configFile, bool replaceTags, int threads);
    ~TPagePipeline();
    TPagePipeline(const TPagePipeline&) = delete;
    TPagePipeline& operator=(const TPagePipeline&) = delete;

    /// The prepared entry index (a page or script of the list); entries before it are dropped.
    [[nodiscard]] TPreparedPage Take(size_t index);

    /// How many entries the threads may work ahead of the run.
    static constexpr size_t Window = 64;

private:
    void Work(const std::string& projectFile, const std::string& configFile);

    const std::vector<std::string>& FEntries;
    bool FReplaceTags;
    std::mutex FLock;
    std::condition_variable FChanged;
    size_t FNext = 0;  // the next entry a thread claims
    size_t FTaken = 0; // the run's position
    bool FStopping = false;
    std::map<size_t, TPreparedPage> FReady;
    std::vector<std::thread> FThreads;
};
