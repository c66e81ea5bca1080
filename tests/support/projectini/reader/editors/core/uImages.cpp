// Planted: a core unit that reads the project's settings from the file, not from the session.
#include "project/core/uProjectSettings.h"

#include <string>

std::string ImagesRoot(const std::string& projectFile) {
    TBigIniFile ini(projectFile); // ini: the settings file (a marked line passes)
    return ReadProjectSettings(projectFile).SourceRoot();
}
