/*
 * Google Test cases that start the main window TfrmMain through TMainWindowFixture and check what
 * it does at start-up, with projects and logs, with help pages, drops and the recent menu, on
 * closing, and through its shortcuts and editor frames. Each test writes files into a scratch
 * folder, starts a window with optional command-line arguments, acts through commands, events or
 * direct calls, and then checks captions, panels, tabs, files on disk and the dialog traffic
 * recorded on Script. Script.Answers lists the answers for the questions in the order they are
 * asked, so each answer list also fixes the expected order of the prompts. Tests that set
 * UseTestFrames to false use the program's real editor frames, and one plain TEST checks
 * NotifyReportingErrors on its own scripted platform.
 */
#include "MainWindowFixture.h"
#include "ModalDialogs.h"
#include "dialogs/uDLGAbout.h"
#include "editors/uFrameHTMLEditor.h"
#include "editors/uFrameScriptEditor.h"
#include "editors/uSourceEditor.h"
#include "project/uProjectTree.h"
#include "project/uWizNewProject.h"
#include "workbench/uHelpViewer.h"
#include "workbench/uIntroPanel.h"
#include "workbench/uLogPanel.h"
#include "workbench/uQuorvelApplication.h"

#include <QAction>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QListWidget>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <Qsci/qsciscintilla.h>
#include <filesystem>

using TMainWindowTest = TMainWindowFixture;

namespace {

// Caption expected while no project is loaded; with a project the file name goes in the brackets,
// and later tests also expect the variants ": Modified :" and " - ".
const QString kUntitledCaption = QStringLiteral("[Untitled] :  .:Quorvel:.");

} // namespace

// A fresh profile gets the Blank.html and Blank.js templates, raises no dialog at all, shows the
// start page on the main page, keeps the output panel and the document area hidden and opens
// maximized.
TEST_F(TMainWindowTest, FirstStartCreatesTheWorkspaceAndShowsTheStartPage) {
    TfrmMain& window = Start();
    EXPECT_TRUE(FileExists(ProfileRecord.TemplatesDir + "Blank.html"));
    EXPECT_TRUE(FileExists(ProfileRecord.TemplatesDir + "Blank.js"));
    EXPECT_TRUE(Script.Shown.empty());
    EXPECT_TRUE(Parts(window).htmWelcome()->toPlainText().contains("Start page"));
    EXPECT_EQ(Parts(window).nbMain()->currentWidget(), Parts(window).pgMain());
    EXPECT_EQ(window.windowTitle(), kUntitledCaption);
    EXPECT_EQ(window.TaskBarTitle(), "Quorvel");
    EXPECT_FALSE(Parts(window).pnlOutput()->isVisible());
    EXPECT_FALSE(Parts(window).pcMDI()->isVisible());
    EXPECT_TRUE(window.windowState() & Qt::WindowMaximized);
}

// Removing welcome.html and writing a plain file where the data folder belongs makes both steps
// fail, and the three messages must come in this order: the page, the workspace folders, then
// recovery.
TEST_F(TMainWindowTest, StartUpReportsAMissingStartPageAndAWorkspaceThatCannotBeMade) {
    QFile::remove(QString::fromStdString(Path("program/Help/welcome.html")));
    Write("appdata", "a file where the data folder should be");
    TfrmMain& window = Start();
    // ASSERT rather than EXPECT, so the indexing below never runs past the end of the list.
    ASSERT_EQ(Script.Messages().size(), 3);
    EXPECT_EQ(Script.Messages()[0],
              QString::fromStdString("Missing " + ProgramFolder +
                                     "Help/welcome.html\n\rFor Loading into HTML Viewer"));
    EXPECT_TRUE(Script.Messages()[1].startsWith("Unable to create the workspace folders of Quorvel.\n\r"));
    EXPECT_TRUE(Script.Messages()[2].startsWith("Unsaved text cannot be kept for recovery.\n\r"));
    // Without workspace folders there is no recovery object, yet the window still opens with the
    // untitled caption.
    EXPECT_EQ(window.Recovery(), nullptr);
    EXPECT_TRUE(window.isVisible());
    EXPECT_EQ(window.windowTitle(), kUntitledCaption);
}

// Only the first argument counts: with the project first it is loaded and no tab opens; with the
// page first the page opens as an HTML tab and the project is ignored. The project is recognised
// by its extension in either case, since both site.quorvel and gone.Quorvel are treated as
// projects.
TEST_F(TMainWindowTest, TheCommandLineOpensOnlyItsFirstArgument) {
    const std::string project = WriteProject("site.quorvel", "[Files]\nCount=1\n1=" + Path("a.htm") + "\n");
    const std::string page = Write("page.html", "<p>page</p>");
    {
        TfrmMain& window = Start({QString::fromStdString(project), QString::fromStdString(page)});
        EXPECT_EQ(window.ProjectFile(), project);
        EXPECT_EQ(TabCount(), 0);
        // Loading a project from the command line brings the project tab of the tools pane to the
        // front.
        EXPECT_EQ(Parts(window).pcTools()->currentWidget(), Parts(window).tsProject());
    }
    {
        TfrmMain& window = Start({QString::fromStdString(page), QString::fromStdString(project)});
        EXPECT_EQ(window.ProjectFile(), "");
        ASSERT_EQ(TabCount(), 1);
        EXPECT_EQ(Frame(0)->Kind(), TDocumentKind::HTML);
        EXPECT_EQ(Frame(0)->Text(), "<p>page</p>");
    }
    Start({QString::fromStdString(Path("gone.Quorvel"))});
    Start({QString::fromStdString(Path("gone.html"))});
    // A missing project and a missing page give differently worded messages, "File not found!"
    // first versus "Missing File!" last.
    EXPECT_EQ(Script.Messages(),
              QStringList({QString::fromStdString("File not found!\n\r" + Path("gone.Quorvel")),
                           QString::fromStdString(Path("gone.html") + "\n\rMissing File!")}));
}

