/*
 * Makes the File group's actions and passes each handler on to the document tabs, except Exit,
 * which closes the main window. Each action except Close All has a hint that starts with its key
 * in brackets; because that hint is not empty, it becomes both the tool tip and the status tip.
 * Settings is made hidden and has no handler, so it only fills its entry in the table. New starts
 * the new tab from the Blank.html template in the profile's templates folder.
 */
#include "workbench/commands/uFileCommands.h"

#include "workbench/uDocumentTabs.h"
#include "workbench/uMain.h"

TFileCommands::TFileCommands(TWindowCommands& table, QObject* parent)
    : TCommandUnit("FileCommands", table, parent) {
    using T = TWindowCommands;
    // Ctrl+N makes a loose file here; Shift+Ctrl+N in the project unit makes a project, and
    // Ctrl+F5 there makes a file that is added to the project.
    Add(&T::actFileNew, {"actFileNew", "New File", "Ctrl+N", "[CTRL+N] - Create a new file", "document-new"},
        &TFileCommands::New);
    Add(&T::actFIleOpen,
        {"actFIleOpen", "Open", "Ctrl+O", "[CTRL+O] - Opens a file from disk that is not part of the project",
         "document-open"},
        &TFileCommands::Open);
    Add(&T::actFileSave,
        {"actFileSave", "Save", "Ctrl+S",
         "[CTRL+S] - Save's the current editor tab to disk, but not for images.", "document-save"},
        &TFileCommands::Save);
    Add(&T::actFileSaveAs,
        {"actFileSaveAs", "Save As", "F12",
         "[F12] - Save the file to a filename other than the current filename, for editable types",
         "document-save-as"},
        &TFileCommands::SaveAs);
    Add(&T::actFileExit,
        {"actFileExit", "Exit", "Alt+F4",
         "[Alt+F4] - Exit's the application, if modified you'll be asked to save modified files/project",
         "application-exit"},
        &TFileCommands::Exit);
    // Ctrl+F4 closes one tab; Shift+Ctrl+F4 stays with the project unit's Close, as the note below
    // says.
    Add(&T::actFileClose,
        {"actFileClose", "Close File", "Ctrl+F4", "[CTRL+F4] - Closes the current editor tab",
         "document-close"},
        &TFileCommands::Close);
    Add(&T::actFileSaveAsTemplate,
        {"actFileSaveAsTemplate", "Save Template", "Alt+F12",
         "[ALT+F12] - Saves current editor file as a template to be used another time", "document-save-as"},
        &TFileCommands::SaveAsTemplate);
    // Reserved: hidden and without a handler.
    Add(&T::actFileSettings, {"actFileSettings", "Settings", "F10",
                              "[F10] - Displays the application settings dialog", "configure"})
        ->setVisible(false);
    // Ctrl+Alt+S saves all open files, while Shift+Ctrl+S, held by the project unit, saves only
    // the project file.
    Add(&T::actFileSaveAll,
        {"actFileSaveAll", "Save All", "Ctrl+Alt+S", "[CTRL+ALT+S] - Saves all currently open editable files",
         "document-save-all"},
        &TFileCommands::SaveAll);
    // Shift+Ctrl+F4 belongs to Close (project) too; Qt fires no shortcut that two actions
    // share, so the key stays with Close and Close All is reached through its buttons.
    Add(&T::actFileCloseAll,
        {"actFileCloseAll", "Close All", "", "[SHIFT+CTRL+F4] - Closes all currently open editing tabs",
         "tab-close-other"},
        &TFileCommands::CloseAll);
}

void TFileCommands::New() {
    // The folder and file name are joined with no separator between them, so TemplatesDir must
    // already end in one or the path runs into the folder's name.
    Bench().Tabs.actFileNewExecute(
        QString::fromStdString(Bench().Window.Profile().TemplatesDir + "Blank.html"));
}

void TFileCommands::Open() {
    Bench().Tabs.actFIleOpenExecute();
}

void TFileCommands::Save() {
    Bench().Tabs.actFileSaveExecute();
}

void TFileCommands::SaveAs() {
    Bench().Tabs.actFileSaveAsExecute();
}

void TFileCommands::SaveAll() {
    Bench().Tabs.actFileSaveAllExecute();
}

void TFileCommands::SaveAsTemplate() {
    Bench().Tabs.actFileSaveAsTemplateExecute();
}

void TFileCommands::Close() {
    Bench().Tabs.actFileCloseExecute();
}

void TFileCommands::CloseAll() {
    Bench().Tabs.actFileCloseAllExecute();
}

// QWidget::close sends the window its close event, so leaving this way runs the same handling as
// closing the window from its frame.
void TFileCommands::Exit() {
    Bench().Window.close();
}
