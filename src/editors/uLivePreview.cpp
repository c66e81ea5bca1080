/*
 * Keeps a browser view in step with a document through the preview server. Edits to the document
 * are debounced by FTyping and applied in place with Update. Edits in other open files of the site
 * are debounced by FOthers, and they either reload the page or only its style sheets.
 * FShownRevision records which document revision the view holds, so a due update with no newer
 * revision does nothing. Nothing follows the text until ShowDocument has run once and set FLoaded.
 */
#include "editors/uLivePreview.h"

#include "editors/core/uDebounce.h"
#include "editors/core/uOpenDocuments.h"
#include "editors/core/uTextDocument.h"
#include "platform/uErrorBoundary.h"
#include "platform/uPlatform.h"
#include "preview/core/uPreviewRender.h"
#include "preview/core/uPreviewServer.h"
#include "preview/uBrowserView.h"
#include "project/core/uFileKinds.h"

#include <QFileInfo>
#include <QVBoxLayout>

namespace {

constexpr int kLongestDelayMs = 400;

// Looks for "<script" in any letter case; OR-ing a letter with 0x20 lower-cases ASCII. The size
// test needs at least one character after "<script".
bool HasScript(const std::string& html) {
    for (size_t pos = html.find('<'); pos != std::string::npos; pos = html.find('<', pos + 1))
        if (html.size() - pos > 7 && (html[pos + 1] | 0x20) == 's' && (html[pos + 2] | 0x20) == 'c' &&
            (html[pos + 3] | 0x20) == 'r' && (html[pos + 4] | 0x20) == 'i' && (html[pos + 5] | 0x20) == 'p' &&
            (html[pos + 6] | 0x20) == 't')
            return true;
    return false;
}

} // namespace

TLivePreview::TLivePreview(TPreviewServer& server, TTextDocument& document, QWidget* parent)
    : QWidget(parent), FServer(server), FDocument(document),
      FTyping(new TDebounce(UpdateDelayMs, kLongestDelayMs, this)),
      FOthers(new TDebounce(UpdateDelayMs, kLongestDelayMs, this)) {
    setObjectName(QStringLiteral("livePreview"));
    TBrowserViewHooks hooks;
    // Addresses that begin with the server's origin and a slash count as local.
    hooks.IsLocal = [&server](const QUrl& url) { return url.toString().startsWith(server.Origin() + '/'); };
    hooks.OpenExternal = Guarded([](const QUrl& url) { Platform().OpenUrl(url); });
    hooks.SourceClicked = Guarded([this](std::int64_t source) { emit SourceClicked(source); });
    // Updated is emitted only once loading has finished, carrying the revision recorded when the
    // text was sent.
    hooks.Shown = Guarded([this] {
        if (!FView->IsLoading())
            emit Updated(FShownRevision);
    });
    // Said from the event loop: the view is made here, before anyone has connected to Notice.
    hooks.Notice = [this](const QString& text) {
        QMetaObject::invokeMethod(
            this, [this, text] { emit Notice(text); }, Qt::QueuedConnection);
    };
    FView = MakeBrowserView(std::move(hooks), this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(FView->Widget());
    connect(&FDocument, &TTextDocument::Changed, this, Guarded([this] { TextChanged(); }));
    connect(FTyping, &TDebounce::Due, this, Guarded(this, &TLivePreview::ApplyUpdate));
    connect(&TOpenDocuments::Instance(), &TOpenDocuments::DocumentChanged, this,
            Guarded(this, &TLivePreview::OtherDocumentChanged));
    connect(FOthers, &TDebounce::Due, this, Guarded(this, &TLivePreview::ApplyOtherChanges));
}

TLivePreview::~TLivePreview() = default;

// An untitled document has no page, and a path the server does not serve gives an empty URL.
QUrl TLivePreview::PageUrl() const {
    if (FDocument.Path().isEmpty())
        return {};
    const QString url = FServer.UrlOf(FDocument.Path());
    return url.isEmpty() ? QUrl() : QUrl(url);
}

void TLivePreview::ShowDocument() {
    // A pending typing update is cancelled, since this load already takes the current text.
    FTyping->Cancel();
    const std::string text(FDocument.Text());
    // LivePage renders the text and lists its tag offsets; FTagSources keeps them for CaretMoved.
    TPreviewServer::TLivePage page = FServer.LivePage(text);
    FTagSources = std::move(page.TagSources);
    FShownRevision = FDocument.Revision();
    const QUrl url = PageUrl();
    if (url.isEmpty()) {
        // A page without a file of the site: its addresses resolve against the Source Root.
        FView->ShowHtml(page.Html, QUrl(FServer.Origin() + '/' + FServer.Token() + '/'));
    } else {
        // A page that belongs to the site is loaded from its server URL with the qv-source-map
        // query added.
        QUrl mapped = url;
        mapped.setQuery(QStringLiteral("qv-source-map"));
        FView->Load(mapped);
    }
    FLoaded = true;
}

// Edits before the first ShowDocument are ignored, because that first load shows them.
void TLivePreview::TextChanged() {
    if (!FLoaded)
        return;
    FTyping->Touch();
}

void TLivePreview::ApplyUpdate() {
    // Returns when the view already holds this revision, for example when ShowDocument ran between
    // the edit and the due time.
    if (!FLoaded || FDocument.Revision() == FShownRevision)
        return;
    const std::string text(FDocument.Text());
    TPreviewServer::TLivePage page = FServer.LivePage(text);
    // Scripts would not run again in an updated page: a page with scripts is loaded again.
    if (HasScript(page.Html) || FView->IsLoading()) {
        ShowDocument();
        return;
    }
    FTagSources = std::move(page.TagSources);
    FShownRevision = FDocument.Revision();
    FView->Update(page.Html);
}

void TLivePreview::OtherDocumentChanged(TTextDocument* document) {
    // This preview's own document, untitled documents, and any change before the first load are
    // ignored.
    if (document == &FDocument || !FLoaded || document->Path().isEmpty())
        return;
    // The canonical path is used, so a file reached through a different path still matches what
    // the server serves.
    const QString path = QFileInfo(document->Path()).canonicalFilePath();
    if (FServer.UrlOf(path).isEmpty())
        return; // not a file of the site
    const EFileKind kind = FileKindOf(path.toStdString()).Kind;
    // A style sheet only needs the sheets reloaded. Any other file of the site calls for a full
    // load.
    if (kind == EFileKind::StyleSheet)
        FStyleSheetsChanged = true;
    else
        FPageChanged = true;
    FOthers->Touch();
}

void TLivePreview::ApplyOtherChanges() {
    // A full load also covers changed style sheets, so the page flag is tested first. Both flags
    // are cleared after either action.
    if (FPageChanged)
        ShowDocument();
    else if (FStyleSheetsChanged)
        FView->ReloadStyleSheets();
    FPageChanged = false;
    FStyleSheetsChanged = false;
}

void TLivePreview::CaretMoved(std::int64_t position) {
    // Outlines the element that ElementAtCaret finds from the recorded tag offsets and the caret
    // offset.
    if (FLoaded)
        FView->Outline(ElementAtCaret(FTagSources, position));
}
