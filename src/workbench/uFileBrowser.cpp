/*
 * Builds a side panel with a folder tree over a folders-only file system model, and a file list
 * over a second model filtered by name patterns and by TFilesOnly. One combo box picks the
 * project's source or destination root and another picks the name filter. Choosing a folder in the
 * tree lists its files, and a double-click emits OpenFileRequested with the file's full path.
 * FShown remembers which root entry was shown and the folder it resolved to. The tree starts at
 * the file system root.
 */
#include "workbench/uFileBrowser.h"

#include "platform/uErrorBoundary.h"
#include "project/core/uProjectFile.h"
#include "project/core/uProjectSession.h"

#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QListView>
#include <QSortFilterProxyModel>
#include <QTreeView>
#include <QVBoxLayout>
#include <array>

namespace {

// A filter's caption in the combo box and the name patterns it applies.
struct TFileFilter {
    const char* Caption;
    QStringList Patterns;
};

// Every name counts as "Any File", with or without a dot.
const std::array<TFileFilter, 2> FileFilters{{
    {"All Known Types",
     {"*.html", "*.htm", "*.xhtml", "*.php", "*.css", "*.js", "*.tips", "*.pl", "*.pm", "*.cgi"}},
    {"Any File", {"*"}},
}};

// The files of the listed folder. The model reads folders too: a model that leaves them out
// drops the listed folder itself once its parent is read, and the list goes blank.
class TFilesOnly : public QSortFilterProxyModel {
public:
    using QSortFilterProxyModel::QSortFilterProxyModel;
    // The folder is compared after cleanPath in ShowFolder, and invalidateFilter makes the rows be
    // tested again against it.
    void SetFolder(const QString& folder) {
        FFolder = folder;
        invalidateFilter();
    }

protected:
    bool filterAcceptsRow(int row, const QModelIndex& parent) const override {
        const auto* files = static_cast<const QFileSystemModel*>(sourceModel());
        // A row is kept when it is a file, or a folder that is not directly inside the listed
        // folder. With C:/site listed, C:/site/img is dropped, but C:/site itself (whose parent is
        // C:/) stays, so the list's root index still maps.
        return !files->isDir(files->index(row, 0, parent)) || files->filePath(parent) != FFolder;
    }

private:
    QString FFolder;
};

} // namespace

TFileBrowser::TFileBrowser(const TProjectSession& session, QWidget* parent)
    : QWidget(parent), FSession(session) {
    setObjectName(QStringLiteral("tsBrowser"));

    cboBrowser = new QComboBox(this);
    cboBrowser->setObjectName(QStringLiteral("cboBrowser"));
    cboBrowser->addItems({QStringLiteral("Source Root"), QStringLiteral("Destination Root")});
    cboBrowser->setCurrentIndex(SourceRootEntry);

    FFolders = new QFileSystemModel(this);
    // Drives are included, so drive roots appear at the top of the tree.
    FFolders->setFilter(QDir::AllDirs | QDir::NoDotAndDotDot | QDir::Drives);
    FFolders->setReadOnly(true);
    ShellTreeView1 = new QTreeView(this);
    ShellTreeView1->setObjectName(QStringLiteral("ShellTreeView1"));
    ShellTreeView1->setModel(FFolders);
    ShellTreeView1->setHeaderHidden(true);
    // Only the name column is shown.
    for (int column = 1; column < FFolders->columnCount(); ++column)
        ShellTreeView1->hideColumn(column);
    ShellTreeView1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ShellTreeView1->setSelectionBehavior(QAbstractItemView::SelectRows);
    ShellTreeView1->setMouseTracking(true); // hot tracking

    FilterComboBox1 = new QComboBox(this);
    FilterComboBox1->setObjectName(QStringLiteral("FilterComboBox1"));
    for (const TFileFilter& filter : FileFilters)
        FilterComboBox1->addItem(QString::fromLatin1(filter.Caption));

    FFiles = new QFileSystemModel(this);
    FFiles->setFilter(QDir::Files | QDir::AllDirs | QDir::NoDotAndDotDot);
    FFiles->setReadOnly(true);
    FFiles->setNameFilterDisables(false); // files that do not match are left out, not greyed
    ShellListView1 = new QListView(this);
    ShellListView1->setObjectName(QStringLiteral("ShellListView1"));
    FListed = new TFilesOnly(this);
    FListed->setSourceModel(FFiles);
    ShellListView1->setModel(FListed);
    ShellListView1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ShellListView1->setSelectionBehavior(QAbstractItemView::SelectRows);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(cboBrowser);
    layout->addWidget(ShellTreeView1, 1);
    layout->addWidget(FilterComboBox1);
    layout->addWidget(ShellListView1, 1);

    // The name filter is in place before the first folder is listed.
    FilterChange();
    SetRoot(QDir::rootPath());

    connect(&session, &TProjectSession::SettingsChanged, this, Guarded([this] { SettingsChange(); }));
    connect(cboBrowser, &QComboBox::currentIndexChanged, this, Guarded([this](int) { cboBrowserChange(); }));
    connect(FilterComboBox1, &QComboBox::currentIndexChanged, this, Guarded([this](int) { FilterChange(); }));
    connect(ShellTreeView1->selectionModel(), &QItemSelectionModel::currentChanged, this,
            Guarded([this](const QModelIndex& current, const QModelIndex&) {
                // With no current folder, the list falls back to the tree's root.
                ShowFolder(current.isValid() ? FFolders->filePath(current) : FRoot);
            }));
    connect(ShellListView1, &QAbstractItemView::doubleClicked, this,
            Guarded([this](const QModelIndex&) { ShellListView1DblClick(); }));
}

