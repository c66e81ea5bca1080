/*
 * Tests the snippet and template libraries in the profile's folders: saving a selection or a page
 * under a typed name, the two tool lists that show the files, and double-clicking a row to insert
 * a snippet or replace a page with a template. The scripted platform answers name prompts from
 * Inputs and records what is shown, and saved files are read back as bytes to check their CRLF
 * line ends. Lists are rebuilt when their tool page is shown, so DoubleClick switches pages first.
 */
#include "MainWindowFixture.h"
#include "editors/uFrameHTMLEditor.h"
#include "editors/uFrameScriptEditor.h"
#include "editors/uSourceEditor.h"
#include "storage/uFileIO.h"
#include "workbench/uLibraryList.h"

#include <QApplication>
#include <QDir>
#include <QIcon>
#include <QRegularExpression>
#include <QStackedWidget>
#include <QTest>
#include <QToolBar>

namespace {

class TLibrariesTest : public TMainWindowFixture {
protected:
    // The program's editor frames are needed for synEdit, the script frame's toolbar and real
    // saving.
    TLibrariesTest() { UseTestFrames = false; }

    TfrmMain& StartOnMainPage() {
        TfrmMain& window = Start();
        window.ShowMainPage();
        return window;
    }

    // Returns null when the active frame is not a source frame, so each caller asserts before use.
    TSourceDocumentFrame* Open(const std::string& path) {
        Window->OpenDocument(QString::fromStdString(path));
        return qobject_cast<TSourceDocumentFrame*>(Parts(*Window).pcMDI()->ActiveFrame());
    }

    // Column 0 holds the file name and column 1 its full path, as the first test checks.
    static QStringList Column(const TLibraryList& list, int column) {
        QStringList texts;
        for (int row = 0; row < list.rowCount(); ++row)
            texts << list.item(row, column)->text();
        return texts;
    }

    // Saves the page's whole text as a snippet or template (command) answering name; the messages shown.
    QStringList SaveSelectionAs(TSourceDocumentFrame& frame, QAction& command, const char* name) {
        // Shown is emptied first so earlier prompts are not counted, and the whole text is
        // selected because nothing is saved without a selection.
        Script.Shown.clear();
        frame.synEdit->selectAll();
        Script.Inputs = {QString::fromLatin1(name)};
        command.trigger();
        return Script.Messages();
    }

    // Shows the list's page, which rebuilds the lists, and double-clicks the row of name.
    void DoubleClick(TLibraryList* list, QWidget* page, const QString& name) {
        Parts(*Window).pcTools()->setCurrentWidget(page);
        // indexOf gives -1 for a name that is not listed, which fails the assert before any click.
        const int row = int(Column(*list, 0).indexOf(name));
        ASSERT_GE(row, 0) << name.toStdString();
        // Waits until the list is exposed so visualItemRect maps to an on-screen position.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(list));
        const QPoint at = list->visualItemRect(list->item(row, 0)).center();
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at); // selects the row
        QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, at);
    }
};

// The LF in the selection is written as CRLF with a CRLF added at the end. The typed ".txt"
// becomes ".snp", and the list on show updates without a page change.
TEST_F(TLibrariesTest, ASelectionSavedAsSnipIsWrittenWithCrLfAndListedAtOnce) {
    const std::string page = Write("page.html", "one\ntwo\nthree\n");
    TfrmMain& window = StartOnMainPage();
    // The snippets page is current before saving, so the list must update on its own rather than
    // through a page change.
    Parts(window).pcTools()->setCurrentWidget(Parts(window).tsSnips());
    TSourceDocumentFrame* frame = Open(page);
    ASSERT_NE(frame, nullptr);
    frame->synEdit->setSelection(0, 1, 1, 3); // "ne" LF "two"
    Script.Inputs = {QStringLiteral("menu.txt")};

    window.Commands().actEditSaveAsSnip->trigger();

    const std::string snippet = ProfileRecord.SnipetsDir + "menu.snp";
    EXPECT_EQ(ReadBytes(snippet), "ne\r\ntwo\r\n");
    EXPECT_EQ(Column(*Parts(window).lvSnips(), 0), QStringList({"menu.snp"}));
    EXPECT_EQ(Column(*Parts(window).lvSnips(), 1), QStringList({QString::fromStdString(snippet)}));
    ASSERT_EQ(Script.Shown.size(), 1u);
    EXPECT_EQ(Script.Shown[0].Text, "Enter Snipet Name no ext");

    // Nothing selected: no name is asked for and nothing is written.
    frame->synEdit->setCursorPosition(0, 0);
    // Shown stays at one entry: without a selection no name is asked for.
    window.Commands().actEditSaveAsSnip->trigger();
    EXPECT_EQ(Script.Shown.size(), 1u);
}

