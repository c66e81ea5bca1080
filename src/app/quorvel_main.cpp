// The editor: the application object, whose notify is the general error report, and the main window.
#include "workbench/uMain.h"
#include "workbench/uQuorvelApplication.h"

int main(int argc, char** argv) {
    TQuorvelApplication app(argc, argv);
    TMainWindowOptions options;
    options.Arguments = TQuorvelApplication::arguments().mid(1);
    TfrmMain frmMain(std::move(options));
    frmMain.show();
    return TQuorvelApplication::exec();
}
