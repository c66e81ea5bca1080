#include "editors/uFindReplace.h"

#include "editors/uFindDialog.h"
#include "editors/uTextSearch.h"
#include "platform/uPlatform.h"

#include <Qsci/qsciscintilla.h>

namespace {

const char* const NotFoundText = "Text was not found!";

std::string_view View(const QByteArray& bytes) {
    return {bytes.constData(), std::size_t(bytes.size())};
}

TTextEncoding EncodingOf(const QsciScintilla& editor) {
    return editor.isUtf8() ? TTextEncoding::Utf8 : TTextEncoding::Latin1;
}

/// A text as the editor holds it; characters Latin-1 lacks become "?", as the editor's own conversion does.
QByteArray EditorBytes(const QsciScintilla& editor, const QString& text) {
    return editor.isUtf8() ? text.toUtf8() : text.toLatin1();
}

} // namespace

TFindReplace::TFindReplace(QsciScintilla* editor, QWidget* dialogParent)
    : QObject(dialogParent), FEditor(editor),
      FdlgFind(new TFindDialog(TFindDialog::TMode::Find, dialogParent)),
      FdlgReplace(new TFindDialog(TFindDialog::TMode::Replace, dialogParent)) {
    connect(FdlgFind, &TFindDialog::Find, this, &TFindReplace::dlgFindFind);
    connect(FdlgReplace, &TFindDialog::Find, this, &TFindReplace::dlgReplaceFind);
    connect(FdlgReplace, &TFindDialog::Replace, this, &TFindReplace::dlgReplaceReplace);
}

void TFindReplace::ShowDialog(TFindDialog& dialog) {
    dialog.show();
    dialog.raise();
    dialog.activateWindow();
}

void TFindReplace::actEditFindExecute() {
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
    Search(*FdlgReplace, QStringLiteral("Replace"), FdlgReplace->ReplaceAll());
}

std::string_view TFindReplace::EditorText() const {
    // The editor's own buffer, without a copy; valid until the next change.
    const auto* data =
        static_cast<const char*>(FEditor->SendScintillaPtrResult(QsciScintillaBase::SCI_GETCHARACTERPOINTER));
    const long length = FEditor->SendScintilla(QsciScintillaBase::SCI_GETLENGTH);
    if (!data || length <= 0)
        return {};
    return {data, std::size_t(length)};
}

bool TFindReplace::Search(const TFindDialog& dialog, const QString& caption, bool silent) {
    FFound = false;
    const QByteArray findText = dialog.FindText().toUtf8();
    const std::optional<TTextMatch> match =
        TTextSearch(View(findText), EncodingOf(*FEditor)).Find(EditorText(), FSearchStart);
    if (match) {
        FEditor->setFocus();
        FEditor->SendScintilla(QsciScintillaBase::SCI_SETSEL, static_cast<unsigned long>(match->Bytes.Start),
                               static_cast<long>(match->Bytes.End));
        FFound = true;
        FSearchStart = match->NextSearchStart();
        return true;
    }
    if (!silent)
        Platform().ShowMessageBox(QString::fromLatin1(NotFoundText), caption, TMessageIcon::Warning);
    FSearchStart = 0;
    return false;
}

void TFindReplace::ReplaceSelection(const QString& replacement) {
    // One undo step; the caret ends behind the inserted text, where the next search begins.
    FEditor->replaceSelectedText(replacement);
    const long caret = FEditor->SendScintilla(QsciScintillaBase::SCI_GETCURRENTPOS);
    FSearchStart = DocumentTextPosition(EditorText(), caret, EncodingOf(*FEditor));
}

qsizetype TFindReplace::ReplaceToEnd(const QString& findText, const QString& replacement) {
    const QByteArray find = findText.toUtf8();
    const QByteArray bytes = EditorBytes(*FEditor, replacement);
    // The matches are all taken from the unchanged text in one pass; each is then
    // replaced as its own undo step, in order, so the edits move forward through
    // the editor's buffer.
    const std::vector<TByteRange> ranges = TTextSearch(View(find), EncodingOf(*FEditor))
                                               .FindAllForReplace(EditorText(), FSearchStart, View(bytes));
    qsizetype shift = 0;
    for (const TByteRange& range : ranges) {
        FEditor->beginUndoAction();
        FEditor->SendScintilla(QsciScintillaBase::SCI_SETTARGETRANGE,
                               static_cast<unsigned long>(range.Start + shift),
                               static_cast<long>(range.End + shift));
        FEditor->SendScintilla(QsciScintillaBase::SCI_REPLACETARGET, static_cast<uintptr_t>(bytes.size()),
                               bytes.constData());
        FEditor->endUndoAction();
        shift += bytes.size() - (range.End - range.Start);
    }
    if (!ranges.empty()) {
        FEditor->setFocus();
        FEditor->SendScintilla(QsciScintillaBase::SCI_SETEMPTYSELECTION,
                               static_cast<unsigned long>(ranges.back().End + shift));
        FEditor->SendScintilla(QsciScintillaBase::SCI_SCROLLCARET);
    }
    // The search behind the last match found nothing and starts again at the top.
    FSearchStart = 0;
    return qsizetype(ranges.size());
}

void TFindReplace::dlgReplaceReplace() {
    const QString replacement = FdlgReplace->ReplaceText();
    const bool all = FdlgReplace->ReplaceAll();
    qsizetype count = 0;
    if (FFound) {
        if (FEditor->hasSelectedText()) {
            ReplaceSelection(replacement);
            ++count;
        }
    } else {
        dlgReplaceFind();
        if (FFound) {
            ReplaceSelection(replacement);
            ++count;
        }
    }
    FFound = false;
    FEditor->SendScintilla(
        QsciScintillaBase::SCI_SETEMPTYSELECTION,
        static_cast<unsigned long>(FEditor->SendScintilla(QsciScintillaBase::SCI_GETCURRENTPOS)));
    if (!all)
        return;
    count += ReplaceToEnd(FdlgReplace->FindText(), replacement);
    Platform().ShowMessageBox(QString::number(count) + QStringLiteral("  replacements made."),
                              QStringLiteral("Replace"), TMessageIcon::Information);
}
