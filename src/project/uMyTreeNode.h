#pragma once

#include <QTreeWidgetItem>
#include <string>

/// A node of the project tree. Category nodes carry their category number in
/// StateIndex; file nodes (below a category) carry the file's full path, exactly as
/// it was added, in FilePath.
class TMyTreeNode : public QTreeWidgetItem {
public:
    static constexpr int NodeType = QTreeWidgetItem::UserType + 1;

    TMyTreeNode();

    std::string FilePath;
    int StateIndex = -1;

    /// The tree image list index shown normally and when selected.
    void SetImageIndex(int imageIndex, int selectedIndex);
    [[nodiscard]] int ImageIndex() const { return FImageIndex; }
    [[nodiscard]] int SelectedIndex() const { return FSelectedIndex; }

    /// True for a node below a category node.
    [[nodiscard]] bool IsFileNode() const { return parent() != nullptr; }

    QVariant data(int column, int role) const override;

private:
    int FImageIndex = -1;
    int FSelectedIndex = -1;
};
