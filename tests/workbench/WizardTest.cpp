/*
 * Runs the new-project wizard from its command, its key, the start page and the close command,
 * steers its pages and buttons inside AnswerModal, and then checks the project file written, the
 * window's project and tree, and the recent list. File dialogs take their answers from
 * Script.FileNames in order; questions and messages are read back from Script. Two scoped helpers
 * change an environment variable and the working folder for one test and put the old values back
 * on leaving scope, so the folder the wizard shows can be steered and checked.
 */
#include "MainWindowFixture.h"
#include "ModalDialogs.h"
#include "project/uWizNewProject.h"
#include "storage/uDateTexts.h"
#include "workbench/uIntroPanel.h"

#include <QAction>
#include <QDateEdit>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QTest>
#include <QToolButton>

namespace {

// The prompt as the wizard shows it, double space included; left unedited, it is written as the
// project's description.
const QString kDescriptionPrompt = "Enter a brief  description of your project here...";

// An environment variable set for as long as it lives.
class TScopedEnvironment {
public:
    TScopedEnvironment(const char* name, const QByteArray& value)
        : FName(name), FHad(qEnvironmentVariableIsSet(name)), FOld(qgetenv(name)) {
        qputenv(name, value);
    }
    ~TScopedEnvironment() {
        if (FHad)
            qputenv(FName, FOld);
        else
            qunsetenv(FName);
    }

private:
    // Only the pointer is kept, so the name has to live as long as the object; string literals do.
    const char* FName;
    bool FHad;
    QByteArray FOld;
};

// The program's working folder for as long as it lives.
class TScopedCurrentFolder {
public:
    // The old folder is read before the change so the destructor can go back to it.
    explicit TScopedCurrentFolder(const QString& folder) : FOld(QDir::currentPath()) {
        QDir::setCurrent(folder);
    }
    ~TScopedCurrentFolder() { QDir::setCurrent(FOld); }

private:
    QString FOld;
};

class WizardTest : public TMainWindowFixture {
protected:
    bool Wizard(const std::function<void(TfrmWizNewProject&)>& answer) {
        return AnswerModal<TfrmWizNewProject>(
            [this] { Window->Command(&TWindowCommands::actProjNew)->trigger(); }, answer);
    }
    // Next is clicked until the last page; the loop stops at count - 1, because Next on the last
    // page does not move on.
    static void GoToLastPage(TfrmWizNewProject& w) {
        while (w.nbWizard->currentIndex() < w.nbWizard->count() - 1)
            w.BitBtn3->click();
    }
};

} // namespace