// The typed extension is replaced by the document kind's: ".html" for an HTML page and ".script"
// for a script, and one is added when none was typed. The page keeps its own file name and stays
// modified.
TEST_F(TLibrariesTest, SaveTemplateReplacesTheTypedExtensionAndLeavesTheDocumentAsItWas) {
    struct TCase {
        const char* Document;
        const char* Typed;
        const char* Written;
        bool ByFrameButton; // the script frame's own button instead of the window's command
    };
    const TCase cases[] = {
        {"page.html", "page.htm", "page.html", false},
        {"code.js", "menu", "menu.script", false},
        {"tool.js", "tool.txt", "tool.script", true},
    };
    TfrmMain& window = StartOnMainPage();
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Typed);
        TSourceDocumentFrame* frame = Open(Write(c.Document, "first\nsecond\n"));
        ASSERT_NE(frame, nullptr);
        // Unsaved text makes the page modified. Saving as a template writes the editor's text with
        // every line ending in CRLF, the last one included.
        frame->synEdit->append(QStringLiteral("\r\nthird"));
        Script.Inputs = {QString::fromLatin1(c.Typed)};
        if (c.ByFrameButton) {
            auto* script = qobject_cast<TframeScriptEditor*>(frame);
            ASSERT_NE(script, nullptr);
            // The third case clicks the script frame's own toolbar button for the same action
            // rather than triggering it from the window.
            QTest::mouseClick(
                script->tbScriptEditor->widgetForAction(window.Commands().actFileSaveAsTemplate),
                Qt::LeftButton);
        } else {
            window.Commands().actFileSaveAsTemplate->trigger();
        }
        EXPECT_EQ(ReadBytes(ProfileRecord.TemplatesDir + c.Written), "first\r\nsecond\r\nthird\r\n");
        EXPECT_TRUE(Column(*Parts(window).lvTemplates(), 0).contains(QString::fromLatin1(c.Written)));
        EXPECT_EQ(frame->FileName(), QString::fromStdString(Path(c.Document)));
        EXPECT_TRUE(frame->IsModified());
    }
    EXPECT_EQ(Script.Messages(), QStringList());
}

TEST_F(TLibrariesTest, TheTemplateListShowsHTMLTemplatesFirstWithTheirImages) {
    // Without a system theme the icons could give null pixmaps, and the image checks below would
    // fail.
    UseSystemIconTheme();
    TfrmMain& window = StartOnMainPage();
    Write("appdata/Quorvel/Templates/menu.script", "x\r\n");
    Write("appdata/Quorvel/Templates/page.htm", "x\r\n");
    // Files written after the list was built do not show until the tool page changes.
    EXPECT_EQ(Parts(window).lvTemplates()->rowCount(), 0); // built only when the tool page changes
    Parts(window).pcTools()->setCurrentWidget(Parts(window).tsTemplates());
    QStringList names = Column(*Parts(window).lvTemplates(), 0);
    ASSERT_EQ(names.size(), 3);
    EXPECT_EQ(names.last(), "menu.script");
    names.removeLast();
    names.sort();
    // Blank.html is listed though the test never wrote it into the templates folder.
    EXPECT_EQ(names, QStringList({"Blank.html", "page.htm"})); // Blank.js is no template

    // Every row shows its image: HTML templates one, script templates and snippets others.
    Write("appdata/Quorvel/Snipets/menu.snp", "x\r\n");
    Parts(window).pcTools()->setCurrentWidget(Parts(window).tsSnips());
    const auto image = [](const TLibraryList& list, int row) {
        // Compares the icons as 22x22 images, since QIcon itself has no comparison by content.
        return list.item(row, 0)->icon().pixmap(QSize(22, 22)).toImage();
    };
    ASSERT_EQ(Parts(window).lvSnips()->rowCount(), 1);
    const QImage html = image(*Parts(window).lvTemplates(), 0);
    const QImage script = image(*Parts(window).lvTemplates(), 2);
    const QImage snippet = image(*Parts(window).lvSnips(), 0);
    for (const QImage& shown : {html, script, snippet})
        EXPECT_FALSE(shown.isNull());
    // Row 1 is the other HTML template, so it shows the same image as row 0.
    EXPECT_EQ(image(*Parts(window).lvTemplates(), 1), html);
    EXPECT_NE(html, script);
    EXPECT_NE(html, snippet);
    EXPECT_NE(script, snippet);
}

