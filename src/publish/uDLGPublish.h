#pragma once

#include "platform/uLogList.h"
#include "publish/core/uPublishAndUpload.h"

#include <QDialog>
#include <exception>
#include <functional>
#include <memory>
#include <string>

class QCheckBox;
class QDialogButtonBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QTimer;
class TJobControl;
class TJobRunner;
struct TSecretResult;
class QToolButton;
class TProjectSession;

/// What the publishing dialog needs of the main window.
struct TPublishDialogHost {
    std::string ProjectFile;                        // "" while no project is open
    std::string ConfigFile;                         // the settings file with the global tags
    std::function<void()> SaveProject;              // the window's project save (actProjSaveExecute)
    std::function<void(const QString&)> AddLogLine; // the window's log
    TProjectSession* Session = nullptr;             // the open project, its settings read and changed
};

/// The publishing dialog: the two roots of the project, a Publish button that runs the
/// publishing engine once per press, "Check links" (the published pages' local links checked
/// after each run), a progress bar and the log of every run. However it is closed, the roots
/// and the option are written back to the project file and the log is copied into the
/// window's log. A run is a job of the dialog's job runner, after the project save, which
/// happens on the window's thread; while it is under way Publish is disabled, Cancel ends
/// it after the file in progress, and a close waits for it to end. Deleting the dialog
/// during a run cancels the run and waits for its thread. The run's log lines are handed to
/// the dialog in order and its progress coalesced, so that the dialog keeps up with a run of
/// any length and shows its end as soon as it has ended. An upload asks the secret store for
/// the password without waiting for it: the dialog shows a run under way (Cancel taken) until
/// the answer comes. Placeholders that name no token and no tag are reported in the log as
/// warnings, one line per file.
class TfrmDLGPublish : public QDialog {
    Q_OBJECT
public:
    /// Reads the roots from the project file (Source Root default: the project's folder).
    TfrmDLGPublish(TPublishDialogHost host, QWidget* parent = nullptr);
    ~TfrmDLGPublish() override;

    /// Starts one run over the project's file list with the roots of the two fields.
    void btnPublishClick();
    /// Uploads the Destination Root to the project's FTP server (only what changed since the
    /// last upload) as a job; the password is asked of the secret store first, and the upload
    /// starts when the store has answered.
    void btnUploadClick();
    /// The same run as a dry run: its log shows what Publish would do; nothing is written.
    void btnDryRunClick();
    /// Asks the run under way to end after the file in progress.
    void btnCancelClick();
    /// True while a run is under way.
    [[nodiscard]] bool Publishing() const { return FPublishing; }
    /// True while an upload waits for the secret store's answer (Publishing() too).
    [[nodiscard]] bool ReadingPassword() const { return FReadingPassword; }

    void done(int result) override;

    QLabel* Label3;
    QLineEdit* deProj_SourceRoot;
    QToolButton* btnSourceRoot; // browse
    QLineEdit* deProj_DestRoot;
    QToolButton* btnDestRoot; // browse
    QCheckBox* cbCheckLinks;
    QCheckBox* cbValidate;    // the pages' HTML Tidy findings logged before publishing
    QCheckBox* cbOnlyChanged; // stored in the project file with the roots
    QPushButton* btnPublish;
    QPushButton* btnDryRun;
    QPushButton* btnCancel;
    QPushButton* btnUpload;
    QCheckBox* chkThenUpload;   // upload after a publish, as UploadAfterPublishSkip rules
    QCheckBox* chkDeleteRemote; // delete on the server what the Destination Root no longer holds
    QProgressBar* pbar;
    TLogList* lbLog;
    QDialogButtonBox* ButtonPanel1;

signals:
    /// A run has ended (completed, cancelled or stopped by an error) and its log is shown.
    void PublishingFinished();

    // Emitted on the run's thread as the run writes a log line or moves on; the dialog
    // shows them in batches.
    void RunLogLine(const QString& line);
    void RunProgress(int position, int maximum);

private:
    void CreateControls();
    void StartPublishing(bool dryRun);
    void SetRunning(bool running);
    void StartRun(std::function<void()> work);
    void StartUpload(std::unique_ptr<TPublishAndUpload> job);
    void UploadWithPassword(TUploadSettings settings, const TSecretResult& answer);
    void EndWithoutRun();
    void RunFinished(bool failed);
    void ReadRoots();
    void WriteRoots();
    void CopyLogToHost();
    void WriteLogLine(const QString& line);
    void RunWritesLogLine(const std::string& line);
    void RunMovesOn(int position, int maximum);
    void ShowProgress(qint64 position, qint64 maximum);
    void BrowseFolder(QLineEdit* field, const QString& caption);

    TPublishDialogHost FHost;
    // The run under way: a publish, an upload, or a publish and the upload that follows it.
    std::unique_ptr<TPublishAndUpload> FJob;
    TJobRunner* FRun;
    QTimer* FLogTimer;                  // adds the run's delivered lines to the log
    TJobControl* FRunControl = nullptr; // the job's, set and read on the job's thread only
    bool FReadingPassword = false;      // an upload waits for the secret store's answer
    bool FCancelAsked = false;          // since the run under way began
    bool FPublishing = false;
    bool FCloseAfterRun = false;
    bool FClosed = false;
};
