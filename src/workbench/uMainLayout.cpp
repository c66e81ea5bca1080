// Building the main window: the two pages, the ribbon, the tool bar and the menus that show
// the command units' actions (commands/), and the connections of the other controls.
#include "platform/uErrorBoundary.h"
#include "platform/uThemeIcon.h"
#include "project/uProjectTree.h"
#include "storage/uDateTexts.h"
#include "workbench/commands/uCommandUnit.h"
#include "workbench/commands/uWindowCommandSet.h"
#include "workbench/uFileBrowser.h"
#include "workbench/uHelpViewer.h"
#include "workbench/uIntroPanel.h"
#include "workbench/uLibraryList.h"
#include "workbench/uLogPanel.h"
#include "workbench/uMain.h"
#include "workbench/uProblemsPanel.h"
#include "workbench/uProjectDiskWatch.h"
#include "workbench/uProjectSearchPanel.h"
#include "workbench/uRibbon.h"
#include "workbench/uTabsDiskWatch.h"

#include <QAction>
#include <QCursor>
#include <QHBoxLayout>
#include <QIcon>
#include <QListWidget>
#include <QMenu>
#include <QSplitter>
#include <QStackedWidget>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// The window's starting size. Its width also sets the documents column: 1056 − 323 = 733.
constexpr QSize kDesignSize(1056, 692);
// Delay of the single-shot tmrUpdate after a save before tmrUpdateTimer runs.
constexpr int kUpdateIntervalMs = 500;
constexpr int kIntroColumnWidth = 234;
constexpr QMargins kIntroColumnMargins(4, 8, 4, 8);
constexpr int kIntroSpacerHeight = 48;
constexpr int kToolPagesWidth = 323;
// Derived so the two splitter parts add up to the design width: 323 + 733 = 1056.
constexpr int kDocumentsWidth = kDesignSize.width() - kToolPagesWidth;
constexpr int kToolPageIconSize = 16;
constexpr int kToolBarIconSize = 16;
constexpr int kToolBarHeight = 26; // 22 of buttons and the bar's frame

} // namespace

// The order matters. FCommands must exist first, because CreateMenus, CreateRibbon, CreateToolBar
// and the intro panels all use its actions. CreateMenus runs before the pages because the ribbon,
// the tool bar and the Recent Files panel attach popMRU and the other menus. ConnectCommands runs
// last because it dereferences pcMDI, tvProject, pnlSearch, pnlOutput and the library lists made
// by CreateMainPage.
void TfrmMain::CreateControls() {
    setObjectName(QStringLiteral("frmMain"));
    resize(kDesignSize);
    setAcceptDrops(true);
    FCommands = new TWindowCommandSet(this);
    // Adding every action to the window makes its shortcuts work anywhere in the window, even for
    // actions shown on no button or menu.
    addActions(FCommands->All());

    tmrUpdate = new QTimer(this);
    tmrUpdate->setObjectName(QStringLiteral("tmrUpdate"));
    tmrUpdate->setInterval(kUpdateIntervalMs);
    tmrUpdate->setSingleShot(true); // started by a save, whose caption it replaces
    connect(tmrUpdate, &QTimer::timeout, this, Guarded(this, &TfrmMain::tmrUpdateTimer));

    nbMain = new QStackedWidget(this);
    nbMain->setObjectName(QStringLiteral("nbMain"));
    CreateMenus();
    pgIntro = CreateIntroPage();
    pgMain = CreateMainPage();
    nbMain->addWidget(pgIntro);
    nbMain->addWidget(pgMain);
    // The main page is shown at start. The intro page waits on the stack, and its Go Home panel
    // switches back to pgMain.
    nbMain->setCurrentWidget(pgMain);
    setCentralWidget(nbMain);
    ConnectCommands();
}

