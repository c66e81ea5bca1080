#pragma once

#include "editors/uEditorHost.h"
#include "platform/uErrorBoundary.h"

#include <QAction>
#include <QList>
#include <QObject>
#include <optional>
#include <vector>

class TDocumentTabs;
class TLogPanel;
class TProjectSearchPanel;
class TProjectTree;
class TfrmMain;

/// What the command handlers work on: the main window and the parts it is built of.
struct TWorkbench {
    TfrmMain& Window;
    TDocumentTabs& Tabs;
    TProjectTree& Tree;
    TProjectSearchPanel& Search;
    TLogPanel& Log;
};

/// The texts of one command: object name, caption, key (portable text, "" for none), hint
/// (status tip; "" gives a tool tip of the caption and key) and theme icon name.
struct TCommandText {
    const char* Name;
    const char* Caption;
    const char* Key;
    const char* Hint;
    const char* Icon;
};

/// One group of the window's commands: it makes its entries of the command table, each
/// with its texts, key and icon, and connects each to its handler in the same row. The
/// handlers run once the window has attached its parts; before (a table made for an editor
/// frame alone) a command does nothing. Commands are never disabled; each handler checks its
/// own preconditions.
class TCommandUnit : public QObject {
    Q_OBJECT
public:
    TCommandUnit(const char* name, TWindowCommands& table, QObject* parent);

    /// The unit's actions, in the order they were made.
    [[nodiscard]] const QList<QAction*>& Actions() const { return FActions; }
    /// The entries of the command table the unit fills.
    [[nodiscard]] const std::vector<TWindowCommand>& Commands() const { return FCommands; }
    /// Hands the unit the window's parts; the handlers run from now on.
    void Attach(const TWorkbench& bench);

protected:
    /// Makes the command's action, puts it into the table and runs handler, through the
    /// error boundary, when it is triggered.
    template <typename Unit>
    QAction* Add(TWindowCommand command, const TCommandText& text, void (Unit::*handler)()) {
        QAction* action = Add(command, text);
        auto* unit = static_cast<Unit*>(this);
        connect(action, &QAction::triggered, this, Guarded([this, unit, handler] {
                    if (FBench)
                        (unit->*handler)();
                }));
        return action;
    }
    /// A command without a handler of its own.
    QAction* Add(TWindowCommand command, const TCommandText& text);
    /// More wiring once the parts are there (signals of the parts that run the unit's handlers).
    virtual void Attached() {}

    [[nodiscard]] const TWorkbench& Bench() const { return *FBench; }
    [[nodiscard]] const TWindowCommands& Table() const { return FTable; }

private:
    TWindowCommands& FTable;
    QList<QAction*> FActions;
    std::vector<TWindowCommand> FCommands;
    std::optional<TWorkbench> FBench;
};
