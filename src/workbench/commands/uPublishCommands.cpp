#include "workbench/commands/uPublishCommands.h"

#include "platform/uPlatform.h"
#include "publish/core/uPublisher.h"
#include "publish/uDLGPublish.h"
#include "workbench/uDocumentTabs.h"
#include "workbench/uMain.h"

TPublishCommands::TPublishCommands(TWindowCommands& table, QObject* parent)
    : TCommandUnit("PublishCommands", table, parent) {
    // Ctrl+F5 belongs to New Source File too, which keeps the key; Publish is reached through
    // its ribbon buttons.
    Add(&TWindowCommands::actProjPublish,
        {"actProjPublish", "Publish", "",
         "[CTRL+F5] - Displays the publising dialog to publish your project using the project "
         "files, and selected options",
         "document-export"},
        &TPublishCommands::Publish);
}

void TPublishCommands::Publish() {
    TfrmMain& window = Bench().Window;
    TProjectSession& session = window.Session();
    if (session.ProjectFile().empty()) {
        Platform().ShowMessage(QString::fromLatin1(TPublisher::NoProjectMessage));
        return;
    }
    // A tab whose save was asked for and did not happen would be published in its old state.
    if (!Bench().Tabs.AskSaveTabs().empty())
        return;
    TfrmDLGPublish dialog({session.ProjectFile(), window.Profile().ConfigFile,
                           [&window] {
                               if (!window.Session().ProjectFile().empty())
                                   window.SaveProject(window.Session().ProjectFile());
                           },
                           [&window](const QString& line) { window.AddLogLine(line); }, &session},
                          &window);
    dialog.exec();
}