// Blank.html is applied to a page with unsaved work. One undo brings back the whole earlier text,
// and saving writes the page's own file with a final CRLF while the template file stays as it was.
TEST_F(TLibrariesTest, ATemplateReplacesTheTextAsOneUndoableEditAndSaveKeepsTheDocumentsFile) {
    const std::string index = Write("site/index.html", "<p>unsaved work</p>\r\n");
    const std::string blank = ProfileRecord.TemplatesDir + "Blank.html";
    TfrmMain& window = StartOnMainPage();
    TSourceDocumentFrame* frame = Open(index);
    ASSERT_NE(frame, nullptr);
    frame->synEdit->append(QStringLiteral("<p>typed</p>"));

    DoubleClick(Parts(window).lvTemplates(), Parts(window).tsTemplates(), QStringLiteral("Blank.html"));

    EXPECT_EQ(frame->synEdit->text(), "<html>\r\n<body>\r\n</body>\r\n</html>");
    EXPECT_EQ(frame->FileName(), QString::fromStdString(index));
    EXPECT_TRUE(frame->IsModified());
    // The "*" in the tab text marks the page as modified.
    EXPECT_EQ(Parts(window).pcMDI()->tabText(0), "index.html*");
    // The text it replaced is one undo away, the unsaved edit included.
    frame->synEdit->undo();
    EXPECT_EQ(frame->synEdit->text(), "<p>unsaved work</p><p>typed</p>");
    frame->synEdit->redo();

    window.Commands().actFileSave->trigger();
    EXPECT_EQ(ReadBytes(index), "<html>\r\n<body>\r\n</body>\r\n</html>\r\n");
    EXPECT_EQ(ReadBytes(blank), "<html>\r\n<body>\r\n</body>\r\n</html>\r\n");
    EXPECT_FALSE(frame->IsModified());
}

// From these cases, a ".script" template applies to a ".js" tab and ".HTML" to an ".html" tab.
// "page.htm" leaves an ".html" tab alone, and a template that does not apply leaves the page
// unmodified.
TEST_F(TLibrariesTest, ATemplateAppliesOnlyToATabOfItsOwnKind) {
    struct TCase {
        const char* Document;
        const char* Template;
        bool Applies;
    };
    const TCase cases[] = {
        {"a.html", "menu.script", false}, {"b.html", "page.htm", false}, {"c.js", "page.HTML", false},
        {"d.js", "menu.script", true},    {"e.html", "page.HTML", true},
    };
    TfrmMain& window = StartOnMainPage();
    Write("appdata/Quorvel/Templates/menu.script", "template\r\n");
    Write("appdata/Quorvel/Templates/page.htm", "template\r\n");
    Write("appdata/Quorvel/Templates/page.HTML", "template\r\n");
    for (const TCase& c : cases) {
        SCOPED_TRACE(std::string(c.Document) + " " + c.Template);
        TSourceDocumentFrame* frame = Open(Write(c.Document, "own\r\n"));
        ASSERT_NE(frame, nullptr);
        DoubleClick(Parts(window).lvTemplates(), Parts(window).tsTemplates(),
                    QString::fromLatin1(c.Template));
        EXPECT_EQ(frame->synEdit->text(), c.Applies ? "template" : "own");
        EXPECT_EQ(frame->IsModified(), c.Applies);
    }
}

TEST_F(TLibrariesTest, ATwoLineSnippetLeavesTheCaretOnANewLine) {
    const std::string page = Write("page.html", "abcd\r\n");
    TfrmMain& window = StartOnMainPage();
    Write("appdata/Quorvel/Snipets/pair.snp", "first\nsecond"); // no line end after the last line
    TSourceDocumentFrame* frame = Open(page);
    ASSERT_NE(frame, nullptr);
    frame->synEdit->setCursorPosition(0, 2);

    DoubleClick(Parts(window).lvSnips(), Parts(window).tsSnips(), QStringLiteral("pair.snp"));

    EXPECT_EQ(frame->synEdit->text(), "abfirst\r\nsecond\r\ncd");
    int line = -1;
    int index = -1;
    frame->synEdit->getCursorPosition(&line, &index);
    EXPECT_EQ(line, 2);
    EXPECT_EQ(index, 0);

    // A snippet deleted since the list was built inserts nothing, without a message.
    std::remove((ProfileRecord.SnipetsDir + "pair.snp").c_str());
    DoubleClick(Parts(window).lvSnips(), Parts(window).tsSnips(), QStringLiteral("pair.snp"));
    EXPECT_EQ(frame->synEdit->text(), "abfirst\r\nsecond\r\ncd");
    EXPECT_EQ(Script.Messages(), QStringList());
}

