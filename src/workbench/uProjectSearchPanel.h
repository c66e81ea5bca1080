#pragma once

#include "editors/core/uProjectReplace.h"
#include "editors/core/uProjectSearch.h"

#include <QWidget>
#include <atomic>
#include <functional>
#include <memory>
#include <vector>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QThread;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;
class QsciScintilla;
class TDocumentTabs;
class TProjectSession;

/// Find in Project: searches the project's files (or every file under the Source Root) on
/// a thread of its own, open documents in their editors' text, and lists the matches by
/// file as they come; Replace in Project replaces the checked ones. Open documents change in
/// their editors (one undo step each), others are written atomically; every file changed or
/// skipped gets a log line.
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
    /// Replaces the checked matches of the last search with the replace text.
    void btnReplaceClick();
    /// Asks a running search to stop after the files in progress.
    void btnCancelClick();
    /// Opens the file of a result, a match selected in its editor.
    void tvResultsDblClick(QTreeWidgetItem* item);

    [[nodiscard]] bool IsSearching() const { return FRunThread != nullptr; }

    QLineEdit* edtFind;
    QLineEdit* edtReplace;
    QCheckBox* chkMatchCase;
    QCheckBox* chkWholeWord;
    QCheckBox* chkRegularExpression;
    QComboBox* cboScope;
    QPushButton* btnFind;
    QPushButton* btnReplace;
    QPushButton* btnCancel;
    QProgressBar* pbSearch;
    QLabel* lblSummary;
    QTreeWidget* tvResults;
    QToolButton* btnClose;

signals:
    /// A search has ended (completed, cancelled or failed).
    void SearchFinished();

private:
    static constexpr int FileIndexRole = Qt::UserRole + 1;
    static constexpr int MatchIndexRole = Qt::UserRole + 2;

    [[nodiscard]] std::vector<std::string> ProjectFilesToSearch() const;
    [[nodiscard]] QsciScintilla* OpenEditor(const std::string& path) const;
    void AddResults(std::vector<TFileMatches>& batch, int done);
    void RunFinished();
    void SetRunning(bool running);
    [[nodiscard]] TReplaceOutcome ReplaceInEditor(QsciScintilla& editor, const TFileMatches& chosen,
                                                  const QString& replaceText) const;
    [[nodiscard]] QString SummaryText() const;

    TProjectSession& FSession;
    TDocumentTabs& FTabs;
    TLog FLog;
    QThread* FRunThread = nullptr;
    std::atomic<bool> FCancel{false};
    std::shared_ptr<const TSearchPattern> FPattern;
    std::vector<TFileMatches> FResults;
    TSearchSummary FSummary;
    int FTotal = 0;
    QString FRunError;
};
