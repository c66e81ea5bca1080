/*
 * Renders the HTML editor's Preview page in a QTextBrowser by writing the document's
 * tag-substituted lines to a preview file and then loading that file. Each ShowPreview queues its
 * file in FPendingDeletes and deletes it half a second later, unless the same path was queued
 * again in the meantime. The destructor deletes whatever is still queued. Images and style sheets
 * the page asks for go through loadResource, which resolves them with PreviewImagePath. Link
 * clicks arrive through anchorClicked, with the anchor text captured in mouseReleaseEvent.
 */
#include "editors/uHTMLPreview.h"

#include "editors/core/uPreviewFiles.h"
#include "editors/core/uTextDocument.h"
#include "editors/uEditorHost.h"
#include "platform/uErrorBoundary.h"
#include "platform/uPlatform.h"
#include "project/core/uWorkspace.h"
#include "publish/core/uTags.h"
#include "publish/core/uTextLines.h"
#include "storage/uFileIO.h"
#include "storage/uQtStrings.h"
#include "storage/uSysHelpers.h"

#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QLocale>
#include <QMouseEvent>
#include <QStringDecoder>
#include <QTimer>

namespace {

constexpr int kPreviewFileLifetimeMs = 500;
constexpr int kDefaultPointSize = 12;
// The text browser's time and memory grow faster than the page (a 2 MB page took 9 s and
// 140 MB), so a page beyond this is shown only up to a line end before it.
constexpr qsizetype kPreviewLimitBytes = 256 * 1024;

// Rounds up to whole kilobytes: 1 byte gives 1 KB, and 1025 bytes give 2 KB. The number is
// formatted in the system locale.
QString KiloBytes(qsizetype bytes) {
    return QLocale::system().toString((bytes + 1023) / 1024) + QStringLiteral(" KB");
}

/// The page's first part, with a line saying so, when it is beyond the limit.
QByteArray PreviewPart(const QByteArray& bytes) {
    if (bytes.size() <= kPreviewLimitBytes)
        return bytes;
    // Cuts at the last newline at or before byte 262143, so no line is split. left(end) drops that
    // newline itself.
    qsizetype end = bytes.lastIndexOf('\n', kPreviewLimitBytes - 1);
    // With no newline, or only one at index 0, the cut backs up from the limit over UTF-8
    // continuation bytes (10xxxxxx). For example, if bytes 262144 and 262143 are continuation
    // bytes and 262142 is a lead byte, end becomes 262142 and that whole character is left out.
    if (end <= 0)
        for (end = kPreviewLimitBytes; end > 0 && (uchar(bytes[end]) & 0xC0) == 0x80; --end) {
        }
    const QString notice = QStringLiteral("The preview shows only the first ") + KiloBytes(end) +
                           QStringLiteral(" of this page of ") + KiloBytes(bytes.size()) + QLatin1Char('.');
    // The notice is appended after the cut as HTML of its own, so it shows below the partial page.
    return bytes.left(end) + "\n<hr><p><b>" + notice.toUtf8() + "</b></p>\n";
}

// The page's own charset when it names one, else UTF-8; bytes that are no valid UTF-8
// are taken as Latin-1, as the editor takes them.
QString DecodeHtml(const QByteArray& bytes) {
    // decoderForHtml looks at the bytes for the page's encoding. When it yields no valid decoder,
    // the bytes are read as UTF-8.
    QStringDecoder decoder = QStringDecoder::decoderForHtml(bytes);
    if (!decoder.isValid())
        return QString::fromUtf8(bytes);
    QString text = decoder(bytes);
    // Any decoding error switches the whole page to Latin-1, which maps every byte to a character.
    if (decoder.hasError())
        return QString::fromLatin1(bytes);
    return text;
}

} // namespace

THTMLPreview::THTMLPreview(TEditorHost& host, const TTextDocument& text, QWidget* parent)
    : QTextBrowser(parent), FHost(host), FDocument(text) {
    setObjectName(QStringLiteral("htmPreview"));
    // The browser follows no links itself; anchorClicked leaves each one to htmPreviewHotClick.
    setOpenLinks(false);
    setOpenExternalLinks(false);
    QFont font = this->font();
    font.setPointSize(kDefaultPointSize);
    setFont(font);
    // Code-like elements get a monospaced font unless the page's own styles say otherwise.
    document()->setDefaultStyleSheet(
        QStringLiteral("pre, code, tt, kbd, samp { font-family: \"Courier New\", monospace; }"));
    // The anchor as written in the page; the signal's address is normalised (scheme lower-cased).
    connect(this, &QTextBrowser::anchorClicked, this, Guarded([this](const QUrl& link) {
                // FClickedAnchor is set only during a mouse release. A link activated any other
                // way falls back to the signal's normalised URL.
                htmPreviewHotClick(FClickedAnchor.isEmpty() ? link.toString() : FClickedAnchor);
            }));
}

THTMLPreview::~THTMLPreview() {
    // Still-queued files are deleted now, because their single-shot timers have this widget as
    // context and will not fire after it is gone.
    for (const QString& path : std::as_const(FPendingDeletes))
        DeletePreviewFile(path.toStdString());
}

QString THTMLPreview::FileName() const {
    return FDocument.Path();
}

std::vector<std::string> THTMLPreview::RenderedLines() const {
    // The snapshot's file bytes are split into lines, then placeholders are replaced using the
    // session settings and the profile's config file.
    std::vector<std::string> lines = SplitLines(FDocument.Snapshot().FileBytes());
    TTagContext(FHost.Session().Settings(), FHost.Profile().ConfigFile).SubstituteTags(lines);
    return lines;
}

