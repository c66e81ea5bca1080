/*
 * Hosts the preview's web view: one shared off-the-record profile injects kPageScript into each
 * top frame as it is created, and TWebPreviewPage decides which navigations may load and turns the
 * script's "qv-source:" console lines into SourceClicked calls. TWebPreview builds the view and
 * page, sets FLoading from the page's load signals and calls the Shown hook after each finished
 * load or in-place update. Update, ReloadStyleSheets and Outline call the window.__qv functions
 * the script defined, each call guarded so that a page without the script ignores it.
 * PrepareBrowserEngine is called by every constructor but acts only on the first.
 */
#include "preview/uWebPreview.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QVBoxLayout>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineSettings>
#include <QWebEngineView>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

namespace {

// The page script logs this prefix before an element's data-qv-src value; javaScriptConsoleMessage
// recognises the prefix and cuts it off by its length.
constexpr char kSourceMessage[] = "qv-source:";

// Runs in every page before its own scripts: tells the server's reload script that the view
// follows the text itself, reports clicks with the source offset of the element's start tag,
// keeps the scroll position through reloads and offers the updates the view makes.
constexpr char kPageScript[] = R"JS(
(function () {
  window.__qvEmbedded = true;
  var key = 'qv-scroll:' + location.href;
  addEventListener('beforeunload', function () {
    try { sessionStorage.setItem(key, JSON.stringify([scrollX, scrollY])); } catch (e) {}
  });
  addEventListener('load', function () {
    try {
      var kept = sessionStorage.getItem(key);
      if (kept) { var p = JSON.parse(kept); scrollTo(p[0], p[1]); sessionStorage.removeItem(key); }
    } catch (e) {}
  });
  document.addEventListener('click', function (event) {
    var element = event.target;
    while (element && element.nodeType === 1 && !element.hasAttribute('data-qv-src'))
      element = element.parentElement;
    if (element && element.nodeType === 1)
      console.log('qv-source:' + element.getAttribute('data-qv-src'));
  }, true);
  window.__qvUpdate = function (html) {
    var next = new DOMParser().parseFromString(html, 'text/html');
    var x = scrollX, y = scrollY;
    if (document.head.innerHTML !== next.head.innerHTML)
      document.head.innerHTML = next.head.innerHTML;
    document.documentElement.replaceChild(document.adoptNode(next.body), document.body);
    scrollTo(x, y);
    return true;
  };
  window.__qvOutline = function (source) {
    document.querySelectorAll('[data-qv-outline]').forEach(function (e) { e.removeAttribute('data-qv-outline'); });
    if (source < 0) return false;
    var element = document.querySelector('[data-qv-src="' + source + '"]');
    if (!element) return false;
    if (!document.getElementById('qv-outline-style')) {
      var style = document.createElement('style');
      style.id = 'qv-outline-style';
      style.textContent = '[data-qv-outline]{outline:2px solid #3daee9 !important;outline-offset:1px !important}';
      document.documentElement.appendChild(style);
    }
    element.setAttribute('data-qv-outline', '');
    element.scrollIntoView({block: 'nearest', inline: 'nearest'});
    return true;
  };
  window.__qvReloadStyleSheets = function () {
    document.querySelectorAll('link[rel~="stylesheet"]').forEach(function (link) {
      var url = new URL(link.href);
      url.searchParams.set('qv-reload', String(Date.now()));
      var fresh = link.cloneNode();
      fresh.href = url.href;
      fresh.onload = fresh.onerror = function () { link.remove(); };
      link.after(fresh);
    });
  };
})();
)JS";

