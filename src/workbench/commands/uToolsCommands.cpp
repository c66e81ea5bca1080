/*
 * Registers four Tools commands in the shared command table and binds each to a handler here,
 * giving each its name, caption, shortcut, hint and icon. The handlers reach the window's parts
 * through Bench(). The two preview commands pass straight to the active tab, but only when that
 * tab is an HTML editor frame. Clearing the log asks first, because it also saves the project.
 */
#include "workbench/commands/uToolsCommands.h"

#include "editors/uFrameHTMLEditor.h"
#include "platform/uAsk.h"
#include "platform/uPlatform.h"
#include "publish/uDLGBrioTags.h"
#include "workbench/uLogPanel.h"
#include "workbench/uMain.h"

#include <QListWidget>

TToolsCommands::TToolsCommands(TWindowCommands& table, QObject* parent)
    : TCommandUnit("ToolsCommands", table, parent) {
    using T = TWindowCommands;
    Add(&T::actToolsBrioTags,
        {"actToolsBrioTags", "Brio Tags", "Ctrl+F6", "[CTRL+F6] - Displays the Global BrioTag Editor", "tag"},
        &TToolsCommands::BrioTags);
    Add(&T::actToolsClearLog, {"actToolsClearLog", "Clear Log", "", "", "edit-clear-history"},
        &TToolsCommands::ClearLog);
    Add(&T::actToolsLivePreview,
        {"actToolsLivePreview", "Live Preview", "Shift+F5",
         "[SHIFT+F5] - Shows the page beside its text, as published, following the typing",
         "view-split-left-right"},
        &TToolsCommands::LivePreview);
    Add(&T::actToolsPreviewInBrowser,
        {"actToolsPreviewInBrowser", "Preview in Browser", "Shift+Alt+F5",
         "[SHIFT+ALT+F5] - Opens the page, as published, in the web browser through the preview server",
         "internet-web-browser"},
        &TToolsCommands::PreviewInBrowser);
}

void TToolsCommands::BrioTags() {
    ExecuteGlobalTagEditor(Bench().Window.Profile().ConfigFile, &Bench().Window);
}

void TToolsCommands::ClearLog() {
    // Only a Yes answer clears the log; any other answer leaves both the log and the project as
    // they are.
    if (AskQuestion(QStringLiteral("Clear Log?\n\rThis action saves the project")) != mrYes)
        return;
    Bench().Log.lbReport->clear();
    // The project is saved under its current project file right after the list is emptied.
    Bench().Window.SaveProject(Bench().Window.Session().ProjectFile());
}

void TToolsCommands::LivePreview() {
    // qobject_cast yields null for a script editor, an image viewer or no active tab, so in those
    // cases the command does nothing.
    if (auto* editor = qobject_cast<TframeHTMLEditor*>(Bench().Tabs.ActiveFrame()))
        editor->actToolsLivePreviewExecute();
}

void TToolsCommands::PreviewInBrowser() {
    if (auto* editor = qobject_cast<TframeHTMLEditor*>(Bench().Tabs.ActiveFrame()))
        editor->actToolsPreviewInBrowserExecute();
}
