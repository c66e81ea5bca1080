/*
 * Drives the global tag editor and the custom-tags dialog through their own widgets, then reads
 * back what they wrote to the settings file and the custom-tags file with IniList and IniValue.
 * The fixture opens each dialog with AnswerModal and hands it to a callback that acts on it while
 * it is shown. Script.Inputs queues the answers to the name prompts in the order the Add buttons
 * ask for them, and Script.Messages collects the message boxes shown. Tests that need a tags file
 * write it before Start(). The last test works on the HTML editor's custom-tag combo and its undo.
 */
#include "MainWindowFixture.h"
#include "ModalDialogs.h"
#include "editors/uCustTags.h"
#include "editors/uDropDownComboBox.h"
#include "editors/uFrameHTMLEditor.h"
#include "editors/uFrameScriptEditor.h"
#include "editors/uSourceEditor.h"
#include "project/uTagEditor.h"
#include "publish/core/uTags.h"
#include "publish/uDLGBrioTags.h"
#include "workbench/uDocumentTabs.h"

#include <QAction>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QToolBar>
#include <QToolButton>
#include <Qsci/qsciscintilla.h>
#include <filesystem>

namespace {

// Opens the popup and clicks the row's centre in its view, so the combo gets the activation a
// user's pick gives rather than a bare setCurrentIndex. A failed ASSERT_TRUE returns only from
// this void helper; the calling test goes on with the failure recorded.
void Pick(QComboBox* combo, int row) {
    combo->showPopup();
    QAbstractItemView* view = combo->view();
    // The click is only sent once the popup is exposed, since a click on a window that is not yet
    // shown would miss.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(view->window()));
    const QModelIndex index = view->model()->index(row, combo->modelColumn());
    // Scrolling first makes visualRect give an on-screen rectangle for rows below the visible part
    // of the list.
    view->scrollTo(index);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(index).center());
}

// Display texts in row order; an empty combo gives an empty list.
QStringList Items(const QComboBox* combo) {
    QStringList items;
    for (int i = 0; i < combo->count(); ++i)
        items << combo->itemText(i);
    return items;
}

class TagDialogsTest : public TMainWindowFixture {
protected:
    // These tests need the HTML editor and its tool bars, so test frames are turned off; Editor's
    // cast expects a TframeHTMLEditor in the active tab.
    TagDialogsTest() { UseTestFrames = false; }

    // Paths from ProfileRecord, where the checks read the stored tag lists and sections.
    std::string Config() const { return ProfileRecord.ConfigFile; }
    std::string CustTags() const { return ProfileRecord.CustTagsFile; }

    /// Ctrl+F6 in the active window, then answer on the dialog's tags, then Close.
    bool GlobalTags(const std::function<void(TTagEditor&)>& answer) {
        // Ctrl+F6 reaches the window only while it is active; if it never becomes active this
        // returns false, so the caller's ASSERT fails instead of waiting for a dialog that cannot
        // come.
        QApplication::setActiveWindow(Window.get());
        if (!QTest::qWaitForWindowActive(Window.get()))
            return false;
        return AnswerModal<TfrmDLGBrioTags>(
            [this] { QTest::keyClick(Window.get(), Qt::Key_F6, Qt::ControlModifier); },
            [&](TfrmDLGBrioTags& d) {
                // The answer runs while the dialog is up; clicking Close afterwards is what ends
                // it.
                answer(*d.Tags);
                d.ButtonPanel1->button(QDialogButtonBox::Close)->click();
            });
    }

    /// An HTML editor tab on a page holding text.
    TframeHTMLEditor& Editor(const std::string& text) {
        // Write puts the page under the test folder and returns its path; the opened document
        // becomes the active frame read next.
        Window->OpenDocument(QString::fromStdString(Write("pages/page.html", text)));
        auto* editor = qobject_cast<TframeHTMLEditor*>(Parts(*Window).pcMDI()->ActiveFrame());
        // The cast gives null when the active frame is another kind of editor.
        EXPECT_NE(editor, nullptr);
        return *editor;
    }

