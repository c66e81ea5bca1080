/*
 * Tests the main window's project commands against project files written to disk: loading, saving,
 * open, close, add, delete, pruning, creating files, and the errors each reports. A project file
 * is INI text whose list sections, built by ListSection, hold a Count and numbered entries. Each
 * test writes such a file, drives the window or its actions, then reads back the file, the tree,
 * the tabs and the log panel. Script records file dialogs and message boxes and supplies answers
 * queued beforehand, so every queue must be filled before the trigger that consumes it.
 */
#include "MainWindowFixture.h"
#include "ModalDialogs.h"
#include "project/core/uProjectFile.h"
#include "project/uProjectTree.h"
#include "project/uWizNewProject.h"
#include "storage/uBigIni.h"
#include "workbench/uLogPanel.h"

#include <QAction>
#include <QListWidget>
#include <QStackedWidget>
#include <QTest>
#include <QTimer>
#include <filesystem>

using TProjectCommandsTest = TMainWindowFixture;

namespace {

// Builds a list section with Count followed by 1-based keys. For example, Files with {x, y} gives
// "[Files]\nCount=2\n1=x\n2=y\n". Empty strings stay as entries, which Desktop lists use for
// untitled tabs.
std::string ListSection(const std::string& name, const std::vector<std::string>& entries) {
    std::string text = "[" + name + "]\nCount=" + std::to_string(entries.size()) + "\n";
    for (size_t i = 0; i < entries.size(); ++i)
        text += std::to_string(i + 1) + "=" + entries[i] + "\n";
    return text;
}

void Select(TProjectTree& tree, const QModelIndex& node) {
    // Makes node the tree's current item, which actProjDel and actProjEdit act on.
    tree.setCurrentIndex(node);
}

QModelIndex FirstFileOf(const TProjectTree& tree, int category) {
    // The first file row under the node that FindCategoryNode returns for category.
    return tree.model()->index(0, 0, tree.FindCategoryNode(category));
}

} // namespace

TEST_F(TProjectCommandsTest, LoadingFillsTheTreeReopensTheDesktopAndAppendsTheLog) {
    const std::string a = Write("site/a.htm", "a"), b = Write("site/b.js", "b"), c = Write("site/c.png", "");
    const std::string first = WriteProject("first.Quorvel", ListSection("Log", {"first line"}));
    // The Files list is stored out of category order and names gone.css, which is never written.
    // The Desktop holds a, an empty entry and b, with Current=1.
    const std::string second =
        WriteProject("second.Quorvel", ListSection("Files", {c, a, b, Path("site/gone.css")}) +
                                           ListSection("Desktop", {a, "", b}) + "Current=1\n" +
                                           ListSection("Log", {"stored one", "stored two"}));
    TfrmMain& window = Start();
    window.LoadProject(first);
    window.LoadProject(second);

    EXPECT_EQ(window.ProjectFile(), second);
    EXPECT_FALSE(window.Session().Modified());
    // The tree lists files grouped by category rather than in stored order, and keeps the missing
    // gone.css.
    EXPECT_EQ(TreeFiles(), std::vector<std::string>({a, Path("site/gone.css"), b, c}));
    // Two tabs: the empty Desktop entry opens nothing. Current counts tabs, so 1 selects b.
    ASSERT_EQ(TabCount(), 2);
    EXPECT_EQ(Frame(0)->FileName(), QString::fromStdString(a));
    EXPECT_EQ(Frame(1)->FileName(), QString::fromStdString(b));
    EXPECT_EQ(Parts(window).pcMDI()->currentIndex(), 1);
    // The first project's lines stay; the second's files are logged with the first's switch.
    EXPECT_EQ(LogTexts(), QStringList({"", QString::fromStdString(first + " - Loaded for editing."),
                                       QString::fromStdString(c + " - Added to project."),
                                       QString::fromStdString(a + " - Added to project."),
                                       QString::fromStdString(b + " - Added to project."),
                                       QString::fromStdString(Path("site/gone.css") + " - Added to project."),
                                       "", "", // the stored lines carry no date of this session
                                       QString::fromStdString(second + " - Loaded for editing.")}));
    // Stored log lines come back as panel rows around the new ones: row 0 is from the first
    // project, rows 6 and 7 from the second.
    EXPECT_EQ(Parts(window).lbReport()->item(0)->text(), "first line");
    EXPECT_EQ(Parts(window).lbReport()->item(6)->text(), "stored one");
    EXPECT_EQ(Parts(window).lbReport()->item(7)->text(), "stored two");
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return Parts(window).lbReport()->currentRow() == Parts(window).lbReport()->count() - 1; },
        5000)); // selected once the batch of lines is over
    EXPECT_TRUE(Script.Shown.empty());
    // The recent list holds the newest project first.
    EXPECT_EQ(IniList(ProfileRecord.ConfigFile, "ProjMRU"), std::vector<std::string>({second, first}));

    // A save stores every line of the panel, the new project's included.
    window.SaveProject(window.ProjectFile());
    // Nine entries, the lines listed above; as the saving test below shows, the line the save
    // itself logs is not among the stored ones.
    EXPECT_EQ(IniList(second, "Log").size(), 9u);
}

