// The template and snippet pages of the main window.
#include "editors/core/uLibraries.h"
#include "editors/uSourceDocumentFrame.h"
#include "project/core/uFileKinds.h"
#include "storage/uFileIO.h"
#include "workbench/uLibraryList.h"
#include "workbench/uMain.h"

// Both lists are refilled on every switch from the profile's folders, so files added on disk show
// up at the next tab change.
void TfrmMain::pcToolsChange() {
    lvTemplates->Fill(TemplateEntries(FProfile.TemplatesDir));
    lvSnips->Fill(SnippetEntries(FProfile.SnipetsDir));
}

void TfrmMain::lvTemplatesDblClick() {
    auto* frame = qobject_cast<TSourceDocumentFrame*>(pcMDI->ActiveFrame());
    const QString path = lvTemplates->SelectedFileName();
    if (frame == nullptr || path.isEmpty())
        return;
    // A template is applied only when it matches the frame kind: an HTML frame with a ".HTML" key,
    // or a Script frame with ".SCRIPT". On a mismatch nothing is applied, but the frame still gets
    // focus.
    const std::string extension = ExtensionKey(path.toStdString());
    if ((frame->Kind() == TDocumentKind::HTML && extension == ".HTML") ||
        (frame->Kind() == TDocumentKind::Script && extension == ".SCRIPT"))
        frame->ApplyTemplate(path);
    frame->setFocus(); // typing goes on in the page acted on
}

void TfrmMain::lvSnipsDblClick() {
    auto* frame = qobject_cast<TSourceDocumentFrame*>(pcMDI->ActiveFrame());
    const QString path = lvSnips->SelectedFileName();
    // A snippet file that has vanished since the list was filled is ignored, and focus stays where
    // it was.
    if (frame == nullptr || path.isEmpty() || !IsExistingFile(path.toStdString()))
        return;
    frame->InsertText(ReadLibraryText(path.toStdString()));
    frame->setFocus(); // typing goes on after the snippet
}
