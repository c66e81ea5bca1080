#pragma once

#include "editors/uEditorHost.h"

#include <QList>
#include <QObject>
#include <vector>

class QAction;
class TCommandUnit;
struct TWorkbench;

/// The main window's command table, filled by its units, one per group of commands: File,
/// Project, Edit, Publish, Tools and Help (uFileCommands.h and its neighbours), each with its
/// commands' texts, keys, icons and handlers. The window makes the set, puts the actions on
/// its ribbon, tool bar and menus, and attaches its parts; made alone (for an editor frame
/// without the window) the commands are there and do nothing.
class TWindowCommandSet : public QObject, public TWindowCommands {
    Q_OBJECT
public:
    explicit TWindowCommandSet(QObject* parent);

    /// Every action, unit by unit.
    [[nodiscard]] QList<QAction*> All() const;
    /// The units, in the order of the groups.
    [[nodiscard]] const std::vector<TCommandUnit*>& Units() const { return FUnits; }
    /// Hands every unit the window's parts; the handlers run from now on.
    void Attach(const TWorkbench& bench);

private:
    std::vector<TCommandUnit*> FUnits;
};
