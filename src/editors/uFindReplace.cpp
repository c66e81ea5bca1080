/*
 * Runs find and replace over one QScintilla editor, searching the byte text of its TTextDocument.
 * The two dialogs only signal: Search runs TTextSearch from FSearchStart, selects the match,
 * remembers its range and bytes, and moves FSearchStart past it, going back to 0 when nothing is
 * found. Replace replaces the selection only while it still equals the remembered match and
 * otherwise searches first; Replace All then rewrites the span from the first to the last
 * remaining match in a single edit, putting the kept line markers back afterwards. An event filter
 * on the dialog parent hides the open dialogs with it and shows them again when it returns.
 */
#include "editors/uFindReplace.h"

#include "editors/core/uTextDocument.h"
#include "editors/core/uTextSearch.h"
#include "editors/uFindDialog.h"
#include "platform/uErrorBoundary.h"
#include "platform/uPlatform.h"

#include <QEvent>
#include <Qsci/qsciscintilla.h>

namespace {

const char* const NotFoundText = "Text was not found!";

// A view over the array's bytes; it is valid only while bytes lives unchanged.
std::string_view View(const QByteArray& bytes) {
    return {bytes.constData(), std::size_t(bytes.size())};
}

TTextEncoding EncodingOf(const QsciScintilla& editor) {
    // The search compares letters in the editor's own encoding, so it is told whether the editor
    // stores UTF-8 or Latin-1.
    return editor.isUtf8() ? TTextEncoding::Utf8 : TTextEncoding::Latin1;
}

/// A text as the editor holds it; characters Latin-1 lacks become "?", as the editor's own conversion does.
QByteArray EditorBytes(const QsciScintilla& editor, const QString& text) {
    return editor.isUtf8() ? text.toUtf8() : text.toLatin1();
}

} // namespace

TFindReplace::TFindReplace(QsciScintilla* editor, const TTextDocument& document, QWidget* dialogParent)
    : QObject(dialogParent), FEditor(editor), FDocument(document),
      FdlgFind(new TFindDialog(TFindDialog::TMode::Find, dialogParent)),
      FdlgReplace(new TFindDialog(TFindDialog::TMode::Replace, dialogParent)), FDialogParent(dialogParent) {
    // Lets eventFilter see dialogParent's Show and Hide events.
    dialogParent->installEventFilter(this);
    connect(FdlgFind, &TFindDialog::Find, this, Guarded(this, &TFindReplace::dlgFindFind));
    connect(FdlgReplace, &TFindDialog::Find, this, Guarded(this, &TFindReplace::dlgReplaceFind));
    connect(FdlgReplace, &TFindDialog::Replace, this, Guarded(this, &TFindReplace::dlgReplaceReplace));
}

bool TFindReplace::eventFilter(QObject* watched, QEvent* event) {
    // On Hide only the dialogs open at that moment are remembered and hidden, so a dialog the user
    // had closed does not come back; on Show each remembered one is shown and the list emptied, so
    // a second Show restores nothing again.
    if (watched == FDialogParent && event->type() == QEvent::Hide) {
        for (TFindDialog* dialog : {FdlgFind, FdlgReplace})
            if (dialog->isVisible()) {
                FHiddenDialogs.push_back(dialog);
                dialog->hide();
            }
    } else if (watched == FDialogParent && event->type() == QEvent::Show) {
        for (TFindDialog* dialog : FHiddenDialogs)
            dialog->show();
        FHiddenDialogs.clear();
    }
    // Events are only watched, never consumed.
    return QObject::eventFilter(watched, event);
}

void TFindReplace::ShowDialog(TFindDialog& dialog) {
    dialog.show();
    // raise and activateWindow bring a dialog that is already open to the front and give it focus.
    dialog.raise();
    dialog.activateWindow();
}

void TFindReplace::actEditFindExecute() {
    // Each Find or Replace command starts again at the top, whatever earlier searches left.
    FSearchStart = 0;
    ShowDialog(*FdlgFind);
}

void TFindReplace::actEditReplaceExecute() {
    FSearchStart = 0;
    ShowDialog(*FdlgReplace);
}

void TFindReplace::dlgFindFind() {
    Search(*FdlgFind, QStringLiteral("Find"), false);
}

void TFindReplace::dlgReplaceFind() {
    // Silent while the dialog's last button was Replace All, so a Replace All that finds nothing
    // shows only its count message.
    Search(*FdlgReplace, QStringLiteral("Replace"), FdlgReplace->ReplaceAll());
}

std::string_view TFindReplace::EditorText() const {
    return FDocument.Text();
}

