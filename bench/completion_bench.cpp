// Completion on a 1 MB page: how long the list takes to appear after the character that opens
// it, in an HTML editor frame (the key pressed to the list shown), and the context analysis alone
// for each kind of list. The caret sits at the end of the page, the worst place: the page is read
// from its start.
// Run from a Release build: completion_bench [--benchmark_repetitions=N]
#include "BenchHost.h"
#include "editors/core/uCompletion.h"
#include "editors/uCompletionFeature.h"
#include "editors/uEditorHost.h"
#include "editors/uFrameHTMLEditor.h"
#include "editors/uSourceEditor.h"
#include "platform/uScriptedPlatform.h"
#include "project/core/uWorkspace.h"

#include <QApplication>
#include <QTemporaryDir>
#include <QTest>
#include <benchmark/benchmark.h>
#include <string>

namespace {

constexpr size_t PageBytes = 1 << 20;

/// About 1 MB of markup: nested elements, attributes, a style attribute, comments, a script.
std::string MakePage() {
    const std::string block =
        "<div class=\"entry\" id=\"e\">\n"
        "  <h2 style=\"color: red; margin: 0 auto\">Heading</h2>\n"
        "  <p>Some <b>bold</b> and <a href=\"page.html\" target=\"_blank\">linked</a> text.</p>\n"
        "  <!-- a comment with <tags> -->\n"
        "  <img src=\"img/logo.png\" alt=\"logo\"><br>\n"
        "  <script>if (a < b) { c = '<p>'; }</script>\n"
        "</div>\n";
    std::string page = "<html><head><style>p { color: red }</style></head><body>\n";
    while (page.size() < PageBytes)
        page += block;
    return page;
}

// The context analysis alone, for the list the page's end + suffix opens.
void Analysis(benchmark::State& state, const char* suffix) {
    const std::string text = MakePage() + suffix;
    TCompletionSources sources;
    sources.Placeholders = [] { return std::vector<std::string>{"#PROJNAME#", "#PROJAUTHOR#"}; };
    for (auto _ : state) {
        TCompletion completion =
            CompletionAt(text, std::int64_t(text.size()), TCompletionLanguage::Html, sources);
        if (completion.Items.empty())
            state.SkipWithError("no list");
        benchmark::DoNotOptimize(completion);
    }
}
BENCHMARK_CAPTURE(Analysis, ElementNames, "<")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Analysis, AttributesOfInput, "<input ")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Analysis, ValuesOfType, "<input type=\"")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Analysis, EndTag, "<section><p>x</")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Analysis, CssValues, "<p style=\"display: ")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Analysis, Placeholders, "#")->Unit(benchmark::kMillisecond);

// The key that opens the list pressed in an HTML editor frame holding the page, to the list shown.
void KeyToList(benchmark::State& state, Qt::Key key, const char* typedFirst) {
    TBenchHost host;
    TScriptedPlatform scripted;
    TScopedPlatform scope(scripted);
    TframeHTMLEditor frame(host);
    frame.resize(800, 600);
    frame.show();
    frame.synEdit->LoadDocument(MakePage());
    frame.synEdit->SendScintilla(QsciScintillaBase::SCI_DOCUMENTEND);
    QTest::keyClicks(frame.synEdit, QString::fromLatin1(typedFirst));
    frame.synEdit->SendScintilla(QsciScintillaBase::SCI_AUTOCCANCEL);
    QApplication::processEvents();
    for (auto _ : state) {
        QTest::keyClick(frame.synEdit, key);
        if (!frame.synEdit->SendScintilla(QsciScintillaBase::SCI_AUTOCACTIVE))
            state.SkipWithError("no list");
        state.PauseTiming();
        frame.synEdit->SendScintilla(QsciScintillaBase::SCI_AUTOCCANCEL);
        frame.synEdit->SendScintilla(QsciScintillaBase::SCI_DELETEBACK);
        QApplication::processEvents();
        state.ResumeTiming();
    }
}
BENCHMARK_CAPTURE(KeyToList, LessThan, Qt::Key_Less, "")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(KeyToList, SpaceInInput, Qt::Key_Space, "<input")->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    return RunWindowBenchmarks(argc, argv);
}
