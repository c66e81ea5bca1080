/*
 * Hosts one frame per tab, each built by the factory, and carries out the document commands on the
 * active tab or on every tab. FProgrammaticChange is raised by scoped TProgrammaticChange guards
 * around the program's own tab changes. The currentChanged handler emits pcMDIChange only when it
 * is zero, so only the user's switches are reported. Inserting or removing a tab emits
 * TabCountChanged. Save, close and edit commands check IsEditor, so the image viewer is only ever
 * closed or copied as an image.
 */
#include "workbench/uDocumentTabs.h"

#include "editors/uEditorHost.h"
#include "editors/uSourceDocumentFrame.h"
#include "platform/uAsk.h"
#include "platform/uErrorBoundary.h"
#include "project/core/uFileKinds.h"
#include "project/core/uWorkspace.h"
#include "workbench/uFileDialogs.h"

#include <QFileInfo>
#include <QTabBar>
#include <algorithm>

namespace {

/// Counts a change of the active tab as the program's own while it lives.
class TProgrammaticChange {
public:
    // A counter rather than a flag, so nested guards work: when an inner guard ends, the count
    // stays above zero.
    explicit TProgrammaticChange(int& depth) : FDepth(depth) { ++FDepth; }
    ~TProgrammaticChange() { --FDepth; }
    TProgrammaticChange(const TProgrammaticChange&) = delete;
    TProgrammaticChange& operator=(const TProgrammaticChange&) = delete;

private:
    int& FDepth;
};

TDocumentKind KindOfFile(const QString& path) {
    // Image and Script files map directly to their kinds; every other file kind opens in the HTML
    // editor.
    switch (FileKindOf(path.toStdString()).Kind) {
    case EFileKind::Image:
        return TDocumentKind::Image;
    case EFileKind::Script:
        return TDocumentKind::Script;
    default:
        return TDocumentKind::HTML;
    }
}

} // namespace

TDocumentTabs::TDocumentTabs(TEditorHost& host, TFrameFactory factory, QWidget* parent)
    : QTabWidget(parent), FHost(host), FFactory(std::move(factory)) {
    setObjectName(QStringLiteral("pcMDI"));
    setDocumentMode(true);
    setMovable(false);
    setUsesScrollButtons(true);
    // currentChanged also fires for setCurrentIndex, addTab and removeTab. Those calls all run
    // inside a guard, so only the user's clicks reach pcMDIChange.
    connect(this, &QTabWidget::currentChanged, this, Guarded([this] {
                if (FProgrammaticChange == 0)
                    emit pcMDIChange();
            }));
}

TDocumentFrame* TDocumentTabs::Frame(int index) const {
    return qobject_cast<TDocumentFrame*>(widget(index));
}

TDocumentFrame* TDocumentTabs::ActiveFrame() const {
    return Frame(currentIndex());
}

TDocumentFrame* TDocumentTabs::NewFrameTab(TDocumentKind kind, const QString& caption) {
    // Adding the first tab to an empty widget changes the current index by itself, and the guard
    // keeps that change from counting as the user's.
    TProgrammaticChange programmatic(FProgrammaticChange);
    TDocumentFrame* frame = FFactory(kind, FHost, this);
    const int index = addTab(frame, caption);
    // The index is looked up again at each caption change, because closing earlier tabs shifts
    // this tab's position.
    connect(frame, &TDocumentFrame::TabCaptionChanged, this,
            Guarded([this, frame](const QString& text) { setTabText(indexOf(frame), text); }));
    setCurrentIndex(index);
    FocusActiveFrame();
    return frame;
}

