#pragma once

#include "editors/uEditorHost.h"
#include "project/core/uProjectSession.h"
#include "project/core/uWorkspace.h"
#include "workbench/commands/uWindowCommandSet.h"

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
