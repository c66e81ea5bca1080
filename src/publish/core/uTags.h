#pragma once

#include <string>
#include <vector>

// One pass over Lines: built-in tokens and project tags from projectFile, global tags from configFile.
// An empty projectFile means no project is open: Lines stays as it is.
void ReplaceTags(std::vector<std::string>& Lines, const std::string& projectFile,
                 const std::string& configFile);
// The placeholders offered for insertion, in order, duplicates kept.
std::vector<std::string> TokenList(const std::string& projectFile, const std::string& configFile);
