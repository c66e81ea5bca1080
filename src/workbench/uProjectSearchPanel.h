#pragma once

#include "editors/core/uProjectReplace.h"
#include "editors/core/uProjectSearch.h"

#include <QStringList>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class TJobRunner;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;
class QsciScintilla;
class TDocumentTabs;
class TProjectSession;

/// Find in Project: searches the project's files (or every file under the Source Root) as a
/// job of its job runner, open documents in their editors' text, and lists the matches by
/// file as they come; Replace in Project replaces the checked ones after asking. Open documents
/// change in their editors (one undo step each), other files are written atomically by a
/// job, with progress and Cancel; every file changed or skipped gets a log
/// line. The originals of those files are kept until the next replace, so that Undo Replace
/// in Project can put back the ones not changed since.
class TProjectSearchPanel : public QWidget {
    Q_OBJECT
public:
    using TLog = std::function<void(const QString&)>;
    enum TScope { ProjectFiles = 0, SourceRootFiles = 1 };

    TProjectSearchPanel(TProjectSession& session, TDocumentTabs& tabs, TLog log, QWidget* parent);
    ~TProjectSearchPanel() override;

    /// Shows the panel with the find text selected.
    void ShowPanel();
    /// Starts a search with the panel's options; a bad pattern or no project gives a message.
    void btnFindClick();
    /// Asks, then replaces the checked matches of the last search with the replace text.
    void btnReplaceClick();
    /// Asks, then puts back the files the last Replace in Project wrote, except those changed
    /// since, which are named and left as they are.
    void UndoReplaceInProject();
    /// Asks a running search, replace or undo to stop after the files in progress.
    void btnCancelClick();
    /// Opens the file of a result, a match selected in its editor.
    void tvResultsDblClick(QTreeWidgetItem* item);

    /// True while a search, a replace or its undo runs.
    [[nodiscard]] bool IsSearching() const;
    /// The number of files Undo Replace in Project would put back.
    [[nodiscard]] std::size_t FilesToUndo() const { return FUndoFiles.size(); }

    QLineEdit* edtFind;
    QLineEdit* edtReplace;
    QCheckBox* chkMatchCase;
    QCheckBox* chkWholeWord;
    QCheckBox* chkRegularExpression;
    QComboBox* cboScope;
    QPushButton* btnFind;
    QPushButton* btnReplace;
    QPushButton* btnCancel;
    QToolButton* btnUndoReplace; // runs the window's Undo Replace in Project command
    QProgressBar* pbSearch;
    QLabel* lblSummary;
    QTreeWidget* tvResults;
    QToolButton* btnClose;

signals:
    /// A search has ended (completed, cancelled or failed).
    void SearchFinished();
    /// A Replace in Project or its undo has ended (completed, cancelled or failed).
    void ReplaceFinished();

private:
    static constexpr int FileIndexRole = Qt::UserRole + 1;
    static constexpr int MatchIndexRole = Qt::UserRole + 2;

    [[nodiscard]] std::vector<std::string> ProjectFilesToSearch() const;
    [[nodiscard]] QsciScintilla* OpenEditor(const std::string& path) const;
    void AddResults(std::vector<TFileMatches>& batch);
    void RunFinished();
    void SetRunning(bool running);
    [[nodiscard]] TReplaceOutcome ReplaceInEditor(QsciScintilla& editor, const TFileMatches& chosen,
                                                  const QString& replaceText) const;
    [[nodiscard]] QString SummaryText() const;

    /// What one file of a replace or an undo gave.
    struct TFileStep {
        std::string Path;
        QString LogLine;
        bool Changed = false; // replaced, or put back
        int Replacements = 0;
        std::optional<TReplacedFile> Kept;
    };
    /// Runs step over files 0..count-1 on a thread of its own, in order, until Cancel; their
    /// results come back to TakeSteps, then finished runs with the number of files done.
    void RunFiles(std::size_t count, std::function<TFileStep(std::size_t)> step,
                  std::function<void(std::size_t done)> finished);
    void TakeSteps(std::vector<TFileStep>& steps, std::size_t done);
    void ReplaceRunFinished(std::size_t done, std::size_t count);
    void UndoRunFinished(std::size_t done, std::size_t count);

    // The totals of the replace or undo running.
    struct TRunTotals {
        qint64 Replacements = 0;
        int FilesChanged = 0;
        int FilesSkipped = 0;
        QStringList LeftAlone;
    };

    TProjectSession& FSession;
    TDocumentTabs& FTabs;
    TLog FLog;
    TJobRunner* FRun; // the search, the replace or its undo under way, one at a time
    std::shared_ptr<const TSearchPattern> FPattern;
    std::vector<TFileMatches> FResults;
    TSearchSummary FSummary;
    TRunTotals FTotals;
    std::size_t FRunDone = 0;
    // The originals of the files the last Replace in Project wrote, and how many open
    // documents it changed in their editors.
    std::vector<TReplacedFile> FUndoFiles;
    int FUndoOpenTabs = 0;
};
