#pragma once

#include <QObject>

class TDocumentTabs;
class TPathWatcher;

/// Watches the files of the open tabs and hands a change made on disk to the tab's frame,
/// which reloads or shows its changed-on-disk bar. Follows tabs opened, closed and saved under
/// another name.
class TTabsDiskWatch : public QObject {
    Q_OBJECT
public:
    explicit TTabsDiskWatch(TDocumentTabs& tabs);

private:
    /// Watches the file of every tab, and learns of renames from each frame's caption.
    void FollowTabs();
    void FileChanged(const QString& path);

    TDocumentTabs& FTabs;
    TPathWatcher* FWatcher;
};
