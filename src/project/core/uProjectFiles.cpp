/*
 * Presents the project's files as a two-level tree model. The top rows are the seven file kinds,
 * and each one's files sit in FFiles in adding order. A node's internal id encodes its level: 0
 * for a category, and category row + 1 for a file. From that id, index, parent, data, FilePath and
 * RemoveFile find the right vector without keeping any index objects. AddFile and Assign place
 * paths by FileKindOf, while RemoveDuplicates and RemoveMissing share a bottom-to-top removal
 * walk.
 */
#include "project/core/uProjectFiles.h"

#include "project/core/uFileKinds.h"
#include "storage/uFileIO.h"

#include <QFileInfo>
#include <QSet>

namespace {

// A category node's internal id is 0; a file node's is its category number + 1.
constexpr quintptr CategoryId = 0;

} // namespace

TProjectFiles::TProjectFiles(QObject* parent) : QAbstractItemModel(parent) {}

QModelIndex TProjectFiles::index(int row, int column, const QModelIndex& parent) const {
    // The row is checked against rowCount(parent). A file node has no rows, so no index below a
    // file node can be made.
    if (column != 0 || row < 0 || row >= rowCount(parent))
        return {};
    // A file node's id is its category row plus one, so it can never be 0, the category id.
    return createIndex(row, 0, parent.isValid() ? static_cast<quintptr>(parent.row()) + 1 : CategoryId);
}

QModelIndex TProjectFiles::parent(const QModelIndex& child) const {
    if (!child.isValid() || child.internalId() == CategoryId)
        return {};
    // Subtracting one from a file node's id gives back its category row.
    return createIndex(static_cast<int>(child.internalId() - 1), 0, CategoryId);
}

int TProjectFiles::rowCount(const QModelIndex& parent) const {
    if (!parent.isValid())
        return static_cast<int>(FFiles.size());
    if (parent.internalId() != CategoryId)
        return 0;
    return static_cast<int>(FFiles[static_cast<size_t>(parent.row())].size());
}

int TProjectFiles::columnCount(const QModelIndex& parent) const {
    Q_UNUSED(parent);
    return 1;
}

QVariant TProjectFiles::data(const QModelIndex& index, int role) const {
    if (!index.isValid())
        return {};
    if (!IsFileNode(index)) {
        // A category node's row indexes FileKinds directly, since FFiles is laid out in the same
        // order.
        const TFileKindInfo& kind = FileKinds()[static_cast<size_t>(index.row())];
        switch (role) {
        case Qt::DisplayRole:
            return QString::fromUtf8(kind.CategoryCaption);
        case CategoryRole:
            return kind.Category;
        case ImageIndexRole:
            return 0;
        case SelectedImageIndexRole:
            return 1;
        default:
            return {};
        }
    }
    // internalId() - 1 selects the category vector, and the row selects the file within it.
    const std::string& path = FFiles[index.internalId() - 1][static_cast<size_t>(index.row())];
    switch (role) {
    case Qt::DisplayRole:
        return QFileInfo(QString::fromStdString(path)).fileName();
    case FilePathRole:
        return QString::fromStdString(path);
    case ImageIndexRole:
    case SelectedImageIndexRole:
        // The image comes from the file's kind, so it is worked out again from the path on every
        // read.
        return FileKindOf(path).ImageIndex;
    default:
        return {};
    }
}

Qt::ItemFlags TProjectFiles::flags(const QModelIndex& index) const {
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (IsFileNode(index))
        flags |= Qt::ItemNeverHasChildren;
    return flags;
}

QModelIndex TProjectFiles::FindCategoryNode(int category) const {
    // In kKinds each category number equals its row, so categories 0 to 6 are always found.
    for (int row = 0; row < rowCount(); ++row)
        if (FileKinds()[static_cast<size_t>(row)].Category == category)
            return index(row, 0);
    return {};
}

bool TProjectFiles::IsFileNode(const QModelIndex& index) {
    return index.isValid() && index.internalId() != CategoryId;
}

std::string TProjectFiles::FilePath(const QModelIndex& index) const {
    // An index from another model could carry the same ids, so it is refused rather than read into
    // this model's vectors.
    if (!IsFileNode(index) || index.model() != this)
        return {};
    return FFiles[index.internalId() - 1][static_cast<size_t>(index.row())];
}

QModelIndex TProjectFiles::AddFile(const std::string& path) {
    // Every kind's category is among the seven rows, so category is always valid here.
    const QModelIndex category = FindCategoryNode(FileKindOf(path).Category);
    std::vector<std::string>& files = FFiles[static_cast<size_t>(category.row())];
    const int row = static_cast<int>(files.size());
    beginInsertRows(category, row, row);
    files.push_back(path);
    endInsertRows();
    return index(row, 0, category);
}

void TProjectFiles::RemoveFile(const QModelIndex& index) {
    if (!IsFileNode(index) || index.model() != this)
        return;
    std::vector<std::string>& files = FFiles[index.internalId() - 1];
    beginRemoveRows(index.parent(), index.row(), index.row());
    files.erase(files.begin() + index.row());
    endRemoveRows();
}

void TProjectFiles::Assign(const std::vector<std::string>& paths) {
    // The new layout is built aside and swapped in inside a single reset, so views see one change
    // rather than one per path.
    TCategories files;
    for (const std::string& path : paths)
        files[static_cast<size_t>(FindCategoryNode(FileKindOf(path).Category).row())].push_back(path);
    beginResetModel();
    FFiles = std::move(files);
    endResetModel();
}

// Paths come out category by category, so adding order across categories is not kept.
std::vector<std::string> TProjectFiles::FilePaths() const {
    std::vector<std::string> paths;
    for (const std::vector<std::string>& files : FFiles)
        paths.insert(paths.end(), files.begin(), files.end());
    return paths;
}

template <class TPredicate> bool TProjectFiles::RemoveFilesWhere(TPredicate remove) {
    bool removed = false;
    // Walking from the last row up means removing a row never shifts a row still to be visited.
    // Each removal sends its own row signals.
    for (int category = rowCount() - 1; category >= 0; --category) {
        const std::vector<std::string>& files = FFiles[static_cast<size_t>(category)];
        for (int row = static_cast<int>(files.size()) - 1; row >= 0; --row) {
            if (remove(files[static_cast<size_t>(row)])) {
                RemoveFile(index(row, 0, index(category, 0)));
                removed = true;
            }
        }
    }
    return removed;
}

bool TProjectFiles::RemoveDuplicates() {
    QSet<QString> seen;
    return RemoveFilesWhere([&seen](const std::string& path) {
        // The case-folded path is the key. Because the walk is bottom to top, the lowest of equal
        // nodes is seen first and kept: with "a.htm" above "A.HTM", the upper one is removed.
        const QString key = QString::fromStdString(path).toCaseFolded();
        if (seen.contains(key))
            return true;
        seen.insert(key);
        return false;
    });
}

bool TProjectFiles::RemoveMissing() {
    // Every entry is checked on disk, so an entry for a file that has gone away is removed even if
    // the file comes back later.
    return RemoveFilesWhere([](const std::string& path) { return !IsExistingFile(path); });
}