TEST_F(WizardTest, WalksItsPagesAndWritesTheProjectWhichTheWindowOpens) {
    Start();
    const std::string a = Write("site/a.html", "a"), b = Write("site/b.css", "b");
    const std::string project = Path("site/new.Quorvel");
    // Answers for three file dialogs in order: the first add picks a and b, the second picks a
    // again, and the file-name button gets the project path.
    Script.FileNames = {{QString::fromStdString(a), QString::fromStdString(b)},
                        {QString::fromStdString(a)},
                        {QString::fromStdString(project)}};
    const QDate created(2024, 2, 1);
    ASSERT_TRUE(Wizard([&](TfrmWizNewProject& w) {
        EXPECT_EQ(w.windowTitle(), "New Project Wizard");
        EXPECT_FALSE(w.imgWizImage->pixmap().isNull());
        EXPECT_EQ(w.deCreationDate->date(), QDate::currentDate());
        EXPECT_EQ(w.memProject_Desc->toPlainText(), kDescriptionPrompt);
        // Back on the first page and Next on the last only set the step indicator.
        const std::vector<std::pair<QPushButton*, int>> steps = {
            {w.btnBack, 0}, {w.BitBtn3, 1}, {w.BitBtn3, 2}, {w.BitBtn3, 3}, {w.BitBtn3, 3}, {w.btnBack, 2}};
        for (const auto& [button, page] : steps) {
            button->click();
            EXPECT_EQ(w.nbWizard->currentIndex(), page);
            EXPECT_EQ(w.pbar->maximum(), 3);
            EXPECT_EQ(w.pbar->value(), page);
        }
        // Files: two chosen together, one more, a duplicate kept; the selected one removed.
        w.ToolButton1->click();
        w.ToolButton1->click();
        EXPECT_EQ(Script.FileDialogs.back().Caption, "Add existing files to project");
        EXPECT_EQ(w.lbProject_Files->count(), 3);
        // Row 1 is b; removing it leaves a twice, which is what the Files section and the tree end
        // up holding.
        w.lbProject_Files->setCurrentRow(1);
        w.ToolButton3->click();
        w.btnFinish->click(); // on the last page without a file name
        EXPECT_EQ(Script.Messages(), QStringList({"Please set a filename for the project"}));
        EXPECT_TRUE(w.isVisible());

        // The button takes the third queued answer as the project file name.
        w.feFilenameButton->click();
        EXPECT_EQ(Script.FileDialogs.back().Caption, "Create New Project File");
        EXPECT_EQ(Script.FileDialogs.back().Filter, "Quorvel Project Files (*.Quorvel)");
        EXPECT_EQ(Script.FileDialogs.back().DefaultSuffix, "Quorvel");
        w.txtProject_Name->setText("Demo");
        w.txtProject_Author->setText("Ann");
        w.deCreationDate->setDate(created);
        w.txtProject_Email->setText("ann@example.org");
        w.txtProject_TagLine->setText("Small site");
        GoToLastPage(w);
        w.btnFinish->click();
    }));
    // Expected bytes: CRLF line ends, the Header keys in this order, Created from the date edit,
    // Modified as today's short date, the unedited prompt as the description, and a listed twice
    // under Files.
    EXPECT_EQ(ReadBytes(project), "[Header]\r\nName=Demo\r\nAuthor=Ann\r\nEMail=ann@example.org\r\n"
                                  "TagLine=Small site\r\nCreated=" +
                                      ShortDateText(created) + "\r\nModified=" + ShortDateText() +
                                      "\r\n\r\n"
                                      "[Description]\r\nCount=1\r\n1=" +
                                      kDescriptionPrompt.toStdString() +
                                      "\r\n\r\n[Files]\r\nCount=2\r\n1=" + a + "\r\n2=" + a + "\r\n\r\n");
    EXPECT_EQ(Window->ProjectFile(), project);
    EXPECT_EQ(Parts(*Window).nbMain()->currentWidget(), Parts(*Window).pgMain());
    EXPECT_EQ(TreeFiles(), std::vector<std::string>({a, a}));
}

TEST_F(WizardTest, AnExistingFileKeepsItsOtherSections) {
    // A file with a key and sections the wizard does not write, to show they survive.
    const std::string project = WriteProject(
        "old.Quorvel",
        "[Header]\nName=Old\nExtra=kept\n[BrioTags]\nCount=1\n1=SIGN\n[SIGN_Define]\nCount=1\n1=Ann\n"
        "[Files]\nCount=1\n1=/gone.html\n");
    Start();
    ASSERT_TRUE(Wizard([&](TfrmWizNewProject& w) {
        w.feFilename->setText(QString::fromStdString(project));
        w.txtProject_Name->setText("New");
        w.memProject_Desc->setPlainText("One\nTwo");
        GoToLastPage(w);
        w.btnFinish->click();
    }));
    // Name, Description and Files are rewritten; Extra and the tag sections are kept.
    EXPECT_EQ(IniValue(project, "Header", "Name"), "New");
    EXPECT_EQ(IniValue(project, "Header", "Extra"), "kept");
    EXPECT_EQ(IniList(project, "SIGN_Define"), std::vector<std::string>({"Ann"}));
    EXPECT_EQ(IniList(project, "Description"), std::vector<std::string>({"One", "Two"}));
    EXPECT_EQ(IniList(project, "Files"), std::vector<std::string>()); // replaced by the empty list
}

