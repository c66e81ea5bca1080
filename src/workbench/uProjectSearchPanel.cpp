/*
 * Runs Find in Project and Replace in Project on a background TJobRunner, one run at a time, and
 * lists the matches in a checkable tree. A find searches either the project's files or every file
 * under the Source Root. Open documents are searched in their editors' text, copied on the
 * window's thread before the worker starts. Batches of matches come back through Deliver to
 * AddResults, which appends them to FResults and builds items that index into it. A replace
 * changes the checked matches: open documents at once in their editors, other files on the worker
 * through RunFiles, whose steps TakeSteps logs, totals and, for changed files, keeps as originals
 * in FUndoFiles. Undo Replace in Project writes those originals back through the same RunFiles
 * path and keeps any it did not reach.
 */
#include "workbench/uProjectSearchPanel.h"

#include "editors/core/uTextDocument.h"
#include "editors/uSourceDocumentFrame.h"
#include "editors/uSourceEditor.h"
#include "platform/uErrorBoundary.h"
#include "platform/uJobRunner.h"
#include "platform/uPlatform.h"
#include "project/core/uProjectFile.h"
#include "project/core/uProjectSession.h"
#include "storage/uQtStrings.h"
#include "workbench/uDocumentTabs.h"
#include "workbench/uSearchResultDelegate.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <map>
#include <set>

namespace {

constexpr int kResultsMinimumHeight = 160;
// Files of a replace or an undo reported back to the window at a time.
constexpr std::size_t kStepBatch = 32;
// Files named in the message at the end of an undo; the log names them all.
constexpr qsizetype kNamedInMessage = 20;

// Puts the number before the singular or plural word. Counted(1, "file", "files") gives "1 file";
// 3 or 0 give "3 files" or "0 files".
QString Counted(qint64 count, const QString& one, const QString& many) {
    return QStringLiteral("%1 %2").arg(count).arg(count == 1 ? one : many);
}

// This is the key used to compare paths. QDir::cleanPath drops repeated separators and "." and
// ".." parts, so "src/./a.c" and "src//a.c" both become "src/a.c"; it does not touch letter case
// or links.
QString SamePath(const std::string& path) {
    return QDir::cleanPath(Q(path));
}

/// The editor's own UTF-8 text, from a snapshot of its document.
std::string EditorBytes(const QsciScintilla& editor) {
    const auto* source = qobject_cast<const TSourceEditor*>(&editor);
    // Every tab's editor here is expected to be a TSourceEditor; any other QsciScintilla throws
    // logic_error rather than yielding text from an unknown source.
    if (!source)
        throw std::logic_error("The open documents are source editors");
    return source->Document().Snapshot().Text();
}

} // namespace

