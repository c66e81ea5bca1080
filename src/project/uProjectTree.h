#pragma once

#include <QTreeWidget>
#include <string>
#include <vector>

class TMyTreeNode;

/// The project tree (tvProject): seven category nodes that are never removed, and below
/// them one file node per entry of the project's file list, in the order of adding within
/// each category. The tree is the only in-memory copy of the file list.
class TProjectTree : public QTreeWidget {
    Q_OBJECT
public:
    explicit TProjectTree(QWidget* parent);

    /// The first node, top to bottom, whose category number is category; nullptr if none.
    [[nodiscard]] TMyTreeNode* FindCategoryNode(int category) const;
    /// Appends a file node for path under the category of its kind and returns it.
    TMyTreeNode* AddFileNode(const std::string& path);
    /// The selected node when it is a file node; nullptr for a category or no selection.
    [[nodiscard]] TMyTreeNode* SelectedFileNode() const;
    /// Removes every file node; the category nodes stay.
    void ClearFileNodes();
    /// The full path of every file node, top to bottom (category by category).
    [[nodiscard]] std::vector<std::string> FilePaths() const;
    /// Every file node, top to bottom.
    [[nodiscard]] std::vector<TMyTreeNode*> FileNodes() const;

    /// Walking bottom to top, removes each file node whose path (ignoring letter case)
    /// was already seen, so the lowest of equal nodes stays. True when one was removed.
    bool RemoveDuplicates();
    /// Removes each file node whose path names no existing file. True when one was removed.
    bool RemoveMissing();

    /// The icon of an index of the tree image list (0 and 1 the closed and open category).
    [[nodiscard]] static QIcon TreeImage(int index);

private:
    void RemoveFileNode(TMyTreeNode* node);
};
