// Runs the project search engine over every file under a folder, as Find in Project does
// with the scope "All files under the Source Root", for bench/search_bench.sh:
//
//   search_bench [--threads N] [--match-case] [--regex] FOLDER TEXT
//
// Prints the matches, the files with matches, the files searched and the binaries skipped.
#include "editors/core/uProjectSearch.h"

#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <string>

int main(int argc, char** argv) {
    TProjectSearchOptions options;
    int threads = 2;
    int arg = 1;
    for (; arg < argc && std::strncmp(argv[arg], "--", 2) == 0; ++arg) {
        if (std::strcmp(argv[arg], "--threads") == 0 && arg + 1 < argc)
            threads = std::stoi(argv[++arg]);
        else if (std::strcmp(argv[arg], "--match-case") == 0)
            options.MatchCase = true;
        else if (std::strcmp(argv[arg], "--regex") == 0)
            options.RegularExpression = true;
        else
            break;
    }
    if (argc - arg != 2) {
        std::fprintf(stderr, "usage: search_bench [--threads N] [--match-case] [--regex] FOLDER TEXT\n");
        return 2;
    }
    options.Text = QString::fromLocal8Bit(argv[arg + 1]);
    try {
        const TSearchPattern pattern(options);
        std::vector<TSearchSource> sources;
        for (std::string& path : FilesUnder(argv[arg]))
            sources.push_back({std::move(path), std::nullopt});
        const std::atomic<bool> cancel{false};
        const TSearchSummary summary = SearchSources(
            pattern, sources, cancel, [](std::vector<TFileMatches>&&, int) {}, threads);
        std::printf("%lld matches in %d files (%d searched, %d binaries skipped)\n",
                    static_cast<long long>(summary.Matches), summary.FilesMatched, summary.FilesSearched,
                    summary.Binaries);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "search_bench: %s\n", error.what());
        return 2;
    }
    return 0;
}
