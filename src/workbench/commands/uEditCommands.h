#pragma once

#include "workbench/commands/uCommandUnit.h"

/// The Edit commands: the clipboard, Find and Replace in the active editor, Find and Replace
/// in Project, Save as Snip, and the HTML editor's Insert Image.
class TEditCommands : public TCommandUnit {
    Q_OBJECT
public:
    TEditCommands(TWindowCommands& table, QObject* parent);

private:
    void Attached() override;

    void Cut();
    void Copy();
    void Paste();
    void SaveAsSnip();
    void Find();
    void Replace();
    void FindInProject();
    void UndoReplaceInProject();
    void InsertImage();
};