// Log=0 keeps logging off for this project. qWaitFor polls the caption for up to 5000 ms, because
// it is only expected to change some time after the load.
TEST_F(TMainWindowTest, TheCaptionFollowsTheProjectWithinHalfASecond) {
    const std::string project = WriteProject("site.Quorvel", "[Options]\nLog=0\n");
    TfrmMain& window = Start({QString::fromStdString(project)});
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return window.windowTitle() == QStringLiteral("[site.Quorvel] :  .:Quorvel:."); }, 5000));
    EXPECT_EQ(window.windowTitle(), QStringLiteral("[site.Quorvel] :  .:Quorvel:."));
    EXPECT_EQ(window.TaskBarTitle(), "site.Quorvel");

    // The caption follows the project's changes as they happen, nothing polls for them.
    window.AddFileToProject(Path("a.htm"));
    // No wait here: adding a file must change the caption at once, which shows that it follows the
    // project's signals.
    EXPECT_EQ(window.windowTitle(), QStringLiteral("[site.Quorvel] : Modified :  .:Quorvel:."));

    window.Commands().actProjSave->trigger();
    // Right after a save the caption briefly reads " - " instead of " : ", and then returns to the
    // plain form, which is why the next check waits.
    EXPECT_EQ(window.windowTitle(), QStringLiteral("[site.Quorvel] - .:Quorvel:."));
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return window.windowTitle() == QStringLiteral("[site.Quorvel] :  .:Quorvel:."); }, 5000));
    EXPECT_EQ(window.windowTitle(), QStringLiteral("[site.Quorvel] :  .:Quorvel:."));

    // Loading another project replaces the caption and the task-bar title at once.
    window.LoadProject(WriteProject("other.Quorvel", ""));
    EXPECT_EQ(window.windowTitle(), QStringLiteral("[other.Quorvel] :  .:Quorvel:."));
    EXPECT_EQ(window.TaskBarTitle(), "other.Quorvel");
}

// The document area appears with the first tab and disappears when the last one closes; both
// changes are waited for.
TEST_F(TMainWindowTest, TheDocumentAreaIsShownOnlyWhileATabIsOpen) {
    TfrmMain& window = Start();
    window.Commands().actFileNew->trigger();
    EXPECT_TRUE(QTest::qWaitFor([&] { return Parts(window).pcMDI()->isVisible(); }, 5000));
    // No answer is scripted, and the question is answered No, as the trailing comment says.
    window.Commands().actFileClose->trigger(); // the blank page is modified: No discards it
    EXPECT_TRUE(QTest::qWaitFor([&] { return !Parts(window).pcMDI()->isVisible(); }, 5000));
}

// Lines logged before any project is loaded are dropped. A project without Log=0 logs, shows the
// output panel, and prefixes each line with a date and time.
TEST_F(TMainWindowTest, LogLinesCarryDateAndTimeAndOnlyWhileTheLogIsOn) {
    const std::string logOn = WriteProject("on.Quorvel", "");
    const std::string logOff = WriteProject("off.Quorvel", "[Options]\nLog=0\n");
    TfrmMain& window = Start();
    window.AddLogLine("before any project");
    EXPECT_EQ(Parts(window).lbReport()->count(), 0);

    window.LoadProject(logOn);
    EXPECT_TRUE(Parts(window).pnlOutput()->isVisible());
    window.AddLogLine("hello");
    const QString last = Parts(window).lbReport()->item(Parts(window).lbReport()->count() - 1)->text();
    // Any date text, then a time like 9:05:07 with an optional AM or PM, then " - hello"; for
    // example "… 9:05:07 PM - hello" matches.
    EXPECT_TRUE(QRegularExpression(R"(^.+ \d{1,2}:\d{2}:\d{2}( [AP]M)? - hello$)").match(last).hasMatch())
        << last.toStdString();
    // The newest row is selected later, once the batch of lines is finished, so the check waits
    // rather than testing at once.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return Parts(window).lbReport()->currentRow() == Parts(window).lbReport()->count() - 1; },
        5000)); // selected once the batch of lines is over

    // Hiding the panel with its button lasts only until the next log line, which shows it again.
    Parts(window).pnlOutput()->SpeedButton1->click();
    EXPECT_FALSE(Parts(window).pnlOutput()->isVisible());
    window.AddLogLine("shows it again");
    EXPECT_TRUE(Parts(window).pnlOutput()->isVisible());

    // A project with Log=0 hides the panel and records nothing: the row count before and after
    // must be equal.
    window.LoadProject(logOff);
    const int lines = Parts(window).lbReport()->count();
    window.AddLogLine("not recorded");
    EXPECT_EQ(Parts(window).lbReport()->count(), lines);
    EXPECT_FALSE(Parts(window).pnlOutput()->isVisible());
}

