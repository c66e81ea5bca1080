/*
 * Tests of the document tabs: opening files into the editor of their kind, the Open dialog, new
 * untitled pages, Save, Save As, Save All, Close and Close All with their save questions, edit
 * commands sent to the active frame, and what a tab switch does to the project. Each test starts a
 * window from the fixture, writes its files with Write and drives the window through its actions.
 * It checks results through TabCount, Frame, ReadBytes and LogTexts. Script queues the answers and
 * file names for the dialogs and records what was asked or shown.
 */
#include "MainWindowFixture.h"

#include <QAction>
#include <QTabBar>
#include <QTest>
#include <filesystem>

using TDocumentTabsTest = TMainWindowFixture;

// The extension picks the kind: .css, .tip, .ini and .txt open as HTML, .js, .asp and .cgi as
// Script, and .png and .jp2 as Image.
TEST_F(TDocumentTabsTest, EachFileOpensInTheEditorOfItsKindAndOnlyOnce) {
    struct TCase {
        const char* Name;
        TDocumentKind Kind;
    };
    // Nine cases leave nine tabs, and a.js is the fifth of them, at index 4.
    const TCase cases[] = {
        {"a.css", TDocumentKind::HTML},   {"a.tip", TDocumentKind::HTML},  {"a.ini", TDocumentKind::HTML},
        {"a.txt", TDocumentKind::HTML},   {"a.js", TDocumentKind::Script}, {"a.asp", TDocumentKind::Script},
        {"a.cgi", TDocumentKind::Script}, {"a.png", TDocumentKind::Image}, {"a.jp2", TDocumentKind::Image}};
    TfrmMain& window = Start();
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        const int before = TabCount();
        window.OpenDocument(QString::fromStdString(Write(c.Name, "x")));
        ASSERT_EQ(TabCount(), before + 1);
        EXPECT_EQ(Frame(before)->Kind(), c.Kind);
        EXPECT_EQ(Parts(window).pcMDI()->tabText(before), c.Name);
    }
    // Selecting tab 0 first makes the index check below mean something: reopening a.js must move
    // to its existing tab 4 and must not add a tenth.
    Parts(window).pcMDI()->SelectTab(0);
    window.OpenDocument(QString::fromStdString(Path("a.js")));
    EXPECT_EQ(TabCount(), 9);
    EXPECT_EQ(Parts(window).pcMDI()->currentIndex(), 4);

    // Letter case counts: another spelling is another tab.
    window.OpenDocument(QString::fromStdString(Write("A.JS", "y")));
    EXPECT_EQ(TabCount(), 10);
    // none.html is never written, so opening it shows one message, made of the path, the "\n\r"
    // separator and "Missing File!", and adds no tab.
    window.OpenDocument(QString::fromStdString(Path("none.html")));
    EXPECT_EQ(Script.Messages(),
              QStringList({QString::fromStdString(Path("none.html") + "\n\rMissing File!")}));
    EXPECT_EQ(TabCount(), 10);
}

// Only one file name is queued. The first Open uses it and the second finds none, so its dialog
// counts as cancelled. Both dialogs are still recorded with their caption and filter.
TEST_F(TDocumentTabsTest, FileOpenUsesItsOwnTitleAndFilterAndLeavesTheProjectAlone) {
    const std::string page = Write("page.html", "p");
    TfrmMain& window = Start();
    Script.FileNames = {{QString::fromStdString(page)}};
    window.Commands().actFIleOpen->trigger();
    window.Commands().actFIleOpen->trigger(); // cancelled
    ASSERT_EQ(Script.FileDialogs.size(), 2u);
    EXPECT_EQ(Script.FileDialogs[0].Caption, "Open a file for editing");
    EXPECT_EQ(Script.FileDialogs[0].Filter,
              "Quorvel Editable Files (*.html *.htm *.xhtml *.tips *.jpg *.jpeg *.png *.css *.php *.bmp)");
    // One tab from the single file opened, and the project tree stays empty: a file opened for
    // editing is not added to the project.
    EXPECT_EQ(TabCount(), 1);
    EXPECT_TRUE(TreeFiles().empty());
}

TEST_F(TDocumentTabsTest, NewFileStartsFromTheBlankTemplateUntitled) {
    TfrmMain& window = Start();
    window.Commands().actFileNew->trigger();
    ASSERT_EQ(TabCount(), 1);
    EXPECT_EQ(Frame(0)->Kind(), TDocumentKind::HTML);
    EXPECT_EQ(Frame(0)->FileName(), "");
    EXPECT_EQ(Frame(0)->Text(), "<html>\n<body>\n</body>\n</html>");
    EXPECT_TRUE(Parts(window).pcMDI()->tabText(0).startsWith("Untitled"));
}

