#pragma once

#include <QTreeView>

class TProjectFiles;

/// The project tree (tvProject): shows the project's file list, seven category nodes with
/// the file nodes below them, each with the tree image of its kind. Read-only; categories
/// expand as files arrive.
class TProjectTree : public QTreeView {
    Q_OBJECT
public:
    TProjectTree(TProjectFiles& files, QWidget* parent);

    [[nodiscard]] TProjectFiles& Files() const { return FFiles; }
    /// The category node of a category number (the model's FindCategoryNode).
    [[nodiscard]] QModelIndex FindCategoryNode(int category) const;
    /// The selected node when it is a file node; invalid for a category or no selection.
    [[nodiscard]] QModelIndex SelectedFileNode() const;

    /// The icon of an index of the tree image list (0 and 1 the closed and open category).
    [[nodiscard]] static QIcon TreeImage(int index);

private:
    TProjectFiles& FFiles;
};