void TDocumentTabs::OpenDocument(const QString& path) {
    // A folder, or a path that does not exist, opens nothing.
    if (!QFileInfo(path).isFile()) {
        Platform().ShowMessage(path + "\n\r" + "Missing File!");
        return;
    }
    for (int i = 0; i < count(); ++i) {
        if (Frame(i)->FileName() == path) {
            SelectTab(i);
            return;
        }
    }
    const TDocumentKind kind = KindOfFile(path);
    TDocumentFrame* frame = NewFrameTab(kind, QFileInfo(path).fileName());
    try {
        frame->OpenFile(path);
    } catch (...) {
        // An empty tab named after the file would overwrite it at the next save.
        CloseTab(indexOf(frame));
        // The error is thrown on so that the caller reports it.
        throw;
    }
}

void TDocumentTabs::SelectTab(int index) {
    TProgrammaticChange programmatic(FProgrammaticChange);
    setCurrentIndex(index);
    FocusActiveFrame();
}

void TDocumentTabs::FocusActiveFrame() {
    // Given while the window is hidden or inactive, the focus is taken when it is activated.
    if (QWidget* frame = currentWidget())
        frame->setFocus(Qt::OtherFocusReason);
}

QStringList TDocumentTabs::Desktop() const {
    QStringList files;
    for (int i = 0; i < count(); ++i)
        files << Frame(i)->FileName();
    return files;
}

void TDocumentTabs::actFileNewExecute(const QString& blankTemplate) {
    TDocumentFrame* frame = NewFrameTab(TDocumentKind::HTML, QStringLiteral("Untitled"));
    // The template is inserted only when its file exists; otherwise the new tab stays blank.
    if (QFileInfo(blankTemplate).isFile())
        frame->InsertText(ReadTextLines(blankTemplate));
}

void TDocumentTabs::actFIleOpenExecute() {
    const QString path = Platform().OpenFileName(FileDialogOptions(
        QStringLiteral("Open a file for editing"),
        QStringLiteral("Quorvel Editable Files|*.html;*.htm;*.xhtml;*.tips;*.jpg;*.jpeg;*.png;"
                       "*.css;*.php;*.bmp")));
    if (!path.isEmpty())
        OpenDocument(path);
}

bool TDocumentTabs::SaveEditor(TDocumentFrame& frame) {
    // A failed save returns false and logs nothing.
    if (!frame.SaveFile(frame.FileName()))
        return false;
    if (frame.Kind() == TDocumentKind::Script)
        FHost.AddLogLine(frame.FileName() + QStringLiteral(" - File Saved."));
    return true;
}

void TDocumentTabs::actFileSaveExecute() {
    TDocumentFrame* frame = ActiveFrame();
    if (frame && IsEditor(*frame))
        SaveEditor(*frame);
}

void TDocumentTabs::actFileSaveAsExecute() {
    TDocumentFrame* frame = ActiveFrame();
    // Passes an empty name rather than the tab's file name, which is what sets Save As apart from
    // actFileSaveExecute.
    if (frame && IsEditor(*frame))
        frame->SaveFile(QString());
}

void TDocumentTabs::actFileSaveAllExecute() {
    QStringList failures;
    for (int i = 0; i < count(); ++i) {
        TDocumentFrame* frame = Frame(i);
        // Image viewers are skipped.
        if (!IsEditor(*frame))
            continue;
        try {
            frame->SaveFile(frame->FileName());
        } catch (const std::exception& error) {
            // Untitled tabs have no file name, so they are named by their tab text.
            const QString name = frame->FileName().isEmpty() ? tabText(i) : frame->FileName();
            failures << name + " - " + QString::fromUtf8(error.what());
        }
    }
    if (!failures.isEmpty())
        Platform().ShowMessage("These files could not be saved:\n\r" + failures.join(QStringLiteral("\n\r")));
}

void TDocumentTabs::actFileCloseExecute() {
    TDocumentFrame* frame = ActiveFrame();
    if (!frame)
        return;
    // Only a modified editor asks. No, or any other answer, closes the tab without saving, and Yes
    // followed by a failed save keeps the tab.
    if (IsEditor(*frame) && frame->IsModified() && AskQuestion(ModifiedQuestion(*frame)) == mrYes &&
        !frame->SaveFile(frame->FileName()))
        return; // the save asked for did not happen: keep the text
    CloseTab(indexOf(frame));
}

