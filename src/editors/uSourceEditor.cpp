/*
 * Sets up the QScintilla widget that holds source text in UTF-8 with CR LF breaks, and keeps it in
 * step with a TTextDocument through a TDocumentBinding created in the constructor. LoadDocument
 * turns file bytes into that form and records whether they were UTF-8; DocumentBytes turns the
 * text back through TTextDocument::FileBytes. Scintilla's modification notifications drive the
 * change bar: edits put unsaved marks on lines, MarkSaved turns them into saved marks, and
 * FLoading keeps a load's own insert from marking anything. Attached features paint before the
 * text and add context-menu entries, and actions given to SetOwnShortcuts take their keys ahead of
 * Scintilla and the window.
 */
#include "editors/uSourceEditor.h"

#include "editors/core/uLineBreaks.h"
#include "editors/core/uTextDocument.h"
#include "editors/uDocumentBinding.h"
#include "platform/uErrorBoundary.h"
#include "publish/core/uTextLines.h"
#include "storage/uQtStrings.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QFontDatabase>
#include <QKeyEvent>
#include <QMenu>
#include <Qsci/qscilexer.h>
#include <algorithm>
#include <string_view>

namespace {

// Change bar colours: yellow for unsaved edits, green for saved ones.
const QColor kUnsavedChange(252, 233, 0);
const QColor kSavedChange(0, 176, 0);
const QColor kSeparator(128, 128, 128);
const QColor kBookmark(40, 90, 200);

// Margin widths in pixels.
constexpr int kBookmarkMarginWidth = 24;
constexpr int kChangeBarWidth = 4;
constexpr int kSeparatorWidth = 2;

// A marker's bit in Scintilla's marker masks: BookmarkMarker 1 gives 0b10.
constexpr unsigned MarkerMask(int marker) {
    return 1u << marker;
}

} // namespace

QFont TSourceEditor::EditorFont() {
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    // Courier New when installed, otherwise the system's fixed-width font.
    font.setFamilies({QStringLiteral("Courier New"), font.family()});
    font.setStyleHint(QFont::Monospace);
    font.setFixedPitch(true);
    // Scintilla takes sizes in points: 10 points are the 13 pixels of a 96 dpi screen.
    font.setPointSize(10);
    font.setStyleStrategy(QFont::NoAntialias);
    return font;
}

TSourceEditor::TSourceEditor(QWidget* parent)
    : QsciScintilla(parent), FDocument(new TTextDocument(this)),
      FBinding(std::make_unique<TDocumentBinding>(*this, *FDocument)) {
    setFrameShape(QFrame::NoFrame);
    // UTF-8 mode is set before any text arrives, since LoadDocument always hands over UTF-8.
    setUtf8(true);
    // Enter then inserts CR LF, the same break LoadDocument puts between lines.
    setEolMode(EolWindows);
    setFont(EditorFont());
    setBraceMatching(SloppyBraceMatch);
    // The horizontal scroll bar follows the longest line shown instead of a fixed width.
    SendScintilla(SCI_SETSCROLLWIDTH, 1L);
    SendScintilla(SCI_SETSCROLLWIDTHTRACKING, 1L);
    SetUpGutter();
    ApplyLook();

    connect(this, &QsciScintilla::marginClicked, this,
            Guarded([this](int margin, int line, Qt::KeyboardModifiers) { ToggleBookmark(margin, line); }));
    // Scintilla reports each insertion and deletion here, undo and redo included.
    connect(this, &QsciScintillaBase::SCN_MODIFIED, this,
            Guarded([this](int position, int modificationType, const char*, int, int linesAdded, int, int,
                           int, int, int) { MarkChangedLines(position, modificationType, linesAdded); }));
    // The line-number margin widens as the line count gains digits.
    connect(this, &QsciScintilla::linesChanged, this, Guarded(this, &TSourceEditor::UpdateLineNumberWidth));
}

TSourceEditor::~TSourceEditor() = default;