bool TFindReplace::Search(const TFindDialog& dialog, const QString& caption, bool silent) {
    // Cleared first so a failed search leaves Found() false and a following Replace does not
    // replace an old selection.
    FFound = false;
    const QByteArray findText = dialog.FindText().toUtf8();
    const std::optional<TTextMatch> match =
        TTextSearch(View(findText), EncodingOf(*FEditor)).Find(EditorText(), FSearchStart);
    if (match) {
        FEditor->setFocus();
        // The match's byte positions are used directly as editor positions: anchor at Start, caret
        // at End.
        FEditor->SendScintilla(QsciScintillaBase::SCI_SETSEL, static_cast<unsigned long>(match->Bytes.Start),
                               static_cast<long>(match->Bytes.End));
        FFound = true;
        FMatch = match->Bytes;
        // A copy of the selected bytes, so SelectionIsTheMatch can tell whether the text under the
        // selection changed since.
        FMatchBytes = std::string(
            EditorText().substr(std::size_t(FMatch.Start), std::size_t(FMatch.End - FMatch.Start)));
        // Where the next search goes on is decided by the match itself through NextSearchStart.
        FSearchStart = match->NextSearchStart();
        return true;
    }
    if (!silent)
        Platform().ShowMessageBox(QString::fromLatin1(NotFoundText), caption, TMessageIcon::Warning);
    // After a miss the next search wraps to the top: searching "ab" in "xab" from 3 fails, warns
    // unless silent, and the next Find Next starts at 0 and selects 1 to 3.
    FSearchStart = 0;
    return false;
}

bool TFindReplace::SelectionIsTheMatch() const {
    // Asked of the editor itself: its own selection flag is only brought up to date when
    // it repaints, so it goes stale while the user types.
    const long start = FEditor->SendScintilla(QsciScintillaBase::SCI_GETSELECTIONSTART);
    const long end = FEditor->SendScintilla(QsciScintillaBase::SCI_GETSELECTIONEND);
    // An empty selection never counts, nor do bounds that differ from the stored match; if the
    // bounds agree, the bytes must still equal FMatchBytes, so a match "abc" at 4 to 7 retyped as
    // "abd" no longer counts.
    if (start == end || start != FMatch.Start || end != FMatch.End)
        return false;
    return EditorText().substr(std::size_t(start), std::size_t(end - start)) == FMatchBytes;
}

void TFindReplace::ReplaceSelection(const QString& replacement) {
    // One undo step; the caret ends behind the inserted text, where the next search begins.
    FEditor->replaceSelectedText(replacement);
    // The caret is an editor position; DocumentTextPosition turns it into the document-text
    // position the search counts in.
    const long caret = FEditor->SendScintilla(QsciScintillaBase::SCI_GETCURRENTPOS);
    FSearchStart = DocumentTextPosition(EditorText(), caret, EncodingOf(*FEditor));
}

qsizetype TFindReplace::ReplaceToEnd(const QString& findText, const QString& replacement) {
    // The find text goes as UTF-8 as in Search; the replacement is converted to the editor's own
    // bytes because those bytes are inserted directly.
    const QByteArray find = findText.toUtf8();
    const QByteArray bytes = EditorBytes(*FEditor, replacement);
    const std::string_view text = EditorText();
    std::vector<TByteRange> ranges =
        TTextSearch(View(find), EncodingOf(*FEditor)).FindAllForReplace(text, FSearchStart, View(bytes));
    // The search behind the last match finds nothing and starts again at the top.
    FSearchStart = 0;
    if (ranges.empty())
        return 0;

    // The editor reports every edit with a count of the characters before it, so one
    // edit per match would take time in proportion to matches times document length:
    // the span from the first to the last match is replaced at once, as one undo step.
    const qsizetype start = ranges.front().Start;
    const qsizetype end = ranges.back().End;
    // Ranges are made relative to the span for ReplaceRanges: matches at 10 to 13 and 20 to 23
    // give the span 10 to 23 and local ranges 0 to 3 and 10 to 13.
    for (TByteRange& range : ranges) {
        range.Start -= start;
        range.End -= start;
    }
    const std::string span =
        ReplaceRanges(text.substr(std::size_t(start), std::size_t(end - start)), ranges, View(bytes));
    // Taken before the edit, while the span's later lines and their markers still exist.
    const std::vector<TLineMarkers> markers = TakeMarkers(start, end);
    const long linesBefore = FEditor->SendScintilla(QsciScintillaBase::SCI_GETLINECOUNT);
    FEditor->beginUndoAction();
    FEditor->SendScintilla(QsciScintillaBase::SCI_SETTARGETRANGE, static_cast<unsigned long>(start),
                           static_cast<long>(end));
    FEditor->SendScintilla(QsciScintillaBase::SCI_REPLACETARGET, static_cast<uintptr_t>(span.size()),
                           span.data());
    FEditor->endUndoAction();
    // With an unchanged line count every taken marker goes back on its own line; otherwise the old
    // lines cannot be matched to the new ones, so all go to the span's first line.
    const bool sameLines = FEditor->SendScintilla(QsciScintillaBase::SCI_GETLINECOUNT) == linesBefore;
    const long firstLine =
        FEditor->SendScintilla(QsciScintillaBase::SCI_LINEFROMPOSITION, static_cast<unsigned long>(start));
    for (const TLineMarkers& line : markers)
        FEditor->SendScintilla(QsciScintillaBase::SCI_MARKERADDSET,
                               static_cast<unsigned long>(sameLines ? line.Line : firstLine),
                               static_cast<long>(line.Mask));

    FEditor->setFocus();
    // The caret is left behind the replaced span with nothing selected, then scrolled into view.
    FEditor->SendScintilla(QsciScintillaBase::SCI_SETEMPTYSELECTION,
                           static_cast<unsigned long>(start + qsizetype(span.size())));
    FEditor->SendScintilla(QsciScintillaBase::SCI_SCROLLCARET);
    // The number of matches this call replaced, not counting the one dlgReplaceReplace replaced
    // itself.
    return qsizetype(ranges.size());
}