std::vector<TDocumentFrame*> TDocumentTabs::AskSaveTabs() {
    std::vector<TDocumentFrame*> unsaved;
    for (int i = 0; i < count(); ++i) {
        TDocumentFrame* frame = Frame(i);
        // The question and the save follow the same rule as in actFileCloseExecute, but here the
        // frames whose save failed are collected instead of being closed.
        if (IsEditor(*frame) && frame->IsModified() && AskQuestion(ModifiedQuestion(*frame)) == mrYes &&
            !frame->SaveFile(frame->FileName()))
            unsaved.push_back(frame);
    }
    return unsaved;
}

void TDocumentTabs::actFileCloseAllExecute() {
    const std::vector<TDocumentFrame*> keep = AskSaveTabs();
    // The index advances only past kept tabs, because closing a tab shifts the later ones down.
    // With tabs [A, B, C] and B kept, A closes, B is kept at index 0, and C then closes at index
    // 1.
    for (int i = 0; i < count();) {
        if (std::find(keep.begin(), keep.end(), Frame(i)) != keep.end())
            ++i;
        else
            CloseTab(i);
    }
}

void TDocumentTabs::CloseAllTabs() {
    // Closing from the last tab to the first keeps the indices of the tabs still open from
    // shifting.
    for (int i = count() - 1; i >= 0; --i)
        CloseTab(i);
}

void TDocumentTabs::tabInserted(int index) {
    QTabWidget::tabInserted(index);
    emit TabCountChanged();
}

void TDocumentTabs::tabRemoved(int index) {
    QTabWidget::tabRemoved(index);
    emit TabCountChanged();
}

void TDocumentTabs::CloseTab(int index) {
    // removeTab can move the current tab, and the guard keeps that move from being reported as the
    // user's.
    TProgrammaticChange programmatic(FProgrammaticChange);
    QWidget* page = widget(index);
    removeTab(index);
    // Freed once control is back in the event loop: the command that closes the tab may
    // have come from a button on the frame itself, whose click is still being handled.
    page->hide();
    page->deleteLater();
}

void TDocumentTabs::actEditCutExecute() {
    if (TDocumentFrame* frame = ActiveFrame(); frame && IsEditor(*frame))
        frame->CutText();
}

void TDocumentTabs::actEditCopyExecute() {
    // An image viewer copies its image instead of text.
    TDocumentFrame* frame = ActiveFrame();
    if (!frame)
        return;
    if (IsEditor(*frame))
        frame->CopyText();
    else
        frame->CopyImage();
}

void TDocumentTabs::actEditPasteExecute() {
    if (TDocumentFrame* frame = ActiveFrame(); frame && IsEditor(*frame))
        frame->PasteText();
}

void TDocumentTabs::actEditFindExecute() {
    if (auto* frame = qobject_cast<TSourceDocumentFrame*>(ActiveFrame()))
        frame->actEditFindExecute();
}

void TDocumentTabs::actEditReplaceExecute() {
    if (auto* frame = qobject_cast<TSourceDocumentFrame*>(ActiveFrame()))
        frame->actEditReplaceExecute();
}

void TDocumentTabs::actEditSaveAsSnipExecute() {
    if (TDocumentFrame* frame = ActiveFrame())
        frame->SaveSelectionAsSnippet();
}

void TDocumentTabs::actFileSaveAsTemplateExecute() {
    if (TDocumentFrame* frame = ActiveFrame())
        frame->SaveAsTemplate();
}

QString TDocumentTabs::ModifiedQuestion(const TDocumentFrame& frame) {
    return frame.FileName() + "\n\r" + "Is modified, save?";
}

bool TDocumentTabs::IsEditor(const TDocumentFrame& frame) {
    return frame.Kind() == TDocumentKind::HTML || frame.Kind() == TDocumentKind::Script;
}
