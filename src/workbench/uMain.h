#pragma once

#include "editors/uEditorHost.h"
#include "project/core/uWorkspace.h"
#include "workbench/uDocumentTabs.h"

#include <QMainWindow>
#include <optional>

class QListWidget;
class QMenu;
class QStackedWidget;
class QTimer;
class QToolBar;
class QToolButton;
class THelpViewer;
class TIntroPanel;
class TLogPanel;
class TMainActions;
class TProjectTree;
class TRibbon;

/// What the main window starts from; every member has a default for the program.
struct TMainWindowOptions {
    std::string ProgramDir;                // "" for the executable's folder (with Defaults/ and Help/)
    std::optional<TProfileRecord> Profile; // none for the current user's profile
    QStringList Arguments;                 // the command line after the program's name
    TFrameFactory FrameFactory;            // empty for the program's editor frames
};

/// The main window: the intro page with the help viewer, and the main page with the
/// ribbon, the tool bar, the project tree, the document tabs and the log. It owns the
/// project state; every project value besides the file list, the desktop and the log
/// is read from and written to the project file when needed.
class TfrmMain : public QMainWindow, public TEditorHost {
    Q_OBJECT
public:
    explicit TfrmMain(TMainWindowOptions options = {}, QWidget* parent = nullptr);
    ~TfrmMain() override;

    // TEditorHost
    [[nodiscard]] std::string ProjectFile() const override { return FProjectFile; }
    [[nodiscard]] const TProfileRecord& Profile() const override { return FProfile; }
    [[nodiscard]] bool LogEnabled() const override { return FLogEnabled; }
    void AddLogLine(const QString& text) override;
    void SetLogEnabled(bool enabled) override;
    [[nodiscard]] QAction* Command(const QString& name) const override;
    void RegisterTempFile(const std::string& path) override { FTempFiles.RegisterTempFile(path); }

    /// The project's file list or desktop changed since the last load or save.
    bool ProjectModified = false;

    [[nodiscard]] const std::string& ProgramDirectory() const { return FProgramDir; }
    [[nodiscard]] TTempFiles& TempFiles() { return FTempFiles; }

    // Projects.
    /// Replaces the open project by the file at path; a missing file only gives a message.
    void LoadProject(const std::string& path);
    /// Writes the file list, the modification date, the desktop and the log to path.
    void SaveProject(const std::string& path);
    /// Offers to save the modified project and each modified editor tab. False when a
    /// save that was asked for did not happen, so the caller must not discard anything.
    bool AskSaveAll();
    /// Appends a file node for path to the tree and marks the project modified.
    void AddFileToProject(const std::string& path);

    // Documents, help, start-up and the recent-projects menu.
    void OpenDocument(const QString& path);
    void ShowHelpPage(const QString& path);
    void htmWelcomeHotClick(const QString& target);
    void FormDropFiles(const QStringList& files);
    void popMRUPopup();
    void mnuMRUItemClick(const std::string& path);
    void tmrUpdateTimer();
    /// The task-bar text the caption timer sets (the window's icon text).
    [[nodiscard]] QString TaskBarTitle() const;

    // Commands.
    void actFileNewExecute();
    void actProjNewExecute();
    void actProjPropExecute();
    void actToolsBrioTagsExecute();
    void actProjOpenExecute();
    void actProjSaveExecute();
    void actProjCloseExecute();
    void actProjAddExecute();
    void actProjDelExecute();
    void actProjEditExecute();
    void actProjRemoveDuplicatesExecute();
    void actProjRemoveMissingExecute();
    void actProjPublishExecute();
    void actProjNewSourceExecute();
    void actProjNewScriptFileExecute();
    void tvProjectDblClick();
    void actHelpContentsExecute();
    void actToolsClearLogExecute();

    // Controls (named as the handlers refer to them).
    QStackedWidget* nbMain;
    QWidget* pgIntro;
    QWidget* pgMain;
    THelpViewer* htmWelcome;
    QList<TIntroPanel*> IntroPanels;
    TRibbon* tbMain;
    QToolBar* ToolBar1;
    QTabWidget* pcTools;
    QWidget* tsProject;
    TProjectTree* tvProject;
    TDocumentTabs* pcMDI;
    TLogPanel* pnlOutput;
    QListWidget* lbReport;
    QTimer* tmrUpdate;
    TMainActions* Actions;
    QMenu* popMRU;
    QMenu* popSaveMenu;
    QMenu* popNewMenu;
    QMenu* popNewFileMenu;
    QMenu* popCloseMenu;

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void FormCreate();
    void FormShow();
    /// Offers the saves and deletes the temporary files; false abandons the close.
    bool FormClose();

    // Building the window (uMainLayout.cpp).
    void CreateControls();
    QWidget* CreateIntroPage();
    QWidget* CreateMainPage();
    void CreateMenus();
    void CreateRibbon();
    void CreateToolBar();
    void ConnectCommands();

    /// Shows the log panel while the log is on, hides it otherwise.
    void UpdateLogPanel();
    /// The save dialog, then a new editor tab of kind for the chosen file started from
    /// blankTemplate and saved; the chosen path, or "" when cancelled or not written.
    QString NewProjectFile(TDocumentKind kind, const QString& filter, const QString& defaultExt,
                           const QString& blankTemplate);

    TMainWindowOptions FOptions;
    std::string FProgramDir;
    TProfileRecord FProfile;
    TTempFiles FTempFiles;
    std::string FProjectFile;
    bool FLogEnabled = false;
    bool FirstShow = false;
};
