/*
 * Drives the image dialog TfrmDLGImage and the HTML frame's insert-image command through their
 * widgets. The scripted platform records message boxes and file dialogs, and a temporary folder
 * holds the document at site/pages/a.html. The project page's list is filled by opening and
 * closing its popup, and choosing an entry fills the relative reference, size, alternative text
 * and preview. On the simple page, BitBtn1 measures the typed reference. InsertImageTest queues a
 * zero-delay timer before running the modal command, so the dialog can be filled while it is
 * shown.
 */
#include "FakeEditorHost.h"
#include "QtPrinters.h"
#include "editors/uDLGImage.h"
#include "editors/uDropDownComboBox.h"
#include "editors/uFrameHTMLEditor.h"
#include "editors/uSourceEditor.h"
#include "platform/uScriptedPlatform.h"
#include "support/TestFiles.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QFocusEvent>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <functional>
#include <gtest/gtest.h>

namespace {

// Members are built in declaration order: Dir exists before Document writes into it, and Scope
// installs Scripted for the fixture's whole life.
class ImageDialogTest : public ::testing::Test {
protected:
    TTestDir Dir;
    TFakeEditorHost Host;
    TScriptedPlatform Scripted;
    TScopedPlatform Scope{Scripted};
    QString Document = QString::fromStdString(Dir.Write("site/pages/a.html", ""));

    // Gives an absolute path inside the temporary folder without creating any file.
    QString PathOf(const std::string& name) const { return QString::fromStdString(Dir.Path(name)); }

    // A width x height picture at name.
    QString WritePng(const std::string& name, int width = 64, int height = 48) {
        QImage image(width, height, QImage::Format_RGB32);
        image.fill(Qt::white);
        const QString path = PathOf(name);
        // Parent folders are created first because QImage::save does not create them.
        QDir().mkpath(QFileInfo(path).path());
        EXPECT_TRUE(image.save(path, "PNG"));
        return path;
    }

    // A project whose file list holds these paths.
    void LoadProject(const QStringList& files) {
        // Builds a [Files] section with Count and 1-based numbered keys and CRLF line ends. For
        // two files it writes Count=2, then keys 1= and 2=.
        std::string lines = "[Files]\r\nCount=" + std::to_string(files.size()) + "\r\n";
        for (qsizetype i = 0; i < files.size(); ++i)
            lines += std::to_string(i + 1) + "=" + files[i].toStdString() + "\r\n";
        // The project file sits in site/, so site is the project's folder.
        Host.Project.Load(Dir.Write("site/site.Quorvel", lines));
    }

