#pragma once

#include "editors/uEditorHost.h"

#include <QObject>

class QAction;

/// The main window's command table: one QAction per command, with the caption,
/// shortcut and hint (tool tip and status tip) of the table. Commands are never
/// disabled; each handler checks its own preconditions.
class TMainActions : public QObject, public TWindowCommands {
    Q_OBJECT
public:
    explicit TMainActions(QObject* parent);

    /// Every action, in the order of the table.
    [[nodiscard]] QList<QAction*> All() const;

private:
    QAction* Make(const char* name, const QString& caption, const QString& shortcut, const QString& hint,
                  const QString& iconName);
    QList<QAction*> FAll;
};
