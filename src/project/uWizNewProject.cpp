/*
 * A four-page dialog that collects a new project's file name, its details and its starting files,
 * then writes the project file and closes with accept. The pages sit in a stacked widget; Back and
 * Next move its index, and the progress bar follows. FFolder starts as the documents folder,
 * changes when the browse dialog is used, and is the folder a typed bare name is resolved against.
 * FileName gives that resolved path to ShowFolder, btnFinishClick and WriteProject. WizardPicture
 * paints the side picture with QPainter at run time.
 */
#include "project/uWizNewProject.h"

#include "platform/uErrorBoundary.h"
#include "platform/uPlatform.h"
#include "project/core/uProjectFile.h"
#include "project/core/uProjectSettings.h"
#include "project/uDialogParts.h"
#include "storage/uDateTexts.h"
#include "storage/uFileIO.h"

#include <QDateEdit>
#include <QDir>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLinearGradient>
#include <QListWidget>
#include <QLocale>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QStandardPaths>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// The side picture's size in pixels, within the dialog's fixed 640 by 420.
constexpr int kPictureWidth = 164;
constexpr int kPictureHeight = 330;

// These texts use CRLF breaks; NewPage turns each one into LF before showing it.
const QString kWelcomeText = QStringLiteral(
    "This wizard will quickly create a project to work with using Quorvel.\r\n\r\n"
    "It collects the information to get the file running quickly, other information can be filled in via "
    "the main project interface.\r\n\r\n"
    "To move from page to page use the \"Back\" and \"Next\" buttons, at the end there will be a \"Finish\" "
    "button.  You can cancel at any time using the \"Cancel\" button.\r\n\r\n"
    "To start with please enter a filename in the box below, or use the Button to use a \"Save Dialog\".");
const QString kDetailsText = QStringLiteral(
    "Now we just need to collect some project details for information's sake.  Other informational fields "
    "are available in the chief project settings dialog on the main interface.");
const QString kFilesText = QStringLiteral(
    "You can add some pre-created files here to your project.  They will be sorted on the project tree "
    "upon load of your new project.");
const QString kFinishText = QStringLiteral(
    "You have now completed the New Project Wizard.\r\n\r\nTo Continue merely press the \"Finish\" Button "
    "and "
    "your file will be created with the settings you have provided and then opened in the editor window.");
const QString kDescriptionPrompt = QStringLiteral("Enter a brief  description of your project here...");
// In these name patterns "?" stands for one character, so *.htm? matches endings such as .html.
const QString kKnownTypes = QStringLiteral(
    "All Known Types (*.htm *.html *.xhtml *.htm? *.jpg *.jpeg *.png *.gif *.css *.js *.vbs *.ico *.xml "
    "*.tip *.cfg *.config *.settings *.ini *.set *.vbscript *.asp *.php)");

// Builds a page with a heading at 1.5 times the normal size above wrapped body text, and hands its
// layout back through the reference so the caller can add widgets below.
QWidget* NewPage(const QString& heading, const QString& text, QVBoxLayout*& layout) {
    auto* page = new QWidget;
    layout = new QVBoxLayout(page);
    layout->addWidget(NewHeading(heading, page, 1.5));
    // Each CRLF becomes one LF, so a blank line in the text stays one blank line.
    auto* body = new QLabel(QString(text).replace(QStringLiteral("\r\n"), QStringLiteral("\n")), page);
    body->setWordWrap(true);
    layout->addWidget(body);
    return page;
}

QLineEdit* LineEdit(const char* name, const QString& hint, QWidget* parent) {
    QLineEdit* edit = NewHintedEdit(name, hint, parent);
    // The hint is also a tooltip, since placeholder text disappears once something is typed.
    edit->setToolTip(hint);
    return edit;
}

QPushButton* Button(const char* name, const QString& caption, QWidget* parent) {
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(QLatin1String(name));
    // With auto-default off, the button does not become the dialog's Enter button when it gets
    // focus.
    button->setAutoDefault(false);
    return button;
}

