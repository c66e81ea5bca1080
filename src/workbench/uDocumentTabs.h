#pragma once

#include "editors/uDocumentFrame.h"

#include <QTabWidget>
#include <functional>
#include <vector>

class TEditorHost;

/// Creates the editor frame of a kind (HTML editor, script editor, image viewer).
using TFrameFactory = std::function<TDocumentFrame*(TDocumentKind kind, TEditorHost& host, QWidget* parent)>;

/// The document area (pcMDI): one tab per open document, each owning its editor frame,
/// in the order opened. Holds the document commands of the main window.
class TDocumentTabs : public QTabWidget {
    Q_OBJECT
public:
    TDocumentTabs(TEditorHost& host, TFrameFactory factory, QWidget* parent);

    [[nodiscard]] TDocumentFrame* Frame(int index) const;
    [[nodiscard]] TDocumentFrame* ActiveFrame() const;

    /// Appends a tab with a new frame of kind and makes it the active tab, with the focus.
    TDocumentFrame* NewFrameTab(TDocumentKind kind, const QString& caption);
    /// Selects the tab showing path (letter case counts) or opens a new tab for it, and gives
    /// it the focus; a missing file gives the path, "\n\r" and "Missing File!".
    void OpenDocument(const QString& path);
    /// Selects a tab on the program's behalf (not a change by the user) and gives it the focus.
    void SelectTab(int index);
    /// Gives the keyboard focus to the active tab's frame (its editor), so typing goes there.
    void FocusActiveFrame();
    /// The file name of every tab's document, first to last ("" for an untitled one).
    [[nodiscard]] QStringList Desktop() const;

    // The commands of the document tabs.
    void actFileNewExecute(const QString& blankTemplate);
    void actFIleOpenExecute();
    void actFileSaveExecute();
    void actFileSaveAsExecute();
    /// Saves every editor tab, first to last, each under its file name; a tab that fails does
    /// not stop the others, and every failure is named in one message afterwards.
    void actFileSaveAllExecute();
    void actFileCloseExecute();
    void actFileCloseAllExecute();
    void actEditCutExecute();
    void actEditCopyExecute();
    void actEditPasteExecute();
    void actEditFindExecute();
    void actEditReplaceExecute();
    void actEditSaveAsSnipExecute();
    void actFileSaveAsTemplateExecute();

    /// Offers to save each modified editor tab, first to last; nothing is closed.
    /// Returns the frames whose save was asked for but did not happen (dialog cancelled).
    std::vector<TDocumentFrame*> AskSaveTabs();
    /// Closes every tab, last to first, without asking.
    void CloseAllTabs();
    /// Closes one tab; its frame is freed when control returns to the event loop.
    void CloseTab(int index);

    /// The question asked before the text of frame is discarded.
    [[nodiscard]] static QString ModifiedQuestion(const TDocumentFrame& frame);
    /// True for the HTML and script editors, whose text can be modified and saved.
    [[nodiscard]] static bool IsEditor(const TDocumentFrame& frame);

signals:
    /// The user changed the active tab (pcMDIChange).
    void pcMDIChange();
    /// A tab was opened or closed.
    void TabCountChanged();

protected:
    void tabInserted(int index) override;
    void tabRemoved(int index) override;

private:
    /// Saves an editor frame under its file name (an untitled one asks for a name); logs
    /// the save of a script, whose editor does not. True when the file was written.
    bool SaveEditor(TDocumentFrame& frame);

    TEditorHost& FHost;
    TFrameFactory FFactory;
    int FProgrammaticChange = 0;
};
