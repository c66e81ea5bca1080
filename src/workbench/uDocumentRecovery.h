#pragma once

#include "editors/core/uRecoveryStore.h"

#include <QObject>
#include <QPointer>
#include <map>
#include <memory>
#include <string>

class TDebounce;
class TDocumentTabs;
class TSourceDocumentFrame;

/// How soon unsaved text is kept: once typing has paused for Idle, and at the latest Longest
/// after the first change not yet kept.
struct TRecoveryDelays {
    int IdleMs = 1000;
    int LongestMs = 5000;
};

/// Keeps the unsaved text of every editor tab in a recovery file of its own while the tab is
/// modified; a save, a tab closed and the program's clean end remove it. At start it offers
/// the documents that an instance which ended without cleaning up has left behind.
class TDocumentRecovery : public QObject {
    Q_OBJECT
public:
    /// Throws EFileError when the recovery folder cannot be made or locked.
    TDocumentRecovery(TDocumentTabs& tabs, const std::string& recoveryDir, TRecoveryDelays delays,
                      QObject* parent = nullptr);
    ~TDocumentRecovery() override;

    /// One question naming the documents left behind; Yes brings each back into a tab (the tab
    /// already showing its file, or a new one) with the recovered text, modified, the file
    /// untouched; the older texts of a file kept twice come back in untitled tabs. No deletes
    /// them; Esc or the close box keeps them for the next start. Nothing is asked when there
    /// are none; recovery files that cannot be offered are named in a message and kept. True
    /// when documents came back.
    bool OfferRecovery();
    /// The question OfferRecovery asks for these documents (oldest first).
    [[nodiscard]] static QString RecoveryQuestion(const std::vector<TOrphanedRecovery::TEntry>& documents);

    [[nodiscard]] TRecoveryStore& Store() { return *FStore; }

private:
    struct TWatched {
        std::string File;
        TDebounce* Debounce;
    };

    /// Starts watching the editor tabs not yet watched.
    void WatchNewTabs();
    void Watch(TSourceDocumentFrame* frame);
    /// Writes the frame's text now, or removes its file once it is no longer modified.
    void Keep(TSourceDocumentFrame* frame);
    void Forget(QObject* frame);
    /// Brings document back: into its file's tab when intoItsFile, else into a new tab.
    void Restore(const TRecoveryDocument& document, bool intoItsFile);
    void ReportWriteFailure(const QString& file, const QString& message);

    TDocumentTabs& FTabs;
    TRecoveryDelays FDelays;
    std::unique_ptr<TRecoveryStore> FStore;
    std::map<QObject*, TWatched> FWatched;
    bool FFailureShown = false;
};
