// The editor: the application object, whose notify is the general error report, and the main window.
#include "app/uTestHooks.h"
#include "dialogs/uDLGAbout.h"
#include "workbench/uMain.h"
#include "workbench/uQuorvelApplication.h"

int main(int argc, char** argv) {
    TQuorvelApplication app(argc, argv);
    TTestHooks testHooks; // inert unless the environment asks (see uTestHooks.h)
    // The desktop matches the windows to the installed desktop entry and its icon.
    TQuorvelApplication::setDesktopFileName(QStringLiteral("org.quorvel.Quorvel"));
    TQuorvelApplication::setWindowIcon(QuorvelIcon());
    TMainWindowOptions options;
    options.Arguments = TQuorvelApplication::arguments().mid(1);
    TfrmMain frmMain(std::move(options));
    testHooks.Attach(frmMain);
    frmMain.show();
    return TQuorvelApplication::exec();
}
