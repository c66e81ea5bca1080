#pragma once

#include "editors/core/uHTMLMarkup.h"
#include "editors/uSourceDocumentFrame.h"

#include <cstdint>
#include <memory>
#include <span>

class QAction;
class QComboBox;
class QFrame;
class QTabWidget;
class QToolBar;
class QToolButton;
class QSplitter;
class QsciLexerHTML;
class THTMLPreview;
class TLivePreview;
class TPreviewServer;
struct TPreviewSite;
class TDropDownComboBox;

/// The editor of HTML pages and every other text file: coloured source with embedded
/// CSS, JavaScript and PHP, and four tool-bar pages that put markup around the selection.
class TframeHTMLEditor : public TSourceDocumentFrame {
    Q_OBJECT
public:
    explicit TframeHTMLEditor(TEditorHost& host, QWidget* parent = nullptr);
    ~TframeHTMLEditor() override;

    [[nodiscard]] TDocumentKind Kind() const override { return TDocumentKind::HTML; }

    /// Loads a file (any line ends); "" does nothing. Shows the "&Simple" and "&Editor" pages.
    void OpenFile(const QString& fileName) override;
    /// Writes the lines with CR LF and logs "<path> - File Saved."; "" asks for a name first.
    bool SaveFile(const QString& fileName) override;

    /// Puts markup.Open + the selection + markup.Close in place of the selection as one undo
    /// step, the caret after it.
    void WrapSelection(const TMarkup& markup);

    void cboParaChange(int index);
    void cboParaAdvancedChange(int index);
    void actFileSaveExecute();
    /// Renders the preview when the Preview page is chosen; shows the tool bars again on the Editor page.
    void pcEditorChange(int index);
    /// Browse (F5): the rendered page in the system's web browser.
    void actFileBrowseExecute();
    /// Live Preview: the page in the browser engine at the right of the text, following it; again
    /// hides it. Without the engine it says it is missing.
    void actToolsLivePreviewExecute();
    /// Preview in Browser: the page's address on the preview server in the system's browser.
    void actToolsPreviewInBrowserExecute();
    [[nodiscard]] bool IsLivePreviewShown() const;
    /// The local server that shows the site as published, started on first use with the site of
    /// the moment (the open project's Source Root, else the document's folder).
    [[nodiscard]] TPreviewServer& PreviewServer();
    /// The browser-engine preview, made on first use; nullptr in a build without the engine.
    [[nodiscard]] TLivePreview* LivePreview();
    /// The insert-image dialog for this saved document; OK puts its img element in place of
    /// the selection as one undo step.
    void actInsertImageExecute();

    // Custom tags and the tag dialogs.
    /// Fills cboCustomTags with the custom tag names, alphabetically, read afresh.
    void cboCustomTagsDropDown();
    /// Wraps the selection in the custom tag of entry index, as one undo step.
    void cboCustomTagsChange(int index);
    void ToolButton36Click();
    /// The project properties, opened on the BrioTags page.
    void btnPropertiesClick();

    // Tool-bar pages.
    QFrame* Panel1;
    QTabWidget* PageControl1;
    QWidget* tsTBSimple;
    QWidget* tsTBAdvancedFormatting;
    QWidget* tsTBInsertions;
    QWidget* TabSheet1;
    QToolBar* tbPostEditor;
    QToolBar* tbPostEditor1;
    QToolBar* tbPostEditor2;
    QToolBar* ToolBar1;
    QComboBox* cboPara;
    QComboBox* cboParaAdvanced;

    // Editor pages.
    QTabWidget* pcEditor;
    QWidget* tsEditor;
    QSplitter* splEditor; // the text, and the live preview at its right while shown
    QWidget* tsPreview;
    THTMLPreview* htmPreview;
    QsciLexerHTML* synMyHTML;

    // Commands.
    QAction* actFileBrowse;
    QAction* actFrameSave;    // Save of this page (the window's Save acts on the active tab)
    QAction* actFrameFind;    // Find in this page
    QAction* actFrameReplace; // Replace in this page
    QAction* actFormBold;
    QAction* actFormItalic;
    QAction* actFormUnderline;
    QAction* actParaLeft;
    QAction* actParaCenter;
    QAction* actParaRight;
    QAction* actParaFull;
    QAction* actParaBulletsd;
    QAction* actInsertHyperLink;
    QAction* actH1;
    QAction* actH2;
    QAction* actH3;
    QAction* actH4;
    QToolButton* ToolButton9;
    QToolButton* ToolButton10;
    QToolButton* ToolButton11;
    QToolButton* ToolButton13;
    QToolButton* ToolButton26;
    QToolButton* ToolButton28;
    TDropDownComboBox* cboCustomTags;
    QToolButton* ToolButton36;
    // The window's Close File and Brio Tags commands, and the properties on the tags' page.
    QToolButton* btnClose;
    QToolButton* btnProperties;
    QToolButton* btnGlobalTagEditor;
    QToolButton* btnInsertImage; // the window's Image File command

protected:
    [[nodiscard]] std::string TemplateExtension() const override { return ".html"; }

private:
    void CreateActions();
    void CreateToolBars();
    QAction* NewAction(const char* name, const QString& caption, const QKeySequence& shortcut,
                       const char* icon, const TMarkup& markup);
    QToolButton* AddMarkupButton(QToolBar* toolBar, const char* name, const QString& hint, const char* icon,
                                 const TMarkup& markup);
    QComboBox* NewParagraphList(const char* name, std::span<const TParagraphStyle> styles);
    void ShowEditorPage();
    [[nodiscard]] TPreviewSite PreviewSite() const;
    /// A click in the preview: the caret to the source offset, scrolled into view.
    void PreviewSourceClicked(std::int64_t source);
    void CaretMoved();

    std::unique_ptr<TPreviewServer> FServer;
    TLivePreview* FLive = nullptr;
    bool FLiveShown = false;
};