    // DocumentFileName is set before use because relative references and typed references are
    // resolved from its folder.
    std::unique_ptr<TfrmDLGImage> NewDialog() {
        auto dialog = std::make_unique<TfrmDLGImage>(Host.Project);
        dialog->DocumentFileName = Document;
        return dialog;
    }
};

TEST_F(ImageDialogTest, OpensOnTheProjectPageWithItsHints) {
    const auto dialog = NewDialog();
    EXPECT_EQ(dialog->windowTitle(), "Create Image Tag");
    EXPECT_EQ(dialog->pcType->currentWidget(), dialog->tsProject);
    EXPECT_EQ(dialog->feImage->placeholderText(),
              "You can either type the image reference here or select a file from HDD");
    EXPECT_EQ(dialog->txtRelative->placeholderText(),
              "Select a file from the list above and the relative link will be calculated here");
}

TEST_F(ImageDialogTest, ProjectImagesAreListedByNameAndReferencedFromTheDocumentsFolder) {
    const QString logo = WritePng("site/img/logo.png", 64, 48);
    const QString beside = WritePng("site/pages/b.GIF.png", 10, 20);
    const QString again = WritePng("site/other/LOGO.JPEG", 5, 6);
    LoadProject({logo, PathOf("site/notes.txt"), beside, PathOf("site/img/half.pn"), PathOf("site/img/noext"),
                 again, PathOf("site/img/gone.bmp")});
    // The current folder is recorded so the end of the test can confirm it did not change.
    const QString currentFolder = QDir::currentPath();
    const auto dialog = NewDialog();
    // Opening the popup is what fills the list; it is closed again at once.
    dialog->cboProjectImages->showPopup();
    dialog->cboProjectImages->hidePopup();
    // ImagePaths keeps the project's order, and the combo box shows only the file names.
    ASSERT_EQ(dialog->ImagePaths, QStringList({logo, beside, again, PathOf("site/img/gone.bmp")}));
    ASSERT_EQ(dialog->cboProjectImages->count(), 4);
    EXPECT_EQ(dialog->cboProjectImages->itemText(0), "logo.png");
    EXPECT_EQ(dialog->cboProjectImages->itemText(2), "LOGO.JPEG");

    struct TCase {
        int Index;
        QString Relative;
        int Width, Height;
        QString Alt;
    };
    // From site/pages, an image in site/img is "../img/logo.png" and one in the same folder is its
    // bare name. The size comes from the picture itself.
    const TCase cases[] = {
        {0, "../img/logo.png", 64, 48, "logo.png"},
        {1, "b.GIF.png", 10, 20, "b.GIF.png"},
        {2, "../other/LOGO.JPEG", 5, 6, "LOGO.JPEG"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Index);
        dialog->cboProjectImages->setCurrentIndex(c.Index);
        EXPECT_EQ(dialog->txtRelative->text(), c.Relative);
        EXPECT_EQ(dialog->seWidthP->value(), c.Width);
        EXPECT_EQ(dialog->seHeightP->value(), c.Height);
        EXPECT_EQ(dialog->txtAltP->text(), c.Alt);
        EXPECT_FALSE(dialog->imgPreview->pixmap().isNull());
    }
    // A listed image that is gone leaves the fields alone.
    dialog->cboProjectImages->setCurrentIndex(3);
    // The values still belong to index 2, the last readable choice.
    EXPECT_EQ(dialog->txtRelative->text(), "../other/LOGO.JPEG");
    EXPECT_EQ(dialog->seWidthP->value(), 5);
    // The relative reference is measured without moving the program's current folder.
    EXPECT_EQ(QDir::currentPath(), currentFolder);
    // A missing listed image produces no message.
    EXPECT_TRUE(Scripted.Messages().isEmpty());
}

// Folders whose names differ only in letter case are different folders on Linux: the reference
// leads from the document's folder to the very file chosen.
TEST_F(ImageDialogTest, ProjectImageReferencesTellFoldersApartByLetterCase) {
#ifdef Q_OS_WIN
    GTEST_SKIP() << "the file system here takes such names for one folder";
#endif
    // Document is replaced before the dialog is made, so references start from site/news.
    Document = QString::fromStdString(Dir.Write("site/news/a.html", ""));
    const QString upper = WritePng("site/News/b.png", 3, 4);
    const QString lower = WritePng("site/news/c.png", 5, 6);
    const QString upperFile = WritePng("site/news/B.png", 7, 8);
    // "Site" differs from "site" only in letter case at the top level.
    const QString other = WritePng("Site/news/d.png", 9, 10);
    LoadProject({upper, lower, upperFile, other});
    const auto dialog = NewDialog();
    dialog->cboProjectImages->showPopup();
    dialog->cboProjectImages->hidePopup();
    ASSERT_EQ(dialog->ImagePaths, QStringList({upper, lower, upperFile, other}));

    // Worked case for d.png: from site/news, go up two folders to the temporary root, then down
    // into Site/news.
    const QString expected[] = {"../News/b.png", "c.png", "B.png", "../../Site/news/d.png"};
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        dialog->cboProjectImages->setCurrentIndex(i);
        const QString reference = dialog->txtRelative->text();
        EXPECT_EQ(reference, expected[i]);
        // The reference is resolved against the document's folder and the canonical paths are
        // compared, which proves it reaches that exact file.
        const QString target = QDir(QFileInfo(Document).path()).filePath(reference);
        EXPECT_EQ(QFileInfo(target).canonicalFilePath(),
                  QFileInfo(dialog->ImagePaths[i]).canonicalFilePath());
    }
}

// With no project loaded, opening the popup shows one message and leaves the list empty.
TEST_F(ImageDialogTest, ProjectImageListNeedsAProject) {
    const auto dialog = NewDialog();
    dialog->cboProjectImages->showPopup();
    dialog->cboProjectImages->hidePopup();
    EXPECT_EQ(Scripted.Messages(), QStringList({"No project loaded!"}));
    EXPECT_EQ(dialog->cboProjectImages->count(), 0);
}

