/*
 * Tests the project search panel: finding text in the project's files or under the source root,
 * results grouped by file, double clicks that open a match, Replace in Project with its question,
 * cancelling, and Undo Replace in Project. StartWithFiles opens a project, adds the files and
 * shows the panel with Ctrl+Shift+F. Find and Replace then wait on the panel's SearchFinished and
 * ReplaceFinished signals, since a run can still be going when the click returns. Answers to the
 * panel's questions are queued in Script before each click, and LastQuestion and LastMessage read
 * back what was shown.
 */
#include "MainWindowFixture.h"
#include "editors/core/uCssSpans.h"
#include "editors/uEmbeddedCss.h"
#include "editors/uSourceDocumentFrame.h"
#include "editors/uSourceEditor.h"
#include "project/core/uProjectSession.h"
#include "workbench/uDocumentTabs.h"
#include "workbench/uProjectSearchPanel.h"
#include "workbench/uRibbon.h"
#include "workbench/uSearchResultDelegate.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>

namespace {

// Fixture helpers that start the panel, wait for its runs to end, and drive its result tree with
// the mouse.
class ProjectSearchPanelTest : public TMainWindowFixture {
protected:
    /// The window with a project holding files, active, the search panel opened by its key.
    TProjectSearchPanel& StartWithFiles(const std::vector<std::string>& files) {
        UseTestFrames = false;
        TfrmMain& window = Start({QString::fromStdString(WriteProject("site/site.Quorvel", ""))});
        // Files are added straight to the session; they need not be on disk for the test to start.
        for (const std::string& file : files)
            window.Session().Files().AddFile(file);
        // The window must be active for the key click to reach the panel's shortcut.
        QApplication::setActiveWindow(&window);
        EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
        QTest::keyClick(&window, Qt::Key_F, Qt::ControlModifier | Qt::ShiftModifier);
        return *Parts(window).pnlSearch();
    }

    static void Find(TProjectSearchPanel& panel, const QString& text) {
        // The spy is created before the click so that a search ending at once is still caught; the
        // wait gives up after 10 s.
        QSignalSpy finished(&panel, &TProjectSearchPanel::SearchFinished);
        panel.edtFind->setText(text);
        QTest::mouseClick(panel.btnFind, Qt::LeftButton);
        ASSERT_TRUE(finished.wait(10000));
    }

    /// Replace in Project with text, the question answered with answer; waits for its end.
    void Replace(TProjectSearchPanel& panel, const QString& text, int answer = mrYes) {
        QSignalSpy finished(&panel, &TProjectSearchPanel::ReplaceFinished);
        // Queued before the click, because the panel asks before replacing anything.
        Script.Answers.push_back(answer);
        panel.edtReplace->setText(text);
        QTest::mouseClick(panel.btnReplace, Qt::LeftButton);
        // Only a Yes is waited for; after any other answer the helper returns at once.
        if (answer == mrYes) {
            ASSERT_TRUE(finished.wait(20000));
        }
    }

    /// Undo Replace in Project from the panel's button, answered with answer; waits for its end.
    void UndoReplace(TProjectSearchPanel& panel, int answer = mrYes) {
        QSignalSpy finished(&panel, &TProjectSearchPanel::ReplaceFinished);
        // Read before the click: with nothing to undo, the helper does not wait.
        const std::size_t toUndo = panel.FilesToUndo();
        Script.Answers.push_back(answer);
        QTest::mouseClick(panel.btnUndoReplace, Qt::LeftButton);
        if (answer == mrYes && toUndo > 0) {
            ASSERT_TRUE(finished.wait(20000));
        }
    }

    /// The last question asked, or the last message shown; empty when there was none.
    [[nodiscard]] QString LastQuestion() const {
        const QStringList questions = Script.Questions();
        return questions.isEmpty() ? QString() : questions.back();
    }
    [[nodiscard]] QString LastMessage() const {
        const QStringList messages = Script.Messages();
        return messages.isEmpty() ? QString() : messages.back();
    }

