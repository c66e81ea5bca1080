/*
 * Wires a source editor, a combo box of tag placeholders, find and replace and a disk watch into a
 * document frame, and routes file reading, writing, templates, snippets and recovered text through
 * the editor and its document. The constructor registers the document with TOpenDocuments, and the
 * document's change and modified signals, like the disk watch's missing signal, refresh the tab
 * caption. Reading and writing both end by handing TDiskSync the exact bytes now on disk, which it
 * later compares against. SetFileName keeps the document's path in step with the frame's file
 * name.
 */
#include "editors/uSourceDocumentFrame.h"

#include "editors/core/uLibraries.h"
#include "editors/core/uOpenDocuments.h"
#include "editors/core/uTextDocument.h"
#include "editors/uDiskSync.h"
#include "editors/uDropDownComboBox.h"
#include "editors/uEditorHost.h"
#include "editors/uFindReplace.h"
#include "editors/uSourceEditor.h"
#include "platform/uAsk.h"
#include "platform/uErrorBoundary.h"
#include "platform/uPlatform.h"
#include "project/core/uWorkspace.h"
#include "publish/core/uTags.h"
#include "storage/uFileIO.h"

#include <QFileInfo>
#include <QFont>
#include <algorithm>

namespace {

// Set in pixels, replacing whatever size the combo box's font had.
constexpr int kTokenListFontPixels = 16;

} // namespace

TSourceDocumentFrame::TSourceDocumentFrame(TEditorHost& host, QWidget* parent)
    : TDocumentFrame(parent), synEdit(new TSourceEditor(this)), cboBrioTag(new TDropDownComboBox(this)),
      FHost(host) {
    synEdit->setObjectName(QStringLiteral("synEdit"));
    cboBrioTag->setObjectName(QStringLiteral("cboBrioTag"));
    QFont listFont = cboBrioTag->font();
    listFont.setPixelSize(kTokenListFontPixels);
    cboBrioTag->setFont(listFont);
    cboBrioTag->setToolTip(QStringLiteral("Insert a tag placeholder"));

    // The list is rebuilt each time it drops down, so tags added since the last drop appear.
    connect(cboBrioTag, &TDropDownComboBox::DropDown, this,
            Guarded(this, &TSourceDocumentFrame::cboBrioTagDropDown));
    connect(cboBrioTag, &QComboBox::activated, this, Guarded(this, &TSourceDocumentFrame::cboBrioTagClick));
    TOpenDocuments::Instance().Add(&Document());
    connect(&Document(), &TTextDocument::Changed, this, Guarded(this, &TDocumentFrame::UpdateTabCaption));
    connect(&Document(), &TTextDocument::ModifiedChanged, this,
            Guarded(this, &TDocumentFrame::UpdateTabCaption));

    // Search works on the editor and its document; the kept-marker mask is a bit per marker
    // number.
    FindReplace = new TFindReplace(synEdit, synEdit->Document(), this);
    // The change bar follows the edits; only bookmarks stay on their lines through Replace All.
    FindReplace->SetKeptMarkers(1u << TSourceEditor::BookmarkMarker);

    // The reload callback runs ReloadFromDisk, which can throw EFileError and then leaves the
    // document as it was.
    DiskSync = new TDiskSync(*this, Document(), [this] { ReloadFromDisk(); });
    connect(DiskSync, &TDiskSync::MissingChanged, this, Guarded(this, &TDocumentFrame::UpdateTabCaption));
}

void TSourceDocumentFrame::actEditFindExecute() {
    FindReplace->actEditFindExecute();
}

void TSourceDocumentFrame::actEditReplaceExecute() {
    FindReplace->actEditReplaceExecute();
}

TTextDocument& TSourceDocumentFrame::Document() const {
    return synEdit->Document();
}

void TSourceDocumentFrame::SetFileName(const QString& fileName) {
    TDocumentFrame::SetFileName(fileName);
    Document().SetPath(fileName);
}

bool TSourceDocumentFrame::IsModified() const {
    // A file gone from disk counts as modified even with unchanged text, since only the editor
    // still holds it.
    return Document().IsModified() || DiskSync->MissingOnDisk();
}

void TSourceDocumentFrame::CheckDiskFile() {
    // An untitled document has no file to watch.
    if (!FileName().isEmpty())
        DiskSync->Check(FileName());
}

void TSourceDocumentFrame::ReloadFromDisk() {
    int line = 0;
    int index = 0;
    synEdit->getCursorPosition(&line, &index);
    const int firstVisible = synEdit->firstVisibleLine();
    ReadDocument(FileName());
    line = std::min(line, synEdit->lines() - 1);
    QString lineText = synEdit->text(line);
    // Line ends are stripped so the index is clamped to visible characters: "abc\r\n" with index
    // 10 gives 3.
    while (lineText.endsWith(QLatin1Char('\n')) || lineText.endsWith(QLatin1Char('\r')))
        lineText.chop(1);
    synEdit->setCursorPosition(line, std::min(index, int(lineText.size())));
    synEdit->setFirstVisibleLine(firstVisible);
}

void TSourceDocumentFrame::CutText() {
    synEdit->cut();
}

void TSourceDocumentFrame::CopyText() {
    synEdit->copy();
}

void TSourceDocumentFrame::PasteText() {
    synEdit->paste();
}

void TSourceDocumentFrame::InsertText(const QString& text) {
    synEdit->ReplaceSelection(text);
}

