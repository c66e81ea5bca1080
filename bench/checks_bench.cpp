// Validation (HTML Tidy) and spelling (Hunspell, en_US) of a 1 MB page: the work a job
// runner does for an editor after typing pauses.
// Run from a Release build: checks_bench [--benchmark_repetitions=N]
#include "publish/core/uPageValidation.h"
#include "publish/core/uSpelling.h"

#include <benchmark/benchmark.h>
#include <string>

namespace {

/// About 1 MB of page: paragraphs, lists, links, images, code, a misspelt word and an
/// unknown element now and then.
const std::string& Page() {
    static const std::string page = [] {
        std::string text = "<!DOCTYPE html>\n<html lang=\"en\"><head><title>Bench</title></head><body>\n";
        for (int i = 0; text.size() < 1'000'000; ++i) {
            text += "<h2>Section " + std::to_string(i) + "</h2>\n";
            text += "<p>The quick brown fox jumps over the lazy dog while the #SIGN# placeholder waits, and "
                    "a <a href=\"page" +
                    std::to_string(i) + ".html\" title=\"Another page\">link</a> leads on.</p>\n";
            text += "<ul><li>First item of the list</li><li>Second item with <em>emphasis</em></li></ul>\n";
            text += "<img src=\"images/photo.png\" alt=\"A photograph of the garden\">\n";
            text += "<pre><code>int main() { return 0; }</code></pre>\n";
            if (i % 50 == 0)
                text += "<p>An occasional mispelled word and <bogus>an unknown element</bogus>.</p>\n";
        }
        return text + "</body></html>\n";
    }();
    return page;
}

void BM_Validate(benchmark::State& state) {
    size_t found = 0;
    for (auto _ : state)
        found = ValidatePage(Page()).size();
    state.counters["findings"] = double(found);
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(Page().size()));
}

void BM_Spelling(benchmark::State& state) {
    TSpeller speller;
    (void)speller.Check("en_US", "warm"); // the dictionary loads once per program
    size_t found = 0;
    for (auto _ : state)
        found = speller.Misspelt(Page(), {"en_US"}).size();
    state.counters["misspelt"] = double(found);
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(Page().size()));
}

void BM_ValidateAndSpell(benchmark::State& state) {
    TSpeller speller;
    (void)speller.Check("en_US", "warm");
    for (auto _ : state) {
        benchmark::DoNotOptimize(ValidatePage(Page()));
        benchmark::DoNotOptimize(speller.Misspelt(Page(), {"en_US"}));
    }
}

} // namespace

BENCHMARK(BM_Validate)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Spelling)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ValidateAndSpell)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