QWidget* TfrmMain::CreateIntroPage() {
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("pgIntro"));
    auto* column = new QWidget(page);
    column->setObjectName(QStringLiteral("Panel63"));
    column->setFixedWidth(kIntroColumnWidth);
    column->setAutoFillBackground(true);
    // The object-name selector paints only the column itself, so the dark background does not
    // cascade to the TIntroPanel children.
    column->setStyleSheet(QStringLiteral("QWidget#Panel63 { background: #2d2d30; }"));
    auto* columnLayout = new QVBoxLayout(column);
    columnLayout->setContentsMargins(kIntroColumnMargins);

    // The lambda captures column and columnLayout by reference. Panels appear top to bottom in
    // call order, and each one is also collected in IntroPanels.
    auto addPanel = [&](const QString& caption, const QString& icon) {
        auto* panel = new TIntroPanel(caption, icon, column);
        columnLayout->addWidget(panel);
        IntroPanels << panel;
        return panel;
    };
    TIntroPanel* home = addPanel(QStringLiteral("Go Home    "), QStringLiteral("go-home"));
    columnLayout->addSpacing(kIntroSpacerHeight);
    TIntroPanel* newFile = addPanel(QStringLiteral("New File     "), QStringLiteral("document-new"));
    TIntroPanel* open = addPanel(QStringLiteral("Open File     "), QStringLiteral("document-open"));
    TIntroPanel* recent =
        addPanel(QStringLiteral("Recent Files     "), QStringLiteral("document-open-recent"));
    // The stretch takes the spare height, which pushes the Exit panel to the bottom of the column.
    columnLayout->addStretch(1);
    TIntroPanel* exit = addPanel(QStringLiteral("Exit Quorvel  "), QStringLiteral("application-exit"));
    connect(home, &TIntroPanel::Clicked, this, Guarded([this] { nbMain->setCurrentWidget(pgMain); }));
    // The New File panel triggers the project-wizard action actProjNew, and Open File triggers
    // actProjOpen, not the file actions.
    connect(newFile, &TIntroPanel::Clicked, FCommands->actProjNew, &QAction::trigger);
    connect(open, &TIntroPanel::Clicked, FCommands->actProjOpen, &QAction::trigger);
    // This Clicked connection uses the point the signal carries as the popup position for popMRU.
    // The other connections ignore it.
    connect(recent, &TIntroPanel::Clicked, this, Guarded([this](const QPoint& at) { popMRU->popup(at); }));
    // Exit closes the window directly instead of triggering actFileExit.
    connect(exit, &TIntroPanel::Clicked, this, &QWidget::close);

    htmWelcome = new THelpViewer(QString::fromStdString(FProgramDir), page);
    connect(htmWelcome, &THelpViewer::LinkClicked, this, Guarded(this, &TfrmMain::htmWelcomeHotClick));

    auto* layout = new QHBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(column);
    layout->addWidget(htmWelcome, 1);
    return page;
}

