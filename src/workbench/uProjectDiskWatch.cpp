#include "workbench/uProjectDiskWatch.h"

#include "editors/uFileChangedBar.h"
#include "platform/uErrorBoundary.h"
#include "project/core/uPathWatcher.h"
#include "storage/uFileIO.h"
#include "storage/uQtStrings.h"
#include "workbench/uMain.h"

#include <QBoxLayout>
#include <QPushButton>

TProjectDiskWatch::TProjectDiskWatch(TfrmMain& window)
    : QObject(&window), FWindow(window), FWatcher(new TPathWatcher(this)) {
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
    if (current == FKnown || OwnWrites::IsOwn(file, current)) {
        FKnown = current;
        if (FBar)
            FBar->hide();
        return;
    }
    if (current.Exists) {
        FWindow.AddLogLine(path + QStringLiteral(" - Changed on disk by another program."));
        ShowBar(QString::fromLatin1(FileChangedTexts::ProjectChanged), true);
    } else {
        FWindow.AddLogLine(path + QStringLiteral(" - Deleted on disk by another program."));
        ShowBar(QString::fromLatin1(FileChangedTexts::ProjectDeleted), false);
    }
}

void TProjectDiskWatch::ShowBar(const QString& message, bool canReload) {
    if (!FBar) {
        FBar = new TFileChangedBar(FWindow.tsProject);
        FBar->btnReload->setText(QStringLiteral("Reload project"));
        if (auto* layout = qobject_cast<QBoxLayout*>(FWindow.tsProject->layout()))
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
    if (!FWindow.pcMDI->AskSaveTabs().empty())
        return;
    FWindow.LoadProject(FWindow.Session().ProjectFile());
}

void TProjectDiskWatch::KeepMineClicked() {
    if (FSeen.Exists)
        FKnown = FSeen; // the next project save writes over it, as over any version of ours
    FBar->hide();
}