    static QTreeWidgetItem* FileItem(const TProjectSearchPanel& panel, const std::string& path) {
        for (int i = 0; i < panel.tvResults->topLevelItemCount(); ++i)
            if (panel.tvResults->topLevelItem(i)->text(0).startsWith(QString::fromStdString(path) + " ("))
                return panel.tvResults->topLevelItem(i);
        return nullptr;
    }

    /// The highlighted part of a result's text.
    static QString Highlighted(const QTreeWidgetItem& item) {
        // The delegate's start and length roles cut the highlight out of the row's text. For "2:
        // second Hello", start 10 and length 5 give "Hello".
        return item.text(0).mid(item.data(0, TSearchResultDelegate::HighlightStartRole).toInt(),
                                item.data(0, TSearchResultDelegate::HighlightLengthRole).toInt());
    }

    static void DoubleClick(QTreeWidget& tree, QTreeWidgetItem* item) {
        // Scrolled into view first, so the item's rectangle lies inside the viewport.
        tree.scrollToItem(item);
        const QPoint at = tree.visualItemRect(item).center();
        // The view takes a double click only on the item the first press was on.
        QTest::mousePress(tree.viewport(), Qt::LeftButton, {}, at);
        QTest::mouseRelease(tree.viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(tree.viewport(), Qt::LeftButton, {}, at);
    }

    static TSourceDocumentFrame* ActiveEditor(TfrmMain& window) {
        // Null when the active tab is not a source document frame.
        return qobject_cast<TSourceDocumentFrame*>(Parts(window).pcMDI()->ActiveFrame());
    }
};

} // namespace

TEST_F(ProjectSearchPanelTest, CtrlShiftFListsMatchesByFileAndADoubleClickOpensAtTheMatch) {
    const std::string page = Write("site/a.html", "<p>hello world</p>\r\nsecond Hello\r\n");
    const std::string latin1 = Write("site/latin1.html", "\xE9t\xE9 caf\xE9 hello\n");
    const std::string style = Write("site/b.css", "body {}\n");
    // Eleven bytes with a NUL between the two words; the search skips this file as binary.
    const std::string binary = Write("site/data.bin", std::string("hello\0hello", 11));
    TProjectSearchPanel& panel = StartWithFiles({page, latin1, style, binary});
    ASSERT_TRUE(panel.isVisible());
    EXPECT_TRUE(panel.edtFind->hasFocus());

    Find(panel, "hello");
    // Only two files have results: the CSS file has no match and the binary file is skipped.
    ASSERT_EQ(panel.tvResults->topLevelItemCount(), 2);
    QTreeWidgetItem* pageItem = FileItem(panel, page);
    QTreeWidgetItem* latin1Item = FileItem(panel, latin1);
    ASSERT_TRUE(pageItem && latin1Item);
    ASSERT_EQ(pageItem->childCount(), 2);
    EXPECT_EQ(pageItem->child(0)->text(0), "1: <p>hello world</p>");
    EXPECT_EQ(pageItem->child(1)->text(0), "2: second Hello");
    EXPECT_EQ(Highlighted(*pageItem->child(1)), "Hello");
    // The Latin-1 line is shown decoded, as UTF-8 text.
    EXPECT_EQ(latin1Item->child(0)->text(0), QString::fromUtf8("1: \xC3\xA9t\xC3\xA9 caf\xC3\xA9 hello"));
    EXPECT_EQ(Highlighted(*latin1Item->child(0)), "hello");
    // Of the four files, three are searched and the binary one is counted as skipped.
    EXPECT_EQ(panel.lblSummary->text(), "3 matches in 2 files (3 files searched, 1 binary file skipped)");

    TfrmMain& window = *Window;
    DoubleClick(*panel.tvResults, pageItem->child(1));
    TSourceDocumentFrame* editor = ActiveEditor(window);
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->FileName(), QString::fromStdString(page));
    EXPECT_EQ(editor->synEdit->selectedText(), "Hello");
    int line = -1, index = -1, toLine = -1, toIndex = -1;
    editor->synEdit->getSelection(&line, &index, &toLine, &toIndex);
    // QScintilla lines are zero-based, so 1 is the file's second line.
    EXPECT_EQ(line, 1);

