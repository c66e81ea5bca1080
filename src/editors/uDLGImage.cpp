/*
 * A dialog that builds an image tag from one of two tabs. On "Simple" the reference is typed or
 * browsed and its size is read from the file; on "From Project" an image is picked from the loaded
 * project's files and a reference relative to DocumentFileName is computed. ImageTag reads
 * whichever tab is current and passes its reference, width, height and alternative text to
 * BuildImageTag. ImagePaths runs parallel to the combo box, so entry i names the file
 * ImagePaths[i], and cboProjectImagesDropDown refills the two together. Unreadable images raise
 * EFileError from ImageSize and ShowPreview.
 */
#include "editors/uDLGImage.h"

#include "editors/core/uImageCode.h"
#include "editors/uDropDownComboBox.h"
#include "platform/uErrorBoundary.h"
#include "platform/uPlatform.h"
#include "project/core/uProjectSession.h"
#include "storage/uFileIO.h"

#include <QDialogButtonBox>
#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <climits>

namespace {

// The preview label's width. A wider image is scaled down to it; a narrower one is shown at its
// own size.
constexpr int kPreviewWidth = 184;
// Compared with UpperExtension's result, so matching ignores case: "photo.Jpg" gives ".JPG", which
// matches.
const QStringList ProjectImageExtensions = {
    QStringLiteral(".PNG"), QStringLiteral(".JPG"), QStringLiteral(".JPEG"), QStringLiteral(".BMP"),
    QStringLiteral(".WMF"), QStringLiteral(".JP2"), QStringLiteral(".GIF")};

// The part after the last folder separator; a typed reference may use either kind.
QString FileNamePart(const QString& path) {
    // lastIndexOf gives -1 when a separator is missing, so with neither present mid(0) returns the
    // whole path. For "a\b/c.png" the larger index is 3, which gives "c.png".
    const qsizetype slash = std::max(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\')));
    return path.mid(slash + 1);
}

// The extension with its dot, upper-cased ("" when the name has none).
QString UpperExtension(const QString& path) {
    const QString name = FileNamePart(path);
    // Only a dot in the file-name part counts, so "dir.x/name" has no extension, and "pic.tar.gz"
    // gives ".GZ".
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? QString() : name.mid(dot).toUpper();
}

// The pixel size of an image file; one that cannot be read throws.
QSize ImageSize(const QString& fileName) {
    QImageReader reader(fileName);
    // The reader gives an invalid size when the format cannot report one without decoding; only
    // then is the whole image decoded.
    QSize size = reader.size();
    if (!size.isValid()) {
        const QImage image = reader.read();
        if (image.isNull())
            throw EFileError(fileName.toStdString() + ": " + reader.errorString().toStdString());
        size = image.size();
    }
    return size;
}

QSpinBox* NewSizeField(const char* name) {
    auto* field = new QSpinBox;
    field->setObjectName(QString::fromLatin1(name));
    // The full int range, so any size that is read is stored without clamping. The field starts at
    // 0, which lies inside that range.
    field->setRange(INT_MIN, INT_MAX);
    return field;
}

QLineEdit* NewTextField(const char* name, const QString& hint = {}) {
    auto* field = new QLineEdit;
    field->setObjectName(QString::fromLatin1(name));
    field->setPlaceholderText(hint);
    return field;
}

QLabel* NewRowLabel(const QString& text) {
    auto* label = new QLabel(text);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    label->setFrameShape(QFrame::Box);
    return label;
}

} // namespace

TfrmDLGImage::TfrmDLGImage(const TProjectSession& session, QWidget* parent)
    : QDialog(parent), FSession(session) {
    setObjectName(QStringLiteral("frmDLGImage"));
    setWindowTitle(QStringLiteral("Create Image Tag"));

    imgPreview = new QLabel;
    imgPreview->setObjectName(QStringLiteral("imgPreview"));
    imgPreview->setFixedWidth(kPreviewWidth);
    imgPreview->setAlignment(Qt::AlignCenter);

    pcType = new QTabWidget;
    pcType->setObjectName(QStringLiteral("pcType"));

    tsSimple = new QWidget;
    tsSimple->setObjectName(QStringLiteral("tsSimple"));
    feImage =
        NewTextField("feImage", QStringLiteral("You can either type the image reference here or select a "
                                               "file from HDD"));
    // The filter catches feImage losing focus, which fills in the alternative text (see
    // eventFilter).
    feImage->installEventFilter(this);
    feImageButton = new QToolButton;
    feImageButton->setObjectName(QStringLiteral("feImageButton"));
    feImageButton->setText(QStringLiteral("..."));
    auto* imageRow = new QHBoxLayout;
    imageRow->addWidget(feImage, 1);
    imageRow->addWidget(feImageButton);
    seWidth = NewSizeField("seWidth");
    seHeight = NewSizeField("seHeight");
    txtAlt = NewTextField("txtAlt");
    BitBtn1 = new QPushButton(QStringLiteral("Read Dimensions"));
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    // Not auto-default, so pressing Enter in a field does not trigger this button in place of OK.
    BitBtn1->setAutoDefault(false);
    auto* simpleLayout = new QFormLayout(tsSimple);
    simpleLayout->addRow(NewRowLabel(QStringLiteral("Image Reference : ")), imageRow);
    simpleLayout->addRow(NewRowLabel(QStringLiteral("Width : ")), seWidth);
    simpleLayout->addRow(NewRowLabel(QStringLiteral("Height : ")), seHeight);
    simpleLayout->addRow(NewRowLabel(QStringLiteral("Alternative Text : ")), txtAlt);
    simpleLayout->addRow(BitBtn1);

    tsProject = new QWidget;
    tsProject->setObjectName(QStringLiteral("tsProject"));
    cboProjectImages = new TDropDownComboBox;
    cboProjectImages->setObjectName(QStringLiteral("cboProjectImages"));
    txtRelative =
        NewTextField("txtRelative", QStringLiteral("Select a file from the list above and the relative "
                                                   "link will be calculated here"));
    seWidthP = NewSizeField("seWidthP");
    seHeightP = NewSizeField("seHeightP");
    txtAltP = NewTextField("txtAltP");
    auto* projectLayout = new QFormLayout(tsProject);
    projectLayout->addRow(NewRowLabel(QStringLiteral("Image Reference : ")), cboProjectImages);
    projectLayout->addRow(NewRowLabel(QStringLiteral("Relative Reference : ")), txtRelative);
    projectLayout->addRow(NewRowLabel(QStringLiteral("Width : ")), seWidthP);
    projectLayout->addRow(NewRowLabel(QStringLiteral("Height : ")), seHeightP);
    projectLayout->addRow(NewRowLabel(QStringLiteral("Alternative Text : ")), txtAltP);

    pcType->addTab(tsSimple, QStringLiteral("Simple"));
    pcType->addTab(tsProject, QStringLiteral("From Project"));
    // The project tab is the one shown first.
    pcType->setCurrentWidget(tsProject);

    ButtonBox = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    ButtonBox->setObjectName(QStringLiteral("ButtonBox"));
    connect(ButtonBox, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(ButtonBox, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* body = new QHBoxLayout;
    body->addWidget(imgPreview);
    body->addWidget(pcType, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(body, 1);
    layout->addWidget(ButtonBox);
    // The dialog takes its layout's size and follows it as the preview changes height; the user
    // cannot resize it.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    connect(BitBtn1, &QPushButton::clicked, this, Guarded(this, &TfrmDLGImage::BitBtn1Click));
    connect(feImageButton, &QToolButton::clicked, this, Guarded(this, &TfrmDLGImage::feImageBrowse));
    connect(cboProjectImages, &TDropDownComboBox::DropDown, this,
            Guarded(this, &TfrmDLGImage::cboProjectImagesDropDown));
    // activated also fires when the same entry is chosen again, which does not change the index,
    // so both signals are needed to read every choice.
    connect(cboProjectImages, &QComboBox::activated, this, Guarded([this](int) { cboProjectImagesClick(); }));
    connect(cboProjectImages, &QComboBox::currentIndexChanged, this,
            Guarded([this](int) { cboProjectImagesClick(); }));
}

std::string TfrmDLGImage::ImageTag() const {
    // The tab that is current decides which set of fields builds the tag.
    if (pcType->currentWidget() == tsSimple)
        return BuildImageTag(feImage->text().toStdString(), seWidth->value(), seHeight->value(),
                             txtAlt->text().toStdString());
    return BuildImageTag(txtRelative->text().toStdString(), seWidthP->value(), seHeightP->value(),
                         txtAltP->text().toStdString());
}

QString TfrmDLGImage::ResolvedReference(const QString& reference) const {
    // Measured from the document's folder, as the element's reference will be; the
    // process's current folder is never changed for it.
    if (reference.isEmpty() || QFileInfo(reference).isAbsolute() || DocumentFileName.isEmpty())
        return reference;
    // For example, a document "/site/pages/a.html" and a reference "img/x.png" give
    // "/site/pages/img/x.png".
    return QDir(QFileInfo(DocumentFileName).absolutePath()).filePath(reference);
}

void TfrmDLGImage::BitBtn1Click() {
    // The size is read through the resolved path, but the field keeps the text as typed.
    const QString path = ResolvedReference(feImage->text());
    if (!QFileInfo(path).isFile()) {
        Platform().ShowMessage(QStringLiteral("Unable to find dimensions!") + "\n\r" +
                               "Filename not found, this could be due to relative linking");
        return;
    }
    // An unreadable image throws here, before either field is changed.
    const QSize size = ImageSize(path);
    seWidth->setValue(size.width());
    seHeight->setValue(size.height());
}

void TfrmDLGImage::feImageBrowse() {
    TFileDialogOptions options;
    options.Caption = QStringLiteral("Open Image");
    options.Filter = QStringLiteral("Image Files (*.jpeg *.jpe *.gif *.bmp *.png)");
    options.FileName = feImage->text();
    const QString fileName = Platform().OpenFileName(options);
    // An empty result leaves the field as it is.
    if (!fileName.isEmpty())
        feImageAcceptFileName(fileName);
}

void TfrmDLGImage::feImageAcceptFileName(const QString& fileName) {
    if (QFileInfo(fileName).isFile()) {
        try {
            // The preview comes first, so a file it cannot read leaves the size fields unchanged.
            // The text is set in every case.
            ShowPreview(fileName);
            const QSize size = ImageSize(fileName);
            seWidth->setValue(size.width());
            seHeight->setValue(size.height());
        } catch (const std::exception&) {
            // A picked file that is no readable image is still a reference the user may want.
        }
    }
    feImage->setText(fileName);
}

void TfrmDLGImage::feImageExit() {
    // Filled only while the alternative text is empty, so text the user typed is kept.
    // "img/logo.png" gives "logo.png".
    if (!feImage->text().isEmpty() && txtAlt->text().isEmpty())
        txtAlt->setText(FileNamePart(feImage->text()));
}

void TfrmDLGImage::cboProjectImagesDropDown() {
    // Without a project, the list and ImagePaths keep their old entries.
    if (FSession.ProjectFile().empty()) {
        Platform().ShowMessage(QStringLiteral("No project loaded!"));
        return;
    }
    // Clearing and adding would change the current index, and each change would read an image; the
    // blocker keeps that from happening before the user has chosen.
    const QSignalBlocker quiet(cboProjectImages);
    cboProjectImages->clear();
    ImagePaths.clear();
    for (const std::string& entry : FSession.Files().FilePaths()) {
        const QString path = QString::fromStdString(entry);
        if (ProjectImageExtensions.contains(UpperExtension(path))) {
            cboProjectImages->addItem(FileNamePart(path));
            ImagePaths << path;
        }
    }
    cboProjectImages->setCurrentIndex(-1); // choosing any entry, the first too, reads it
}

void TfrmDLGImage::cboProjectImagesClick() {
    const int index = cboProjectImages->currentIndex();
    // Guards index -1, the index after a refill, and any index past ImagePaths.
    if (index < 0 || index >= ImagePaths.size())
        return;
    const QString path = ImagePaths[index];
    // A listed file that no longer exists is passed over without a message.
    if (!QFileInfo(path).isFile())
        return;
    // An unreadable image throws here, before any field is filled.
    const QSize size = ImageSize(path);
    seWidthP->setValue(size.width());
    seHeightP->setValue(size.height());
    txtAltP->setText(FileNamePart(path));
    txtRelative->setText(
        QString::fromStdString(RelativeImageReference(path.toStdString(), DocumentFileName.toStdString())));
    ShowPreview(path);
}

bool TfrmDLGImage::eventFilter(QObject* watched, QEvent* event) {
    if (watched == feImage && event->type() == QEvent::FocusOut)
        Guarded(this, &TfrmDLGImage::feImageExit)();
    // The base result is returned, so the focus change still reaches feImage.
    return QDialog::eventFilter(watched, event);
}

// Decodes the whole image. An unreadable one throws and leaves the previous preview in place.
void TfrmDLGImage::ShowPreview(const QString& fileName) {
    QImageReader reader(fileName);
    const QImage image = reader.read();
    if (image.isNull())
        throw EFileError(fileName.toStdString() + ": " + reader.errorString().toStdString());
    QPixmap picture = QPixmap::fromImage(image);
    if (picture.width() > kPreviewWidth)
        picture = picture.scaledToWidth(kPreviewWidth, Qt::SmoothTransformation);
    imgPreview->setPixmap(picture);
}