bool TSourceEditor::IsUtf8Document() const {
    return FDocument->IsUtf8();
}

void TSourceEditor::SetUtf8Document(bool utf8) {
    FDocument->SetUtf8(utf8);
}

void TSourceEditor::SetUpGutter() {
    // Five margins, numbered as the class constants BookmarkMargin through FoldMargin.
    setMargins(5);

    setMarginType(BookmarkMargin, SymbolMargin);
    setMarginWidth(BookmarkMargin, kBookmarkMarginWidth);
    // Each margin's mask decides which markers it draws: bookmarks only here, none over the line
    // numbers, and only the two change markers in the change bar.
    setMarginMarkerMask(BookmarkMargin, int(MarkerMask(BookmarkMarker)));
    setMarginSensitivity(BookmarkMargin, true);
    markerDefine(Bookmark, BookmarkMarker);
    setMarkerBackgroundColor(kBookmark, BookmarkMarker);
    setMarkerForegroundColor(kBookmark, BookmarkMarker);

    setMarginType(LineNumberMargin, NumberMargin);
    setMarginMarkerMask(LineNumberMargin, 0);
    UpdateLineNumberWidth();

    setMarginType(ChangeBarMargin, SymbolMargin);
    setMarginWidth(ChangeBarMargin, kChangeBarWidth);
    setMarginMarkerMask(ChangeBarMargin,
                        int(MarkerMask(UnsavedChangeMarker) | MarkerMask(SavedChangeMarker)));
    markerDefine(FullRectangle, UnsavedChangeMarker);
    setMarkerBackgroundColor(kUnsavedChange, UnsavedChangeMarker);
    markerDefine(FullRectangle, SavedChangeMarker);
    setMarkerBackgroundColor(kSavedChange, SavedChangeMarker);

    // A margin drawn in its background colour with no markers: a plain grey stripe.
    setMarginType(SeparatorMargin, SymbolMarginColor);
    setMarginWidth(SeparatorMargin, kSeparatorWidth);
    setMarginMarkerMask(SeparatorMargin, 0);
    setMarginBackgroundColor(SeparatorMargin, kSeparator);

    setFolding(BoxedTreeFoldStyle, FoldMargin);
}

void TSourceEditor::ApplyLook() {
    setMarginsFont(EditorFont());
    SendScintilla(SCI_STYLESETBOLD, STYLE_BRACELIGHT, 1L);
    // Without the fold property, lexers compute no fold levels and the fold margin stays empty.
    SendScintilla(SCI_SETPROPERTY, "fold", "1");
}

void TSourceEditor::SetHighlighter(QsciLexer* lexer) {
    if (lexer) {
        // The font goes on the lexer before setLexer so its styles come up in the editor font.
        lexer->setDefaultFont(EditorFont());
        lexer->setFont(EditorFont());
    }
    setLexer(lexer);
    if (!lexer) {
        setFont(EditorFont());
        // With no lexer, copying the default style to every style removes colours left by the
        // previous lexer.
        SendScintilla(SCI_STYLECLEARALL);
    }
    // Setting or clearing a lexer can reset styles, so the bold brace style and folding are
    // applied again.
    RestyleAll();
}

void TSourceEditor::SetHighlighterByName(const char* lexerName) {
    // The QsciLexer is dropped first, so it no longer drives the styling that Scintilla's named
    // lexer takes over.
    SetHighlighter(nullptr);
    SendScintilla(SCI_SETLEXERLANGUAGE, 0UL, lexerName);
}

void TSourceEditor::RestyleAll() {
    ApplyLook();
    // An end of -1 colours through to the end of the text.
    SendScintilla(SCI_COLOURISE, 0UL, -1L);
}

void TSourceEditor::paintEvent(QPaintEvent* e) {
    // Before the lines are drawn, so they never show without what features draw on them.
    FFeatures.BeforePaint();
    QsciScintilla::paintEvent(e);
}

