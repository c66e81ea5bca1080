#pragma once

#include <QUrl>
#include <QWidget>
#include <cstdint>
#include <vector>

class TDebounce;
class TPreviewServer;
class TTextDocument;
class IBrowserView;

/// The browser-engine preview of a document, shown through the preview server: the document's
/// current text with its placeholders replaced. It follows the text (an update a short pause
/// after the typing, in place, the scroll position kept), the style sheets and scripts of the
/// site edited in other tabs, and the caret; a click on an element tells where its start tag is.
class TLivePreview : public QWidget {
    Q_OBJECT
public:
    /// How long the typing pauses before the preview follows it.
    static constexpr int UpdateDelayMs = 60;

    TLivePreview(TPreviewServer& server, TTextDocument& document, QWidget* parent = nullptr);
    ~TLivePreview() override;

    /// Shows the document's current text afresh (a full load of its page).
    void ShowDocument();
    /// The caret is at source offset position: the element there is outlined.
    void CaretMoved(std::int64_t position);
    /// The page's address on the server; empty for an untitled document or one outside the site.
    [[nodiscard]] QUrl PageUrl() const;
    [[nodiscard]] IBrowserView* View() const { return FView; }
    /// The revision of the text the preview shows or is about to show.
    [[nodiscard]] std::uint64_t ShownRevision() const { return FShownRevision; }

signals:
    /// An element was clicked whose start tag (or placeholder) is at source offset.
    void SourceClicked(std::int64_t source);
    /// The preview shows the text of revision (loaded or updated).
    void Updated(std::uint64_t revision);
    /// Something for the log, said once.
    void Notice(const QString& text);

private:
    void TextChanged();
    void ApplyUpdate();
    void OtherDocumentChanged(TTextDocument* document);
    void ApplyOtherChanges();

    TPreviewServer& FServer;
    TTextDocument& FDocument;
    IBrowserView* FView;
    TDebounce* FTyping;
    TDebounce* FOthers;
    std::vector<std::int64_t> FTagSources;
    std::uint64_t FShownRevision = 0;
    bool FStyleSheetsChanged = false;
    bool FPageChanged = false;
    bool FLoaded = false;
};