    bool CustomTags(TframeHTMLEditor& editor, const std::function<void(TfrmDLGCustomTags&)>& answer) {
        // The HTML editor's ToolButton36 is the button that opens the custom-tags dialog.
        return AnswerModal<TfrmDLGCustomTags>([&] { editor.ToolButton36->click(); }, answer);
    }
};

} // namespace

TEST_F(TagDialogsTest, GlobalTagsAreKeptInTheSettingsFileAndUsedAtOnce) {
    const std::string project = WriteProject("site/p.Quorvel", "[Header]\nName=Demo\n");
    Start();
    const std::vector<std::string> page = {"<p>#footer#</p>"};
    std::vector<std::string> before = page;
    // Before any tag named FOOTER exists, ReplaceTags leaves #footer# as written.
    TTagContext(project, Config()).ReplaceTags(before);
    ASSERT_EQ(before, page);

    // Taken in order by the two Add clicks: "footer" is stored as FOOTER, and the second name
    // finds that tag already there.
    Script.Inputs = {QString("footer"), QString("FOOTER")};
    ASSERT_TRUE(GlobalTags([&](TTagEditor& tags) {
        EXPECT_EQ(tags.window()->windowTitle(), "Global BrioTag Editor");
        tags.btnOpen->click(); // nothing selected: no dialog
        EXPECT_TRUE(Script.FileDialogs.empty());
        tags.btnAddTag->click();
        EXPECT_EQ(IniList(Config(), "GlobalBrioTags"), std::vector<std::string>({"FOOTER"}));
        // Adding stores only the name; the tag's text section appears only once Save is clicked.
        EXPECT_EQ(IniValue(Config(), "FOOTER_GlobalDefine", "Count"), "<missing>");
        tags.memTag->setText("<hr>\n(c) me");
        tags.btnSaveTag->click();
        tags.btnAddTag->click(); // exists: selected, text untouched
        EXPECT_EQ(tags.memTag->text(), "<hr>\n(c) me");
    }));
    // Save splits the text at line breaks into a counted list: "<hr>\n(c) me" becomes Count=2,
    // 1=<hr>, 2=(c) me.
    EXPECT_EQ(IniList(Config(), "FOOTER_GlobalDefine"), std::vector<std::string>({"<hr>", "(c) me"}));
    std::vector<std::string> after = page;
    TTagContext(project, Config()).ReplaceTags(after);
    // The page's lower-case #footer# still finds FOOTER, and each line of the tag text becomes its
    // own entry: "<p>" joins the first line, "</p>" the last, giving three entries from one.
    EXPECT_EQ(after, std::vector<std::string>({"<p><hr>", "(c) me", "</p>"}));

    // The next opening lists the tag; deleting it removes the name and the text.
    ASSERT_TRUE(GlobalTags([&](TTagEditor& tags) {
        EXPECT_EQ(Items(tags.cboTag), QStringList({"FOOTER"}));
        // The list is filled on opening but nothing is selected, so the text box stays empty until
        // a pick.
        EXPECT_EQ(tags.cboTag->currentIndex(), -1);
        Pick(tags.cboTag, 0);
        EXPECT_EQ(tags.memTag->text(), "<hr>\n(c) me");
        tags.btnDeleteTag->click();
    }));
    // Delete takes the name out of the list and removes its whole text section.
    EXPECT_EQ(IniList(Config(), "GlobalBrioTags"), std::vector<std::string>());
    EXPECT_EQ(IniValue(Config(), "FOOTER_GlobalDefine", "Count"), "<missing>");
}

