/*
 * Lists the problems held by the shared TPageProblems registry and takes the user to one on a
 * double-click. The constructor builds the list and connects the registry's Changed signal to
 * Refresh, which rebuilds every row from the current entries. Each row stores its entry's index in
 * the registry, and ItemActivated looks that index up again in the entries at the time of the
 * click. The panel hides itself whenever the list has no rows.
 */
#include "workbench/uProblemsPanel.h"

#include "editors/uPageProblems.h"
#include "editors/uSourceEditor.h"
#include "platform/uErrorBoundary.h"

#include <QHeaderView>
#include <QLabel>
#include <QTreeWidget>
#include <QVBoxLayout>

TProblemsPanel::TProblemsPanel(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("pnlProblems"));
    auto* caption = new QLabel(QStringLiteral("Problems"), this);
    lvProblems = new QTreeWidget(this);
    lvProblems->setObjectName(QStringLiteral("lvProblems"));
    lvProblems->setRootIsDecorated(false);
    lvProblems->setUniformRowHeights(true);
    lvProblems->setHeaderLabels({QStringLiteral("Page"), QStringLiteral("Line"), QStringLiteral("Column"),
                                 QStringLiteral("Message")});
    lvProblems->header()->setStretchLastSection(true);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 2, 0, 0);
    layout->setSpacing(2);
    layout->addWidget(caption);
    layout->addWidget(lvProblems);
    setMaximumHeight(180);
    connect(&TPageProblems::Instance(), &TPageProblems::Changed, this,
            Guarded(this, &TProblemsPanel::Refresh));
    connect(lvProblems, &QTreeWidget::itemDoubleClicked, this, Guarded(this, &TProblemsPanel::ItemActivated));
    Refresh();
}

void TProblemsPanel::Refresh() {
    lvProblems->clear();
    const auto& entries = TPageProblems::Instance().Entries();
    for (size_t i = 0; i < entries.size(); ++i) {
        const TPageProblems::TEntry& entry = entries[i];
        // Entries whose editor is gone get no row. The stored index i is still the entry's place
        // in Entries(), not the row number, so rows and entries can differ after a skip.
        if (entry.Editor.isNull())
            continue;
        const TPageProblem& problem = entry.Problem;
        auto* item = new QTreeWidgetItem(
            lvProblems, {entry.Page, QString::number(problem.Line), QString::number(problem.Column),
                         (problem.Level == TProblemLevel::Error ? QStringLiteral("Error: ")
                                                                : QStringLiteral("Warning: ")) +
                             QString::fromStdString(problem.Message)});
        item->setData(0, Qt::UserRole, qulonglong(i));
    }
    setVisible(lvProblems->topLevelItemCount() > 0);
}

void TProblemsPanel::ItemActivated(QTreeWidgetItem* item) {
    const auto& entries = TPageProblems::Instance().Entries();
    // The index is checked again against the entries as they are now. A stale or out-of-range
    // index, or an editor that has gone, makes the double-click do nothing.
    const auto index = size_t(item->data(0, Qt::UserRole).toULongLong());
    if (index >= entries.size() || entries[index].Editor.isNull())
        return;
    TPageProblems::GoTo(*entries[index].Editor, entries[index].Problem);
}