// The user's documents folder; the home folder where there is none.
QString DocumentsFolder() {
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    // A documents location that is empty or is not a folder falls back to the home folder.
    return !documents.isEmpty() && QFileInfo(documents).isDir() ? QDir::cleanPath(documents)
                                                                : QDir::homePath();
}

} // namespace

QPixmap WizardPicture(const QSize& size) {
    QPixmap picture(size);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    // A vertical gradient running from the top edge to the bottom edge fills the whole picture.
    QLinearGradient sky(0, 0, 0, size.height());
    sky.setColorAt(0, QColor(0x1d, 0x3b, 0x5a));
    sky.setColorAt(1, QColor(0x4f, 0x9d, 0x8f));
    painter.fillRect(picture.rect(), sky);
    // A stack of three pages, the top one with a few lines of "text" and a corner turned.
    const qreal w = size.width() * 0.56;
    // The sheets are 0.56 of the width and 1.3 times as tall as they are wide; at 164 pixels that
    // is about 91.8 by 119.4.
    const qreal h = w * 1.3;
    const QPointF origin(size.width() * 0.2, size.height() * 0.3);
    // Drawn from the back (i = 2) to the front (i = 0), each sheet 9 pixels right of and above the
    // one in front, so the front sheet is painted last and covers the others.
    for (int i = 2; i >= 0; --i) {
        const QRectF sheet(origin + QPointF(i * 9, -i * 9), QSizeF(w, h));
        QPainterPath path;
        path.moveTo(sheet.topLeft());
        // The top-right corner is cut 16 pixels along both edges so that it looks turned.
        path.lineTo(sheet.right() - 16, sheet.top());
        path.lineTo(sheet.right(), sheet.top() + 16);
        path.lineTo(sheet.bottomRight());
        path.lineTo(sheet.bottomLeft());
        path.closeSubpath();
        painter.setPen(QPen(QColor(0x1d, 0x3b, 0x5a), 1.5));
        painter.setBrush(i == 0 ? QColor(0xfa, 0xfa, 0xf2) : QColor(0xd8, 0xe4, 0xe0));
        painter.drawPath(path);
        if (i == 0) {
            painter.setPen(QPen(QColor(0x4f, 0x9d, 0x8f), 3, Qt::SolidLine, Qt::RoundCap));
            for (int line = 0; line < 5; ++line) {
                const qreal y = sheet.top() + 22 + line * 14;
                painter.drawLine(QPointF(sheet.left() + 10, y),
                                 QPointF(sheet.right() - (line % 2 == 0 ? 14 : 30), y));
            }
        }
    }
    // A plus in a circle: something new.
    const QPointF centre(origin.x() + w, origin.y() + h);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0xf2, 0xa5, 0x3a));
    // A circle of radius 20, crossed by two white strokes 18 pixels long.
    painter.drawEllipse(centre, 20, 20);
    painter.setPen(QPen(Qt::white, 5, Qt::SolidLine, Qt::RoundCap));
    painter.drawLine(centre - QPointF(9, 0), centre + QPointF(9, 0));
    painter.drawLine(centre - QPointF(0, 9), centre + QPointF(0, 9));
    return picture;
}

