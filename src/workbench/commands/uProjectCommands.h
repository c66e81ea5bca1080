#pragma once

#include "editors/uDocumentFrame.h"
#include "workbench/commands/uCommandUnit.h"

#include <QStringList>

/// The Project commands: new, open, save, close and properties of the project, new files
/// made for it and the commands of the project tree.
class TProjectCommands : public TCommandUnit {
    Q_OBJECT
public:
    TProjectCommands(TWindowCommands& table, QObject* parent);

private:
    void Attached() override;

    void New();
    void Open();
    void Save();
    void Close();
    void Properties();
    void NewSource();
    void NewScriptFile();
    void AddFiles();
    void Delete();
    void Edit();
    void RemoveDuplicates();
    void RemoveMissing();
    /// Opens the file of the tree's selected node (a double click on the tree).
    void OpenSelectedFile();

    /// The save dialog, then a new editor tab of kind for the chosen file started from
    /// blankTemplate and saved; the chosen path, or "" when cancelled or not written.
    QString NewProjectFile(TDocumentKind kind, const QString& filter, const QString& defaultExt,
                           const QString& blankTemplate);
};

/// Names the paths that a project-file line cannot hold whole; none of them was added.
[[nodiscard]] QString TooLongForProjectMessage(const QStringList& paths);