// Built on the first call and parented to the application object, so every preview page shares one
// profile and its injected script until the application ends.
QWebEngineProfile* PreviewProfile() {
    // Off the record: the preview keeps no cookies, cache or storage on disk.
    static QWebEngineProfile* profile = [] {
        auto* made = new QWebEngineProfile(QCoreApplication::instance());
        made->setHttpCacheType(QWebEngineProfile::MemoryHttpCache);
        QWebEngineScript script;
        script.setName(QStringLiteral("quorvel-preview"));
        // At document creation the script runs before the page's own scripts, so __qvEmbedded is
        // already set when they read it. In the main world the page and runJavaScript, which uses
        // the main world by default, both see the window.__qv functions.
        script.setInjectionPoint(QWebEngineScript::DocumentCreation);
        script.setWorldId(QWebEngineScript::MainWorld);
        // Only the top frame gets the script, so clicks inside frames report no source offset.
        script.setRunsOnSubFrames(false);
        script.setSourceCode(QString::fromLatin1(kPageScript));
        made->scripts()->insert(script);
        return made;
    }();
    return profile;
}

// Turns text into a JavaScript string literal: a one-element JSON array is serialised and its
// brackets are cut off. For example, a"b becomes ["a\"b"], and mid(1, size - 2) leaves "a\"b" with
// its quotes and escapes.
QString JsString(const QString& text) {
    const QByteArray array = QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact);
    return QString::fromUtf8(array.mid(1, array.size() - 2));
}

} // namespace

/// The page: only the server's addresses load; web links go to the system's browser.
class TWebPreviewPage : public QWebEnginePage {
public:
    // The page is parented to the view widget. It keeps a reference to the hooks it is given,
    // which are the view's own FHooks.
    TWebPreviewPage(const TBrowserViewHooks& hooks, TWebPreview& view)
        : QWebEnginePage(PreviewProfile(), &view), FHooks(hooks) {}

protected:
    // Local server addresses and data: URLs load. Everything else is refused, and only a link the
    // user clicked in the top frame with an http or https scheme is handed on to OpenExternal.
    // Redirects, script navigations, frame navigations and other schemes are dropped without a
    // word.
    bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override {
        if (FHooks.IsLocal(url) || url.scheme() == QLatin1String("data"))
            return true;
        const QString scheme = url.scheme().toLower();
        if (isMainFrame && type == NavigationTypeLinkClicked &&
            (scheme == QLatin1String("http") || scheme == QLatin1String("https")))
            FHooks.OpenExternal(url);
        return false;
    }

    void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel, const QString& message, int,
                                  const QString&) override {
        if (!message.startsWith(QLatin1String(kSourceMessage)))
            return;
        bool ok = false;
        // sizeof counts the terminating zero, so subtracting one skips exactly the prefix.
        // "qv-source:42" passes 42 on, while text after the prefix that is not a whole integer is
        // dropped.
        const qlonglong source = message.mid(int(sizeof kSourceMessage) - 1).toLongLong(&ok);
        if (ok)
            FHooks.SourceClicked(source);
    }

private:
    // Valid for the page's lifetime because the view's destructor deletes the page while the
    // view's FHooks still exists.
    const TBrowserViewHooks& FHooks;
};

// The static flag means only the first call can do anything or return a notice; later calls return
// "". On Unix with an effective user id of 0, and only if the variable is not already set, this
// puts QTWEBENGINE_DISABLE_SANDBOX=1 into the process environment, where the engine reads it when
// it starts. That is why it runs before any view exists. Elsewhere the result is always "".
QString PrepareBrowserEngine() {
#ifdef Q_OS_UNIX
    static bool prepared = false;
    if (prepared)
        return {};
    prepared = true;
    if (geteuid() == 0 && !qEnvironmentVariableIsSet("QTWEBENGINE_DISABLE_SANDBOX")) {
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
        const QString notice =
            QStringLiteral("Running as root: the preview's browser engine runs without its sandbox.");
        qWarning("Quorvel: %s", qPrintable(notice));
        return notice;
    }
#endif
    return {};
}

