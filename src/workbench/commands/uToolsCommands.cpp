#include "workbench/commands/uToolsCommands.h"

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
}

void TToolsCommands::BrioTags() {
    ExecuteGlobalTagEditor(Bench().Window.Profile().ConfigFile, &Bench().Window);
}

void TToolsCommands::ClearLog() {
    if (AskQuestion(QStringLiteral("Clear Log?\n\rThis action saves the project")) != mrYes)
        return;
    Bench().Log.lbReport->clear();
    Bench().Window.SaveProject(Bench().Window.Session().ProjectFile());
}
