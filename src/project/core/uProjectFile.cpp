/*
 * Reads and writes project file values through the key declarations, so the section, key name and
 * default come from one place. The computed keys get their defaults here: the project file's
 * folder, the current date.
 */
#include "project/core/uProjectFile.h"

#include "storage/uBigIni.h"
#include "storage/uDateTexts.h"
#include "storage/uSysHelpers.h"

std::string ReadKey(TBigIniFile& ini, const TTextKey& key) {
    return ini.ReadString(key.Section, key.Key, key.Default);
}

void WriteKey(TBigIniFile& ini, const TTextKey& key, const std::string& value) {
    ini.WriteString(key.Section, key.Key, value);
}

bool ReadKey(TBigIniFile& ini, const TBoolKey& key) {
    return ini.ReadBool(key.Section, key.Key, key.Default);
}

void WriteKey(TBigIniFile& ini, const TBoolKey& key, bool value) {
    ini.WriteBool(key.Section, key.Key, value);
}

int32_t ReadKey(TBigIniFile& ini, const TIntegerKey& key) {
    return ini.ReadInteger(key.Section, key.Key, key.Default);
}

void WriteKey(TBigIniFile& ini, const TIntegerKey& key, int32_t value) {
    ini.WriteInteger(key.Section, key.Key, value);
}

std::string ReadKey(TBigIniFile& ini, const TScrambledKey& key) {
    // A missing key reads as "" before unscrambling, with the key's own shift.
    return UnscrambleText(ini.ReadString(key.Section, key.Key, ""), key.Shift);
}

void WriteKey(TBigIniFile& ini, const TScrambledKey& key, const std::string& value) {
    ini.WriteString(key.Section, key.Key, ScrambleText(value, key.Shift));
}

std::vector<std::string> ReadListSection(TBigIniFile& ini, const std::string& section) {
    std::vector<std::string> list;
    ini.ReadList(section, list, "");
    return list;
}

bool FitsProjectFileLine(const std::string& path) {
    // Ties MaxListPathBytes to the INI line limit. CR, LF and the 0x1A byte would end a line
    // early, so paths holding any of them are refused.
    static_assert(MaxListPathBytes + 5 == TBigIniFile::MaxLine, "four digits and \"=\" before the path");
    return path.size() <= MaxListPathBytes && path.find_first_of("\r\n\x1a") == std::string::npos;
}

std::string DefaultSourceRoot(const std::string& projectFile) {
    // Keeps everything up to and including the last separator: "dir/site.qvp" gives "dir/", and a
    // bare name gives "".
    size_t end = projectFile.size();
    while (end > 0 && !IsPathSeparator(projectFile[end - 1]))
        --end;
    return projectFile.substr(0, end);
}

std::string ReadSourceRoot(TBigIniFile& ini, const std::string& projectFile) {
    return ini.ReadString(ProjectKeys::SourceRoot.Section, ProjectKeys::SourceRoot.Key,
                          DefaultSourceRoot(projectFile));
}

std::string ReadCreated(TBigIniFile& ini) {
    // The default is computed at each read, so while the key is missing it reads as that day's
    // date.
    return ini.ReadString(ProjectKeys::Created.Section, ProjectKeys::Created.Key, ShortDateText());
}

std::string TagDefineSection(const std::string& tagName) {
    // "MENU" gives "MENU_Define".
    return tagName + ProjectKeys::TagDefineSuffix;
}