// Adding a name that exists shows that tag's own text, so Save cannot put another tag's text
// into it; a delete or an add that the settings file did not take leaves the list as it was.
TEST_F(TagDialogsTest, TheGlobalTagEditorNeverPutsOneTagsTextIntoAnotherNorListsWhatFailed) {
    // Two tags with texts of different lengths, so text carried from one into the other would show
    // in the counts.
    const std::string tags = "[GlobalBrioTags]\nCount=2\n1=NAV\n2=FOOTER\n"
                             "[NAV_GlobalDefine]\nCount=3\n1=<a>\n2=<b>\n3=<c>\n"
                             "[FOOTER_GlobalDefine]\nCount=1\n1=(c) me\n";
    Write("appdata/Quorvel/Quorvel.cfg", tags);
    Start();
    // "footer" names the existing FOOTER; "extra" is for the add that must fail.
    Script.Inputs = {QString("footer"), QString("extra")};
    ASSERT_TRUE(GlobalTags([&](TTagEditor& editor) {
        Pick(editor.cboTag, 0);
        EXPECT_EQ(editor.memTag->text(), "<a>\n<b>\n<c>");
        // NAV's three lines are in the text box at this point; adding the existing FOOTER selects
        // it and swaps in its own text, so the Save below writes "(c) me" back rather than NAV's
        // lines.
        editor.btnAddTag->click(); // FOOTER exists
        EXPECT_EQ(editor.SelectedName(), "FOOTER");
        EXPECT_EQ(editor.memTag->text(), "(c) me");
        editor.btnSaveTag->click();
        EXPECT_EQ(IniList(Config(), "FOOTER_GlobalDefine"), std::vector<std::string>({"(c) me"}));

        // The settings file's place is taken by a folder: it cannot be written.
        const std::string kept = ReadBytes(Config());
        std::filesystem::remove(Config());
        // A folder at the settings file's path makes every write to it fail.
        std::filesystem::create_directory(Config());
        editor.btnDeleteTag->click();
        editor.btnAddTag->click(); // extra
        // One message for the failed delete and one for the failed add.
        EXPECT_EQ(Script.Messages().size(), 2);
        // Neither failure changed the list, the selection or the shown text.
        EXPECT_EQ(Items(editor.cboTag), QStringList({"NAV", "FOOTER"}));
        EXPECT_EQ(editor.SelectedName(), "FOOTER");
        EXPECT_EQ(editor.memTag->text(), "(c) me");
        std::filesystem::remove(Config());
        Write("appdata/Quorvel/Quorvel.cfg", kept);
    }));
    // With the file restored, all three sections are as written at the start, so nothing from the
    // failed steps reached the file.
    EXPECT_EQ(IniList(Config(), "GlobalBrioTags"), std::vector<std::string>({"NAV", "FOOTER"}));
    EXPECT_EQ(IniList(Config(), "NAV_GlobalDefine"), std::vector<std::string>({"<a>", "<b>", "<c>"}));
    EXPECT_EQ(IniList(Config(), "FOOTER_GlobalDefine"), std::vector<std::string>({"(c) me"}));
}

TEST_F(TagDialogsTest, TheEditorsToolBarsOpenTheTagDialogs) {
    const std::string project = WriteProject("site/p.Quorvel", "[Header]\nName=Demo\n");
    Start();
    Window->LoadProject(project);
    // Editor, then btnGlobalTagEditor: the HTML editor's own button opens the same dialog as
    // Ctrl+F6; reject just closes it.
    TframeHTMLEditor& editor = Editor("<p>\r\n");
    EXPECT_TRUE(AnswerModal<TfrmDLGBrioTags>([&] { editor.btnGlobalTagEditor->click(); },
                                             [](TfrmDLGBrioTags& d) { d.reject(); }));
    // The script editor's tool bar carries the window's two commands.
    Window->OpenDocument(QString::fromStdString(Write("pages/s.js", "//\r\n")));
    auto* script = qobject_cast<TframeScriptEditor*>(Parts(*Window).pcMDI()->ActiveFrame());
    ASSERT_NE(script, nullptr);
    // Actions are matched by objectName, so this checks that the window's own command objects sit
    // on the script tool bar.
    QStringList commands;
    for (QAction* action : script->tbScriptEditor->actions())
        commands << action->objectName();
    EXPECT_TRUE(commands.contains("actProjProp"));
    EXPECT_TRUE(commands.contains("actToolsBrioTags"));
    // The tooltip and the F11 shortcut are compared as exact texts and keys.
    EXPECT_EQ(Window->Command(&TWindowCommands::actToolsBrioTags)->toolTip(),
              "[CTRL+F6] - Displays the Global BrioTag Editor");
    EXPECT_EQ(Window->Command(&TWindowCommands::actProjProp)->shortcut(), QKeySequence(Qt::Key_F11));
}

