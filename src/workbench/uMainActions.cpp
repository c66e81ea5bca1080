/*
 * Builds the main window's command table. The constructor calls Make once per command, and each
 * call creates a QAction owned by this object, sets its object name and theme icon, sets a
 * shortcut only when one is given, fills its tool and status tips, and appends it to FAll. All
 * hands that list out, so its order is the order of the Make calls below. No handler is connected
 * here; the actions are only created and described.
 */
#include "workbench/uMainActions.h"

#include <QAction>
#include <QIcon>
#include <QRegularExpression>

TMainActions::TMainActions(QObject* parent) : QObject(parent) {
    actFileNew = Make("actFileNew", "New File", "Ctrl+N", "[CTRL+N] - Create a new file", "document-new");
    actFIleOpen = Make("actFIleOpen", "Open", "Ctrl+O",
                       "[CTRL+O] - Opens a file from disk that is not part of the project", "document-open");
    actFileSave =
        Make("actFileSave", "Save", "Ctrl+S",
             "[CTRL+S] - Save's the current editor tab to disk, but not for images.", "document-save");
    actFileSaveAs =
        Make("actFileSaveAs", "Save As", "F12",
             "[F12] - Save the file to a filename other than the current filename, for editable types",
             "document-save-as");
    actFileExit =
        Make("actFileExit", "Exit", "Alt+F4",
             "[Alt+F4] - Exit's the application, if modified you'll be asked to save modified files/project",
             "application-exit");
    actFileClose = Make("actFileClose", "Close File", "Ctrl+F4", "[CTRL+F4] - Closes the current editor tab",
                        "document-close");
    actProjNew = Make("actProjNew", "New Project", "Shift+Ctrl+N",
                      "[SHIFT+CTRL+N] - Create's a new project file using a wizard.",
                      "project-development-new-template");
    actProjOpen =
        Make("actProjOpen", "Open", "Shift+Ctrl+O",
             "[SHIFT+CTRL+O] - Open's a previously created project from the computer", "project-open");
    // Its own icon: the icon-only tool bar shows it beside Save All.
    actProjSave = Make("actProjSave", "Save", "Shift+Ctrl+S", "[SHIFT+CTRL+S] - Saves the current project",
                       "document-save-as-template");
    actProjClose = Make("actProjClose", "Close", "Shift+Ctrl+F4",
                        "[SHIFT+CTRL+F4] - Closes currently open project", "project-development-close");
    actProjProp = Make("actProjProp", "Properties", "F11",
                       "[F11] - Displays properties dialog where several options and settings can be set.",
                       "document-properties");
    actProjNewSource = Make("actProjNewSource", "New Source File", "Ctrl+F5",
                            "[CTRL+F5] - Creates blank HTML File in new tab", "text-html");
    actHelpContents = Make("actHelpContents", "Contents", "F1",
                           "[F1] - Displays help index file on the welcome screen", "help-contents");
    actHelpAbout =
        Make("actHelpAbout", "About", "Ctrl+F1",
             "[CTRL+F1] - Displays information box about the application, including build version etc",
             "help-about");
    actFileSaveAsTemplate = Make(
        "actFileSaveAsTemplate", "Save Template", "Alt+F12",
        "[ALT+F12] - Saves current editor file as a template to be used another time", "document-save-as");
    actFileSettings = Make("actFileSettings", "Settings", "F10",
                           "[F10] - Displays the application settings dialog", "configure");
    // A hidden action drops out of every menu, ribbon and tool bar that shows it, and Qt also
    // turns its shortcut off while it is invisible, so F10 does nothing. The action still stays in
    // FAll.
    actFileSettings->setVisible(false);
    actToolsBrioTags = Make("actToolsBrioTags", "Brio Tags", "Ctrl+F6",
                            "[CTRL+F6] - Displays the Global BrioTag Editor", "tag");
    actFileSaveAll = Make("actFileSaveAll", "Save All", "Ctrl+Alt+S",
                          "[CTRL+ALT+S] - Saves all currently open editable files", "document-save-all");
    // Shift+Ctrl+F4 belongs to Close (project) too; Qt fires no shortcut that two actions
    // share, so the key stays with Close and Close All is reached through its buttons.
    actFileCloseAll = Make("actFileCloseAll", "Close All", "",
                           "[SHIFT+CTRL+F4] - Closes all currently open editing tabs", "tab-close-other");
    actProjNewScriptFile =
        Make("actProjNewScriptFile", "New Script File", "Shift+Ctrl+Alt+N",
             "[Shift+Ctrl+Alt+N] - Create's new blank script file in a new editing tab", "text-x-script");
    actProjAdd = Make("actProjAdd", "Add", "Shift+Ctrl+A",
                      "[SHIFT+CTRL+A] - Add file to project by selecting from disk", "list-add");
    actProjDel = Make("actProjDel", "Delete", "Ctrl+Del",
                      "[CTRL+DEL] - Delete currently selected file on the project tree", "list-remove");
    actProjEdit = Make("actProjEdit", "Edit", "Shift+Ctrl+E",
                       "[SHIFT+CTRL+E] - Edits the currently selected file on project tree", "document-edit");
    actProjRemoveDuplicates = Make("actProjRemoveDuplicates", "Remove Duplicates", "Shift+F10",
                                   "[SHIFT+F10] - Remove duplicated files from project", "edit-copy");
    actProjRemoveMissing =
        Make("actProjRemoveMissing", "Remove Missing", "Shift+Ctrl+F10",
             "[SHIFT+CTRL+F10] - Removes any files from the project if they aren't found on the disk",
             "edit-delete");
    // Ctrl+F5 belongs to New Source File too, which comes first in the table and keeps the key;
    // Publish is reached through its ribbon buttons.
    actProjPublish =
        Make("actProjPublish", "Publish", "",
             "[CTRL+F5] - Displays the publising dialog to publish your project using the project "
             "files, and selected options",
             "document-export");
    // With no hint and no shortcut, the tool tip is just the caption "Clear Log" and the status
    // tip is empty.
    actToolsClearLog = Make("actToolsClearLog", "Clear Log", "", "", "edit-clear-history");
    // Without a hint, the tool tip becomes the caption plus the parsed key in native form, e.g.
    // "Cut (Ctrl+X)" on Windows or Linux.
    actEditCut = Make("actEditCut", "Cut", "Ctrl+X", "", "edit-cut");
    actEditCopy = Make("actEditCopy", "Copy", "Ctrl+C", "", "edit-copy");
    actEditPaste = Make("actEditPaste", "Paste", "Ctrl+V", "", "edit-paste");
    actEditSaveAsSnip = Make("actEditSaveAsSnip", "Save as Snip", "", "", "insert-text");
    actEditFind = Make("actEditFind", "Find", "Ctrl+F", "", "edit-find");
    actEditReplace = Make("actEditReplace", "Replace", "Ctrl+H", "", "edit-find-replace");
    actEditFindInProject =
        Make("actEditFindInProject", "Find in Project", "Shift+Ctrl+F",
             "[SHIFT+CTRL+F] - Finds and replaces a text in the project's files", "system-search");
    // A hint with no shortcut: both tips are this text, and no key is appended because Make adds
    // the key only when there is no hint.
    actEditUndoReplaceInProject = Make(
        "actEditUndoReplaceInProject", "Undo Replace in Project", "",
        "Puts back the files the last Replace in Project wrote, except those changed since", "edit-undo");
    // The mnemonic "&" stays in the caption. Make strips it from the tip, which becomes "Image
    // File (Ctrl+Shift+I)" on Windows or Linux.
    actInsertImage = Make("actInsertImage", "&Image File", "Ctrl+Shift+I", "", "insert-image");
    actToolsLivePreview =
        Make("actToolsLivePreview", "Live Preview", "Shift+F5",
             "[SHIFT+F5] - Shows the page beside its text, as published, following the typing",
             "view-split-left-right");
    actToolsPreviewInBrowser =
        Make("actToolsPreviewInBrowser", "Preview in Browser", "Shift+Alt+F5",
             "[SHIFT+ALT+F5] - Opens the page, as published, in the web browser through the preview server",
             "internet-web-browser");
}

