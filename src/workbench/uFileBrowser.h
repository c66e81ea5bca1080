#pragma once

#include <QWidget>
#include <optional>
#include <string>
#include <utility>

class QComboBox;
class QFileSystemModel;
class QListView;
class QSortFilterProxyModel;
class QTreeView;
class TProjectSession;

/// The file browser tool page: a folder tree above the files of the chosen folder, rooted
/// at the project's Source Root or Destination Root. The file system is read off the
/// window's thread by the models, so a large folder never blocks the window.
class TFileBrowser : public QWidget {
    Q_OBJECT
public:
    /// The entries of cboBrowser.
    enum TRootEntry : int { SourceRootEntry = 0, DestinationRootEntry = 1 };

    explicit TFileBrowser(const TProjectSession& session, QWidget* parent = nullptr);

    /// The folder the tree starts from.
    [[nodiscard]] QString Root() const;
    /// The folder whose files the list shows: the folder chosen in the tree, or the root.
    [[nodiscard]] QString ListedFolder() const;
    /// Roots the tree at the open project's Source Root or Destination Root (the project
    /// file's folder when the key is missing). Without a project, or when the value names no
    /// existing folder, the root stays. A later change of that root in the project's settings
    /// roots the tree at the new folder.
    void ShowProjectFolder(int entry);

    void cboBrowserChange();
    /// Asks for the file chosen in the list to be opened.
    void ShellListView1DblClick();

    QComboBox* cboBrowser;
    QTreeView* ShellTreeView1;
    QComboBox* FilterComboBox1;
    QListView* ShellListView1;

signals:
    void OpenFileRequested(const QString& path);

private:
    void SetRoot(const QString& folder);
    void ShowFolder(const QString& folder);
    void FilterChange();
    void SettingsChange();
    [[nodiscard]] std::string ProjectFolder(int entry) const;

    const TProjectSession& FSession;
    QFileSystemModel* FFolders;
    QFileSystemModel* FFiles;
    QSortFilterProxyModel* FListed; // the files of FFiles' listed folder, without its folders
    QString FRoot;
    std::optional<std::pair<int, std::string>> FShown; // the project root entry shown, and its folder
};
