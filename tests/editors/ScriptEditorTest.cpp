/*
 * Drives the script editor frame against files written into a temporary folder. The extension
 * picks the script language and the Scintilla lexer, and saving under another extension changes
 * both. An untitled save asks for a name through a scripted file dialog. The frame's tool bar must
 * hold the host window's own command actions in a fixed order, each tip naming its key, and a
 * debug build stops when the window's command table is empty.
 */
#include "FakeEditorHost.h"
#include "QtPrinters.h"
#include "editors/uDropDownComboBox.h"
#include "editors/uFrameScriptEditor.h"
#include "editors/uSourceEditor.h"
#include "platform/uScriptedPlatform.h"
#include "support/TestFiles.h"

#include <QToolBar>
#include <QToolButton>
#include <Qsci/qscilexerjavascript.h>
#include <Qsci/qscilexerperl.h>
#include <gtest/gtest.h>

namespace {

class ScriptEditorTest : public ::testing::Test {
protected:
    TTestDir Dir;
    TFakeEditorHost Host;
    TScriptedPlatform Scripted;
    // Members are built in declaration order, so the scripted platform is installed before the
    // frame exists and answers every dialog the frame opens; the frame is destroyed before the
    // scope ends.
    TScopedPlatform Scope{Scripted};
    TframeScriptEditor Frame{Host};

    // Reads the lexer id Scintilla currently uses, for comparison with the SCLEX_ constants;
    // StyleAt reads the style number stored at a byte position.
    [[nodiscard]] long Lexer() const { return Frame.synEdit->SendScintilla(QsciScintillaBase::SCI_GETLEXER); }
    [[nodiscard]] int StyleAt(int position) const {
        return int(Frame.synEdit->SendScintilla(QsciScintillaBase::SCI_GETSTYLEAT, position));
    }
};

} // namespace

TEST_F(ScriptEditorTest, ExtensionChoosesTheColouring) {
    struct TCase {
        const char* Name;
        TScriptLanguage Language;
        long Lexer;
    };
    // Every case opens the same text, so only the extension differs. JavaScript colouring uses
    // Scintilla's C++ lexer id, while .asp and .vbscript are expected to get no language and the
    // container lexer.
    const std::vector<TCase> cases = {
        {"menu.vbs", TScriptLanguage::VisualBasic, QsciScintillaBase::SCLEX_VBSCRIPT},
        {"run.cgi", TScriptLanguage::Perl, QsciScintillaBase::SCLEX_PERL},
        {"app.jscript", TScriptLanguage::JavaScript, QsciScintillaBase::SCLEX_CPP},
        {"page.asp", TScriptLanguage::None, QsciScintillaBase::SCLEX_CONTAINER},
        {"tool.vbscript", TScriptLanguage::None, QsciScintillaBase::SCLEX_CONTAINER},
    };
    for (const TCase& c : cases) {
        Frame.OpenFile(QString::fromStdString(Dir.Write(c.Name, "Dim x\r\n")));
        EXPECT_EQ(Frame.Highlighter(), c.Language) << c.Name;
        EXPECT_EQ(Lexer(), c.Lexer) << c.Name;
        // Bold brace highlighting and size 10 for style 3 are expected in every case, including
        // those with no language, so they hold apart from any lexer.
        EXPECT_EQ(Frame.synEdit->SendScintilla(QsciScintillaBase::SCI_STYLEGETBOLD,
                                               QsciScintillaBase::STYLE_BRACELIGHT),
                  1)
            << c.Name;
        EXPECT_EQ(Frame.synEdit->SendScintilla(QsciScintillaBase::SCI_STYLEGETSIZE, 3L), 10) << c.Name;
    }
    EXPECT_EQ(Frame.synEdit->lexer(), nullptr);
}

TEST_F(ScriptEditorTest, VisualBasicScriptIsColoured) {
    // Positions count bytes. 0 is the D of Dim and 10 is the space after the quote that opens the
    // comment. The second line starts at 16, after the CR LF at 14 and 15, so 23 is its opening
    // double quote.
    Frame.OpenFile(QString::fromStdString(Dir.Write("menu.vbs", "Dim name ' who\r\nname = \"x\"\r\n")));
    EXPECT_EQ(StyleAt(0), 3);  // keyword
    EXPECT_EQ(StyleAt(10), 1); // comment
    EXPECT_EQ(StyleAt(23), 4); // string
}

TEST_F(ScriptEditorTest, SavingUnderAnotherExtensionRecolours) {
    const std::string js = Dir.Write("a.js", "var a = 1;\n");
    Frame.OpenFile(QString::fromStdString(js));
    EXPECT_NE(qobject_cast<QsciLexerJavaScript*>(Frame.synEdit->lexer()), nullptr);

    const QString pl = QString::fromStdString(Dir.Path("a.pl"));
    // Saving under a .pl name switches the lexer to Perl and the frame's file name, and writes the
    // line end as CR LF.
    EXPECT_TRUE(Frame.SaveFile(pl));
    EXPECT_NE(qobject_cast<QsciLexerPerl*>(Frame.synEdit->lexer()), nullptr);
    EXPECT_EQ(Frame.FileName(), pl);
    EXPECT_EQ(ReadBytes(pl.toStdString()), "var a = 1;\r\n");
    EXPECT_TRUE(Host.LogLines.isEmpty()); // the window's Save logs it
}