TEST_F(TProjectCommandsTest, LoadingAMissingFileChangesNothing) {
    const std::string a = Write("a.htm", "a");
    const std::string project =
        WriteProject("site.Quorvel", ListSection("Files", {a}) + ListSection("Desktop", {a}));
    TfrmMain& window = Start({QString::fromStdString(project)});
    window.LoadProject(Path("site")); // a folder is no project file
    window.LoadProject(Path("none.Quorvel"));
    // Each failed attempt shows its own message, with the path after a "\n\r" break. The open
    // project, its tree and its tab stay as they were.
    EXPECT_EQ(Script.Messages(),
              QStringList({QString::fromStdString("File not found!\n\r" + Path("site")),
                           QString::fromStdString("File not found!\n\r" + Path("none.Quorvel"))}));
    EXPECT_EQ(window.ProjectFile(), project);
    EXPECT_EQ(TreeFiles(), std::vector<std::string>({a}));
    EXPECT_EQ(TabCount(), 1);
}

TEST_F(TProjectCommandsTest, ADesktopWhoseFirstFileHasGoneOpensTheRestAndLeavesTheSelection) {
    const std::string b = Write("b.htm", "b");
    const std::string project =
        WriteProject("site.Quorvel", ListSection("Desktop", {Path("a.htm"), b}) + "Current=1\n");
    TfrmMain& window = Start({QString::fromStdString(project)});
    // A missing Desktop file is reported as its path, a "\n\r" break, then "Missing File!", and
    // the next entry is still opened.
    EXPECT_EQ(Script.Messages(), QStringList({QString::fromStdString(Path("a.htm") + "\n\rMissing File!")}));
    ASSERT_EQ(TabCount(), 1);
    EXPECT_EQ(Frame(0)->FileName(), QString::fromStdString(b));
    // Current=1 points past the single tab that opened, so the first tab stays selected.
    EXPECT_EQ(Parts(window).pcMDI()->currentIndex(), 0);
}

TEST_F(TProjectCommandsTest, SavingWritesFilesByCategoryTheDesktopAndTheLog) {
    const std::string project =
        WriteProject("site.Quorvel", "[Header]\nName=My site\n[Files]\nCount=3\n1=x\n2=y\n3=z\n");
    const std::string b = Write("b.css", "b"), a = Write("a.htm", "a"), s = Write("s.js", "s");
    TfrmMain& window = Start({QString::fromStdString(project)});
    // Clears the list the load filled, so only the four files added next are saved.
    window.Session().Files().Assign({});
    for (const std::string& file : {Path("i.png"), s, b, a})
        window.AddFileToProject(file);
    window.OpenDocument(QString::fromStdString(a));
    // Puts an untitled tab between a and s.
    window.Commands().actFileNew->trigger();
    window.OpenDocument(QString::fromStdString(s));
    // Selects the untitled middle tab, which is stored as the empty Desktop entry with Current=1.
    Parts(window).pcMDI()->SelectTab(1);

    window.Commands().actProjSave->trigger();
    EXPECT_FALSE(window.Session().Modified());
    EXPECT_EQ(IniList(project, "Files"), std::vector<std::string>({a, b, s, Path("i.png")}));
    EXPECT_EQ(IniList(project, "Desktop"), std::vector<std::string>({a, "", s}));
    EXPECT_EQ(IniValue(project, "Desktop", "Current"), "1");
    EXPECT_EQ(IniValue(project, "Header", "Name"), "My site");
    // The save stamps a Modified key in the Header section.
    EXPECT_NE(IniValue(project, "Header", "Modified"), "<missing>");
    EXPECT_EQ(LogTexts().last(), QString::fromStdString(project + " - Project saved."));
    // The stored log has one line fewer than the panel: the "Project saved." line is logged after
    // the log is written.
    EXPECT_EQ(IniList(project, "Log").size(), static_cast<size_t>(Parts(window).lbReport()->count() - 1));

    // Reloading skips the untitled entry silently and activates the saved tab.
    window.LoadProject(project);
    EXPECT_TRUE(Script.Shown.empty());
    ASSERT_EQ(TabCount(), 2);
    // The untitled entry is skipped, so the tabs are a and s, and Current=1 now lands on s.
    EXPECT_EQ(Parts(window).pcMDI()->currentIndex(), 1);
    EXPECT_EQ(Frame(1)->FileName(), QString::fromStdString(s));
}

