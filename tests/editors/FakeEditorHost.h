#pragma once

#include "editors/uEditorHost.h"
#include "project/core/uWorkspace.h"

#include <QAction>
#include <QMap>
#include <QStringList>

/// The main window as the editor frames see it: a project, a profile, a log, commands.
class TFakeEditorHost : public TEditorHost {
public:
    mutable TProjectSession Project; // Project.Load(path) opens a project
    TProfileRecord ProfileRecord;
    QStringList LogLines;
    QMap<QString, QAction*> Commands;

    [[nodiscard]] TProjectSession& Session() const override { return Project; }
    [[nodiscard]] const TProfileRecord& Profile() const override { return ProfileRecord; }
    void AddLogLine(const QString& text) override { LogLines << text; }
    [[nodiscard]] QAction* Command(const QString& name) const override { return Commands.value(name); }
};