TEST_F(ScriptEditorTest, UntitledSaveOffersScriptingFiles) {
    Frame.synEdit->setText("x = 1");
    // No name is queued on the scripted platform, so the dialog gives none and the save fails,
    // leaving the text modified and the caption starred.
    EXPECT_FALSE(Frame.SaveFile(QString()));
    EXPECT_TRUE(Frame.IsModified());
    EXPECT_EQ(Frame.TabCaption(), "Untitled*");

    const QString chosen = QString::fromStdString(Dir.Path("tool.js"));
    Scripted.FileNames = {{chosen}};
    EXPECT_TRUE(Frame.SaveFile(QString()));
    ASSERT_EQ(Scripted.FileDialogs.size(), 2u);
    for (const TFileDialogOptions& options : Scripted.FileDialogs) {
        EXPECT_EQ(options.Filter, "Scripting Files (*.js *.jscript *.vbs *.vbscript *.cgi *.pl *.pm)");
        EXPECT_EQ(options.DefaultSuffix, "js");
    }
    EXPECT_EQ(Frame.TabCaption(), "tool.js");
    EXPECT_EQ(Frame.Highlighter(), TScriptLanguage::JavaScript);
    EXPECT_EQ(ReadBytes(chosen.toStdString()), "x = 1\r\n");

    // Saving to the frame's own name opens no dialog, so the count of recorded dialogs stays at
    // two.
    EXPECT_TRUE(Frame.SaveFile(Frame.FileName()));
    EXPECT_EQ(Scripted.FileDialogs.size(), 2u);
}

TEST_F(ScriptEditorTest, ToolBarCarriesTheWindowsOwnCommands) {
    // The buttons left to right: the window's actions themselves, nullptr for the token list.
    QList<QAction*> buttons;
    int bars = 0;
    int gaps = 0;
    for (QAction* action : Frame.tbScriptEditor->actions()) {
        QWidget* widget = Frame.tbScriptEditor->widgetForAction(action);
        // Separators count as bars, the token combo is recorded as nullptr at its place, and any
        // widget that is not a tool button counts as a gap.
        if (action->isSeparator())
            ++bars;
        else if (widget == Frame.cboBrioTag)
            buttons << nullptr;
        else if (qobject_cast<QToolButton*>(widget))
            buttons << action;
        else
            ++gaps;
    }
    const TWindowCommands& w = Host.Commands();
    EXPECT_EQ(buttons, QList<QAction*>({w.actFileSave, w.actEditSaveAsSnip, w.actFileSaveAsTemplate, nullptr,
                                        w.actProjProp, w.actToolsBrioTags, w.actEditCut, w.actEditCopy,
                                        w.actEditPaste, w.actEditFind, w.actEditReplace, w.actFileClose}));
    EXPECT_EQ(bars, 2);
    EXPECT_EQ(gaps, 5);
    EXPECT_EQ(Frame.cboBrioTag->width(), 267);
}

// A button's tip names its command as read (no mnemonic "&") and, when it has one, its key.
TEST_F(ScriptEditorTest, EveryButtonsTipShowsItsKey) {
    // Only tool buttons are checked and the token combo is skipped, so ten of the eleven buttons
    // carry a key.
    int withKeys = 0;
    for (QAction* action : Frame.tbScriptEditor->actions()) {
        auto* button = qobject_cast<QToolButton*>(Frame.tbScriptEditor->widgetForAction(action));
        if (!button)
            continue;
        SCOPED_TRACE(action->objectName().toStdString());
        EXPECT_FALSE(button->toolTip().contains('&')) << button->toolTip().toStdString();
        if (action->shortcut().isEmpty())
            continue;
        ++withKeys;
        const QString key = action->shortcut().toString(QKeySequence::NativeText);
        EXPECT_TRUE(button->toolTip().contains(key, Qt::CaseInsensitive)) << button->toolTip().toStdString();
    }
    EXPECT_EQ(withKeys, 10); // all but Save as Snip
    EXPECT_EQ(Host.Commands().actEditCut->toolTip(), "Cut (Ctrl+X)");
}

TEST(ScriptEditorDeathTest, ACommandTheWindowHasNotMadeStopsTheFrameInDebugBuilds) {
    // The threadsafe style runs the death statement in a freshly started copy of the test program
    // rather than a fork.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    /// A window whose command table is still empty.
    struct TBareHost : TFakeEditorHost {
        TWindowCommands None;
        [[nodiscard]] const TWindowCommands& Commands() const override { return None; }
    } host;
    // The frame is expected to stop with this message only in debug builds; in other builds the
    // constructor simply runs.
    EXPECT_DEBUG_DEATH(TframeScriptEditor frame(host), "the window has not made this command");
}
