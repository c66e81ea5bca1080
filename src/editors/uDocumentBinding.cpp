/*
 * Connects a QsciScintilla editor to a TTextDocument. The document reads its text straight from
 * the editor's buffer through a callback, and the editor's insert, delete and modified-state
 * signals are passed on to the document. A flag set when the editor is destroyed keeps the
 * callback away from the gone buffer and decides what the destructor tells the document.
 */
#include "editors/uDocumentBinding.h"

#include "editors/core/uTextDocument.h"
#include "platform/uErrorBoundary.h"

#include <Qsci/qsciscintilla.h>

TDocumentBinding::TDocumentBinding(QsciScintilla& editor, TTextDocument& document, QObject* parent)
    : QObject(parent), FEditor(editor), FDocument(document) {
    FDocument.AttachBuffer([this]() -> std::string_view {
        // After the editor's destroyed signal its buffer is gone, so the callback returns an empty
        // view.
        if (!FEditorAlive)
            return {};
        // The editor's buffer, without a copy; valid until its next change.
        const auto length = std::size_t(FEditor.SendScintilla(QsciScintillaBase::SCI_GETLENGTH));
        const auto* text = static_cast<const char*>(
            FEditor.SendScintillaPtrResult(QsciScintillaBase::SCI_GETCHARACTERPOINTER));
        return text && length ? std::string_view(text, length) : std::string_view();
    });
    FDocument.SetModified(editor.isModified());
    connect(&editor, &QsciScintillaBase::SCN_MODIFIED, this,
            Guarded([this](int position, int modificationType, const char*, int length, int, int, int, int,
                           int, int) {
                // An insertion reaches the document as (position, 0 removed, length inserted) and
                // a deletion as (position, length removed, 0); other modification kinds are not
                // passed on.
                if (modificationType & QsciScintillaBase::SC_MOD_INSERTTEXT)
                    FDocument.TextChanged(position, 0, length);
                else if (modificationType & QsciScintillaBase::SC_MOD_DELETETEXT)
                    FDocument.TextChanged(position, length, 0);
            }));
    connect(&editor, &QsciScintilla::modificationChanged, this,
            Guarded([this](bool modified) { FDocument.SetModified(modified); }));
    connect(&editor, &QObject::destroyed, this, Guarded([this] {
        FEditorAlive = false;
        FDocument.DetachBuffer(false);
    }));
}

TDocumentBinding::~TDocumentBinding() {
    // Once the editor is gone, so is its buffer.
    FDocument.DetachBuffer(FEditorAlive);
}