TProjectSearchPanel::TProjectSearchPanel(TProjectSession& session, TDocumentTabs& tabs, TLog log,
                                         QWidget* parent)
    : QWidget(parent), FSession(session), FTabs(tabs), FLog(std::move(log)), FRun(new TJobRunner(this)) {
    setObjectName(QStringLiteral("pnlSearch"));
    auto* title = new QLabel(QStringLiteral("Find in Project"), this);
    btnClose = new QToolButton(this);
    btnClose->setObjectName(QStringLiteral("btnSearchClose"));
    btnClose->setText(QStringLiteral("X"));
    btnClose->setAutoRaise(true);

    edtFind = new QLineEdit(this);
    edtFind->setObjectName(QStringLiteral("edtSearchFind"));
    edtReplace = new QLineEdit(this);
    edtReplace->setObjectName(QStringLiteral("edtSearchReplace"));
    edtReplace->setToolTip(
        QStringLiteral("With a regular expression, \\1 or $1 (up to 99) stand for a captured "
                       "group, ${name} for a named one, \\\\ and $$ for \\ and $"));
    chkMatchCase = new QCheckBox(QStringLiteral("Match case"), this);
    chkWholeWord = new QCheckBox(QStringLiteral("Whole word"), this);
    chkRegularExpression = new QCheckBox(QStringLiteral("Regular expression"), this);
    cboScope = new QComboBox(this);
    cboScope->addItem(QStringLiteral("Project files"));
    cboScope->addItem(QStringLiteral("All files under the Source Root"));
    btnFind = new QPushButton(QStringLiteral("Find"), this);
    btnReplace = new QPushButton(QStringLiteral("Replace in Project"), this);
    btnCancel = new QPushButton(QStringLiteral("Cancel"), this);
    // Cancel stays disabled until SetRunning(true) enables it, and Find and Replace are disabled
    // while a run goes on.
    btnCancel->setEnabled(false);
    btnUndoReplace = new QToolButton(this);
    btnUndoReplace->setObjectName(QStringLiteral("btnUndoReplace"));
    btnUndoReplace->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    pbSearch = new QProgressBar(this);
    pbSearch->setTextVisible(true);
    pbSearch->hide();
    lblSummary = new QLabel(this);
    lblSummary->setObjectName(QStringLiteral("lblSearchSummary"));

    tvResults = new QTreeWidget(this);
    tvResults->setObjectName(QStringLiteral("tvSearchResults"));
    tvResults->setHeaderHidden(true);
    tvResults->setColumnCount(1);
    tvResults->setUniformRowHeights(true);
    // The delegate draws the highlighted span from the HighlightStartRole and HighlightLengthRole
    // values that TMatchItem::data computes.
    tvResults->setItemDelegate(new TSearchResultDelegate(tvResults));
    tvResults->setMinimumHeight(kResultsMinimumHeight);

    auto* header = new QHBoxLayout;
    header->addWidget(title, 1);
    header->addWidget(btnClose);
    auto* fields = new QGridLayout;
    fields->addWidget(new QLabel(QStringLiteral("Find:"), this), 0, 0);
    fields->addWidget(edtFind, 0, 1);
    fields->addWidget(btnFind, 0, 2);
    fields->addWidget(btnCancel, 0, 3);
    fields->addWidget(new QLabel(QStringLiteral("Replace:"), this), 1, 0);
    fields->addWidget(edtReplace, 1, 1);
    fields->addWidget(btnReplace, 1, 2);
    fields->addWidget(btnUndoReplace, 1, 3);
    auto* options = new QHBoxLayout;
    options->addWidget(chkMatchCase);
    options->addWidget(chkWholeWord);
    options->addWidget(chkRegularExpression);
    options->addWidget(cboScope);
    options->addStretch(1);
    auto* status = new QHBoxLayout;
    status->addWidget(lblSummary, 1);
    status->addWidget(pbSearch);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 2, 4, 4);
    layout->addLayout(header);
    layout->addLayout(fields);
    layout->addLayout(options);
    layout->addLayout(status);
    layout->addWidget(tvResults, 1);

    connect(btnFind, &QPushButton::clicked, this, Guarded(this, &TProjectSearchPanel::btnFindClick));
    connect(edtFind, &QLineEdit::returnPressed, this, Guarded(this, &TProjectSearchPanel::btnFindClick));
    connect(btnReplace, &QPushButton::clicked, this, Guarded(this, &TProjectSearchPanel::btnReplaceClick));
    connect(btnCancel, &QPushButton::clicked, this, Guarded(this, &TProjectSearchPanel::btnCancelClick));
    connect(btnClose, &QToolButton::clicked, this, Guarded([this] { hide(); }));
    connect(FRun, &TJobRunner::Progress, this, Guarded([this](qint64 done, qint64 total) {
                // The maximum is kept at least 1, because a QProgressBar with maximum 0 shows a
                // busy indicator; a total of 0 would otherwise look like work still under way.
                pbSearch->setMaximum(int(std::max<qint64>(1, total)));
                pbSearch->setValue(int(done));
            }));
    connect(tvResults, &QTreeWidget::itemDoubleClicked, this,
            Guarded([this](QTreeWidgetItem* item, int) { tvResultsDblClick(item); }));
}

TProjectSearchPanel::~TProjectSearchPanel() {
    // This comment and the next line set the order of teardown, so the results tree is cleared
    // before FResults goes.
    delete FRun; // cancels and waits for the work, before the members it hands results to go
    // Its match items read FResults, which goes before the tree.
    tvResults->clear();
}

bool TProjectSearchPanel::IsSearching() const {
    return FRun->Running();
}

namespace {

/// A match in the list: its line's text and the highlighted span are built from the line's
/// kept bytes each time the view asks, so a search with very many matches decodes only the
/// rows shown.
class TMatchItem : public QTreeWidgetItem {
public:
    // The item stores only the panel's results vector and two indices, not the match itself. Its
    // text therefore follows whatever FResults holds at that place when the view asks.
    TMatchItem(QTreeWidgetItem* parent, const std::vector<TFileMatches>& results, std::size_t file,
               std::size_t match)
        : QTreeWidgetItem(parent), FResults(results), FFile(file), FMatch(match) {}

