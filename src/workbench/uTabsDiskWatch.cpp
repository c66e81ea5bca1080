#include "workbench/uTabsDiskWatch.h"

#include "editors/core/uTextDocument.h"
#include "editors/uSourceDocumentFrame.h"
#include "platform/uErrorBoundary.h"
#include "project/core/uPathWatcher.h"
#include "workbench/uDocumentTabs.h"

TTabsDiskWatch::TTabsDiskWatch(TDocumentTabs& tabs)
    : QObject(&tabs), FTabs(tabs), FWatcher(new TPathWatcher(this)) {
    connect(&tabs, &TDocumentTabs::TabCountChanged, this, Guarded(this, &TTabsDiskWatch::FollowTabs));
    connect(FWatcher, &TPathWatcher::Changed, this, Guarded(this, &TTabsDiskWatch::FileChanged));
}

void TTabsDiskWatch::FollowTabs() {
    QStringList paths;
    for (int i = 0; i < FTabs.count(); ++i) {
        TDocumentFrame* frame = FTabs.Frame(i);
        // A save under another name changes the path of the document (the caption of another
        // kind of tab): the watched files follow. A guarded slot cannot be a unique connection,
        // so the one from an earlier call is dropped first.
        if (auto* source = qobject_cast<TSourceDocumentFrame*>(frame)) {
            disconnect(&source->Document(), &TTextDocument::PathChanged, this, nullptr);
            connect(&source->Document(), &TTextDocument::PathChanged, this,
                    Guarded(this, &TTabsDiskWatch::FollowTabs));
        } else {
            disconnect(frame, &TDocumentFrame::TabCaptionChanged, this, nullptr);
            connect(frame, &TDocumentFrame::TabCaptionChanged, this,
                    Guarded(this, &TTabsDiskWatch::FollowTabs));
        }
        paths << frame->FileName();
    }
    FWatcher->SetPaths(paths);
}

void TTabsDiskWatch::FileChanged(const QString& path) {
    for (int i = 0; i < FTabs.count(); ++i)
        if (TDocumentFrame* frame = FTabs.Frame(i); frame->FileName() == path)
            frame->CheckDiskFile();
}