TEST_F(TProjectCommandsTest, SavingWithTheLogOffLeavesTheStoredLogAlone) {
    const std::string project =
        WriteProject("site.Quorvel", "[Options]\nLog=0\n" + ListSection("Log", {"kept"}));
    TfrmMain& window = Start({QString::fromStdString(project)});
    // Only the stored line shows; with the log off, the load adds no line of its own.
    EXPECT_EQ(Parts(window).lbReport()->count(), 1);
    window.AddFileToProject(Path("a.htm"));
    window.SaveProject(project);
    // The stored log is kept as it was rather than rewritten from the panel.
    EXPECT_EQ(IniList(project, "Log"), std::vector<std::string>({"kept"}));
    EXPECT_FALSE(Parts(window).pnlOutput()->isVisible());
}

TEST_F(TProjectCommandsTest, AFailedSaveKeepsTheProjectModifiedAndClaimsNothing) {
    // Written under gone/, a folder that is removed before the save so that the write fails.
    const std::string project = WriteProject("gone/site.Quorvel", "");
    TfrmMain& window = Start({QString::fromStdString(project)});
    window.AddFileToProject(Path("a.htm"));
    const QStringList before = LogTexts();
    std::filesystem::remove_all(Path("gone"));
    // The failure comes out as EFileError, the project stays modified, and no line is added to the
    // log.
    EXPECT_THROW(window.SaveProject(project), EFileError);
    EXPECT_TRUE(window.Session().Modified());
    EXPECT_EQ(LogTexts(), before);
}

TEST_F(TProjectCommandsTest, SaveWithoutAProjectDoesNothing) {
    TfrmMain& window = Start();
    // With no project open, both commands return without opening any dialog, and no settings file
    // is created.
    window.Commands().actProjSave->trigger();
    window.Commands().actProjAdd->trigger();
    EXPECT_TRUE(Script.Shown.empty());
    EXPECT_FALSE(FileExists(ProfileRecord.ConfigFile));
}

TEST_F(TProjectCommandsTest, OpenAsksForAFileThenOffersTheSavesThenLoads) {
    const std::string project = WriteProject("site.Quorvel", "");
    TfrmMain& window = Start();
    window.Commands().actHelpContents->trigger();
    window.Commands().actProjOpen->trigger(); // cancelled
    EXPECT_EQ(window.ProjectFile(), "");
    // No file name was queued, so the one load dialog is cancelled and nothing is loaded.
    ASSERT_EQ(Script.FileDialogs.size(), 1u);
    EXPECT_EQ(Script.FileDialogs[0].Caption, "Load project file");
    EXPECT_EQ(Script.FileDialogs[0].Filter, "Quorvel Projects (*.Quorvel)");

    window.Commands().actFileNew->trigger();
    Frame(0)->Type("text");
    Script.FileNames = {{QString::fromStdString(project)}};
    window.Commands().actProjOpen->trigger(); // the tab's question answered No
    // The untitled tab has no name, so the question starts straight after the "\n\r" break.
    EXPECT_EQ(Script.Questions(), QStringList({"\n\rIs modified, save?"}));
    EXPECT_EQ(window.ProjectFile(), project);
    // After the No, the unsaved tab is closed without saving, the project loads with no tabs, and
    // the main page is shown.
    EXPECT_EQ(TabCount(), 0);
    EXPECT_EQ(Parts(window).nbMain()->currentWidget(), Parts(window).pgMain());
}

