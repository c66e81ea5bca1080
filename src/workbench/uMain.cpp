/*
 * Runs the main window's life cycle. The constructor builds the controls, connects the project
 * loader and runs FormCreate, which shows the welcome page and creates the workspace folders and
 * the recovery keeper. The first non-spontaneous show opens the file named on the command line and
 * offers recovery, and a close is accepted only after the loader and the save questions allow it.
 * In between, the window routes dropped files, help links and recent-project menu items into the
 * session, and keeps the caption and the log panel in step with it.
 */
#include "workbench/uMain.h"

#include "platform/uErrorBoundary.h"
#include "platform/uPlatform.h"
#include "project/core/uFileKinds.h"
#include "project/core/uProjectLoader.h"
#include "storage/uDateTexts.h"
#include "storage/uSysHelpers.h"
#include "workbench/commands/uWindowCommandSet.h"
#include "workbench/uEditorFrames.h"
#include "workbench/uHelpViewer.h"
#include "workbench/uLogPanel.h"

#include <QCloseEvent>
#include <QCursor>
#include <QDir>
#include <QFileInfo>
#include <QListWidget>
#include <QMenu>
#include <QMimeData>
#include <QStackedWidget>
#include <QTimer>

namespace {

QString FileNameOf(const std::string& path) {
    return QFileInfo(QString::fromStdString(path)).fileName();
}

} // namespace

TfrmMain::TfrmMain(TMainWindowOptions options, QWidget* parent)
    : QMainWindow(parent), FOptions(std::move(options)), FSession(std::make_unique<TProjectSession>()) {
    // A factory given by the caller is kept; an empty one falls back to the program's editor
    // frames.
    if (!FOptions.FrameFactory)
        FOptions.FrameFactory = &CreateEditorFrame;
    // Given a trailing separator, because the paths below are built by appending "Defaults" and
    // "Help/..." directly.
    FProgramDir = FOptions.ProgramDir.empty() ? ProgramDir() : AddTrailingBackslash(FOptions.ProgramDir);
    // FormCreate dereferences pcMDI and htmWelcome, so the controls must exist before it runs.
    CreateControls();
    ConnectProjectLoader();
    FormCreate();
}

TfrmMain::~TfrmMain() {
    // The tree and the frames use the session: they go first.
    delete takeCentralWidget();
    // After the frames: their recovery files are removed first (a clean end).
    FRecovery.reset();
}

void TfrmMain::FormCreate() {
    const std::string defaultsDir = AddTrailingBackslash(FProgramDir + "Defaults");
    ShowHelpPage(QString::fromStdString(FProgramDir + "Help/welcome.html"));
    FProfile = FOptions.Profile ? *FOptions.Profile : DeriveProfile();
    // Each failure is shown and start-up goes on; when the keeper cannot be made, FRecovery stays
    // null and Recovery() returns none.
    try {
        CreateWorkspace(FProfile, defaultsDir);
    } catch (const EFileError& error) {
        Platform().ShowMessage("Unable to create the workspace folders of Quorvel.\n\r" +
                               QString::fromUtf8(error.what()) +
                               "\n\rTemplates, snippets and recent projects will not be kept.");
    }
    try {
        FRecovery = std::make_unique<TDocumentRecovery>(*pcMDI, FProfile.ProfileDir + "Recovery",
                                                        FOptions.RecoveryDelays);
    } catch (const EFileError& error) {
        Platform().ShowMessage("Unsaved text cannot be kept for recovery.\n\r" +
                               QString::fromUtf8(error.what()));
    }
    // The next non-spontaneous show does the start-up work once in FormShow; the timer call sets
    // the caption before that.
    FirstShow = true;
    tmrUpdateTimer();
}

void TfrmMain::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    // Spontaneous shows come from the window system, for example a restore from minimised, so they
    // skip FormShow.
    if (!event->spontaneous())
        FormShow();
}

void TfrmMain::FormShow() {
    if (FirstShow) {
        FirstShow = false;
        if (!FOptions.Arguments.isEmpty()) {
            nbMain->setCurrentWidget(pgMain);
            // Kept as a full path: the project, its recent entry and the log must still name
            // the file when the program is started from another folder.
            QString argument = FOptions.Arguments.first();
            // The path is made absolute and stripped of dot segments, so "p/../x.quorvel" started
            // in "/work" becomes "/work/x.quorvel".
            if (!argument.isEmpty())
                argument = QDir::cleanPath(QFileInfo(argument).absoluteFilePath());
            RunReportingErrors([&] {
                // The extension picks the action: a file whose ExtensionKey is ".QUORVEL" loads as
                // a project, and any other file opens as a document.
                if (ExtensionKey(argument.toStdString()) == ".QUORVEL")
                    LoadProject(argument.toStdString());
                else
                    OpenDocument(argument);
            });
        }
        pcTools->setCurrentWidget(tsProject);
        // Recovery is offered after the argument has been opened; when it reports true, the main
        // page is brought forward.
        RunReportingErrors([&] {
            if (FRecovery && FRecovery->OfferRecovery())
                nbMain->setCurrentWidget(pgMain);
        });
    }
    // The window is maximised on every non-spontaneous show, not only the first.
    setWindowState(windowState() | Qt::WindowMaximized);
}