// A project is open, so the log already has a line before any save; mid(1) skips it.
TEST_F(TDocumentTabsTest, SaveLogsOneLinePerSavedEditorAndSkipsImages) {
    const std::string page = Write("p.htm", "p"), script = Write("s.js", "s"), image = Write("i.png", "i");
    TfrmMain& window = Start({QString::fromStdString(WriteProject("site.Quorvel", ""))});
    for (const std::string& file : {page, script, image})
        window.OpenDocument(QString::fromStdString(file));
    // Each tab is made active before its save, because Save acts on the selected tab. The image
    // tab gets the typed "+" too, but it writes nothing and logs nothing.
    for (int i = 0; i < 3; ++i) {
        Parts(window).pcMDI()->SelectTab(i);
        Frame(i)->Type("+");
        window.Commands().actFileSave->trigger();
    }
    EXPECT_EQ(LogTexts().mid(1), QStringList({QString::fromStdString(page + " - File Saved."),
                                              QString::fromStdString(script + " - File Saved.")}));
    EXPECT_EQ(ReadBytes(page), "+p");
    EXPECT_EQ(ReadBytes(script), "+s");
    EXPECT_EQ(ReadBytes(image), "i");

    // An untitled page asks for a name; cancelling saves nothing and logs nothing.
    window.Commands().actFileNew->trigger();
    Parts(window).pcMDI()->SelectTab(3);
    window.Commands().actFileSave->trigger();
    EXPECT_EQ(Frame(3)->FileName(), "");
    // Three log lines: the first one, plus one for each of the two saved editors. The cancelled
    // untitled save adds none.
    EXPECT_EQ(LogTexts().size(), 3);
}

TEST_F(TDocumentTabsTest, SaveAsAsksForANewNameAndSaveAllWritesEveryEditor) {
    const std::string a = Write("a.htm", "a"), b = Write("b.js", "b"), c = Write("c.css", "c");
    TfrmMain& window = Start();
    for (const std::string& file : {a, b, c})
        window.OpenDocument(QString::fromStdString(file));
    // Only the first two tabs are edited, so c.css still holds "c" after Save All.
    Frame(0)->Type("1");
    Frame(1)->Type("2");
    window.Commands().actFileSaveAll->trigger();
    EXPECT_EQ(ReadBytes(a), "1a");
    EXPECT_EQ(ReadBytes(b), "2b");
    EXPECT_EQ(ReadBytes(c), "c");

    // Save As writes the active tab's text under the new name and renames the tab, and b.js keeps
    // the "2b" that Save All wrote.
    const std::string copy = Path("copy.js");
    Script.FileNames = {{QString::fromStdString(copy)}};
    Parts(window).pcMDI()->SelectTab(1);
    window.Commands().actFileSaveAs->trigger();
    EXPECT_EQ(ReadBytes(copy), "2b");
    EXPECT_EQ(Frame(1)->FileName(), QString::fromStdString(copy));
    EXPECT_EQ(Parts(window).pcMDI()->tabText(1), "copy.js");
}

// b and d sit in folders that are removed after they open, so their writes fail.
TEST_F(TDocumentTabsTest, SaveAllSavesEveryOtherTabAndNamesEachThatFailed) {
    const std::string a = Write("a.htm", "a"), b = Write("gone/b.htm", "b"), c = Write("c.js", "c"),
                      d = Write("gone2/d.htm", "d");
    TfrmMain& window = Start();
    for (const std::string& file : {a, b, c, d})
        window.OpenDocument(QString::fromStdString(file));
    for (int i = 0; i < 4; ++i)
        Frame(i)->Type("new ");
    std::filesystem::remove_all(Path("gone"));
    std::filesystem::remove_all(Path("gone2"));

    // The failures don't stop the others. a and c are written, and one message names the header
    // line and then each failed file in tab order, the lines joined by "\n\r".
    window.Commands().actFileSaveAll->trigger();
    EXPECT_EQ(ReadBytes(a), "new a");
    EXPECT_EQ(ReadBytes(c), "new c");
    ASSERT_EQ(Script.Messages().size(), 1);
    const QStringList lines = Script.Messages()[0].split("\n\r");
    ASSERT_EQ(lines.size(), 3);
    EXPECT_EQ(lines[0], "These files could not be saved:");
    EXPECT_TRUE(lines[1].startsWith(QString::fromStdString(b + " - ")));
    EXPECT_TRUE(lines[2].startsWith(QString::fromStdString(d + " - ")));
    // A frame whose save failed stays modified; a saved one does not.
    EXPECT_TRUE(Frame(1)->IsModified());
    EXPECT_FALSE(Frame(2)->IsModified());
}

