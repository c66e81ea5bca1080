#pragma once

#include <functional>

class TfrmMain;

/// The editor's whole run: the application object, the main window made from the command
/// line, its event loop; returns the exit code. beforeShow, when given, is called with the
/// window before it is first shown (a test program arms itself there).
int RunEditor(int argc, char** argv, const std::function<void(TfrmMain&)>& beforeShow = {});