// Returns the list by value, so callers get their own list and cannot change FAll. The QAction
// objects themselves are shared.
QList<QAction*> TMainActions::All() const {
    return FAll;
}

// The caller must pass a name that is Latin-1 text, because it is converted with fromLatin1. Each
// call adds one more entry to FAll. When a hint is given, it is used word for word as both tips,
// including its bracketed key text.
QAction* TMainActions::Make(const char* name, const QString& caption, const QString& shortcut,
                            const QString& hint, const QString& iconName) {
    // Parenting to this object ties each action's life to the table. If the icon theme lacks
    // iconName, QIcon::fromTheme returns a null icon and the action shows its caption only.
    auto* action = new QAction(QIcon::fromTheme(iconName), caption, this);
    action->setObjectName(QString::fromLatin1(name));
    // PortableText parses "Ctrl+N" the same way on every platform. Text that does not parse gives
    // an empty sequence, so the action gets no key and none is added to the tip.
    if (!shortcut.isEmpty())
        action->setShortcut(QKeySequence(shortcut, QKeySequence::PortableText));
    // Without a hint the tip is the caption as read (no mnemonic "&") with the command's key.
    QString tip = hint;
    if (tip.isEmpty()) {
        // "&(?!&)" removes each "&" not followed by another: "&Image File" becomes "Image File",
        // and "A && B" becomes "A & B" (the second "&" is the one removed), so a doubled ampersand
        // survives as a literal one.
        tip = QString(caption).remove(QRegularExpression(QStringLiteral("&(?!&)")));
        // The key comes from the parsed shortcut, not the input text, so the tip shows what Qt
        // actually bound, written in the platform's own key names.
        if (!action->shortcut().isEmpty())
            tip += QStringLiteral(" (") + action->shortcut().toString(QKeySequence::NativeText) +
                   QLatin1Char(')');
    }
    action->setToolTip(tip);
    // The status tip is the raw hint, so actions without one show an empty status line even though
    // their tool tip is filled.
    action->setStatusTip(hint);
    // Appending in creation order is what gives All the order of the table.
    FAll << action;
    return action;
}