TfrmWizNewProject::TfrmWizNewProject(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("frmWizNewProject"));
    setWindowTitle(QStringLiteral("New Project Wizard"));

    imgWizImage = new QLabel(this);
    imgWizImage->setObjectName(QStringLiteral("imgWizImage"));
    imgWizImage->setPixmap(WizardPicture(QSize(kPictureWidth, kPictureHeight)));
    auto* pnlWizImage = new QWidget(this);
    pnlWizImage->setObjectName(QStringLiteral("pnlWizImage"));
    auto* imageLayout = new QVBoxLayout(pnlWizImage);
    imageLayout->setContentsMargins(0, 0, 0, 0);
    imageLayout->addWidget(imgWizImage);
    imageLayout->addStretch(1);

    nbWizard = new QStackedWidget(this);
    nbWizard->setObjectName(QStringLiteral("nbWizard"));
    // FFolder is set before the intro page is built, and ShowFolder runs right after, because
    // ShowFolder reads FFolder and the lblFolder label that page creates.
    FFolder = DocumentsFolder();
    nbWizard->addWidget(CreateIntroPage());
    ShowFolder();
    nbWizard->addWidget(CreateDetailsPage());
    nbWizard->addWidget(CreateFilesPage());
    nbWizard->addWidget(CreateFinishPage());

    BitBtn1 = Button("BitBtn1", QStringLiteral("Cancel"), this);
    pbar = new QProgressBar(this);
    pbar->setObjectName(QStringLiteral("pbar"));
    pbar->setTextVisible(false);
    // The bar counts steps from 0 to the last page index: with four pages it runs from 0 to 3.
    pbar->setRange(0, nbWizard->count() - 1);
    pbar->setValue(0);
    btnBack = Button("btnBack", QStringLiteral("Back"), this);
    BitBtn3 = Button("BitBtn3", QStringLiteral("Next"), this);
    // Cancel rejects at once; nothing is written before Finish.
    connect(BitBtn1, &QPushButton::clicked, this, &QDialog::reject);
    connect(btnBack, &QPushButton::clicked, this, Guarded(this, &TfrmWizNewProject::btnBackClick));
    connect(BitBtn3, &QPushButton::clicked, this, Guarded(this, &TfrmWizNewProject::BitBtn3Click));

    auto* body = new QHBoxLayout;
    body->addWidget(pnlWizImage);
    body->addWidget(nbWizard, 1);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(BitBtn1);
    bottom->addWidget(pbar, 1);
    bottom->addWidget(btnBack);
    bottom->addWidget(BitBtn3);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(body, 1);
    layout->addLayout(bottom);
    setFixedSize(640, 420);
}

QWidget* TfrmWizNewProject::CreateIntroPage() {
    QVBoxLayout* layout = nullptr;
    QWidget* page = NewPage(QStringLiteral("Welcome"), kWelcomeText, layout);
    page->setObjectName(QStringLiteral("pgIntro"));
    feFilename = LineEdit(
        "feFilename",
        QStringLiteral("Enter project filename here, or use button to the right to select filename..."),
        page);
    feFilenameButton = new QToolButton(page);
    feFilenameButton->setObjectName(QStringLiteral("feFilenameButton"));
    feFilenameButton->setText(QStringLiteral("..."));
    feFilenameButton->setToolTip(QStringLiteral("Use to select filename"));
    connect(feFilenameButton, &QToolButton::clicked, this, Guarded(this, &TfrmWizNewProject::BrowseFileName));
    lblFolder = new QLabel(page);
    lblFolder->setObjectName(QStringLiteral("lblFolder"));
    lblFolder->setWordWrap(true);
    // Plain text keeps a folder name containing markup characters from being read as rich text.
    lblFolder->setTextFormat(Qt::PlainText);
    // Every edit of the name updates the folder line, which shows where the file would go.
    connect(feFilename, &QLineEdit::textChanged, this, Guarded(this, &TfrmWizNewProject::ShowFolder));
    auto* row = new QHBoxLayout;
    row->addWidget(new QLabel(QStringLiteral("Project Filename : "), page));
    row->addWidget(feFilename, 1);
    row->addWidget(feFilenameButton);
    // The stretch pushes the name row down, below the welcome text.
    layout->addStretch(1);
    layout->addLayout(row);
    layout->addWidget(lblFolder);
    return page;
}