TEST_F(TProjectCommandsTest, CloseOffersTheSavesAndKeepsTheProjectOpen) {
    const std::string project = WriteProject("site.Quorvel", "");
    TfrmMain& window = Start({QString::fromStdString(project)});
    window.AddFileToProject(Path("a.htm"));
    // Yes to the save question, so the added file is written before the close goes on.
    Script.Answers = {mrYes};
    // Closing opens the new-project wizard; rejecting it leaves the current project open.
    EXPECT_TRUE(AnswerModal<TfrmWizNewProject>([&] { window.Commands().actProjClose->trigger(); },
                                               [](TfrmWizNewProject& wizard) { wizard.reject(); }));
    EXPECT_EQ(IniList(project, "Files"), std::vector<std::string>({Path("a.htm")}));
    EXPECT_EQ(window.ProjectFile(), project);
    EXPECT_EQ(TreeFiles().size(), 1u);
}

TEST_F(TProjectCommandsTest, AddPutsEachChosenFileUnderItsCategory) {
    TfrmMain& window = Start({QString::fromStdString(WriteProject("site.Quorvel", ""))});
    // Neither file exists on disk; adding does not require that. They are chosen as b.css then
    // a.htm.
    Script.FileNames = {{QString::fromStdString(Path("b.css")), QString::fromStdString(Path("a.htm"))}};
    window.Commands().actProjAdd->trigger();
    EXPECT_EQ(Script.FileDialogs[0].Caption, "Add existing files to project");
    EXPECT_TRUE(
        Script.FileDialogs[0].Filter.startsWith("All Known Types (*.htm *.html *.xhtml *.htm? *.jpg"));
    // The tree orders them by category, a.htm first, while the log keeps the order they were
    // chosen in.
    EXPECT_EQ(TreeFiles(), std::vector<std::string>({Path("a.htm"), Path("b.css")}));
    EXPECT_EQ(LogTexts().mid(1),
              QStringList({QString::fromStdString(Path("b.css") + " - Added to project."),
                           QString::fromStdString(Path("a.htm") + " - Added to project.")}));
    EXPECT_TRUE(window.Session().Modified());
}

TEST_F(TProjectCommandsTest, DeleteRemovesOnlyAFileNodeAndLeavesTheFileOnDisk) {
    const std::string a = Write("a.htm", "a");
    TfrmMain& window =
        Start({QString::fromStdString(WriteProject("site.Quorvel", ListSection("Files", {a})))});
    // With a category node selected, deleting does nothing and the project stays unmodified.
    Select(*Parts(window).tvProject(), Parts(window).tvProject()->FindCategoryNode(0));
    window.Commands().actProjDel->trigger();
    EXPECT_EQ(TreeFiles().size(), 1u);
    EXPECT_FALSE(window.Session().Modified());

    Select(*Parts(window).tvProject(), FirstFileOf(*Parts(window).tvProject(), 0));
    window.Commands().actProjDel->trigger();
    EXPECT_TRUE(TreeFiles().empty());
    EXPECT_TRUE(window.Session().Modified());
    EXPECT_EQ(LogTexts().last(), QString::fromStdString(a + " - Removed from project."));
    // Only the project entry goes; the file stays on disk.
    EXPECT_TRUE(FileExists(a));
}

