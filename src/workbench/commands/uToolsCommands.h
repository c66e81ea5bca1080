#pragma once

#include "workbench/commands/uCommandUnit.h"

/// The Tools commands: the global tag editor, clearing the log and the page's previews.
class TToolsCommands : public TCommandUnit {
    Q_OBJECT
public:
    TToolsCommands(TWindowCommands& table, QObject* parent);

private:
    void BrioTags();
    void ClearLog();
    void LivePreview();
    void PreviewInBrowser();
};