// BitBtn1 resolves the typed reference from site/pages, or uses it as is when absolute.
// "img/logo.png" does not exist from there, "../img" is a folder, and the empty reference fails.
// Each failure keeps the earlier 7 x 8 and shows the not-found message.
TEST_F(ImageDialogTest, ReadDimensionsTakesATypedReferenceFromTheDocumentsFolder) {
    WritePng("site/img/logo.png", 30, 40);
    const QString notFound = QStringLiteral(
        "Unable to find dimensions!\n\rFilename not found, this could be due to relative linking");
    struct TCase {
        QString Reference;
        int Width, Height;
        QString Message;
    };
    const TCase cases[] = {
        {"../img/logo.png", 30, 40, ""},
        {PathOf("site/img/logo.png"), 30, 40, ""},
        {"img/logo.png", 7, 8, notFound},
        {"../img", 7, 8, notFound},
        {"", 7, 8, notFound},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Reference.toStdString());
        // Shown is cleared so each row sees only its own messages.
        Scripted.Shown.clear();
        const auto dialog = NewDialog();
        dialog->seWidth->setValue(7);
        dialog->seHeight->setValue(8);
        dialog->feImage->setText(c.Reference);
        dialog->BitBtn1->click();
        EXPECT_EQ(dialog->seWidth->value(), c.Width);
        EXPECT_EQ(dialog->seHeight->value(), c.Height);
        EXPECT_EQ(Scripted.Messages(), c.Message.isEmpty() ? QStringList() : QStringList({c.Message}));
    }
}

// The scripted file dialog answers one entry per click: logo, then broken, then empty, which acts
// as a cancel.
TEST_F(ImageDialogTest, BrowsedImageIsPreviewedAndMeasuredAndAnUnreadableOneIsStillTaken) {
    const QString logo = WritePng("art/logo.png", 12, 34);
    const QString broken = QString::fromStdString(Dir.Write("art/broken.png", "not a picture"));
    const auto dialog = NewDialog();
    Scripted.FileNames = {{logo}, {broken}, {}};
    dialog->feImageButton->click();
    // Exactly one file dialog has been recorded after the first click.
    ASSERT_EQ(Scripted.FileDialogs.size(), 1u);
    EXPECT_EQ(Scripted.FileDialogs[0].Caption, "Open Image");
    EXPECT_EQ(Scripted.FileDialogs[0].Filter, "Image Files (*.jpeg *.jpe *.gif *.bmp *.png)");
    EXPECT_EQ(dialog->feImage->text(), logo);
    EXPECT_EQ(dialog->seWidth->value(), 12);
    EXPECT_EQ(dialog->seHeight->value(), 34);
    EXPECT_FALSE(dialog->imgPreview->pixmap().isNull());

    // An unreadable file still fills the reference but leaves the size at 12 and shows no message.
    dialog->feImageButton->click();
    EXPECT_EQ(dialog->feImage->text(), broken);
    EXPECT_EQ(dialog->seWidth->value(), 12);
    EXPECT_TRUE(Scripted.Messages().isEmpty());

    dialog->feImageButton->click(); // cancelled
    EXPECT_EQ(dialog->feImage->text(), broken);
}

// On focus-out, an empty alternative text takes the file name after the last / or \. A typed
// alternative text is kept, and an empty reference leaves it empty.
TEST_F(ImageDialogTest, LeavingTheReferenceFillsAnEmptyAlternativeText) {
    struct TCase {
        QString Reference, Alt, Expected;
    };
    const TCase cases[] = {
        {R"(img\logo.png)", "", "logo.png"},
        {"img/logo.png", "", "logo.png"},
        {"logo.png", "kept", "kept"},
        {"", "", ""},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Reference.toStdString());
        const auto dialog = NewDialog();
        dialog->feImage->setText(c.Reference);
        dialog->txtAlt->setText(c.Alt);
        // The focus-out event is delivered directly to the widget without moving real focus.
        QFocusEvent focusOut(QEvent::FocusOut);
        QApplication::sendEvent(dialog->feImage, &focusOut);
        EXPECT_EQ(dialog->txtAlt->text(), c.Expected);
    }
}