// tbMain and ToolBar1 are created before CreateRibbon and CreateToolBar because those two methods
// only fill widgets that must already exist.
QWidget* TfrmMain::CreateMainPage() {
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("pgMain"));
    tbMain = new TRibbon(page);
    CreateRibbon();
    ToolBar1 = new QToolBar(page);
    ToolBar1->setObjectName(QStringLiteral("ToolBar1"));
    CreateToolBar();

    // Each tool tab has an icon and an empty caption, so its name is given only by its tab tool
    // tip.
    pcTools = new QTabWidget;
    pcTools->setObjectName(QStringLiteral("pcTools"));
    pcTools->setDocumentMode(true);
    pcTools->setIconSize(QSize(kToolPageIconSize, kToolPageIconSize));
    tsProject = new QWidget;
    tsProject->setObjectName(QStringLiteral("tsProject"));
    // The project tree is built on FSession->Files(), so FSession must already exist when
    // CreateControls runs.
    tvProject = new TProjectTree(FSession->Files(), tsProject);
    auto* projectLayout = new QVBoxLayout(tsProject);
    projectLayout->setContentsMargins(0, 0, 0, 0);
    projectLayout->addWidget(tvProject);
    const int projectTab = pcTools->addTab(tsProject, ThemeIcon(QStringLiteral("project-development")), {});
    pcTools->setTabToolTip(projectTab, QStringLiteral("Project"));
    // The list is returned through the reference parameter, so lvTemplates and lvSnips are set
    // when each call returns. ConnectCommands connects their double clicks later.
    const auto addLibraryPage = [this](const char* pageName, const char* listName, const char* icon,
                                       const QString& hint, TLibraryList*& list) {
        auto* sheet = new QWidget;
        sheet->setObjectName(QLatin1String(pageName));
        list = new TLibraryList(QLatin1String(listName), sheet);
        auto* sheetLayout = new QVBoxLayout(sheet);
        sheetLayout->setContentsMargins(0, 0, 0, 0);
        sheetLayout->addWidget(list);
        pcTools->setTabToolTip(pcTools->addTab(sheet, ThemeIcon(QLatin1String(icon)), {}), hint);
        return sheet;
    };
    tsTemplates =
        addLibraryPage("tsTemplates", "lvTemplates", "text-html", QStringLiteral("Templates"), lvTemplates);
    tsSnips = addLibraryPage("tsSnips", "lvSnips", "insert-text", QStringLiteral("Snippets"), lvSnips);
    // Created without a parent; addTab reparents it into pcTools. pcTools and documents likewise
    // get their parent from the splitter.
    tsBrowser = new TFileBrowser(*FSession);
    const int browserTab = pcTools->addTab(tsBrowser, ThemeIcon(QStringLiteral("folder-open")), {});
    pcTools->setTabToolTip(browserTab, QStringLiteral("File Browser"));

    auto* documents = new QWidget;
    pcMDI = new TDocumentTabs(*this, FOptions.FrameFactory, documents);
    pnlOutput = new TLogPanel(documents);
    lbReport = pnlOutput->lbReport;
    // Both start hidden. pcMDI shows only while it has tabs (see TabCountChanged in
    // ConnectCommands), and pnlOutput shows when a line is logged through pnlSearch or by
    // UpdateLogPanel.
    pnlOutput->hide();
    pcMDI->hide();
    auto* documentsLayout = new QVBoxLayout(documents);
    documentsLayout->setContentsMargins(0, 0, 0, 0);
    documentsLayout->setSpacing(0);
    documentsLayout->addWidget(pcMDI, 1);
    // The expanding spacer takes the room while pcMDI is hidden, which keeps the panels below at
    // the bottom of the column. Once pcMDI shows, its stretch of 1 claims the space.
    documentsLayout->addStretch(0);
    documentsLayout->addWidget(pnlOutput);
    // Replace in Project always logs the files it changed, whatever the log switch.
    pnlSearch = new TProjectSearchPanel(
        *FSession, *pcMDI,
        [this](const QString& line) {
            // Each line reads as the DateTimeText() string, " - ", then the text from the search
            // panel. The panel is shown even when the log was hidden.
            pnlOutput->AppendLine(QString::fromStdString(DateTimeText()) + QStringLiteral(" - ") + line);
            pnlOutput->show();
        },
        documents);
    pnlSearch->hide();
    documentsLayout->addWidget(pnlSearch);
    pnlProblems = new TProblemsPanel(documents);
    documentsLayout->addWidget(pnlProblems);

    auto* splitter = new QSplitter(Qt::Horizontal);
    splitter->addWidget(pcTools);
    splitter->addWidget(documents);
    // Only the documents side grows when the window is resized. The tool pages keep their width.
    splitter->setStretchFactor(1, 1);
    splitter->setSizes({kToolPagesWidth, kDocumentsWidth});

    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(tbMain);
    layout->addWidget(ToolBar1);
    layout->addWidget(splitter, 1);
    return page;
}

void TfrmMain::CreateMenus() {
    popMRU = new QMenu(this);
    popMRU->setObjectName(QStringLiteral("popMRU"));
    popMRU->setToolTipsVisible(true);
    // popMRUPopup runs just before each showing, so the recent list is rebuilt every time the menu
    // opens, wherever it is opened from.
    connect(popMRU, &QMenu::aboutToShow, this, Guarded(this, &TfrmMain::popMRUPopup));

    popSaveMenu = new QMenu(this);
    popSaveMenu->setObjectName(QStringLiteral("popSaveMenu"));
    popSaveMenu->addAction(FCommands->actFileSave);
    popSaveMenu->addSeparator();
    popSaveMenu->addAction(FCommands->actFileSaveAs);
    popSaveMenu->addSeparator();
    popSaveMenu->addAction(FCommands->actFileSaveAll);
    popSaveMenu->addSeparator();
    popSaveMenu->addAction(FCommands->actFileSaveAsTemplate);

    popNewMenu = new QMenu(this);
    popNewMenu->setObjectName(QStringLiteral("popNewMenu"));
    popNewMenu->addAction(FCommands->actProjNew);
    popNewMenu->addSeparator();
    // One QAction can sit in several menus. actProjNewSource appears here and in popNewFileMenu,
    // and both entries share its state and handler.
    popNewMenu->addAction(FCommands->actProjNewSource);

    popNewFileMenu = new QMenu(this);
    popNewFileMenu->setObjectName(QStringLiteral("popNewFileMenu"));
    popNewFileMenu->addAction(FCommands->actProjNewSource);
    popNewFileMenu->addSeparator();
    popNewFileMenu->addAction(FCommands->actProjNewScriptFile);

    popCloseMenu = new QMenu(this);
    popCloseMenu->setObjectName(QStringLiteral("popCloseMenu"));
    popCloseMenu->addAction(FCommands->actFileClose);
    popCloseMenu->addAction(FCommands->actFileCloseAll);
}