// A name that would leave the library folder, or begin with "." and so make a hidden file that
// the lists never show, is refused and nothing is written.
TEST_F(TLibrariesTest, ANameThatWouldLeaveTheLibraryFolderOrBeHiddenIsRefused) {
    const char* const names[] = {"../evil", "sub/evil", "..\\evil", ".", "..", ".menu", ".hidden.snp", "..x"};
    const std::string page = Write("page.html", "text\r\n");
    TfrmMain& window = StartOnMainPage();
    TSourceDocumentFrame* frame = Open(page);
    ASSERT_NE(frame, nullptr);
    for (const char* name : names) {
        for (QAction* command :
             {window.Commands().actEditSaveAsSnip, window.Commands().actFileSaveAsTemplate}) {
            SCOPED_TRACE(std::string(name) + " " + command->text().toStdString());
            // Each attempt shows exactly one message, the refusal, and no name prompt beyond the
            // one answered.
            ASSERT_EQ(SaveSelectionAs(*frame, *command, name).size(), 1);
            EXPECT_EQ(Script.Messages()[0],
                      QStringLiteral("The name \"%1\" cannot be used for a %2.\n\rA %2 name must not contain "
                                     "\\ or / and must not begin with \".\" (such a file is hidden and never "
                                     "listed).")
                          .arg(QString::fromLatin1(name),
                               command == window.Commands().actEditSaveAsSnip ? "snippet" : "template"));
        }
    }
    // Nothing was written beside or inside the libraries.
    for (const char* file : {"evil.snp", "evil.html"})
        EXPECT_FALSE(IsExistingFile(ProfileRecord.ProfileDir + file)) << file;
    // A "/" in the name must not create a subfolder inside the snippets folder.
    EXPECT_FALSE(IsExistingFile(ProfileRecord.SnipetsDir + "sub/evil.snp"));
    // No file beginning with "." may appear in either library folder.
    for (const std::string& folder : {ProfileRecord.SnipetsDir, ProfileRecord.TemplatesDir})
        EXPECT_EQ(QDir(QString::fromStdString(folder))
                      .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot)
                      .filter(QRegularExpression("^\\.")),
                  QStringList())
            << folder;
    Parts(window).pcTools()->setCurrentWidget(Parts(window).tsSnips());
    // The list is rebuilt when its page is shown and still has no rows, so nothing was saved under
    // a visible name either.
    EXPECT_EQ(Parts(window).lvSnips()->rowCount(), 0);
}

// After a snippet or a template is double-clicked, typing goes on in the page.
TEST_F(TLibrariesTest, ThePageActedOnTakesTheFocus) {
    const std::string page = Write("page.html", "abcd\r\n");
    TfrmMain& window = StartOnMainPage();
    // The window is made active, because hasFocus reports false for a widget in a window that is
    // not active.
    QApplication::setActiveWindow(&window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    Write("appdata/Quorvel/Snipets/pair.snp", "<b>");
    TSourceDocumentFrame* frame = Open(page);
    ASSERT_NE(frame, nullptr);
    frame->synEdit->setCursorPosition(0, 0);

    DoubleClick(Parts(window).lvSnips(), Parts(window).tsSnips(), QStringLiteral("pair.snp"));
    EXPECT_TRUE(frame->synEdit->hasFocus());
    ASSERT_NE(QApplication::focusWidget(), nullptr);
    // Keys go to whatever widget has focus, so this proves the typing reaches the page and not the
    // list.
    QTest::keyClicks(QApplication::focusWidget(), "x");
    // "<b>" is inserted at 0,0 with a line end added, so the caret starts the next line and "x"
    // follows "<b>\r\n".
    EXPECT_TRUE(frame->synEdit->text().startsWith("<b>\r\nx")) << frame->synEdit->text().toStdString();

    DoubleClick(Parts(window).lvTemplates(), Parts(window).tsTemplates(), QStringLiteral("Blank.html"));
    EXPECT_TRUE(frame->synEdit->hasFocus());
}

} // namespace
