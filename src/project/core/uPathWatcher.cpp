#include "project/core/uPathWatcher.h"

#include <QFileInfo>

namespace {

// Long enough for an editor's write-then-rename to finish, short enough to feel immediate.
constexpr int kSettleMs = 150;

QString FolderOf(const QString& path) {
    return QFileInfo(path).absolutePath();
}

} // namespace

TPathWatcher::TPathWatcher(QObject* parent) : QObject(parent) {
    FSettle.setSingleShot(true);
    FSettle.setInterval(kSettleMs);
    // boundary: a core unit; only re-arms watches, queues and emits
    connect(&FWatcher, &QFileSystemWatcher::fileChanged, this, &TPathWatcher::FileChanged);
    connect(&FWatcher, &QFileSystemWatcher::directoryChanged, this, &TPathWatcher::FolderChanged);
    connect(&FSettle, &QTimer::timeout, this, &TPathWatcher::ReportQueued);
}

void TPathWatcher::SetPaths(const QStringList& paths) {
    QStringList wanted;
    QStringList folders;
    for (const QString& path : paths) {
        if (path.isEmpty() || wanted.contains(path))
            continue;
        wanted << path;
        if (!folders.contains(FolderOf(path)))
            folders << FolderOf(path);
    }
    if (wanted == FPaths)
        return;
    FPaths = wanted;
    for (const QString& watched : FWatcher.files())
        if (!FPaths.contains(watched))
            FWatcher.removePath(watched);
    for (const QString& watched : FWatcher.directories())
        if (!folders.contains(watched))
            FWatcher.removePath(watched);
    for (const QString& folder : folders)
        if (!FWatcher.directories().contains(folder) && QFileInfo(folder).isDir())
            FWatcher.addPath(folder);
    for (const QString& path : FPaths)
        Rearm(path);
}

void TPathWatcher::Rearm(const QString& path) {
    if (!FWatcher.files().contains(path) && QFileInfo(path).isFile())
        FWatcher.addPath(path);
}

void TPathWatcher::FileChanged(const QString& path) {
    if (!FPaths.contains(path))
        return;
    Rearm(path);
    Queue(path);
}

void TPathWatcher::FolderChanged(const QString& folder) {
    // Only files that are not watched need the folder: one that came back, or one whose watch
    // went with the file renamed away. A watched file reports its own changes.
    for (const QString& path : std::as_const(FPaths)) {
        if (FolderOf(path) != folder || FWatcher.files().contains(path))
            continue;
        Rearm(path);
        Queue(path);
    }
}

void TPathWatcher::Queue(const QString& path) {
    FQueued.insert(path);
    FSettle.start();
}

void TPathWatcher::ReportQueued() {
    const QSet<QString> queued = std::exchange(FQueued, {});
    const QStringList paths = FPaths; // a receiver may change the watched paths
    for (const QString& path : paths)
        if (queued.contains(path)) {
            Rearm(path); // a rename may have completed during the settling time
            emit Changed(path);
        }
}
