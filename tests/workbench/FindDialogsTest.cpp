/*
 * Checks that a source document's Find and Replace dialogs follow its tab. A dialog is hidden when
 * another tab is shown and shown again on return, unless the user closed it. Replace All changes
 * only that document, and closing a tab makes the next document's dialogs current.
 */
#include "MainWindowFixture.h"
#include "editors/uFindDialog.h"
#include "editors/uFindReplace.h"
#include "editors/uSourceDocumentFrame.h"
#include "editors/uSourceEditor.h"

#include <QPushButton>
#include <QStackedWidget>
#include <QTest>

namespace {

class TFindDialogsTest : public TMainWindowFixture {};

} // namespace

// A document's Find and Replace dialogs are on screen only while its tab is shown.
TEST_F(TFindDialogsTest, DialogsFollowTheirTab) {
    // The program's own frames are needed because the dialogs belong to TSourceDocumentFrame.
    // editor() returns null for any other frame, which the next assert catches.
    UseTestFrames = false;
    const std::string first = Write("first.html", "a a\n");
    const std::string second = Write("second.html", "a\n");
    TfrmMain& window = Start();
    window.ShowMainPage();
    window.OpenDocument(QString::fromStdString(first));
    window.OpenDocument(QString::fromStdString(second));
    const auto editor = [&](int index) {
        return qobject_cast<TSourceDocumentFrame*>(Parts(window).pcMDI()->Frame(index));
    };
    ASSERT_TRUE(editor(0) && editor(1));
    EXPECT_TRUE(QTest::qWaitFor([&] { return Parts(window).pcMDI()->isVisible(); },
                                5000)); // the tabs show once the window's update timer sees them

    Parts(window).pcMDI()->setCurrentIndex(0);
    window.Commands().actEditReplace->trigger();
    TFindDialog* replace = editor(0)->FindReplace->dlgReplace();
    ASSERT_TRUE(replace->isVisible());
    window.Commands().actEditFind->trigger();
    ASSERT_TRUE(editor(0)->FindReplace->dlgFind()->isVisible());
    editor(0)->FindReplace->dlgFind()->close(); // closed by the user: stays closed

    Parts(window).pcMDI()->setCurrentIndex(1);
    // Showing tab 1 hides tab 0's Replace dialog without closing it.
    EXPECT_FALSE(replace->isVisible());
    window.Commands().actEditReplace->trigger();
    EXPECT_TRUE(editor(1)->FindReplace->dlgReplace()->isVisible());

    // On return, tab 0's Replace dialog shows again, the Find dialog the user closed stays hidden,
    // and tab 1's Replace dialog hides.
    Parts(window).pcMDI()->setCurrentIndex(0);
    EXPECT_TRUE(replace->isVisible());
    EXPECT_FALSE(editor(0)->FindReplace->dlgFind()->isVisible());
    EXPECT_FALSE(editor(1)->FindReplace->dlgReplace()->isVisible());
    replace->SetFindText("a");
    replace->SetReplaceText("b");
    replace->ReplaceAllButton()->click();
    EXPECT_EQ(editor(0)->synEdit->text(), "b b");
    EXPECT_EQ(editor(1)->synEdit->text(), "a");

    Parts(window).pcMDI()->CloseTab(0); // the dialogs go with their document
    EXPECT_EQ(Parts(window).pcMDI()->count(), 1);
    // After tab 0 closes, index 0 is the former second document. Its tab is now current, so its
    // Replace dialog is shown.
    EXPECT_TRUE(editor(0)->FindReplace->dlgReplace()->isVisible());
}