    [[nodiscard]] QVariant data(int column, int role) const override {
        // Any other column or role, and indices outside FResults (for example after FResults was
        // cleared), fall back to the stored item data. That stored data holds the FileIndexRole,
        // MatchIndexRole and check state set in AddResults.
        if (column != 0 ||
            (role != Qt::DisplayRole && role != TSearchResultDelegate::HighlightStartRole &&
             role != TSearchResultDelegate::HighlightLengthRole) ||
            FFile >= FResults.size() || FMatch >= FResults[FFile].Matches.size())
            return QTreeWidgetItem::data(column, role);
        const TFileMatches& file = FResults[FFile];
        const QString prefix = QStringLiteral("%1: ").arg(file.Matches[FMatch].Line);
        const TShownLine shown = ShownLineOf(file, FMatch);
        if (role == Qt::DisplayRole)
            return prefix + shown.Text;
        if (role == TSearchResultDelegate::HighlightStartRole)
            return prefix.size() + shown.Start;
        // The only role left here is HighlightLengthRole.
        return shown.Length;
    }

private:
    const std::vector<TFileMatches>& FResults; // the panel's; cleared only with the list
    std::size_t FFile;
    std::size_t FMatch;
};

} // namespace

void TProjectSearchPanel::ShowPanel() {
    show();
    edtFind->setFocus();
    // Selecting the old search text lets new typing replace it.
    edtFind->selectAll();
}

// Project entries that clean to the same path are searched once. The first spelling is kept and
// the project's order is preserved.
std::vector<std::string> TProjectSearchPanel::ProjectFilesToSearch() const {
    std::vector<std::string> files;
    std::set<QString> seen;
    for (const std::string& path : FSession.Files().FilePaths())
        if (seen.insert(SamePath(path)).second)
            files.push_back(path);
    return files;
}

// Scans the tabs in order and returns the editor of the first source tab whose cleaned file name
// equals the path. Untitled tabs, whose file name is empty, never match; the result is nullptr
// when no tab holds the file.
QsciScintilla* TProjectSearchPanel::OpenEditor(const std::string& path) const {
    const QString wanted = SamePath(path);
    for (int i = 0; i < FTabs.count(); ++i) {
        auto* frame = qobject_cast<TSourceDocumentFrame*>(FTabs.Frame(i));
        if (frame && !frame->FileName().isEmpty() && QDir::cleanPath(frame->FileName()) == wanted)
            return frame->synEdit;
    }
    return nullptr;
}