bool THTMLPreview::ShowPreview() {
    std::string path;
    // Choosing or writing the file can throw EFileError. Returning true then keeps the old
    // rendering without reporting a failure.
    try {
        path = ChoosePreviewFile(FileName().toStdString());
        WritePreviewFile(path, RenderedLines());
    } catch (const EFileError&) {
        return true; // the Preview page keeps its previous rendering
    }
    // The file is registered with the host before being shown, so it is also among the host's temp
    // files.
    FHost.RegisterTempFile(path);
    const QString preview = Q(path);
    // False only when the written file is not there to show.
    const bool shown = QFileInfo(preview).isFile();
    if (shown)
        ShowPreviewFile(preview);
    viewport()->update();
    // The same path can be queued more than once when previews come within 500 ms of each other.
    FPendingDeletes << preview;
    QTimer::singleShot(kPreviewFileLifetimeMs, this, [this, preview] { ExpirePreviewFile(preview); });
    return shown;
}

void THTMLPreview::ExpirePreviewFile(const QString& path) {
    // Only one queued copy is removed. For example, if two previews 200 ms apart share a path, the
    // first expiry leaves one entry and keeps the file, and the second expiry deletes it.
    FPendingDeletes.removeOne(path);
    if (!FPendingDeletes.contains(path))
        DeletePreviewFile(path.toStdString());
    // Emitted whether or not the file was deleted.
    emit PreviewFileExpired(path);
}

void THTMLPreview::actFileBrowseExecute() {
    // Unlike ShowPreview, this lets EFileError from choosing or writing reach the caller.
    // FPreviewFileName is set before the write, so it names the path even when the write throws.
    const std::string path = ChoosePreviewFile(FileName().toStdString());
    FPreviewFileName = Q(path);
    WritePreviewFile(path, RenderedLines());
    FHost.RegisterTempFile(path);
    Platform().OpenUrl(QUrl::fromLocalFile(FPreviewFileName));
}

void THTMLPreview::DeleteBrowseFile() {
    // Skipped while a ShowPreview timer still holds the same path, since that timer deletes it.
    if (!FPreviewFileName.isEmpty() && !FPendingDeletes.contains(FPreviewFileName))
        DeletePreviewFile(FPreviewFileName.toStdString());
}

void THTMLPreview::ShowPreviewFile(const QString& path) {
    // The test is case-insensitive and matches anywhere in the path.
    if (path.toUpper().contains(QStringLiteral("HTTP:"))) {
        Platform().OpenUrl(QUrl(path));
        return;
    }
    const QFileInfo info(path);
    if (!info.isFile()) {
        Platform().ShowMessage("Missing " + path + "\n\r" + "For Loading into HTML Viewer");
        return;
    }
    QFile file(path);
    QByteArray bytes;
    if (file.open(QIODevice::ReadOnly))
        bytes = file.readAll();
    // Failure covers both a file that did not open and an error raised while reading it.
    if (!file.isOpen() || file.error() != QFileDevice::NoError) {
        Platform().ShowMessage("Unable to open HTMLFile\n\r" + info.fileName());
        return;
    }
    // Large pages are cut before decoding, so the text browser never parses more than the limit
    // plus the notice.
    setHtml(DecodeHtml(PreviewPart(bytes)));
}

std::string THTMLPreview::ResourcePath(const QUrl& name) const {
    return PreviewImagePath(name.toString().toStdString(), FileName().toStdString(),
                            FHost.Session().Settings());
}

QImage THTMLPreview::HTMLGetImageX(const QString& address) const {
    const QString path = Q(ResourcePath(QUrl(address)));
    // An empty resolved path, or one that is not a regular file, gives a null image. loadResource
    // turns that into an empty QVariant.
    if (path.isEmpty() || !QFileInfo(path).isFile())
        return {};
    QImageReader reader(path);
    return reader.read(); // null when the picture cannot be loaded
}

QVariant THTMLPreview::loadResource(int type, const QUrl& name) {
    // Only images and style sheets are served; other types and failed lookups return an empty
    // QVariant.
    if (type == QTextDocument::ImageResource) {
        const QImage image = HTMLGetImageX(name.toString());
        return image.isNull() ? QVariant() : QVariant(image);
    }
    if (type == QTextDocument::StyleSheetResource) {
        const QString path = Q(ResourcePath(name));
        QFile file(path);
        // Style sheets are decoded with DecodeHtml, so text that is not valid UTF-8 falls back to
        // Latin-1.
        if (!path.isEmpty() && QFileInfo(path).isFile() && file.open(QIODevice::ReadOnly))
            return DecodeHtml(file.readAll());
    }
    return {};
}

void THTMLPreview::htmPreviewHotClick(const QString& href) {
    // The part GetDrivePart returns is compared in upper case; only HTTP: and HTTPS: go to the
    // system's browser.
    const QString scheme = Q(GetDrivePart(href.toStdString())).toUpper();
    if (scheme == QStringLiteral("HTTP:") || scheme == QStringLiteral("HTTPS:")) {
        Platform().OpenUrl(QUrl(href.trimmed())); // blanks around the scheme make no address
        return;
    }
    const QString fileName = FileName();
    // Other links are shown from the document's folder joined with the href. For an untitled
    // document the folder is empty and the href is used as it is.
    const QString folder = fileName.isEmpty() ? QString() : Q(DocumentFolder(fileName.toStdString()));
    ShowPreviewFile(folder + href);
}

void THTMLPreview::mouseReleaseEvent(QMouseEvent* event) {
    // The anchor under the release point is kept only while the base handler runs, which is when
    // anchorClicked fires. It is cleared afterwards so a later signal cannot reuse it.
    FClickedAnchor = anchorAt(event->position().toPoint());
    QTextBrowser::mouseReleaseEvent(event);
    FClickedAnchor.clear();
}