// The same actions appear on several tabs, such as actProjNew on Main and on Project. Every button
// shares the one QAction. Finish is called once, after every tab and pane has been added.
void TfrmMain::CreateRibbon() {
    const TWindowCommands& a = *FCommands;
    QWidget* main = tbMain->AddTab(QStringLiteral("Main"));
    TRibbonPane* pane = tbMain->AddPane(main, QStringLiteral("Application"));
    pane->AddLargeButton(a.actFileExit);
    pane->AddLargeButton(a.actFileSettings);
    pane = tbMain->AddPane(main, QStringLiteral("Project"));
    pane->AddLargeButton(a.actProjNew);
    // The second argument gives the button popMRU as its drop-down, as on the tool bar.
    pane->AddLargeButton(a.actProjOpen, popMRU);
    pane->AddLargeButton(a.actProjSave);
    pane->AddLargeButton(a.actProjProp);
    pane->AddLargeButton(a.actProjPublish);
    pane = tbMain->AddPane(main, QStringLiteral("File"));
    pane->AddLargeButton(a.actFileNew);
    pane->AddLargeButton(a.actFIleOpen);
    pane->AddLargeButton(a.actFileSave, popSaveMenu);
    pane->AddLargeButton(a.actFileClose, popCloseMenu);
    pane = tbMain->AddPane(main, QStringLiteral("Contents"));
    // The large New Source File button carries popNewFileMenu, which also offers New Script File.
    pane->AddLargeButton(a.actProjNewSource, popNewFileMenu);
    pane->AddSmallButton(a.actProjAdd);
    pane->AddSmallButton(a.actProjEdit);
    pane->AddSmallButton(a.actProjDel);
    pane = tbMain->AddPane(main, QStringLiteral("Clipboard"));
    pane->AddSmallButton(a.actEditCut);
    pane->AddSmallButton(a.actEditCopy);
    pane->AddSmallButton(a.actEditPaste);
    pane->AddSmallButton(a.actEditSaveAsSnip);
    pane->AddSmallButton(a.actEditFind);
    pane->AddSmallButton(a.actEditReplace);
    pane->AddSmallButton(a.actEditFindInProject);
    pane->AddSmallButton(a.actEditUndoReplaceInProject);
    pane = tbMain->AddPane(main, QStringLiteral("Tools"));
    pane->AddLargeButton(a.actToolsBrioTags);
    pane->AddLargeButton(a.actToolsLivePreview);
    pane->AddLargeButton(a.actToolsPreviewInBrowser);
    pane = tbMain->AddPane(main, QStringLiteral("Help"));
    pane->AddLargeButton(a.actHelpContents);
    pane->AddLargeButton(a.actHelpAbout);

    QWidget* project = tbMain->AddTab(QStringLiteral("Project"));
    pane = tbMain->AddPane(project, QStringLiteral("Project Files"));
    pane->AddLargeButton(a.actProjNew);
    pane->AddLargeButton(a.actProjOpen, popMRU);
    pane->AddLargeButton(a.actProjSave);
    pane = tbMain->AddPane(project, QStringLiteral("Settings"));
    pane->AddLargeButton(a.actProjProp);
    pane = tbMain->AddPane(project, QStringLiteral("Tools"));
    pane->AddLargeButton(a.actProjRemoveDuplicates);
    pane->AddLargeButton(a.actProjRemoveMissing);
    pane->AddLargeButton(a.actEditFindInProject);
    pane->AddLargeButton(a.actEditUndoReplaceInProject);
    pane = tbMain->AddPane(project, QStringLiteral("Publish"));
    pane->AddLargeButton(a.actProjPublish);

    QWidget* tabs = tbMain->AddTab(QStringLiteral("Tabs"));
    pane = tbMain->AddPane(tabs, QStringLiteral("Tabs"));
    pane->AddLargeButton(a.actFileSaveAll);
    pane->AddLargeButton(a.actFileClose);
    pane->AddLargeButton(a.actFileCloseAll);

    QWidget* tools = tbMain->AddTab(QStringLiteral("Tools"));
    pane = tbMain->AddPane(tools, QStringLiteral("Tools"));
    pane->AddLargeButton(a.actToolsBrioTags);
    pane->AddLargeButton(a.actToolsClearLog);
    pane->AddLargeButton(a.actToolsLivePreview);
    pane->AddLargeButton(a.actToolsPreviewInBrowser);
    tbMain->Finish();
}

