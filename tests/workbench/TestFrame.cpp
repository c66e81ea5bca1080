/*
 * Backs the test document frame with a QPlainTextEdit that fills it: opening loads the file's
 * bytes as plain text and clears the modified flag, saving writes the text atomically and clears
 * it again, and each change of that flag refreshes the tab caption. CreateTestFrame hands out
 * these frames for every document kind.
 */
#include "TestFrame.h"

#include "editors/uEditorHost.h"
#include "platform/uPlatform.h"
#include "storage/uFileIO.h"

#include <QPlainTextEdit>
#include <QVBoxLayout>

TTestFrame::TTestFrame(TDocumentKind kind, TEditorHost& host, QWidget* parent)
    : TDocumentFrame(parent), FKind(kind), FHost(host), FEditor(new QPlainTextEdit(this)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(FEditor);
    connect(FEditor->document(), &QTextDocument::modificationChanged, this,
            &TDocumentFrame::UpdateTabCaption);
}

bool TTestFrame::IsModified() const {
    // Image frames report unmodified whatever the editor holds.
    return FKind != TDocumentKind::Image && FEditor->document()->isModified();
}

void TTestFrame::OpenFile(const QString& fileName) {
    FEditor->setPlainText(QString::fromStdString(ReadFileBytes(fileName.toStdString())));
    // Cleared after loading, so a file just opened counts as unmodified.
    FEditor->document()->setModified(false);
    SetFileName(fileName);
    UpdateTabCaption();
}

bool TTestFrame::SaveFile(const QString& fileName) {
    QString target = fileName;
    // An empty name means untitled: the user is asked for one, and a cancelled dialog returns
    // false with nothing written and the file name unchanged.
    if (target.isEmpty()) {
        TFileDialogOptions options;
        options.Filter = QStringLiteral("All files (*)");
        target = Platform().SaveFileName(options);
        if (target.isEmpty())
            return false;
    }
    SaveFileAtomically(target.toStdString(), FEditor->toPlainText().toStdString());
    SetFileName(target);
    FEditor->document()->setModified(false);
    // Only HTML frames log their saves to the host.
    if (FKind == TDocumentKind::HTML)
        FHost.AddLogLine(target + QStringLiteral(" - File Saved."));
    UpdateTabCaption();
    return true;
}

void TTestFrame::InsertText(const QString& text) {
    FEditor->insertPlainText(text);
}

QString TTestFrame::Text() const {
    return FEditor->toPlainText();
}

void TTestFrame::Type(const QString& text) {
    FEditor->insertPlainText(text);
}

TDocumentFrame* CreateTestFrame(TDocumentKind kind, TEditorHost& host, QWidget* parent) {
    return new TTestFrame(kind, host, parent);
}