void TSourceEditor::contextMenuEvent(QContextMenuEvent* e) {
    // A mouse-opened menu works on the position under the pointer, a keyboard-opened one on the
    // caret.
    const long position = e->reason() == QContextMenuEvent::Mouse
                              ? SendScintilla(SCI_POSITIONFROMPOINT, static_cast<unsigned long>(e->pos().x()),
                                              long(e->pos().y()))
                              : SendScintilla(SCI_GETCURRENTPOS);
    QMenu* menu = createStandardContextMenu();
    FFeatures.AddContextActions(*menu, position);
    // The menu frees itself once closed; popup does not block.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(e->globalPos());
}

void TSourceEditor::LoadDocument(const std::string& bytes) {
    // Set while the text is swapped, so MarkChangedLines leaves the change bar empty.
    FLoading = true;
    const bool utf8 = IsValidUtf8(bytes);
    FDocument->SetUtf8(utf8);
    // Every break as CR LF and none after the last line, in one pass without a string per line.
    std::string text = ConvertLineBreaks(bytes, "\r\n");
    if (!bytes.empty() && (bytes.back() == '\r' || bytes.back() == '\n'))
        text.resize(text.size() - 2);
    if (!utf8)
        text = QString::fromLatin1(text.data(), qsizetype(text.size())).toStdString();
    SendScintilla(SCI_CLEARALL);
    SendScintilla(SCI_APPENDTEXT, uintptr_t(text.size()), text.data());
    // With the undo history emptied, the load itself cannot be undone; markerDeleteAll below also
    // clears bookmarks.
    SendScintilla(SCI_EMPTYUNDOBUFFER);
    setModified(false);
    markerDeleteAll();
    setCursorPosition(0, 0);
    FLoading = false;
}

std::string_view TSourceEditor::EditorText() const {
    return FDocument->Text();
}

std::string TSourceEditor::DocumentBytes(bool utf8) const {
    // The flag can only force UTF-8; false keeps the document's own encoding.
    return TTextDocument::FileBytes(EditorText(), utf8 || FDocument->IsUtf8());
}

QString TSourceEditor::UnwritableCharacters() const {
    // A UTF-8 document can hold any character, so it reports none.
    return FDocument->IsUtf8() ? QString() : TTextDocument::NonLatin1Characters(EditorText());
}

void TSourceEditor::MarkSaved() {
    setModified(false);
    // markerFindNext returns -1 when no later line has the mark, which ends the loop.
    for (int line = markerFindNext(0, MarkerMask(UnsavedChangeMarker)); line >= 0;
         line = markerFindNext(line + 1, MarkerMask(UnsavedChangeMarker))) {
        markerDelete(line, UnsavedChangeMarker);
        // Checked so a line never carries two saved marks.
        if (!(markersAtLine(line) & MarkerMask(SavedChangeMarker)))
            markerAdd(line, SavedChangeMarker);
    }
}

void TSourceEditor::ReplaceSelection(const QString& text) {
    const std::string normalized = ConvertLineBreaks(text.toStdString(), "\r\n");
    // The replacement is grouped so a single undo removes it.
    beginUndoAction();
    replaceSelectedText(QString::fromStdString(normalized));
    endUndoAction();
}

void TSourceEditor::ReplaceAll(const QString& text) {
    selectAll();
    ReplaceSelection(text);
    setCursorPosition(0, 0);
}

void TSourceEditor::ReplaceAllBytes(const std::string& bytes) {
    SendScintilla(SCI_BEGINUNDOACTION);
    // Replacing through the target passes the bytes unchanged, with no QString round trip.
    SendScintilla(SCI_SETTARGETRANGE, 0, SendScintilla(SCI_GETLENGTH));
    SendScintilla(SCI_REPLACETARGET, uintptr_t(bytes.size()), bytes.data());
    SendScintilla(SCI_ENDUNDOACTION);
    setCursorPosition(0, 0);
}

