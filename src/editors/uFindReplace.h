#pragma once

#include "editors/core/uTextSearch.h"

#include <QObject>
#include <QString>
#include <string>
#include <string_view>
#include <vector>

class QsciScintilla;
class TFindDialog;
class TTextDocument;

/// Find and replace for one editor: its Find and Replace dialogs and the search
/// state they share. Searching is forward from SearchStart, ignores letter case
/// and matches inside words; positions are those of the document text (each line
/// followed by CR LF). Messages go through Platform(). The dialogs belong to the
/// document shown in dialogParent: they hide while it is hidden (another tab is shown)
/// and come back with it.
class TFindReplace : public QObject {
    Q_OBJECT
public:
    /// Works on editor (UTF-8 or Latin-1), whose text document holds; the dialogs are windows
    /// of dialogParent, which owns them and this object.
    TFindReplace(QsciScintilla* editor, const TTextDocument& document, QWidget* dialogParent);

    /// The Find command: the next search starts at the top; shows dlgFind.
    void actEditFindExecute();
    /// The Replace command: the next search starts at the top; shows dlgReplace.
    void actEditReplaceExecute();
    /// Find Next of dlgFind.
    void dlgFindFind();
    /// Find Next of dlgReplace; silent while the dialog is in its Replace All state.
    void dlgReplaceFind();
    /// Replace or Replace All of dlgReplace, each one undo step. The selection is replaced
    /// only while it still is the match the last search selected; otherwise the next match is
    /// searched for and replaced.
    void dlgReplaceReplace();

    /// Characters of the document text that the next search skips.
    [[nodiscard]] qint64 SearchStart() const { return FSearchStart; }
    /// True when the last search found and selected a match.
    [[nodiscard]] bool Found() const { return FFound; }
    /// The markers (a mask of marker numbers) that stay on their lines through Replace
    /// All; all of them unless set.
    void SetKeptMarkers(unsigned mask) { FKeptMarkers = mask; }

    [[nodiscard]] TFindDialog* dlgFind() const { return FdlgFind; }
    [[nodiscard]] TFindDialog* dlgReplace() const { return FdlgReplace; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct TLineMarkers {
        long Line;
        unsigned Mask;
    };

    bool Search(const TFindDialog& dialog, const QString& caption, bool silent);
    [[nodiscard]] bool SelectionIsTheMatch() const;
    void ReplaceSelection(const QString& replacement);
    qsizetype ReplaceToEnd(const QString& findText, const QString& replacement);
    std::vector<TLineMarkers> TakeMarkers(qsizetype start, qsizetype end);
    [[nodiscard]] std::string_view EditorText() const;
    static void ShowDialog(TFindDialog& dialog);

    QsciScintilla* FEditor;
    const TTextDocument& FDocument;
    TFindDialog* FdlgFind;
    TFindDialog* FdlgReplace;
    qint64 FSearchStart = 0;
    bool FFound = false;
    // The bytes the last successful search selected, and where.
    TByteRange FMatch;
    std::string FMatchBytes;
    unsigned FKeptMarkers = ~0u;
    QWidget* FDialogParent;
    // The dialogs that were open when their document was hidden.
    std::vector<TFindDialog*> FHiddenDialogs;
};
