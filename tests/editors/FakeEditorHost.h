#pragma once

#include "editors/uEditorHost.h"
#include "project/core/uWorkspace.h"
#include "workbench/commands/uWindowCommandSet.h"

#include <QStringList>

/// The main window as the editor frames see it: a project, a profile, a log, and the
/// window's own command table with nothing connected to it.
class TFakeEditorHost : public TEditorHost {
public:
    mutable TProjectSession Project; // Project.Load(path) opens a project
    TProfileRecord ProfileRecord;
    QStringList LogLines;
    TWindowCommandSet Actions{nullptr};

    [[nodiscard]] TProjectSession& Session() const override { return Project; }
    [[nodiscard]] const TProfileRecord& Profile() const override { return ProfileRecord; }
    void AddLogLine(const QString& text) override { LogLines << text; }
    [[nodiscard]] const TWindowCommands& Commands() const override { return Actions; }
};
