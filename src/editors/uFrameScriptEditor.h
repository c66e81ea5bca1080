#pragma once

#include "editors/core/uScriptLanguage.h"
#include "editors/uSourceDocumentFrame.h"

class QToolBar;
class QsciLexerJavaScript;
class QsciLexerPerl;

/// The editor of script files: coloured by extension (JavaScript, Perl, Visual Basic
/// script), with the tag token list and the window's commands on its tool bar.
class TframeScriptEditor : public TSourceDocumentFrame {
    Q_OBJECT
public:
    explicit TframeScriptEditor(TEditorHost& host, QWidget* parent = nullptr);

    [[nodiscard]] TDocumentKind Kind() const override { return TDocumentKind::Script; }

    /// Loads a file (any line ends) and colours it by its extension; "" does nothing.
    void OpenFile(const QString& fileName) override;
    /// Writes the lines with CR LF and colours by the new name; "" asks for a name first.
    /// Logs nothing: the window's Save command does.
    bool SaveFile(const QString& fileName) override;

    /// Chooses the colouring for an extension with its dot (".vbs").
    void ApplyHighlighter(const QString& extension);
    [[nodiscard]] TScriptLanguage Highlighter() const { return FHighlighter; }

    QToolBar* tbScriptEditor;
    QsciLexerJavaScript* SynJScriptSyn1;
    QsciLexerPerl* SynPerlSyn1;

protected:
    [[nodiscard]] std::string TemplateExtension() const override { return ".script"; }

private:
    void CreateToolBar();
    void UseVisualBasicColours();

    TScriptLanguage FHighlighter = TScriptLanguage::None;
};
