#pragma once

#include <QString>
#include <string>

class QAction;
struct TProfileRecord;

/// What the editor frames need of the main window: the open project, the user's
/// profile, and the log. The main window implements it; tests may fake it.
class TEditorHost {
public:
    virtual ~TEditorHost() = default;

    /// Full path of the open project file; empty while none is open.
    [[nodiscard]] virtual std::string ProjectFile() const = 0;
    /// The per-user folders and files (settings file, templates, snippets, custom tags).
    [[nodiscard]] virtual const TProfileRecord& Profile() const = 0;
    /// True while the project's log switch is on.
    [[nodiscard]] virtual bool LogEnabled() const = 0;
    /// Turns the project's log switch on or off (the properties dialog's "Log Publishing").
    virtual void SetLogEnabled(bool enabled) { Q_UNUSED(enabled); }
    /// Appends the date, the time, " - " and text to the log panel while LogEnabled.
    virtual void AddLogLine(const QString& text) = 0;
    /// Remembers a preview file written beside a document, for the window to delete later.
    virtual void RegisterTempFile(const std::string& path) { Q_UNUSED(path); }
    /// The window's command of that name ("actFileSave", "actFileClose", ...) for the frames'
    /// tool bars; nullptr while the window has no such command (its button is then left out).
    [[nodiscard]] virtual QAction* Command(const QString& name) const {
        Q_UNUSED(name);
        return nullptr;
    }
};