void TfrmMain::closeEvent(QCloseEvent* event) {
    // Ignored until every save asked for has happened: a failed or cancelled save, or an
    // error shown by the general error report, leaves the window open as it was.
    event->ignore();
    RunReportingErrors([&] {
        if (FormClose()) {
            // The caption timer is stopped only once the close is really accepted.
            tmrUpdate->stop();
            event->accept();
        }
    });
}

bool TfrmMain::FormClose() {
    // The loader decides whether the project may be left, and AskSaveAll is its callback for the
    // save questions.
    return FLoader->Close([this] { return AskSaveAll(); });
}

void TfrmMain::dragEnterEvent(QDragEnterEvent* event) {
    // Only drags carrying URLs are accepted; dropEvent then keeps the local files among them.
    if (event->mimeData()->hasUrls())
        event->acceptProposedAction();
}

void TfrmMain::dropEvent(QDropEvent* event) {
    QStringList files;
    for (const QUrl& url : event->mimeData()->urls())
        if (url.isLocalFile())
            files << url.toLocalFile();
    // A drop holding no local files is left unaccepted and changes nothing.
    if (files.isEmpty())
        return;
    event->acceptProposedAction();
    FormDropFiles(files);
}

void TfrmMain::FormDropFiles(const QStringList& files) {
    // Without a project file, dropped files have no project to go into.
    if (FSession->ProjectFile().empty()) {
        Platform().ShowMessage(QStringLiteral("Please create a project first!"));
        return;
    }
    AddFilesToProject(files);
}

void TfrmMain::AddLogLine(const QString& text) {
    // With the log off, the line is dropped; UpdateLogPanel still runs, so the panel's visibility
    // follows the log setting on each line.
    if (FSession->LogEnabled())
        pnlOutput->AppendLine(QString::fromStdString(DateTimeText()) + QStringLiteral(" - ") + text);
    UpdateLogPanel();
}

const TWindowCommands& TfrmMain::Commands() const {
    return *FCommands;
}

void TfrmMain::UpdateLogPanel() {
    pnlOutput->setVisible(FSession->LogEnabled());
}

void TfrmMain::tmrUpdateTimer() {
    // Recomputed from the session on each call, so a new project file or a change in the modified
    // flag shows without a notification of its own.
    const TProjectTitles titles = ProjectTitles(FSession->ProjectFile(), FSession->Modified());
    setWindowTitle(titles.Caption);
    setWindowIconText(titles.TaskBar);
}

QString TfrmMain::TaskBarTitle() const {
    return windowIconText();
}

void TfrmMain::ShowMainPage() {
    nbMain->setCurrentWidget(pgMain);
}

void TfrmMain::ShowIntroPage() {
    nbMain->setCurrentWidget(pgIntro);
}

void TfrmMain::OpenDocument(const QString& path) {
    pcMDI->OpenDocument(path);
}

void TfrmMain::ShowHelpPage(const QString& path) {
    htmWelcome->ShowHelpPage(path);
}

void TfrmMain::htmWelcomeHotClick(const QString& target) {
    // Case is ignored by upper-casing the target; a match goes to the system's URL handler instead
    // of the viewer.
    if (target.toUpper().contains(QStringLiteral("HTTP:"))) {
        Platform().OpenUrl(QUrl(target));
        return;
    }
    QString path = target;
    // A bare name such as "intro.html" is looked up in the Help folder; a target containing any
    // slash or backslash is taken as a path of its own.
    if (!path.contains(QLatin1Char('/')) && !path.contains(QLatin1Char('\\')))
        path = QString::fromStdString(FProgramDir) + QStringLiteral("Help/") + path;
    if (QFileInfo(path).isFile())
        ShowHelpPage(path);
    else
        Platform().ShowMessage("File Missing\n\r" + path);
}

void TfrmMain::popMRUPopup() {
    // Cleared and rebuilt from the config file on each call, so the menu lists the recent projects
    // as they are saved now.
    popMRU->clear();
    for (const std::string& path : ReadRecentProjects(FProfile.ConfigFile)) {
        // The item shows only the file name; the full path is in its tool tip and status tip.
        QAction* item = popMRU->addAction(FileNameOf(path));
        item->setToolTip(QString::fromStdString(path));
        item->setStatusTip(QString::fromStdString(path));
        // path is captured by value, so each item keeps its own project after the loop's string is
        // gone.
        connect(item, &QAction::triggered, this, Guarded([this, path] { mnuMRUItemClick(path); }));
    }
}

void TfrmMain::mnuMRUItemClick(const std::string& path) {
    // Loading closes every tab without a question: offer the saves first, as Open does.
    if (!AskSaveAll())
        return;
    LoadProject(path);
}
