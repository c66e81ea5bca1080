#pragma once

#include <QUrl>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <string>

class QWebEngineView;
class TWebPreviewPage;

/// The browser engine's view of a preview: pages come from the preview server only. A click on
/// an element reports the source offset its start tag carries; Outline marks the element of a
/// source offset and scrolls it into view; Update puts a new rendering of the page in place
/// without reloading it, keeping the scroll position. Links to the web open the system's
/// browser; nothing else outside the server is loaded.
class TWebPreview : public QWidget {
    Q_OBJECT
public:
    /// isLocal tells the addresses of the preview server.
    TWebPreview(std::function<bool(const QUrl&)> isLocal, QWidget* parent = nullptr);
    ~TWebPreview() override;

    /// Loads an address of the server; the scroll position is kept when it is the page shown.
    void Load(const QUrl& url);
    /// Shows html as the page of base (a page without a file), scroll position kept.
    void ShowHtml(const std::string& html, const QUrl& base);
    /// Replaces the shown page's head and body with those of html; scripts are not run again.
    void Update(const std::string& html);
    /// Reloads the page's style sheets (one was edited elsewhere), without reloading the page.
    void ReloadStyleSheets();
    /// Reloads the page, keeping its scroll position.
    void Reload();
    /// Outlines the element whose start tag came from source offset and scrolls it into view;
    /// -1 removes the outline.
    void Outline(std::int64_t source);
    /// Runs script in the page; done gets its result (for tests and the bench).
    void RunScript(const QString& script, const std::function<void(const QVariant&)>& done);

    [[nodiscard]] QWebEngineView* View() const { return FView; }
    [[nodiscard]] bool IsLoading() const { return FLoading; }

signals:
    /// An element whose start tag came from source offset was clicked.
    void SourceClicked(std::int64_t source);
    /// A load ended, or an update was applied.
    void Shown();

private:
    QWebEngineView* FView;
    TWebPreviewPage* FPage;
    bool FLoading = false;
};

/// Makes the browser engine able to start: as root, Chromium needs its sandbox off; the program
/// says so once. Call before the first view is made.
void PrepareBrowserEngine();
