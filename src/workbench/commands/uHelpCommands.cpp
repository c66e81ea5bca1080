/*
 * Makes the two Help actions. Contents brings the start page forward and loads the welcome help
 * file from the program folder into it. About shows the About box as a modal dialog.
 */
#include "workbench/commands/uHelpCommands.h"

#include "dialogs/uDLGAbout.h"
#include "workbench/uMain.h"

THelpCommands::THelpCommands(TWindowCommands& table, QObject* parent)
    : TCommandUnit("HelpCommands", table, parent) {
    using T = TWindowCommands;
    Add(&T::actHelpContents,
        {"actHelpContents", "Contents", "F1", "[F1] - Displays help index file on the welcome screen",
         "help-contents"},
        &THelpCommands::Contents);
    Add(&T::actHelpAbout,
        {"actHelpAbout", "About", "Ctrl+F1",
         "[CTRL+F1] - Displays information box about the application, including build version etc",
         "help-about"},
        &THelpCommands::About);
}

void THelpCommands::Contents() {
    TfrmMain& window = Bench().Window;
    // The start page is shown before the help file is loaded. The path is joined without a
    // separator, so ProgramDirectory must end in one.
    window.ShowIntroPage();
    window.ShowHelpPage(QString::fromStdString(window.ProgramDirectory() + "Help/Welcome.html"));
}

void THelpCommands::About() {
    // The dialog lives on the stack with the window as its parent; exec blocks until it is closed,
    // and the dialog is destroyed when the handler returns.
    TfrmDLGAbout frmDLGAbout(&Bench().Window);
    frmDLGAbout.exec();
}
