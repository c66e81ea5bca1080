#include "editors/uDiskSync.h"

#include "editors/core/uTextDocument.h"
#include "editors/uFileChangedBar.h"
#include "platform/uAsk.h"
#include "platform/uErrorBoundary.h"
#include "platform/uPlatform.h"
#include "storage/uFileIO.h"

#include <QBoxLayout>
#include <QWidget>

TDiskSync::TDiskSync(QWidget& frame, const TTextDocument& document, std::function<void()> reload)
    : QObject(&frame), FFrame(frame), FDocument(document), FReload(std::move(reload)) {}

void TDiskSync::Read(const std::string& bytes) {
    FKnown = FSeen = TDiskStamp::OfBytes(bytes);
    SetMissing(false);
    HideBar();
}

void TDiskSync::Check(const QString& path) {
    FPath = path;
    TDiskStamp current;
    try {
        current = TDiskStamp::OfFile(path.toStdString());
    } catch (const EFileError&) {
        return; // not readable for the moment (being written, say): the next change tells again
    }
    if (current == FSeen)
        return;
    FSeen = current;
    if (current == FKnown) { // back as it was, or our own save
        SetMissing(false);
        HideBar();
    } else if (!current.Exists) {
        SetMissing(true);
        ShowBar(QString::fromLatin1(FileChangedTexts::DocumentDeleted), false);
    } else if (!FDocument.IsModified()) {
        FReload();
    } else {
        ShowBar(QString::fromLatin1(FileChangedTexts::DocumentChanged), true);
    }
}

bool TDiskSync::ConfirmOverwrite(const QString& path) {
    const TDiskStamp current = TDiskStamp::OfFile(path.toStdString());
    if (!current.Exists || current == FKnown)
        return true;
    if (AskQuestion(OverwriteQuestion(path)) == mrYes)
        return true;
    FPath = path;
    FSeen = current;
    ShowBar(QString::fromLatin1(FileChangedTexts::DocumentChanged), true);
    return false;
}

QString TDiskSync::OverwriteQuestion(const QString& path) {
    return path + QStringLiteral("\n\rwas changed on disk by another program since this tab last read or "
                                 "saved it.\n\rOverwrite it with the text of this tab?");
}

void TDiskSync::SetMissing(bool missing) {
    if (FMissing == missing)
        return;
    FMissing = missing;
    emit MissingChanged();
}

void TDiskSync::ShowBar(const QString& message, bool canReload) {
    if (!FBar) {
        FBar = new TFileChangedBar(&FFrame);
        if (auto* layout = qobject_cast<QBoxLayout*>(FFrame.layout()))
            layout->insertWidget(0, FBar);
        connect(FBar, &TFileChangedBar::ReloadClicked, this, Guarded([this] { FReload(); }));
        connect(FBar, &TFileChangedBar::KeepMineClicked, this, Guarded(this, &TDiskSync::KeepMineClicked));
    }
    FBar->ShowMessage(message, canReload);
}

void TDiskSync::HideBar() {
    if (FBar)
        FBar->hide();
}

void TDiskSync::KeepMineClicked() {
    // The file as it now is counts as seen: the next save overwrites it without asking. A file
    // that is gone stays missing, so the text stays modified until it is saved.
    if (FSeen.Exists)
        FKnown = FSeen;
    HideBar();
}
