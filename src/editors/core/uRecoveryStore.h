#pragma once

#include <QDateTime>
#include <QObject>
#include <QString>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QLockFile;
class QThread;

/// The unsaved text of one document as kept for recovery.
struct TRecoveryDocument {
    enum class TKind { HTML, Script };
    std::string Path;    // the document's file; "" while untitled
    std::string Caption; // the tab's caption without the modified mark
    TKind Kind = TKind::HTML;
    bool Utf8 = true; // the encoding the file is written in: UTF-8, else Latin-1
    std::string Time; // when it was kept, ISO 8601 in UTC (with milliseconds since they are written)
    std::string Instance;
    std::string Text; // the editor's text, UTF-8
};

/// A recovery file: a header of "Key: value" lines (path and caption percent-encoded, the
/// text's length in bytes), an empty line, then the text.
[[nodiscard]] std::string FormatRecoveryFile(const TRecoveryDocument& document);
/// The document of a recovery file; none for bytes that are not one, a newer format's, or a
/// file cut short (its text shorter than its header says).
[[nodiscard]] std::optional<TRecoveryDocument> ParseRecoveryFile(const std::string& bytes);

/// The recovery files of this instance of the program: a folder of its own under the recovery
/// folder, guarded by a lock file beside it for as long as the store lives, so that no other
/// instance takes its files. Writes and removals run in order on a thread of their own, so an
/// older text never replaces a newer one and a removal comes after the writes before it.
class TRecoveryStore : public QObject {
    Q_OBJECT
public:
    /// Creates recoveryDir and this instance's folder and lock. Throws EFileError.
    explicit TRecoveryStore(const std::string& recoveryDir);
    /// Waits for the pending writes; an instance folder left empty is removed with its lock
    /// (a clean exit), one still holding anything is kept for the next start.
    ~TRecoveryStore() override;

    [[nodiscard]] const std::string& RecoveryDir() const { return FRecoveryDir; }
    [[nodiscard]] const std::string& Instance() const { return FInstance; }
    [[nodiscard]] std::string InstanceDir() const;
    /// A file name in this instance's folder that no other document uses.
    [[nodiscard]] std::string NewDocumentFile();

    /// Formats document here and writes it atomically to file on the store's thread.
    void Write(const std::string& file, TRecoveryDocument document);
    /// Removes file on the store's thread, after the writes asked for before.
    void Remove(const std::string& file);
    /// Returns once every write and removal asked for so far is done.
    void WaitForWrites();

signals:
    /// A write has reached the disk.
    void Written(const QString& file);
    /// A write failed; message is the system's.
    void WriteFailed(const QString& file, const QString& message);

private:
    std::string FRecoveryDir;
    std::string FInstance;
    std::unique_ptr<QLockFile> FLock;
    std::unique_ptr<QThread> FThread;
    QObject* FWorker; // lives on FThread: what is queued to it runs in order
    int FNextDocument = 0;
};

/// The recovery files of instances that are no longer running (their lock is free or stale),
/// taken over: their locks are held until this object goes, so no other instance offers them too.
/// Only real folders named instance-* directly in the recovery folder are looked into, and in
/// them only regular files named *.recovery are read: a link is never followed.
class TOrphanedRecovery {
public:
    struct TEntry {
        std::string File;
        TRecoveryDocument Document;
    };

    /// Scans recoveryDir, leaving ownInstance and every running instance alone.
    TOrphanedRecovery(const std::string& recoveryDir, const std::string& ownInstance);
    ~TOrphanedRecovery();
    TOrphanedRecovery(const TOrphanedRecovery&) = delete;
    TOrphanedRecovery& operator=(const TOrphanedRecovery&) = delete;

    /// The documents, oldest first.
    [[nodiscard]] const std::vector<TEntry>& Documents() const { return FDocuments; }
    /// The *.recovery entries of the taken folders that cannot be offered (a newer version's,
    /// cut short, unreadable, too large, not a regular file); they are never deleted.
    [[nodiscard]] const std::vector<std::string>& Kept() const { return FKept; }
    /// Deletes the files of Documents() by name, then each taken folder that this left empty,
    /// and the taken locks. Nothing else is touched, and nothing is removed recursively.
    void DeleteAll();

private:
    std::vector<std::string> FFolders;
    std::vector<std::unique_ptr<QLockFile>> FLocks;
    std::vector<TEntry> FDocuments;
    std::vector<std::string> FKept;
};

/// When a recovery file's text was kept; invalid for a time that cannot be read.
[[nodiscard]] QDateTime RecoveryTime(const TRecoveryDocument& document);
