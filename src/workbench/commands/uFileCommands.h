#pragma once

#include "workbench/commands/uCommandUnit.h"

/// The File commands: new, open, save, close of the editor tabs, and Exit.
class TFileCommands : public TCommandUnit {
    Q_OBJECT
public:
    TFileCommands(TWindowCommands& table, QObject* parent);

private:
    void New();
    void Open();
    void Save();
    void SaveAs();
    void SaveAll();
    void SaveAsTemplate();
    void Close();
    void CloseAll();
    void Exit();
};
