/*
 * Tests that problem and spelling marks appear in the source editor only after typing pauses. It
 * also checks that the problems panel lists them and moves the caret on a double-click, and that
 * the spelling context menu offers suggestions and adds a word to the profile's dictionary. The
 * fixture supplies the frame and its host, and each wait for the delayed checks allows up to 20
 * seconds.
 */
#include "HTMLFrameFixture.h"
#include "editors/uPageProblems.h"
#include "editors/uProblemMarks.h"
#include "editors/uSourceEditor.h"
#include "editors/uSpellingMarks.h"
#include "workbench/uProblemsPanel.h"

#include <QAction>
#include <QTest>
#include <QTreeWidget>

namespace {

// Adds to the frame fixture a shortcut to the frame's source editor and a probe for whether an
// indicator covers a position.
class PageChecksWidgetTest : public THTMLFrameFixture {
protected:
    TSourceEditor& Editor() { return *Frame.synEdit; }
    // Asks Scintilla directly for the indicator's value at the position, so it sees what the
    // features actually drew rather than their lists; any nonzero value counts as marked.
    bool MarkedAt(int indicator, long position) {
        return Editor().SendScintilla(QsciScintillaBase::SCI_INDICATORVALUEAT,
                                      static_cast<unsigned long>(indicator), position) != 0;
    }
};

TEST_F(PageChecksWidgetTest, MarksFollowAPauseAndTheProblemsPanelGoesToTheLine) {
    TProblemsPanel panel;
    auto* marks = Editor().Features().Find<TProblemMarks>();
    auto* spelling = Editor().Features().Find<TSpellingMarks>();
    ASSERT_TRUE(marks && spelling);

    Editor().ReplaceAll(QStringLiteral("<p>A fine page</p>\n<p>Helo <bogus>x</bogus> world</p>\n"));
    // Positions are taken from the editor's own text, because its line ends may differ from the
    // "\n" written above and would shift every offset after the first line.
    const std::string text = Editor().text().toStdString(); // with the editor's line ends
    const long bogus = long(text.find("<bogus>"));
    const long helo = long(text.find("Helo"));
    // Nothing is checked while typing goes on.
    EXPECT_TRUE(marks->Problems().empty());
    // Checked right after the replace, before the pause has passed, so neither the problem list
    // nor the indicator is set yet.
    EXPECT_FALSE(MarkedAt(marks->ErrorIndicator(), bogus));
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return !marks->Problems().empty() && !spelling->Misspelt().empty(); }, 20000));
    EXPECT_TRUE(MarkedAt(marks->ErrorIndicator(), bogus));
    // The text "<bogus>" is seven characters long, so bogus + 6 is its closing bracket and is
    // still marked, while bogus - 2 lies in the word before it, outside the mark.
    EXPECT_TRUE(MarkedAt(marks->ErrorIndicator(), bogus + 6));
    EXPECT_FALSE(MarkedAt(marks->ErrorIndicator(), bogus - 2));
    EXPECT_TRUE(MarkedAt(spelling->Indicator(), helo));
    EXPECT_FALSE(MarkedAt(spelling->Indicator(), long(text.find("fine"))));
    // Both of the tool's messages for the same range come back from one position, joined by a
    // newline.
    EXPECT_EQ(marks->MessageAt(bogus + 1), QStringLiteral("Error: <bogus> is not recognized!\n"
                                                          "Warning: discarding unexpected <bogus>"));

    // The panel lists the problems; a double-click puts the caret on the problem.
    ASSERT_FALSE(panel.isHidden());
    QTreeWidget& list = *panel.lvProblems;
    ASSERT_GE(list.topLevelItemCount(), 1);
    QTreeWidgetItem* first = list.topLevelItem(0);
    EXPECT_EQ(first->text(1), QStringLiteral("2"));
    EXPECT_EQ(first->text(2), QStringLiteral("9"));
    // Moves the caret away first, so the later check proves that the double-click moved it.
    Editor().setCursorPosition(0, 0);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&panel));
    const QRect rect = list.visualItemRect(first);
    ASSERT_TRUE(rect.isValid());
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, rect.center());
    QTest::mouseDClick(list.viewport(), Qt::LeftButton, {}, rect.center());
    // The caret lands on the start of the problem, the "<" of "<bogus>".
    EXPECT_EQ(Editor().SendScintilla(QsciScintillaBase::SCI_GETCURRENTPOS), bogus);

    // A mend clears the marks and the panel after the next pause.
    Editor().ReplaceAll(QStringLiteral("<p>A fine page</p>\n"));
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return marks->Problems().empty() && spelling->Misspelt().empty(); }, 20000));
    // Once the problems are gone, the panel empties its list and hides itself again.
    EXPECT_EQ(list.topLevelItemCount(), 0);
    EXPECT_TRUE(panel.isHidden());
}

TEST_F(PageChecksWidgetTest, TheContextMenuSuggestsAndAddsToTheDictionary) {
    // Points the profile at a folder inside the test directory, so the dictionary file written
    // below lands where the test can read it.
    Host.ProfileRecord.ProfileDir = Dir.Path("profile") + "/";
    // The speller of this profile, as a new frame gets it.
    TframeHTMLEditor frame(Host);
    TSourceEditor& editor = *frame.synEdit;
    auto* spelling = editor.Features().Find<TSpellingMarks>();
    const std::string text = "<p>The wurld and the Quorvel</p>"; // one line: positions as in the editor
    editor.ReplaceAll(QString::fromStdString(text));
    // Two words are flagged: the misspelt word and the capitalised name at the end.
    ASSERT_TRUE(QTest::qWaitFor([&] { return spelling->Misspelt().size() == 2; }, 20000));

    QObject owner;
    // Asks for the actions two characters into the misspelt word; suggestions come first and the
    // two fixed actions come last.
    const QList<QAction*> actions = spelling->ContextActions(std::int64_t(text.find("wurld") + 2), &owner);
    QStringList texts;
    for (QAction* action : actions)
        texts << action->text();
    EXPECT_TRUE(texts.contains(QStringLiteral("world"))) << texts.join(',').toStdString();
    ASSERT_GE(texts.size(), 3);
    EXPECT_EQ(texts.mid(texts.size() - 2), (QStringList{"Add to Dictionary", "Ignore"}));
    // A correctly spelt word gives no actions at all.
    EXPECT_TRUE(spelling->ContextActions(std::int64_t(text.find("The")), &owner).isEmpty());
    // Picking a suggestion replaces the word in the editor's text.
    actions[texts.indexOf("world")]->trigger();
    EXPECT_EQ(editor.text().toStdString(), "<p>The world and the Quorvel</p>");

    ASSERT_TRUE(QTest::qWaitFor([&] { return spelling->Misspelt().size() == 1; }, 20000));
    const QList<QAction*> onName = spelling->ContextActions(std::int64_t(text.find("Quorvel")), &owner);
    ASSERT_GE(onName.size(), 2);
    // The second-to-last action is Add to Dictionary. It clears the name's mark and writes the
    // word, followed by a newline, to the profile's dictionary file.
    onName[onName.size() - 2]->trigger();
    EXPECT_TRUE(QTest::qWaitFor([&] { return spelling->Misspelt().empty(); }, 20000));
    EXPECT_EQ(ReadBytes(Dir.Path("profile/Dictionary.txt")), "Quorvel\n");
}

} // namespace