TEST_F(TDocumentTabsTest, CloseFileAsksForAModifiedTabAndKeepsItWhenTheSaveDoesNotHappen) {
    const std::string a = Write("a.htm", "old");
    TfrmMain& window = Start();
    window.OpenDocument(QString::fromStdString(a));
    Frame(0)->Type("new ");
    window.Commands().actFileClose->trigger(); // No: closed, the file keeps its content
    EXPECT_EQ(TabCount(), 0);
    EXPECT_EQ(ReadBytes(a), "old");

    // The untitled draft is answered Yes, but no file name is queued, so its name dialog is
    // cancelled and the tab stays open with its text.
    window.Commands().actFileNew->trigger();
    Frame(0)->Type("draft");
    Script.Answers = {mrYes}; // the save dialog is cancelled
    window.Commands().actFileClose->trigger();
    ASSERT_EQ(TabCount(), 1);
    EXPECT_TRUE(Frame(0)->Text().contains("draft"));

    // A write that fails reaches the error report; the tab stays with its text.
    Script.Answers = {mrYes};
    Script.FileNames = {{QString::fromStdString(Path("missing/folder/draft.html"))}};
    // The close handler is called directly so that EFileError reaches EXPECT_THROW. The folder in
    // the name does not exist, so the write fails and the tab is kept.
    EXPECT_THROW(Parts(window).pcMDI()->actFileCloseExecute(), EFileError);
    EXPECT_EQ(TabCount(), 1);

    Script.Answers = {mrYes};
    Script.FileNames = {{QString::fromStdString(Path("draft.html"))}};
    window.Commands().actFileClose->trigger();
    EXPECT_EQ(TabCount(), 0);
    EXPECT_TRUE(ReadBytes(Path("draft.html")).find("draft") != std::string::npos);
    // Four questions, one for each of the four close attempts above.
    EXPECT_EQ(Script.Questions().size(), 4);
}

// The tabs run a.htm, the untitled page, b.js, then the image. Only the first three are edited, so
// the image is never asked about.
TEST_F(TDocumentTabsTest, CloseAllAsksLeftToRightAndKeepsOnlyTheTabWhoseSaveDidNotHappen) {
    const std::string a = Write("a.htm", "a"), b = Write("b.js", "b"), image = Write("i.png", "i");
    TfrmMain& window = Start();
    window.OpenDocument(QString::fromStdString(a));
    window.Commands().actFileNew->trigger();
    window.OpenDocument(QString::fromStdString(b));
    window.OpenDocument(QString::fromStdString(image));
    Frame(0)->Type("A");
    Frame(1)->Type("draft");
    Frame(2)->Type("B");

    // The answers are used left to right: Yes saves a.htm; Yes on the untitled page is undone by
    // the cancelled name dialog; No closes b.js without writing it.
    Script.Answers = {mrYes, mrYes, mrNo}; // the untitled page's save dialog is cancelled
    window.Commands().actFileCloseAll->trigger();
    EXPECT_EQ(Script.Questions(),
              QStringList({QString::fromStdString(a) + "\n\rIs modified, save?", "\n\rIs modified, save?",
                           QString::fromStdString(b) + "\n\rIs modified, save?"}));
    EXPECT_EQ(ReadBytes(a), "Aa");
    EXPECT_EQ(ReadBytes(b), "b");
    ASSERT_EQ(TabCount(), 1);
    EXPECT_EQ(Frame(0)->FileName(), "");
    EXPECT_TRUE(Frame(0)->Text().contains("draft"));
}

// Calls records what each frame was asked to do. The text frame gets Cut, Copy and Paste, while
// the image frame reacts to Copy alone, as CopyImage.
TEST_F(TDocumentTabsTest, EditCommandsReachTheActiveFrameByKind) {
    TfrmMain& window = Start();
    window.Commands().actEditCopy->trigger(); // no tab: nothing happens
    window.OpenDocument(QString::fromStdString(Write("a.htm", "a")));
    window.OpenDocument(QString::fromStdString(Write("i.png", "i")));
    for (int i = 0; i < 2; ++i) {
        Parts(window).pcMDI()->SelectTab(i);
        window.Commands().actEditCut->trigger();
        window.Commands().actEditCopy->trigger();
        window.Commands().actEditPaste->trigger();
    }
    EXPECT_EQ(Frame(0)->Calls, QStringList({"Cut", "Copy", "Paste"}));
    EXPECT_EQ(Frame(1)->Calls, QStringList({"CopyImage"}));
}

// Opening documents selects their tabs without marking the session modified; only a click on a tab
// does.
TEST_F(TDocumentTabsTest, SwitchingTabsMarksTheProjectModified) {
    TfrmMain& window = Start({QString::fromStdString(WriteProject("site.Quorvel", ""))});
    window.OpenDocument(QString::fromStdString(Write("a.htm", "a")));
    window.OpenDocument(QString::fromStdString(Write("b.htm", "b")));
    EXPECT_FALSE(window.Session().Modified()); // opening is not the user's switch
    QTabBar* bar = Parts(window).pcMDI()->tabBar();
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(0).center());
    EXPECT_EQ(Parts(window).pcMDI()->currentIndex(), 0);
    // The test waits up to five seconds for the title, which shows the project name and that it is
    // modified.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return window.windowTitle() == QStringLiteral("[site.Quorvel] : Modified :  .:Quorvel:."); },
        5000));
    EXPECT_EQ(window.windowTitle(), QStringLiteral("[site.Quorvel] : Modified :  .:Quorvel:."));
}