void TProjectSearchPanel::btnFindClick() {
    // A second click while a run goes on is ignored. Empty find text is ignored too, and options
    // that TSearchPattern rejects with invalid_argument show its message and start nothing.
    if (FRun->Running())
        return;
    const TProjectSearchOptions options{edtFind->text(), chkMatchCase->isChecked(), chkWholeWord->isChecked(),
                                        chkRegularExpression->isChecked()};
    if (options.Text.isEmpty())
        return;
    std::shared_ptr<const TSearchPattern> pattern;
    try {
        pattern = std::make_shared<const TSearchPattern>(options);
    } catch (const std::invalid_argument& error) {
        Platform().ShowMessage(QString::fromUtf8(error.what()));
        return;
    }
    const std::string projectFile = FSession.ProjectFile();
    if (projectFile.empty()) {
        Platform().ShowMessage(QStringLiteral("Open a project to search its files."));
        return;
    }
    std::vector<std::string> files;
    std::string root;
    // With the Source Root scope, files stays empty and the worker lists the files under root.
    // With the project scope, root stays empty and the list built here is used.
    if (cboScope->currentIndex() == SourceRootFiles) {
        root = FSession.Settings().SourceRoot();
    } else {
        files = ProjectFilesToSearch();
    }
    // Open documents are searched in their editors' text, taken here on the window's thread.
    std::map<QString, std::string> editorTexts;
    // The editor texts are copied here because the editors belong to the window and the worker
    // must not read them. They are keyed by cleaned path; emplace keeps the first tab's text if
    // two tabs name the same file.
    for (int i = 0; i < FTabs.count(); ++i)
        if (auto* frame = qobject_cast<TSourceDocumentFrame*>(FTabs.Frame(i));
            frame && !frame->FileName().isEmpty())
            editorTexts.emplace(QDir::cleanPath(frame->FileName()), EditorBytes(*frame->synEdit));

    // The tree goes before FResults, since its match items read FResults by index. FPattern is
    // kept for a later Replace, which must use the pattern the results came from.
    tvResults->clear();
    FResults.clear();
    FSummary = {};
    FPattern = pattern;
    lblSummary->setText(QStringLiteral("Searching..."));
    SetRunning(true);
    FRun->Start(
        [this, pattern, files = std::move(files), root,
         editorTexts = std::move(editorTexts)](TJobControl& control) {
            // FilesUnder runs inside the job, so walking a large Source Root does not hold up the
            // window.
            const std::vector<std::string> paths = root.empty() ? files : FilesUnder(root);
            std::vector<TSearchSource> sources;
            sources.reserve(paths.size());
            for (const std::string& path : paths) {
                // Each path is paired with its open editor's text, or with nullopt when no tab
                // holds it.
                const auto open = editorTexts.find(SamePath(path));
                sources.push_back(
                    {path, open == editorTexts.end() ? std::nullopt : std::optional(open->second)});
            }
            const int total = int(sources.size());
            const TSearchSummary summary =
                SearchSources(*pattern, sources, control.CancelFlag(),
                              [this, &control, total](std::vector<TFileMatches>&& batch, int done) {
                                  // The batch moves into a shared_ptr, so the delivered callable
                                  // can be copied without copying the matches. Progress is
                                  // reported after each batch, counting sources done out of the
                                  // total.
                                  auto shared = std::make_shared<std::vector<TFileMatches>>(std::move(batch));
                                  control.Deliver([this, shared] { AddResults(*shared); });
                                  control.Progress(done, total);
                              });
            // The summary is delivered after the last batch. If SearchSources throws, it is never
            // delivered and FSummary keeps the zeros set before the run.
            control.Deliver([this, summary] { FSummary = summary; });
        },
        [this](TJobOutcome) { RunFinished(); });
}

// For each file, adds a checkable top-level item and one TMatchItem per match. Both store
// FResults.size() as the file index, which is the index the file gets at the push_back below.
// Example: with two files already listed, the next file and its matches carry index 2.
void TProjectSearchPanel::AddResults(std::vector<TFileMatches>& batch) {
    for (TFileMatches& file : batch) {
        auto* fileItem = new QTreeWidgetItem(tvResults);
        fileItem->setText(0, QStringLiteral("%1 (%2)").arg(Q(file.Path)).arg(file.Matches.size()));
        fileItem->setData(0, FileIndexRole, int(FResults.size()));
        // Auto-tristate makes checking the file item check or uncheck all its matches. A file with
        // only some matches checked shows as partly checked.
        fileItem->setFlags(fileItem->flags() | Qt::ItemIsUserCheckable | Qt::ItemIsAutoTristate);
        fileItem->setCheckState(0, Qt::Checked);
        for (std::size_t m = 0; m < file.Matches.size(); ++m) {
            auto* item = new TMatchItem(fileItem, FResults, FResults.size(), m);
            item->setData(0, FileIndexRole, int(FResults.size()));
            item->setData(0, MatchIndexRole, int(m));
            item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
            item->setCheckState(0, Qt::Checked);
        }
        fileItem->setExpanded(true);
        // The file is moved in only after its items exist; until then the items' index is out of
        // range and TMatchItem falls back to stored data.
        FResults.push_back(std::move(file));
    }
}

void TProjectSearchPanel::RunFinished() {
    SetRunning(false);
    lblSummary->setText(SummaryText());
    emit SearchFinished();
}

QString TProjectSearchPanel::SummaryText() const {
    QString text =
        QStringLiteral("%1 in %2 (%3 searched, %4 skipped)")
            .arg(Counted(FSummary.Matches, QStringLiteral("match"), QStringLiteral("matches")),
                 Counted(FSummary.FilesMatched, QStringLiteral("file"), QStringLiteral("files")),
                 Counted(FSummary.FilesSearched, QStringLiteral("file"), QStringLiteral("files")),
                 Counted(FSummary.Binaries, QStringLiteral("binary file"), QStringLiteral("binary files")));
    // The unreadable count is added only when there are unreadable files; the cancel note is added
    // only when the run was cancelled.
    if (FSummary.Unreadable > 0)
        text += QStringLiteral(", %1 not readable")
                    .arg(Counted(FSummary.Unreadable, QStringLiteral("file"), QStringLiteral("files")));
    if (FSummary.Cancelled)
        text += QStringLiteral(" - Search cancelled.");
    return text;
}

