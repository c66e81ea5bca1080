#pragma once

#include <QStringList>
#include <QTextBrowser>
#include <string>
#include <vector>

class TEditorHost;
class TTextDocument;

/// The Preview page of the HTML editor (htmPreview): shows a document's text with its tag
/// placeholders replaced three times over, takes the page's images from beside the document
/// and follows clicked links. The rendering goes through a preview file beside the document,
/// which is registered with the host and deleted again; a file of the user's is never
/// overwritten or deleted (another free name beside the document is used instead).
class THTMLPreview : public QTextBrowser {
    Q_OBJECT
public:
    /// Previews the document text: a snapshot of it, beside its path ("" while untitled).
    THTMLPreview(TEditorHost& host, const TTextDocument& text, QWidget* parent = nullptr);
    /// Deletes the preview files still waiting for their half-second deletion.
    ~THTMLPreview() override;

    /// The Preview page: writes the rendering of the document (its bytes as a save would write
    /// them) to the preview file, shows that file and deletes it half a second later. False when
    /// nothing could be shown. A file that cannot be written silently keeps the previous page.
    bool ShowPreview();
    /// Browse: writes the same rendering to PreviewFileName() and opens it with the system's
    /// browser; the file stays until DeleteBrowseFile or the host deletes its temp files.
    /// A write error throws EFileError and nothing is opened.
    void actFileBrowseExecute();
    /// Deletes the file of the last Browse while it is still the one this program wrote.
    void DeleteBrowseFile();
    /// The path written by the last Browse; "" until then.
    [[nodiscard]] const QString& PreviewFileName() const { return FPreviewFileName; }

    /// Shows an HTML file in place of the page shown before; an address containing "HTTP:"
    /// goes to the system's browser. A missing or unreadable file gives its message.
    void ShowPreviewFile(const QString& path);
    /// The picture for an image address as written in the page; null when its file is
    /// missing or cannot be read.
    [[nodiscard]] QImage HTMLGetImageX(const QString& address) const;
    /// A clicked link as written in the page: web addresses go to the system's browser,
    /// anything else is shown from the document's folder.
    void htmPreviewHotClick(const QString& href);

    QVariant loadResource(int type, const QUrl& name) override;

signals:
    /// The half-second wait of a page switch ended and its preview file was handled.
    void PreviewFileExpired(const QString& path);

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    /// The document's lines with their tag placeholders replaced.
    [[nodiscard]] std::vector<std::string> RenderedLines() const;
    [[nodiscard]] QString FileName() const;
    [[nodiscard]] std::string ResourcePath(const QUrl& name) const;
    void ExpirePreviewFile(const QString& path);

    TEditorHost& FHost;
    const TTextDocument& FDocument;
    QString FPreviewFileName;
    QStringList FPendingDeletes;
    QString FClickedAnchor;
};
