/*
 * Sets up a two-column, read-only table for library entries and fills it from a vector. Each row
 * shows the entry's tree image beside its name, with its file name in the second column.
 * SelectedFileName reads the file name back from the row of the first selected item.
 */
#include "workbench/uLibraryList.h"

#include "project/uProjectTree.h"

#include <QHeaderView>

namespace {

constexpr int kNameWidth = 150;
constexpr int kFileNameWidth = 255;
constexpr int kImageSize = 22;
// ColumnCount follows the last column, so it counts them; the constructor creates the table with
// that many columns.
enum TColumn { NameColumn, FileNameColumn, ColumnCount };

} // namespace

TLibraryList::TLibraryList(const QString& name, QWidget* parent) : QTableWidget(0, ColumnCount, parent) {
    setObjectName(name);
    setHorizontalHeaderLabels({QStringLiteral("Name"), QStringLiteral("Filename")});
    setColumnWidth(NameColumn, kNameWidth);
    setColumnWidth(FileNameColumn, kFileNameWidth);
    horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    verticalHeader()->hide();
    setShowGrid(true);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setIconSize(QSize(kImageSize, kImageSize));
    setWordWrap(false);
}

void TLibraryList::Fill(const std::vector<TLibraryEntry>& entries) {
    // clearContents deletes the old items but keeps the header labels; setRowCount then sizes the
    // table to the entries, giving no rows for an empty vector.
    clearContents();
    setRowCount(int(entries.size()));
    int row = 0;
    for (const TLibraryEntry& entry : entries) {
        setItem(row, NameColumn,
                new QTableWidgetItem(TProjectTree::TreeImage(entry.ImageIndex),
                                     QString::fromStdString(entry.Name)));
        setItem(row, FileNameColumn, new QTableWidgetItem(QString::fromStdString(entry.FileName)));
        ++row;
    }
}

QString TLibraryList::SelectedFileName() const {
    const QList<QTableWidgetItem*> selected = selectedItems();
    if (selected.isEmpty())
        return {};
    // Any selected cell gives its row, since selection is by whole rows; the path comes from that
    // row's second column, and "" is returned when no item was set there.
    const QTableWidgetItem* path = item(selected.first()->row(), FileNameColumn);
    return path ? path->text() : QString();
}