TEST_F(TProjectCommandsTest, EditAndDoubleClickOpenTheSelectedFile) {
    const std::string a = Write("a.htm", "a");
    TfrmMain& window =
        Start({QString::fromStdString(WriteProject("site.Quorvel", ListSection("Files", {a})))});
    window.Commands().actProjEdit->trigger(); // nothing selected: still marks the project
    EXPECT_EQ(TabCount(), 0);
    EXPECT_TRUE(window.Session().Modified());

    // Cleared so that the next check shows whether opening by double click marks the project.
    window.Session().SetModified(false);
    const QModelIndex node = FirstFileOf(*Parts(window).tvProject(), 0);
    Select(*Parts(window).tvProject(), node);
    // Waits up to 5 s for the tree to lay out the row, so visualRect gives a point that can be
    // clicked.
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return !Parts(window).tvProject()->visualRect(node).isEmpty(); }, 5000));
    const QRect rect = Parts(window).tvProject()->visualRect(node);
    QTest::mouseClick(Parts(window).tvProject()->viewport(), Qt::LeftButton, {}, rect.center());
    QTest::mouseDClick(Parts(window).tvProject()->viewport(), Qt::LeftButton, {}, rect.center());
    ASSERT_EQ(TabCount(), 1);
    // Opening by double click does not mark the project; only actProjEdit does.
    EXPECT_FALSE(window.Session().Modified());
    window.Commands().actProjEdit->trigger(); // already open: selects its tab
    EXPECT_EQ(TabCount(), 1);
    EXPECT_TRUE(window.Session().Modified());
}

TEST_F(TProjectCommandsTest, RemoveDuplicatesAndRemoveMissingMarkTheProjectOnlyWhenTheyRemove) {
    const std::string a = Write("a.htm", "a");
    std::string upper = a;
    // upper differs from a only in the case of its last five characters, "a.htm" becoming "A.HTM".
    upper.replace(upper.size() - 5, 5, "A.HTM");
    TfrmMain& window = Start({QString::fromStdString(
        WriteProject("site.Quorvel", ListSection("Files", {a, Path("gone.css"), upper})))});
    // Names that differ only in case count as duplicates: of the pair, upper stays, and gone.css
    // is kept.
    window.Commands().actProjRemoveDuplicates->trigger();
    EXPECT_EQ(TreeFiles(), std::vector<std::string>({upper, Path("gone.css")}));
    // The window title is waited on for up to 5 s until it shows the project as modified.
    EXPECT_TRUE(QTest::qWaitFor([&] { return window.windowTitle().contains("Modified"); }, 5000));

    window.Session().SetModified(false);
    // A second run finds no duplicates and leaves the project unmodified.
    window.Commands().actProjRemoveDuplicates->trigger();
    EXPECT_FALSE(window.Session().Modified());

    window.Commands().actProjRemoveMissing->trigger(); // the upper-cased name does not exist either
    EXPECT_TRUE(TreeFiles().empty());
    EXPECT_TRUE(window.Session().Modified());
    // Seven top-level rows remain after every file is removed; the removal only takes file rows.
    EXPECT_EQ(Parts(window).tvProject()->model()->rowCount(), 7);
}

TEST_F(TProjectCommandsTest, NewSourceAndScriptFilesStartFromTheBlankTemplatesAndJoinTheProject) {
    const std::string page = Write("page.html", "old content");
    const std::string script = Path("code.js");
    TfrmMain& window = Start({QString::fromStdString(WriteProject("site.Quorvel", ""))});
    window.Commands().actProjNewSource->trigger(); // cancelled
    EXPECT_EQ(TabCount(), 0);

    // Two answers queued: page for the new source, script for the new script file. FileDialogs[0]
    // is the cancelled dialog.
    Script.FileNames = {{QString::fromStdString(page)}, {QString::fromStdString(script)}};
    window.Commands().actProjNewSource->trigger();
    window.Commands().actProjNewScriptFile->trigger();
    EXPECT_EQ(Script.FileDialogs[1].Filter, "Html Files (*.html *.htm *.php)");
    EXPECT_EQ(Script.FileDialogs[2].Filter,
              "Script Files (*.js *.jScript *.pl *.pm *.cgi *.vb *.vbs *.vbscript)");
    EXPECT_EQ(Script.FileDialogs[2].DefaultSuffix, ".js");
    // page.html held other content before; it is overwritten with the blank HTML template.
    EXPECT_EQ(ReadBytes(page), "<html>\n<body>\n</body>\n</html>");
    EXPECT_EQ(ReadBytes(script), "// blank");
    ASSERT_EQ(TabCount(), 2);
    EXPECT_EQ(Parts(window).pcMDI()->tabText(0), "page.html");
    EXPECT_EQ(Frame(0)->Kind(), TDocumentKind::HTML);
    EXPECT_EQ(Frame(1)->Kind(), TDocumentKind::Script);
    EXPECT_EQ(TreeFiles(), std::vector<std::string>({page, script}));
    // The new page is saved, added, then logged as created; the script is added, then logged as
    // created, with no save line.
    EXPECT_EQ(LogTexts().mid(1),
              QStringList({QString::fromStdString(page + " - File Saved."),
                           QString::fromStdString(page + " - Added to project."),
                           QString::fromStdString(page + " - Created for project."),
                           QString::fromStdString(script + " - Added to project."),
                           QString::fromStdString(script + " - Script created for project.")}));
}