    // A Latin-1 file is UTF-8 in its editor: the match is found by line and character.
    DoubleClick(*panel.tvResults, latin1Item->child(0));
    editor = ActiveEditor(window);
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->FileName(), QString::fromStdString(latin1));
    EXPECT_EQ(editor->synEdit->selectedText(), "hello");
}

TEST_F(ProjectSearchPanelTest, ResultsShowTheLinesAsFoundAfterTheFileChangesOnDisk) {
    const std::string longLine = std::string(1000, 'x') + "hello" + std::string(1000, 'y');
    const std::string page = Write("site/a.html", "one hello\n" + longLine + "\nhello hello\n");
    TProjectSearchPanel& panel = StartWithFiles({page});
    Find(panel, "hello");
    QTreeWidgetItem* pageItem = FileItem(panel, page);
    ASSERT_TRUE(pageItem);
    ASSERT_EQ(pageItem->childCount(), 4);
    const auto rows = [&] {
        QStringList shown;
        for (int i = 0; i < pageItem->childCount(); ++i)
            shown << pageItem->child(i)->text(0).left(12) + "|" + Highlighted(*pageItem->child(i));
        return shown;
    };
    const QStringList expected = {"1: one hello|hello", "2: ...xxxxxx|hello", "3: hello hel|hello",
                                  "3: hello hel|hello"};
    EXPECT_EQ(rows(), expected);
    // The second match on "hello hello" starts at 9: "3: " takes 3 characters and "hello " 6 more.
    EXPECT_EQ(pageItem->child(3)->data(0, TSearchResultDelegate::HighlightStartRole).toInt(), 9);

    Write("site/a.html", "other\nbytes hello\n");
    (void)panel.tvResults->viewport()->grab(); // the rows painted after the change
    // The rows keep the text captured at search time, not what the file now holds.
    EXPECT_EQ(rows(), expected);
}

TEST_F(ProjectSearchPanelTest, ReplaceChangesOpenTabsInTheirEditorsAndWritesClosedFilesOnly) {
    const std::string open = Write("site/open.html", "one foo\r\nfoo two\r\n");
    // A Latin-1 byte before the match; the closed file must still be Latin-1 after the replace.
    const std::string closed = Write("site/closed.html", "caf\xE9 foo\n");
    const std::string binary = Write("site/data.bin", std::string("foo\0foo", 7));
    // This file is rewritten after the search, so the replace must skip it.
    const std::string stale = Write("site/stale.html", "foo\n");
    TProjectSearchPanel& panel = StartWithFiles({open, closed, binary, stale});
    TfrmMain& window = *Window;
    window.OpenDocument(QString::fromStdString(open));
    TSourceDocumentFrame* editor = ActiveEditor(window);
    ASSERT_NE(editor, nullptr);
    // Unsaved text of the tab is what is searched and changed.
    editor->synEdit->setText("foo one foo\r\nfoo two\r\n");
    editor->synEdit->setModified(true);
    const QString edited = editor->synEdit->text();

    Find(panel, "foo");
    QTreeWidgetItem* openItem = FileItem(panel, open);
    ASSERT_NE(openItem, nullptr);
    ASSERT_EQ(openItem->childCount(), 3);
    openItem->child(2)->setCheckState(0, Qt::Unchecked);
    // Unchecking one match leaves its file partly checked.
    EXPECT_EQ(openItem->checkState(0), Qt::PartiallyChecked);
    Write("site/stale.html", "foo, changed after the search\n");

    Replace(panel, QString::fromUtf8("b\xC3\xA4r"));

    EXPECT_EQ(editor->synEdit->text(), QString::fromUtf8("b\xC3\xA4r one b\xC3\xA4r\r\nfoo two\r\n"));
    // The open file's disk copy keeps its saved text: the tab is changed, not written.
    EXPECT_EQ(ReadBytes(open), "one foo\r\nfoo two\r\n");
    EXPECT_EQ(ReadBytes(closed), "caf\xE9 b\xE4r\n"); // still Latin-1
    EXPECT_EQ(ReadBytes(binary), std::string("foo\0foo", 7));
    EXPECT_EQ(ReadBytes(stale), "foo, changed after the search\n");
    const QStringList log = LogTexts();
    ASSERT_GE(log.size(), 4);
    // 3 replacements in 2 files: 2 in the tab and 1 in closed. The stale file is logged as not
    // replaced, and the binary file is not logged at all.
    EXPECT_EQ(log.mid(log.size() - 4),
              (QStringList{QString::fromStdString(open) + " - 2 replacements",
                           QString::fromStdString(closed) + " - 1 replacement",
                           QString::fromStdString(stale) + " - Changed since the search, not replaced",
                           "Replace in Project: 3 replacements in 2 files, 1 file not replaced"}));
    // The tab's whole change is one undo step.
    editor->synEdit->undo();
    EXPECT_EQ(editor->synEdit->text(), edited);
}

