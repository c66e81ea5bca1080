#pragma once

#include "project/core/uProjectSession.h"

#include <QString>
#include <string>

class QAction;
struct TProfileRecord;

/// What the editor frames need of the main window: the open project (its session), the
/// user's profile, and the log. The main window implements it; tests may fake it.
class TEditorHost {
public:
    virtual ~TEditorHost() = default;

    /// The open project: file, log switch, temporary files, file list, with change signals.
    [[nodiscard]] virtual TProjectSession& Session() const = 0;
    /// Full path of the open project file; empty while none is open.
    [[nodiscard]] std::string ProjectFile() const { return Session().ProjectFile(); }
    /// True while the project's log switch is on.
    [[nodiscard]] bool LogEnabled() const { return Session().LogEnabled(); }
    /// The per-user folders and files (settings file, templates, snippets, custom tags).
    [[nodiscard]] virtual const TProfileRecord& Profile() const = 0;
    /// Appends the date, the time, " - " and text to the log panel while LogEnabled.
    virtual void AddLogLine(const QString& text) = 0;
    /// Remembers a preview file written beside a document, to be deleted at the next project
    /// load, save or close if it is still as written.
    virtual void RegisterTempFile(const std::string& path) { Session().TempFiles().RegisterTempFile(path); }
    /// The window's command of that name ("actFileSave", "actFileClose", ...) for the frames'
    /// tool bars; nullptr while the window has no such command (its button is then left out).
    [[nodiscard]] virtual QAction* Command(const QString& name) const {
        Q_UNUSED(name);
        return nullptr;
    }
};
