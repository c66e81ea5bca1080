#include "editors/uSourceDocumentFrame.h"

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

namespace {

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

    connect(cboBrioTag, &TDropDownComboBox::DropDown, this,
            Guarded(this, &TSourceDocumentFrame::cboBrioTagDropDown));
    connect(cboBrioTag, &QComboBox::activated, this, Guarded(this, &TSourceDocumentFrame::cboBrioTagClick));
    connect(synEdit, &QsciScintilla::textChanged, this, &TDocumentFrame::UpdateTabCaption);
    connect(synEdit, &QsciScintilla::modificationChanged, this, &TDocumentFrame::UpdateTabCaption);

    FindReplace = new TFindReplace(synEdit, this);
    // The change bar follows the edits; only bookmarks stay on their lines through Replace All.
    FindReplace->SetKeptMarkers(1u << TSourceEditor::BookmarkMarker);
}

void TSourceDocumentFrame::actEditFindExecute() {
    FindReplace->actEditFindExecute();
}

void TSourceDocumentFrame::actEditReplaceExecute() {
    FindReplace->actEditReplaceExecute();
}

bool TSourceDocumentFrame::IsModified() const {
    return synEdit->isModified();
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

void TSourceDocumentFrame::cboBrioTagDropDown() {
    const std::vector<std::string> tokens =
        TTagContext(FHost.ProjectFile(), FHost.Profile().ConfigFile).TokenList();
    cboBrioTag->clear();
    for (const std::string& token : tokens)
        cboBrioTag->addItem(QString::fromStdString(token));
}

void TSourceDocumentFrame::cboBrioTagClick(int index) {
    if (index < 0)
        return;
    InsertText(cboBrioTag->itemText(index).toUpper());
    synEdit->setFocus();
}

void TSourceDocumentFrame::ReadDocument(const QString& fileName) {
    synEdit->LoadDocument(ReadFileBytes(fileName.toStdString()));
    SetFileName(fileName);
    UpdateTabCaption();
}

bool TSourceDocumentFrame::WriteDocument(const QString& fileName) {
    const QString unwritable = synEdit->UnwritableCharacters();
    if (unwritable.isEmpty()) {
        SaveFileAtomically(fileName.toStdString(), synEdit->DocumentBytes());
    } else {
        const QString question = QStringLiteral("These characters cannot be written in the encoding of ") +
                                 QFileInfo(fileName).fileName() + QStringLiteral(" (Latin-1): ") +
                                 unwritable + QStringLiteral("\n\rSave the file as UTF-8 instead?");
        if (AskQuestion(question) != mrYes)
            return false;
        SaveFileAtomically(fileName.toStdString(), synEdit->DocumentBytes(true));
        synEdit->SetUtf8Document();
    }
    SetFileName(fileName);
    synEdit->MarkSaved();
    UpdateTabCaption();
    return true;
}

QString TSourceDocumentFrame::AskSaveFileName(const QString& filter, const QString& defaultSuffix) const {
    TFileDialogOptions options;
    options.FileName = FileName();
    options.Filter = filter;
    options.DefaultSuffix = defaultSuffix;
    return Platform().SaveFileName(options);
}
