/*
 * Shows help pages as HTML in a text browser that follows no link itself. Clicks are emitted again
 * as LinkClicked with the target text. Every image a page asks for is loaded through loadResource
 * and HTMLGetImageX from the Help folder under the program folder.
 */
#include "workbench/uHelpViewer.h"

#include "platform/uErrorBoundary.h"
#include "platform/uPlatform.h"

#include <QFile>
#include <QFileInfo>
#include <QImageReader>

THelpViewer::THelpViewer(const QString& programDir, QWidget* parent)
    : QTextBrowser(parent), FProgramDir(programDir) {
    setObjectName(QStringLiteral("htmWelcome"));
    // Both are off, so anchorClicked is the only effect of a click and the window decides what a
    // link does.
    setOpenLinks(false);
    setOpenExternalLinks(false);
    QFont font = this->font();
    font.setPointSize(12);
    setFont(font);
    connect(this, &QTextBrowser::anchorClicked, this,
            Guarded([this](const QUrl& link) { emit LinkClicked(link.toString()); }));
}

void THelpViewer::ShowHelpPage(const QString& path) {
    const QFileInfo info(path);
    // Checked before opening, so a missing file gets its own message; a folder path also fails
    // here.
    if (!info.isFile()) {
        Platform().ShowMessage("Missing " + path + "\n\r" + "For Loading into HTML Viewer");
        return;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        Platform().ShowMessage("Unable to open HTML File\n\r" + info.fileName());
        return;
    }
    const QByteArray bytes = file.readAll();
    // A read error after a successful open is reported like a failed open, and the page stays as
    // it was.
    if (file.error() != QFileDevice::NoError) {
        Platform().ShowMessage("Unable to open HTML File\n\r" + info.fileName());
        return;
    }
    setHtml(QString::fromUtf8(bytes));
}

QImage THelpViewer::HTMLGetImageX(const QString& address) const {
    // The address is appended as written, so "img/a.png" in a page is read from ProgramDir +
    // "Help/img/a.png".
    const QString path = FProgramDir + QStringLiteral("Help/") + address;
    if (!QFileInfo(path).isFile())
        return {};
    QImageReader reader(path);
    return reader.read(); // a null image when the picture cannot be loaded
}

QVariant THelpViewer::loadResource(int type, const QUrl& name) {
    // Other resources keep the default lookup; only images are redirected.
    if (type != QTextDocument::ImageResource)
        return QTextBrowser::loadResource(type, name);
    const QImage image = HTMLGetImageX(name.toString());
    if (image.isNull()) {
        // A transparent pixel rather than nothing: the viewer would draw a placeholder.
        QImage none(1, 1, QImage::Format_ARGB32);
        none.fill(Qt::transparent);
        return none;
    }
    return image;
}
