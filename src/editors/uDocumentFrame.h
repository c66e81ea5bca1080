#pragma once

#include <QString>
#include <QWidget>

/// The kinds of document a tab can hold; the codes are internal and never stored.
enum class TDocumentKind { HTML = 0, Image = 1, Script = 4 };

/// What the main window uses of every editor frame in a document tab. Each frame
/// fills its tab; the tab's caption follows the frame through TabCaptionChanged.
class TDocumentFrame : public QWidget {
    Q_OBJECT
public:
    using QWidget::QWidget;

    [[nodiscard]] virtual TDocumentKind Kind() const = 0;
    /// The document's full path; empty while untitled.
    [[nodiscard]] const QString& FileName() const { return FFileName; }
    /// True while the text differs from what was last loaded or saved.
    [[nodiscard]] virtual bool IsModified() const { return false; }

    /// Loads a file into the frame. Read errors throw EFileError.
    virtual void OpenFile(const QString& fileName) = 0;
    /// Saves under fileName; an empty name asks for one. Returns true only when the
    /// document was really written (false when the save dialog was cancelled).
    /// Write errors throw EFileError and leave the document modified.
    virtual bool SaveFile(const QString& fileName) {
        Q_UNUSED(fileName);
        return false;
    }

    virtual void CutText() {}
    virtual void CopyText() {}
    virtual void PasteText() {}
    /// Copies the image to the clipboard (image viewer only).
    virtual void CopyImage() {}
    /// Inserts text at the cursor as one undo step.
    virtual void InsertText(const QString& text) { Q_UNUSED(text); }
    /// The file may have been changed or removed on disk by another program: the frame
    /// reloads or says so (the watcher of the open tabs calls it).
    virtual void CheckDiskFile() {}
    /// Save as Snip and Save Template (editors only).
    virtual void SaveSelectionAsSnippet() {}
    virtual void SaveAsTemplate() {}

    /// The caption its tab shows: the file name without its folder, or "Untitled",
    /// and "*" while modified.
    [[nodiscard]] QString TabCaption() const;
    /// Recomputes the caption and tells the tab.
    void UpdateTabCaption();

signals:
    void TabCaptionChanged(const QString& caption);

protected:
    virtual void SetFileName(const QString& fileName) { FFileName = fileName; }

private:
    QString FFileName;
};