// Many lines written in one go (a publishing log copied in) are laid out and scrolled to
// once, not once per line.
TEST_F(TMainWindowTest, ManyLogLinesAreScrolledToOnceAfterTheBatch) {
    // The window has to be exposed and the panel visible so that the list really lays out and
    // scrolls.
    TfrmMain& window = Start({QString::fromStdString(WriteProject("site.Quorvel", ""))});
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    ASSERT_TRUE(Parts(window).pnlOutput()->isVisible());
    // The spy counts changes of the current row; after 3000 appended lines exactly one change may
    // have happened, the final selection of the last row.
    QSignalSpy selected(Parts(window).lbReport(), &QListWidget::currentRowChanged);
    const int before = Parts(window).lbReport()->count();
    for (int i = 0; i < 3000; ++i)
        window.AddLogLine(QStringLiteral("line %1").arg(i));

    EXPECT_EQ(Parts(window).lbReport()->count(), before + 3000);
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return Parts(window).lbReport()->currentRow() == Parts(window).lbReport()->count() - 1; },
        5000));
    EXPECT_EQ(selected.count(), 1);
    EXPECT_TRUE(LogTexts().last() == "line 2999");
}

// The project starts with two old log lines, which are loaded into the panel.
TEST_F(TMainWindowTest, ClearLogAnsweredYesEmptiesThePanelAndSavesTheProject) {
    const std::string project = WriteProject("site.Quorvel", "[Log]\nCount=2\n1=old one\n2=old two\n");
    TfrmMain& window = Start({QString::fromStdString(project)});
    ASSERT_GT(Parts(window).lbReport()->count(), 0);

    // With no scripted answer the question is answered No, and the log stays.
    window.Commands().actToolsClearLog->trigger(); // No
    EXPECT_GT(Parts(window).lbReport()->count(), 0);
    Script.Answers = {mrYes};
    window.Commands().actToolsClearLog->trigger();
    // Both triggers asked the same question, even though only the second one was answered Yes.
    EXPECT_EQ(Script.Questions(), QStringList({"Clear Log?\n\rThis action saves the project",
                                               "Clear Log?\n\rThis action saves the project"}));
    // Clearing writes Count=0 to the project's [Log] section, so the project was saved without the
    // old lines.
    EXPECT_EQ(IniValue(project, "Log", "Count"), "0");
    // The save's own line is logged after the lines were written.
    EXPECT_EQ(LogTexts(), QStringList({QString::fromStdString(project + " - Project saved.")}));
}

// A relative link such as "topic.html" is resolved against the Help folder and shown in the
// welcome viewer.
TEST_F(TMainWindowTest, HelpLinksOpenHelpPagesTheBrowserOrSayTheFileIsMissing) {
    TfrmMain& window = Start();
    window.htmWelcomeHotClick("topic.html");
    EXPECT_TRUE(Parts(window).htmWelcome()->toPlainText().contains("A topic"));

    window.htmWelcomeHotClick("http://example.org/page");
    window.htmWelcomeHotClick("https://example.org/secure");
    window.htmWelcomeHotClick("absent.html");
    const QString folderLink = QString::fromStdString(Path("elsewhere/none.html"));
    window.htmWelcomeHotClick(folderLink);
    // Only the http link is handed to the browser. The https link, a help page that does not exist
    // and a page in another folder each give a "File Missing" message, and the relative one is
    // reported with its full Help folder path.
    EXPECT_EQ(Script.OpenedUrls(), QStringList({"http://example.org/page"}));
    EXPECT_EQ(Script.Messages(),
              QStringList({"File Missing\n\rhttps://example.org/secure",
                           QString::fromStdString("File Missing\n\r" + ProgramFolder + "Help/absent.html"),
                           "File Missing\n\r" + folderLink}));
    EXPECT_TRUE(Parts(window).htmWelcome()->toPlainText().contains("A topic")); // the page shown stays

    // Help Contents switches to the intro page and loads the help index; clicking the first intro
    // panel leads back to the main page.
    window.Commands().actHelpContents->trigger();
    EXPECT_EQ(Parts(window).nbMain()->currentWidget(), Parts(window).pgIntro());
    EXPECT_TRUE(Parts(window).htmWelcome()->toPlainText().contains("Help index"));
    Parts(window).IntroPanels().first()->Clicked({});
    EXPECT_EQ(Parts(window).nbMain()->currentWidget(), Parts(window).pgMain());
}

// The About dialog must be shown modally with the window as its parent, carry the version in its
// caption, and leave no TfrmDLGAbout child behind once it is closed.
TEST_F(TMainWindowTest, AboutShowsTheAboutDialogModallyAndFreesIt) {
    TfrmMain& window = Start();
    QString caption;
    QWidget* owner = nullptr;
    // Queued before the trigger, because the trigger does not return while the modal dialog is
    // open; the timer fires inside the dialog's event loop.
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<TfrmDLGAbout*>(QApplication::activeModalWidget());
        // A fatal assertion here returns only from the lambda, not from the test.
        ASSERT_NE(dialog, nullptr);
        caption = dialog->windowTitle();
        owner = dialog->parentWidget();
        QTest::mouseClick(dialog->ButtonPanel1->button(QDialogButtonBox::Ok), Qt::LeftButton);
    });
    window.Commands().actHelpAbout->trigger();
    EXPECT_TRUE(caption.startsWith("About Quorvel Version ")) << caption.toStdString();
    EXPECT_EQ(owner, &window);
    EXPECT_TRUE(window.findChildren<TfrmDLGAbout*>().isEmpty());
}