QString TFileBrowser::Root() const {
    return FRoot;
}

QString TFileBrowser::ListedFolder() const {
    return FFiles->rootPath();
}

std::string TFileBrowser::ProjectFolder(int entry) const {
    const TProjectSettings& settings = FSession.Settings();
    // The destination is DestRootKey when it is set, otherwise the default source root derived
    // from the project file.
    return entry == SourceRootEntry ? settings.SourceRoot()
                                    : settings.DestRootKey.value_or(DefaultSourceRoot(settings.ProjectFile));
}

void TFileBrowser::ShowProjectFolder(int entry) {
    // Without a project, or with no entry chosen (-1), nothing changes.
    if (FSession.ProjectFile().empty() || entry < 0)
        return;
    const std::string folder = ProjectFolder(entry);
    // FShown is recorded even when the folder does not exist, so a later settings change that
    // makes it valid can still move the tree.
    FShown = {entry, folder};
    const QString path = QString::fromStdString(folder);
    if (!path.isEmpty() && QFileInfo(path).isDir())
        SetRoot(path);
}

void TFileBrowser::SettingsChange() {
    // A root changed in the settings moves the tree; another change leaves where the user went.
    if (FShown && !FSession.ProjectFile().empty() && ProjectFolder(FShown->first) != FShown->second)
        ShowProjectFolder(FShown->first);
}

void TFileBrowser::cboBrowserChange() {
    ShowProjectFolder(cboBrowser->currentIndex());
}

void TFileBrowser::ShellListView1DblClick() {
    const QModelIndex file = ShellListView1->currentIndex();
    // Nothing happens without a current file or a listed folder.
    if (!file.isValid() || ListedFolder().isEmpty())
        return;
    // The proxy index is mapped back to the file model, and its name is joined to the listed
    // folder.
    emit OpenFileRequested(QDir(ListedFolder()).filePath(FFiles->fileName(FListed->mapToSource(file))));
}

void TFileBrowser::SetRoot(const QString& folder) {
    // The folder is made absolute and cleaned, so "C:/site/../x/" becomes "C:/x", matching what
    // TFilesOnly compares.
    FRoot = QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
    ShellTreeView1->setRootIndex(FFolders->setRootPath(FRoot));
    // Clearing the tree's current item lets the list follow the new root instead of a folder from
    // before.
    ShellTreeView1->setCurrentIndex({});
    ShowFolder(FRoot);
}

void TFileBrowser::ShowFolder(const QString& folder) {
    // FListed is always created as a TFilesOnly in the constructor.
    static_cast<TFilesOnly*>(FListed)->SetFolder(QDir::cleanPath(folder));
    // Setting the root path makes the file model read the folder, and the mapped index becomes the
    // list's root.
    ShellListView1->setRootIndex(FListed->mapFromSource(FFiles->setRootPath(folder)));
}

void TFileBrowser::FilterChange() {
    const int index = FilterComboBox1->currentIndex();
    // An index of -1 (an empty combo box) or one out of range leaves the filter as it was.
    if (index >= 0 && index < int(FileFilters.size()))
        FFiles->setNameFilters(FileFilters[size_t(index)].Patterns);
}
