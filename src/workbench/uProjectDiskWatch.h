#pragma once

#include "storage/uDiskStamp.h"

#include <QObject>

class TFileChangedBar;
class QWidget;
class TDocumentTabs;
class TPathWatcher;
class TfrmMain;

/// Watches the open project's file. A change by another program (not one of the program's
/// own saves, whichever unit wrote it) is logged and shown in the changed-on-disk bar over
/// the project tree: Reload project opens it again as Open does, Keep mine leaves the open
/// project as it is for the next save to write. A project save over a file changed since
/// asks first, as a document save does.
class TProjectDiskWatch : public QObject {
    Q_OBJECT
public:
    /// The bar goes over projectPage; Reload project offers the saves of tabs first.
    TProjectDiskWatch(TfrmMain& window, QWidget& projectPage, TDocumentTabs& tabs);

    /// The bar over the project tree, once it was first needed; nullptr before.
    [[nodiscard]] TFileChangedBar* Bar() const { return FBar; }

    /// Before a save over the open project's file: true when the file on disk is still the one
    /// last loaded, saved or kept (or gone); otherwise asks the user, and on No shows the bar and
    /// returns false. Throws EFileError when the file is there but cannot be read.
    [[nodiscard]] bool ConfirmOverwrite();

    /// The question a project save asks after a change on disk.
    [[nodiscard]] static QString OverwriteQuestion(const QString& path);

private:
    /// A project was loaded or saved under a new name: its file as it is now is the known one.
    void Rebase();
    void FileChanged(const QString& path);
    void ReloadClicked();
    void KeepMineClicked();
    void ShowBar(const QString& message, bool canReload);

    TfrmMain& FWindow;
    QWidget& FProjectPage;
    TDocumentTabs& FTabs;
    TPathWatcher* FWatcher;
    TFileChangedBar* FBar = nullptr;
    TDiskStamp FKnown;     // as loaded, saved, or kept by the user
    TDiskStamp FSeen;      // the state of the disk last dealt with
    bool FPending = false; // another program's change is on the bar, neither reloaded nor kept
};