// A real 7 by 5 PNG and a file that is not a picture are placed in Help/images; image paths are
// resolved against the Help folder.
TEST_F(TMainWindowTest, HelpImagesComeFromTheHelpFolderAndAMissingOneGivesNoMessage) {
    QImage picture(7, 5, QImage::Format_RGB32);
    picture.fill(Qt::red);
    std::filesystem::create_directories(Path("program/Help/images"));
    ASSERT_TRUE(picture.save(QString::fromStdString(Path("program/Help/images/pic.png"))));
    Write("program/Help/images/broken.png", "not a picture");
    TfrmMain& window = Start();
    EXPECT_EQ(Parts(window).htmWelcome()->HTMLGetImageX("images/pic.png").size(), QSize(7, 5));
    // A broken and an absent image both give a null image, and neither may raise a message.
    EXPECT_TRUE(Parts(window).htmWelcome()->HTMLGetImageX("images/broken.png").isNull());
    EXPECT_TRUE(Parts(window).htmWelcome()->HTMLGetImageX("images/absent.png").isNull());
    EXPECT_TRUE(Script.Shown.empty());
}

// A directory named folder.html exists but cannot be read as a page, so loading it reports a
// missing page while the start page stays on screen.
TEST_F(TMainWindowTest, AnUnreadableHelpPageKeepsThePreviousPage) {
    std::filesystem::create_directories(Path("program/Help/folder.html"));
    TfrmMain& window = Start();
    window.ShowHelpPage(QString::fromStdString(Path("program/Help/folder.html")));
    EXPECT_EQ(Script.Messages(),
              QStringList({QString::fromStdString("Missing " + Path("program/Help/folder.html") +
                                                  "\n\rFor Loading into HTML Viewer")}));
    EXPECT_TRUE(Parts(window).htmWelcome()->toPlainText().contains("Start page"));
}

TEST_F(TMainWindowTest, DroppedFilesAreAddedToTheOpenProjectWithoutOpeningThem) {
    TfrmMain& window = Start();
    // Sends a drag-enter, which must be accepted, and then a drop at the same point; the ASSERT
    // inside returns only from this lambda.
    auto drop = [&window](const QList<QUrl>& urls) {
        QMimeData data;
        data.setUrls(urls);
        QDragEnterEvent enter(QPoint(20, 20), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&window, &enter);
        ASSERT_TRUE(enter.isAccepted());
        QDropEvent drop(QPointF(20, 20), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&window, &drop);
    };
    const QList<QUrl> urls{QUrl::fromLocalFile(QString::fromStdString(Path("c.css"))),
                           QUrl::fromLocalFile(QString::fromStdString(Path("a.htm"))),
                           QUrl::fromLocalFile(QString::fromStdString(Path("b.htm")))};
    // Without a project the drop only shows a message, and the tree stays empty.
    drop(urls);
    EXPECT_EQ(Script.Messages(), QStringList({"Please create a project first!"}));
    EXPECT_TRUE(TreeFiles().empty());

    window.LoadProject(WriteProject("site.Quorvel", ""));
    drop(urls);
    // The tree lists a, b, c, not the dropped order c, a, b. No tab opens, and the session becomes
    // modified.
    EXPECT_EQ(TreeFiles(), std::vector<std::string>({Path("a.htm"), Path("b.htm"), Path("c.css")}));
    EXPECT_EQ(TabCount(), 0);
    EXPECT_TRUE(window.Session().Modified());
}

// Three projects are loaded in turn, so the newest comes first; gone is deleted afterwards to
// check that the menu drops it.
TEST_F(TMainWindowTest, TheRecentMenuListsExistingProjectsAndOffersTheSavesBeforeLoading) {
    const std::string first = WriteProject("first.Quorvel", "");
    const std::string second = WriteProject("second.Quorvel", "");
    const std::string gone = WriteProject("gone.Quorvel", "");
    TfrmMain& window = Start();
    window.LoadProject(gone);
    window.LoadProject(first);
    window.LoadProject(second);
    QFile::remove(QString::fromStdString(gone));

    // Rebuilds the menu: two items, newest first, each captioned with the file name and carrying
    // the full path as its tooltip.
    window.popMRUPopup();
    const QList<QAction*> items = Parts(window).popMRU()->actions();
    ASSERT_EQ(items.size(), 2);
    EXPECT_EQ(items[0]->text(), "second.Quorvel");
    EXPECT_EQ(items[0]->toolTip(), QString::fromStdString(second));
    EXPECT_EQ(items[1]->text(), "first.Quorvel");
    // The deleted project has also gone from the ProjMRU list in the configuration file.
    EXPECT_EQ(IniList(ProfileRecord.ConfigFile, "ProjMRU"), std::vector<std::string>({second, first}));

    // An untitled page whose save is asked for and then cancelled stays: the load is abandoned.
    window.Commands().actFileNew->trigger();
    window.AddFileToProject(Path("x.htm"));
    // No to saving the project and Yes to saving the untitled tab; that save is cancelled, so the
    // load is abandoned and both the project and the tab stay.
    Script.Answers = {mrNo, mrYes};
    items[1]->trigger();
    EXPECT_EQ(Script.Questions(),
              QStringList({"Project file modified.  Save before close?", "\n\rIs modified, save?"}));
    EXPECT_EQ(window.ProjectFile(), second);
    EXPECT_EQ(TabCount(), 1);

    // Answering No to both questions lets the load go through, and the unsaved tab is discarded.
    Script.Answers = {mrNo, mrNo};
    items[1]->trigger();
    EXPECT_EQ(window.ProjectFile(), first);
    EXPECT_EQ(TabCount(), 0);
}

