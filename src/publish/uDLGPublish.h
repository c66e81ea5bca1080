#pragma once

#include <QDialog>
#include <functional>
#include <string>

class QDialogButtonBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QProgressBar;
class QPushButton;
class QToolButton;

/// What the publishing dialog needs of the main window.
struct TPublishDialogHost {
    std::string ProjectFile;                        // "" while no project is open
    std::string ConfigFile;                         // the settings file with the global tags
    std::function<void()> SaveProject;              // the window's project save (actProjSaveExecute)
    std::function<void(const QString&)> AddLogLine; // the window's log
};

/// The publishing dialog: the two roots of the project, a Publish button that runs the
/// publishing engine once per press, a progress bar and the log of every run. However it
/// is closed, the roots are written back to the project file and the log is copied into
/// the window's log. While a run is under way Publish is disabled and a close waits for
/// the run to end.
class TfrmDLGPublish : public QDialog {
    Q_OBJECT
public:
    /// Reads the roots from the project file (Source Root default: the project's folder).
    TfrmDLGPublish(TPublishDialogHost host, QWidget* parent = nullptr);

    /// One run over the project's file list with the roots of the two fields.
    void btnPublishClick();
    /// True while a run is under way.
    [[nodiscard]] bool Publishing() const { return FPublishing; }

    void done(int result) override;

    QLabel* Label3;
    QLineEdit* deProj_SourceRoot;
    QToolButton* btnSourceRoot; // browse
    QLineEdit* deProj_DestRoot;
    QToolButton* btnDestRoot; // browse
    QPushButton* btnPublish;
    QProgressBar* pbar;
    QListWidget* lbLog;
    QDialogButtonBox* ButtonPanel1;

private:
    void CreateControls();
    void ReadRoots();
    void WriteRoots();
    void CopyLogToHost();
    void WriteLogLine(const QString& line);
    void ShowProgress(int position, int maximum);
    void BrowseFolder(QLineEdit* field, const QString& caption);

    TPublishDialogHost FHost;
    bool FPublishing = false;
    bool FCloseAfterRun = false;
    bool FClosed = false;
};
