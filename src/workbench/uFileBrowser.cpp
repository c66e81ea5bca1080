#include "workbench/uFileBrowser.h"

#include "platform/uErrorBoundary.h"
#include "project/core/uProjectFile.h"
#include "project/core/uProjectSession.h"
#include "storage/uBigIni.h"

#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QListView>
#include <QTreeView>
#include <QVBoxLayout>
#include <array>

namespace {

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

} // namespace

TFileBrowser::TFileBrowser(const TProjectSession& session, QWidget* parent)
    : QWidget(parent), FSession(session) {
    setObjectName(QStringLiteral("tsBrowser"));

    cboBrowser = new QComboBox(this);
    cboBrowser->setObjectName(QStringLiteral("cboBrowser"));
    cboBrowser->addItems({QStringLiteral("Source Root"), QStringLiteral("Destination Root")});
    cboBrowser->setCurrentIndex(SourceRootEntry);

    FFolders = new QFileSystemModel(this);
    FFolders->setFilter(QDir::AllDirs | QDir::NoDotAndDotDot | QDir::Drives);
    FFolders->setReadOnly(true);
    ShellTreeView1 = new QTreeView(this);
    ShellTreeView1->setObjectName(QStringLiteral("ShellTreeView1"));
    ShellTreeView1->setModel(FFolders);
    ShellTreeView1->setHeaderHidden(true);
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
    FFiles->setFilter(QDir::Files);
    FFiles->setReadOnly(true);
    FFiles->setNameFilterDisables(false); // files that do not match are left out, not greyed
    ShellListView1 = new QListView(this);
    ShellListView1->setObjectName(QStringLiteral("ShellListView1"));
    ShellListView1->setModel(FFiles);
    ShellListView1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ShellListView1->setSelectionBehavior(QAbstractItemView::SelectRows);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(cboBrowser);
    layout->addWidget(ShellTreeView1, 1);
    layout->addWidget(FilterComboBox1);
    layout->addWidget(ShellListView1, 1);

    FilterChange();
    SetRoot(QDir::rootPath());

    connect(cboBrowser, &QComboBox::currentIndexChanged, this, Guarded([this](int) { cboBrowserChange(); }));
    connect(FilterComboBox1, &QComboBox::currentIndexChanged, this, Guarded([this](int) { FilterChange(); }));
    connect(ShellTreeView1->selectionModel(), &QItemSelectionModel::currentChanged, this,
            Guarded([this](const QModelIndex& current, const QModelIndex&) {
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

void TFileBrowser::ShowProjectFolder(int entry) {
    const std::string projectFile = FSession.ProjectFile();
    if (projectFile.empty() || entry < 0)
        return;
    std::string folder;
    {
        TBigIniFile project(projectFile);
        folder = entry == SourceRootEntry
                     ? ReadSourceRoot(project, projectFile)
                     : project.ReadString(ProjectKeys::PublishingSection, ProjectKeys::DestRoot.Key,
                                          DefaultSourceRoot(projectFile));
    }
    const QString path = QString::fromStdString(folder);
    if (!path.isEmpty() && QFileInfo(path).isDir())
        SetRoot(path);
}

void TFileBrowser::cboBrowserChange() {
    ShowProjectFolder(cboBrowser->currentIndex());
}

void TFileBrowser::ShellListView1DblClick() {
    const QModelIndex file = ShellListView1->currentIndex();
    if (!file.isValid() || ListedFolder().isEmpty())
        return;
    emit OpenFileRequested(QDir(ListedFolder()).filePath(FFiles->fileName(file)));
}

void TFileBrowser::SetRoot(const QString& folder) {
    FRoot = QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
    ShellTreeView1->setRootIndex(FFolders->setRootPath(FRoot));
    ShellTreeView1->setCurrentIndex({});
    ShowFolder(FRoot);
}

void TFileBrowser::ShowFolder(const QString& folder) {
    ShellListView1->setRootIndex(FFiles->setRootPath(folder));
}

void TFileBrowser::FilterChange() {
    const int index = FilterComboBox1->currentIndex();
    if (index >= 0 && index < int(FileFilters.size()))
        FFiles->setNameFilters(FileFilters[size_t(index)].Patterns);
}
