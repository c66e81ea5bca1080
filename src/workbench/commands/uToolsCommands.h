#pragma once

#include "workbench/commands/uCommandUnit.h"

/// The Tools commands: the global tag editor and clearing the log.
class TToolsCommands : public TCommandUnit {
    Q_OBJECT
public:
    TToolsCommands(TWindowCommands& table, QObject* parent);

private:
    void BrioTags();
    void ClearLog();
};