TEST_F(WizardTest, AFileThatCannotBeWrittenKeepsTheWizardOpenWithEverythingEntered) {
    Start();
    // The folders on this path do not exist, so the write fails.
    const std::string unwritable = Path("no/such/folder/p.Quorvel");
    ASSERT_TRUE(Wizard([&](TfrmWizNewProject& w) {
        w.feFilename->setText(QString::fromStdString(unwritable));
        w.txtProject_Name->setText("Demo");
        GoToLastPage(w);
        w.btnFinish->click();
        // After the failure the wizard stays on its last page with the typed name in place.
        EXPECT_TRUE(w.isVisible());
        EXPECT_EQ(w.nbWizard->currentIndex(), 3);
        EXPECT_EQ(w.txtProject_Name->text(), "Demo");
        ASSERT_EQ(Script.Messages().size(), 1);
        // Only the start of the message is fixed; what follows it is not checked.
        EXPECT_TRUE(Script.Messages()[0].startsWith("The project file could not be written.\n\r"));
        // A writable path in the same dialog lets Finish complete on the second try.
        w.feFilename->setText(QString::fromStdString(Path("p.Quorvel")));
        w.btnFinish->click();
    }));
    EXPECT_FALSE(FileExists(unwritable));
    EXPECT_EQ(IniValue(Path("p.Quorvel"), "Header", "Name"), "Demo");
    EXPECT_EQ(Window->ProjectFile(), Path("p.Quorvel"));
}

TEST_F(WizardTest, CloseOffersTheSavesAndACancelledWizardKeepsTheProject) {
    const std::string page = Write("site/a.html", "a");
    const std::string project = WriteProject("site/p.Quorvel", "[Header]\nName=Demo\n[Files]\nCount=0\n");
    Start();
    Window->LoadProject(project);
    // Adding a page leaves the project with unsaved changes, so closing asks about saving.
    Window->AddFileToProject(page);
    // No comes first, so the second round, with Yes, still has the change to save.
    for (const int answer : {mrNo, mrYes}) {
        SCOPED_TRACE(answer == mrYes ? "saved" : "not saved");
        Script.Answers = {answer};
        Script.Shown.clear();
        ASSERT_TRUE(AnswerModal<TfrmWizNewProject>(
            [this] { Window->Command(&TWindowCommands::actProjClose)->trigger(); },
            [](TfrmWizNewProject& w) { w.BitBtn1->click(); }));
        // The wizard's own offer asks again what was not saved.
        EXPECT_EQ(Script.Questions(),
                  QStringList(answer == mrYes ? 1 : 2, "Project file modified.  Save before close?"));
        EXPECT_EQ(Window->ProjectFile(), project);
        EXPECT_EQ(TreeFiles(), std::vector<std::string>({page}));
        EXPECT_EQ(Window->Session().Modified(), answer == mrNo);
        // The Files list reaches the file only when Yes saved it.
        EXPECT_EQ(IniList(project, "Files").size(), answer == mrYes ? 1U : 0U);
    }
    // No project file is written by a wizard that was left this way.
    EXPECT_FALSE(FileExists(Path("site/new.Quorvel")));
}

