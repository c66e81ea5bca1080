#pragma once

#include "editors/uDocumentFrame.h"

#include <string>

class TDiskSync;
class TDropDownComboBox;
class TFindReplace;
class TEditorHost;
class TSourceEditor;
class TTextDocument;

/// What the HTML and script editor frames share: the source editor with its modified
/// flag and clipboard, the tag token list, and reading and writing the document.
class TSourceDocumentFrame : public TDocumentFrame {
    Q_OBJECT
public:
    /// The editor's document: its text, path, encoding and revision. Whatever follows the text
    /// (recovery, the disk watch, search, the preview) listens to it, not to the editor.
    [[nodiscard]] TTextDocument& Document() const;
    /// Also true while the file is gone from disk: the text is all that is left of it.
    [[nodiscard]] bool IsModified() const override;
    void CheckDiskFile() override;
    /// Reads the file again (a fresh load, the undo history starting anew), keeping the caret's
    /// line and the scroll position. Throws EFileError, leaving the document as it was.
    void ReloadFromDisk();
    void CutText() override;
    void CopyText() override;
    void PasteText() override;
    void InsertText(const QString& text) override;

    /// Asks for a name and writes the selection to the snippets folder as name.snp; nothing
    /// for an empty selection or name. A name that would leave the folder is refused.
    void SaveSelectionAsSnippet() override;
    /// Asks for a name and writes the whole text to the templates folder with
    /// TemplateExtension(); the document keeps its name and modified state.
    void SaveAsTemplate() override;
    /// Puts the text of a template file in place of the document's as one undo step. The
    /// document keeps its file name and counts as modified. Throws EFileError.
    void ApplyTemplate(const QString& path);

    /// Puts recovered editor bytes in place of the text as one undo step, under fileName ("" for
    /// untitled) and written in UTF-8 or Latin-1 from now on. Nothing is written: the document
    /// counts as modified until the user saves it.
    void RestoreText(const QString& fileName, const std::string& editorBytes, bool utf8File);

    /// Rebuilds the token list: the built-in tokens, the open project's tags, the global tags.
    void cboBrioTagDropDown();
    /// Inserts the placeholder of entry index, upper-cased; nothing for no entry.
    void cboBrioTagClick(int index);

    /// The window's Find and Replace commands: the document's Find or Replace dialog,
    /// the next search starting at the top.
    void actEditFindExecute();
    void actEditReplaceExecute();

    TSourceEditor* synEdit;
    TDropDownComboBox* cboBrioTag;
    /// Find and replace of this document: dlgFind, dlgReplace, SearchStart, Found.
    TFindReplace* FindReplace;
    /// The file on disk as last read or written, and the changed-on-disk bar.
    TDiskSync* DiskSync;

protected:
    TSourceDocumentFrame(TEditorHost& host, QWidget* parent);

    /// The document's path follows the frame's file name.
    void SetFileName(const QString& fileName) override;

    /// The extension of this editor's templates (".html", ".script").
    [[nodiscard]] virtual std::string TemplateExtension() const = 0;

    /// Loads a file's lines; the file becomes the document's name, unmodified.
    /// Throws EFileError, leaving the document as it was.
    void ReadDocument(const QString& fileName);
    /// Writes the lines with CR LF atomically; only then does fileName become the
    /// document's name and the document count as saved. Throws EFileError on failure.
    /// A file that another program changed since it was read or written is overwritten only
    /// when the user agrees (or chose Keep mine); false, with nothing written, otherwise.
    /// Characters the file's encoding cannot hold are named first with the offer to write
    /// the file as UTF-8; false, with nothing written, when the user declines.
    bool WriteDocument(const QString& fileName);
    /// The save dialog with a filter and the extension given to a name typed without one;
    /// "" when cancelled.
    [[nodiscard]] QString AskSaveFileName(const QString& filter, const QString& defaultSuffix) const;

    TEditorHost& FHost;
};