std::vector<TFindReplace::TLineMarkers> TFindReplace::TakeMarkers(qsizetype start, qsizetype end) {
    // Replacing a span of lines merges the markers of its later lines into its first;
    // the kept ones are taken off here and put back on their own lines afterwards.
    std::vector<TLineMarkers> taken;
    // With FKeptMarkers 0 nothing is taken and the editor is not asked at all.
    if (FKeptMarkers == 0)
        return taken;
    const long firstLine =
        FEditor->SendScintilla(QsciScintillaBase::SCI_LINEFROMPOSITION, static_cast<unsigned long>(start));
    const long lastLine =
        FEditor->SendScintilla(QsciScintillaBase::SCI_LINEFROMPOSITION, static_cast<unsigned long>(end));
    const auto mask = static_cast<long>(FKeptMarkers);
    // Starts at firstLine + 1 because the span's first line is the one that survives the edit, so
    // its markers stay in place; MARKERNEXT gives -1 when no marked line remains, which ends the
    // loop as going past lastLine does.
    for (long line = FEditor->SendScintilla(QsciScintillaBase::SCI_MARKERNEXT,
                                            static_cast<unsigned long>(firstLine + 1), mask);
         line >= 0 && line <= lastLine;
         line = FEditor->SendScintilla(QsciScintillaBase::SCI_MARKERNEXT,
                                       static_cast<unsigned long>(line + 1), mask)) {
        // Only the kept bits of the line are recorded and deleted; its other markers are left to
        // the editor.
        const auto kept = static_cast<unsigned>(FEditor->SendScintilla(QsciScintillaBase::SCI_MARKERGET,
                                                                       static_cast<unsigned long>(line))) &
                          FKeptMarkers;
        taken.push_back({line, kept});
        // Marker numbers 0 to 31, one bit each: kept 0b101 deletes markers 0 and 2.
        for (int marker = 0; marker < 32; ++marker)
            if (kept & (1u << marker))
                FEditor->SendScintilla(QsciScintillaBase::SCI_MARKERDELETE, static_cast<unsigned long>(line),
                                       static_cast<long>(marker));
    }
    return taken;
}

void TFindReplace::dlgReplaceReplace() {
    const QString replacement = FdlgReplace->ReplaceText();
    const bool all = FdlgReplace->ReplaceAll();
    qsizetype count = 0;
    // The single replacement and Replace All share one outer undo action, so one undo reverses the
    // whole command.
    FEditor->beginUndoAction();
    // If the last match is no longer selected exactly as it was, a search comes first; under
    // Replace All that search is silent.
    if (!(FFound && SelectionIsTheMatch()))
        dlgReplaceFind();
    if (FFound) {
        ReplaceSelection(replacement);
        ++count;
    }
    // With FFound cleared and the selection collapsed at the caret, the next Replace always
    // searches before replacing.
    FFound = false;
    FEditor->SendScintilla(
        QsciScintillaBase::SCI_SETEMPTYSELECTION,
        static_cast<unsigned long>(FEditor->SendScintilla(QsciScintillaBase::SCI_GETCURRENTPOS)));
    if (all)
        count += ReplaceToEnd(FdlgReplace->FindText(), replacement);
    FEditor->endUndoAction();
    if (all)
        Platform().ShowMessageBox(QString::number(count) + QStringLiteral("  replacements made."),
                                  QStringLiteral("Replace"), TMessageIcon::Information);
}