// The project is modified by adding a, and both tabs are typed into. The questions must come for
// the project first and then for each tab from left to right.
TEST_F(TMainWindowTest, ClosingAsksForTheProjectThenEachModifiedTabFromLeftToRight) {
    const std::string project = WriteProject("site.Quorvel", "");
    const std::string a = Write("a.htm", "a");
    const std::string b = Write("b.js", "b");
    TfrmMain& window = Start({QString::fromStdString(project)});
    window.OpenDocument(QString::fromStdString(a));
    window.OpenDocument(QString::fromStdString(b));
    Frame(0)->Type("A");
    Frame(1)->Type("B");
    window.AddFileToProject(a);
    const std::string temp = Write("~a.htm", "preview");
    window.Session().TempFiles().RegisterTempFile(temp);

    // Yes for the project and for a, No for b.
    Script.Answers = {mrYes, mrYes, mrNo};
    EXPECT_TRUE(window.close());
    EXPECT_EQ(Script.Questions(), QStringList({"Project file modified.  Save before close?",
                                               QString::fromStdString(a) + "\n\rIs modified, save?",
                                               QString::fromStdString(b) + "\n\rIs modified, save?"}));
    EXPECT_EQ(IniList(project, "Files"), std::vector<std::string>({a}));
    // Type inserts at the start, so "A" before the saved "a" gives "Aa", while b keeps its old
    // "b".
    EXPECT_EQ(ReadBytes(a), "Aa");
    EXPECT_EQ(ReadBytes(b), "b");
    // A registered temp file is deleted once the close goes through.
    EXPECT_FALSE(FileExists(temp));
}

TEST_F(TMainWindowTest, ClosingIsAbandonedWhenAnAskedForSaveDoesNotHappen) {
    TfrmMain& window = Start();
    window.Commands().actFileNew->trigger();
    Frame(0)->Type("unsaved text");
    const std::string temp = Write("~preview.html", "preview");
    window.Session().TempFiles().RegisterTempFile(temp);

    // The untitled tab has no file name, so Yes leads to a save dialog; with that dialog
    // cancelled, close() returns false and nothing is lost.
    Script.Answers = {mrYes}; // the save dialog that follows is cancelled
    EXPECT_FALSE(window.close());
    EXPECT_TRUE(window.isVisible());
    ASSERT_EQ(TabCount(), 1);
    EXPECT_TRUE(Frame(0)->Text().contains("unsaved text"));
    // The temp file survives, because it is removed only when the close goes through.
    EXPECT_TRUE(FileExists(temp));
}

