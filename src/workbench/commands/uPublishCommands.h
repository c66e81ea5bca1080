#pragma once

#include "workbench/commands/uCommandUnit.h"

/// The Publish command: the publishing dialog for the open project.
class TPublishCommands : public TCommandUnit {
    Q_OBJECT
public:
    TPublishCommands(TWindowCommands& table, QObject* parent);

private:
    void Publish();
};
