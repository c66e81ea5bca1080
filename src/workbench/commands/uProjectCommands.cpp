/*
 * Makes the Project group's actions and their handlers. They work through the main window and its
 * session: the window loads and saves the project, the session's file list adds and removes files,
 * and new source or script files are made in a new editor tab, saved and then added. Before the
 * project is replaced, the window asks to save everything, and the command stops when that returns
 * false. Attached connects a double click on the tree to opening the selected file.
 */
#include "workbench/commands/uProjectCommands.h"

#include "platform/uPlatform.h"
#include "project/core/uProjectFile.h"
#include "project/uDLGProperties.h"
#include "project/uProjectTree.h"
#include "project/uWizNewProject.h"
#include "storage/uFileIO.h"
#include "storage/uQtStrings.h"
#include "workbench/uDocumentTabs.h"
#include "workbench/uFileDialogs.h"
#include "workbench/uMain.h"

#include <QFileInfo>

// Puts each path on its own line after the limit, with "\n\r" as the separator, so two paths A and
// B end the text with "added:\n\rA\n\rB".
QString TooLongForProjectMessage(const QStringList& paths) {
    return "These paths are too long for the project file (at most " + QString::number(MaxListPathBytes) +
           " bytes, on one line), so the files were not added:\n\r" + paths.join(QStringLiteral("\n\r"));
}

TProjectCommands::TProjectCommands(TWindowCommands& table, QObject* parent)
    : TCommandUnit("ProjectCommands", table, parent) {
    using T = TWindowCommands;
    Add(&T::actProjNew,
        {"actProjNew", "New Project", "Shift+Ctrl+N",
         "[SHIFT+CTRL+N] - Create's a new project file using a wizard.", "project-development-new-template"},
        &TProjectCommands::New);
    Add(&T::actProjOpen,
        {"actProjOpen", "Open", "Shift+Ctrl+O",
         "[SHIFT+CTRL+O] - Open's a previously created project from the computer", "project-open"},
        &TProjectCommands::Open);
    // Its own icon: the icon-only tool bar shows it beside Save All.
    Add(&T::actProjSave,
        {"actProjSave", "Save", "Shift+Ctrl+S", "[SHIFT+CTRL+S] - Saves the current project",
         "document-save-as-template"},
        &TProjectCommands::Save);
    Add(&T::actProjClose,
        {"actProjClose", "Close", "Shift+Ctrl+F4", "[SHIFT+CTRL+F4] - Closes currently open project",
         "project-development-close"},
        &TProjectCommands::Close);
    Add(&T::actProjProp,
        {"actProjProp", "Properties", "F11",
         "[F11] - Displays properties dialog where several options and settings can be set.",
         "document-properties"},
        &TProjectCommands::Properties);
    Add(&T::actProjNewSource,
        {"actProjNewSource", "New Source File", "Ctrl+F5", "[CTRL+F5] - Creates blank HTML File in new tab",
         "text-html"},
        &TProjectCommands::NewSource);
    Add(&T::actProjNewScriptFile,
        {"actProjNewScriptFile", "New Script File", "Shift+Ctrl+Alt+N",
         "[Shift+Ctrl+Alt+N] - Create's new blank script file in a new editing tab", "text-x-script"},
        &TProjectCommands::NewScriptFile);
    Add(&T::actProjAdd,
        {"actProjAdd", "Add", "Shift+Ctrl+A", "[SHIFT+CTRL+A] - Add file to project by selecting from disk",
         "list-add"},
        &TProjectCommands::AddFiles);
    Add(&T::actProjDel,
        {"actProjDel", "Delete", "Ctrl+Del",
         "[CTRL+DEL] - Delete currently selected file on the project tree", "list-remove"},
        &TProjectCommands::Delete);
    Add(&T::actProjEdit,
        {"actProjEdit", "Edit", "Shift+Ctrl+E",
         "[SHIFT+CTRL+E] - Edits the currently selected file on project tree", "document-edit"},
        &TProjectCommands::Edit);
    Add(&T::actProjRemoveDuplicates,
        {"actProjRemoveDuplicates", "Remove Duplicates", "Shift+F10",
         "[SHIFT+F10] - Remove duplicated files from project", "edit-copy"},
        &TProjectCommands::RemoveDuplicates);
    Add(&T::actProjRemoveMissing,
        {"actProjRemoveMissing", "Remove Missing", "Shift+Ctrl+F10",
         "[SHIFT+CTRL+F10] - Removes any files from the project if they aren't found on the disk",
         "edit-delete"},
        &TProjectCommands::RemoveMissing);
}

// The node is read from the tree's selection when the click comes, not from the index the signal
// carries, and the handler runs through the error boundary.
void TProjectCommands::Attached() {
    connect(&Bench().Tree, &QTreeView::doubleClicked, this,
            Guarded(this, &TProjectCommands::OpenSelectedFile));
}

// The order is saves first, then the wizard; the main page is shown and the project loaded only
// when the wizard is accepted, and the wizard gives the file name.
void TProjectCommands::New() {
    TfrmMain& window = Bench().Window;
    // A save that was asked for and did not happen keeps its text: loading would close it.
    if (!window.AskSaveAll())
        return;
    TfrmWizNewProject wizard(&window);
    if (wizard.exec() != QDialog::Accepted)
        return;
    window.ShowMainPage();
    window.LoadProject(wizard.FileName());
}