namespace {

// The name typed for a library entry; none when the user gave none or the name was refused.
std::optional<QString> AskLibraryName(const QString& caption, const QString& prompt, const QString& kind) {
    const std::optional<QString> name = Platform().InputQuery(caption, prompt, {});
    // An empty name is treated like a cancelled prompt.
    if (!name || name->isEmpty())
        return std::nullopt;
    // A refused name is explained to the user, and nothing is written.
    if (const QString problem = LibraryNameProblem(*name, kind); !problem.isEmpty()) {
        Platform().ShowMessage(problem);
        return std::nullopt;
    }
    return name;
}

} // namespace

void TSourceDocumentFrame::SaveSelectionAsSnippet() {
    // With nothing selected, no name is asked for.
    const QString selection = synEdit->selectedText();
    if (selection.isEmpty())
        return;
    const std::optional<QString> name = AskLibraryName(
        QStringLiteral("Quorvel"), QStringLiteral("Enter Snipet Name no ext"), QStringLiteral("snippet"));
    if (!name)
        return;
    WriteLibraryFile(LibraryFilePath(FHost.Profile().SnipetsDir, *name, ".snp"), selection);
    // Written first, then announced, so the host sees the new file when it refreshes.
    FHost.LibrariesChanged();
}

void TSourceDocumentFrame::SaveAsTemplate() {
    const std::optional<QString> name = AskLibraryName(
        QStringLiteral("Quorvel"), QStringLiteral("Enter Template Name no ext"), QStringLiteral("template"));
    if (!name)
        return;
    // The template is always written in UTF-8, whatever the document's encoding; the document's
    // own name and modified flag are untouched.
    SaveFileAtomically(LibraryFilePath(FHost.Profile().TemplatesDir, *name, TemplateExtension()),
                       synEdit->DocumentBytes(true));
    FHost.LibrariesChanged();
}

void TSourceDocumentFrame::ApplyTemplate(const QString& path) {
    QString text = ReadLibraryText(path.toStdString());
    // For example "a\r\nb\r\n" becomes "a\r\nb", so the applied text does not end with an empty
    // line.
    text.chop(2); // the last line's CR LF: loading a file opens no line after it
    synEdit->ReplaceAll(text);
}

void TSourceDocumentFrame::RestoreText(const QString& fileName, const std::string& editorBytes,
                                       bool utf8File) {
    // The name is set first so the document's path is in place before the text arrives;
    // ReplaceAllBytes is an undo step that leaves the document modified.
    SetFileName(fileName);
    synEdit->ReplaceAllBytes(editorBytes);
    synEdit->SetUtf8Document(utf8File);
    UpdateTabCaption();
}

void TSourceDocumentFrame::cboBrioTagDropDown() {
    // Built fresh on each drop from the session settings and the profile's config file.
    const std::vector<std::string> tokens =
        TTagContext(FHost.Session().Settings(), FHost.Profile().ConfigFile).TokenList();
    cboBrioTag->clear();
    for (const std::string& token : tokens)
        cboBrioTag->addItem(QString::fromStdString(token));
}

void TSourceDocumentFrame::cboBrioTagClick(int index) {
    // A negative index means no entry was chosen.
    if (index < 0)
        return;
    InsertText(cboBrioTag->itemText(index).toUpper());
    // Focus goes back to the editor so typing can go on right after the placeholder.
    synEdit->setFocus();
}

void TSourceDocumentFrame::ReadDocument(const QString& fileName) {
    // ReadFileBytes throws before anything changes; only a completed read reaches the editor, the
    // name and the disk watch.
    const std::string bytes = ReadFileBytes(fileName.toStdString());
    synEdit->LoadDocument(bytes);
    SetFileName(fileName);
    DiskSync->Read(bytes);
    UpdateTabCaption();
}

bool TSourceDocumentFrame::WriteDocument(const QString& fileName) {
    // The changed-on-disk check applies only when saving over the current file; Save As to another
    // name skips it.
    if (fileName == FileName() && !DiskSync->ConfirmOverwrite(fileName))
        return false;
    // Non-empty only for a Latin-1 document holding characters that Latin-1 cannot store.
    const QString unwritable = synEdit->UnwritableCharacters();
    std::string bytes;
    if (unwritable.isEmpty()) {
        bytes = synEdit->DocumentBytes();
        SaveFileAtomically(fileName.toStdString(), bytes);
    } else {
        const QString question = QStringLiteral("These characters cannot be written in the encoding of ") +
                                 QFileInfo(fileName).fileName() + QStringLiteral(" (Latin-1): ") +
                                 unwritable + QStringLiteral("\n\rSave the file as UTF-8 instead?");
        if (AskQuestion(question) != mrYes)
            return false;
        // Written as UTF-8, and the document switches to UTF-8 so later saves do not ask again.
        bytes = synEdit->DocumentBytes(true);
        SaveFileAtomically(fileName.toStdString(), bytes);
        synEdit->SetUtf8Document();
    }
    // Reached only after SaveFileAtomically returned; a throw skips the renaming and the saved
    // state.
    SetFileName(fileName);
    // The disk watch learns the bytes just written, so this write is not taken for another
    // program's change.
    DiskSync->Written(bytes);
    synEdit->MarkSaved();
    UpdateTabCaption();
    return true;
}

QString TSourceDocumentFrame::AskSaveFileName(const QString& filter, const QString& defaultSuffix) const {
    TFileDialogOptions options;
    // The dialog starts at the current file name, empty for an untitled document.
    options.FileName = FileName();
    options.Filter = filter;
    options.DefaultSuffix = defaultSuffix;
    return Platform().SaveFileName(options);
}
