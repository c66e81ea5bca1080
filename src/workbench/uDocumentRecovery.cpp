/*
 * Watches each source editor tab, debouncing its edits and writing its modified text into a
 * recovery file of its own through the store. That file is removed once the tab is unmodified
 * again, once the frame is destroyed, or when this object ends. Each entry in FWatched pairs a
 * frame's store file with its debounce, and entries are added on every change in the tab count. At
 * start, OfferRecovery reads what other instances left behind and asks one question. It restores
 * the documents into tabs, and Keep writes them into this instance's own files before the old
 * files are deleted.
 */
#include "workbench/uDocumentRecovery.h"

#include "editors/core/uDebounce.h"
#include "editors/core/uTextDocument.h"
#include "editors/uSourceDocumentFrame.h"
#include "platform/uAsk.h"
#include "platform/uErrorBoundary.h"
#include "platform/uPlatform.h"
#include "storage/uFileIO.h"
#include "workbench/uDocumentTabs.h"

#include <QFileInfo>

namespace {

using TEntries = std::vector<TOrphanedRecovery::TEntry>;

// Of the texts kept for one file, the newest goes into its tab (documents are oldest first).
bool IsNewestOfItsFile(const TEntries& documents, size_t index) {
    // Untitled entries share no file, so each one counts as its own newest. With paths [a, b, a],
    // index 0 is not the newest (a comes again at index 2), while indices 1 and 2 are.
    const std::string& path = documents[index].Document.Path;
    if (path.empty())
        return true;
    for (size_t later = index + 1; later < documents.size(); ++later)
        if (documents[later].Document.Path == path)
            return false;
    return true;
}

// The file was changed after its text was kept: saving the recovered text would replace that.
bool ChangedOnDiskSince(const TRecoveryDocument& document) {
    // No warning is given when the kept time is invalid or the path is not an existing file.
    const QDateTime kept = RecoveryTime(document);
    const QFileInfo file(QString::fromStdString(document.Path));
    return kept.isValid() && file.isFile() && file.lastModified() > kept;
}

QString KeptMessage(const std::vector<std::string>& files) {
    QString message = QStringLiteral(
        "These recovery files cannot be offered (written by a newer version, cut short or unreadable) "
        "and are kept where they are:");
    for (const std::string& file : files)
        message += "\n\r" + QString::fromStdString(file);
    return message;
}

} // namespace

TDocumentRecovery::TDocumentRecovery(TDocumentTabs& tabs, const std::string& recoveryDir,
                                     TRecoveryDelays delays, QObject* parent)
    : QObject(parent), FTabs(tabs), FDelays(delays), FStore(std::make_unique<TRecoveryStore>(recoveryDir)) {
    // This runs on every opening and closing of a tab; the FWatched check in WatchNewTabs keeps a
    // frame that is already watched from getting a second debounce.
    connect(&FTabs, &TDocumentTabs::TabCountChanged, this, Guarded(this, &TDocumentRecovery::WatchNewTabs));
    connect(FStore.get(), &TRecoveryStore::WriteFailed, this,
            Guarded(this, &TDocumentRecovery::ReportWriteFailure));
    // A successful write arms the failure message again, so the next failure is reported.
    connect(FStore.get(), &TRecoveryStore::Written, this, Guarded([this] { FFailureShown = false; }));
    // Tabs that were already open before this object existed are picked up at once.
    WatchNewTabs();
}

TDocumentRecovery::~TDocumentRecovery() {
    // Tabs still open at a clean end are the user's to have discarded.
    for (auto& [frame, watched] : FWatched) {
        // The frame's signals are cut first, so none of them reaches Keep or Forget while this
        // object is being destroyed.
        disconnect(frame, nullptr, this, nullptr);
        FStore->Remove(watched.File);
    }
}

void TDocumentRecovery::WatchNewTabs() {
    // Every tab is checked; frames that are not source documents, such as the image viewer, fail
    // the cast and are never watched.
    for (int i = 0; i < FTabs.count(); ++i)
        if (auto* frame = qobject_cast<TSourceDocumentFrame*>(FTabs.Frame(i));
            frame && !FWatched.count(frame))
            Watch(frame);
}

void TDocumentRecovery::Watch(TSourceDocumentFrame* frame) {
    // The debounce is parented to the frame. With the default delays it fires 1000 ms after typing
    // pauses; a key every 300 ms never leaves such a pause, so the 5000 ms limit still forces a
    // write.
    auto* debounce = new TDebounce(FDelays.IdleMs, FDelays.LongestMs, frame);
    // Each frame gets a fresh file name from the store when watching begins.
    FWatched[frame] = {FStore->NewDocumentFile(), debounce};
    connect(debounce, &TDebounce::Due, this, Guarded([this, frame] { Keep(frame); }));
    const TTextDocument& text = frame->Document();
    // Changes made while the text is unmodified, such as loading it, do not arm the debounce.
    connect(&text, &TTextDocument::Changed, debounce, Guarded([frame, debounce] {
        if (frame->IsModified())
            debounce->Touch();
    }));
    // Saved, or undone back to the saved text: nothing left to recover. Modified again by an
    // undo or redo: its text changed before the editor left the saved state, so the change
    // above did not count.
    connect(&text, &TTextDocument::ModifiedChanged, this, Guarded([this, frame, debounce](bool modified) {
        if (modified)
            debounce->Touch();
        else
            Keep(frame);
    }));
    // destroyed only carries a QObject*, which is why FWatched is keyed by QObject* and Forget
    // takes one.
    connect(frame, &QObject::destroyed, this, Guarded([this](QObject* gone) { Forget(gone); }));
}

