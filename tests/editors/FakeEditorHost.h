#pragma once

#include "editors/uEditorHost.h"
#include "project/core/uWorkspace.h"
#include "workbench/uMainActions.h"

#include <QStringList>

/// The main window as the editor frames see it: a project, a profile, a log, and the
/// window's own command table with nothing connected to it.
class TFakeEditorHost : public TEditorHost {
public:
    std::string Project;
    TProfileRecord ProfileRecord;
    QStringList LogLines;
    TMainActions Actions{nullptr};

    [[nodiscard]] std::string ProjectFile() const override { return Project; }
    [[nodiscard]] const TProfileRecord& Profile() const override { return ProfileRecord; }
    [[nodiscard]] bool LogEnabled() const override { return true; }
    void AddLogLine(const QString& text) override { LogLines << text; }
    [[nodiscard]] const TWindowCommands& Commands() const override { return Actions; }
};
