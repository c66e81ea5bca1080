/*
 * Tests the HTML editor frame through the fixture's Frame, with Host collecting log lines and
 * commands, Scripted answering questions and file dialogs in place of a user, and Dir holding the
 * files read and written. Most tests open or fill the editor, trigger a toolbar action, button,
 * combo box or key, and then check the editor's text, caret, undo history, markers or indicators,
 * or the bytes ReadBytes finds on disk. The helpers below set a selection, read lines without
 * their line ends and type text as key events.
 */
#include "HTMLFrameFixture.h"
#include "QtPrinters.h"
#include "editors/core/uCssSpans.h"
#include "editors/uDropDownComboBox.h"
#include "editors/uEmbeddedCss.h"
#include "editors/uFrameHTMLEditor.h"
#include "editors/uSourceEditor.h"
#include "platform/uAsk.h"
#include "platform/uScriptedPlatform.h"
#include "storage/uFileIO.h"
#include "support/BuiltInTokens.h"
#include "support/TestFiles.h"

#include <QAction>
#include <QComboBox>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTest>
#include <QToolBar>
#include <QToolButton>
#include <Qsci/qscilexerhtml.h>
#include <functional>
#include <gtest/gtest.h>
#include <set>

namespace {

// Adds small helpers over the fixture's Frame so each test reads as edit, act, check.
class HTMLEditorTest : public THTMLFrameFixture {
protected:
    // Puts text in the editor and selects from..to (positions in the text).
    void SetTextAndSelect(const QString& text, int from, int to) {
        Frame.synEdit->setText(text);
        // The anchor goes to from and the caret to to, so after markup the caret position can be
        // compared with the text's length. Positions are Scintilla byte positions, which equal
        // character positions only for ASCII text.
        Frame.synEdit->SendScintilla(QsciScintillaBase::SCI_SETSEL, from, to);
    }
    [[nodiscard]] QString Text() const { return Frame.synEdit->text(); }
    // Reads each editor line with its CR and LF removed, so a check does not depend on which line
    // end the editor holds.
    [[nodiscard]] QStringList Lines() const {
        QStringList lines;
        for (int i = 0; i < Frame.synEdit->lines(); ++i)
            lines << Frame.synEdit->text(i).remove(QLatin1Char('\r')).remove(QLatin1Char('\n'));
        return lines;
    }
    [[nodiscard]] QString Caption() const { return Frame.TabCaption(); }
    // Key presses carrying text, as a keyboard layout sends them (QTest's keys are ASCII only).
    void TypeText(const QString& text) {
        for (const QChar c : text) {
            // Each character goes out as its own key press carrying that text, so non-ASCII
            // characters such as ü or € reach the editor as typed.
            QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
            QCoreApplication::sendEvent(Frame.synEdit, &press);
        }
    }
};

// One markup case: a name for failure messages, the action to run on the frame, and the whole text
// expected after it acts on the selected "abc".
struct TWrapCase {
    const char* Name;
    std::function<void(TframeHTMLEditor&)> Run;
    QString Expected;
};

} // namespace

// The file mixes CRLF, LF and lone CR and ends without a line end. Opening splits at each kind,
// and saving writes CRLF after every line, the last included.
TEST_F(HTMLEditorTest, OpensAnyLineEndsAndSavesCrLf) {
    const std::string path = Dir.Write("page.html", "one\r\ntwo\nthree\rfour \xc3\xa9");
    // Before any file is opened the toolbar pages show the insertions page. Opening a file
    // switches to the simple page.
    EXPECT_EQ(Frame.PageControl1->currentWidget(), Frame.tsTBInsertions); // a new frame shows "&Special"
    Frame.OpenFile(QString::fromStdString(path));

    EXPECT_EQ(Lines(), QStringList({"one", "two", "three", "four \u00e9"}));
    EXPECT_EQ(Frame.FileName(), QString::fromStdString(path));
    EXPECT_FALSE(Frame.IsModified());
    EXPECT_EQ(Caption(), "page.html");
    EXPECT_EQ(Frame.PageControl1->currentWidget(), Frame.tsTBSimple);
    EXPECT_EQ(Frame.pcEditor->currentWidget(), Frame.tsEditor);

    EXPECT_TRUE(Frame.SaveFile(Frame.FileName()));
    EXPECT_EQ(ReadBytes(path), "one\r\ntwo\r\nthree\r\nfour \xc3\xa9\r\n");
    EXPECT_EQ(Host.LogLines, QStringList({QString::fromStdString(path) + " - File Saved."}));
}