void TProjectSearchPanel::SetRunning(bool running) {
    btnFind->setEnabled(!running);
    btnReplace->setEnabled(!running);
    btnCancel->setEnabled(running);
    pbSearch->setVisible(running);
    if (running) {
        // A maximum of 0 shows a busy indicator until the first Progress sets the real total.
        pbSearch->setMaximum(0); // busy until the number of files is known
        pbSearch->setValue(0);
    }
}

void TProjectSearchPanel::btnCancelClick() {
    FRun->Cancel();
}

void TProjectSearchPanel::tvResultsDblClick(QTreeWidgetItem* item) {
    // Ignored while a run goes on, because FResults may still be growing.
    if (!item || FRun->Running())
        return;
    const int fileIndex = item->data(0, FileIndexRole).toInt();
    if (fileIndex < 0 || fileIndex >= int(FResults.size()))
        return;
    const TFileMatches& file = FResults[std::size_t(fileIndex)];
    FTabs.OpenDocument(Q(file.Path));
    const QVariant matchIndex = item->data(0, MatchIndexRole);
    auto* frame = qobject_cast<TSourceDocumentFrame*>(FTabs.ActiveFrame());
    // File items carry no MatchIndexRole, so double-clicking one only opens the file. Selecting a
    // match also needs the active tab to be that file, in case the open did not land on it.
    if (!matchIndex.isValid() || !frame || QDir::cleanPath(frame->FileName()) != SamePath(file.Path))
        return;
    const TSearchMatch& match = file.Matches[std::size_t(matchIndex.toInt())];
    QsciScintilla& editor = *frame->synEdit;
    const auto at = [&editor](int line, qsizetype column) {
        const long lineStart = editor.SendScintilla(QsciScintillaBase::SCI_POSITIONFROMLINE, line - 1);
        return editor.SendScintilla(QsciScintillaBase::SCI_POSITIONRELATIVE, lineStart, long(column));
    };
    const long start = at(match.Line, match.Column);
    const long end = at(match.EndLine, match.EndColumn);
    editor.SendScintilla(QsciScintillaBase::SCI_SETSEL, start, end);
    editor.SendScintilla(QsciScintillaBase::SCI_SCROLLCARET);
    editor.setFocus();
}

TReplaceOutcome TProjectSearchPanel::ReplaceInEditor(QsciScintilla& editor, const TFileMatches& chosen,
                                                     const QString& replaceText) const {
    TReplaceOutcome outcome;
    const std::string text = EditorBytes(editor);
    // The replace goes ahead only if this file's matches were found in the editor's text and that
    // text still has the digest taken at search time. Otherwise nothing changes and the outcome is
    // ChangedSinceSearch.
    if (!chosen.FromEditor || SearchDigest(text) != chosen.Digest) {
        outcome.Kind = TReplaceOutcome::TKind::ChangedSinceSearch;
        return outcome;
    }
    // The editor holds UTF-8, which takes any replacement.
    const std::vector<TByteEdit> edits =
        ReplacementEdits(*FPattern, replaceText, text, TTextEncoding::Utf8, chosen.Matches).value();
    // One edit from the first match to the last: QScintilla's cost per edit grows with the
    // text in front of it, so an edit per match would take matches times the document.
    const qsizetype from = edits.front().Range.Start;
    // Relies on at least one match, which btnReplaceClick ensures by skipping files with none
    // checked. Example: edits at bytes 100–103 and 500–503 give a span from 100 to 503. They are
    // shifted to 0–3 and 400–403, and the 403-byte span is rebuilt and replaced in a single target
    // replace.
    const qsizetype to = edits.back().Range.End;
    std::vector<TByteEdit> inSpan = edits;
    for (TByteEdit& edit : inSpan)
        edit.Range = {edit.Range.Start - from, edit.Range.End - from};
    const std::string span =
        ApplyEdits(std::string_view(text).substr(std::size_t(from), std::size_t(to - from)), inSpan);
    // Grouping the target replace as one undo action gives the single undo step per document that
    // the confirmation question promises.
    editor.beginUndoAction();
    editor.SendScintilla(QsciScintillaBase::SCI_SETTARGETRANGE, from, to);
    editor.SendScintilla(QsciScintillaBase::SCI_REPLACETARGET, span.size(), span.data());
    editor.endUndoAction();
    outcome.Replacements = int(edits.size());
    return outcome;
}

