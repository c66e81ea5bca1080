/*
 * Drives the completion feature of the HTML frame's source editor through real key clicks. SetUp
 * points the host's config file into the test folder, parents the frame to a shown Window and
 * focuses the editor, so keys reach Scintilla and the window's shortcuts can fire. ListOpen asks
 * Scintilla whether its autocompletion list is active, Feature finds the TCompletionFeature among
 * the editor's features, and Marked shows the caret as "|" in the text. The tests cover choosing
 * entries, CSS and placeholder lists, the close-tags option and its context-menu entry, and
 * shortcuts pressed while a list is open.
 */
#include "HTMLFrameFixture.h"
#include "QtPrinters.h"
#include "editors/uCompletionFeature.h"
#include "editors/uSourceEditor.h"

#include <QAction>
#include <QTest>
#include <gtest/gtest.h>
#include <tuple>
#include <vector>

namespace {

class CompletionFeatureTest : public THTMLFrameFixture {
protected:
    void SetUp() override {
        // The config file lives in the test folder, so the close-tags option read and written
        // below never touches a real profile.
        Host.ProfileRecord.ConfigFile = Dir.Path("Quorvel.cfg");
        Window.resize(800, 600);
        Frame.setParent(&Window);
        Window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&Window));
        Frame.synEdit->setFocus();
    }
    // Frame is not owned by Window. Unparenting it before Window is destroyed keeps Window from
    // deleting it as a child.
    void TearDown() override { Frame.setParent(nullptr); }

    [[nodiscard]] bool ListOpen() const {
        return Frame.synEdit->SendScintilla(QsciScintillaBase::SCI_AUTOCACTIVE) != 0;
    }
    [[nodiscard]] TCompletionFeature& Feature() const {
        return *Frame.synEdit->Features().Find<TCompletionFeature>();
    }
    void Type(const char* keys) { QTest::keyClicks(Frame.synEdit, QString::fromLatin1(keys)); }
    /// The text with "|" at the caret.
    [[nodiscard]] QString Marked() const {
        QString text = Frame.synEdit->text();
        // SCI_GETCURRENTPOS is a byte position; it matches a character index here only because all
        // the typed text is ASCII.
        return text.insert(int(Frame.synEdit->SendScintilla(QsciScintillaBase::SCI_GETCURRENTPOS)),
                           QLatin1Char('|'));
    }

    QWidget Window;
};

TEST_F(CompletionFeatureTest, ListsOpenAsTypedAndTheChosenEntryLeadsOn) {
    Type("<");
    ASSERT_TRUE(ListOpen());
    EXPECT_EQ(Feature().LastList().Kind, TCompletionKind::ElementName);
    Type("div");
    // Return takes the single matching entry and closes the list.
    QTest::keyClick(Frame.synEdit, Qt::Key_Return);
    EXPECT_FALSE(ListOpen());
    EXPECT_EQ(Marked(), "<div|");

    // An attribute chosen gets its quotes and offers its values.
    Type(" ");
    ASSERT_TRUE(ListOpen());
    EXPECT_EQ(Feature().LastList().Kind, TCompletionKind::AttributeName);
    Type("dir");
    // Tab accepts an entry too. A chosen attribute gets =\"\" with the caret between the quotes,
    // and the list of its values opens at once.
    QTest::keyClick(Frame.synEdit, Qt::Key_Tab);
    EXPECT_EQ(Marked(), "<div dir=\"|\"");
    ASSERT_TRUE(ListOpen());
    EXPECT_EQ(Feature().LastList().Items, (std::vector<std::string>{"auto", "ltr", "rtl"}));
    // "r" narrows auto/ltr/rtl down to rtl alone.
    Type("r");
    QTest::keyClick(Frame.synEdit, Qt::Key_Return);
    EXPECT_EQ(Marked(), "<div dir=\"rtl|\"");

    // Escape closes the list and leaves the text.
    QTest::keyClick(Frame.synEdit, Qt::Key_End);
    // Typing a space after the closing quote opens the attribute list again; the End key above put
    // the caret there.
    Type(" ");
    ASSERT_TRUE(ListOpen());
    QTest::keyClick(Frame.synEdit, Qt::Key_Escape);
    EXPECT_FALSE(ListOpen());
    EXPECT_EQ(Marked(), "<div dir=\"rtl\" |");
}