// The file dialog comes before the question about saving, so cancelling it asks nothing and leaves
// everything as it was.
void TProjectCommands::Open() {
    TfrmMain& window = Bench().Window;
    const QString path = Platform().OpenFileName(FileDialogOptions(
        QStringLiteral("Load project file"), QStringLiteral("Quorvel Projects (*.Quorvel)|*.Quorvel"),
        QStringLiteral(".BrioProj")));
    if (path.isEmpty())
        return;
    // A save that was asked for and did not happen keeps its text: the load would close it.
    if (!window.AskSaveAll())
        return;
    window.LoadProject(path.toStdString());
    window.ShowMainPage();
}

// Without a project file path this does nothing; there is no dialog to pick one.
void TProjectCommands::Save() {
    TfrmMain& window = Bench().Window;
    if (!window.Session().ProjectFile().empty())
        window.SaveProject(window.Session().ProjectFile());
}

void TProjectCommands::Close() {
    // The wizard follows the saves; a cancelled wizard leaves the open project open.
    if (Bench().Window.AskSaveAll())
        New();
}

// An empty result leaves the log setting as it was; a value sets logging on or off.
void TProjectCommands::Properties() {
    TfrmMain& window = Bench().Window;
    if (const std::optional<bool> logEnabled = ExecuteProjectProperties(window.Session(), {}, &window))
        window.Session().SetLogEnabled(*logEnabled);
}

// Without an open project (an empty project file path) no dialog is shown. Whatever the dialog
// returns, including no files, goes straight to the window.
void TProjectCommands::AddFiles() {
    TfrmMain& window = Bench().Window;
    if (window.Session().ProjectFile().empty())
        return;
    TFileDialogOptions options = FileDialogOptions(
        QStringLiteral("Add existing files to project"),
        QStringLiteral(
            "All Known Types|*.htm;*.html;*.xhtml;*.htm?;*.jpg;*.jpeg;*.png;*.gif;*.css;*.js;*.vbs;"
            "*.ico;*.xml;*.tip;*.cfg;*.config;*.settings;*.ini;*.set;*.vbscript;*.asp;*.php"));
    window.AddFilesToProject(Platform().OpenFileNames(options));
}

// The log line is written first, while the node still refers to the file; removing the row from
// the model can leave the index stale.
void TProjectCommands::Delete() {
    TfrmMain& window = Bench().Window;
    const QModelIndex node = Bench().Tree.SelectedFileNode();
    if (!node.isValid())
        return;
    window.AddLogLine(Q(window.Session().Files().FilePath(node)) +
                      QStringLiteral(" - Removed from project."));
    window.Session().Files().RemoveFile(node);
}

// An invalid index means no file node is selected, and then nothing is opened.
void TProjectCommands::OpenSelectedFile() {
    if (const QModelIndex node = Bench().Tree.SelectedFileNode(); node.isValid())
        Bench().Window.OpenDocument(Q(Bench().Window.Session().Files().FilePath(node)));
}

// The project is marked modified even when nothing was selected and no file was opened.
void TProjectCommands::Edit() {
    OpenSelectedFile();
    Bench().Window.Session().SetModified(true);
}

void TProjectCommands::RemoveDuplicates() {
    Bench().Window.Session().Files().RemoveDuplicates(); // a removal marks the project modified
}

void TProjectCommands::RemoveMissing() {
    Bench().Window.Session().Files().RemoveMissing();
}

// Steps, in order: the save dialog, the length check before any tab or file exists, a new tab
// titled with the file name alone ("C:/site/a.html" gives "a.html"), the template text when that
// path is a file, and the save. The file is added to the project only after the save succeeds. A
// failed save returns "" and leaves the new tab open, unsaved and not added.
QString TProjectCommands::NewProjectFile(TDocumentKind kind, const QString& filter, const QString& defaultExt,
                                         const QString& blankTemplate) {
    const QString path = Platform().SaveFileName(FileDialogOptions(QString(), filter, defaultExt));
    if (path.isEmpty())
        return {};
    if (!FitsProjectFileLine(path.toStdString())) {
        Platform().ShowMessage(TooLongForProjectMessage({path})); // before anything is written
        return {};
    }
    // The returned frame is used without a null check, so NewFrameTab must always give one.
    TDocumentFrame* frame = Bench().Tabs.NewFrameTab(kind, QFileInfo(path).fileName());
    if (QFileInfo(blankTemplate).isFile())
        frame->InsertText(ReadTextLines(blankTemplate));
    if (!frame->SaveFile(path))
        return {};
    Bench().Window.AddFileToProject(path.toStdString());
    return path;
}

// The log line and the modified flag come only when a path is returned, that is, when the file was
// written and added.
void TProjectCommands::NewSource() {
    TfrmMain& window = Bench().Window;
    const QString path =
        NewProjectFile(TDocumentKind::HTML, QStringLiteral("Html Files|*.html;*.htm;*.php"),
                       QStringLiteral(".html"), Q(window.Profile().TemplatesDir + "Blank.html"));
    if (path.isEmpty())
        return;
    window.AddLogLine(path + QStringLiteral(" - Created for project."));
    window.Session().SetModified(true);
}

// The same as NewSource but for a script tab, with ".js" as the default extension and Blank.js as
// the starting text.
void TProjectCommands::NewScriptFile() {
    TfrmMain& window = Bench().Window;
    const QString path =
        NewProjectFile(TDocumentKind::Script,
                       QStringLiteral("Script Files|*.js;*.jScript;*.pl;*.pm;*.cgi;*.vb;*.vbs;*.vbscript"),
                       QStringLiteral(".js"), Q(window.Profile().TemplatesDir + "Blank.js"));
    if (path.isEmpty())
        return;
    window.AddLogLine(path + QStringLiteral(" - Script created for project."));
    window.Session().SetModified(true);
}
