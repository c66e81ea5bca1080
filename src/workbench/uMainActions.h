#pragma once

#include <QObject>

class QAction;

/// The main window's command table: one QAction per command, with the caption,
/// shortcut and hint (tool tip and status tip) of the table. Commands are never
/// disabled; each handler checks its own preconditions.
class TMainActions : public QObject {
    Q_OBJECT
public:
    explicit TMainActions(QObject* parent);

    // actMain: File, Project, Help, Tools.
    QAction* actFileNew;
    QAction* actFIleOpen;
    QAction* actFileSave;
    QAction* actFileSaveAs;
    QAction* actFileExit;
    QAction* actFileClose;
    QAction* actProjNew;
    QAction* actProjOpen;
    QAction* actProjSave;
    QAction* actProjClose;
    QAction* actProjProp;
    QAction* actProjNewSource;
    QAction* actHelpContents;
    QAction* actFileSettings; // reserved: hidden and without a handler
    QAction* actToolsBrioTags;
    QAction* actFileSaveAll;
    QAction* actFileCloseAll;
    QAction* actProjNewScriptFile;
    QAction* actProjAdd;
    QAction* actProjDel;
    QAction* actProjEdit;
    QAction* actProjRemoveDuplicates;
    QAction* actProjRemoveMissing;
    QAction* actProjPublish;
    QAction* actToolsClearLog;
    // actNewActions: Edit.
    QAction* actEditCut;
    QAction* actEditCopy;
    QAction* actEditPaste;
    QAction* actEditFind;
    QAction* actEditReplace;

    /// Every action, in the order of the table.
    [[nodiscard]] QList<QAction*> All() const;

private:
    QAction* Make(const char* name, const QString& caption, const QString& shortcut, const QString& hint,
                  const QString& iconName);
    QList<QAction*> FAll;
};