void TProjectSearchPanel::btnReplaceClick() {
    if (FRun->Running())
        return;
    // Replace works only on the results of a Find, with the pattern that produced them.
    if (!FPattern || FResults.empty()) {
        Platform().ShowMessage(QStringLiteral("Find first; Replace in Project replaces in the results."));
        return;
    }
    std::vector<TFileMatches> chosenFiles;
    qint64 matches = 0;
    for (int i = 0; i < tvResults->topLevelItemCount(); ++i) {
        QTreeWidgetItem* fileItem = tvResults->topLevelItem(i);
        // Copies the file's results, then keeps only the checked matches, found through each
        // child's MatchIndexRole. Files with nothing checked are left out.
        TFileMatches chosen = FResults[std::size_t(fileItem->data(0, FileIndexRole).toInt())];
        std::vector<TSearchMatch> checked;
        for (int m = 0; m < fileItem->childCount(); ++m)
            if (fileItem->child(m)->checkState(0) == Qt::Checked)
                checked.push_back(
                    chosen.Matches[std::size_t(fileItem->child(m)->data(0, MatchIndexRole).toInt())]);
        if (checked.empty())
            continue;
        matches += qint64(checked.size());
        chosen.Matches = std::move(checked);
        chosenFiles.push_back(std::move(chosen));
    }
    if (chosenFiles.empty()) {
        Platform().ShowMessage(QStringLiteral("No match is checked: there is nothing to replace."));
        return;
    }
    const QString replaceText = edtReplace->text();
    const QString counted =
        QStringLiteral("%1 in %2")
            .arg(Counted(matches, QStringLiteral("match"), QStringLiteral("matches")),
                 Counted(qint64(chosenFiles.size()), QStringLiteral("file"), QStringLiteral("files")));
    QString question =
        replaceText.isEmpty()
            ? QStringLiteral("Remove %1? The Replace field is empty: each match is deleted.").arg(counted)
            : QStringLiteral("Replace %1 with \"%2\"?").arg(counted, replaceText);
    question += QStringLiteral("\r\n\r\nOpen documents change in their editors (one undo step each); the "
                               "other files are written at once, and Undo Replace in Project puts them "
                               "back until the next replace.");
    if (Platform().AskQuestion(question) != mrYes)
        return;

    // The originals of the replace before are given up.
    FUndoFiles.clear();
    // FTotals starts from zero here because the open-document outcomes below are added to it
    // before the worker's steps are.
    FUndoOpenTabs = 0;
    FTotals = {};
    // Open documents change at once, here; the rest on the worker.
    auto closedFiles = std::make_shared<std::vector<TFileMatches>>();
    for (TFileMatches& chosen : chosenFiles) {
        TReplaceOutcome outcome;
        // Open documents are replaced in their editors right away; files that were searched from
        // disk go to the worker.
        if (QsciScintilla* editor = OpenEditor(chosen.Path)) {
            outcome = ReplaceInEditor(*editor, chosen, replaceText);
            if (outcome.Kind == TReplaceOutcome::TKind::Replaced)
                ++FUndoOpenTabs;
        } else if (chosen.FromEditor) { // its tab was closed since: the disk's text was not searched
            outcome.Kind = TReplaceOutcome::TKind::ChangedSinceSearch;
        } else {
            closedFiles->push_back(std::move(chosen));
            continue;
        }
        // Outcomes for open or closed-since tabs are logged and counted here; TakeSteps counts the
        // worker's files.
        FLog(ReplaceLogLine(chosen.Path, outcome));
        if (outcome.Kind == TReplaceOutcome::TKind::Replaced) {
            ++FTotals.FilesChanged;
            FTotals.Replacements += outcome.Replacements;
        } else {
            ++FTotals.FilesSkipped;
        }
    }
    // The results no longer describe the files.
    tvResults->clear();
    FResults.clear();
    lblSummary->setText(QStringLiteral("Replacing..."));
    // The worker keeps its own reference to the pattern and the closed files for as long as it
    // runs.
    const std::shared_ptr<const TSearchPattern> pattern = FPattern;
    const std::size_t count = closedFiles->size();
    RunFiles(
        count,
        [pattern, replaceText, closedFiles](std::size_t i) {
            const TFileMatches& chosen = (*closedFiles)[i];
            TReplaceOutcome outcome = ReplaceInFile(*pattern, replaceText, chosen);
            TFileStep step;
            step.Path = chosen.Path;
            step.LogLine = ReplaceLogLine(chosen.Path, outcome);
            if (outcome.Kind == TReplaceOutcome::TKind::Replaced) {
                step.Changed = true;
                step.Replacements = outcome.Replacements;
                step.Kept = std::move(outcome.Kept);
            }
            return step;
        },
        [this, count](std::size_t done) { ReplaceRunFinished(done, count); });
}

