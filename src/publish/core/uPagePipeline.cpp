/*
 * Prepares pages ahead of a publishing run. Worker threads claim list entries in order, turn each
 * into a TPreparedPage and park it in a map keyed by index, while the run calls Take with rising
 * indices. Take advances the run's position, which lets workers claim up to Window entries beyond
 * it, then waits for its page. One mutex and one condition variable guard the claim counter, the
 * position and the map.
 */
#include "publish/core/uPagePipeline.h"

#include "project/core/uFileKinds.h"
#include "publish/core/uTextLines.h"
#include "storage/uFileIO.h"
#include "storage/uSysHelpers.h"

#include <new>

// Any exception from the stamp or the read is kept in ReadFailure, and the page is returned
// without Output.
TPreparedPage PreparePage(TTagContext& tags, const std::string& entry, bool replaceTags) {
    TPreparedPage page;
    try {
        page.Source = StampOf(entry);
        if (!page.Source.Exists) // a FIFO would never end the read, a device never end the text
            throw EFileError(entry + ": Not a regular file");
        page.SourceBytes = ReadFileBytes(entry);
    } catch (...) {
        page.ReadFailure = std::current_exception();
        return page;
    }
    // The text as its lines joined with CR LF, which the passes keep it.
    page.Output = CrLfText(page.SourceBytes);
    if (replaceTags) {
        // A text with a '#' may be changed by a tag defined later, or by another order of the tags.
        if (page.Output.find('#') != std::string::npos)
            page.Use.Placeholders.insert(TaggedTextMark);
        try {
            tags.SubstituteTagsInText(page.Output, &page.Use);
        } catch (const ETagExpansionError& error) {
            page.TagError = error.what();
            return page;
        } catch (const std::bad_alloc&) {
            page.TagError = "out of memory";
            return page;
        }
        page.Unknown = tags.UnknownPlaceholdersInText(page.Output);
        // One left unknown today changes the page when it is defined.
        for (const std::string& placeholder : page.Unknown)
            page.Use.Placeholders.insert(AsciiUpperCase(placeholder));
    }
    return page;
}

// Workers start at once. entries is held by reference, so the list must outlive the pipeline.
TPagePipeline::TPagePipeline(const std::vector<std::string>& entries, const std::string& projectFile,
                             const std::string& configFile, bool replaceTags, int threads)
    : FEntries(entries), FReplaceTags(replaceTags) {
    for (int i = 0; i < threads; ++i)
        FThreads.emplace_back([this, projectFile, configFile] { Work(projectFile, configFile); });
}

TPagePipeline::~TPagePipeline() {
    {
        const std::lock_guard lock(FLock);
        // Set under the lock so no worker misses it between its check and its wait.
        FStopping = true;
    }
    FChanged.notify_all();
    for (std::thread& thread : FThreads)
        thread.join();
}

void TPagePipeline::Work(const std::string& projectFile, const std::string& configFile) {
    TTagContext tags(projectFile, configFile);
    tags.FreezeSources();
    for (;;) {
        size_t index = 0;
        {
            std::unique_lock lock(FLock);
            // A thread claims only within Window of the run's position: with FTaken 10 it may
            // claim up to index 73.
            FChanged.wait(
                lock, [this] { return FStopping || FNext >= FEntries.size() || FNext < FTaken + Window; });
            if (FStopping || FNext >= FEntries.size())
                return;
            index = FNext++;
        }
        const std::string& entry = FEntries[index];
        // A skipped entry gets no prepared page, so Take must not be asked for it: it would wait
        // forever.
        if (!IsTextFileKind(FileKindOf(entry).Kind))
            continue;
        TPreparedPage page = PreparePage(tags, entry, FReplaceTags);
        {
            const std::lock_guard lock(FLock);
            FReady.emplace(index, std::move(page));
        }
        FChanged.notify_all();
    }
}

TPreparedPage TPagePipeline::Take(size_t index) {
    std::unique_lock lock(FLock);
    FTaken = index;
    // Drops the pages before index, then wakes the workers, since the raised position opens the
    // window further.
    FReady.erase(FReady.begin(), FReady.lower_bound(index));
    FChanged.notify_all();
    FChanged.wait(lock, [&] { return FReady.contains(index); });
    TPreparedPage page = std::move(FReady.at(index));
    FReady.erase(index);
    return page;
}