QWidget* TfrmWizNewProject::CreateDetailsPage() {
    QVBoxLayout* layout = nullptr;
    QWidget* page = NewPage(QStringLiteral("Project Details"), kDetailsText, layout);
    page->setObjectName(QStringLiteral("Page2"));
    txtProject_Name = LineEdit("txtProject_Name",
                               QStringLiteral("Enter a descriptive name for your project here..."), page);
    txtProject_Author =
        LineEdit("txtProject_Author", QStringLiteral("Enter the name of the project's author here..."), page);
    deCreationDate = new QDateEdit(page);
    deCreationDate->setObjectName(QStringLiteral("deCreationDate"));
    deCreationDate->setCalendarPopup(true);
    // Dates are shown in the system's short format; what is written is ShortDateText of the date,
    // not this display.
    deCreationDate->setDisplayFormat(QLocale::system().dateFormat(QLocale::ShortFormat));
    deCreationDate->setDate(QDate::currentDate());
    txtProject_Email =
        LineEdit("txtProject_Email", QStringLiteral("Enter the project's e-mail address here..."), page);
    txtProject_TagLine = LineEdit("txtProject_TagLine",
                                  QStringLiteral("Enter a short tag-line for the project here..."), page);
    memProject_Desc = new QPlainTextEdit(page);
    memProject_Desc->setObjectName(QStringLiteral("memProject_Desc"));
    // Tab types a tab in the description instead of moving focus.
    memProject_Desc->setTabChangesFocus(false);
    memProject_Desc->setPlainText(kDescriptionPrompt);
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Project Name : "), txtProject_Name);
    form->addRow(QStringLiteral("Project Creator : "), txtProject_Author);
    form->addRow(QStringLiteral("Creation Date : "), deCreationDate);
    form->addRow(QStringLiteral("Project E-Mail : "), txtProject_Email);
    form->addRow(QStringLiteral("Project Tag-Line : "), txtProject_TagLine);
    form->addRow(QStringLiteral("Description : "), memProject_Desc);
    layout->addLayout(form, 1);
    return page;
}

QWidget* TfrmWizNewProject::CreateFilesPage() {
    QVBoxLayout* layout = nullptr;
    QWidget* page = NewPage(QStringLiteral("Project Files"), kFilesText, layout);
    page->setObjectName(QStringLiteral("pgFiles"));
    auto* toolBar = new QToolBar(page);
    ToolButton1 = AddToolBarButton(toolBar, "ToolButton1", QStringLiteral("Add files"), "list-add",
                                   [this] { ToolButton1Click(); });
    ToolButton3 = AddToolBarButton(toolBar, "ToolButton3", QStringLiteral("Remove the selected file"),
                                   "list-remove", [this] { ToolButton3Click(); });
    lbProject_Files = new QListWidget(page);
    lbProject_Files->setObjectName(QStringLiteral("lbProject_Files"));
    layout->addWidget(toolBar);
    layout->addWidget(lbProject_Files, 1);
    return page;
}

QWidget* TfrmWizNewProject::CreateFinishPage() {
    QVBoxLayout* layout = nullptr;
    QWidget* page = NewPage(QStringLiteral("Finished !"), kFinishText, layout);
    page->setObjectName(QStringLiteral("Page1"));
    btnFinish = Button("btnFinish", QStringLiteral("Finish"), page);
    btnFinish->setMinimumHeight(48);
    connect(btnFinish, &QPushButton::clicked, this, Guarded(this, &TfrmWizNewProject::btnFinishClick));
    layout->addStretch(1);
    layout->addWidget(btnFinish);
    layout->addStretch(1);
    return page;
}

void TfrmWizNewProject::ShowStep(int index) {
    // A request outside the pages leaves the page as it is, so Back on the first page and Next on
    // the last only refresh the bar.
    if (index >= 0 && index < nbWizard->count())
        nbWizard->setCurrentIndex(index);
    // The maximum is set again from the page count on every step.
    pbar->setMaximum(nbWizard->count() - 1);
    pbar->setValue(nbWizard->currentIndex());
}

void TfrmWizNewProject::btnBackClick() {
    ShowStep(nbWizard->currentIndex() - 1);
}

