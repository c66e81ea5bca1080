/*
 * Makes the Edit group's actions and gives each a handler. Most handlers forward to the document
 * tabs, which act on the active editor. Find in Project and its undo go to the search panel.
 * Insert Image acts only when the active tab's frame is an HTML editor. Attached makes the undo
 * action the default action of the search panel's undo button, so the button takes its text and
 * icon and triggers it.
 */
#include "workbench/commands/uEditCommands.h"

#include "editors/uFrameHTMLEditor.h"
#include "workbench/uDocumentTabs.h"
#include "workbench/uProjectSearchPanel.h"

#include <QToolButton>

TEditCommands::TEditCommands(TWindowCommands& table, QObject* parent)
    : TCommandUnit("EditCommands", table, parent) {
    using T = TWindowCommands;
    // With an empty hint, the tool tip is built from the caption and key ("Cut (Ctrl+X)"), and the
    // status tip stays empty.
    Add(&T::actEditCut, {"actEditCut", "Cut", "Ctrl+X", "", "edit-cut"}, &TEditCommands::Cut);
    Add(&T::actEditCopy, {"actEditCopy", "Copy", "Ctrl+C", "", "edit-copy"}, &TEditCommands::Copy);
    Add(&T::actEditPaste, {"actEditPaste", "Paste", "Ctrl+V", "", "edit-paste"}, &TEditCommands::Paste);
    Add(&T::actEditSaveAsSnip, {"actEditSaveAsSnip", "Save as Snip", "", "", "insert-text"},
        &TEditCommands::SaveAsSnip);
    Add(&T::actEditFind, {"actEditFind", "Find", "Ctrl+F", "", "edit-find"}, &TEditCommands::Find);
    Add(&T::actEditReplace, {"actEditReplace", "Replace", "Ctrl+H", "", "edit-find-replace"},
        &TEditCommands::Replace);
    // A non-empty hint is used whole as both the tool tip and the status tip, so the key shows
    // only through the bracketed text.
    Add(&T::actEditFindInProject,
        {"actEditFindInProject", "Find in Project", "Shift+Ctrl+F",
         "[SHIFT+CTRL+F] - Finds and replaces a text in the project's files", "system-search"},
        &TEditCommands::FindInProject);
    Add(&T::actEditUndoReplaceInProject,
        {"actEditUndoReplaceInProject", "Undo Replace in Project", "",
         "Puts back the files the last Replace in Project wrote, except those changed since", "edit-undo"},
        &TEditCommands::UndoReplaceInProject);
    // The "&" marks the mnemonic; the tool tip built from this caption drops it and reads "Image
    // File" with the key.
    Add(&T::actInsertImage, {"actInsertImage", "&Image File", "Ctrl+Shift+I", "", "insert-image"},
        &TEditCommands::InsertImage);
}

// Runs only from Attach, after the parts are stored; Bench() dereferences them, so calling it
// earlier would read an empty optional.
void TEditCommands::Attached() {
    Bench().Search.btnUndoReplace->setDefaultAction(Table().actEditUndoReplaceInProject);
}

void TEditCommands::Cut() {
    Bench().Tabs.actEditCutExecute();
}

void TEditCommands::Copy() {
    Bench().Tabs.actEditCopyExecute();
}

void TEditCommands::Paste() {
    Bench().Tabs.actEditPasteExecute();
}

void TEditCommands::SaveAsSnip() {
    Bench().Tabs.actEditSaveAsSnipExecute();
}

void TEditCommands::Find() {
    Bench().Tabs.actEditFindExecute();
}

void TEditCommands::Replace() {
    Bench().Tabs.actEditReplaceExecute();
}

void TEditCommands::FindInProject() {
    Bench().Search.ShowPanel();
}

void TEditCommands::UndoReplaceInProject() {
    Bench().Search.UndoReplaceInProject();
}

void TEditCommands::InsertImage() {
    // When there is no active frame or it is not an HTML editor, the cast gives null and the
    // command does nothing.
    if (auto* editor = qobject_cast<TframeHTMLEditor*>(Bench().Tabs.ActiveFrame()))
        editor->actInsertImageExecute();
}
