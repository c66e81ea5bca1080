/*
 * Builds the script editor frame: two lexers parented to the text widget, a tool bar filled from a
 * table of command groups, and completion added to the editor's features. Opening and saving both
 * end by choosing the colouring from the file's extension. Because of that, a Save As under a new
 * extension recolours the text at once. Visual Basic script has no lexer object here: the editor
 * switches to Scintilla's named vbscript lexer, and its keywords and style colours are set by
 * direct messages.
 */
#include "editors/uFrameScriptEditor.h"

#include "editors/uCompletionFeature.h"
#include "editors/uDropDownComboBox.h"
#include "editors/uEditorHost.h"
#include "editors/uSourceEditor.h"
#include "project/core/uFileKinds.h"

#include <QAction>
#include <QToolBar>
#include <QVBoxLayout>
#include <Qsci/qscilexerjavascript.h>
#include <Qsci/qscilexerperl.h>
#include <vector>

namespace {

constexpr int kButtonSize = 32;
constexpr int kTokenListWidth = 267;
constexpr int kGapWidth = 8;

// Styles of Scintilla's "vbscript" lexer.
enum TVBStyle : unsigned long {
    // The values are sent as Scintilla style numbers. There is no 7, so UseVisualBasicColours
    // leaves that style as the lexer has it.
    VBComment = 1,
    VBNumber = 2,
    VBKeyword = 3,
    VBString = 4,
    VBPreprocessor = 5,
    VBOperator = 6,
    VBDate = 8,
    VBStringEol = 9,
};

// Words are matched in lower case by the lexer.
const char* const kVBScriptKeywords =
    "and as byref byval call case class const dim do each else elseif empty end eqv erase error exit "
    "explicit "
    "false for function get goto if imp in is let loop mod new next not nothing null on option or preserve "
    "private property public randomize redim rem resume select set step stop sub then to true until wend "
    "while "
    "with xor";

// How a group of tool-bar buttons is set off from the one before it.
enum class TDivider { Gap, Bar };

// One run of tool-bar buttons. Before is ignored for the first group in the table, which never
// gets a divider.
struct TCommandGroup {
    TDivider Before;
    std::vector<TWindowCommand> Commands; // none: the frame's own token list
};

} // namespace

// The lexers are created here, but none is applied until OpenFile or SaveFile picks one by
// extension.
TframeScriptEditor::TframeScriptEditor(TEditorHost& host, QWidget* parent)
    : TSourceDocumentFrame(host, parent) {
    setObjectName(QStringLiteral("frameScriptEditor"));
    SynJScriptSyn1 = new QsciLexerJavaScript(synEdit);
    SynPerlSyn1 = new QsciLexerPerl(synEdit);

    tbScriptEditor = new QToolBar(this);
    tbScriptEditor->setObjectName(QStringLiteral("tbScriptEditor"));
    tbScriptEditor->setIconSize(QSize(kButtonSize, kButtonSize));
    tbScriptEditor->setToolButtonStyle(Qt::ToolButtonIconOnly);
    // CreateToolBar must run after tbScriptEditor is made, since it fills that tool bar and sizes
    // cboBrioTag.
    CreateToolBar();
    synEdit->Features().Add(NewCompletion(host, Document(), false));
    setFocusProxy(synEdit); // the focus given to the frame goes to its text

    // A sunken horizontal rule between the tool bar and the text.
    auto* line = new QFrame(this);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);

    // There are no margins or spacing, and the stretch factor 1 gives all spare height to the
    // text.
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(tbScriptEditor);
    layout->addWidget(line);
    layout->addWidget(synEdit, 1);
}