TEST_F(TagDialogsTest, CustomTagsAreStoredAsTypedAndSavedWhenLeft) {
    Start();
    TframeHTMLEditor& editor = Editor("abc\r\n");
    // Answers for four Add clicks in order; std::nullopt stands for a cancelled prompt.
    Script.Inputs = {QString("Box"), QString("box"), QString("Line"), std::nullopt};
    ASSERT_TRUE(CustomTags(editor, [&](TfrmDLGCustomTags& d) {
        EXPECT_EQ(d.windowTitle(), "frmDLGCustomTags");
        // The dialog's title and size are checked as exact values.
        EXPECT_EQ(d.size(), QSize(615, 354));
        d.ToolButton1->click(); // Box
        EXPECT_EQ(IniList(CustTags(), "CustomTags"), std::vector<std::string>({"Box"}));
        EXPECT_EQ(d.CurrentTag(), "Box");
        d.synBefore->setText("<div class=\"box\">");
        d.synAfter->setText("</div>");
        // "box" differs from "Box" only in case and is still refused, with one message and no new
        // list entry.
        d.ToolButton1->click(); // box: taken
        EXPECT_EQ(Script.Messages(), QStringList({"That name is already taken"}));
        EXPECT_EQ(d.lbTags->count(), 1);
        // Adding "Line" first saves Box's two texts, so edits are kept when another tag takes
        // their place.
        d.ToolButton1->click(); // Line: Box's texts are saved first
        EXPECT_EQ(IniList(CustTags(), "BeforeBox"), std::vector<std::string>({"<div class=\"box\">"}));
        EXPECT_EQ(IniList(CustTags(), "AfterBox"), std::vector<std::string>({"</div>"}));
        EXPECT_EQ(d.CurrentTag(), "Line");
        // A new tag starts with empty texts.
        EXPECT_EQ(d.synBefore->text(), "");
        // The cancelled prompt adds nothing, so Line stays current and the edit below belongs to
        // Line.
        d.ToolButton1->click(); // cancelled
        d.synAfter->setText("<hr>");
        // Clicking Box saves Line's text before Box's are shown.
        QTest::mouseClick(d.lbTags->viewport(), Qt::LeftButton, {},
                          d.lbTags->visualItemRect(d.lbTags->item(0)).center());
        EXPECT_EQ(IniList(CustTags(), "AfterLine"), std::vector<std::string>({"<hr>"}));
        EXPECT_EQ(d.synBefore->text(), "<div class=\"box\">");
        d.synBefore->setText("<div class=\"wide box\">");
        // Ok saves the text still being edited: BeforeBox now holds the wider class.
        d.ButtonPanel1->button(QDialogButtonBox::Ok)->click();
    }));
    EXPECT_EQ(IniList(CustTags(), "CustomTags"), std::vector<std::string>({"Box", "Line"}));
    EXPECT_EQ(IniList(CustTags(), "BeforeBox"), std::vector<std::string>({"<div class=\"wide box\">"}));
}

