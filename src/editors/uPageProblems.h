#pragma once

#include "publish/core/uPageValidation.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <vector>

class TSourceEditor;

/// The problems found in the open pages, by editor, for the Problems panel.
class TPageProblems : public QObject {
    Q_OBJECT
public:
    struct TEntry {
        QPointer<TSourceEditor> Editor;
        QString Page;
        TPageProblem Problem;
    };

    /// The one list of the program.
    [[nodiscard]] static TPageProblems& Instance();

    /// editor's page now has these problems (none clears them).
    void Set(TSourceEditor* editor, const QString& page, const std::vector<TPageProblem>& problems);
    void Clear(TSourceEditor* editor) { Set(editor, {}, {}); }
    [[nodiscard]] const std::vector<TEntry>& Entries() const { return FEntries; }

    /// Shows the problem's place in editor: its tab and the editor become current, the caret
    /// goes to the problem.
    static void GoTo(TSourceEditor& editor, const TPageProblem& problem);

signals:
    void Changed();

private:
    std::vector<TEntry> FEntries;
};
