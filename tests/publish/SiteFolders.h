#pragma once

#include "support/TestFiles.h"

#include <string>

/// A temporary site: a source folder, an output folder, the project file's path and a
/// settings file with the global tag SIGN (text "Ann").
struct TSiteFolders {
    TTestDir Dir;
    std::string Src = Dir.Path("src") + "/";
    std::string Out = Dir.Path("out") + "/";
    std::string Project = Dir.Path("site.Quorvel");
    std::string Settings = Dir.Write("Quorvel.cfg", "[GlobalBrioTags]\nCount=1\n1=SIGN\n"
                                                    "[SIGN_GlobalDefine]\nCount=1\n1=Ann\n");
};
