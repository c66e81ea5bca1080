/*
 * Builds the HTML editing frame around the inherited synEdit: a panel of tool bar tabs above, and
 * Editor and Preview pages, with tabs at the bottom, below. The text gets the HTML lexer and the
 * embedded CSS, completion, problem and spelling features, and most tool bar actions wrap the
 * selection in markup from HTMLMarkup. The Preview page uses THTMLPreview, or in WebEngine builds
 * a single TLivePreview that moves between that page and a splitter beside the text; both the live
 * view and the browser command need TPreviewServer, started on first use, which makes browsers
 * reload after open documents change. Opening, saving and tag dialogs go through the base frame's
 * and host's helpers.
 */
#include "editors/uFrameHTMLEditor.h"

#include "editors/core/uDebounce.h"
#include "editors/core/uOpenDocuments.h"
#include "editors/core/uTextDocument.h"
#include "editors/uCompletionFeature.h"
#include "editors/uCustTags.h"
#include "editors/uDLGImage.h"
#include "editors/uDropDownComboBox.h"
#include "editors/uEditorHost.h"
#include "editors/uEmbeddedCss.h"
#include "editors/uHTMLPreview.h"
#include "editors/uProblemMarks.h"
#ifdef QUORVEL_WEBENGINE
#include "editors/uLivePreview.h"
#endif
#include "editors/uSourceEditor.h"
#include "editors/uSpellingMarks.h"
#include "platform/uErrorBoundary.h"
#include "platform/uPlatform.h"
#include "preview/core/uPreviewServer.h"
#include "project/core/uProjectFile.h"
#include "project/core/uWorkspace.h"
#include "project/uDLGProperties.h"
#include "project/uDialogParts.h"
#include "publish/core/uPageChecks.h"
#include "storage/uBigIni.h"
#include "storage/uQtStrings.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QFrame>
#include <QIcon>
#include <QSplitter>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <Qsci/qscilexerhtml.h>

