#pragma once

#include <QList>
#include <Qsci/qsciscintilla.h>
#include <string>

class QAction;
class QsciLexer;

/// The source editor both editor frames use: a monospace font; a gutter with bookmarks,
/// line numbers, a change bar (unsaved changes yellow, saved ones green), a separator
/// and folding marks; matching brackets in bold. Documents keep their bytes: UTF-8 text
/// is edited as such, anything else byte for byte as Latin-1.
class TSourceEditor : public QsciScintilla {
    Q_OBJECT
public:
    // Gutter margins, left to right.
    static constexpr int BookmarkMargin = 0;
    static constexpr int LineNumberMargin = 1;
    static constexpr int ChangeBarMargin = 2;
    static constexpr int SeparatorMargin = 3;
    static constexpr int FoldMargin = 4;
    // Markers.
    static constexpr int BookmarkMarker = 1;
    static constexpr int UnsavedChangeMarker = 2;
    static constexpr int SavedChangeMarker = 3;

    explicit TSourceEditor(QWidget* parent = nullptr);

    /// Replaces the text with the lines of a file's bytes (any line ends), as an unmodified
    /// document with no undo history and an empty change bar.
    void LoadDocument(const std::string& bytes);
    /// The document as written to disk: each line followed by CR LF, the last included.
    [[nodiscard]] std::string DocumentBytes() const;
    /// After a successful write: clears the modified flag; unsaved changes turn to saved.
    void MarkSaved();

    /// Puts text in place of the selection, or at the caret, as one undo step; the caret
    /// ends after it. Line breaks of any kind become the document's.
    void ReplaceSelection(const QString& text);

    /// Colours with lexer (nullptr: none), keeping the font and the bracket look.
    void SetHighlighter(QsciLexer* lexer);
    /// Colours with one of Scintilla's own lexers chosen by name; keywords and styles are
    /// the caller's to set afterwards, then RestyleAll().
    void SetHighlighterByName(const char* lexerName);
    /// Re-applies the font and bracket look to every style and colours the whole text.
    void RestyleAll();

    /// Keys of these actions reach them ahead of the editor's own key bindings and of the
    /// window's shortcuts while the editor has focus.
    void SetOwnShortcuts(const QList<QAction*>& actions);

    [[nodiscard]] bool IsUtf8Document() const { return isUtf8(); }
    [[nodiscard]] static QFont EditorFont();

protected:
    bool event(QEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    void SetUpGutter();
    void ApplyLook();
    void MarkChangedLines(int position, int modificationType, int linesAdded);
    void ToggleBookmark(int margin, int line);
    void UpdateLineNumberWidth();
    [[nodiscard]] QAction* OwnActionFor(const QKeyEvent* e) const;

    QList<QAction*> FOwnShortcuts;
    bool FLoading = false;
};