void TSourceEditor::WrapSelection(const QString& open, const QString& close) {
    // Built from the selection's own bytes: a round trip through QString would drop a
    // byte order mark and end the text at a NUL.
    const long start = SendScintilla(SCI_GETSELECTIONSTART);
    // Selection positions are byte offsets into the UTF-8 text, so they index EditorText directly;
    // the wrapped text is built before the replacement invalidates that view.
    const long end = SendScintilla(SCI_GETSELECTIONEND);
    const std::string wrapped = ConvertLineBreaks(open.toStdString(), "\r\n") +
                                std::string(EditorText().substr(size_t(start), size_t(end - start))) +
                                ConvertLineBreaks(close.toStdString(), "\r\n");
    beginUndoAction();
    SendScintilla(SCI_SETTARGETRANGE, static_cast<unsigned long>(start), end);
    SendScintilla(SCI_REPLACETARGET, static_cast<uintptr_t>(wrapped.size()), wrapped.data());
    endUndoAction();
    // The caret goes after the inserted text: start 10 with 17 wrapped bytes puts it at 27.
    SendScintilla(SCI_GOTOPOS, static_cast<unsigned long>(start + long(wrapped.size())));
}

void TSourceEditor::MarkChangedLines(int position, int modificationType, int linesAdded) {
    // Only insertions and deletions count; style changes and other notifications, and everything
    // during a load, leave the bar alone.
    if (FLoading || !(modificationType & (SC_MOD_INSERTTEXT | SC_MOD_DELETETEXT)))
        return;
    const int first = int(SendScintilla(SCI_LINEFROMPOSITION, long(position)));
    const int last = first + std::max(linesAdded, 0);
    for (int line = first; line <= last; ++line) {
        const unsigned markers = markersAtLine(line);
        // A changed line loses its saved mark, so it shows one colour.
        if (markers & MarkerMask(SavedChangeMarker))
            markerDelete(line, SavedChangeMarker);
        if (!(markers & MarkerMask(UnsavedChangeMarker)))
            markerAdd(line, UnsavedChangeMarker);
    }
}

void TSourceEditor::ToggleBookmark(int margin, int line) {
    if (margin != BookmarkMargin)
        return;
    if (markersAtLine(line) & MarkerMask(BookmarkMarker))
        markerDelete(line, BookmarkMarker);
    else
        markerAdd(line, BookmarkMarker);
}

void TSourceEditor::UpdateLineNumberWidth() {
    // At least two digits; the width is measured on digits + 1 nines, so 1234 lines size the
    // margin for "99999".
    const int digits = std::max(2, int(QString::number(lines()).size()));
    setMarginWidth(LineNumberMargin, QString(digits + 1, QLatin1Char('9')));
}

void TSourceEditor::SetOwnShortcuts(const QList<QAction*>& actions) {
    FOwnShortcuts = actions;
}

QAction* TSourceEditor::OwnActionFor(const QKeyEvent* e) const {
    const QKeySequence pressed(e->keyCombination());
    const auto own = std::find_if(FOwnShortcuts.begin(), FOwnShortcuts.end(), [&](const QAction* action) {
        // Actions without a shortcut never match.
        return !action->shortcut().isEmpty() && action->shortcut() == pressed;
    });
    return own == FOwnShortcuts.end() ? nullptr : *own;
}

bool TSourceEditor::event(QEvent* e) {
    // Claiming the key here keeps both the window's shortcuts and the editor's own
    // bindings (Ctrl+L, Ctrl+U, ...) from taking it.
    if (e->type() == QEvent::ShortcutOverride && OwnActionFor(static_cast<QKeyEvent*>(e))) {
        e->accept();
        return true;
    }
    return QsciScintilla::event(e);
}

void TSourceEditor::keyPressEvent(QKeyEvent* e) {
    // A matched key runs the action and never reaches Scintilla's own bindings.
    if (QAction* action = OwnActionFor(e)) {
        e->accept();
        action->trigger();
        return;
    }
    QsciScintilla::keyPressEvent(e);
}