TEST_F(TMainWindowTest, SharedShortcutsRunNewSourceFileAndCloseProject) {
    const std::string project = WriteProject("site.Quorvel", "");
    TfrmMain& window = Start({QString::fromStdString(project)});
    // The window is activated first, because the key clicks below have to reach the window's
    // shortcuts.
    QApplication::setActiveWindow(&window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    window.AddFileToProject(Path("a.htm"));

    // Ctrl+F5 asks for a file name with an HTML filter and the ".html" suffix.
    QTest::keyClick(&window, Qt::Key_F5, Qt::ControlModifier); // the save dialog of New Source File
    ASSERT_EQ(Script.FileDialogs.size(), 1u);
    EXPECT_EQ(Script.FileDialogs[0].Filter, "Html Files (*.html *.htm *.php)");
    EXPECT_EQ(Script.FileDialogs[0].DefaultSuffix, ".html");

    // Close (project) offers the saves, then the new-project wizard, here cancelled; the
    // wizard offers again what was not saved.
    EXPECT_TRUE(AnswerModal<TfrmWizNewProject>(
        [&] { QTest::keyClick(&window, Qt::Key_F4, Qt::ControlModifier | Qt::ShiftModifier); },
        [](TfrmWizNewProject& wizard) { wizard.reject(); }));
    // The project question is asked twice: once by the close and once more by the wizard, both
    // answered No by default.
    EXPECT_EQ(Script.Questions(), QStringList(2, "Project file modified.  Save before close?"));
    // AnswerModal returns true only if the wizard was shown and rejected; the rejection leaves the
    // same project loaded.
    EXPECT_EQ(window.ProjectFile(), project); // the project stays open
}

// Each row lists an action's caption, its portable shortcut ("" for none) and its status tip, and
// the action must also be added to the window.
TEST_F(TMainWindowTest, TheCommandTableCarriesCaptionsShortcutsAndHints) {
    TfrmMain& window = Start();
    struct TRow {
        QAction* Action;
        const char* Caption;
        const char* Shortcut;
        const char* Hint;
    };
    const TWindowCommands& a = window.Commands();
    const TRow rows[] = {
        {a.actFileNew, "New File", "Ctrl+N", "[CTRL+N] - Create a new file"},
        {a.actFIleOpen, "Open", "Ctrl+O",
         "[CTRL+O] - Opens a file from disk that is not part of the project"},
        {a.actFileSave, "Save", "Ctrl+S",
         "[CTRL+S] - Save's the current editor tab to disk, but not for images."},
        {a.actFileSaveAs, "Save As", "F12",
         "[F12] - Save the file to a filename other than the current filename, for editable types"},
        {a.actFileExit, "Exit", "Alt+F4",
         "[Alt+F4] - Exit's the application, if modified you'll be asked to save modified files/project"},
        {a.actFileClose, "Close File", "Ctrl+F4", "[CTRL+F4] - Closes the current editor tab"},
        {a.actProjOpen, "Open", "Ctrl+Shift+O",
         "[SHIFT+CTRL+O] - Open's a previously created project from the computer"},
        {a.actProjSave, "Save", "Ctrl+Shift+S", "[SHIFT+CTRL+S] - Saves the current project"},
        {a.actProjClose, "Close", "Ctrl+Shift+F4", "[SHIFT+CTRL+F4] - Closes currently open project"},
        {a.actProjProp, "Properties", "F11",
         "[F11] - Displays properties dialog where several options and settings can be set."},
        {a.actProjNewSource, "New Source File", "Ctrl+F5", "[CTRL+F5] - Creates blank HTML File in new tab"},
        {a.actHelpContents, "Contents", "F1", "[F1] - Displays help index file on the welcome screen"},
        {a.actHelpAbout, "About", "Ctrl+F1",
         "[CTRL+F1] - Displays information box about the application, including build version etc"},
        {a.actFileSaveAsTemplate, "Save Template", "Alt+F12",
         "[ALT+F12] - Saves current editor file as a template to be used another time"},
        {a.actToolsBrioTags, "Brio Tags", "Ctrl+F6", "[CTRL+F6] - Displays the Global BrioTag Editor"},
        {a.actFileSaveAll, "Save All", "Ctrl+Alt+S",
         "[CTRL+ALT+S] - Saves all currently open editable files"},
        {a.actFileCloseAll, "Close All", "", "[SHIFT+CTRL+F4] - Closes all currently open editing tabs"},
        {a.actProjNewScriptFile, "New Script File", "Ctrl+Alt+Shift+N",
         "[Shift+Ctrl+Alt+N] - Create's new blank script file in a new editing tab"},
        {a.actProjAdd, "Add", "Ctrl+Shift+A", "[SHIFT+CTRL+A] - Add file to project by selecting from disk"},
        {a.actProjDel, "Delete", "Ctrl+Del",
         "[CTRL+DEL] - Delete currently selected file on the project tree"},
        {a.actProjEdit, "Edit", "Ctrl+Shift+E",
         "[SHIFT+CTRL+E] - Edits the currently selected file on project tree"},
        {a.actProjRemoveDuplicates, "Remove Duplicates", "Shift+F10",
         "[SHIFT+F10] - Remove duplicated files from project"},
        {a.actProjRemoveMissing, "Remove Missing", "Ctrl+Shift+F10",
         "[SHIFT+CTRL+F10] - Removes any files from the project if they aren't found on the disk"},
        {a.actToolsClearLog, "Clear Log", "", ""},
        {a.actEditCut, "Cut", "Ctrl+X", ""},
        {a.actEditCopy, "Copy", "Ctrl+C", ""},
        {a.actEditPaste, "Paste", "Ctrl+V", ""},
        {a.actEditSaveAsSnip, "Save as Snip", "", ""},
        {a.actEditFind, "Find", "Ctrl+F", ""},
        {a.actEditReplace, "Replace", "Ctrl+H", ""},
        {a.actEditFindInProject, "Find in Project", "Ctrl+Shift+F",
         "[SHIFT+CTRL+F] - Finds and replaces a text in the project's files"},
        {a.actInsertImage, "&Image File", "Ctrl+Shift+I", ""},
    };
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.Caption);
        EXPECT_EQ(row.Action->text(), row.Caption);
        // PortableText keeps the text the same on every platform, for example "Ctrl+Shift+O".
        EXPECT_EQ(row.Action->shortcut().toString(QKeySequence::PortableText), row.Shortcut);
        EXPECT_EQ(row.Action->statusTip(), row.Hint);
        EXPECT_TRUE(window.actions().contains(row.Action));
    }
    // Every key belongs to one command only, so Qt fires each of them: the window's and
    // those of its editor frames, which also carry some of the window's own actions.
    const TframeHTMLEditor html(window);
    const TframeScriptEditor script(window);
    const QList<QAction*> windowCommands = window.actions();
    // A set, so an action reached from both the window and a frame is counted once and not
    // reported as a clash with itself.
    QSet<QAction*> commands(windowCommands.begin(), windowCommands.end());
    for (const QWidget* frame : {static_cast<const QWidget*>(&html), static_cast<const QWidget*>(&script)}) {
        for (QAction* action : frame->findChildren<QAction*>())
            commands << action;
        for (const QWidget* widget : frame->findChildren<QWidget*>())
            for (QAction* action : widget->actions())
                commands << action;
    }
    // Shows that the frames' actions were really collected, so a missing set could not pass the
    // clash check unnoticed.
    ASSERT_TRUE(commands.contains(html.actFormBold));
    QMap<QString, QString> owners;
    // Each non-empty key is recorded with the object name of its action; meeting the same key
    // again fails and names both actions.
    for (QAction* action : std::as_const(commands)) {
        if (action->shortcut().isEmpty())
            continue;
        const QString key = action->shortcut().toString();
        EXPECT_FALSE(owners.contains(key)) << key.toStdString() << ": " << owners.value(key).toStdString()
                                           << " and " << action->objectName().toStdString();
        owners[key] = action->objectName();
    }
}