TEST_F(TProjectCommandsTest, NewSourceFileWithoutABlankTemplateStartsEmpty) {
    TfrmMain& window = Start();
    // Without Blank.html in the templates folder, the new file is created empty.
    std::filesystem::remove(ProfileRecord.TemplatesDir + "Blank.html");
    const std::string page = Path("page.html");
    Script.FileNames = {{QString::fromStdString(page)}};
    window.Commands().actProjNewSource->trigger();
    EXPECT_TRUE(FileExists(page));
    EXPECT_EQ(ReadBytes(page), "");
    EXPECT_EQ(TreeFiles(), std::vector<std::string>({page})); // no project is needed
    EXPECT_TRUE(window.Session().Modified());
}

TEST_F(TProjectCommandsTest, ARecentListThatCannotBeWrittenLeavesOneWholeProjectOpen) {
    const std::string a = Write("a.htm", "a"), b = Write("b.htm", "b");
    const std::string first = WriteProject("first.Quorvel", ListSection("Files", {a}));
    const std::string second = WriteProject("second.Quorvel", ListSection("Files", {b}));
    TfrmMain& window = Start({QString::fromStdString(first)});
    // The settings file's place is taken by a folder: the recent list cannot be written.
    std::filesystem::remove(ProfileRecord.ConfigFile);
    std::filesystem::create_directory(ProfileRecord.ConfigFile);

    window.LoadProject(second);
    ASSERT_EQ(Script.Messages().size(), 1);
    // The failure is reported once, and the load itself still completes.
    EXPECT_TRUE(Script.Messages()[0].startsWith("The project was loaded, but the list of recent projects"));
    EXPECT_EQ(window.ProjectFile(), second);
    EXPECT_EQ(TreeFiles(), std::vector<std::string>({b}));
    EXPECT_FALSE(window.Session().Modified());

    window.AddFileToProject(a);
    window.Commands().actProjSave->trigger();
    // Only the second project is saved, b then a; the first project's file is untouched.
    EXPECT_EQ(IniList(second, "Files"), std::vector<std::string>({b, a}));
    EXPECT_EQ(IniList(first, "Files"), std::vector<std::string>({a}));
    EXPECT_FALSE(window.Session().Modified());
    EXPECT_EQ(Script.Messages().size(), 2); // the save is reported the same way, and done
}

TEST_F(TProjectCommandsTest, ADesktopDocumentThatCannotBeReadIsReportedAndTheRestLoads) {
    const std::string a = Write("a.htm", "a"), b = Write("b.htm", "b");
    const std::string unreadable = "/proc/self/mem"; // a file that even root cannot read from the start
    ASSERT_TRUE(FileExists(unreadable));
    const std::string project =
        WriteProject("site.Quorvel", "[Options]\nLog=0\n" + ListSection("Files", {a, b}) +
                                         ListSection("Desktop", {a, unreadable, b}) + "Current=1\n" +
                                         ListSection("Log", {"kept"}));
    TfrmMain& window = Start();
    // The added file leaves the window modified before the load; the load must clear that.
    window.AddFileToProject(Path("old.htm"));

    window.LoadProject(project);
    ASSERT_EQ(Script.Messages().size(), 1);
    // One message lists the documents that could not be opened, each path followed by " - " and a
    // reason.
    EXPECT_TRUE(Script.Messages()[0].startsWith(QString::fromStdString(
        "These documents of the project could not be opened:\n\r" + unreadable + " - ")));
    EXPECT_EQ(window.ProjectFile(), project);
    EXPECT_EQ(TreeFiles(), std::vector<std::string>({a, b}));
    // The tabs are a and b; the unreadable entry does not count, so Current=1 selects b.
    ASSERT_EQ(TabCount(), 2);
    EXPECT_EQ(Frame(1)->FileName(), QString::fromStdString(b));
    EXPECT_EQ(Parts(window).pcMDI()->currentIndex(), 1);
    // With Log=0, the stored line is the last panel row, since the load adds no line after it.
    EXPECT_EQ(Parts(window).lbReport()->item(Parts(window).lbReport()->count() - 1)->text(), "kept");
    EXPECT_FALSE(window.Session().LogEnabled());
    EXPECT_FALSE(window.Session().Modified());
}

