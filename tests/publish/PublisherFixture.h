#pragma once

#include "SiteFolders.h"
#include "publish/core/uPublisher.h"

#include <chrono>
#include <functional>
#include <gtest/gtest.h>
#ifdef __linux__
#include <csignal>
#include <sys/resource.h>
#endif
#include <string>
#include <vector>

using TLines = std::vector<std::string>;

/// Runs work in a child process; true when it ended by itself within the time limit and work
/// returned true. A hang or a crash there fails the test that asks, instead of ending it.
[[nodiscard]] bool EndsWithin(std::chrono::seconds limit, const std::function<bool()>& work);

/// A source folder, an output folder, a project file listing files of the source folder
/// and a settings file with the global tag SIGN.
class PublisherFixture : public ::testing::Test, protected TSiteFolders {
protected:
    TLines Log, Warnings;
    std::vector<std::pair<int, int>> Progress;
    int Saves = 0;
    bool OnlyChanged = false; // the runs of Publish skip unchanged entries
    int PrepareThreads = -1;  // threads that make pages ahead in the runs of Publish

    /// Writes the project file: name "Demo", the extra sections given, and the file list.
    void WriteProject(const TLines& files, const std::string& sections = "") const;
    /// One run with the fixture's roots (or those given); records the log.
    TPublishResult Publish(bool dryRun = false);
    TPublishResult Publish(const std::string& source, const std::string& dest, bool dryRun = false);
    /// The log without its seven header lines.
    [[nodiscard]] TLines Body() const;
    /// The first count lines of Body().
    [[nodiscard]] TLines BodyStart(size_t count) const;
    [[nodiscard]] std::string ProjectValue(const std::string& section, const std::string& key) const;
};

#ifdef __linux__
// A file size limit makes every write beyond it fail, for root too.
class TFileSizeLimit {
public:
    explicit TFileSizeLimit(rlim_t bytes) {
        FOldHandler = std::signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &FOld);
        rlimit limit = FOld;
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~TFileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &FOld);
        std::signal(SIGXFSZ, FOldHandler);
    }
    TFileSizeLimit(const TFileSizeLimit&) = delete;
    TFileSizeLimit& operator=(const TFileSizeLimit&) = delete;

private:
    rlimit FOld{};
    void (*FOldHandler)(int) = nullptr;
};
#endif
