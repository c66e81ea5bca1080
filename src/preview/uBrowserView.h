#pragma once

#include <QUrl>
#include <QVariant>
#include <cstdint>
#include <functional>
#include <string>

class QWidget;

/// What a browser view tells its owner. Each hook is called on the window's thread; the owner
/// makes them safe (Guarded).
struct TBrowserViewHooks {
    /// True for the addresses the view may load (the preview server's).
    std::function<bool(const QUrl&)> IsLocal;
    /// A web link was followed: the system's browser opens it.
    std::function<void(const QUrl&)> OpenExternal;
    /// An element whose start tag came from this source offset was clicked.
    std::function<void(std::int64_t)> SourceClicked;
    /// A load ended, or an update was applied.
    std::function<void()> Shown;
    /// Something the user is told once in the log (the engine runs without its sandbox).
    std::function<void(const QString&)> Notice;
};

/// The browser engine's view of a preview: pages come from the preview server only. The view is
/// a widget owned by its parent; the engine lives in a module of its own, loaded with the first
/// view, so that a run that never previews neither loads nor starts it.
class IBrowserView {
public:
    virtual ~IBrowserView() = default;

    [[nodiscard]] virtual QWidget* Widget() = 0;
    /// Loads an address of the server; the scroll position is kept when it is the page shown.
    virtual void Load(const QUrl& url) = 0;
    /// Shows html as the page of base (a page without a file), scroll position kept.
    virtual void ShowHtml(const std::string& html, const QUrl& base) = 0;
    /// Replaces the shown page's head and body with those of html; scripts are not run again.
    virtual void Update(const std::string& html) = 0;
    /// Reloads the page's style sheets (one was edited elsewhere), without reloading the page.
    virtual void ReloadStyleSheets() = 0;
    /// Outlines the element whose start tag came from source offset and scrolls it into view;
    /// -1 removes the outline.
    virtual void Outline(std::int64_t source) = 0;
    /// Runs script in the page; done gets its result (for tests and the bench).
    virtual void RunScript(const QString& script, std::function<void(const QVariant&)> done) = 0;
    [[nodiscard]] virtual bool IsLoading() const = 0;
};

/// A new view in parent, the engine's module loaded on the first call. Throws std::runtime_error
/// when the module cannot be loaded.
[[nodiscard]] IBrowserView* MakeBrowserView(TBrowserViewHooks hooks, QWidget* parent);

/// The module's entry: the name MakeBrowserView resolves.
using TMakeBrowserView = IBrowserView* (*)(TBrowserViewHooks* hooks, QWidget* parent);
inline constexpr char MakeBrowserViewSymbol[] = "QuorvelMakeBrowserView";
