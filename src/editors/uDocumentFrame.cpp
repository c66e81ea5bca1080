/*
 * Builds a tab caption from the file name, or "Untitled", with a star while modified, and emits
 * it.
 */
#include "editors/uDocumentFrame.h"

#include <QFileInfo>

QString TDocumentFrame::TabCaption() const {
    QString caption = FFileName.isEmpty() ? QStringLiteral("Untitled") : QFileInfo(FFileName).fileName();
    if (IsModified())
        caption += QLatin1Char('*');
    return caption;
}

void TDocumentFrame::UpdateTabCaption() {
    emit TabCaptionChanged(TabCaption());
}
