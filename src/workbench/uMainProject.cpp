// The project commands of the main window: loading, saving, the questions asked before
// a project is left, and the commands of the project tree.
#include "platform/uAsk.h"
#include "platform/uPlatform.h"
#include "project/core/uProjectFile.h"
#include "project/uMyTreeNode.h"
#include "project/uProjectTree.h"
#include "publish/core/uPublisher.h"
#include "publish/uDLGPublish.h"
#include "storage/uBigIni.h"
#include "storage/uDateTexts.h"
#include "storage/uFileIO.h"
#include "storage/uQtStrings.h"
#include "workbench/uFileDialogs.h"
#include "workbench/uLogPanel.h"
#include "workbench/uMain.h"

#include <QFileInfo>
#include <QListWidget>
#include <QStackedWidget>

void TfrmMain::LoadProject(const std::string& path) {
    if (!IsExistingFile(path)) {
        Platform().ShowMessage("File not found!\n\r" + Q(path));
        return;
    }
    // Read before anything changes, so a file that cannot be read leaves the open project alone.
    TBigIniFile ini(path);
    nbMain->setCurrentWidget(pgMain);
    FProjectFile = path;
    AddRecentProject(FProfile.ConfigFile, path);
    tvProject->ClearFileNodes();
    pcMDI->CloseAllTabs();

    for (const std::string& file : ReadListSection(ini, ProjectKeys::FilesSection))
        AddFileToProject(file);
    for (const std::string& file : ReadListSection(ini, ProjectKeys::DesktopSection))
        if (!file.empty())
            OpenDocument(Q(file));
    const int32_t current = ReadKey(ini, ProjectKeys::DesktopCurrent);
    if (current != -1 && current <= pcMDI->count() - 1)
        pcMDI->SelectTab(current);

    for (const std::string& line : ReadListSection(ini, ProjectKeys::LogSection))
        lbReport->addItem(Q(line));
    if (lbReport->count() > 0)
        lbReport->setCurrentRow(lbReport->count() - 1);

    FLogEnabled = ReadKey(ini, ProjectKeys::Log);
    UpdateLogPanel();
    AddLogLine(Q(path) + QStringLiteral(" - Loaded for editing."));
    FTempFiles.DeleteTempFiles();
    ProjectModified = false;
}

void TfrmMain::SaveProject(const std::string& path) {
    if (path.empty())
        return;
    {
        TBigIniFile ini(path);
        ini.WriteList(ProjectKeys::FilesSection, tvProject->FilePaths());
        WriteKey(ini, ProjectKeys::Modified, ShortDateText());
        WriteKey(ini, ProjectKeys::DesktopCurrent, pcMDI->currentIndex());
        std::vector<std::string> desktop;
        for (const QString& file : pcMDI->Desktop())
            desktop.push_back(file.toStdString());
        ini.WriteList(ProjectKeys::DesktopSection, desktop);
        if (FLogEnabled) {
            std::vector<std::string> lines;
            for (const QString& line : pnlOutput->Lines())
                lines.push_back(line.toStdString());
            ini.WriteList(ProjectKeys::LogSection, lines);
        }
        UpdateLogPanel();
        ini.UpdateFile(); // throws on a failed write: nothing below claims a save that did not happen
    }
    FProjectFile = path;
    AddRecentProject(FProfile.ConfigFile, path);
    setWindowTitle("[" + QFileInfo(Q(path)).fileName() + "] - .:Quorvel:.");
    AddLogLine(Q(path) + QStringLiteral(" - Project saved."));
    FTempFiles.DeleteTempFiles();
    ProjectModified = false;
}

bool TfrmMain::AskSaveAll() {
    if (!FProjectFile.empty() && ProjectModified &&
        AskQuestion(QStringLiteral("Project file modified.  Save before close?")) == mrYes)
        SaveProject(FProjectFile);
    return pcMDI->AskSaveTabs().empty();
}

void TfrmMain::AddFileToProject(const std::string& path) {
    tvProject->AddFileNode(path);
    if (FLogEnabled)
        AddLogLine(Q(path) + QStringLiteral(" - Added to project."));
    ProjectModified = true;
}

