// Planted: a window unit that opens the project file itself, after a line whose bracket and
// semicolons must not hide the lines that follow it.
#include "storage/uBigIni.h"

#include <string>

constexpr char kSection[] = "Publishing"; const char* kNames[] = {"[", "x;y"};

std::string PanelRoot(const std::string& projectFile) {
    TBigIniFile project(projectFile);
    return project.ReadString(kSection, "SourceRoot", "");
}
