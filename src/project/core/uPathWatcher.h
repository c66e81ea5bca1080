#pragma once

#include <QFileSystemWatcher>
#include <QObject>
#include <QSet>
#include <QStringList>
#include <QTimer>

/// Watches a set of files for changes by any program: writes, removal, and a new file put in
/// place of the old one by rename (as editors and atomic saves do), after which the new file
/// is watched again. The folders are watched too, so that a removed file is noticed when it
/// comes back. A burst of events reports each path once, a moment after the burst.
class TPathWatcher : public QObject {
    Q_OBJECT
public:
    explicit TPathWatcher(QObject* parent = nullptr);

    /// Watches exactly these files from now on (paths that do not exist yet included).
    void SetPaths(const QStringList& paths);
    [[nodiscard]] const QStringList& Paths() const { return FPaths; }

signals:
    /// The file at path may have changed, been removed or come back: compare it with what
    /// is known of it.
    void Changed(const QString& path);

private:
    void FileChanged(const QString& path);
    void FolderChanged(const QString& folder);
    /// Watches path again if it exists and is not watched (after a rename over it).
    void Rearm(const QString& path);
    void Queue(const QString& path);
    void ReportQueued();

    QFileSystemWatcher FWatcher;
    QStringList FPaths;
    QSet<QString> FQueued;
    QTimer FSettle;
};
