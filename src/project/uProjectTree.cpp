/*
 * A read-only tree view over the project file model. Each row's icon comes from the tree image
 * list, through the model's image index roles. The delegate picks the normal or the selected index
 * for each row, and TreeImage maps that index to a theme icon. Categories expand as rows are
 * inserted and when the model resets. Lookups of a category node go to the model, and the selected
 * file node comes from the view's current index.
 */
#include "project/uProjectTree.h"

#include "platform/uErrorBoundary.h"
#include "project/core/uProjectFiles.h"

#include <QIcon>
#include <QStyledItemDelegate>

namespace {

// Draws each node with its tree image, the selected one while the node is selected.
class TTreeImageDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override {
        QStyledItemDelegate::initStyleOption(option, index);
        // Selection is read from the style state the view sets, so the selected image follows the
        // highlight.
        const bool selected = option->state & QStyle::State_Selected;
        const int image =
            index.data(selected ? TProjectFiles::SelectedImageIndexRole : TProjectFiles::ImageIndexRole)
                .toInt();
        option->icon = TProjectTree::TreeImage(image);
        option->features |= QStyleOptionViewItem::HasDecoration;
    }
};

} // namespace

TProjectTree::TProjectTree(TProjectFiles& files, QWidget* parent) : QTreeView(parent), FFiles(files) {
    setObjectName(QStringLiteral("tvProject"));
    setHeaderHidden(true);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setIconSize(QSize(22, 22));
    setUniformRowHeights(true);
    // The item height matches the 22-pixel icons and, with uniform row heights, keeps every row
    // the same height.
    setStyleSheet(QStringLiteral("QTreeView::item { height: 22px; }"));
    setItemDelegate(new TTreeImageDelegate(this));
    setModel(&files);
    connect(&files, &QAbstractItemModel::rowsInserted, this,
            Guarded([this](const QModelIndex& parent) { expand(parent); }));
    connect(&files, &QAbstractItemModel::modelReset, this, &QTreeView::expandAll);
}

QModelIndex TProjectTree::FindCategoryNode(int category) const {
    return FFiles.FindCategoryNode(category);
}

QModelIndex TProjectTree::SelectedFileNode() const {
    const QModelIndex node = currentIndex();
    // The current index and the selection are kept apart in Qt, so a node counts only when it is
    // both current and selected.
    if (!TProjectFiles::IsFileNode(node) || !selectionModel()->isSelected(node))
        return {};
    return node;
}

QIcon TProjectTree::TreeImage(int index) {
    // The 22-pixel tree image list: closed and open category, the file kinds, then the
    // library entries (an HTML template, a snippet).
    static const char* const Names[] = {"folder",          "folder-open",       "text-html",
                                        "image-x-generic", "text-x-script",     "text-x-generic",
                                        "text-css",        "preferences-other", "document-new-from-template",
                                        "insert-text"};
    // A negative index or one past the ten names gives a null icon.
    if (index < 0 || index >= static_cast<int>(std::size(Names)))
        return {};
    return QIcon::fromTheme(QString::fromLatin1(Names[index]));
}
