#include "workbench/uProjectDiskWatch.h"

#include "editors/uFileChangedBar.h"
#include "platform/uAsk.h"
#include "platform/uErrorBoundary.h"
#include "platform/uPlatform.h"
#include "project/core/uPathWatcher.h"
#include "storage/uFileIO.h"
#include "storage/uQtStrings.h"
#include "workbench/uMain.h"

#include <QBoxLayout>
#include <QPushButton>

TProjectDiskWatch::TProjectDiskWatch(TfrmMain& window, QWidget& projectPage, TDocumentTabs& tabs)
    : QObject(&window), FWindow(window), FProjectPage(projectPage), FTabs(tabs),
      FWatcher(new TPathWatcher(this)) {
    TProjectSession& session = window.Session();
    connect(&session, &TProjectSession::ProjectFileChanged, this, Guarded(this, &TProjectDiskWatch::Rebase));
    connect(&session, &TProjectSession::Loaded, this, Guarded(this, &TProjectDiskWatch::Rebase));
    connect(FWatcher, &TPathWatcher::Changed, this, Guarded(this, &TProjectDiskWatch::FileChanged));
}

void TProjectDiskWatch::Rebase() {
    const std::string& path = FWindow.Session().ProjectFile();
    if (!path.empty())
        OwnWrites::Track(path);
    try {
        FKnown = FSeen = path.empty() ? TDiskStamp() : TDiskStamp::OfFile(path);
    } catch (const EFileError&) {
        FKnown = FSeen = TDiskStamp(); // unreadable now: any later readable state is news
    }
    FPending = false;
    FWatcher->SetPaths(path.empty() ? QStringList() : QStringList{Q(path)});
    if (FBar)
        FBar->hide();
}

void TProjectDiskWatch::FileChanged(const QString& path) {
    const std::string file = path.toStdString();
    TDiskStamp current;
    try {
        current = TDiskStamp::OfFile(file);
    } catch (const EFileError&) {
        return; // not readable for the moment: the next change tells again
    }
    if (current == FSeen)
        return;
    FSeen = current;
    const bool own = OwnWrites::IsOwn(file, current);
    if (current == FKnown || (own && !FPending)) {
        FKnown = current;
        FPending = false;
        if (FBar)
            FBar->hide();
        return;
    }
    if (own)
        return; // written by the program over a change not dealt with yet: the bar stays
    if (current.Exists) {
        FWindow.AddLogLine(path + QStringLiteral(" - Changed on disk by another program."));
        ShowBar(QString::fromLatin1(FileChangedTexts::ProjectChanged), true);
    } else {
        FWindow.AddLogLine(path + QStringLiteral(" - Deleted on disk by another program."));
        ShowBar(QString::fromLatin1(FileChangedTexts::ProjectDeleted), false);
    }
}

bool TProjectDiskWatch::ConfirmOverwrite() {
    const std::string& path = FWindow.Session().ProjectFile();
    if (path.empty())
        return true;
    // Read now: the watcher may not have told of the change yet. One of the program's own
    // writes that the watcher has not seen yet is no change.
    const TDiskStamp current = TDiskStamp::OfFile(path);
    if (!current.Exists || (!FPending && (current == FKnown || OwnWrites::IsOwn(path, current))))
        return true;
    const bool news = current != FSeen; // else the watcher logged it already
    FSeen = current;
    if (AskQuestion(OverwriteQuestion(Q(path))) == mrYes) {
        FKnown = current; // dealt with: the user chose to write over it
        FPending = false;
        if (FBar)
            FBar->hide();
        return true;
    }
    if (news)
        FWindow.AddLogLine(Q(path) + QStringLiteral(" - Changed on disk by another program."));
    ShowBar(QString::fromLatin1(FileChangedTexts::ProjectChanged), true);
    return false;
}

QString TProjectDiskWatch::OverwriteQuestion(const QString& path) {
    return path + QStringLiteral("\n\rwas changed on disk by another program since the project was last "
                                 "loaded or saved.\n\rOverwrite it with the open project?");
}

void TProjectDiskWatch::ShowBar(const QString& message, bool canReload) {
    FPending = canReload; // a file that is gone holds nothing to lose
    if (!FBar) {
        FBar = new TFileChangedBar(&FProjectPage);
        FBar->btnReload->setText(QStringLiteral("Reload project"));
        if (auto* layout = qobject_cast<QBoxLayout*>(FProjectPage.layout()))
            layout->insertWidget(0, FBar);
        connect(FBar, &TFileChangedBar::ReloadClicked, this,
                Guarded(this, &TProjectDiskWatch::ReloadClicked));
        connect(FBar, &TFileChangedBar::KeepMineClicked, this,
                Guarded(this, &TProjectDiskWatch::KeepMineClicked));
    }
    FBar->ShowMessage(message, canReload);
}

void TProjectDiskWatch::ReloadClicked() {
    // As Open does, but the open project's own changes are not offered for saving: saving them
    // would overwrite the very file that is to be reloaded. Tabs are offered, since the load
    // closes them.
    if (!FTabs.AskSaveTabs().empty())
        return;
    FWindow.LoadProject(FWindow.Session().ProjectFile());
}

void TProjectDiskWatch::KeepMineClicked() {
    if (FSeen.Exists)
        FKnown = FSeen; // the next project save writes over it, as over any version of ours
    FPending = false;
    FBar->hide();
}
