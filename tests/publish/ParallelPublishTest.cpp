#include "PublisherFixture.h"

#include <filesystem>
#include <map>

namespace {

namespace fs = std::filesystem;

// Every file under a folder, by its path inside it, with its bytes.
std::map<std::string, std::string> Tree(const std::string& folder) {
    std::map<std::string, std::string> files;
    for (const auto& item : fs::recursive_directory_iterator(folder))
        if (item.is_regular_file() && item.path().filename() != ".quorvel-manifest")
            files[fs::relative(item.path(), folder).string()] = ReadBytes(item.path().string());
    return files;
}

// The log with the output folder's name made alike and the two lines that hold the time cut.
TLines Comparable(TLines log, const std::string& out) {
    for (std::string& line : log) {
        if (line.starts_with("Publishing begins @ ") || line.starts_with("Publishing ends @ "))
            line.resize(line.find('@'));
        for (size_t at = line.find(out); at != std::string::npos; at = line.find(out, at))
            line.replace(at, out.size(), "OUT/");
    }
    return log;
}

using ParallelPublishTest = PublisherFixture;

// Pages made ahead on other threads: the same files, and the same log, warnings and progress
// in the same order, as when the run makes each page itself. Many more pages than the threads
// may work ahead, with failures, a missing entry, copies and warnings among them.
TEST_F(ParallelPublishTest, OutputsAndLogEqualThoseOfASequentialRun) {
    TLines files;
    for (int i = 0; i < 300; ++i) {
        const std::string folder = "src/d" + std::to_string(i % 7) + "/";
        if (i % 150 == 3)
            files.push_back(Dir.Write("src/blocked/page" + std::to_string(i) + ".html", "#PROJNAME#"));
        else if (i % 10 == 5)
            files.push_back(
                Dir.Write(folder + "image" + std::to_string(i) + ".png", std::string(3000, char(i))));
        else if (i % 37 == 0)
            files.push_back(Src + "missing" + std::to_string(i) + ".html");
        else
            files.push_back(Dir.Write(folder + "page" + std::to_string(i) + ".html",
                                      "<p>" + std::to_string(i) + " #PROJNAME# #SIGN# #TYPO" +
                                          std::to_string(i % 3) + "#</p>\n" + std::string(i * 20, 'x')));
    }
    WriteProject(files, "[Options]\nSaveOnPublish=0\n");

    struct TRun {
        TLines Log, Warnings;
        std::vector<std::pair<int, int>> Progress;
        TPublishResult Result;
    };
    const auto run = [&](int threads, const std::string& out) {
        Log.clear();
        Warnings.clear();
        Progress.clear();
        PrepareThreads = threads;
        TRun r;
        r.Result = Publish(Src, out);
        r.Log = Comparable(Log, out);
        r.Warnings = Warnings;
        r.Progress = Progress;
        return r;
    };
    const std::string sequentialOut = Dir.Path("sequential") + "/";
    for (const std::string& out : {sequentialOut, Out}) // a file where a folder of outputs would go
        Dir.Write(out.substr(Dir.Path().size() + 1) + "blocked", "");
    const TRun sequential = run(0, sequentialOut);
    const TRun parallel = run(3, Out);

    EXPECT_EQ(parallel.Log, sequential.Log);
    EXPECT_EQ(parallel.Warnings, sequential.Warnings);
    EXPECT_EQ(parallel.Progress, sequential.Progress);
    EXPECT_EQ(parallel.Result.Created, sequential.Result.Created);
    EXPECT_EQ(parallel.Result.Failed, 2);
    EXPECT_EQ(Tree(Out), Tree(sequentialOut));
    EXPECT_EQ(Tree(Out).size(), size_t(parallel.Result.Created + parallel.Result.Copied) + 1);
    EXPECT_GT(parallel.Warnings.size(), 200u);
}

} // namespace
