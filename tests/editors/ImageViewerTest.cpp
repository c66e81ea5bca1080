/*
 * Tests the image viewer frame. Loading a picture sets the file name, the "WxH" size label, the
 * viewer size and the tab caption; an unreadable or missing file throws EFileError and leaves the
 * frame empty. Get Code puts the image element on the clipboard and reports it in a message, with
 * src following the open project. Copy Image puts the picture itself on the clipboard. One test
 * uses the real Qt platform to inspect the message box actually shown.
 */
#include "FakeEditorHost.h"
#include "QtPrinters.h"
#include "editors/uFrameImageViewer.h"
#include "platform/uQtPlatform.h"
#include "platform/uScriptedPlatform.h"
#include "storage/uFileIO.h"
#include "support/TestFiles.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QMessageBox>
#include <QTimer>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

class ImageViewerTest : public ::testing::Test {
protected:
    TTestDir Dir;
    TFakeEditorHost Host;
    TScriptedPlatform Scripted;
    TScopedPlatform Scope{Scripted};
    TframeImageViewer Frame{Host};

    // A 64 x 48 picture with a marked top-left pixel.
    QString WritePng(const std::string& name) {
        // The red top-left pixel lets the copy test check the picture's content, not only its
        // size.
        QImage image(64, 48, QImage::Format_RGB32);
        image.fill(Qt::white);
        image.setPixel(0, 0, qRgb(255, 0, 0));
        const QString path = QString::fromStdString(Dir.Path(name));
        QDir().mkpath(QFileInfo(path).path());
        EXPECT_TRUE(image.save(path, "PNG"));
        return path;
    }
};

} // namespace

TEST_F(ImageViewerTest, ShowsTheImageWithItsSize) {
    const QString path = WritePng("logo.png");
    Frame.LoadImage(path);
    EXPECT_EQ(Frame.FileName(), path);
    EXPECT_EQ(Frame.ImageWidth(), 64);
    EXPECT_EQ(Frame.ImageHeight(), 48);
    EXPECT_EQ(Frame.stDimensions->text(), "64x48");
    EXPECT_EQ(Frame.imgViewer->size(), QSize(64, 48));
    EXPECT_EQ(Frame.TabCaption(), "logo.png");
    EXPECT_FALSE(Frame.IsModified());
}

// With no project the src is just the file name. The message joins the element and "Sent to
// clipboard" with "\n\r".
TEST_F(ImageViewerTest, CodeWithoutAProjectUsesTheFileName) {
    Frame.LoadImage(WritePng("logo.png"));
    Frame.btnGetCode->click();
    const QString element = R"(<img src="logo.png" width="64" height="48" alt="logo.png">)";
    EXPECT_EQ(QApplication::clipboard()->text(), element);
    EXPECT_EQ(Scripted.Messages(), QStringList({element + "\n\r" + "Sent to clipboard"}));
}

// Through the program's own message boxes: the element is shown as written, not rendered.
TEST(ImageViewerMessageTest, GetCodeShowsTheElementAsText) {
    // The real platform is used, so an actual QMessageBox appears instead of a recorded message.
    TQtPlatform qtPlatform;
    TScopedPlatform scope(qtPlatform);
    TTestDir dir;
    TFakeEditorHost host;
    TframeImageViewer frame(host);
    QImage image(4, 3, QImage::Format_RGB32);
    image.fill(Qt::white);
    const QString path = QString::fromStdString(dir.Path("logo.png"));
    ASSERT_TRUE(image.save(path, "PNG"));
    frame.LoadImage(path);

    QString shown;
    Qt::TextFormat format = Qt::AutoText;
    // The box is modal and blocks click(). A 10 ms timer finds it, reads the label's text and
    // format, and accepts the box to end its loop.
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (auto* box = qobject_cast<QMessageBox*>(widget); box && box->isVisible()) {
                poll.stop();
                const auto* label = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
                shown = label ? label->text() : QString();
                format = label ? label->textFormat() : Qt::AutoText;
                box->accept();
            }
    });
    poll.start(10);
    frame.btnGetCode->click();
    EXPECT_EQ(shown, R"(<img src="logo.png" width="4" height="3" alt="logo.png">)"
                     "\n\rSent to clipboard");
    // Plain text format means the tags are shown literally rather than rendered as HTML.
    EXPECT_EQ(format, Qt::PlainText);
}

TEST_F(ImageViewerTest, CodeWithAProjectIsRelativeToTheSourceRoot) {
    // Without a SourceRoot key the project's folder, Dir, is the root, so the src keeps img/.
    Host.Project.Load(Dir.Write("site.Quorvel", "[Header]\r\nName=Site\r\n"));
    Frame.LoadImage(WritePng("img/logo.png"));
    Frame.btnGetCodeClick();
    EXPECT_EQ(QApplication::clipboard()->text(),
              R"(<img src="img/logo.png" width="64" height="48" alt="logo.png">)");
}

TEST_F(ImageViewerTest, CopyImagePutsThePictureOnTheClipboard) {
    Frame.LoadImage(WritePng("logo.png"));
    Frame.CopyImage();
    const QImage copied = QApplication::clipboard()->image();
    EXPECT_EQ(copied.size(), QSize(64, 48));
    // The marked pixel comes through the clipboard at the same position.
    EXPECT_EQ(copied.pixel(0, 0), qRgb(255, 0, 0));
}

TEST_F(ImageViewerTest, UnreadableImageThrowsAndLeavesTheFrameEmpty) {
    const std::string broken = Dir.Write("broken.png", "not a picture");
    // A non-image file and a missing file both throw EFileError, through LoadImage and through
    // OpenFile.
    EXPECT_THROW(Frame.LoadImage(QString::fromStdString(broken)), EFileError);
    EXPECT_THROW(Frame.OpenFile(QString::fromStdString(Dir.Path("gone.png"))), EFileError);
    EXPECT_TRUE(Frame.FileName().isEmpty());
    EXPECT_EQ(Frame.stDimensions->text(), "");
}