void TProjectSearchPanel::UndoReplaceInProject() {
    // Only one run at a time: undo waits for any find or replace to end.
    if (FRun->Running()) {
        Platform().ShowMessage(
            QStringLiteral("A search or a replace is under way: let it end, or cancel it."));
        return;
    }
    // When a replace changed only open documents, there is nothing on disk to restore; those
    // documents are undone in their own editors.
    if (FUndoFiles.empty()) {
        Platform().ShowMessage(
            FUndoOpenTabs > 0
                ? QStringLiteral("Replace in Project changed open documents only: undo it in their editors.")
                : QStringLiteral("There is no Replace in Project to undo."));
        return;
    }
    QString question =
        QStringLiteral(
            "Put back %1 as %2 before Replace in Project? Files changed since are left as they are.")
            .arg(Counted(qint64(FUndoFiles.size()), QStringLiteral("file"), QStringLiteral("files")),
                 FUndoFiles.size() == 1 ? QStringLiteral("it was") : QStringLiteral("they were"));
    if (FUndoOpenTabs > 0)
        question += QStringLiteral("\r\n\r\nThe open documents it changed are undone in their editors.");
    if (Platform().AskQuestion(question) != mrYes)
        return;

    FTotals = {};
    lblSummary->setText(QStringLiteral("Putting files back..."));
    // The worker owns the originals while it runs; those it did not reach come back after.
    auto files = std::make_shared<std::vector<TReplacedFile>>(std::move(FUndoFiles));
    // A moved-from vector is valid but its contents are unspecified, so it is cleared to be surely
    // empty.
    FUndoFiles.clear();
    const std::size_t count = files->size();
    RunFiles(
        count,
        [files](std::size_t i) {
            const TReplacedFile& file = (*files)[i];
            QString reason;
            const TRestoreOutcome outcome = RestoreReplacedFile(file, reason);
            TFileStep step;
            step.Path = file.Path;
            step.LogLine = RestoreLogLine(file.Path, outcome, reason);
            step.Changed = outcome == TRestoreOutcome::Restored;
            return step;
        },
        [this, files, count](std::size_t done) {
            // Files from index done on were not reached and return to FUndoFiles, so a later undo
            // can still restore them. Example: with 50 files, a cancel after 32 puts files 32 to
            // 49 back. The open-tab count is reset only when nothing is left.
            FUndoFiles.assign(std::make_move_iterator(files->begin() + std::ptrdiff_t(done)),
                              std::make_move_iterator(files->end()));
            if (FUndoFiles.empty())
                FUndoOpenTabs = 0;
            UndoRunFinished(done, count);
        });
}

// Runs step(0) to step(count-1) in order on the worker and hands the results to TakeSteps in
// batches of kStepBatch. The window then calls finished with FRunDone. Example: count 70 gives
// deliveries at 32, 64 and 70.
void TProjectSearchPanel::RunFiles(std::size_t count, std::function<TFileStep(std::size_t)> step,
                                   std::function<void(std::size_t done)> finished) {
    FRunDone = 0;
    SetRunning(true);
    // At least 1, so a run over no files does not show the busy indicator.
    pbSearch->setMaximum(int(std::max<std::size_t>(1, count)));
    FRun->Start(
        [this, count, step = std::move(step)](TJobControl& control) {
            std::vector<TFileStep> batch;
            const auto handOn = [this, &batch, &control](std::size_t done) {
                auto shared = std::make_shared<std::vector<TFileStep>>(std::move(batch));
                batch.clear();
                control.Deliver([this, shared, done] { TakeSteps(*shared, done); });
            };
            std::size_t done = 0;
            try {
                // Cancellation is checked before each step, so a step already started runs to its
                // end.
                for (; done < count && !control.Cancelled(); ++done) {
                    batch.push_back(step(done));
                    control.Progress(qint64(done + 1), qint64(count));
                    if (batch.size() >= kStepBatch)
                        handOn(done + 1);
                }
            } catch (...) { // the steps taken are kept; the error is reported when the run ends
                // On a throw, the steps already taken are handed on with done set to the failing
                // step's index, which leaves that step uncounted. The exception is then rethrown
                // for the runner.
                handOn(done);
                throw;
            }
            // The last handOn happens even when the batch is empty, so FRunDone ends at the final
            // count of steps done.
            handOn(done);
        },
        [this, finished = std::move(finished)](TJobOutcome) {
            SetRunning(false);
            finished(FRunDone);
            emit ReplaceFinished();
        });
}

