/*
 * Shows an image file in a scroll box under a tool bar with a Get Code button, with its pixel size
 * in a label below. OpenFile and CheckDiskFile both go through LoadImage, which keeps the decoded
 * image in FImage and only then records the file name, refreshes the tab caption and shows the
 * picture. CheckDiskFile reloads the image from disk, or, when the file is gone, shows a
 * file-changed bar above the tool bar. The kept image feeds CopyImage and Get Code, which builds
 * an img element using the host session's settings.
 */
#include "editors/uFrameImageViewer.h"

#include "editors/core/uImageCode.h"
#include "editors/uEditorHost.h"
#include "editors/uFileChangedBar.h"
#include "platform/uErrorBoundary.h"
#include "platform/uPlatform.h"
#include "storage/uFileIO.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QFileInfo>
#include <QImageReader>
#include <QLabel>
#include <QPixmap>
#include <QScrollArea>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

constexpr int kButtonSize = 32;
const QColor kFrameGrey(128, 128, 128);
const QColor kScrollBoxSilver(192, 192, 192);

} // namespace

TframeImageViewer::TframeImageViewer(TEditorHost& host, QWidget* parent)
    : TDocumentFrame(parent), FHost(host) {
    setObjectName(QStringLiteral("frameImageViewer"));
    setAutoFillBackground(true);
    QPalette grey = palette();
    grey.setColor(QPalette::Window, kFrameGrey);
    setPalette(grey);

    tbImage = new QToolBar(this);
    tbImage->setObjectName(QStringLiteral("tbImage"));
    tbImage->setIconSize(QSize(kButtonSize, kButtonSize));
    tbImage->setAutoFillBackground(true);
    // The frame's grey palette would otherwise pass down to the tool bar, so it gets the
    // application's usual palette for a tool bar.
    tbImage->setPalette(QApplication::palette(tbImage));
    QAction* getCode =
        tbImage->addAction(QIcon::fromTheme(QStringLiteral("code-context")), QStringLiteral("Get Code"));
    connect(getCode, &QAction::triggered, this, Guarded(this, &TframeImageViewer::btnGetCodeClick));
    getCode->setToolTip(QStringLiteral("Copy an img element for this image to the clipboard"));
    // The button the tool bar made for the action, looked up so that it can be named like the
    // other widgets.
    btnGetCode = qobject_cast<QToolButton*>(tbImage->widgetForAction(getCode));
    btnGetCode->setObjectName(QStringLiteral("btnGetCode"));

    // Made without a parent; setWidget makes the scroll area its parent.
    imgViewer = new QLabel;
    imgViewer->setObjectName(QStringLiteral("imgViewer"));
    ScrollBox1 = new QScrollArea(this);
    ScrollBox1->setObjectName(QStringLiteral("ScrollBox1"));
    ScrollBox1->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    ScrollBox1->setWidget(imgViewer);
    QPalette silver = ScrollBox1->palette();
    silver.setColor(QPalette::Window, kScrollBoxSilver);
    ScrollBox1->setPalette(silver);
    // Paints the silver behind the label, so it shows around an image smaller than the view.
    ScrollBox1->setBackgroundRole(QPalette::Window);

    stDimensions = new QLabel(this);
    stDimensions->setObjectName(QStringLiteral("stDimensions"));
    stDimensions->setAlignment(Qt::AlignCenter);
    stDimensions->setFrameStyle(QFrame::Box | QFrame::Plain);
    stDimensions->setAutoFillBackground(true);
    QPalette plain = QApplication::palette(stDimensions);
    plain.setColor(QPalette::Window, QApplication::palette().color(QPalette::Button));
    stDimensions->setPalette(plain);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(tbImage);
    layout->addWidget(ScrollBox1, 1);
    layout->addWidget(stDimensions);
}

void TframeImageViewer::OpenFile(const QString& fileName) {
    LoadImage(fileName);
}

void TframeImageViewer::LoadImage(const QString& fileName) {
    QImageReader reader(fileName);
    QImage image = reader.read();
    // The throw comes before any assignment, so on failure the previous image, file name and view
    // stay as they were; the message reads "<path>: <reader error>".
    if (image.isNull())
        throw EFileError(fileName.toStdString() + ": " + reader.errorString().toStdString());
    FImage = std::move(image);
    SetFileName(fileName);
    imgViewer->setPixmap(QPixmap::fromImage(FImage));
    // The scroll area does not resize its widget, so the label takes the image's size and the
    // scroll bars span the whole image.
    imgViewer->resize(FImage.size());
    UpdateTabCaption();
    // A 640 by 480 image shows "640x480".
    stDimensions->setText(QStringLiteral("%1x%2").arg(FImage.width()).arg(FImage.height()));
}

void TframeImageViewer::CheckDiskFile() {
    if (FileName().isEmpty())
        return;
    if (!QFileInfo(FileName()).isFile()) {
        // The bar is made on the first deletion only, put at index 0 above the tool bar, and
        // reused after that.
        if (!FChangedBar) {
            FChangedBar = new TFileChangedBar(this);
            static_cast<QVBoxLayout*>(layout())->insertWidget(0, FChangedBar);
            connect(FChangedBar, &TFileChangedBar::KeepMineClicked, FChangedBar, &QWidget::hide);
        }
        FChangedBar->ShowMessage(QString::fromLatin1(FileChangedTexts::ImageDeleted), false);
        return;
    }
    // A failed reload leaves the last image shown and the bar as it was.
    try {
        LoadImage(FileName());
    } catch (const EFileError&) {
        return; // half written, say: the next change shows it
    }
    // The file is readable again, so any earlier deletion notice is taken away.
    if (FChangedBar)
        FChangedBar->hide();
}

void TframeImageViewer::CopyImage() {
    // Nothing is copied until an image has been loaded.
    if (!FImage.isNull())
        QApplication::clipboard()->setImage(FImage);
}

void TframeImageViewer::btnGetCodeClick() {
    const std::string fileName = FileName().toStdString();
    const std::string source = ImageCodeSource(fileName, FHost.Session().Settings());
    const QString element = QString::fromStdString(
        BuildImageTag(source, ImageWidth(), ImageHeight(), QFileInfo(FileName()).fileName().toStdString()));
    QApplication::clipboard()->setText(element);
    Platform().ShowMessage(element + QStringLiteral("\n\r") + QStringLiteral("Sent to clipboard"));
}