TEST_F(TagDialogsTest, DeletingACustomTagRemovesItsSectionsAndTheCloseBoxDiscardsEdits) {
    Write("appdata/Quorvel/CustTags.cfg", "[CustomTags]\nCount=2\n1=Box\n2=Line\n[BeforeBox]\nCount=1\n1=<"
                                          "div>\n[AfterBox]\nCount=1\n1=</div>\n");
    Start();
    TframeHTMLEditor& editor = Editor("abc\r\n");
    Script.Inputs = {QString("Box")};
    ASSERT_TRUE(CustomTags(editor, [&](TfrmDLGCustomTags& d) {
        // setCurrentRow does not run the click handler, so lbTagsClick is called directly to load
        // Box the way a click would.
        d.lbTags->setCurrentRow(0);
        d.lbTagsClick();
        // ToolButton2 deletes the current tag: its name and both of its sections.
        d.ToolButton2->click();
        EXPECT_EQ(IniList(CustTags(), "CustomTags"), std::vector<std::string>({"Line"}));
        EXPECT_EQ(IniValue(CustTags(), "BeforeBox", "Count"), "<missing>");
        EXPECT_EQ(IniValue(CustTags(), "AfterBox", "Count"), "<missing>");
        EXPECT_EQ(d.CurrentTag(), "");
        // Re-adding Box puts it at the end of the list, after Line, and finds no old texts,
        // because the delete removed its sections.
        d.ToolButton1->click(); // Box again: empty texts
        EXPECT_EQ(d.synBefore->text(), "");
        EXPECT_EQ(d.synAfter->text(), "");
        d.synBefore->setText("<p>");
        // Closing with the close box keeps the name, which was stored when Box was added, but not
        // the typed before-text.
        d.close(); // the close box: unsaved edits go
    }));
    EXPECT_EQ(IniList(CustTags(), "CustomTags"), std::vector<std::string>({"Line", "Box"}));
    EXPECT_EQ(IniList(CustTags(), "BeforeBox"), std::vector<std::string>());
}

TEST_F(TagDialogsTest, TheSpecialPageWrapsTheSelectionInACustomTagAsOneUndoStep) {
    // zeta has both texts, Alpha only an after-text and beta none, in unsorted order.
    Write("appdata/Quorvel/CustTags.cfg",
          "[CustomTags]\nCount=3\n1=zeta\n2=Alpha\n3=beta\n[Beforezeta]\nCount=1\n1=<div>\n"
          "[Afterzeta]\nCount=1\n1=</div>\n[AfterAlpha]\nCount=1\n1=<br>\n");
    Start();
    TframeHTMLEditor& editor = Editor("abc\r\n");
    TSourceEditor& text = *editor.synEdit;
    text.setSelection(0, 0, 0, 3);
    // Row 2 of the sorted list is zeta.
    Pick(editor.cboCustomTags, 2); // the list opens sorted: Alpha, beta, zeta
    EXPECT_EQ(Items(editor.cboCustomTags), QStringList({"Alpha", "beta", "zeta"}));
    // The before-text and a line break go in front of the selection, the after-text and a line
    // break after it: "abc\r\n" becomes "<div>\r\n" + "abc" + "</div>\r\n" + "\r\n".
    EXPECT_EQ(text.DocumentBytes(), "<div>\r\nabc</div>\r\n\r\n");
    // A single undo takes back the whole wrap.
    text.undo();
    EXPECT_EQ(text.DocumentBytes(), "abc\r\n");

    // No selection: before-text + after-text at the caret; a tag without a before-text adds nothing before.
    text.setCursorPosition(0, 3);
    // Row 0 is Alpha; with no before-text only "<br>" and a line break go in at the caret.
    Pick(editor.cboCustomTags, 0);
    EXPECT_EQ(text.DocumentBytes(), "abc<br>\r\n\r\n");

    // The list is read afresh at every opening.
    Write("appdata/Quorvel/CustTags.cfg", "[CustomTags]\nCount=1\n1=Only\n");
    Pick(editor.cboCustomTags, 0);
    EXPECT_EQ(Items(editor.cboCustomTags), QStringList({"Only"}));
}
