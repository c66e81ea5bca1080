// The commands of the main window that open the project's settings: the new-project
// wizard, the properties dialog and the global tag editor.
#include "project/uDLGProperties.h"
#include "project/uWizNewProject.h"
#include "publish/uDLGBrioTags.h"
#include "workbench/uMain.h"

#include <QStackedWidget>

void TfrmMain::actProjNewExecute() {
    // A save that was asked for and did not happen keeps its text: loading would close it.
    if (!AskSaveAll())
        return;
    TfrmWizNewProject wizard(this);
    if (wizard.exec() != QDialog::Accepted)
        return;
    nbMain->setCurrentWidget(pgMain);
    LoadProject(wizard.FileName());
}

void TfrmMain::actProjPropExecute() {
    if (const std::optional<bool> logEnabled = ExecuteProjectProperties(Session(), {}, this))
        Session().SetLogEnabled(*logEnabled);
}

void TfrmMain::actToolsBrioTagsExecute() {
    ExecuteGlobalTagEditor(FProfile.ConfigFile, this);
}
