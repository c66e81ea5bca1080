// quorvel-testhost: the editor's own run (RunEditor) with the test switches of TestHooks.h, for
// the tests that start, kill and restart the editor as a program. Never installed.
#include "TestHooks.h"
#include "app/uEditorMain.h"

int main(int argc, char** argv) {
    TTestHooks testHooks; // inert unless the environment asks
    return RunEditor(argc, argv, [&](TfrmMain& window) { testHooks.Attach(window); });
}
