// Planted: a window unit that opens the project file itself.
#include "storage/uBigIni.h"

#include <string>

std::string PanelRoot(const std::string& projectFile) {
    TBigIniFile project(projectFile);
    return project.ReadString("Publishing", "SourceRoot", "");
}