TEST_F(ProjectSearchPanelTest, SearchesUnderTheSourceRootAndRefusesABadExpression) {
    const std::string listed = Write("site/listed.html", "target\n");
    // Not in the project's list, but in a folder under site.
    const std::string unlisted = Write("site/sub/unlisted.js", "var target;\n");
    TProjectSearchPanel& panel = StartWithFiles({listed});

    // The default scope searches only the project's listed files.
    Find(panel, "target");
    EXPECT_EQ(panel.tvResults->topLevelItemCount(), 1);
    panel.cboScope->setCurrentIndex(TProjectSearchPanel::SourceRootFiles);
    Find(panel, "target");
    EXPECT_EQ(panel.tvResults->topLevelItemCount(), 2);
    EXPECT_NE(FileItem(panel, unlisted), nullptr);

    panel.chkRegularExpression->setChecked(true);
    // The unbalanced parenthesis makes the expression invalid, so the panel refuses it before any
    // search starts.
    panel.edtFind->setText("tar(get");
    QTest::mouseClick(panel.btnFind, Qt::LeftButton);
    ASSERT_EQ(Script.Messages().size(), 1);
    EXPECT_TRUE(Script.Messages().front().startsWith("The regular expression is not valid: "))
        << Script.Messages().front().toStdString();
    EXPECT_FALSE(panel.IsSearching());
    EXPECT_EQ(panel.tvResults->topLevelItemCount(), 2); // the last results stay
}

namespace {

/// Checks before each paint of an editor what its CSS colouring is about to ask of it. A paint
/// that would ask for styles outside the text, or backwards, fails the test and is left out
/// (Scintilla would end the program on it).
class TColouringWatch final : public QObject {
public:
    // The filter goes on the viewport, which receives the paint events. The editor must carry a
    // TEmbeddedCss feature, because Find's result is dereferenced here.
    explicit TColouringWatch(TSourceEditor& editor)
        : FEditor(editor), FCss(*editor.Features().Find<TEmbeddedCss>()) {
        FEditor.viewport()->installEventFilter(this);
    }
    // Removed in the destructor so that no paint after the watch ends reaches a filter that no
    // longer exists.
    ~TColouringWatch() override { FEditor.viewport()->removeEventFilter(this); }

    // Counts every paint, whether or not a pass was pending.
    int Paints = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() != QEvent::Paint)
            return false;
        ++Paints;
        // No pending pass means the colouring asks nothing on this paint, so there is nothing to
        // check.
        const std::optional<TEmbeddedCss::TPass> pass = FCss.NextPass();
        if (!pass)
            return false;
        // The text length in bytes, which bounds both ranges.
        const long length = FEditor.SendScintilla(QsciScintillaBase::SCI_GETLENGTH);
        // Both ranges must run forwards and stay within 0 to length.
        if (0 <= pass->LexFrom && pass->LexFrom <= pass->LexTo && pass->LexTo <= length && 0 <= pass->Start &&
            pass->Start <= pass->End && pass->End <= length)
            return false;
        ADD_FAILURE() << "the CSS colouring asks for styles " << pass->LexFrom << ".." << pass->LexTo
                      << " and colours " << pass->Start << ".." << pass->End << " of a text of " << length
                      << " bytes";
        return true;
    }

