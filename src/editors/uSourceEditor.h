#pragma once

#include "editors/uEditorFeature.h"

#include <QList>
#include <Qsci/qsciscintilla.h>
#include <memory>
#include <string>
#include <string_view>

class QAction;
class QsciLexer;
class TDocumentBinding;
class TTextDocument;

/// The source editor both editor frames use: a monospace font; a gutter with bookmarks,
/// line numbers, a change bar (unsaved changes yellow, saved ones green), a separator
/// and folding marks; matching brackets in bold. Documents keep their bytes: a file of
/// UTF-8 text is written back as UTF-8, anything else byte for byte as Latin-1. The editor
/// itself always holds UTF-8, so any character can be typed into either.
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
    ~TSourceEditor() override;

    /// The document this editor shows, kept in step with every edit: what anything other than
    /// the editor itself follows and reads.
    [[nodiscard]] TTextDocument& Document() const { return *FDocument; }

    /// Replaces the text with the lines of a file's bytes (any line ends), as an unmodified
    /// document with no undo history and an empty change bar.
    void LoadDocument(const std::string& bytes);
    /// The document as written to disk: each line followed by CR LF, the last included, in
    /// the file's encoding or in UTF-8. Characters the encoding cannot hold are written as
    /// HTML character references ("&#8364;"); a save asks first (UnwritableCharacters).
    [[nodiscard]] std::string DocumentBytes(bool utf8 = false) const;
    /// The characters of the text that the file's encoding cannot hold, each once, in order.
    [[nodiscard]] QString UnwritableCharacters() const;
    /// The encoding the document is read from and written in.
    [[nodiscard]] bool IsUtf8Document() const;
    /// From now on the document is written as UTF-8 (or, for false, as Latin-1).
    void SetUtf8Document(bool utf8 = true);
    /// The text as the editor holds it: UTF-8, line breaks as they are, NULs included.
    [[nodiscard]] std::string EditorBytes() const { return std::string(EditorText()); }
    /// Puts editor bytes (as EditorBytes gives them) in place of the whole text as one undo
    /// step, the caret at the start.
    void ReplaceAllBytes(const std::string& bytes);
    /// After a successful write: clears the modified flag; unsaved changes turn to saved.
    void MarkSaved();

    /// Puts text in place of the selection, or at the caret, as one undo step; the caret
    /// ends after it. Line breaks of any kind become the document's.
    void ReplaceSelection(const QString& text);
    /// Puts text in place of the whole text as one undo step, the caret at the start.
    void ReplaceAll(const QString& text);
    /// Puts open + the selection + close in place of the selection as one undo step, the
    /// selection's bytes unchanged; the caret ends after it. Line breaks of open and close
    /// become the document's.
    void WrapSelection(const QString& open, const QString& close);

    /// Colours with lexer (nullptr: none), keeping the font and the bracket look.
    void SetHighlighter(QsciLexer* lexer);
    /// Colours with one of Scintilla's own lexers chosen by name; keywords and styles are
    /// the caller's to set afterwards, then RestyleAll().
    void SetHighlighterByName(const char* lexerName);
    /// Re-applies the font and bracket look to every style and colours the whole text.
    void RestyleAll();
    /// The features attached to this editor (CSS colours, ...), which it paints, tells of
    /// each change and asks for context-menu entries.
    [[nodiscard]] TEditorFeatures& Features() { return FFeatures; }

    /// Keys of these actions reach them ahead of the editor's own key bindings and of the
    /// window's shortcuts while the editor has focus.
    void SetOwnShortcuts(const QList<QAction*>& actions);

    [[nodiscard]] static QFont EditorFont();

protected:
    bool event(QEvent* e) override;
    void paintEvent(QPaintEvent* e) override;
    void contextMenuEvent(QContextMenuEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    void SetUpGutter();
    void ApplyLook();
    void MarkChangedLines(int position, int modificationType, int linesAdded);
    void ToggleBookmark(int margin, int line);
    void UpdateLineNumberWidth();
    [[nodiscard]] QAction* OwnActionFor(const QKeyEvent* e) const;
    /// The editor's own UTF-8 text, without a copy; valid until the next change.
    [[nodiscard]] std::string_view EditorText() const;

    QList<QAction*> FOwnShortcuts;
    TTextDocument* FDocument;
    std::unique_ptr<TDocumentBinding> FBinding; // goes before the editor's buffer
    TEditorFeatures FFeatures{*this};
    bool FLoading = false;
};
