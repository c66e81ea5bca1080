#pragma once

#include "editors/uEditorHost.h"
#include "project/core/uProjectSession.h"
#include "project/core/uWorkspace.h"
#include "workbench/commands/uWindowCommandSet.h"

#include <QApplication>
#include <benchmark/benchmark.h>

/// What an editor frame asks of the main window, without a window: a session (no project until
/// one is loaded), a profile and the window's commands, which do nothing here.
class TBenchHost final : public TEditorHost {
public:
    [[nodiscard]] TProjectSession& Session() const override { return Project; }
    [[nodiscard]] const TProfileRecord& Profile() const override { return ProfileRecord; }
    void AddLogLine(const QString&) override {}
    [[nodiscard]] const TWindowCommands& Commands() const override { return Actions; }

    mutable TProjectSession Project;
    TProfileRecord ProfileRecord;
    TWindowCommandSet Actions{nullptr};
};

/// main() of a benchmark that needs a QApplication (offscreen unless told otherwise).
inline int RunWindowBenchmarks(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
