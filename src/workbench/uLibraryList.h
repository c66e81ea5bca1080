#pragma once

#include "editors/core/uLibraries.h"

#include <QTableWidget>
#include <vector>

/// A read-only report list of library files: "Name" and "Filename" columns with grid
/// lines and whole-row selection, each row with its tree image.
class TLibraryList : public QTableWidget {
    Q_OBJECT
public:
    TLibraryList(const QString& name, QWidget* parent);

    /// Replaces the rows by entries, in their order.
    void Fill(const std::vector<TLibraryEntry>& entries);
    /// The full path of the selected row; "" when no row is selected.
    [[nodiscard]] QString SelectedFileName() const;
};