TWebPreview::TWebPreview(TBrowserViewHooks hooks, QWidget* parent)
    : QWidget(parent), FHooks(std::move(hooks)) {
    // Runs before the QWebEngineView below is made, so the environment is set before the engine
    // starts. The notice is dropped when no Notice hook is set.
    if (const QString notice = PrepareBrowserEngine(); !notice.isEmpty() && FHooks.Notice)
        FHooks.Notice(notice);
    setObjectName(QStringLiteral("webPreview"));
    FView = new QWebEngineView(this);
    FView->setObjectName(QStringLiteral("webPreviewView"));
    FPage = new TWebPreviewPage(FHooks, *this);
    QWebEngineSettings* settings = FPage->settings();
    // Pages may not reach file: or remote URLs from local content. Local storage stays on, and the
    // page script keeps the scroll position in sessionStorage.
    settings->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, false);
    settings->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, false);
    settings->setAttribute(QWebEngineSettings::LocalStorageEnabled, true);
    FView->setPage(FPage);
    FView->setContextMenuPolicy(Qt::NoContextMenu);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(FView);
    // boundary: the hooks are the owner's, made safe there
    connect(FPage, &QWebEnginePage::loadStarted, this, [this] { FLoading = true; });
    // boundary: the hooks are the owner's, made safe there
    connect(FPage, &QWebEnginePage::loadFinished, this, [this](bool) {
        // FLoading is what IsLoading reports. Shown is called whether or not the load succeeded.
        FLoading = false;
        FHooks.Shown();
    });
}

TWebPreview::~TWebPreview() {
    // The page goes before the view that shows it.
    FView->setPage(nullptr);
    // Deleting the page here, rather than leaving it to Qt's child deletion, removes it before the
    // FHooks it refers to is destroyed.
    delete FPage;
}

void TWebPreview::Load(const QUrl& url) {
    // Loading the URL already shown becomes a reload, so the script's beforeunload/load pair
    // restores the scroll position. A different URL is loaded afresh.
    if (FView->url() == url)
        FPage->triggerAction(QWebEnginePage::Reload);
    else
        FView->load(url);
}

void TWebPreview::ShowHtml(const std::string& html, const QUrl& base) {
    // html is taken as UTF-8, and base is the URL that relative links in it resolve against.
    FView->setHtml(QString::fromUtf8(html.data(), qsizetype(html.size())), base);
}

void TWebPreview::Update(const std::string& html) {
    // The script parses the new HTML, replaces the head only when its markup differs, swaps in the
    // new body and restores the scroll position, so the page never reloads.
    const QString call = QStringLiteral("window.__qvUpdate && window.__qvUpdate(") +
                         JsString(QString::fromUtf8(html.data(), qsizetype(html.size()))) + QLatin1Char(')');
    // Shown is called once the call returns, whatever its result, including when __qvUpdate is not
    // defined.
    FPage->runJavaScript(call, [this](const QVariant&) { FHooks.Shown(); });
}

void TWebPreview::ReloadStyleSheets() {
    // Each stylesheet link is cloned with a fresh qv-reload query value next to the old one, and
    // the old link is removed only once the clone loads or fails, so the page is never left
    // without its styles.
    FPage->runJavaScript(QStringLiteral("window.__qvReloadStyleSheets && window.__qvReloadStyleSheets()"));
}

void TWebPreview::Outline(std::int64_t source) {
    // The offset is written in as a decimal number. The script first clears any outline, so a
    // negative offset or one with no matching element just removes the outline.
    FPage->runJavaScript(QStringLiteral("window.__qvOutline && window.__qvOutline(%1)").arg(source));
}

void TWebPreview::RunScript(const QString& script, std::function<void(const QVariant&)> done) {
    FPage->runJavaScript(script, std::move(done));
}

// An unmangled, exported entry point, so the view can be looked up by name. The hooks are copied
// from *hooks into the view, and the view is parented to parent when one is given.
extern "C" Q_DECL_EXPORT IBrowserView* QuorvelMakeBrowserView(TBrowserViewHooks* hooks, QWidget* parent) {
    return new TWebPreview(*hooks, parent);
}