private:
    TSourceEditor& FEditor;
    TEmbeddedCss& FCss;
};

} // namespace

// The CSS of an open page is coloured over the HTML lexer's styles; a replace below the lines on
// screen left the lexer's styles reaching past the lines the colouring looked at, and the next
// paint asked the lexer to style backwards, which Scintilla stops with an assertion.
TEST_F(ProjectSearchPanelTest, ReplaceBelowTheScreenOfAnOpenPageThenAScrollOrAFindKeepsTheCssColoured) {
    std::string text = "<html><head><style>\r\n";
    // 150 rules with no foo come before 100 rules that each hold foo twice, so the matches lie
    // below the first screen.
    for (int i = 0; i < 150; ++i)
        text += "p.c" + std::to_string(i) + " { color: red; }\r\n";
    for (int i = 0; i < 100; ++i)
        text += "p.foo" + std::to_string(i) + " { margin: 0 } /* foo */\r\n";
    text += "</style></head><body><p style=\"padding: 2px\">end</p></body></html>\r\n";
    const std::string page = Write("site/page.html", text);
    TProjectSearchPanel& panel = StartWithFiles({page});
    TfrmMain& window = *Window;
    // A fixed size keeps the lines on screen fewer than the lines before the first foo rule, which
    // the assert below checks.
    window.resize(900, 700);
    window.OpenDocument(QString::fromStdString(page));
    TSourceDocumentFrame* frame = ActiveEditor(window);
    ASSERT_NE(frame, nullptr);
    TSourceEditor& editor = *frame->synEdit;
    const TEmbeddedCss* css = editor.Features().Find<TEmbeddedCss>();
    ASSERT_NE(css, nullptr);
    const TColouringWatch watch(editor);
    // The line of the first occurrence of what. The character index from indexOf is used as a
    // Scintilla position, which is correct here because the text is ASCII.
    const auto lineOf = [&](const char* what) {
        return int(editor.SendScintilla(QsciScintillaBase::SCI_LINEFROMPOSITION,
                                        static_cast<unsigned long>(editor.text().indexOf(what))));
    };

    const struct {
        const char* Replacement; // shorter or longer than the match
        bool Scroll;             // else a Find in the editor moves the view
    } cases[] = {{"x", true}, {"x", false}, {"foofoofoo", true}, {"foofoofoo", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.Replacement) + (c.Scroll ? " then a scroll" : " then a find"));
        // Each case starts again from the original text with the view at the top.
        editor.setText(QString::fromStdString(text));
        editor.setFirstVisibleLine(0);
        editor.viewport()->repaint();
        ASSERT_LT(editor.SendScintilla(QsciScintillaBase::SCI_LINESONSCREEN), lineOf("p.foo0"));

        Find(panel, "foo");
        const int paints = watch.Paints;
        Replace(panel, c.Replacement);
        // Every foo was replaced in the open tab, including the ones in comments.
        ASSERT_FALSE(editor.text().contains("/* foo */"));
        // At least one paint ran after the replace, and the watch checked it.
        EXPECT_GT(watch.Paints, paints);

        // Then the rules that come on screen are coloured.
        if (c.Scroll)
            editor.SendScintilla(QsciScintillaBase::SCI_LINESCROLL, 0UL, 20L);
        else
            ASSERT_TRUE(editor.findFirst("p.c60 ", false, false, false, false));
        editor.viewport()->repaint();
        const long line = editor.SendScintilla(QsciScintillaBase::SCI_GETFIRSTVISIBLELINE);
        // A first visible line above 0 shows that the view moved.
        ASSERT_GT(line, 0);
        const long at =
            editor.SendScintilla(QsciScintillaBase::SCI_POSITIONFROMLINE, static_cast<unsigned long>(line));
        // The new first line starts with a p.cN selector, so the indicator at its start shows that
        // the colouring reached the lines that came on screen.
        EXPECT_NE(editor.SendScintilla(QsciScintillaBase::SCI_INDICATORVALUEAT,
                                       static_cast<unsigned long>(css->Indicator(TCssKind::Selector)), at),
                  0);
    }
    // Each of these replaces changed the open page only: that is undone in its editor.
    window.Commands().actEditUndoReplaceInProject->trigger();
    // Every replace here touched the open tab only, so there are no files for the command to put
    // back.
    EXPECT_EQ(LastMessage(), "Replace in Project changed open documents only: undo it in their editors.");
}

