/*
 * Builds the six command units on the set itself, which serves as their shared table, each unit a
 * child of the set. It keeps them in group order, and All and Attach walk that same order.
 */
#include "workbench/commands/uWindowCommandSet.h"

#include "workbench/commands/uEditCommands.h"
#include "workbench/commands/uFileCommands.h"
#include "workbench/commands/uHelpCommands.h"
#include "workbench/commands/uProjectCommands.h"
#include "workbench/commands/uPublishCommands.h"
#include "workbench/commands/uToolsCommands.h"

TWindowCommandSet::TWindowCommandSet(QObject* parent) : QObject(parent) {
    // The set is its own TWindowCommands, so every unit fills the same table of actions.
    TWindowCommands& table = *this;
    FUnits = {new TFileCommands(table, this),  new TProjectCommands(table, this),
              new TEditCommands(table, this),  new TPublishCommands(table, this),
              new TToolsCommands(table, this), new THelpCommands(table, this)};
}

QList<QAction*> TWindowCommandSet::All() const {
    QList<QAction*> all;
    for (const TCommandUnit* unit : FUnits)
        all << unit->Actions();
    return all;
}

void TWindowCommandSet::Attach(const TWorkbench& bench) {
    for (TCommandUnit* unit : FUnits)
        unit->Attach(bench);
}
