// The open project in the main window: loading, saving, the questions asked before a
// project is left, and adding files. The project commands are in commands/uProjectCommands.cpp.
#include "platform/uAsk.h"
#include "platform/uErrorBoundary.h"
#include "platform/uPlatform.h"
#include "project/core/uProjectFile.h"
#include "project/core/uProjectLoader.h"
#include "project/core/uProjectSession.h"
#include "storage/uDateTexts.h"
#include "storage/uFileIO.h"
#include "storage/uQtStrings.h"
#include "workbench/commands/uProjectCommands.h"
#include "workbench/uFileBrowser.h"
#include "workbench/uLogPanel.h"
#include "workbench/uMain.h"
#include "workbench/uProjectDiskWatch.h"

#include <QFileInfo>
#include <QListWidget>
#include <QStackedWidget>
#include <QTimer>

namespace {

// Joins with "\n\r", the separator used in this file's messages. An empty vector gives an empty
// string.
QString JoinedLines(const std::vector<std::string>& lines) {
    QStringList texts;
    for (const std::string& line : lines)
        texts << Q(line);
    return texts.join(QStringLiteral("\n\r"));
}

} // namespace

// A missing file stops here with a message. Otherwise the loader's Leaving and Opened signals,
// connected in ConnectProjectLoader, do the rest.
void TfrmMain::LoadProject(const std::string& path) {
    if (!IsExistingFile(path)) {
        Platform().ShowMessage("File not found!\n\r" + Q(path));
        return;
    }
    FLoader->Load(path);
}

// Needs FSession, because the loader is built on the session.
void TfrmMain::ConnectProjectLoader() {
    FLoader = new TProjectLoader(*FSession, this);
    connect(
        FLoader, &TProjectLoader::Leaving, this,
        Guarded([this](const std::string&, const TProjectContents& contents) { ProjectLeaving(contents); }));
    connect(FLoader, &TProjectLoader::Opened, this,
            Guarded([this](const std::string& path, const TProjectContents& contents) {
                ProjectOpened(path, contents);
            }));
}

// The main page is brought forward and every document tab is closed before the new project's
// desktop is opened.
void TfrmMain::ProjectLeaving(const TProjectContents& contents) {
    nbMain->setCurrentWidget(pgMain);
    pcMDI->CloseAllTabs();
    // Logged with the log switch of the project being left: the new one's is set by the load.
    for (const std::string& file : contents.Files)
        AddLogLine(Q(file) + QStringLiteral(" - Added to project."));
}

void TfrmMain::ProjectOpened(const std::string& path, const TProjectContents& contents) {
    // Stored log lines are added before the "Loaded for editing." line, so that line comes last in
    // the panel.
    tsBrowser->ShowProjectFolder(TFileBrowser::SourceRootEntry);
    OpenDesktop(contents);
    QStringList storedLog;
    for (const std::string& line : contents.Log)
        storedLog << Q(line);
    pnlOutput->AppendLines(storedLog);
    UpdateLogPanel();
    AddLogLine(Q(path) + QStringLiteral(" - Loaded for editing."));
    // Cut-short entries are reported only after the project is open and logged. Recent projects
    // are still updated after the message.
    if (!contents.CutFiles.empty())
        Platform().ShowMessage("These entries of the project's file list were cut short in the project file "
                               "and name no file:\n\r" +
                               JoinedLines(contents.CutFiles));
    RememberRecentProject(path, QStringLiteral("The project was loaded"));
}

// Empty desktop entries are skipped. An exception from one document is collected so the rest still
// open, and all failures are reported in one message.
void TfrmMain::OpenDesktop(const TProjectContents& contents) {
    QStringList failures;
    for (const std::string& file : contents.Desktop) {
        if (file.empty())
            continue;
        try {
            OpenDocument(Q(file));
        } catch (const std::exception& error) {
            failures << Q(file) + " - " + QString::fromUtf8(error.what());
        }
    }
    // Current is used only when it names an open tab: with 2 tabs open, Current 2 fails 2 <= 1 and
    // no tab is selected.
    if (contents.Current != -1 && contents.Current <= pcMDI->count() - 1)
        pcMDI->SelectTab(contents.Current);
    if (!failures.isEmpty())
        Platform().ShowMessage("These documents of the project could not be opened:\n\r" +
                               failures.join(QStringLiteral("\n\r")));
}

// Only EFileError is caught: the project action has already happened, so the message adds the
// write failure to done. Other exceptions propagate.
void TfrmMain::RememberRecentProject(const std::string& path, const QString& done) {
    try {
        AddRecentProject(FProfile.ConfigFile, path);
    } catch (const EFileError& error) {
        Platform().ShowMessage(done + ", but the list of recent projects could not be written:\n\r" +
                               QString::fromUtf8(error.what()));
    }
}

// An empty path counts as success and saves nothing. Saving over the session's own project file
// first asks the disk watch, and refusing returns false.
bool TfrmMain::SaveProject(const std::string& path) {
    if (path.empty())
        return true;
    if (path == FSession->ProjectFile())
        if (auto* watch = findChild<TProjectDiskWatch*>(QString(), Qt::FindDirectChildrenOnly);
            watch && !watch->ConfirmOverwrite())
            return false;
    TProjectDesktop desktop;
    desktop.Current = pcMDI->currentIndex();
    for (const QString& file : pcMDI->Desktop())
        desktop.Files.push_back(file.toStdString());
    // The log is stored only while the log switch is on. Otherwise desktop.Log stays empty.
    if (FSession->LogEnabled()) {
        desktop.Log.emplace();
        for (const QString& line : pnlOutput->Lines())
            desktop.Log->push_back(line.toStdString());
    }
    UpdateLogPanel();
    FSession->Save(path, desktop);
    RememberRecentProject(path, QStringLiteral("The project was saved"));
    setWindowTitle(ProjectTitles(path, false, true).Caption);
    // Starts the single-shot timer, whose handler runs 500 ms later and replaces the caption just
    // set.
    tmrUpdate->start();
    AddLogLine(Q(path) + QStringLiteral(" - Project saved."));
    return true;
}

// Answering No skips the project save and goes on to the tabs. The result is true only when the
// project was not left unsaved by a refused or failed save, and AskSaveTabs returns an empty list.
bool TfrmMain::AskSaveAll() {
    // A save declined over another program's change keeps the project open, as a failed one does.
    if (!FSession->ProjectFile().empty() && FSession->Modified() &&
        AskQuestion(QStringLiteral("Project file modified.  Save before close?")) == mrYes &&
        !SaveProject(FSession->ProjectFile()))
        return false;
    return pcMDI->AskSaveTabs().empty();
}

// A path longer than a project file line allows is refused with a message and is never added to
// FSession.
bool TfrmMain::AddFileToProject(const std::string& path) {
    if (!FitsProjectFileLine(path)) {
        Platform().ShowMessage(TooLongForProjectMessage({Q(path)}));
        return false;
    }
    FSession->Files().AddFile(path);
    AddLogLine(Q(path) + QStringLiteral(" - Added to project."));
    return true;
}

// The length check runs here first, so all refused files are gathered into one message instead of
// one per file from AddFileToProject.
void TfrmMain::AddFilesToProject(const QStringList& files) {
    QStringList refused;
    for (const QString& file : files) {
        if (FitsProjectFileLine(file.toStdString()))
            AddFileToProject(file.toStdString());
        else
            refused << file;
    }
    if (!refused.isEmpty())
        Platform().ShowMessage(TooLongForProjectMessage(refused));
}
