#include "project/uProjectTree.h"

#include "project/core/uFileKinds.h"
#include "project/uMyTreeNode.h"
#include "storage/uFileIO.h"

#include <QFileInfo>
#include <QHeaderView>
#include <QIcon>
#include <QSet>

TProjectTree::TProjectTree(QWidget* parent) : QTreeWidget(parent) {
    setObjectName(QStringLiteral("tvProject"));
    setHeaderHidden(true);
    setColumnCount(1);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setIconSize(QSize(22, 22));
    setUniformRowHeights(true);
    setStyleSheet(QStringLiteral("QTreeView::item { height: 22px; }"));
    for (const TFileKindInfo& kind : FileKinds()) {
        auto* node = new TMyTreeNode;
        node->setText(0, QString::fromUtf8(kind.CategoryCaption));
        node->StateIndex = kind.Category;
        node->SetImageIndex(0, 1);
        addTopLevelItem(node);
    }
}

TMyTreeNode* TProjectTree::FindCategoryNode(int category) const {
    for (QTreeWidgetItemIterator it(const_cast<TProjectTree*>(this)); *it; ++it) {
        auto* node = static_cast<TMyTreeNode*>(*it);
        if (!node->IsFileNode() && node->StateIndex == category)
            return node;
    }
    return nullptr;
}

TMyTreeNode* TProjectTree::AddFileNode(const std::string& path) {
    const TFileKindInfo& kind = FileKindOf(path);
    TMyTreeNode* category = FindCategoryNode(kind.Category);
    auto* node = new TMyTreeNode;
    node->setText(0, QFileInfo(QString::fromStdString(path)).fileName());
    node->FilePath = path;
    node->SetImageIndex(kind.ImageIndex, kind.ImageIndex);
    category->addChild(node);
    category->setExpanded(true);
    return node;
}

TMyTreeNode* TProjectTree::SelectedFileNode() const {
    auto* node = static_cast<TMyTreeNode*>(currentItem());
    if (!node || !node->isSelected() || !node->IsFileNode())
        return nullptr;
    return node;
}

void TProjectTree::ClearFileNodes() {
    for (int i = 0; i < topLevelItemCount(); ++i)
        qDeleteAll(topLevelItem(i)->takeChildren());
}

std::vector<TMyTreeNode*> TProjectTree::FileNodes() const {
    std::vector<TMyTreeNode*> nodes;
    for (int i = 0; i < topLevelItemCount(); ++i) {
        QTreeWidgetItem* category = topLevelItem(i);
        for (int j = 0; j < category->childCount(); ++j)
            nodes.push_back(static_cast<TMyTreeNode*>(category->child(j)));
    }
    return nodes;
}

std::vector<std::string> TProjectTree::FilePaths() const {
    std::vector<std::string> paths;
    for (const TMyTreeNode* node : FileNodes())
        paths.push_back(node->FilePath);
    return paths;
}

bool TProjectTree::RemoveDuplicates() {
    QSet<QString> seen;
    bool removed = false;
    const std::vector<TMyTreeNode*> nodes = FileNodes();
    for (auto it = nodes.rbegin(); it != nodes.rend(); ++it) {
        const QString key = QString::fromStdString((*it)->FilePath).toCaseFolded();
        if (seen.contains(key)) {
            RemoveFileNode(*it);
            removed = true;
        } else {
            seen.insert(key);
        }
    }
    return removed;
}

bool TProjectTree::RemoveMissing() {
    bool removed = false;
    const std::vector<TMyTreeNode*> nodes = FileNodes();
    for (auto it = nodes.rbegin(); it != nodes.rend(); ++it) {
        if (!IsExistingFile((*it)->FilePath)) {
            RemoveFileNode(*it);
            removed = true;
        }
    }
    return removed;
}

void TProjectTree::RemoveFileNode(TMyTreeNode* node) {
    delete node; // a QTreeWidgetItem takes itself out of its parent when deleted
}

QIcon TProjectTree::TreeImage(int index) {
    // The 22-pixel tree image list: closed and open category, then the file kinds.
    static const char* const Names[] = {"folder",        "folder-open",    "text-html", "image-x-generic",
                                        "text-x-script", "text-x-generic", "text-css",  "preferences-other"};
    if (index < 0 || index >= static_cast<int>(std::size(Names)))
        return {};
    return QIcon::fromTheme(QString::fromLatin1(Names[index]));
}