void TfrmWizNewProject::BitBtn3Click() {
    ShowStep(nbWizard->currentIndex() + 1);
}

void TfrmWizNewProject::BrowseFileName() {
    TFileDialogOptions options;
    options.Caption = QStringLiteral("Create New Project File");
    options.Filter = QStringLiteral("Quorvel Project Files (*.Quorvel)");
    options.DefaultSuffix = QStringLiteral("Quorvel");
    options.InitialDir = FFolder;
    options.FileName = feFilename->text();
    const QString path = Platform().SaveFileName(options);
    if (path.isEmpty())
        return;
    // The chosen folder is where a name typed later goes as well.
    FFolder = QDir::cleanPath(QFileInfo(QDir(FFolder).absoluteFilePath(path)).absolutePath());
    // The full path goes into the field; FileName keeps it, since absoluteFilePath returns an
    // absolute path unchanged.
    feFilename->setText(path);
    ShowFolder();
}

void TfrmWizNewProject::ShowFolder() {
    const std::string file = FileName();
    // With no name, the default folder is shown; otherwise it is the folder of the resolved name,
    // so "p/x.Quorvel" typed with FFolder "/d" shows "/d/p".
    const QString folder = file.empty() ? FFolder : QFileInfo(QString::fromStdString(file)).absolutePath();
    lblFolder->setText(QStringLiteral("Folder : ") + QDir::toNativeSeparators(folder));
}

void TfrmWizNewProject::ToolButton1Click() {
    TFileDialogOptions options;
    options.Caption = QStringLiteral("Add existing files to project");
    options.Filter = kKnownTypes;
    // Each chosen path is appended as one list entry.
    lbProject_Files->addItems(Platform().OpenFileNames(options));
}

void TfrmWizNewProject::ToolButton3Click() {
    // Deleting the item removes it from the list widget; with no current item nothing happens.
    if (QListWidgetItem* item = lbProject_Files->currentItem())
        delete item;
}

std::string TfrmWizNewProject::FileName() const {
    // Spaces around the typed name are ignored, so a name made only of spaces counts as none.
    const QString typed = feFilename->text().trimmed();
    if (typed.isEmpty())
        return {};
    // A bare name goes into the folder shown, never into the program's working folder.
    return QDir::cleanPath(QDir(FFolder).absoluteFilePath(typed)).toStdString();
}

void TfrmWizNewProject::WriteProject() {
    TNewProject project;
    project.Name = txtProject_Name->text().toStdString();
    project.Author = txtProject_Author->text().toStdString();
    project.Email = txtProject_Email->text().toStdString();
    project.TagLine = txtProject_TagLine->text().toStdString();
    // An empty editor gives no description lines rather than one empty line; a text ending in a
    // line break ends with an empty line.
    if (!memProject_Desc->toPlainText().isEmpty())
        for (const QString& line : memProject_Desc->toPlainText().split(QLatin1Char('\n')))
            project.Description.push_back(line.toStdString());
    project.Created = ShortDateText(deCreationDate->date());
    for (int i = 0; i < lbProject_Files->count(); ++i)
        project.Files.push_back(lbProject_Files->item(i)->text().toStdString());
    // FileName is read again here, giving the same resolved path btnFinishClick checked.
    WriteNewProject(FileName(), project); // ini: a new project's file, before it is loaded
}

void TfrmWizNewProject::btnFinishClick() {
    // An empty or blank name stops Finish with a message, and the wizard stays open on the last
    // page.
    if (FileName().empty()) {
        Platform().ShowMessage(QStringLiteral("Please set a filename for the project"));
        return;
    }
    try {
        WriteProject();
    } catch (const EFileError& error) {
        Platform().ShowMessage(QStringLiteral("The project file could not be written.\n\r") +
                               QString::fromUtf8(error.what()));
        return;
    }
    // accept closes the dialog only after the file was written.
    accept();
}