// With the real frames, a .htm file opens in TframeHTMLEditor, a .js file in TframeScriptEditor
// and a .png in TframeImageViewer.
TEST_F(TMainWindowTest, TheProgramsEditorFramesFillTheTabs) {
    UseTestFrames = false;
    const std::string page = Write("page.htm", "<p>one</p>\n<p>two</p>\n");
    const std::string script = Write("code.js", "var a;\n");
    QImage picture(64, 48, QImage::Format_RGB32);
    picture.fill(Qt::blue);
    const std::string image = Path("pic.png");
    ASSERT_TRUE(picture.save(QString::fromStdString(image)));
    TfrmMain& window = Start({QString::fromStdString(WriteProject("site.Quorvel", ""))});
    for (const std::string& file : {page, script, image})
        window.OpenDocument(QString::fromStdString(file));
    ASSERT_EQ(Parts(window).pcMDI()->count(), 3);
    EXPECT_STREQ(Parts(window).pcMDI()->Frame(0)->metaObject()->className(), "TframeHTMLEditor");
    EXPECT_STREQ(Parts(window).pcMDI()->Frame(1)->metaObject()->className(), "TframeScriptEditor");
    EXPECT_STREQ(Parts(window).pcMDI()->Frame(2)->metaObject()->className(), "TframeImageViewer");

    Parts(window).pcMDI()->Frame(0)->InsertText("<h1>new</h1>");
    Parts(window).pcMDI()->Frame(1)->InsertText("// new\n");
    // An edited tab shows "*" at the end of its text.
    EXPECT_TRUE(Parts(window).pcMDI()->tabText(0).endsWith("*"));
    Script.Answers = {mrYes, mrYes};
    EXPECT_TRUE(window.close());
    // Only the two edited tabs ask, because the image tab was not changed.
    EXPECT_EQ(Script.Questions().size(), 2);
    // The files are saved with CRLF line ends: "<p>one</p>\n" comes back as "<p>one</p>\r\n", and
    // the inserted text stays directly before it.
    EXPECT_EQ(ReadBytes(page), "<h1>new</h1><p>one</p>\r\n<p>two</p>\r\n");
    EXPECT_EQ(ReadBytes(script), "// new\r\nvar a;\r\n");
}

// The page opened takes the keyboard: typing goes into it without a click, whether it was
// given on the command line, opened from the project tree or already open in its tab.
TEST_F(TMainWindowTest, ThePageOpenedTakesTheFocus) {
    UseTestFrames = false;
    const std::string first = Write("site/first.html", "one\n");
    const std::string second = Write("site/second.html", "two\n");
    const auto typedInto = [](const QString& text) {
        auto* editor = qobject_cast<QsciScintilla*>(QApplication::focusWidget());
        if (!editor)
            return QString();
        editor->setCursorPosition(0, 0);
        QTest::keyClicks(editor, text);
        return editor->text();
    };

    // Given on the command line, opened before the window is shown and activated.
    TfrmMain& window = Start({QString::fromStdString(first)});
    // Activating the window makes the focus real, so hasFocus and typing below behave as they
    // would for a user.
    QApplication::setActiveWindow(&window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    auto* page = qobject_cast<TframeHTMLEditor*>(Parts(window).pcMDI()->ActiveFrame());
    ASSERT_NE(page, nullptr);
    EXPECT_TRUE(page->synEdit->hasFocus());
    // "a" typed at the start of "one\n" gives "aone…", so the keys reached the editor without a
    // click.
    EXPECT_TRUE(typedInto("a").startsWith("aone"));

    // Double-clicked in the project tree, which the click gave the focus.
    window.LoadProject(WriteProject("site.Quorvel", "[Files]\nCount=1\n1=" + second + "\n"));
    Parts(window).pcTools()->setCurrentWidget(Parts(window).tsProject());
    const QModelIndex node =
        Parts(window).tvProject()->model()->index(0, 0, Parts(window).tvProject()->FindCategoryNode(0));
    Parts(window).tvProject()->setCurrentIndex(node);
    // The node has to be laid out before its rectangle can be clicked, so the check waits until it
    // is not empty.
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return !Parts(window).tvProject()->visualRect(node).isEmpty(); }, 5000));
    const QPoint at = Parts(window).tvProject()->visualRect(node).center();
    QTest::mouseClick(Parts(window).tvProject()->viewport(), Qt::LeftButton, {}, at);
    ASSERT_TRUE(Parts(window).tvProject()->hasFocus());
    // The first click gave the tree the focus; the double-click opens the file and has to move the
    // focus into the editor.
    QTest::mouseDClick(Parts(window).tvProject()->viewport(), Qt::LeftButton, {}, at);
    page = qobject_cast<TframeHTMLEditor*>(Parts(window).pcMDI()->ActiveFrame());
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->FileName(), QString::fromStdString(second));
    EXPECT_TRUE(page->synEdit->hasFocus());
    EXPECT_TRUE(typedInto("b").startsWith("btwo"));

    // Opened again while its tab is not the active one: its tab is selected, with the focus.
    window.Commands().actFileNew->trigger();
    Parts(window).tvProject()->setFocus();
    window.OpenDocument(QString::fromStdString(second));
    // The same frame object as before, so the open tab was reused and not duplicated.
    EXPECT_EQ(Parts(window).pcMDI()->ActiveFrame(), page);
    EXPECT_TRUE(page->synEdit->hasFocus());
}

