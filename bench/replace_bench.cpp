// Replace All of a one-letter word that occurs 100,000 times in a 10 MB document:
// once in an HTML editor frame through its Replace dialog, once by GNU sed on the
// same file.
// Run from a Release build: replace_bench [--benchmark_repetitions=N]
#include "BenchHost.h"
#include "editors/uEditorHost.h"
#include "editors/uFindDialog.h"
#include "editors/uFindReplace.h"
#include "editors/uFrameHTMLEditor.h"
#include "editors/uSourceEditor.h"
#include "platform/uScriptedPlatform.h"
#include "project/core/uWorkspace.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cstdio>

namespace {

constexpr int Occurrences = 100'000;
constexpr int LineLength = 100; // bytes with the line end: 100,000 lines make 10 MB

/// 100,000 lines of 100 bytes, each ending in the word "q"; no other "q" in any case.
QByteArray MakeDocument() {
    static const char* const words[] = {"lorem",      "ipsum", "dolor",  "sit", "amet",    "consectetur",
                                        "adipiscing", "elit",  "sed",    "do",  "eiusmod", "tempor",
                                        "incididunt", "ut",    "labore", "et",  "dolore",  "magna",
                                        "alia",       "<p>",   "</p>",   "<b>", "</b>"};
    constexpr int wordCount = int(sizeof(words) / sizeof(words[0]));
    QByteArray document;
    document.reserve(qsizetype(Occurrences) * LineLength);
    for (int line = 0; line < Occurrences; ++line) {
        QByteArray text;
        for (int w = line % wordCount; text.size() < LineLength - 3; w = (w + 1) % wordCount)
            text += QByteArray(words[w]) + ' ';
        text.truncate(LineLength - 3);
        document += text + " q\n";
    }
    return document;
}

struct TFixture {
    QTemporaryDir Dir;
    QString Source = Dir.filePath("page.html");
    QString SedOutput = Dir.filePath("sed.html");
    QByteArray Document = MakeDocument();
    QByteArray Expected;
    QByteArray ExpectedSaved; // as the editor writes it: CR LF line ends

    TFixture() {
        QFile file(Source);
        if (!file.open(QIODevice::WriteOnly) || file.write(Document) != Document.size())
            qFatal("cannot write %s", qPrintable(Source));
        Expected = Document;
        Expected.replace(" q\n", " z\n");
        ExpectedSaved = Expected;
        ExpectedSaved.replace("\n", "\r\n");
    }
};

TFixture& Fixture() {
    static TFixture fixture;
    return fixture;
}

void BM_ReplaceAllInEditor(benchmark::State& state) {
    TScriptedPlatform platform;
    TScopedPlatform scope(platform);
    TBenchHost host;
    TframeHTMLEditor frame(host);
    frame.resize(800, 600);
    frame.show();
    for (auto _ : state) {
        frame.OpenFile(Fixture().Source);
        frame.actEditReplaceExecute();
        TFindDialog& dialog = *frame.FindReplace->dlgReplace();
        dialog.SetFindText("q");
        dialog.SetReplaceText("z");
        platform.MessageBoxes.clear();
        QApplication::processEvents();

        QElapsedTimer timer;
        timer.start();
        dialog.ReplaceAllButton()->click();
        state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);

        if (platform.MessageBoxes.size() != 1 ||
            platform.MessageBoxes[0].Text != QString::number(Occurrences) + "  replacements made." ||
            QByteArray::fromStdString(frame.synEdit->DocumentBytes()) != Fixture().ExpectedSaved)
            state.SkipWithError("Replace All gave a wrong result");
    }
    state.counters["replacements"] = Occurrences;
}

void BM_ReplaceAllWithSed(benchmark::State& state, const char* expression) {
    for (auto _ : state) {
        QFile::remove(Fixture().SedOutput);
        QProcess sed;
        sed.setStandardOutputFile(Fixture().SedOutput);
        QElapsedTimer timer;
        timer.start();
        sed.start("sed", {QString::fromLatin1(expression), Fixture().Source});
        const bool finished = sed.waitForFinished(-1);
        state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);

        QFile output(Fixture().SedOutput);
        if (!finished || sed.exitCode() != 0 || !output.open(QIODevice::ReadOnly) ||
            output.readAll() != Fixture().Expected)
            state.SkipWithError("sed failed or gave another result");
    }
    state.counters["replacements"] = Occurrences;
}

BENCHMARK(BM_ReplaceAllInEditor)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
// The editor ignores letter case and matches inside words: both expressions do the
// same here, the first the fast way, the second with sed's case-insensitive flag.
BENCHMARK_CAPTURE(BM_ReplaceAllWithSed, bracket, "s/[qQ]/z/g")
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);
BENCHMARK_CAPTURE(BM_ReplaceAllWithSed, ignore_case, "s/q/z/gI")
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

} // namespace

int main(int argc, char** argv) {
    return RunWindowBenchmarks(argc, argv);
}
