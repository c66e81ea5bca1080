#pragma once

#include "editors/uEditorHost.h"
#include "project/core/uWorkspace.h"

#include <QAction>
#include <QMap>
#include <QStringList>

/// The main window as the editor frames see it: a project, a profile, a log, commands.
class TFakeEditorHost : public TEditorHost {
public:
    std::string Project;
    TProfileRecord ProfileRecord;
    QStringList LogLines;
    QMap<QString, QAction*> Commands;

    [[nodiscard]] std::string ProjectFile() const override { return Project; }
    [[nodiscard]] const TProfileRecord& Profile() const override { return ProfileRecord; }
    bool Log = true;
    [[nodiscard]] bool LogEnabled() const override { return Log; }
    void SetLogEnabled(bool enabled) override { Log = enabled; }
    void AddLogLine(const QString& text) override { LogLines << text; }
    [[nodiscard]] QAction* Command(const QString& name) const override { return Commands.value(name); }
};
