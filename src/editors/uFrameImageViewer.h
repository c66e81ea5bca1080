#pragma once

#include "editors/uDocumentFrame.h"

#include <QImage>

class QLabel;
class QScrollArea;
class QToolBar;
class QToolButton;
class TEditorHost;
class TFileChangedBar;

/// Shows an image at its natural size with its pixel size, and builds an img element
/// for it on request.
class TframeImageViewer : public TDocumentFrame {
    Q_OBJECT
public:
    explicit TframeImageViewer(TEditorHost& host, QWidget* parent = nullptr);

    [[nodiscard]] TDocumentKind Kind() const override { return TDocumentKind::Image; }

    /// Same as LoadImage.
    void OpenFile(const QString& fileName) override;
    /// Shows the image and its size ("640x480"). Throws EFileError when it cannot be read,
    /// leaving the frame as it was.
    void LoadImage(const QString& fileName);
    /// Shows the image again when another program changed it; says so when it was removed.
    void CheckDiskFile() override;
    /// Puts the image on the clipboard.
    void CopyImage() override;
    /// Puts the img element for the image on the clipboard and says so.
    void btnGetCodeClick();

    [[nodiscard]] int ImageWidth() const { return FImage.width(); }
    [[nodiscard]] int ImageHeight() const { return FImage.height(); }

    QToolBar* tbImage;
    QToolButton* btnGetCode;
    QScrollArea* ScrollBox1;
    QLabel* imgViewer;
    QLabel* stDimensions;

private:
    TEditorHost& FHost;
    TFileChangedBar* FChangedBar = nullptr;
    QImage FImage;
};
