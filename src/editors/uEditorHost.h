#pragma once

#include "project/core/uProjectSession.h"

#include <QString>
#include <QtGlobal>
#include <string>

class QAction;
struct TProfileRecord;

/// The main window's command table: one QAction per command, each made with its texts, key
/// and handler by one command unit of the window (File, Project, Edit, Publish, Tools, Help).
/// Each name names one action; the frames put these very actions on their tool bars
/// wherever a button runs the window's command.
struct TWindowCommands {
    // actMain: File, Project, Help, Tools.
    QAction* actFileNew = nullptr;
    QAction* actFIleOpen = nullptr;
    QAction* actFileSave = nullptr;
    QAction* actFileSaveAs = nullptr;
    QAction* actFileExit = nullptr;
    QAction* actFileClose = nullptr;
    QAction* actProjNew = nullptr;
    QAction* actProjOpen = nullptr;
    QAction* actProjSave = nullptr;
    QAction* actProjClose = nullptr;
    QAction* actProjProp = nullptr;
    QAction* actProjNewSource = nullptr;
    QAction* actHelpContents = nullptr;
    QAction* actHelpAbout = nullptr;
    QAction* actFileSaveAsTemplate = nullptr;
    QAction* actFileSettings = nullptr; // reserved: hidden and without a handler
    QAction* actToolsBrioTags = nullptr;
    QAction* actFileSaveAll = nullptr;
    QAction* actFileCloseAll = nullptr;
    QAction* actProjNewScriptFile = nullptr;
    QAction* actProjAdd = nullptr;
    QAction* actProjDel = nullptr;
    QAction* actProjEdit = nullptr;
    QAction* actProjRemoveDuplicates = nullptr;
    QAction* actProjRemoveMissing = nullptr;
    QAction* actProjPublish = nullptr;
    QAction* actToolsClearLog = nullptr;
    // actNewActions: Edit.
    QAction* actEditCut = nullptr;
    QAction* actEditCopy = nullptr;
    QAction* actEditPaste = nullptr;
    QAction* actEditSaveAsSnip = nullptr;
    QAction* actEditFind = nullptr;
    QAction* actEditReplace = nullptr;
    QAction* actEditFindInProject = nullptr;
    QAction* actEditUndoReplaceInProject = nullptr;
    // The HTML editor's insertions.
    QAction* actInsertImage = nullptr;
    // The HTML editor's previews.
    QAction* actToolsLivePreview = nullptr;
    QAction* actToolsPreviewInBrowser = nullptr;
};

/// One entry of the command table, for the frames' lists of buttons.
using TWindowCommand = QAction* TWindowCommands::*;

/// What the editor frames need of the main window: the open project, the user's
/// profile, the log and the command table. The main window implements it; tests may fake it.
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
    /// Turns the project's log switch on or off (the properties dialog's "Log Publishing").
    void SetLogEnabled(bool enabled) { Session().SetLogEnabled(enabled); }
    /// Appends the date, the time, " - " and text to the log panel while LogEnabled.
    virtual void AddLogLine(const QString& text) = 0;
    /// Remembers a preview file written beside a document, to be deleted at the next project
    /// load, save or close if it is still as written.
    virtual void RegisterTempFile(const std::string& path) { Session().TempFiles().RegisterTempFile(path); }
    /// Rebuilds the template and snippet lists after a frame saved into a library.
    virtual void LibrariesChanged() {}
    /// The window's commands.
    [[nodiscard]] virtual const TWindowCommands& Commands() const = 0;

    /// One of the window's commands for a frame's tool bar. A command the window has not
    /// made is a programming error, stopped here in debug builds instead of a button
    /// silently left out.
    [[nodiscard]] QAction* Command(TWindowCommand command) const {
        QAction* action = Commands().*command;
        Q_ASSERT_X(action != nullptr, "TEditorHost::Command", "the window has not made this command");
        return action;
    }
};