// Logs and counts each step. Skipped paths gather in LeftAlone for the undo message, and kept
// originals are appended to FUndoFiles. FRunDone records how many steps the window has taken so
// far.
void TProjectSearchPanel::TakeSteps(std::vector<TFileStep>& steps, std::size_t done) {
    for (TFileStep& step : steps) {
        FLog(step.LogLine);
        if (step.Changed) {
            ++FTotals.FilesChanged;
            FTotals.Replacements += step.Replacements;
        } else {
            ++FTotals.FilesSkipped;
            FTotals.LeftAlone << Q(step.Path);
        }
        if (step.Kept)
            FUndoFiles.push_back(std::move(*step.Kept));
    }
    FRunDone = done;
}

// FTotals also holds the open documents counted in btnReplaceClick. Example: 5 replacements in 2
// files, 1 skipped, 6 of 10 reached gives "Replace in Project: 5 replacements in 2 files, 1 file
// not replaced - Cancelled, 4 files not reached."
void TProjectSearchPanel::ReplaceRunFinished(std::size_t done, std::size_t count) {
    QString summary =
        QStringLiteral("Replace in Project: %1 in %2")
            .arg(Counted(FTotals.Replacements, QStringLiteral("replacement"), QStringLiteral("replacements")),
                 Counted(FTotals.FilesChanged, QStringLiteral("file"), QStringLiteral("files")));
    if (FTotals.FilesSkipped > 0)
        summary += QStringLiteral(", %1 not replaced")
                       .arg(Counted(FTotals.FilesSkipped, QStringLiteral("file"), QStringLiteral("files")));
    if (done < count)
        summary += QStringLiteral(" - Cancelled, %1 not reached.")
                       .arg(Counted(qint64(count - done), QStringLiteral("file"), QStringLiteral("files")));
    FLog(summary);
    lblSummary->setText(summary);
}

void TProjectSearchPanel::UndoRunFinished(std::size_t done, std::size_t count) {
    QString summary =
        QStringLiteral("Undo Replace in Project: %1 put back")
            .arg(Counted(FTotals.FilesChanged, QStringLiteral("file"), QStringLiteral("files")));
    if (FTotals.FilesSkipped > 0)
        summary += QStringLiteral(", %1 left as %2")
                       .arg(Counted(FTotals.FilesSkipped, QStringLiteral("file"), QStringLiteral("files")),
                            FTotals.FilesSkipped == 1 ? QStringLiteral("it is") : QStringLiteral("they are"));
    if (done < count)
        summary += QStringLiteral(" - Cancelled, %1 not reached (Undo Replace in Project puts %2 back).")
                       .arg(Counted(qint64(count - done), QStringLiteral("file"), QStringLiteral("files")),
                            count - done == 1 ? QStringLiteral("it") : QStringLiteral("them"));
    FLog(summary);
    lblSummary->setText(summary);
    if (FTotals.LeftAlone.isEmpty())
        return;
    // The message names at most kNamedInMessage files. With 25 left alone it lists 20 and adds
    // "and 5 more".
    QStringList named = FTotals.LeftAlone.mid(0, kNamedInMessage);
    if (FTotals.LeftAlone.size() > kNamedInMessage)
        named << QStringLiteral("and %1 more (the log names them all)")
                     .arg(FTotals.LeftAlone.size() - kNamedInMessage);
    Platform().ShowMessage(summary +
                           QStringLiteral("\r\n\r\nThese files were left as they are (changed since "
                                          "Replace in Project, or not writable; the log says "
                                          "why):\r\n") +
                           named.join(QStringLiteral("\r\n")));
}