void TframeScriptEditor::CreateToolBar() {
    using W = TWindowCommands;
    // Groups are laid out left to right. The empty group places the token list: after Save, an
    // 8-pixel gap, the two save-as buttons, another gap and then the combo, followed by a
    // separator bar before Project Properties.
    const std::vector<TCommandGroup> groups = {
        {TDivider::Gap, {&W::actFileSave}},
        {TDivider::Gap, {&W::actEditSaveAsSnip, &W::actFileSaveAsTemplate}},
        {TDivider::Gap, {}},
        {TDivider::Bar, {&W::actProjProp}},
        {TDivider::Gap, {&W::actToolsBrioTags}},
        {TDivider::Gap, {&W::actEditCut, &W::actEditCopy, &W::actEditPaste}},
        {TDivider::Bar, {&W::actEditFind, &W::actEditReplace}},
        {TDivider::Gap, {&W::actFileClose}},
    };
    cboBrioTag->setFixedWidth(kTokenListWidth);
    for (const TCommandGroup& group : groups) {
        // Dividers go only between groups. Comparing addresses works because the loop walks the
        // vector by reference.
        if (&group != &groups.front()) {
            if (group.Before == TDivider::Bar) {
                tbScriptEditor->addSeparator();
            } else {
                // A gap is an empty child widget of fixed width kGapWidth, owned by the tool bar.
                auto* gap = new QWidget(tbScriptEditor);
                gap->setFixedWidth(kGapWidth);
                tbScriptEditor->addWidget(gap);
            }
        }
        // An empty group adds the combo, and the loop below then adds nothing for it.
        if (group.Commands.empty())
            tbScriptEditor->addWidget(cboBrioTag);
        // Each button shows the host's action for the command. Adding an action to a tool bar
        // leaves it owned by the host.
        for (const TWindowCommand command : group.Commands)
            tbScriptEditor->addAction(FHost.Command(command));
    }
}

void TframeScriptEditor::OpenFile(const QString& fileName) {
    if (fileName.isEmpty())
        return;
    // The extension is taken from FileName() after reading, so it reflects the name the document
    // now has.
    ReadDocument(fileName);
    ApplyHighlighter(QString::fromStdString(ExtensionKey(FileName().toStdString())));
}

bool TframeScriptEditor::SaveFile(const QString& fileName) {
    // With no name, a save dialog offers the script filters with js as the default extension.
    // Cancelling refreshes the caption and reports false. A chosen name re-enters this method
    // once, taking the write branch.
    if (fileName.isEmpty()) {
        const QString chosen = AskSaveFileName(
            QStringLiteral("Scripting Files (*.js *.jscript *.vbs *.vbscript *.cgi *.pl *.pm)"),
            QStringLiteral("js"));
        if (chosen.isEmpty()) {
            UpdateTabCaption();
            return false;
        }
        return SaveFile(chosen);
    }
    // A failed write returns before recolouring or touching the caption.
    if (!WriteDocument(fileName))
        return false;
    // Colouring follows the saved name: saving a .js file as .pl switches to the Perl lexer.
    ApplyHighlighter(QString::fromStdString(ExtensionKey(FileName().toStdString())));
    UpdateTabCaption();
    return true;
}

void TframeScriptEditor::ApplyHighlighter(const QString& extension) {
    // ScriptLanguageFor maps an extension that includes its dot. For None the highlighter is
    // removed and the text is shown plain.
    FHighlighter = ScriptLanguageFor(extension.toStdString());
    switch (FHighlighter) {
    case TScriptLanguage::VisualBasic:
        UseVisualBasicColours();
        break;
    case TScriptLanguage::Perl:
        synEdit->SetHighlighter(SynPerlSyn1);
        break;
    case TScriptLanguage::JavaScript:
        synEdit->SetHighlighter(SynJScriptSyn1);
        break;
    case TScriptLanguage::None:
        synEdit->SetHighlighter(nullptr);
        break;
    }
}

void TframeScriptEditor::UseVisualBasicColours() {
    // The keyword list and style settings are sent after the lexer is chosen. RestyleAll comes
    // last, so the existing text is lexed again with them.
    synEdit->SetHighlighterByName("vbscript");
    synEdit->SendScintilla(QsciScintillaBase::SCI_SETKEYWORDS, 0UL, kVBScriptKeywords);
    const auto colour = [this](TVBStyle style, const QColor& colour) {
        synEdit->SendScintilla(QsciScintillaBase::SCI_STYLESETFORE, static_cast<unsigned long>(style),
                               colour);
    };
    colour(VBComment, QColor(0, 128, 0));
    colour(VBNumber, QColor(0, 0, 160));
    colour(VBKeyword, QColor(0, 0, 128));
    colour(VBString, QColor(128, 0, 128));
    colour(VBPreprocessor, QColor(128, 64, 0));
    colour(VBOperator, QColor(0, 0, 0));
    colour(VBDate, QColor(0, 128, 128));
    colour(VBStringEol, QColor(128, 0, 128));
    // Keywords are also bold and comments italic; the value 1 switches the attribute on.
    synEdit->SendScintilla(QsciScintillaBase::SCI_STYLESETBOLD, static_cast<unsigned long>(VBKeyword), 1L);
    synEdit->SendScintilla(QsciScintillaBase::SCI_STYLESETITALIC, static_cast<unsigned long>(VBComment), 1L);
    synEdit->RestyleAll();
}
