#pragma once

#include "editors/uDocumentFrame.h"

#include <QStringList>

class QPlainTextEdit;
class TEditorHost;

/// An editor frame for the window's tests: a plain text editor that keeps the frame
/// contract (SaveFile true only when written, untitled asks for a name, the HTML kind
/// logs its own saves) and records the clipboard commands it receives.
class TTestFrame : public TDocumentFrame {
    Q_OBJECT
public:
    TTestFrame(TDocumentKind kind, TEditorHost& host, QWidget* parent);

    [[nodiscard]] TDocumentKind Kind() const override { return FKind; }
    [[nodiscard]] bool IsModified() const override;
    void OpenFile(const QString& fileName) override;
    bool SaveFile(const QString& fileName) override;
    void CutText() override { Calls << "Cut"; }
    void CopyText() override { Calls << "Copy"; }
    void PasteText() override { Calls << "Paste"; }
    void CopyImage() override { Calls << "CopyImage"; }
    void InsertText(const QString& text) override;

    [[nodiscard]] QString Text() const;
    /// Types text as the user would: the document becomes modified.
    void Type(const QString& text);

    QStringList Calls;

private:
    TDocumentKind FKind;
    TEditorHost& FHost;
    QPlainTextEdit* FEditor;
};

/// The factory that gives the main window test frames.
TDocumentFrame* CreateTestFrame(TDocumentKind kind, TEditorHost& host, QWidget* parent);
