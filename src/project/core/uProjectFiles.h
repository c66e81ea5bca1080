#pragma once

#include <QAbstractItemModel>
#include <array>
#include <string>
#include <vector>

/// The project's file list as the project tree shows it: the seven category nodes at the
/// top (never removed) and below them one file node per entry, in the order of adding
/// within each category. A file may appear more than once. Views, the publisher and
/// anything else that needs the list read it here.
class TProjectFiles : public QAbstractItemModel {
    Q_OBJECT
public:
    /// What a node carries besides its caption (Qt::DisplayRole).
    enum TRole {
        FilePathRole = Qt::UserRole + 1, // a file node's full path, exactly as added (QString)
        CategoryRole,                    // a category node's category number
        ImageIndexRole,                  // the tree image shown normally
        SelectedImageIndexRole,          // the tree image shown while selected
    };

    explicit TProjectFiles(QObject* parent = nullptr);

    [[nodiscard]] QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    [[nodiscard]] QModelIndex parent(const QModelIndex& child) const override;
    [[nodiscard]] int rowCount(const QModelIndex& parent = {}) const override;
    [[nodiscard]] int columnCount(const QModelIndex& parent = {}) const override;
    [[nodiscard]] QVariant data(const QModelIndex& index, int role) const override;
    [[nodiscard]] Qt::ItemFlags flags(const QModelIndex& index) const override;

    /// The first node, top to bottom, whose category number is category; invalid if none.
    [[nodiscard]] QModelIndex FindCategoryNode(int category) const;
    /// True for a node below a category node.
    [[nodiscard]] static bool IsFileNode(const QModelIndex& index);
    /// The full path of a file node; "" for anything else.
    [[nodiscard]] std::string FilePath(const QModelIndex& index) const;

    /// Appends a file node for path under the category of its kind and returns it.
    QModelIndex AddFile(const std::string& path);
    /// Removes a file node; anything else is left alone.
    void RemoveFile(const QModelIndex& index);
    /// Replaces every file node by the files of paths, each under its category.
    void Assign(const std::vector<std::string>& paths);

    /// The full path of every file node, top to bottom (category by category).
    [[nodiscard]] std::vector<std::string> FilePaths() const;
    /// Walking bottom to top, removes each file node whose path (ignoring letter case)
    /// was already seen, so the lowest of equal nodes stays. True when one was removed.
    bool RemoveDuplicates();
    /// Removes each file node whose path names no existing file. True when one was removed.
    bool RemoveMissing();

private:
    using TCategories = std::array<std::vector<std::string>, 7>;

    /// Removes, bottom to top, each file node for which remove(path) says so.
    template <class TPredicate> bool RemoveFilesWhere(TPredicate remove);

    TCategories FFiles; // by category number
};
