/*
 * Holds the program-wide list of problems per source editor, replaced one editor at a time, and
 * moves the view to a chosen problem. Entries keep a QPointer to their editor, so entries of a
 * destroyed editor are dropped by the next Set for any editor.
 */
#include "editors/uPageProblems.h"

#include "editors/uSourceEditor.h"

#include <QStackedWidget>
#include <QTabWidget>
#include <algorithm>

TPageProblems& TPageProblems::Instance() {
    static TPageProblems problems;
    return problems;
}

void TPageProblems::Set(TSourceEditor* editor, const QString& page,
                        const std::vector<TPageProblem>& problems) {
    // Removes this editor's old entries along with any whose editor is gone. Changed is emitted
    // only if something was removed or added, so clearing an editor that has no entries stays
    // silent.
    const auto removed = std::remove_if(FEntries.begin(), FEntries.end(), [editor](const TEntry& entry) {
        return entry.Editor.isNull() || entry.Editor == editor;
    });
    const bool had = removed != FEntries.end();
    FEntries.erase(removed, FEntries.end());
    for (const TPageProblem& problem : problems)
        FEntries.push_back({editor, page, problem});
    if (had || !problems.empty())
        emit Changed();
}

// Walks up the parents from the editor. A QTabWidget keeps its pages in an inner stack, so when
// the parent's parent is a tab widget, child is the page to make current.
void TPageProblems::GoTo(TSourceEditor& editor, const TPageProblem& problem) {
    // Each stack on the way up (the document tabs, a frame's own tabs) shows the editor's side.
    for (QWidget* child = &editor; QWidget* parent = child->parentWidget(); child = parent)
        if (auto* tabs = qobject_cast<QTabWidget*>(parent->parentWidget()))
            tabs->setCurrentWidget(child);
        else if (auto* stack = qobject_cast<QStackedWidget*>(parent))
            stack->setCurrentWidget(child);
    const long length = editor.SendScintilla(QsciScintillaBase::SCI_GETLENGTH);
    // The stored position is clamped into the text, so a problem found in an older, longer text
    // lands at the end.
    const long position = std::clamp(long(problem.Position), 0L, length);
    editor.SendScintilla(QsciScintillaBase::SCI_GOTOPOS, static_cast<unsigned long>(position));
    editor.SendScintilla(QsciScintillaBase::SCI_SCROLLCARET);
    editor.setFocus();
}