TEST_F(ProjectSearchPanelTest, ReplaceAsksFirstNamingTheMatchesAndFilesAndNoLeavesEverything) {
    const std::string a = Write("site/a.html", "");
    const std::string b = Write("site/b.html", "");
    TProjectSearchPanel& panel = StartWithFiles({a, b});
    const QString after =
        "\r\n\r\nOpen documents change in their editors (one undo step each); the other files "
        "are written at once, and Undo Replace in Project puts them back until the next "
        "replace.";
    const struct {
        const char* Replacement;
        bool UncheckFirst;
        QString Question;
        const char* A;
        const char* B;
    } cases[] = {
        {"<hr>", false, "Replace 3 matches in 2 files with \"<hr>\"?" + after, "<p><hr></p>\n<hr>\n",
         "<hr>\n"},
        {"", false, "Remove 3 matches in 2 files? The Replace field is empty: each match is deleted." + after,
         "<p></p>\n\n", "\n"},
        {"x", true, "Replace 2 matches in 2 files with \"x\"?" + after, "<p>#FOOTER#</p>\nx\n", "x\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Replacement);
        // Rewritten in each case, because the previous case's Yes changed both files.
        Write("site/a.html", "<p>#FOOTER#</p>\n#FOOTER#\n");
        Write("site/b.html", "#FOOTER#\n");
        Find(panel, "#FOOTER#");
        if (c.UncheckFirst)
            FileItem(panel, a)->child(0)->setCheckState(0, Qt::Unchecked);

        // A No leaves the files and the results as they were.
        Replace(panel, c.Replacement, mrNo);
        EXPECT_EQ(LastQuestion(), c.Question);
        EXPECT_EQ(ReadBytes(a), "<p>#FOOTER#</p>\n#FOOTER#\n");
        EXPECT_EQ(ReadBytes(b), "#FOOTER#\n");
        EXPECT_EQ(panel.tvResults->topLevelItemCount(), 2); // kept for another try

        // Asking again shows the same question; the Yes then writes both files.
        Replace(panel, c.Replacement, mrYes);
        EXPECT_EQ(LastQuestion(), c.Question);
        EXPECT_EQ(ReadBytes(a), c.A);
        EXPECT_EQ(ReadBytes(b), c.B);
    }
    // Nothing checked: nothing to ask about.
    Write("site/a.html", "#FOOTER#\n");
    Find(panel, "#FOOTER#");
    // Unchecking the file's row leaves none of its matches checked.
    FileItem(panel, a)->setCheckState(0, Qt::Unchecked);
    const qsizetype asked = Script.Questions().size();
    // A direct click with no answer queued: the panel shows a message instead of asking.
    QTest::mouseClick(panel.btnReplace, Qt::LeftButton);
    EXPECT_EQ(Script.Questions().size(), asked);
    EXPECT_EQ(LastMessage(), "No match is checked: there is nothing to replace.");
    EXPECT_EQ(ReadBytes(a), "#FOOTER#\n");
}

// Closed files are written on a worker: the window is free, shows progress and can cancel; the
// files done stay done and can be put back, the others are untouched.
// Cancel reaches a running search: it ends early, says so, and the next search runs afresh.
TEST_F(ProjectSearchPanelTest, CancelStopsASearchAndTheNextOneRunsWhole) {
    std::vector<std::string> files;
    // A thousand files, so the search is still running when Cancel is clicked.
    for (int i = 0; i < 1000; ++i)
        files.push_back(Write("site/p" + std::to_string(1000 + i) + ".html", "<p>#FOOTER#</p>\n"));
    TProjectSearchPanel& panel = StartWithFiles(files);
    QSignalSpy finished(&panel, &TProjectSearchPanel::SearchFinished);
    panel.edtFind->setText("#FOOTER#");
    // Called directly so the test acts while the search runs, before any spy wait.
    panel.btnFindClick();
    EXPECT_TRUE(panel.IsSearching());
    QTest::mouseClick(panel.btnCancel, Qt::LeftButton);
    ASSERT_TRUE(finished.wait(20000));
    EXPECT_FALSE(panel.IsSearching());
    // Fewer than all 1000 files got results before the cancel took effect.
    EXPECT_LT(panel.tvResults->topLevelItemCount(), 1000);
    EXPECT_TRUE(panel.lblSummary->text().endsWith(" - Search cancelled."))
        << panel.lblSummary->text().toStdString();

    Find(panel, "#FOOTER#");
    // The next search runs whole, finding every file, and its summary does not mention the cancel.
    EXPECT_EQ(panel.tvResults->topLevelItemCount(), 1000);
    EXPECT_FALSE(panel.lblSummary->text().contains("cancelled"));
}

TEST_F(ProjectSearchPanelTest, ReplaceRunsOnAWorkerThatCancelStopsBetweenFiles) {
    std::vector<std::string> files;
    for (int i = 0; i < 400; ++i)
        files.push_back(Write("site/p" + std::to_string(1000 + i) + ".html", "<p>#FOOTER#</p>\n"));
    TProjectSearchPanel& panel = StartWithFiles(files);
    Find(panel, "#FOOTER#");
    ASSERT_EQ(panel.tvResults->topLevelItemCount(), 400);

    QSignalSpy finished(&panel, &TProjectSearchPanel::ReplaceFinished);
    Script.Answers.push_back(mrYes);
    panel.edtReplace->setText("x");
    // Called directly; the run keeps going on its worker after this returns.
    panel.btnReplaceClick();
    // The click has returned with the run going.
    EXPECT_TRUE(panel.IsSearching());
    EXPECT_TRUE(panel.btnCancel->isEnabled());
    EXPECT_FALSE(panel.btnReplace->isEnabled());
    EXPECT_FALSE(panel.pbSearch->isHidden());
    QTest::mouseClick(panel.btnUndoReplace, Qt::LeftButton); // nothing to undo while it runs
    EXPECT_EQ(LastMessage(), "A search or a replace is under way: let it end, or cancel it.");
    QTest::mouseClick(panel.btnCancel, Qt::LeftButton);
    ASSERT_TRUE(finished.wait(20000));
    EXPECT_FALSE(panel.IsSearching());
    EXPECT_FALSE(panel.btnCancel->isEnabled());

    int replaced = 0;
    for (const std::string& file : files) {
        const std::string bytes = ReadBytes(file);
        // Each file ends either wholly replaced or untouched; none is left half written.
        EXPECT_TRUE(bytes == "<p>x</p>\n" || bytes == "<p>#FOOTER#</p>\n") << file << ": " << bytes;
        replaced += bytes == "<p>x</p>\n" ? 1 : 0;
    }
    EXPECT_LT(replaced, 400);
    const QString summary =
        QStringLiteral("Replace in Project: %1 replacement%2 in %1 file%2 - Cancelled, %3 files "
                       "not reached.")
            .arg(replaced)
            .arg(replaced == 1 ? "" : "s")
            .arg(400 - replaced);
    EXPECT_EQ(panel.lblSummary->text(), summary);
    EXPECT_EQ(LogTexts().back(), summary);
    // Each file written before the cancel can be put back.
    EXPECT_EQ(panel.FilesToUndo(), std::size_t(replaced));

    UndoReplace(panel);
    for (const std::string& file : files)
        EXPECT_EQ(ReadBytes(file), "<p>#FOOTER#</p>\n") << file;
}

TEST_F(ProjectSearchPanelTest, UndoReplaceInProjectPutsBackTheClosedFilesNotChangedSince) {
    const std::string kept = Write("site/kept.html", "a foo\n");
    const std::string edited = Write("site/edited.html", "b foo\n");
    const std::string removed = Write("site/removed.html", "c foo\n");
    // The only file opened in a tab; its change stays in its editor.
    const std::string open = Write("site/open.html", "d foo\r\n");
    TProjectSearchPanel& panel = StartWithFiles({kept, edited, removed, open});
    TfrmMain& window = *Window;
    QAction* command = window.Commands().actEditUndoReplaceInProject;
    // A command of the window, with a button on the panel.
    EXPECT_EQ(panel.btnUndoReplace->defaultAction(), command);
    EXPECT_TRUE(window.actions().contains(command));
    int ribbonButtons = 0;
    for (const QToolButton* button : Parts(window).tbMain()->findChildren<QToolButton*>())
        ribbonButtons += button->defaultAction() == command ? 1 : 0;
    EXPECT_EQ(ribbonButtons, 2); // Main tab's Clipboard pane, Project tab's Tools pane
    EXPECT_EQ(command->text(), "Undo Replace in Project");
    // Before any replace, the command only reports that there is nothing to undo.
    command->trigger();
    EXPECT_EQ(LastMessage(), "There is no Replace in Project to undo.");

    window.OpenDocument(QString::fromStdString(open));
    TSourceDocumentFrame* editor = ActiveEditor(window);
    ASSERT_NE(editor, nullptr);
    Find(panel, "foo");
    Replace(panel, "bar");
    ASSERT_EQ(ReadBytes(kept), "a bar\n");
    EXPECT_EQ(editor->synEdit->text(), "d bar");
    Write("site/edited.html", "b bar, edited since\n");
    // Of the three closed files, one is edited and one is removed after the replace; only kept is
    // unchanged.
    ASSERT_TRUE(QFile::remove(QString::fromStdString(removed)));

    UndoReplace(panel, mrNo);
    // Three files are counted, kept, edited and removed; the open document is named separately.
    EXPECT_EQ(LastQuestion(), "Put back 3 files as they were before Replace in Project? Files changed "
                              "since are left as they are.\r\n\r\nThe open documents it changed are "
                              "undone in their editors.");
    EXPECT_EQ(ReadBytes(kept), "a bar\n");
    // After the No, all three originals are still held.
    EXPECT_EQ(panel.FilesToUndo(), 3u);

    UndoReplace(panel);
    EXPECT_EQ(ReadBytes(kept), "a foo\n");
    EXPECT_EQ(ReadBytes(edited), "b bar, edited since\n");
    // A file removed since the replace stays removed and is counted as changed since.
    EXPECT_FALSE(QFile::exists(QString::fromStdString(removed)));
    // The open document's change is undone in its editor, as one step.
    EXPECT_EQ(editor->synEdit->text(), "d bar");
    editor->synEdit->undo();
    EXPECT_EQ(editor->synEdit->text(), "d foo");
    const QStringList log = LogTexts();
    ASSERT_GE(log.size(), 4);
    // Per file, only kept is put back; edited and removed are left as they are and logged with the
    // same reason.
    EXPECT_EQ(
        log.mid(log.size() - 4),
        (QStringList{QString::fromStdString(kept) + " - Put back as it was before Replace in Project",
                     QString::fromStdString(edited) + " - Changed since Replace in Project, left as it is",
                     QString::fromStdString(removed) + " - Changed since Replace in Project, left as it is",
                     "Undo Replace in Project: 1 file put back, 2 files left as they are"}));
    EXPECT_EQ(
        LastMessage(),
        "Undo Replace in Project: 1 file put back, 2 files left as they are\r\n\r\nThese files were left "
        "as they are (changed since Replace in Project, or not writable; the log says why):\r\n" +
            QString::fromStdString(edited) + "\r\n" + QString::fromStdString(removed));
    command->trigger();
    // After an undo, nothing is left to undo.
    EXPECT_EQ(LastMessage(), "There is no Replace in Project to undo.");

    // The originals are kept until the next replace only.
    Find(panel, "a foo");
    Replace(panel, "a bar");
    Find(panel, "a bar");
    Replace(panel, "a baz");
    UndoReplace(panel);
    // The undo covers only the second replace, so kept goes back to "a bar", not to "a foo".
    EXPECT_EQ(ReadBytes(kept), "a bar\n");
}
