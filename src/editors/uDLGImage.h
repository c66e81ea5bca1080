#pragma once

#include <QDialog>
#include <QStringList>
#include <string>

class QDialogButtonBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QTabWidget;
class QToolButton;
class TDropDownComboBox;
class TProjectSession;

/// "Create Image Tag": picks an image, either any file or one of the open project's, reads
/// its size and, for a project image, its reference relative to the edited document.
class TfrmDLGImage : public QDialog {
    Q_OBJECT
public:
    explicit TfrmDLGImage(const TProjectSession& session, QWidget* parent = nullptr);

    /// The document the element is for; set before the dialog is shown.
    QString DocumentFileName;
    /// The full paths behind the entries of cboProjectImages, in the same order.
    QStringList ImagePaths;

    /// The img element from the fields of the active page.
    [[nodiscard]] std::string ImageTag() const;

    /// "Read Dimensions": the size of the image named in feImage. A relative name is taken
    /// from the document's folder.
    void BitBtn1Click();
    /// The browse button of feImage: the open dialog, then feImageAcceptFileName.
    void feImageBrowse();
    /// A picked file is previewed and its size read; an image that cannot be read is ignored.
    void feImageAcceptFileName(const QString& fileName);
    /// Fills an empty alternative text with the file name of the reference.
    void feImageExit();
    /// Rebuilds the project image list from the open project's files.
    void cboProjectImagesDropDown();
    /// Reads the chosen project image's size, alternative text and relative reference.
    void cboProjectImagesClick();

    QLabel* imgPreview;
    QTabWidget* pcType;
    QWidget* tsSimple;
    QWidget* tsProject;
    QLineEdit* feImage;
    QToolButton* feImageButton;
    QSpinBox* seWidth;
    QSpinBox* seHeight;
    QLineEdit* txtAlt;
    QPushButton* BitBtn1;
    TDropDownComboBox* cboProjectImages;
    QLineEdit* txtRelative;
    QSpinBox* seWidthP;
    QSpinBox* seHeightP;
    QLineEdit* txtAltP;
    QDialogButtonBox* ButtonBox;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void ShowPreview(const QString& fileName);
    [[nodiscard]] QString ResolvedReference(const QString& reference) const;

    const TProjectSession& FSession;
};
