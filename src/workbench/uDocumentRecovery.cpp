#include "workbench/uDocumentRecovery.h"

#include "editors/core/uDebounce.h"
#include "editors/uSourceDocumentFrame.h"
#include "editors/uSourceEditor.h"
#include "platform/uAsk.h"
#include "platform/uErrorBoundary.h"
#include "platform/uPlatform.h"
#include "storage/uFileIO.h"
#include "workbench/uDocumentTabs.h"

#include <QFileInfo>

TDocumentRecovery::TDocumentRecovery(TDocumentTabs& tabs, const std::string& recoveryDir,
                                     TRecoveryDelays delays, QObject* parent)
    : QObject(parent), FTabs(tabs), FDelays(delays), FStore(std::make_unique<TRecoveryStore>(recoveryDir)) {
    connect(&FTabs, &TDocumentTabs::TabCountChanged, this, Guarded(this, &TDocumentRecovery::WatchNewTabs));
    connect(FStore.get(), &TRecoveryStore::WriteFailed, this,
            Guarded(this, &TDocumentRecovery::ReportWriteFailure));
    connect(FStore.get(), &TRecoveryStore::Written, this, [this] { FFailureShown = false; });
    WatchNewTabs();
}

TDocumentRecovery::~TDocumentRecovery() {
    // Tabs still open at a clean end are the user's to have discarded.
    for (auto& [frame, watched] : FWatched) {
        disconnect(frame, nullptr, this, nullptr);
        FStore->Remove(watched.File);
    }
}

void TDocumentRecovery::WatchNewTabs() {
    for (int i = 0; i < FTabs.count(); ++i)
        if (auto* frame = qobject_cast<TSourceDocumentFrame*>(FTabs.Frame(i));
            frame && !FWatched.count(frame))
            Watch(frame);
}

void TDocumentRecovery::Watch(TSourceDocumentFrame* frame) {
    auto* debounce = new TDebounce(FDelays.IdleMs, FDelays.LongestMs, frame);
    FWatched[frame] = {FStore->NewDocumentFile(), debounce};
    connect(debounce, &TDebounce::Due, this, Guarded([this, frame] { Keep(frame); }));
    connect(frame->synEdit, &QsciScintilla::textChanged, debounce, [frame, debounce] {
        if (frame->IsModified())
            debounce->Touch();
    });
    // Saved, or undone back to the saved text: nothing left to recover.
    connect(frame->synEdit, &QsciScintilla::modificationChanged, this, Guarded([this, frame](bool modified) {
                if (!modified)
                    Keep(frame);
            }));
    connect(frame, &QObject::destroyed, this, [this](QObject* gone) { Forget(gone); });
}

void TDocumentRecovery::Keep(TSourceDocumentFrame* frame) {
    const auto watched = FWatched.find(frame);
    if (watched == FWatched.end())
        return;
    if (!frame->IsModified()) {
        watched->second.Debounce->Cancel();
        FStore->Remove(watched->second.File);
        return;
    }
    TRecoveryDocument document;
    document.Path = frame->FileName().toStdString();
    document.Caption = QFileInfo(frame->FileName()).fileName().toStdString();
    if (document.Caption.empty())
        document.Caption = "Untitled";
    document.Kind = frame->Kind() == TDocumentKind::Script ? TRecoveryDocument::TKind::Script
                                                           : TRecoveryDocument::TKind::HTML;
    document.Utf8 = frame->synEdit->IsUtf8Document();
    document.Text = frame->synEdit->EditorBytes();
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
    for (const TOrphanedRecovery::TEntry& entry : documents) {
        const TRecoveryDocument& document = entry.Document;
        if (!document.Path.empty())
            question += "\n\r" + QString::fromStdString(document.Path);
        else if (document.Kind == TRecoveryDocument::TKind::Script)
            question += QStringLiteral("\n\rAn untitled script");
        else
            question += QStringLiteral("\n\rAn untitled HTML document");
    }
    return question + QStringLiteral("\n\rRecover their unsaved text? No deletes it.");
}

bool TDocumentRecovery::OfferRecovery() {
    TOrphanedRecovery orphans(FStore->RecoveryDir(), FStore->Instance());
    if (orphans.Documents().empty()) {
        orphans.DeleteAll(); // folders of instances that ended with nothing to recover
        return false;
    }
    const bool restore = AskQuestion(RecoveryQuestion(orphans.Documents())) == mrYes;
    if (restore) {
        for (const TOrphanedRecovery::TEntry& entry : orphans.Documents())
            Restore(entry.Document);
        // The recovered texts are safe in this instance's files before the old ones go.
        FStore->WaitForWrites();
    }
    orphans.DeleteAll();
    return restore;
}

void TDocumentRecovery::Restore(const TRecoveryDocument& document) {
    const QString path = QString::fromStdString(document.Path);
    const TDocumentKind kind =
        document.Kind == TRecoveryDocument::TKind::Script ? TDocumentKind::Script : TDocumentKind::HTML;
    TSourceDocumentFrame* frame = nullptr;
    if (!path.isEmpty() && QFileInfo(path).isFile()) {
        // The file's own text first, so that Undo brings it back.
        RunReportingErrors([&] { FTabs.OpenDocument(path); });
        frame = qobject_cast<TSourceDocumentFrame*>(FTabs.ActiveFrame());
        if (frame && frame->FileName() != path)
            frame = nullptr;
    }
    if (!frame)
        frame = qobject_cast<TSourceDocumentFrame*>(
            FTabs.NewFrameTab(kind, QString::fromStdString(document.Caption)));
    if (!frame)
        return;
    frame->RestoreText(path, document.Text, document.Utf8);
    Keep(frame);
}

void TDocumentRecovery::ReportWriteFailure(const QString& file, const QString& message) {
    // Once until a write succeeds again: the next keystrokes would only repeat it.
    if (FFailureShown)
        return;
    FFailureShown = true;
    Platform().ShowMessage("The unsaved text cannot be kept for recovery in\n\r" + file + "\n\r" + message);
}
