// The editor: the application object, whose notify is the general error report, and the main window.
#include "app/uEditorMain.h"

int main(int argc, char** argv) {
    return RunEditor(argc, argv);
}