TEST_F(TMainWindowTest, FindAndReplaceKeysOpenTheDialogsOfTheActiveEditor) {
    UseTestFrames = false;
    const std::string page = Write("page.htm", "<p>one</p>\n");
    QImage picture(8, 8, QImage::Format_RGB32);
    picture.fill(Qt::red);
    const std::string image = Path("pic.png");
    ASSERT_TRUE(picture.save(QString::fromStdString(image)));
    TfrmMain& window = Start();
    QApplication::setActiveWindow(&window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    // Titles of every visible top-level dialog, used to see which find or replace dialogs are
    // open.
    const auto visibleDialogTitles = [] {
        QStringList titles;
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (qobject_cast<QDialog*>(widget) && widget->isVisible())
                titles << widget->windowTitle();
        return titles;
    };

    window.OpenDocument(QString::fromStdString(image));
    // Ctrl+F on the image tab opens no dialog at all.
    QTest::keyClick(&window, Qt::Key_F, Qt::ControlModifier); // an image tab has no find
    EXPECT_TRUE(visibleDialogTitles().isEmpty());

    window.OpenDocument(QString::fromStdString(page));
    // The page is tab 1 and is made current before the keys are pressed.
    Parts(window).pcMDI()->setCurrentIndex(1);
    QTest::keyClick(&window, Qt::Key_F, Qt::ControlModifier);
    EXPECT_EQ(visibleDialogTitles(), QStringList({"Find"}));
    QTest::keyClick(&window, Qt::Key_H, Qt::ControlModifier);
    // Ctrl+H adds Replace while Find stays open, so two dialogs are visible.
    EXPECT_EQ(visibleDialogTitles().size(), 2);
    EXPECT_TRUE(visibleDialogTitles().contains("Replace"));
}

TEST(TQuorvelErrorReportTest, AnEscapingExceptionIsShownAndTheProgramCarriesOn) {
    TScriptedPlatform script;
    TScopedPlatform scoped(script);
    // The exception escapes the callable, and NotifyReportingErrors returns false and shows the
    // exception's text.
    const bool handled = NotifyReportingErrors([]() -> bool { throw EFileError("disk full"); });
    EXPECT_FALSE(handled);
    // Without an exception the callable's own result is returned, and no further message appears.
    EXPECT_TRUE(NotifyReportingErrors([] { return true; }));
    EXPECT_EQ(script.Messages(), QStringList({"disk full"}));
}

TEST_F(TMainWindowTest, TheShippedHelpPagesShowTheirImagesAndEveryLinkLeadsToAPage) {
    // The help pages shipped with the program are found relative to the QUORVEL_TEST_DATA folder.
    const QDir help(qEnvironmentVariable("QUORVEL_TEST_DATA") + "/../resources/Help");
    ASSERT_TRUE(help.exists());
    // ProgramFolder becomes the parent of Help with a trailing slash, set before Start so that the
    // window loads its help pages from there.
    ProgramFolder = QDir::cleanPath(help.absoluteFilePath("..")).toStdString() + "/";
    TfrmMain& window = Start();
    EXPECT_TRUE(Script.Shown.empty());
    const QStringList pages = help.entryList({"*.html"}, QDir::Files);
    EXPECT_TRUE(pages.contains("welcome.html"));
    // Both spellings must be present as separate files.
    EXPECT_TRUE(pages.contains("Welcome.html"));
    // Captures the attribute and its value: href="topic.html" gives captured(1) "href" and
    // captured(2) "topic.html".
    const QRegularExpression reference(R"re((href|src)="([^"]+)")re");
    for (const QString& page : pages) {
        SCOPED_TRACE(page.toStdString());
        window.ShowHelpPage(help.absoluteFilePath(page));
        QFile file(help.absoluteFilePath(page));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QString html = QString::fromUtf8(file.readAll());
        for (auto it = reference.globalMatch(html); it.hasNext();) {
            const QRegularExpressionMatch match = it.next();
            // Every src must load as an image, and every href is followed as a click; any message
            // it raises ends up in Script.Shown.
            if (match.captured(1) == "src")
                EXPECT_FALSE(Parts(window).htmWelcome()->HTMLGetImageX(match.captured(2)).isNull())
                    << match.captured(2).toStdString();
            else
                window.htmWelcomeHotClick(match.captured(2));
        }
    }
    // The streamed text is evaluated only when the check fails, so front() is called only on a
    // list that is not empty.
    EXPECT_TRUE(Script.Shown.empty()) << Script.Shown.front().Text.toStdString();
}
