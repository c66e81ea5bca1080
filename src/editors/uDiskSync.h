#pragma once

#include "storage/uDiskStamp.h"

#include <QObject>
#include <QString>
#include <functional>
#include <string>

class QWidget;
class TFileChangedBar;
class TTextDocument;

/// Keeps an editor frame in step with its file on disk. It knows the file as the frame last
/// read or wrote it (or as the user chose to keep it): when another program changes the file,
/// an unmodified text is reloaded at once, a modified one gets the changed-on-disk bar above
/// it; a removed file leaves the text, counted as modified, with the bar saying so. A save
/// over a file changed since asks first.
class TDiskSync : public QObject {
    Q_OBJECT
public:
    /// document: the frame's text, whose modified flag decides between reload and bar; reload
    /// reads the file again (then calls Read).
    TDiskSync(QWidget& frame, const TTextDocument& document, std::function<void()> reload);

    /// The file's bytes as just read or written: the disk and the text are in step.
    void Read(const std::string& bytes);
    void Written(const std::string& bytes) { Read(bytes); }

    /// The watcher's news that the file at path may have changed: reloads or shows the bar.
    void Check(const QString& path);
    /// Before a save over path: true when the file on disk is still the one last read, written
    /// or kept (or gone); otherwise asks the user, and on No shows the bar and returns false.
    [[nodiscard]] bool ConfirmOverwrite(const QString& path);
    /// True while the file is gone from disk: the text counts as modified until it is saved.
    [[nodiscard]] bool MissingOnDisk() const { return FMissing; }
    /// The bar, once it was first needed; nullptr before.
    [[nodiscard]] TFileChangedBar* Bar() const { return FBar; }

    /// The question a save asks after a change on disk.
    [[nodiscard]] static QString OverwriteQuestion(const QString& path);

signals:
    /// MissingOnDisk changed: the tab's caption follows.
    void MissingChanged();

private:
    void SetMissing(bool missing);
    void ShowBar(const QString& message, bool canReload);
    void HideBar();
    void KeepMineClicked();

    QWidget& FFrame;
    const TTextDocument& FDocument;
    std::function<void()> FReload;
    QString FPath;
    TDiskStamp FKnown; // what the text was last read or saved as, or what the user chose to keep
    TDiskStamp FSeen;  // the state of the disk last dealt with, so that it is dealt with once
    bool FMissing = false;
    TFileChangedBar* FBar = nullptr;
};
