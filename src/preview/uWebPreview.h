#pragma once

#include "preview/uBrowserView.h"

#include <QWidget>

class QWebEngineView;
class TWebPreviewPage;

/// The view of the engine's module: a QWebEngineView whose page loads the server's addresses
/// only, with a script in every page that reports clicks, keeps the scroll position through
/// reloads, swaps a new rendering in and outlines elements.
class TWebPreview : public QWidget, public IBrowserView {
public:
    TWebPreview(TBrowserViewHooks hooks, QWidget* parent = nullptr);
    ~TWebPreview() override;

    QWidget* Widget() override { return this; }
    void Load(const QUrl& url) override;
    void ShowHtml(const std::string& html, const QUrl& base) override;
    void Update(const std::string& html) override;
    void ReloadStyleSheets() override;
    void Outline(std::int64_t source) override;
    void RunScript(const QString& script, std::function<void(const QVariant&)> done) override;
    [[nodiscard]] bool IsLoading() const override { return FLoading; }

private:
    TBrowserViewHooks FHooks;
    QWebEngineView* FView;
    TWebPreviewPage* FPage;
    bool FLoading = false;
};

/// Makes the browser engine able to start: as root, Chromium needs its sandbox off. Returns, the
/// first time only, the notice the user is given for it. Call before the first view is made.
QString PrepareBrowserEngine();