// The frame's Image File command, with the dialog driven while it is shown.
class InsertImageTest : public ImageDialogTest {
protected:
    // Built after the base members, so it shares the same Host and scripted platform.
    TframeHTMLEditor Frame{Host};

    // actInsertImageExecute shows the dialog modally and returns only after it closes. The
    // zero-delay timer fires inside that modal loop, finds the active modal widget and runs fill.
    // shown records that the dialog actually appeared.
    void RunInsert(const std::function<void(TfrmDLGImage&)>& fill) {
        bool shown = false;
        QTimer::singleShot(0, &Frame, [&] {
            QWidget* modal = QApplication::activeModalWidget();
            if (auto* dialog = qobject_cast<TfrmDLGImage*>(modal)) {
                shown = true;
                fill(*dialog);
            } else if (modal) {
                modal->close(); // never leave the test waiting on another window
            }
        });
        Frame.actInsertImageExecute();
        EXPECT_TRUE(shown);
    }
    // Accepts through the button box's OK button, the same path a user click takes.
    static void Ok(TfrmDLGImage& dialog) { dialog.ButtonBox->button(QDialogButtonBox::Ok)->click(); }
};

// The frame has no file open, so the command shows a message instead of the dialog and inserts
// nothing.
TEST_F(InsertImageTest, AnUnsavedDocumentGetsAMessageInstead) {
    Frame.actInsertImageExecute();
    EXPECT_EQ(Scripted.Messages(), QStringList({"File must be saved first to get relative linking"}));
    EXPECT_TRUE(Frame.synEdit->text().isEmpty());
}

TEST_F(InsertImageTest, OkInsertsTheActivePagesElementAsOneUndoStep) {
    const QString logo = WritePng("site/img/logo.png", 64, 48);
    LoadProject({logo});
    Frame.OpenFile(QString::fromStdString(Dir.Write("site/pages/a.html", "<p>old</p>")));
    struct TCase {
        const char* Name;
        std::function<void(TfrmDLGImage&)> Fill;
        QString Expected;
    };
    const TCase cases[] = {
        {"empty simple page", [](TfrmDLGImage& d) { d.pcType->setCurrentWidget(d.tsSimple); },
         R"(<p><img src="" width="0" height="0" alt=""></p>)"},
        {"simple page as typed",
         [](TfrmDLGImage& d) {
             d.pcType->setCurrentWidget(d.tsSimple);
             d.feImage->setText("x y.png");
             // A negative width is written into the element unchanged.
             d.seWidth->setValue(-3);
             d.txtAlt->setText(R"(say "hi" & <go>)");
             d.txtAltP->setText("the other page's"); // not the active page
         },
         R"(<p><img src="x y.png" width="-3" height="0" alt="say "hi" & <go>"></p>)"},
        {"project page",
         [](TfrmDLGImage& d) {
             d.cboProjectImages->showPopup();
             d.cboProjectImages->hidePopup();
             d.cboProjectImages->setCurrentIndex(0);
             // Text typed on the simple page is ignored while the project page is active.
             d.feImage->setText("ignored.png");
         },
         R"(<p><img src="../img/logo.png" width="64" height="48" alt="logo.png"></p>)"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        Frame.synEdit->setSelection(0, 3, 0, 6); // "old"
        RunInsert([&](TfrmDLGImage& dialog) {
            c.Fill(dialog);
            Ok(dialog);
        });
        EXPECT_EQ(Frame.synEdit->text(), c.Expected);
        int line = 0, index = 0;
        Frame.synEdit->getCursorPosition(&line, &index);
        // The cursor lands right after the inserted element, that is, the text length minus the 4
        // characters of "</p>".
        EXPECT_EQ(index, c.Expected.size() - 4); // before "</p>"
        // A single undo restores the original text, so each insertion is one undo step.
        Frame.synEdit->undo();
        EXPECT_EQ(Frame.synEdit->text(), "<p>old</p>");
    }
    EXPECT_TRUE(Scripted.Messages().isEmpty());

    Frame.synEdit->setSelection(0, 3, 0, 6);
    RunInsert([](TfrmDLGImage& dialog) {
        dialog.pcType->setCurrentWidget(dialog.tsSimple);
        // Rejecting the dialog leaves the text untouched.
        dialog.reject();
    });
    EXPECT_EQ(Frame.synEdit->text(), "<p>old</p>");
}

} // namespace