void TfrmMain::actProjOpenExecute() {
    const QString path = Platform().OpenFileName(FileDialogOptions(
        QStringLiteral("Load project file"), QStringLiteral("Quorvel Projects (*.Quorvel)|*.Quorvel"),
        QStringLiteral(".BrioProj")));
    if (path.isEmpty())
        return;
    // A save that was asked for and did not happen keeps its text: the load would close it.
    if (!AskSaveAll())
        return;
    LoadProject(path.toStdString());
    nbMain->setCurrentWidget(pgMain);
}

void TfrmMain::actProjSaveExecute() {
    if (!FProjectFile.empty())
        SaveProject(FProjectFile);
}

void TfrmMain::actProjCloseExecute() {
    // The wizard follows the saves; a cancelled wizard leaves the open project open.
    if (AskSaveAll())
        actProjNewExecute();
}

void TfrmMain::actProjAddExecute() {
    if (FProjectFile.empty())
        return;
    TFileDialogOptions options = FileDialogOptions(
        QStringLiteral("Add existing files to project"),
        QStringLiteral(
            "All Known Types|*.htm;*.html;*.xhtml;*.htm?;*.jpg;*.jpeg;*.png;*.gif;*.css;*.js;*.vbs;"
            "*.ico;*.xml;*.tip;*.cfg;*.config;*.settings;*.ini;*.set;*.vbscript;*.asp;*.php"));
    for (const QString& file : Platform().OpenFileNames(options))
        AddFileToProject(file.toStdString());
}

void TfrmMain::actProjDelExecute() {
    TMyTreeNode* node = tvProject->SelectedFileNode();
    if (!node)
        return;
    AddLogLine(Q(node->FilePath) + QStringLiteral(" - Removed from project."));
    delete node;
    ProjectModified = true;
}

void TfrmMain::tvProjectDblClick() {
    if (const TMyTreeNode* node = tvProject->SelectedFileNode())
        OpenDocument(Q(node->FilePath));
}

void TfrmMain::actProjEditExecute() {
    tvProjectDblClick();
    ProjectModified = true;
}

void TfrmMain::actProjRemoveDuplicatesExecute() {
    if (tvProject->RemoveDuplicates())
        ProjectModified = true;
}

void TfrmMain::actProjRemoveMissingExecute() {
    if (tvProject->RemoveMissing())
        ProjectModified = true;
}

void TfrmMain::actProjPublishExecute() {
    if (FProjectFile.empty()) {
        Platform().ShowMessage(QString::fromLatin1(TPublisher::NoProjectMessage));
        return;
    }
    pcMDI->AskSaveTabs();
    TfrmDLGPublish dialog({FProjectFile, FProfile.ConfigFile, [this] { actProjSaveExecute(); },
                           [this](const QString& line) { AddLogLine(line); }},
                          this);
    dialog.exec();
}

QString TfrmMain::NewProjectFile(TDocumentKind kind, const QString& filter, const QString& defaultExt,
                                 const QString& blankTemplate) {
    const QString path = Platform().SaveFileName(FileDialogOptions(QString(), filter, defaultExt));
    if (path.isEmpty())
        return {};
    TDocumentFrame* frame = pcMDI->NewFrameTab(kind, QFileInfo(path).fileName());
    if (QFileInfo(blankTemplate).isFile())
        frame->InsertText(ReadTextLines(blankTemplate));
    if (!frame->SaveFile(path))
        return {};
    AddFileToProject(path.toStdString());
    return path;
}

void TfrmMain::actProjNewSourceExecute() {
    const QString path = NewProjectFile(TDocumentKind::HTML, QStringLiteral("Html Files|*.html;*.htm;*.php"),
                                        QStringLiteral(".html"), Q(FProfile.TemplatesDir + "Blank.html"));
    if (path.isEmpty())
        return;
    AddLogLine(path + QStringLiteral(" - Created for project."));
    ProjectModified = true;
}

void TfrmMain::actProjNewScriptFileExecute() {
    const QString path =
        NewProjectFile(TDocumentKind::Script,
                       QStringLiteral("Script Files|*.js;*.jScript;*.pl;*.pm;*.cgi;*.vb;*.vbs;*.vbscript"),
                       QStringLiteral(".js"), Q(FProfile.TemplatesDir + "Blank.js"));
    if (path.isEmpty())
        return;
    AddLogLine(path + QStringLiteral(" - Script created for project."));
    ProjectModified = true;
}
