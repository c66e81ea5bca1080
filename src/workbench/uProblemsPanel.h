#pragma once

#include <QWidget>

class QTreeWidget;
class QTreeWidgetItem;

/// The Problems panel beside the log: the problems of the open pages (page, line, column,
/// message); a double-click shows the problem's place. Shown while there are problems.
class TProblemsPanel : public QWidget {
    Q_OBJECT
public:
    explicit TProblemsPanel(QWidget* parent = nullptr);

    QTreeWidget* lvProblems;

private:
    void Refresh();
    void ItemActivated(QTreeWidgetItem* item);
};