TEST_F(CompletionFeatureTest, AStyleSheetIsCompletedAsCssAndHashOffersTheTokenList) {
    // Opening a .css file makes the editor complete the whole text as CSS.
    Frame.OpenFile(QString::fromStdString(Dir.Write("site.css", "")));
    Type("a { ");
    ASSERT_TRUE(ListOpen());
    EXPECT_EQ(Feature().LastList().Kind, TCompletionKind::CssProperty);
    Type("displa");
    QTest::keyClick(Frame.synEdit, Qt::Key_Return);
    // A property chosen gets its colon and offers its keywords.
    EXPECT_EQ(Marked(), "a { display: |");
    ASSERT_TRUE(ListOpen());
    EXPECT_EQ(Feature().LastList().Kind, TCompletionKind::CssValue);
    // Closes the keyword list opened after the colon, so the value stays empty, as in "display: ;"
    // below.
    QTest::keyClick(Frame.synEdit, Qt::Key_Escape);

    Type("; content: \"#");
    ASSERT_TRUE(ListOpen());
    EXPECT_EQ(Feature().LastList().Kind, TCompletionKind::Placeholder);
    // "projn" matches #PROJNAME# even though the case differs, and the whole placeholder replaces
    // the typed prefix.
    Type("projn");
    QTest::keyClick(Frame.synEdit, Qt::Key_Return);
    EXPECT_EQ(Marked(), "a { display: ; content: \"#PROJNAME#|");
}

TEST_F(CompletionFeatureTest, EndTagsAsTypedFollowTheOption) {
    const std::vector<std::tuple<bool, const char*, QString>> cases = {
        {true, "<div>", "<div>|</div>"},
        {true, "<UL class=a>", "<UL class=a>|</UL>"},
        {true, "<br>", "<br>|"},
        {true, "<img src=\"a.png\"/>", "<img src=\"a.png\"/>|"},
        {false, "<div>", "<div>|"},
        {false, "<p>x</", "<p>x</p>|"},
        {true, "<p><b>x</", "<p><b>x</b>|</b></p>"},
    };
    // Each case writes the option to the config file and clears the editor before typing. Escape
    // closes any list that typing opened, so Marked shows only what was inserted. With the option
    // off, "</" still ends up as the full end tag.
    for (const auto& [on, typed, expected] : cases) {
        SetCloseTagsOption(Host.ProfileRecord.ConfigFile, on);
        Frame.synEdit->clear();
        Type(typed);
        QTest::keyClick(Frame.synEdit, Qt::Key_Escape);
        EXPECT_EQ(Marked(), expected) << typed << (on ? " (on)" : " (off)");
    }

    // The context menu's entry shows the option and sets it for every editor.
    QObject owner;
    for (const bool on : {true, false}) {
        SetCloseTagsOption(Host.ProfileRecord.ConfigFile, on);
        // One checkable entry mirrors the option as stored, and triggering it flips the stored
        // value.
        const QList<QAction*> actions = Feature().ContextActions(0, &owner);
        ASSERT_EQ(actions.size(), 1);
        EXPECT_EQ(actions[0]->text(), "Close Tags Automatically");
        EXPECT_EQ(actions[0]->isChecked(), on);
        actions[0]->trigger();
        EXPECT_EQ(CloseTagsOption(Host.ProfileRecord.ConfigFile), !on);
    }
}

// Ctrl+F and Ctrl+Shift+S are shortcuts of the window's actions, not of the editor. Each run is
// recorded so the order can be checked too.
TEST_F(CompletionFeatureTest, AnOpenListLeavesTheWindowsKeysToTheWindow) {
    QStringList windowRuns;
    for (const char* key : {"Ctrl+F", "Ctrl+Shift+S"}) {
        auto* action = new QAction(&Window);
        action->setShortcut(QKeySequence(QString::fromLatin1(key)));
        Window.addAction(action);
        QObject::connect(action, &QAction::triggered, [&windowRuns, key] { windowRuns << key; });
    }
    // Window shortcuts only fire while their window is active.
    Window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&Window));
    Frame.synEdit->setFocus();
    Type("<p ");
    ASSERT_TRUE(ListOpen());
    QTest::keyClick(Frame.synEdit, Qt::Key_F, Qt::ControlModifier);
    QTest::keyClick(Frame.synEdit, Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(windowRuns, QStringList({"Ctrl+F", "Ctrl+Shift+S"}));
    // The frame's own keys too: Ctrl+B puts its markup at the caret.
    Frame.synEdit->SendScintilla(QsciScintillaBase::SCI_AUTOCCANCEL);
    Frame.synEdit->clear();
    Type("<p ");
    ASSERT_TRUE(ListOpen());
    QTest::keyClick(Frame.synEdit, Qt::Key_B, Qt::ControlModifier);
    // "<p " comes before the markup, hence endsWith.
    EXPECT_TRUE(Frame.synEdit->text().endsWith("<B></B>")) << Frame.synEdit->text().toStdString();
}

} // namespace
