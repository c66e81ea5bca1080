/*
 * Holds the open project's state and moves it between memory and the project file. Read gathers
 * everything a load needs without touching the session, so Load can apply it only after reading
 * has succeeded. Save and ChangeSettings write the file first and change the session's fields only
 * after the write returns. The settings live behind a shared pointer to a const object that is
 * replaced whole, never edited, so a snapshot taken earlier keeps its values.
 */
#include "project/core/uProjectSession.h"

#include "project/core/uProjectFile.h"
#include "storage/uBigIni.h"
#include "storage/uDateTexts.h"
#include "storage/uFileIO.h"

#include <QFileInfo>

namespace {

// A list entry whose line reached the store's limit was cut if it names nothing any more.
std::vector<std::string> CutEntries(const std::vector<std::string>& entries) {
    // The line length counted is the 1-based index, one separator character and the entry: index 9
    // with a 20-character entry gives 2 + 1 + 20 = 23, compared with the store's MaxLine.
    std::vector<std::string> cut;
    for (size_t i = 0; i < entries.size(); ++i)
        if (std::to_string(i + 1).size() + 1 + entries[i].size() >= TBigIniFile::MaxLine &&
            !IsExistingFile(entries[i]))
            cut.push_back(entries[i]);
    return cut;
}

} // namespace

// Any row insertion or removal marks the project modified, including rows added by Load's Assign;
// Load clears the flag afterwards.
TProjectSession::TProjectSession(QObject* parent) : QObject(parent) {
    // Adding or removing a file changes the project; a load replaces the list unmodified.
    // boundary: a core unit; SetModified only sets a flag and emits
    connect(&FFiles, &QAbstractItemModel::rowsInserted, this, [this] { SetModified(true); });
    connect(&FFiles, &QAbstractItemModel::rowsRemoved, this, [this] { SetModified(true); });
}

// Emits only on a real change, so listeners never see a repeated value.
void TProjectSession::SetModified(bool modified) {
    if (FModified == modified)
        return;
    FModified = modified;
    emit ModifiedChanged(modified);
}

void TProjectSession::SetLogEnabled(bool enabled) {
    if (FLogEnabled == enabled)
        return;
    FLogEnabled = enabled;
    emit LogEnabledChanged(enabled);
}

void TProjectSession::SetProjectFile(const std::string& path) {
    if (FProjectFile == path)
        return;
    FProjectFile = path;
    emit ProjectFileChanged();
}

// A new object is made rather than the old one edited, so snapshots already handed out stay as
// they were; SettingsChanged is emitted even when the values are equal.
void TProjectSession::SetSettings(TProjectSettings settings) {
    FSettings = std::make_shared<const TProjectSettings>(std::move(settings));
    emit SettingsChanged();
}

void TProjectSession::ChangeSettings(TProjectSettings next, const TSettingsWrite& what) {
    if (FProjectFile.empty())
        throw EFileError("no project is open");
    // Forces the write into the open project's file, whatever path next carried.
    next.ProjectFile = FProjectFile;
    WriteProjectSettings(next, what); // throws before anything changes
    // Taken before next is moved away; the switch follows Log only when the properties part was
    // written.
    const bool log = next.Log;
    SetSettings(std::move(next));
    if (what.Properties)
        SetLogEnabled(log);
}

void TProjectSession::RereadSettings() {
    if (FProjectFile.empty())
        return;
    TProjectSettings settings = ReadProjectSettings(FProjectFile);
    // Equal settings cause no signal, so a reread after an unchanged file is silent.
    if (settings != *FSettings)
        SetSettings(std::move(settings));
}

TProjectContents TProjectSession::Read(const std::string& path) {
    TBigIniFile ini(path);
    TProjectContents contents;
    contents.Settings = ReadProjectSettings(ini, path);
    contents.Files = ReadListSection(ini, ProjectKeys::FilesSection);
    contents.Desktop = ReadListSection(ini, ProjectKeys::DesktopSection);
    contents.Current = ReadKey(ini, ProjectKeys::DesktopCurrent);
    contents.Log = ReadListSection(ini, ProjectKeys::LogSection);
    contents.LogEnabled = ReadKey(ini, ProjectKeys::Log);
    contents.CutFiles = CutEntries(contents.Files);
    return contents;
}

void TProjectSession::Load(const std::string& path, const TProjectContents& contents) {
    // Assign may emit row signals that set the modified flag; SetModified(false) below must stay
    // after it.
    FFiles.Assign(contents.Files);
    SetProjectFile(path);
    SetLogEnabled(contents.LogEnabled);
    FTempFiles.DeleteTempFiles();
    SetModified(false);
    SetSettings(contents.Settings);
    // Emitted last, so listeners see the file, log switch, flag and settings already in place.
    emit Loaded();
}

void TProjectSession::Load(const std::string& path) {
    Load(path, Read(path));
}

void TProjectSession::Save(const std::string& path, const TProjectDesktop& desktop) {
    if (path.empty())
        return;
    // One date text serves both the file and the settings, so they match.
    const std::string modified = ShortDateText();
    TProjectSettings settings = *FSettings;
    {
        TBigIniFile ini(path);
        ini.WriteList(ProjectKeys::FilesSection, FFiles.FilePaths());
        WriteKey(ini, ProjectKeys::Modified, modified);
        WriteKey(ini, ProjectKeys::DesktopCurrent, desktop.Current);
        ini.WriteList(ProjectKeys::DesktopSection, desktop.Files);
        if (desktop.Log)
            ini.WriteList(ProjectKeys::LogSection, *desktop.Log);
        if (path != FProjectFile) // saved under another name, the project has that file's settings
            settings = ReadProjectSettings(ini, path);
        ini.UpdateFile(); // throws on a failed write: nothing below claims a save that did not happen
    }
    // Set from the session after the block, for both the same and another file name.
    settings.Files = FFiles.FilePaths();
    settings.Modified = modified;
    SetProjectFile(path);
    FTempFiles.DeleteTempFiles();
    SetModified(false);
    SetSettings(std::move(settings));
}

// Three cases: no file gives the untitled caption; justSaved gives "[name] - " regardless of
// modified; otherwise "[name] : " or "[name] : Modified : ". For "/a/site.prj", modified and not
// just saved, the caption begins "[site.prj] : Modified : " and the task-bar text is "site.prj".
TProjectTitles ProjectTitles(const std::string& projectFile, bool modified, bool justSaved) {
    if (projectFile.empty())
        return {QStringLiteral("[Untitled] :  .:Quorvel:."), QStringLiteral("Quorvel")};
    const QString name = QFileInfo(QString::fromStdString(projectFile)).fileName();
    if (justSaved)
        return {"[" + name + "] - .:Quorvel:.", name};
    return {"[" + name + (modified ? "] : Modified :  .:Quorvel:." : "] :  .:Quorvel:."), name};
}
