/*
 * A project tree item that keeps a normal and a selected image index and shows the matching tree
 * image as its column-0 icon.
 */
#include "project/uMyTreeNode.h"

#include "project/uProjectTree.h"

TMyTreeNode::TMyTreeNode() : QTreeWidgetItem(NodeType) {}

void TMyTreeNode::SetImageIndex(int imageIndex, int selectedIndex) {
    FImageIndex = imageIndex;
    FSelectedIndex = selectedIndex;
    emitDataChanged();
}

QVariant TMyTreeNode::data(int column, int role) const {
    if (role == Qt::DecorationRole && column == 0) {
        // An item that is not yet in a tree counts as unselected.
        const bool selected = treeWidget() && isSelected();
        return TProjectTree::TreeImage(selected ? FSelectedIndex : FImageIndex);
    }
    return QTreeWidgetItem::data(column, role);
}
