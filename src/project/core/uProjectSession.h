#pragma once

#include "project/core/uProjectFiles.h"
#include "project/core/uProjectSettings.h"
#include "project/core/uWorkspace.h"

#include <QObject>
#include <QString>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

/// What a load takes from a project file.
struct TProjectContents {
    std::vector<std::string> Files;
    std::vector<std::string> Desktop; // the documents open at the last save, in tab order
    int32_t Current = -1;             // the active tab at the last save
    std::vector<std::string> Log;
    bool LogEnabled = true;
    /// Entries of Files that fill a whole line of the file and name no file: most likely
    /// cut short when they were written.
    std::vector<std::string> CutFiles;
    TProjectSettings Settings;
};

/// What a save writes besides the file list.
struct TProjectDesktop {
    std::vector<std::string> Files; // each tab's document, first to last ("" for an untitled one)
    int32_t Current = -1;
    std::optional<std::vector<std::string>> Log; // none: the stored log is left as it is
};

/// The open project: its file, the modified flag, the log switch, the temporary files, the
/// file list and its settings, with a signal for each change. The settings are read once per
/// load and changed only through ChangeSettings, which writes the project file. A load, save
/// or change that fails leaves the session exactly as it was.
class TProjectSession : public QObject {
    Q_OBJECT
public:
    explicit TProjectSession(QObject* parent = nullptr);

    /// Full path of the open project file; empty while none is open.
    [[nodiscard]] const std::string& ProjectFile() const { return FProjectFile; }
    /// The file list or the desktop changed since the last load or save.
    [[nodiscard]] bool Modified() const { return FModified; }
    void SetModified(bool modified);
    /// The open project's option Log; false while none is open.
    [[nodiscard]] bool LogEnabled() const { return FLogEnabled; }
    void SetLogEnabled(bool enabled);

    /// The file list; adding or removing a file marks the project modified.
    [[nodiscard]] TProjectFiles& Files() { return FFiles; }
    [[nodiscard]] const TProjectFiles& Files() const { return FFiles; }
    /// Preview files to delete at the next load, save or close.
    [[nodiscard]] TTempFiles& TempFiles() { return FTempFiles; }

    /// The open project's settings (defaults while none is open), as read at the load and
    /// changed since through the session.
    [[nodiscard]] const TProjectSettings& Settings() const { return *FSettings; }
    /// The same settings as a copy that stays as it is, for work on another thread.
    [[nodiscard]] std::shared_ptr<const TProjectSettings> SettingsSnapshot() const { return FSettings; }
    /// Makes next the open project's settings: writes the parts what into the project file
    /// (atomically), then emits SettingsChanged once. The option Log sets the log switch.
    /// Throws EFileError when the file cannot be written, or when no project is open; nothing
    /// changes then.
    void ChangeSettings(TProjectSettings next, const TSettingsWrite& what);
    /// Reads the settings again after another writer (a publishing run's statistics) changed
    /// the project file; emits SettingsChanged when they differ. Throws EFileError.
    void RereadSettings();

    /// Reads what a load needs from the project file at path. Throws EFileError when it
    /// cannot be read; nothing changes.
    [[nodiscard]] static TProjectContents Read(const std::string& path);
    /// Makes path, with contents, the open project: file list, log switch, an unmodified
    /// state; the remembered temporary files are deleted.
    void Load(const std::string& path, const TProjectContents& contents);
    /// Read, then Load.
    void Load(const std::string& path);
    /// Writes the file list, the modification date and desktop into the project file at
    /// path (other sections keep their content); path then is the open project, unmodified,
    /// and the temporary files are deleted. A failed write throws EFileError and leaves the
    /// file and the session as they were. An empty path does nothing.
    void Save(const std::string& path, const TProjectDesktop& desktop);

signals:
    void ProjectFileChanged();
    /// A project file was (re)loaded, even the one already open.
    void Loaded();
    void ModifiedChanged(bool modified);
    void LogEnabledChanged(bool enabled);
    /// The settings changed: by a load, a save (the file list and date), or ChangeSettings.
    void SettingsChanged();

private:
    void SetProjectFile(const std::string& path);
    void SetSettings(TProjectSettings settings);

    std::string FProjectFile;
    bool FModified = false;
    bool FLogEnabled = false;
    TProjectFiles FFiles;
    TTempFiles FTempFiles;
    std::shared_ptr<const TProjectSettings> FSettings = std::make_shared<const TProjectSettings>();
};

/// The main window's caption and task-bar text.
struct TProjectTitles {
    QString Caption;
    QString TaskBar;
};

/// The titles for the open project (projectFile "" for none): "[name] : " or "[name] : Modified : ",
/// or "[Untitled] : ", each followed by " .:Quorvel:."; right after a save "[name] - .:Quorvel:.".
[[nodiscard]] TProjectTitles ProjectTitles(const std::string& projectFile, bool modified,
                                           bool justSaved = false);