TEST_F(HTMLEditorTest, KeepsTheLinesTheEditorShows) {
    // A trailing empty line the user typed survives; an empty document writes nothing.
    const std::string path = Dir.Write("page.html", "a\n");
    Frame.OpenFile(QString::fromStdString(path));
    // The load dropped the file's final line end, so this CRLF makes a second, empty line. The
    // save then writes both lines, each ending in CRLF.
    Frame.synEdit->append("\r\n");
    Frame.SaveFile(Frame.FileName());
    EXPECT_EQ(ReadBytes(path), "a\r\n\r\n");

    // An empty editor has no lines, so the save writes no bytes at all, not even a lone CRLF.
    Frame.synEdit->clear();
    Frame.SaveFile(Frame.FileName());
    EXPECT_EQ(ReadBytes(path), "");
}

TEST_F(HTMLEditorTest, FilesThatAreNotUtf8KeepTheirBytes) {
    // The file holds single Latin-1 bytes that are not valid UTF-8. They are shown as é and ï and
    // written back as the same single bytes.
    const std::string path = Dir.Write("old.html", "caf\xe9\nna\xefve");
    Frame.OpenFile(QString::fromStdString(path));
    EXPECT_EQ(Lines(), QStringList({"caf\u00e9", "na\u00efve"}));
    Frame.SaveFile(Frame.FileName());
    EXPECT_EQ(ReadBytes(path), "caf\xe9\r\nna\xefve\r\n");
}