TEST_F(WizardTest, TheKeyTheStartPageAndTheMenusRunIt) {
    Start();
    QApplication::setActiveWindow(Window.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(Window.get()));
    QAction* command = Window->Command(&TWindowCommands::actProjNew);
    ASSERT_NE(command, nullptr);
    EXPECT_EQ(command->text(), "New Project");
    // The tooltip is compared as the exact text shown.
    EXPECT_EQ(command->toolTip(), "[SHIFT+CTRL+N] - Create's a new project file using a wizard.");
    EXPECT_EQ(Parts(*Window).popNewMenu()->actions().value(0), command);
    TIntroPanel* newFile = nullptr;
    for (TIntroPanel* panel : Parts(*Window).IntroPanels())
        if (panel->Caption() == "New File     ")
            newFile = panel;
    ASSERT_NE(newFile, nullptr);
    EXPECT_EQ(Parts(*Window).IntroPanels().indexOf(newFile), 1); // after Go Home, before Open File

    const std::vector<std::pair<const char*, std::function<void()>>> ways = {
        {"Shift+Ctrl+N",
         [&] { QTest::keyClick(Window.get(), Qt::Key_N, Qt::ShiftModifier | Qt::ControlModifier); }},
        {"start page",
         [&] {
             // The start page is brought forward first so the panel is on screen and can take the
             // click.
             Parts(*Window).nbMain()->setCurrentWidget(Parts(*Window).pgIntro());
             QTest::mouseClick(newFile, Qt::LeftButton);
         }},
    };
    for (const auto& [name, start] : ways) {
        SCOPED_TRACE(name);
        // Each way must open the wizard; reject closes it without a project.
        EXPECT_TRUE(AnswerModal<TfrmWizNewProject>(start, [](TfrmWizNewProject& w) { w.reject(); }));
    }
}

// A name without a folder goes into the folder the wizard shows: the user's documents folder,
// or the folder last chosen with the button; never the program's working folder. The window
// and the recent list get the full path.
TEST_F(WizardTest, ABareNameGoesIntoTheFolderShownAndIsKeptAsAFullPath) {
    const std::string documents = Path("home/Documents");
    const std::string sites = Path("sites");
    Write("home/Documents/.keep");
    Write("sites/.keep");
    Write("work/.keep");
    // HOME and the config home point into the test folder; with no user-dirs file there, the
    // documents folder falls back to home/Documents.
    const TScopedEnvironment home("HOME", QByteArray::fromStdString(Path("home")));
    const TScopedEnvironment userDirs("XDG_CONFIG_HOME", QByteArray::fromStdString(Path("home/.config")));
    // The working folder is moved to work, so the last check can show nothing was written there.
    const TScopedCurrentFolder working(QString::fromStdString(Path("work")));
    Start();

    ASSERT_TRUE(Wizard([&](TfrmWizNewProject& w) {
        EXPECT_EQ(w.lblFolder->text().toStdString(), "Folder : " + documents);
        // A bare name, written into the folder the label shows.
        w.feFilename->setText("first.Quorvel");
        GoToLastPage(w);
        w.btnFinish->click();
    }));
    EXPECT_EQ(Window->ProjectFile(), documents + "/first.Quorvel");
    EXPECT_TRUE(FileExists(documents + "/first.Quorvel"));

    // The button's dialog returns a file in sites, which changes the folder shown; its name is
    // then replaced by the bare one typed.
    Script.FileNames = {{QString::fromStdString(sites + "/old.Quorvel")}};
    ASSERT_TRUE(Wizard([&](TfrmWizNewProject& w) {
        w.feFilenameButton->click();
        // The dialog opens in the documents folder shown at the start.
        EXPECT_EQ(Script.FileDialogs.back().InitialDir.toStdString(), documents);
        w.feFilename->setText("second.Quorvel");
        EXPECT_EQ(w.lblFolder->text().toStdString(), "Folder : " + sites);
        GoToLastPage(w);
        w.btnFinish->click();
    }));
    EXPECT_EQ(Window->ProjectFile(), sites + "/second.Quorvel");
    EXPECT_TRUE(FileExists(sites + "/second.Quorvel"));
    // work still holds only its .keep file.
    EXPECT_EQ(QDir(QString::fromStdString(Path("work"))).entryList(QDir::Files | QDir::Hidden),
              QStringList({".keep"}));
    // The recent list holds full paths, newest first.
    EXPECT_EQ(IniList(ProfileRecord.ConfigFile, "ProjMRU"),
              std::vector<std::string>({sites + "/second.Quorvel", documents + "/first.Quorvel"}));
}