void TfrmMain::CreateToolBar() {
    const TWindowCommands& a = *FCommands;
    ToolBar1->setIconSize(QSize(kToolBarIconSize, kToolBarIconSize));
    ToolBar1->setToolButtonStyle(Qt::ToolButtonIconOnly);
    ToolBar1->setFixedHeight(kToolBarHeight);
    // This button has no default action. With InstantPopup, a click anywhere on it only opens
    // popNewMenu.
    auto* newButton = new QToolButton(ToolBar1);
    newButton->setObjectName(QStringLiteral("btnNewMenu"));
    newButton->setIcon(ThemeIcon(QStringLiteral("document-new")));
    newButton->setToolTip(QStringLiteral("New"));
    newButton->setMenu(popNewMenu);
    newButton->setPopupMode(QToolButton::InstantPopup);
    ToolBar1->addWidget(newButton);
    ToolBar1->addSeparator();
    auto* openProject = new QToolButton(ToolBar1);
    openProject->setDefaultAction(a.actProjOpen);
    openProject->setMenu(popMRU);
    // MenuButtonPopup splits the button: the main part triggers actProjOpen and the arrow opens
    // popMRU.
    openProject->setPopupMode(QToolButton::MenuButtonPopup);
    ToolBar1->addWidget(openProject);
    // Plain actions get icon-only buttons from ToolButtonIconOnly, so their tool tips (filled by
    // Make when there is no hint) are their only label.
    ToolBar1->addAction(a.actProjSave);
    ToolBar1->addSeparator();
    ToolBar1->addAction(a.actFIleOpen);
    ToolBar1->addAction(a.actFileSave);
    ToolBar1->addSeparator();
    ToolBar1->addAction(a.actFileSaveAll);
    ToolBar1->addSeparator();
    ToolBar1->addAction(a.actFileClose);
    ToolBar1->addAction(a.actFileCloseAll);
    ToolBar1->addSeparator();
    ToolBar1->addAction(a.actEditFindInProject);
    ToolBar1->addSeparator();
    ToolBar1->addAction(a.actHelpContents);
    ToolBar1->addAction(a.actHelpAbout);
}

// Every widget dereferenced here must already exist, which is why CreateControls calls this last.
void TfrmMain::ConnectCommands() {
    // The command units run their handlers on these parts from now on.
    FCommands->Attach(TWorkbench{*this, *pcMDI, *tvProject, *pnlSearch, *pnlOutput});
    // Any tool tab change, not only a switch to Templates or Snippets, rereads both library
    // folders from disk.
    connect(pcTools, &QTabWidget::currentChanged, this, Guarded(this, &TfrmMain::pcToolsChange));
    connect(lvTemplates, &QTableWidget::cellDoubleClicked, this,
            Guarded(this, &TfrmMain::lvTemplatesDblClick));
    connect(lvSnips, &QTableWidget::cellDoubleClicked, this, Guarded(this, &TfrmMain::lvSnipsDblClick));
    connect(tsBrowser, &TFileBrowser::OpenFileRequested, this, Guarded(this, &TfrmMain::OpenDocument));
    // A pcMDIChange from the document tabs marks the project modified.
    connect(pcMDI, &TDocumentTabs::pcMDIChange, this, Guarded([this] { FSession->SetModified(true); }));
    connect(pcMDI, &TDocumentTabs::TabCountChanged, this,
            Guarded([this] { pcMDI->setVisible(pcMDI->count() > 0); }));
    // Project file and modified-state changes call tmrUpdateTimer directly, without waiting for
    // the timer.
    connect(FSession.get(), &TProjectSession::ProjectFileChanged, this,
            Guarded(this, &TfrmMain::tmrUpdateTimer));
    connect(FSession.get(), &TProjectSession::ModifiedChanged, this,
            Guarded(this, &TfrmMain::tmrUpdateTimer));
    connect(FSession.get(), &TProjectSession::LogEnabledChanged, this,
            Guarded(this, &TfrmMain::UpdateLogPanel));
    // Changes made on disk by other programs, to the open documents and to the project file.
    new TTabsDiskWatch(*pcMDI);
    new TProjectDiskWatch(*this, *tsProject, *pcMDI);
}