TEST_F(TProjectCommandsTest, APathTooLongForTheProjectFileIsRefusedWhereverItIsAdded) {
    const std::string project = WriteProject("site.Quorvel", "");
    TfrmMain& window = Start({QString::fromStdString(project)});
    // The name alone is MaxListPathBytes characters before the folder and ".htm" are added, so the
    // path is past the limit the message names.
    const QString tooLong = QString::fromStdString(Path(std::string(MaxListPathBytes, 'x') + ".htm"));
    const QString fine = QString::fromStdString(Path("fine.htm"));
    const QString refused = "These paths are too long for the project file (at most 250 bytes, on one line), "
                            "so the files were not added:\n\r" +
                            tooLong;

    // Four ways of adding are tried: Add with one long name and one fine name, a drop, New Source
    // and New Script File. Each refuses the long path with the same message.
    Script.FileNames = {{tooLong, fine}};
    window.Commands().actProjAdd->trigger();
    window.FormDropFiles({tooLong});
    Script.FileNames = {{tooLong}, {tooLong}};
    window.Commands().actProjNewSource->trigger();
    window.Commands().actProjNewScriptFile->trigger();
    EXPECT_EQ(Script.Messages(), QStringList({refused, refused, refused, refused}));
    EXPECT_EQ(TreeFiles(), std::vector<std::string>({fine.toStdString()}));
    EXPECT_EQ(TabCount(), 0);
    // The refused new source file is never created on disk.
    EXPECT_FALSE(FileExists(tooLong.toStdString()));
}

TEST_F(TProjectCommandsTest, AnEntryCutShortInTheProjectFileIsReportedOnLoad) {
    // The name is 253 bytes minus the folder and one separator byte, so cut comes to exactly 253
    // bytes.
    const std::string cut = Path(std::string(253 - Path("").size() - 1, 'c'));
    ASSERT_EQ(cut.size(), 253u); // "1=" and the entry fill the line
    const std::string project = WriteProject("site.Quorvel", ListSection("Files", {cut, Path("b.htm")}));
    Start({QString::fromStdString(project)});
    // The over-long entry is reported once on load as cut short.
    EXPECT_EQ(Script.Messages(),
              QStringList({QString::fromStdString("These entries of the project's file list were cut short "
                                                  "in the project file and name no file:\n\r" +
                                                  cut)}));
    EXPECT_EQ(TreeFiles().size(), 2u); // kept, as any missing file is
}

TEST_F(TProjectCommandsTest, PublishStopsWhenASaveAskedForDidNotHappen) {
    const std::string project = WriteProject("site.Quorvel", "");
    TfrmMain& window = Start({QString::fromStdString(project)});
    window.Commands().actFileNew->trigger();
    Frame(0)->Type("draft");
    Script.Answers = {mrYes}; // the save dialog that follows is cancelled
    QStringList shown;
    // A zero timer closes whatever modal is active once the event loop runs and records its title.
    // An empty list afterwards means the publish dialog never opened.
    QTimer::singleShot(0, &window, [&shown] {
        if (QWidget* dialog = QApplication::activeModalWidget()) {
            shown << dialog->windowTitle();
            dialog->close();
        }
    });
    window.Commands().actProjPublish->trigger();
    QCoreApplication::processEvents();
    EXPECT_EQ(Script.Questions(), QStringList({"\n\rIs modified, save?"}));
    EXPECT_TRUE(shown.isEmpty());
    // The draft was neither saved nor dropped: the tab still holds it.
    EXPECT_TRUE(Frame(0)->Text().contains("draft"));
}