namespace {

constexpr int kButtonSize = 32;
constexpr int kTabIconSize = 22;
constexpr int kListFontPixels = 16;
constexpr int kParagraphListWidth = 234;
constexpr int kParagraphListRows = 12;
constexpr QMargins kPanelMargins(1, 1, 1, 1); // inside Panel1's lowered bevel
constexpr int kBrowserReloadDelayMs = 150;
constexpr int kBrowserReloadLongestMs = 1000;

// Texts from the markup and paragraph tables are read as UTF-8 through here.
QString Text(std::string_view text) {
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

/// The busy cursor for as long as it lives.
struct TWaitCursor {
    // Qt keeps override cursors in a stack; with copying deleted, each object pushes once and pops
    // once.
    TWaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~TWaitCursor() { QApplication::restoreOverrideCursor(); }
    TWaitCursor(const TWaitCursor&) = delete;
    TWaitCursor& operator=(const TWaitCursor&) = delete;
};

// Gives page a margin-free layout holding only the new tool bar, so each page is used for one bar.
QToolBar* NewToolBar(const char* name, QWidget* page) {
    auto* toolBar = new QToolBar(page);
    toolBar->setObjectName(QLatin1String(name));
    toolBar->setIconSize(QSize(kButtonSize, kButtonSize));
    toolBar->setToolButtonStyle(Qt::ToolButtonIconOnly);
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(toolBar);
    return toolBar;
}

QToolButton* AddButton(QToolBar* toolBar, QAction* action, const char* name) {
    toolBar->addAction(action);
    // widgetForAction gives the button the bar made for the action; it is named so the button can
    // be found by name.
    auto* button = qobject_cast<QToolButton*>(toolBar->widgetForAction(action));
    button->setObjectName(QLatin1String(name));
    return button;
}

QWidget* NewPage(QTabWidget* pages, const char* name, const QString& caption, const char* icon) {
    auto* page = new QWidget(pages);
    page->setObjectName(QLatin1String(name));
    // The icon comes from the current icon theme; a name the theme lacks gives an empty icon.
    pages->addTab(page, QIcon::fromTheme(QLatin1String(icon)), caption);
    return page;
}

} // namespace

TframeHTMLEditor::TframeHTMLEditor(TEditorHost& host, QWidget* parent) : TSourceDocumentFrame(host, parent) {
    setObjectName(QStringLiteral("frameHTMLEditor"));

    // Panel1 holds the tool bar tabs; pcEditorChange hides it while the Preview page is shown.
    Panel1 = new QFrame(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    PageControl1 = new QTabWidget(Panel1);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    PageControl1->setIconSize(QSize(kTabIconSize, kTabIconSize));
    PageControl1->setDocumentMode(true);
    auto* panelLayout = new QVBoxLayout(Panel1);
    panelLayout->setContentsMargins(kPanelMargins);
    panelLayout->addWidget(PageControl1);

    pcEditor = new QTabWidget(this);
    pcEditor->setObjectName(QStringLiteral("pcEditor"));
    pcEditor->setTabPosition(QTabWidget::South);
    tsEditor = new QWidget(pcEditor);
    tsEditor->setObjectName(QStringLiteral("tsEditor"));
    auto* editorLayout = new QVBoxLayout(tsEditor);
    editorLayout->setContentsMargins(0, 0, 0, 0);
    // The splitter holds synEdit and, while the live preview is shown beside the text, the browser
    // view; neither can be collapsed to nothing.
    splEditor = new QSplitter(Qt::Horizontal, tsEditor);
    splEditor->setObjectName(QStringLiteral("splEditor"));
    splEditor->setChildrenCollapsible(false);
    splEditor->addWidget(synEdit);
    editorLayout->addWidget(splEditor);
    pcEditor->addTab(tsEditor, QStringLiteral("&Editor"));
    tsPreview = new QWidget(pcEditor);
    tsPreview->setObjectName(QStringLiteral("tsPreview"));
    // The preview reads the same Document() the editor writes.
    htmPreview = new THTMLPreview(host, Document(), tsPreview);
    auto* previewLayout = new QVBoxLayout(tsPreview);
    previewLayout->setContentsMargins(0, 0, 0, 0);
    previewLayout->addWidget(htmPreview);
    pcEditor->addTab(tsPreview, QStringLiteral("Preview"));
    connect(pcEditor, &QTabWidget::currentChanged, this, Guarded(this, &TframeHTMLEditor::pcEditorChange));

    synMyHTML = new QsciLexerHTML(synEdit);
    synMyHTML->setObjectName(QStringLiteral("synMyHTML"));
    // Tags are lexed without regard to letter case, so <P> and <p> are coloured alike.
    synMyHTML->setCaseSensitiveTags(false);
    synEdit->SetHighlighter(synMyHTML);
    // TEmbeddedCss lays its colours over the styles of the HTML lexer set just above.
    synEdit->Features().Add(std::make_unique<TEmbeddedCss>());
    synEdit->Features().Add(NewCompletion(host, Document(), true));
    synEdit->Features().Add(std::make_unique<TProblemMarks>());
    // The language callback captures host by reference, so the host must outlive the editor's
    // features.
    synEdit->Features().Add(
        std::make_unique<TSpellingMarks>(TSpellingMarks::SharedSpeller(host.Profile().ProfileDir), [&host] {
            // A page without lang: the project's language, then the user's.
            std::vector<std::string> languages;
            // The project's language comes first when set, then each user language; project "de"
            // with user languages "en" and "fr" gives de, en, fr, and duplicates are not removed.
            if (const std::string& project = host.Session().Settings().Language; !project.empty())
                languages.push_back(project);
            for (std::string& language : UserLanguages())
                languages.push_back(std::move(language));
            return languages;
        }));

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(Panel1);
    layout->addWidget(pcEditor, 1);

    connect(synEdit, &QsciScintilla::cursorPositionChanged, this,
            Guarded([this](int, int) { CaretMoved(); }));

    // Actions come first because CreateToolBars places the actions made here.
    CreateActions();
    CreateToolBars();
    setFocusProxy(synEdit); // the focus given to the frame goes to its text
    // The Special tab is current until OpenFile switches to Simple.
    PageControl1->setCurrentWidget(tsTBInsertions);
}

QAction* TframeHTMLEditor::NewAction(const char* name, const QString& caption, const QKeySequence& shortcut,
                                     const char* icon, const TMarkup& markup) {
    auto* action = new QAction(QIcon::fromTheme(QLatin1String(icon)), caption, this);
    action->setObjectName(QLatin1String(name));
    action->setShortcut(shortcut);
    // The shortcut works only while focus is inside this frame, so several open frames do not take
    // each other's keys.
    action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    // The tooltip drops the & mnemonic and adds the key in native form: "&Bold" with Ctrl+B gives
    // "Bold (Ctrl+B)".
    if (!shortcut.isEmpty())
        action->setToolTip(QString(caption).remove(QLatin1Char('&')) + QStringLiteral(" (") +
                           shortcut.toString(QKeySequence::NativeText) + QLatin1Char(')'));
    // The action must belong to the frame for its frame-scoped shortcut to work.
    addAction(action);
    // Only markup actions are wired to WrapSelection, with the markup copied into the handler; an
    // action given empty markup gets no handler, and the caller connects its own.
    if (!markup.Open.empty() || !markup.Close.empty())
        connect(action, &QAction::triggered, this, Guarded([this, markup] { WrapSelection(markup); }));
    return action;
}

void TframeHTMLEditor::CreateActions() {
    using namespace HTMLMarkup;
    actFileBrowse = NewAction("actFileBrowse", QStringLiteral("Browse"), QKeySequence(Qt::Key_F5),
                              "internet-web-browser", {});
    connect(actFileBrowse, &QAction::triggered, this, Guarded(this, &TframeHTMLEditor::actFileBrowseExecute));
    // Save, Full Justify and Hyper Link show no key: Shift+Ctrl+S, Ctrl+F and Ctrl+H run the
    // window's Save (project), Find and Replace in every tab.
    actFrameSave = NewAction("actFrameSave", QStringLiteral("Save"), {}, "document-save", {});
    connect(actFrameSave, &QAction::triggered, this, Guarded(this, &TframeHTMLEditor::actFileSaveExecute));
    actFrameFind = NewAction("actFrameFind", QStringLiteral("Find"), {}, "edit-find", {});
    connect(actFrameFind, &QAction::triggered, this,
            Guarded(this, &TSourceDocumentFrame::actEditFindExecute));
    actFrameReplace = NewAction("actFrameReplace", QStringLiteral("Replace"), {}, "edit-find-replace", {});
    connect(actFrameReplace, &QAction::triggered, this,
            Guarded(this, &TSourceDocumentFrame::actEditReplaceExecute));
    actFormBold = NewAction("actFormBold", QStringLiteral("&Bold"), QKeySequence(QStringLiteral("Ctrl+B")),
                            "format-text-bold", Bold);
    actFormItalic = NewAction("actFormItalic", QStringLiteral("&Italic"),
                              QKeySequence(QStringLiteral("Ctrl+I")), "format-text-italic", Italic);
    actFormUnderline = NewAction("actFormUnderline", QStringLiteral("&Underline"),
                                 QKeySequence(QStringLiteral("Ctrl+U")), "format-text-underline", Underline);
    actParaLeft = NewAction("actParaLeft", QStringLiteral("&Left Justify"),
                            QKeySequence(QStringLiteral("Ctrl+L")), "format-justify-left", ParaLeft);
    actParaCenter = NewAction("actParaCenter", QStringLiteral("Justify &Center"),
                              QKeySequence(QStringLiteral("Ctrl+E")), "format-justify-center", ParaCenter);
    actParaRight = NewAction("actParaRight", QStringLiteral("&Right Justifty"),
                             QKeySequence(QStringLiteral("Ctrl+R")), "format-justify-right", ParaRight);
    actParaFull =
        NewAction("actParaFull", QStringLiteral("Full Justify"), {}, "format-justify-fill", ParaFull);
    actParaBulletsd =
        NewAction("actParaBulletsd", QStringLiteral("Bullets"), QKeySequence(QStringLiteral("Ctrl+Shift+B")),
                  "format-list-unordered", Bullets);
    actInsertHyperLink =
        NewAction("actInsertHyperLink", QStringLiteral("&Hyper Link"), {}, "insert-link", HyperLink);
    actH1 =
        NewAction("actH1", QStringLiteral("Heading 1"), QKeySequence(QStringLiteral("Ctrl+1")), "", Heading1);
    actH2 =
        NewAction("actH2", QStringLiteral("Heading 2"), QKeySequence(QStringLiteral("Ctrl+2")), "", Heading2);
    actH3 =
        NewAction("actH3", QStringLiteral("Heading 3"), QKeySequence(QStringLiteral("Ctrl+3")), "", Heading3);
    actH4 =
        NewAction("actH4", QStringLiteral("Heading 4"), QKeySequence(QStringLiteral("Ctrl+4")), "", Heading4);
    // The editor receives the list of actions the frame holds at this moment, so every NewAction
    // must come before this call.
    synEdit->SetOwnShortcuts(actions());
}

QToolButton* TframeHTMLEditor::AddMarkupButton(QToolBar* toolBar, const char* name, const QString& hint,
                                               const char* icon, const TMarkup& markup) {
    // No shortcut is given, so no key is added to the hint.
    return AddButton(toolBar, NewAction(name, hint, QKeySequence(), icon, markup), name);
}

QComboBox* TframeHTMLEditor::NewParagraphList(const char* name, std::span<const TParagraphStyle> styles) {
    auto* list = new QComboBox(this);
    list->setObjectName(QLatin1String(name));
    QFont listFont = list->font();
    listFont.setPixelSize(kListFontPixels);
    list->setFont(listFont);
    list->setFixedWidth(kParagraphListWidth);
    list->setMaxVisibleItems(kParagraphListRows);
    // Items follow the table order, so a list index is also an index into styles, which
    // cboParaChange and cboParaAdvancedChange rely on.
    for (const TParagraphStyle& style : styles)
        list->addItem(Text(style.Caption));
    // Selecting happens before the change signals are connected at the end of CreateToolBars, so
    // building the lists wraps nothing.
    list->setCurrentIndex(0);
    return list;
}

void TframeHTMLEditor::CreateToolBars() {
    using namespace HTMLMarkup;
    // Four tab pages, each holding one tool bar built below.
    tsTBSimple = NewPage(PageControl1, "tsTBSimple", QStringLiteral("&Simple"), "format-text-bold");
    tsTBAdvancedFormatting =
        NewPage(PageControl1, "tsTBAdvancedFormatting", QStringLiteral("&Formatting"), "format-text-color");
    tsTBInsertions = NewPage(PageControl1, "tsTBInsertions", QStringLiteral("&Special"), "insert-table");
    TabSheet1 = NewPage(PageControl1, "TabSheet1", QStringLiteral("BrioTags"), "tag");

    tbPostEditor = NewToolBar("tbPostEditor", tsTBSimple);
    tbPostEditor->addAction(actFileBrowse);
    tbPostEditor->addSeparator();
    tbPostEditor->addAction(actFrameSave);
    // Close, Insert Image and the global tag editor are the window's shared commands from FHost,
    // so they act the same in every tab.
    btnClose = AddButton(tbPostEditor, FHost.Command(&TWindowCommands::actFileClose), "btnClose");
    tbPostEditor->addSeparator();
    cboPara = NewParagraphList("cboPara", SimpleParagraphs);
    tbPostEditor->addWidget(cboPara);
    tbPostEditor->addSeparator();
    tbPostEditor->addActions({actFormBold, actFormItalic, actFormUnderline});
    tbPostEditor->addSeparator();
    tbPostEditor->addActions({actParaLeft, actParaCenter, actParaRight});
    tbPostEditor->addSeparator();
    tbPostEditor->addAction(actParaFull);
    tbPostEditor->addSeparator();
    tbPostEditor->addAction(actParaBulletsd);
    tbPostEditor->addSeparator();
    tbPostEditor->addAction(actInsertHyperLink);
    tbPostEditor->addSeparator();
    btnInsertImage =
        AddButton(tbPostEditor, FHost.Command(&TWindowCommands::actInsertImage), "btnInsertImage");

    tbPostEditor1 = NewToolBar("tbPostEditor1", tsTBAdvancedFormatting);
    cboParaAdvanced = NewParagraphList("cboParaAdvanced", AdvancedParagraphs);
    tbPostEditor1->addWidget(cboParaAdvanced);
    tbPostEditor1->addSeparator();
    ToolButton9 =
        AddMarkupButton(tbPostEditor1, "ToolButton9", QStringLiteral("Strong"), "format-text-bold", Strong);
    ToolButton10 = AddMarkupButton(tbPostEditor1, "ToolButton10", QStringLiteral("Emphasis"),
                                   "format-text-italic", Emphasis);
    tbPostEditor1->addSeparator();
    ToolButton11 =
        AddMarkupButton(tbPostEditor1, "ToolButton11", QStringLiteral("Big"), "format-font-size-more", Big);
    ToolButton13 = AddMarkupButton(tbPostEditor1, "ToolButton13", QStringLiteral("Small"),
                                   "format-font-size-less", Small);
    tbPostEditor1->addSeparator();
    ToolButton26 =
        AddMarkupButton(tbPostEditor1, "ToolButton26", QStringLiteral("Font"), "format-text-color", Font);

    tbPostEditor2 = NewToolBar("tbPostEditor2", tsTBInsertions);
    ToolButton28 =
        AddMarkupButton(tbPostEditor2, "ToolButton28", QStringLiteral("Table"), "insert-table", Table);
    tbPostEditor2->addSeparator();
    cboCustomTags = new TDropDownComboBox(this);
    cboCustomTags->setObjectName(QStringLiteral("cboCustomTags"));
    cboCustomTags->setFixedWidth(kParagraphListWidth);
    cboCustomTags->setToolTip(QStringLiteral("Wrap the selection in a custom tag"));
    tbPostEditor2->addWidget(cboCustomTags);
    // The names are loaded each time the list drops down, see cboCustomTagsDropDown.
    connect(cboCustomTags, &TDropDownComboBox::DropDown, this,
            Guarded(this, &TframeHTMLEditor::cboCustomTagsDropDown));
    // activated fires on every choice the user makes, even of the item already shown, so the same
    // tag can be applied twice in a row.
    connect(cboCustomTags, &QComboBox::activated, this,
            Guarded(this, &TframeHTMLEditor::cboCustomTagsChange));
    tbPostEditor2->addSeparator();
    ToolButton36 = AddToolBarButton(tbPostEditor2, "ToolButton36", QStringLiteral("Custom tags"),
                                    "document-edit", [this] { ToolButton36Click(); });

    ToolBar1 = NewToolBar("ToolBar1", TabSheet1);
    cboBrioTag->setFixedWidth(kParagraphListWidth);
    ToolBar1->addWidget(cboBrioTag);
    btnProperties = AddToolBarButton(ToolBar1, "btnProperties", QStringLiteral("Project properties"),
                                     "document-properties", [this] { btnPropertiesClick(); });
    ToolBar1->addSeparator();
    btnGlobalTagEditor =
        AddButton(ToolBar1, FHost.Command(&TWindowCommands::actToolsBrioTags), "btnGlobalTagEditor");

    // Connected last so the lists' first selection made no wrapping.
    connect(cboPara, &QComboBox::currentIndexChanged, this, Guarded(this, &TframeHTMLEditor::cboParaChange));
    connect(cboParaAdvanced, &QComboBox::currentIndexChanged, this,
            Guarded(this, &TframeHTMLEditor::cboParaAdvancedChange));
}

void TframeHTMLEditor::WrapSelection(const TMarkup& markup) {
    synEdit->WrapSelection(Text(markup.Open), Text(markup.Close));
}

void TframeHTMLEditor::cboParaChange(int index) {
    // An index outside the table, such as -1 for an emptied list, wraps nothing.
    if (index >= 0 && index < int(HTMLMarkup::SimpleParagraphs.size()))
        WrapSelection(HTMLMarkup::SimpleParagraphs[size_t(index)].Markup);
}

void TframeHTMLEditor::cboParaAdvancedChange(int index) {
    if (index >= 0 && index < int(HTMLMarkup::AdvancedParagraphs.size()))
        WrapSelection(HTMLMarkup::AdvancedParagraphs[size_t(index)].Markup);
}

void TframeHTMLEditor::actFileSaveExecute() {
    // An unsaved page has an empty FileName, which makes SaveFile ask for a name.
    SaveFile(FileName());
}

TframeHTMLEditor::~TframeHTMLEditor() {
#ifdef QUORVEL_WEBENGINE
    delete FLive; // before the server it shows
    FLive = nullptr;
#endif
}

void TframeHTMLEditor::pcEditorChange(int index) {
    const bool preview = pcEditor->widget(index) == tsPreview;
    // The tool bars are of no use on the Preview page and are hidden with it.
    Panel1->setVisible(!preview);
#ifdef QUORVEL_WEBENGINE
    // The one browser view moves between the Preview page and the place beside the text.
    if (!preview) {
        // Back on the editor page the view returns beside the text only if the user had turned the
        // live preview on; otherwise it stays in the hidden Preview page.
        if (FLive && FLiveShown)
            splEditor->addWidget(FLive);
        return;
    }
    // This may start the preview server and throws if it cannot listen.
    TLivePreview* live = LivePreview();
    htmPreview->hide();
    // Adding the view to this page's layout moves it out of the splitter.
    tsPreview->layout()->addWidget(live);
    live->show();
    live->ShowDocument();
    return;
#else
    if (!preview)
        return;
#endif
    // The frame is drawn without its tool bars before the rendering, which shows it is busy.
    repaint();
    bool shown = false;
    {
        // The busy cursor is restored when this block ends, before a possible switch back.
        const TWaitCursor busy;
        shown = htmPreview->ShowPreview();
    }
    // If the preview could not be shown, the editor page is shown again.
    if (!shown)
        ShowEditorPage();
}

void TframeHTMLEditor::actFileBrowseExecute() {
    htmPreview->actFileBrowseExecute();
}

TPreviewSite TframeHTMLEditor::PreviewSite() const {
    TPreviewSite site;
    site.ProjectFile = FHost.ProjectFile();
    site.ConfigFile = FHost.Profile().ConfigFile;
    QString root;
    // With a project open the root starts as the project's source root.
    if (!site.ProjectFile.empty())
        root = QDir::cleanPath(Q(FHost.Session().Settings().SourceRoot()));
    const QString file = QDir::cleanPath(QFileInfo(FileName()).absoluteFilePath());
    // A root of /site keeps /site/a/b.html but gives /other/c.html the root /other; the added "/"
    // keeps /site2/x.html from counting as inside /site, and an unsaved page leaves root as it
    // was, possibly empty.
    if (!FileName().isEmpty() && (root.isEmpty() || !file.startsWith(root + QLatin1Char('/'))))
        root = QFileInfo(file).absolutePath(); // a page outside the site: its own folder
    site.SourceRoot = root;
    // The server asks this first, so unsaved edits in any open tab are served; nullopt when the
    // path is not an open document.
    site.OpenText = [](const QString& canonicalPath) -> std::optional<std::string> {
        if (const TTextDocument* document = TOpenDocuments::Instance().Find(canonicalPath))
            return std::string(document->Text());
        return std::nullopt;
    };
    return site;
}

TPreviewServer& TframeHTMLEditor::PreviewServer() {
    // Made on first use together with its reload debounce; later calls only refresh the site,
    // since the page's name or project may have changed since.
    if (!FServer) {
        FServer = std::make_unique<TPreviewServer>(PreviewSite());
        // Browsers showing the site reload a moment after any open document changed.
        auto* due = new TDebounce(kBrowserReloadDelayMs, kBrowserReloadLongestMs, this);
        connect(&TOpenDocuments::Instance(), &TOpenDocuments::DocumentChanged, due,
                Guarded([due] { due->Touch(); }));
        // FServer is set whenever Due fires, because the debounce is only made right after it.
        connect(due, &TDebounce::Due, this, Guarded([this] { FServer->Changed(); }));
    } else
        FServer->SetSite(PreviewSite());
    // Started on first use and again on any later call while it is not listening.
    if (!FServer->IsListening()) {
        // Another device sees the preview only when the user names an address to bind.
        const std::string address = TBigIniFile(FHost.Profile().ConfigFile)
                                        .ReadString("Preview", "BindAddress", ""); // ini: per-user settings
        // An empty setting binds to localhost only; an address that cannot be parsed gives a null
        // QHostAddress and the error below.
        const QHostAddress bind =
            address.empty() ? QHostAddress(QHostAddress::LocalHost) : QHostAddress(Q(address));
        if (bind.isNull() || !FServer->Start(bind))
            throw std::runtime_error("The preview server cannot listen on " +
                                     (address.empty() ? "127.0.0.1" : address));
    }
    return *FServer;
}

TLivePreview* TframeHTMLEditor::LivePreview() {
#ifdef QUORVEL_WEBENGINE
    TPreviewServer& server = PreviewServer();
    // One live view per frame, made on first call and deleted by the destructor before FServer;
    // its source clicks move the caret and its notices go to the host's log.
    if (!FLive) {
        FLive = new TLivePreview(server, Document(), this);
        connect(FLive, &TLivePreview::SourceClicked, this,
                Guarded(this, &TframeHTMLEditor::PreviewSourceClicked));
        connect(FLive, &TLivePreview::Notice, this,
                Guarded([this](const QString& text) { FHost.AddLogLine(text); }));
    }
    return FLive;
#else
    // Builds without WebEngine have no live view; every use in this file is inside WebEngine
    // sections.
    return nullptr;
#endif
}

bool TframeHTMLEditor::IsLivePreviewShown() const {
    return FLiveShown;
}

void TframeHTMLEditor::actToolsLivePreviewExecute() {
#ifdef QUORVEL_WEBENGINE
    // Turning it off only hides the view; it stays in the splitter and is reused next time.
    if (FLiveShown) {
        FLiveShown = false;
        FLive->hide();
        return;
    }
    TLivePreview* live = LivePreview();
    FLiveShown = true;
    // The editor page must be current for the view beside the text to be seen.
    ShowEditorPage();
    splEditor->addWidget(live);
    live->show();
    // The width is halved, the preview taking the odd pixel: 801 gives 400 and 401.
    splEditor->setSizes({splEditor->width() / 2, splEditor->width() - splEditor->width() / 2});
    live->ShowDocument();
#else
    Platform().ShowMessage(QStringLiteral("The live preview needs a build with Qt WebEngine"));
#endif
}

void TframeHTMLEditor::actToolsPreviewInBrowserExecute() {
    TPreviewServer& server = PreviewServer();
    // An unsaved page, or one the server gives no URL for, shows the message instead of opening a
    // browser.
    const QString url = FileName().isEmpty() ? QString() : server.UrlOf(FileName());
    if (url.isEmpty()) {
        Platform().ShowMessage(QStringLiteral("File must be saved first to be shown in the browser"));
        return;
    }
    Platform().OpenUrl(QUrl(url));
}

void TframeHTMLEditor::PreviewSourceClicked(std::int64_t source) {
    const auto length = std::int64_t(synEdit->SendScintilla(QsciScintilla::SCI_GETLENGTH));
    // A source position outside 0 to length is ignored: with length 500, 500 (the end) is taken
    // and 501 is not.
    if (source < 0 || source > length)
        return;
    synEdit->SendScintilla(QsciScintilla::SCI_GOTOPOS, static_cast<unsigned long>(source));
    synEdit->SendScintilla(QsciScintilla::SCI_SCROLLCARET);
}

void TframeHTMLEditor::CaretMoved() {
#ifdef QUORVEL_WEBENGINE
    // The caret is passed only while the live view is visible.
    if (FLive && FLive->isVisible())
        FLive->CaretMoved(std::int64_t(synEdit->SendScintilla(QsciScintilla::SCI_GETCURRENTPOS)));
#endif
}

void TframeHTMLEditor::actInsertImageExecute() {
    // Relative links need the page's own location, so an unsaved page cannot insert images.
    if (FileName().isEmpty()) {
        Platform().ShowMessage(QStringLiteral("File must be saved first to get relative linking"));
        return;
    }
    TfrmDLGImage dialog(FHost.Session(), this);
    dialog.DocumentFileName = FileName();
    if (dialog.exec() == QDialog::Accepted)
        synEdit->ReplaceSelection(QString::fromStdString(dialog.ImageTag()));
}

void TframeHTMLEditor::ShowEditorPage() {
    pcEditor->setCurrentWidget(tsEditor);
}

void TframeHTMLEditor::OpenFile(const QString& fileName) {
    // An empty name opens nothing; otherwise the Simple tab and the editor page are shown after
    // reading.
    if (fileName.isEmpty())
        return;
    ReadDocument(fileName);
    PageControl1->setCurrentWidget(tsTBSimple);
    ShowEditorPage();
}

bool TframeHTMLEditor::SaveFile(const QString& fileName) {
    // Done on every save attempt, including one the user then cancels.
    htmPreview->DeleteBrowseFile();
    if (fileName.isEmpty()) {
        // With no name the user is asked; cancelling returns false with the editor page and
        // caption refreshed, and a chosen name is saved through one further call.
        const QString chosen =
            AskSaveFileName(QStringLiteral("Html Files (*.html *.htm *.php)"), QStringLiteral("html"));
        if (chosen.isEmpty()) {
            ShowEditorPage();
            UpdateTabCaption();
            return false;
        }
        return SaveFile(chosen);
    }
    if (!WriteDocument(fileName)) {
        ShowEditorPage();
        return false;
    }
    // Logged only after the write succeeded.
    FHost.AddLogLine(fileName + QStringLiteral(" - File Saved."));
    ShowEditorPage();
    return true;
}

void TframeHTMLEditor::cboCustomTagsDropDown() {
    // Filled anew each time the list drops down, so tags edited in the custom tags dialog appear
    // at once.
    cboCustomTags->clear();
    for (const std::string& name : SortedCustomTagNames(FHost.Profile().CustTagsFile))
        cboCustomTags->addItem(Q(name));
}

void TframeHTMLEditor::cboCustomTagsChange(int index) {
    if (index < 0)
        return;
    // The chosen tag's texts go before and after the selection; with nothing selected the two
    // texts are inserted together.
    const auto [before, after] =
        CustomTagTexts(FHost.Profile().CustTagsFile, cboCustomTags->itemText(index).toStdString());
    synEdit->ReplaceSelection(Q(before) + synEdit->selectedText() + Q(after));
}

void TframeHTMLEditor::ToolButton36Click() {
    TfrmDLGCustomTags dialog(FHost.Profile().CustTagsFile, this);
    dialog.exec();
}

void TframeHTMLEditor::btnPropertiesClick() {
    constexpr int kBrioTagsPage = 2;
    // The log setting changes only when the dialog returns a value; nullopt leaves it as it is.
    if (const std::optional<bool> logEnabled =
            ExecuteProjectProperties(FHost.Session(), {FileName().toStdString(), kBrioTagsPage}, this))
        FHost.SetLogEnabled(*logEnabled);
}