TEST_F(HTMLEditorTest, MarkupKeepsTheSelectionsBytes) {
    using namespace std::string_literals;
    struct TCase {
        const char* Name;
        std::string File;
        std::string Saved;
    };
    // Each file holds bytes that a decode and re-encode could change: a byte order mark, a NUL, a
    // Latin-1 byte, and a UTF-8 line followed by byte order mark bytes. Bold must wrap them
    // unchanged.
    const TCase cases[] = {
        {"byte order mark",
         "\xEF\xBB\xBF"
         "ab",
         "<B>\xEF\xBB\xBF"
         "ab</B>\r\n"},
        {"NUL", "a\0b"s, "<B>a\0b</B>\r\n"s},
        {"Latin-1", "caf\xE9\0!"s, "<B>caf\xE9\0!</B>\r\n"s},
        {"lines", "\xC3\xA9\r\n\xEF\xBB\xBF", "<B>\xC3\xA9\r\n\xEF\xBB\xBF</B>\r\n"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        const std::string path = Dir.Write("page.html", c.File);
        Frame.OpenFile(QString::fromStdString(path));
        Frame.synEdit->selectAll();
        Frame.actFormBold->trigger();
        // The markup replaces the selection and leaves nothing selected.
        EXPECT_FALSE(Frame.synEdit->hasSelectedText());
        ASSERT_TRUE(Frame.SaveFile(Frame.FileName()));
        EXPECT_EQ(ReadBytes(path), c.Saved);
        // One undo takes the markup away, and the document bytes again equal the loaded file plus
        // the CRLF a save adds after the last line.
        Frame.synEdit->undo();
        EXPECT_EQ(Frame.synEdit->DocumentBytes(), c.File + "\r\n");
    }
}

TEST_F(HTMLEditorTest, CharactersALatin1FileCannotHoldAreNamedBeforeSaving) {
    const std::string path = Dir.Write("old.html", "caf\xE9");
    Frame.OpenFile(QString::fromStdString(path));
    // Moves the caret to the end so the typed text is appended after "café".
    Frame.synEdit->SendScintilla(QsciScintillaBase::SCI_DOCUMENTEND);
    TypeText(QString::fromUtf8("ü"));
    // ü exists in Latin-1 as the single byte FC, so the file keeps its encoding and no question is
    // asked.
    ASSERT_TRUE(Frame.SaveFile(Frame.FileName())); // Latin-1 holds it: no question
    EXPECT_EQ(ReadBytes(path), "caf\xE9\xFC\r\n");
    EXPECT_TRUE(Scripted.Questions().isEmpty());

    // € and the en dash have no Latin-1 byte. The question names each such character once, in
    // order of first appearance, so the second € adds nothing and the list reads "€–".
    TypeText(QString::fromUtf8(" € – €"));
    const QString question =
        QString::fromUtf8("These characters cannot be written in the encoding of old.html (Latin-1): €–\n\r"
                          "Save the file as UTF-8 instead?");
    // Answering No cancels the save: the file keeps the earlier bytes, the document stays
    // modified, and the log still holds only the first save's line.
    Scripted.Answers = {mrNo};
    EXPECT_FALSE(Frame.SaveFile(Frame.FileName()));
    EXPECT_EQ(Scripted.Questions(), QStringList({question}));
    EXPECT_EQ(ReadBytes(path), "caf\xE9\xFC\r\n");
    EXPECT_TRUE(Frame.IsModified());
    EXPECT_EQ(Host.LogLines.size(), 1);

    // Answering Yes re-encodes the whole file as UTF-8, so the é written earlier as one byte is
    // now two bytes.
    Scripted.Answers = {mrYes};
    ASSERT_TRUE(Frame.SaveFile(Frame.FileName()));
    EXPECT_EQ(ReadBytes(path), "caf\xC3\xA9\xC3\xBC \xE2\x82\xAC \xE2\x80\x93 \xE2\x82\xAC\r\n");
    EXPECT_FALSE(Frame.IsModified());
    EXPECT_EQ(Scripted.Questions().size(), 2);
    // The file now counts as UTF-8, so a later save asks nothing and the count of questions stays
    // at 2.
    ASSERT_TRUE(Frame.SaveFile(Frame.FileName())); // from now on a UTF-8 file
    EXPECT_EQ(Scripted.Questions().size(), 2);
}

TEST_F(HTMLEditorTest, MarkupWrapsTheSelectionAsOneUndoStep) {
    // The paragraph combo indexes follow the lists checked in the next test: 5 is Quote and 6 is
    // Indent in cboPara; 6 is Heading 6, 7 is Div and 9 is <BR> in cboParaAdvanced. BR adds its
    // tag after the selection instead of around it.
    const std::vector<TWrapCase> cases = {
        {"Bold", [](auto& f) { f.actFormBold->trigger(); }, "<B>abc</B>"},
        {"Italic", [](auto& f) { f.actFormItalic->trigger(); }, "<I>abc</I>"},
        {"Underline", [](auto& f) { f.actFormUnderline->trigger(); }, "<U>abc</U>"},
        {"Left", [](auto& f) { f.actParaLeft->trigger(); }, R"(<P align="left">abc</P>)"},
        {"Center", [](auto& f) { f.actParaCenter->trigger(); }, R"(<P align="center">abc</P>)"},
        {"Right", [](auto& f) { f.actParaRight->trigger(); }, R"(<P align="right">abc</P>)"},
        {"Full", [](auto& f) { f.actParaFull->trigger(); }, R"(<P align="justify">abc</P>)"},
        {"Link", [](auto& f) { f.actInsertHyperLink->trigger(); }, R"(<A href="" target"_top">abc</A>)"},
        {"H1", [](auto& f) { f.actH1->trigger(); }, "<H1>abc</H1>"},
        {"H4", [](auto& f) { f.actH4->trigger(); }, "<H4>abc</H4>"},
        {"Strong", [](auto& f) { f.ToolButton9->click(); }, "<STRONG>abc</STRONG>"},
        {"Em", [](auto& f) { f.ToolButton10->click(); }, "<EM>abc</EM>"},
        {"Big", [](auto& f) { f.ToolButton11->click(); }, "<BIG>abc</BIG>"},
        {"Small", [](auto& f) { f.ToolButton13->click(); }, "<SMALL>abc</SMALL>"},
        {"Font", [](auto& f) { f.ToolButton26->click(); }, R"(<FONT face="" size="" color="">abc</FONT>)"},
        {"Indent", [](auto& f) { f.cboPara->setCurrentIndex(6); }, "<DD><DL>abc</DL></DD>"},
        {"Quote", [](auto& f) { f.cboPara->setCurrentIndex(5); }, "<BLOCKQUOTE>abc</BLOCKQUOTE>"},
        {"Heading 6", [](auto& f) { f.cboParaAdvanced->setCurrentIndex(6); }, "<H6>abc</H6>"},
        {"Div", [](auto& f) { f.cboParaAdvanced->setCurrentIndex(7); }, "<DIV>abc</DIV>"},
        {"BR", [](auto& f) { f.cboParaAdvanced->setCurrentIndex(9); }, "abc<BR>"},
    };
    for (const TWrapCase& c : cases) {
        SetTextAndSelect("abc", 0, 3);
        // Emptying the undo buffer first means one undo followed by no undo available proves the
        // markup was a single undo step.
        Frame.synEdit->SendScintilla(QsciScintillaBase::SCI_EMPTYUNDOBUFFER);
        c.Run(Frame);
        EXPECT_EQ(Text(), c.Expected) << c.Name;
        EXPECT_FALSE(Frame.synEdit->hasSelectedText()) << c.Name;
        // The caret ends after the inserted text. Every expected text is ASCII, so its length
        // equals its byte position; for "abc<BR>" that is 7.
        EXPECT_EQ(Frame.synEdit->SendScintilla(QsciScintillaBase::SCI_GETCURRENTPOS), long(c.Expected.size()))
            << c.Name;
        Frame.synEdit->undo();
        EXPECT_EQ(Text(), "abc") << c.Name;
        EXPECT_FALSE(Frame.synEdit->isUndoAvailable()) << c.Name;
    }
}

TEST_F(HTMLEditorTest, ParagraphListsHoldTheirEntriesAndChoosingTheShownOneDoesNothing) {
    QStringList simple, advanced;
    for (int i = 0; i < Frame.cboPara->count(); ++i)
        simple << Frame.cboPara->itemText(i);
    for (int i = 0; i < Frame.cboParaAdvanced->count(); ++i)
        advanced << Frame.cboParaAdvanced->itemText(i);
    EXPECT_EQ(simple,
              QStringList({"Normal", "Heading 1", "Heading 2", "Heading 3", "Heading 4", "Quote", "Indent"}));
    EXPECT_EQ(advanced, QStringList({"Normal", "Heading 1", "Heading 2", "Heading 3", "Heading 4",
                                     "Heading 5", "Heading 6", "Div", "Block Quote", "<BR>"}));

    SetTextAndSelect("abc", 0, 3);
    // Setting the index the combo already shows changes nothing in the editor, because the combo
    // reports only a change of index.
    Frame.cboPara->setCurrentIndex(0); // "Normal" is already shown
    EXPECT_EQ(Text(), "abc");
    Frame.cboPara->setCurrentIndex(1);
    // Back at "Normal" with nothing selected, the empty "<P></P>" goes in at the caret, which sits
    // after "</H1>".
    Frame.cboPara->setCurrentIndex(0);
    EXPECT_EQ(Text(), "<H1>abc</H1><P></P>");
}

TEST_F(HTMLEditorTest, NothingSelectedInsertsAtTheCaret) {
    Frame.synEdit->setText("xy");
    // Puts the caret between x and y with nothing selected.
    Frame.synEdit->SendScintilla(QsciScintillaBase::SCI_GOTOPOS, 1L);
    Frame.actFormBold->trigger();
    EXPECT_EQ(Text(), "x<B></B>y");
    // The empty pair takes positions 1 to 7, and the caret ends at 8, after "</B>", not between
    // the tags.
    EXPECT_EQ(Frame.synEdit->SendScintilla(QsciScintillaBase::SCI_GETCURRENTPOS), 8);
}

TEST_F(HTMLEditorTest, TableAndBulletsBreakLinesAtEachLfCr) {
    SetTextAndSelect("x", 0, 1);
    Frame.ToolButton28->click();
    // Each line break in the table markup shows as a line end followed by an empty line. The rows
    // are indented with 15, 21 and 16 spaces.
    EXPECT_EQ(Lines(),
              QStringList({"<TABLE>", "", QString(15, ' ') + "<TR>", "", QString(21, ' ') + "<TD>x</TD>", "",
                           QString(16, ' ') + "</TR>", "", "</TABLE>"}));
    Frame.synEdit->undo();
    EXPECT_EQ(Text(), "x");

    Frame.synEdit->selectAll();
    Frame.actParaBulletsd->trigger();
    // The bullet list follows the same pattern, with the item indented by six spaces.
    EXPECT_EQ(Lines(), QStringList({"<UL>", "", "      <LI>x</LI>", "", "</UL>"}));
}

TEST_F(HTMLEditorTest, FrameKeysWinOverTheEditorsButNotOverTheWindowsKeys) {
    QWidget window;
    // The window is the frame's parent, so the frame is deleted with it at the end of the test.
    auto* frame = new TframeHTMLEditor(Host, &window);
    // The window's Find, Replace and Save (project) keep their keys in an HTML page.
    const QStringList windowKeys = {"Ctrl+F", "Ctrl+H", "Ctrl+Shift+S"};
    QStringList windowRuns;
    for (const QString& key : windowKeys) {
        auto* action = new QAction(&window);
        action->setShortcut(QKeySequence(key));
        window.addAction(action);
        // key is captured by value because the loop variable changes on each pass. windowRuns
        // lives for the whole test.
        QObject::connect(action, &QAction::triggered, [&windowRuns, key] { windowRuns << key; });
    }
    window.show();
    window.activateWindow();
    // Key presses are sent only after the window is active, or no shortcut would fire.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window)); // shortcuts only fire in the active window
    frame->synEdit->setFocus();

    // Frame keys replace the editor's own bindings, as noted for Ctrl+L and Ctrl+U. The window's
    // keys must reach the window and leave "abc" unchanged.
    const std::vector<std::tuple<Qt::Key, Qt::KeyboardModifiers, QString>> cases = {
        {Qt::Key_B, Qt::ControlModifier, "<B>abc</B>"},
        {Qt::Key_L, Qt::ControlModifier, R"(<P align="left">abc</P>)"}, // the editor's own: cut line
        {Qt::Key_U, Qt::ControlModifier, "<U>abc</U>"},                 // the editor's own: lower case
        {Qt::Key_B, Qt::ControlModifier | Qt::ShiftModifier, "<UL>\r\n\r\n      <LI>abc</LI>\r\n\r\n</UL>"},
        {Qt::Key_2, Qt::ControlModifier, "<H2>abc</H2>"},
        {Qt::Key_F, Qt::ControlModifier, "abc"},
        {Qt::Key_H, Qt::ControlModifier, "abc"},
        {Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier, "abc"},
    };
    for (const auto& [key, modifiers, expected] : cases) {
        frame->synEdit->setText("abc");
        frame->synEdit->selectAll();
        QTest::keyClick(frame->synEdit, key, modifiers);
        EXPECT_EQ(frame->synEdit->text(), expected) << QKeySequence(key | modifiers).toString().toStdString();
    }
    // Each window key fired once, in the order the cases send them.
    EXPECT_EQ(windowRuns, windowKeys);
    // Full Justify, Hyper Link and Save keep their buttons and captions, without a key.
    for (QAction* action : {frame->actParaFull, frame->actInsertHyperLink, frame->actFrameSave}) {
        SCOPED_TRACE(action->text().toStdString());
        EXPECT_TRUE(action->shortcut().isEmpty());
        EXPECT_EQ(action->toolTip(), QString(action->text()).remove('&'));
        EXPECT_TRUE(frame->tbPostEditor->actions().contains(action));
    }
}

// Image File sits at the end of the "&Simple" page, its tip without the caption's "&".
TEST_F(HTMLEditorTest, ImageFileIsOnTheSimplePageWithItsKeyInItsTip) {
    // The action comes from the host's commands, not from the frame, and the frame's simple
    // toolbar shows it as btnInsertImage.
    QAction* image = Host.Commands().actInsertImage;
    const QList<QAction*> simple = Frame.tbPostEditor->actions();
    ASSERT_FALSE(simple.isEmpty());
    EXPECT_EQ(simple.last(), image);
    // Checks that a separator sits just before the last action on the toolbar.
    EXPECT_TRUE(simple[simple.size() - 2]->isSeparator());
    EXPECT_EQ(Frame.tbPostEditor->widgetForAction(image), Frame.btnInsertImage);
    for (const QToolBar* other : {Frame.tbPostEditor1, Frame.tbPostEditor2, Frame.ToolBar1})
        EXPECT_FALSE(other->actions().contains(image)) << other->objectName().toStdString();
    EXPECT_EQ(Frame.btnInsertImage->toolTip(), "Image File (Ctrl+Shift+I)");
}

TEST_F(HTMLEditorTest, CaptionFollowsEditsAndSaves) {
    const std::string path = Dir.Write("index.html", "<p>hi</p>\r\n");
    // Records each caption the frame reports. last().at(0) is the caption passed with the most
    // recent signal.
    QSignalSpy captions(&Frame, &TDocumentFrame::TabCaptionChanged);
    Frame.OpenFile(QString::fromStdString(path));
    Frame.synEdit->insertAt("x", 0, 0);
    ASSERT_FALSE(captions.isEmpty());
    // An unsaved edit adds "*" to the file name, and a save takes it off again.
    EXPECT_EQ(captions.last().at(0).toString(), "index.html*");
    EXPECT_TRUE(Frame.IsModified());

    Frame.SaveFile(Frame.FileName());
    EXPECT_EQ(captions.last().at(0).toString(), "index.html");
    EXPECT_FALSE(Frame.IsModified());
}

TEST_F(HTMLEditorTest, ChangeBarMarksUnsavedThenSavedLines) {
    const std::string path = Dir.Write("index.html", "one\r\ntwo\r\nthree\r\n");
    Frame.OpenFile(QString::fromStdString(path));
    const auto marks = [&](int line) { return Frame.synEdit->markersAtLine(line); };
    // markersAtLine returns a bit mask with bit n set for marker n, so each marker is tested by
    // shifting 1 by its number.
    const unsigned unsaved = 1u << TSourceEditor::UnsavedChangeMarker;
    const unsigned saved = 1u << TSourceEditor::SavedChangeMarker;
    EXPECT_EQ(marks(1) & (unsaved | saved), 0u);

    Frame.synEdit->insertAt("2", 1, 0);
    EXPECT_EQ(marks(1) & (unsaved | saved), unsaved);
    EXPECT_EQ(marks(0) & (unsaved | saved), 0u);

    // After a save the same line carries the saved mark instead, and a new edit turns it back to
    // unsaved.
    Frame.SaveFile(Frame.FileName());
    EXPECT_EQ(marks(1) & (unsaved | saved), saved);

    Frame.synEdit->insertAt("2", 1, 0);
    EXPECT_EQ(marks(1) & (unsaved | saved), unsaved);

    Frame.OpenFile(Frame.FileName()); // a fresh load starts with a clean bar
    EXPECT_EQ(marks(1) & (unsaved | saved), 0u);
}

TEST_F(HTMLEditorTest, EditorSetUp) {
    TSourceEditor& editor = *Frame.synEdit;
    EXPECT_TRUE(editor.font().fixedPitch());
    // Styles 0 and 1, the default style and the line-number style all use a size of 10.
    for (const long style :
         {0L, 1L, long(QsciScintillaBase::STYLE_DEFAULT), long(QsciScintillaBase::STYLE_LINENUMBER)})
        EXPECT_EQ(editor.SendScintilla(QsciScintillaBase::SCI_STYLEGETSIZE, style), 10) << style;
    EXPECT_EQ(editor.marginWidth(TSourceEditor::BookmarkMargin), 24);
    EXPECT_EQ(editor.marginType(TSourceEditor::LineNumberMargin), QsciScintilla::NumberMargin);
    EXPECT_GT(editor.marginWidth(TSourceEditor::LineNumberMargin), 0);
    EXPECT_EQ(editor.marginWidth(TSourceEditor::ChangeBarMargin), 4);
    EXPECT_EQ(editor.folding(), QsciScintilla::BoxedTreeFoldStyle);
    EXPECT_EQ(editor.SendScintilla(QsciScintillaBase::SCI_STYLEGETBOLD, QsciScintillaBase::STYLE_BRACELIGHT),
              1);
    EXPECT_NE(qobject_cast<QsciLexerHTML*>(editor.lexer()), nullptr);

    editor.setText("a\r\nb");
    emit editor.marginClicked(TSourceEditor::BookmarkMargin, 1, Qt::NoModifier);
    EXPECT_TRUE(editor.markersAtLine(1) & (1u << TSourceEditor::BookmarkMarker));
    emit editor.marginClicked(TSourceEditor::BookmarkMargin, 1, Qt::NoModifier);
    EXPECT_FALSE(editor.markersAtLine(1) & (1u << TSourceEditor::BookmarkMarker));
}

// The HTML lexer has no CSS: the CSS of style elements and attributes is coloured on top of
// its styles with the colours of the CSS lexer, each kind of piece its own.
TEST_F(HTMLEditorTest, CssInStyleElementsAndAttributesIsColoured) {
    const QString page = "<p>body</p>\r\n"
                         "<STYLE type=\"text/css\">\r\n"
                         "/* note */ h1.big { color: red; }\r\n"
                         "@media print { p { margin: 0 } }\r\n"
                         "</style>\r\n"
                         "<!-- <style> not css: here -->\r\n"
                         "<p style=\"padding: 2px\">text: plain</p>\r\n"
                         "<p style\f=\f'border-top: 3px'>x</p>\r\n";
    // The CSS colouring is done when the editor paints, so the frame is shown, the test waits
    // until it is exposed, and a repaint is forced after the text is set.
    Frame.resize(800, 600);
    Frame.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&Frame));
    Frame.synEdit->setText(page);
    Frame.synEdit->viewport()->repaint();

    TSourceEditor& editor = *Frame.synEdit;
    const TEmbeddedCss* css = editor.Features().Find<TEmbeddedCss>();
    ASSERT_NE(css, nullptr);
    // Finds the nth occurrence of text in page, starting each search one past the previous hit.
    // nth 0 is the first occurrence.
    const auto at = [&](const QString& text, int nth = 0) {
        qsizetype index = -1;
        for (int i = 0; i <= nth; ++i)
            index = page.indexOf(text, index + 1);
        return static_cast<unsigned long>(index);
    };
    // Checks every CSS indicator at position and returns the one kind set there, or -1 for none.
    // Two kinds at one position fail the test.
    const auto cssKind = [&](unsigned long position) {
        int found = -1;
        for (int kind = 0; kind < TEmbeddedCss::IndicatorCount; ++kind)
            if (editor.SendScintilla(QsciScintillaBase::SCI_INDICATORVALUEAT,
                                     static_cast<unsigned long>(css->Indicator(TCssKind(kind))), position)) {
                EXPECT_EQ(found, -1) << "two kinds at " << position;
                found = kind;
            }
        return found;
    };
    // The cases outside CSS are the body text, a style tag inside an HTML comment, element text
    // that holds a colon, the STYLE tag's type attribute and a tag name.
    const struct {
        QString Text;
        int Nth;
        int Kind; // TCssKind, -1 for none
    } cases[] = {
        {"h1.big", 0, int(TCssKind::Selector)},
        {"color", 0, int(TCssKind::Property)},
        {"red", 0, int(TCssKind::Value)},
        {"note", 0, int(TCssKind::Comment)},
        {"@media", 0, int(TCssKind::AtRule)},
        {"margin", 0, int(TCssKind::Property)},
        {"0 }", 0, int(TCssKind::Value)},
        {"padding", 0, int(TCssKind::Property)},
        {"2px", 0, int(TCssKind::Value)},
        {"border-top", 0, int(TCssKind::Property)}, // form feeds are blanks in HTML too
        {"3px", 0, int(TCssKind::Value)},
        {"body", 0, -1},
        {"not css", 0, -1},
        {"text: plain", 0, -1},
        {"type", 0, -1},
        {"<p", 0, -1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(cssKind(at(c.Text, c.Nth)), c.Kind) << c.Text.toStdString();
    // Outside the CSS the HTML lexer's styles stand.
    EXPECT_EQ(editor.SendScintilla(QsciScintillaBase::SCI_GETSTYLEAT, at("<p")), QsciLexerHTML::Tag);
    // The attribute name style= keeps the HTML lexer's attribute style. Only its value is coloured
    // as CSS.
    EXPECT_EQ(editor.SendScintilla(QsciScintillaBase::SCI_GETSTYLEAT, at("style=")),
              QsciLexerHTML::Attribute);
    EXPECT_EQ(editor.SendScintilla(QsciScintillaBase::SCI_GETSTYLEAT, at("not css")),
              QsciLexerHTML::HTMLComment);

    // Each kind is drawn in a colour of its own, none the colour of plain text.
    const long plain =
        editor.SendScintilla(QsciScintillaBase::SCI_STYLEGETFORE, long(QsciLexerHTML::Default));
    std::set<long> colours;
    // Every kind is drawn as a text colour over the HTML lexer's styles. The set counts the
    // distinct colours among all kinds.
    for (int kind = 0; kind < TEmbeddedCss::IndicatorCount; ++kind) {
        const auto indicator = static_cast<unsigned long>(css->Indicator(TCssKind(kind)));
        EXPECT_EQ(editor.SendScintilla(QsciScintillaBase::SCI_INDICGETSTYLE, indicator),
                  QsciScintillaBase::INDIC_TEXTFORE);
        colours.insert(editor.SendScintilla(QsciScintillaBase::SCI_INDICGETFORE, indicator));
    }
    EXPECT_FALSE(colours.contains(plain));
    EXPECT_GE(colours.size(), 5u); // strings may share the value's colour

    // An edit is coloured at the next paint.
    editor.SendScintilla(QsciScintillaBase::SCI_INSERTTEXT, at("color"), "border: 0; ");
    editor.viewport()->repaint();
    EXPECT_EQ(cssKind(at("color")), int(TCssKind::Property)); // "border: 0; " now stands there
    // "border: " is 8 characters, so offset 8 is the 0 value. The inserted text is 11 characters
    // long, so offset 11 is the moved "color" property.
    EXPECT_EQ(cssKind(at("color") + 8), int(TCssKind::Value));
    EXPECT_EQ(cssKind(at("color") + 11), int(TCssKind::Property));
}

TEST_F(HTMLEditorTest, TokenListComesFromTheProjectAndTheSettings) {
    // The settings define one global tag, YEAR, which the list shows wrapped in # after the
    // built-in tokens.
    Host.ProfileRecord.ConfigFile =
        Dir.Write("Quorvel.cfg",
                  "[GlobalBrioTags]\r\nCount=1\r\n1=YEAR\r\n[YEAR_GlobalDefine]\r\nCount=1\r\n1=2024\r\n");
    QStringList builtIn;
    for (const char* token : kBuiltInTokenList)
        builtIn << token;
    const auto items = [&] {
        QStringList texts;
        for (int i = 0; i < Frame.cboBrioTag->count(); ++i)
            texts << Frame.cboBrioTag->itemText(i);
        return texts;
    };

    Frame.cboBrioTag->showPopup(); // opening the list rebuilds it
    Frame.cboBrioTag->hidePopup();
    EXPECT_EQ(items(), builtIn + QStringList({"#YEAR#"}));

    // Project tags are listed before the global ones. cboBrioTagDropDown is called directly to
    // rebuild the list without opening the popup.
    Host.Project.Load(Dir.Write("site.Quorvel", "[BrioTags]\r\nCount=2\r\n1=FOOTER\r\n2=SIGN\r\n"));
    Frame.cboBrioTagDropDown();
    EXPECT_EQ(items(), builtIn + QStringList({"#FOOTER#", "#SIGN#", "#YEAR#"}));

    Frame.synEdit->setText("<p></p>");
    Frame.synEdit->SendScintilla(QsciScintillaBase::SCI_GOTOPOS, 3L);
    // Index 13 is expected to hold "#FOOTER#", the first entry after the built-in tokens.
    // Activating it inserts the tag at the caret, between the tags.
    emit Frame.cboBrioTag->activated(13);
    EXPECT_EQ(Frame.synEdit->text(), "<p>#FOOTER#</p>");
}

TEST_F(HTMLEditorTest, UntitledSaveAsksForANameOnce) {
    const QString chosen = QString::fromStdString(Dir.Path("new.html"));
    // Scripted supplies this name to the first file dialog.
    Scripted.FileNames = {{chosen}};
    Frame.synEdit->setText("<p>new</p>");

    // An untitled frame shows a dialog for the name, adopts the chosen name and caption, and
    // writes the text with a closing CRLF.
    EXPECT_TRUE(Frame.SaveFile(Frame.FileName()));
    ASSERT_EQ(Scripted.FileDialogs.size(), 1u);
    EXPECT_EQ(Scripted.FileDialogs[0].Filter, "Html Files (*.html *.htm *.php)");
    EXPECT_EQ(Scripted.FileDialogs[0].DefaultSuffix, "html");
    EXPECT_EQ(Frame.FileName(), chosen);
    EXPECT_EQ(Caption(), "new.html");
    EXPECT_EQ(ReadBytes(chosen.toStdString()), "<p>new</p>\r\n");
    EXPECT_EQ(Host.LogLines, QStringList({chosen + " - File Saved."}));

    // append adds to the last line without a line break, and the save goes to the adopted name
    // without another dialog.
    Frame.synEdit->append("!");
    EXPECT_TRUE(Frame.SaveFile(Frame.FileName()));
    EXPECT_EQ(Scripted.FileDialogs.size(), 1u); // no second dialog
    EXPECT_EQ(ReadBytes(chosen.toStdString()), "<p>new</p>!\r\n");
}

TEST_F(HTMLEditorTest, CancelledSaveDialogWritesNothing) {
    Frame.synEdit->setText("<p>draft</p>");
    // No file name is scripted here, so the dialog is cancelled. The save returns false and leaves
    // the name, caption, modified state and log unchanged.
    EXPECT_FALSE(Frame.SaveFile(QString()));
    EXPECT_EQ(Scripted.FileDialogs.size(), 1u);
    EXPECT_TRUE(Frame.FileName().isEmpty());
    EXPECT_TRUE(Frame.IsModified());
    EXPECT_EQ(Caption(), "Untitled*");
    EXPECT_TRUE(Host.LogLines.isEmpty());
}

TEST_F(HTMLEditorTest, FailedWriteLeavesTheDocumentModifiedAndLogsNothing) {
    const std::string path = Dir.Write("index.html", "old\r\n");
    Frame.OpenFile(QString::fromStdString(path));
    Frame.synEdit->insertAt("new ", 0, 0);

    const QString missing = QString::fromStdString(Dir.Path("missing/index.html"));
    // The folder does not exist, so the write throws EFileError. The frame keeps its old name and
    // modified state, and logs nothing.
    EXPECT_THROW(Frame.SaveFile(missing), EFileError);
    EXPECT_TRUE(Frame.IsModified());
    EXPECT_EQ(Frame.FileName(), QString::fromStdString(path));
    EXPECT_EQ(Caption(), "index.html*");
    EXPECT_TRUE(Host.LogLines.isEmpty());
    // The old file keeps its bytes and no file is created at the missing path.
    EXPECT_FALSE(FileExists(missing.toStdString()));
    EXPECT_EQ(ReadBytes(path), "old\r\n");
}

TEST_F(HTMLEditorTest, OpeningNothingOrAMissingFileChangesNothing) {
    const std::string path = Dir.Write("index.html", "kept\r\n");
    Frame.OpenFile(QString::fromStdString(path));
    // An empty name opens nothing, and a missing file throws; in both cases the loaded file and
    // its text stay as they were.
    Frame.OpenFile(QString());
    EXPECT_THROW(Frame.OpenFile(QString::fromStdString(Dir.Path("gone.html"))), EFileError);
    EXPECT_EQ(Frame.FileName(), QString::fromStdString(path));
    EXPECT_EQ(Text(), "kept");
}

TEST_F(HTMLEditorTest, InsertTextAndClipboard) {
    SetTextAndSelect("a-b", 1, 2);
    // The text replaces the selected "-", and its LF is stored as CRLF. One undo restores the
    // original text.
    Frame.InsertText("1\n2");
    EXPECT_EQ(Text(), "a1\r\n2b");
    Frame.synEdit->undo();
    EXPECT_EQ(Text(), "a-b");

    SetTextAndSelect("cut me", 0, 4);
    // Cutting removes "cut " (positions 0 to 4), and pasting at the caret, now at 0, puts it back.
    Frame.CutText();
    EXPECT_EQ(Text(), "me");
    Frame.PasteText();
    EXPECT_EQ(Text(), "cut me");
}