void TDocumentRecovery::Keep(TSourceDocumentFrame* frame) {
    // A frame that was already forgotten is ignored.
    const auto watched = FWatched.find(frame);
    if (watched == FWatched.end())
        return;
    // Cancelling stops a pending Due from calling back for a text that no longer needs keeping.
    if (!frame->IsModified()) {
        watched->second.Debounce->Cancel();
        FStore->Remove(watched->second.File);
        return;
    }
    TRecoveryDocument document;
    const TTextDocument& text = frame->Document();
    document.Path = text.Path().toStdString();
    // The caption is the file name without its folder, so "C:/site/index.html" gives "index.html".
    // An untitled text has an empty path and is captioned "Untitled".
    document.Caption = QFileInfo(text.Path()).fileName().toStdString();
    if (document.Caption.empty())
        document.Caption = "Untitled";
    // Every kind other than Script is recorded as HTML.
    document.Kind = frame->Kind() == TDocumentKind::Script ? TRecoveryDocument::TKind::Script
                                                           : TRecoveryDocument::TKind::HTML;
    document.Utf8 = text.IsUtf8();
    document.Text = std::string(text.Text());
    // The whole text is copied on each keep. The outcome comes back through the store's Written or
    // WriteFailed signal, and OfferRecovery waits for pending writes with WaitForWrites.
    FStore->Write(watched->second.File, std::move(document));
}

void TDocumentRecovery::Forget(QObject* frame) {
    const auto watched = FWatched.find(frame);
    if (watched == FWatched.end())
        return;
    FStore->Remove(watched->second.File);
    FWatched.erase(watched);
}

QString TDocumentRecovery::RecoveryQuestion(const std::vector<TOrphanedRecovery::TEntry>& documents) {
    QString question = QStringLiteral("Quorvel ended without saving these documents:");
    for (size_t i = 0; i < documents.size(); ++i) {
        const TRecoveryDocument& document = documents[i].Document;
        // Untitled documents have no path, so the question names them only by their kind.
        if (document.Path.empty()) {
            question += document.Kind == TRecoveryDocument::TKind::Script
                            ? QStringLiteral("\n\rAn untitled script")
                            : QStringLiteral("\n\rAn untitled HTML document");
            continue;
        }
        question += "\n\r" + QString::fromStdString(document.Path);
        // The note about an older text takes priority. The warning about a change on disk is given
        // only for the newest text, because only that one goes back into its file.
        if (!IsNewestOfItsFile(documents, i))
            question += QStringLiteral(" (an older text of it, recovered into an untitled tab)");
        else if (ChangedOnDiskSince(document))
            question += QStringLiteral(" (the file changed on disk after this text was kept: saving the "
                                       "recovered text replaces it)");
    }
    return question +
           QStringLiteral("\n\rRecover their unsaved text? No deletes it; Esc keeps it for the next start.");
}

bool TDocumentRecovery::OfferRecovery() {
    // The orphans object holds the recovery files of other instances for as long as it lives.
    TOrphanedRecovery orphans(FStore->RecoveryDir(), FStore->Instance());
    if (!orphans.Kept().empty())
        Platform().ShowMessage(KeptMessage(orphans.Kept()));
    if (orphans.Documents().empty()) {
        orphans.DeleteAll(); // folders of instances that ended with nothing to recover
        return false;
    }
    // mrYes restores, mrNo deletes, and any other answer (Esc or the close box) leaves the files
    // for the next start.
    const int answer = AskQuestionOrLater(RecoveryQuestion(orphans.Documents()));
    if (answer == mrYes) {
        const TEntries& documents = orphans.Documents();
        for (size_t i = 0; i < documents.size(); ++i)
            Restore(documents[i].Document, IsNewestOfItsFile(documents, i));
        // The recovered texts are safe in this instance's files before the old ones go.
        FStore->WaitForWrites();
        orphans.DeleteAll();
        return true;
    }
    if (answer == mrNo)
        orphans.DeleteAll();
    // Any other answer waits: the files stay, and their locks go with orphans.
    return false;
}

void TDocumentRecovery::Restore(const TRecoveryDocument& document, bool intoItsFile) {
    // An empty path makes the document come back in a new untitled tab.
    const QString path = intoItsFile ? QString::fromStdString(document.Path) : QString();
    const TDocumentKind kind =
        document.Kind == TRecoveryDocument::TKind::Script ? TDocumentKind::Script : TDocumentKind::HTML;
    TSourceDocumentFrame* frame = nullptr;
    // When the path names no existing file, a new tab captioned from the document is used, and
    // that path is still given to RestoreText.
    if (!path.isEmpty() && QFileInfo(path).isFile()) {
        // The file's own text first, so that Undo brings it back.
        RunReportingErrors([&] { FTabs.OpenDocument(path); });
        frame = qobject_cast<TSourceDocumentFrame*>(FTabs.ActiveFrame());
        // The active frame must show exactly this path. If opening failed or another tab is
        // active, a new tab is used instead.
        if (frame && frame->FileName() != path)
            frame = nullptr;
    }
    if (!frame)
        frame = qobject_cast<TSourceDocumentFrame*>(
            FTabs.NewFrameTab(kind, QString::fromStdString(document.Caption)));
    if (!frame)
        return;
    frame->RestoreText(path, document.Text, document.Utf8);
    // Keep writes the recovered, modified text into this instance's own file at once, so
    // OfferRecovery can wait for that write before deleting the old files.
    Keep(frame);
}

void TDocumentRecovery::ReportWriteFailure(const QString& file, const QString& message) {
    // Once until a write succeeds again: the next keystrokes would only repeat it.
    if (FFailureShown)
        return;
    // The flag is set before the message is shown, so further failures during the message are not
    // shown again.
    FFailureShown = true;
    Platform().ShowMessage("The unsaved text cannot be kept for recovery in\n\r" + file + "\n\r" + message);
}
