#pragma once

#include "workbench/commands/uCommandUnit.h"

/// The Help commands: the help pages on the start page and the About box.
class THelpCommands : public TCommandUnit {
    Q_OBJECT
public:
    THelpCommands(TWindowCommands& table, QObject* parent);

private:
    void Contents();
    void About();
};
