#pragma once

#include "editors/uEditorHost.h"
#include "project/core/uWorkspace.h"
#include "workbench/uDocumentRecovery.h"
#include "workbench/uDocumentTabs.h"

#include <QMainWindow>
#include <memory>
#include <optional>

class QListWidget;
class QMenu;
class QStackedWidget;
class QTimer;
class QToolBar;
class QToolButton;
class THelpViewer;
class TFileBrowser;
class TIntroPanel;
class TLibraryList;
class TLogPanel;
class TProblemsPanel;
class TProjectLoader;
class TProjectSearchPanel;
class TProjectTree;
class TRibbon;
class TWindowCommandSet;

/// What the main window starts from; every member has a default for the program.
struct TMainWindowOptions {
    std::string ProgramDir;                // "" for the executable's folder (with Defaults/ and Help/)
    std::optional<TProfileRecord> Profile; // none for the current user's profile
    QStringList Arguments;                 // the command line after the program's name
    TFrameFactory FrameFactory;            // empty for the program's editor frames
    TRecoveryDelays RecoveryDelays;        // how soon unsaved text is kept for recovery
};

/// The main window: the intro page with the help viewer, and the main page with the
/// ribbon, the tool bar, the project tree, the document tabs and the log. The open project
/// is its session (TProjectSession), which the window shows. Its commands are the units of
/// TWindowCommandSet (commands/), which the window puts on its ribbon, tool bar and menus.
class TfrmMain : public QMainWindow, public TEditorHost {
    Q_OBJECT
public:
    explicit TfrmMain(TMainWindowOptions options = {}, QWidget* parent = nullptr);
    ~TfrmMain() override;

    // TEditorHost
    [[nodiscard]] TProjectSession& Session() const override { return *FSession; }
    [[nodiscard]] const TProfileRecord& Profile() const override { return FProfile; }
    void AddLogLine(const QString& text) override;
    [[nodiscard]] const TWindowCommands& Commands() const override;
    void LibrariesChanged() override { pcToolsChange(); }

    [[nodiscard]] const std::string& ProgramDirectory() const { return FProgramDir; }
    /// The keeper of unsaved text; none when its folder could not be made.
    [[nodiscard]] TDocumentRecovery* Recovery() const { return FRecovery.get(); }

    // Projects.
    /// Replaces the open project by the file at path; a missing file only gives a message.
    /// A file that cannot be read changes nothing; documents of its desktop that cannot be
    /// opened and a recent-projects list that cannot be written are reported, the rest loads.
    void LoadProject(const std::string& path);
    /// Writes the file list, the modification date, the desktop and the log to path. A failed
    /// write throws and changes nothing; a recent-projects list that cannot be written is reported.
    /// Over the open project's file changed by another program since, it asks first; false when
    /// the user declined and nothing was written.
    bool SaveProject(const std::string& path);
    /// Offers to save the modified project and each modified editor tab. False when a
    /// save that was asked for did not happen, so the caller must not discard anything.
    bool AskSaveAll();
    /// Appends a file node for path to the tree and marks the project modified. A path too long
    /// for the project file is refused with a message; false then.
    bool AddFileToProject(const std::string& path);
    /// Adds each file of files that fits the project file; the others are named in one message.
    void AddFilesToProject(const QStringList& files);

    // Pages, documents, help, start-up and the recent-projects menu.
    /// Shows the main page: the ribbon, the project tree and the document tabs.
    void ShowMainPage();
    /// Shows the start page with the help viewer.
    void ShowIntroPage();
    void OpenDocument(const QString& path);
    void ShowHelpPage(const QString& path);
    void htmWelcomeHotClick(const QString& target);
    void FormDropFiles(const QStringList& files);
    void popMRUPopup();
    void mnuMRUItemClick(const std::string& path);
    /// Sets the caption and task-bar text from the session; the caption timer calls it half a
    /// second after a save replaced the caption.
    void tmrUpdateTimer();
    /// The task-bar text the caption timer sets (the window's icon text).
    [[nodiscard]] QString TaskBarTitle() const;

    // Templates and snippets (uMainLibraries.cpp).
    /// Rebuilds the template and snippet lists from their folders.
    void pcToolsChange();
    /// Applies the selected template to the active editor when their kinds match.
    void lvTemplatesDblClick();
    /// Inserts the selected snippet into the active editor.
    void lvSnipsDblClick();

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
    /// Opens the desktop of a loaded project; documents that cannot be read are reported together.
    void OpenDesktop(const TProjectContents& contents);
    /// The window's part of a load, heard from the project loader.
    void ConnectProjectLoader();
    void ProjectLeaving(const TProjectContents& contents);
    void ProjectOpened(const std::string& path, const TProjectContents& contents);
    /// Puts path at the head of the recent projects; a failure is reported, not thrown.
    void RememberRecentProject(const std::string& path, const QString& done);

    // Controls. Tests find them by their object names.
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
    QWidget* tsTemplates;
    TLibraryList* lvTemplates;
    QWidget* tsSnips;
    TLibraryList* lvSnips;
    TFileBrowser* tsBrowser;
    TDocumentTabs* pcMDI;
    TLogPanel* pnlOutput;
    TProjectSearchPanel* pnlSearch = nullptr;
    TProblemsPanel* pnlProblems = nullptr;
    QListWidget* lbReport;
    QTimer* tmrUpdate;
    TWindowCommandSet* FCommands;
    QMenu* popMRU;
    QMenu* popSaveMenu;
    QMenu* popNewMenu;
    QMenu* popNewFileMenu;
    QMenu* popCloseMenu;

    TMainWindowOptions FOptions;
    std::string FProgramDir;
    TProfileRecord FProfile;
    std::unique_ptr<TProjectSession> FSession;
    TProjectLoader* FLoader = nullptr; // loads and leaves the session's project; the window follows
    std::unique_ptr<TDocumentRecovery> FRecovery;
    bool FirstShow = false;
};
