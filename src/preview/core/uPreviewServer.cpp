/*
 * Serves the Source Root over HTTP to a local browser. Start opens the listening socket, and
 * Accept ties each new socket's readyRead to Read. Read gathers the request head across reads and
 * passes it to Answer once the blank line arrives. Answer checks the request line, the single Host
 * header against Origin(), and the token prefix (or a Referer from a tokened page); ResolveTarget
 * then maps the path to a canonical regular file under the root. Pages are rendered through the
 * tags and passed to ServePage, scripts get their tags substituted and style sheets get the token.
 * Reply writes one response and closes, while event-stream sockets stay open in FListeners for
 * Changed.
 */
#include "preview/core/uPreviewServer.h"

#include "preview/core/uPreviewRender.h"
#include "project/core/uFileKinds.h"
#include "publish/core/uTags.h"
#include "storage/uFileIO.h"

#include <QDir>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QRandomGenerator>
#include <QStringDecoder>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUrl>
#include <cctype>

namespace {

// A head still without its blank line past this size, or ending past it, is answered with 431;
// kMaxFileBytes is the read limit handed to ReadFileBytes.
constexpr qsizetype kMaxRequestHead = 16 * 1024;
constexpr size_t kMaxFileBytes = 64 * 1024 * 1024;
constexpr char kEventsName[] = "__events";
constexpr char kSourceMapQuery[] = "qv-source-map";
constexpr char kHeadEnd[] = "\r\n\r\n";

// Every status not listed, 500 among them, falls to "Internal Server Error", so Reply's status
// line still reads right for 500.
QByteArray StatusText(int status) {
    switch (status) {
    case 200:
        return "OK";
    case 400:
        return "Bad Request";
    case 403:
        return "Forbidden";
    case 404:
        return "Not Found";
    case 405:
        return "Method Not Allowed";
    case 421:
        return "Misdirected Request";
    case 431:
        return "Request Header Fields Too Large";
    default:
        return "Internal Server Error";
    }
}

// Six 32-bit words from the system generator give 24 bytes, and hex turns them into 48 ASCII
// digits, so Latin-1 holds them without loss.
QString NewToken() {
    quint32 words[6];
    QRandomGenerator::system()->fillRange(words);
    return QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(words), sizeof words).toHex());
}

// Letters, digits and '-' only, so walking back from "data-src=" takes the whole "data-src" as the
// name, which is not "src".
bool IsAttributeNameChar(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '-';
}

// Only text is lowered, so word must already be lowercase; every caller here passes a lowercase
// literal.
bool EqualsNoCase(std::string_view text, std::string_view word) {
    if (text.size() != word.size())
        return false;
    for (size_t i = 0; i < word.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(text[i])) != word[i])
            return false;
    return true;
}

/// Gives the addresses written from the site's root ("/css/site.css", not "//host/...") in
/// href, src, action and poster attributes and in CSS url() the token in front.
std::string RootRelativeWithToken(const std::string& text, const std::string& token) {
    std::string out;
    out.reserve(text.size() + 64);
    size_t copied = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        // Skips a slash that starts "//" and one at offset 0, which has nothing before it to test;
        // the second slash of "//host" also fails, since '/' precedes it.
        if (text[i] != '/' || (i + 1 < text.size() && text[i + 1] == '/') || i == 0)
            continue;
        // Steps back over an opening quote and then blanks to reach what stands before the value.
        size_t j = i;
        if (text[j - 1] == '"' || text[j - 1] == '\'')
            --j;
        while (j > 0 && (text[j - 1] == ' ' || text[j - 1] == '\t'))
            --j;
        bool rooted = false;
        // For `url("/a.png")`, j lands on the quote, text[j-1] is '(' and the three characters
        // before it must read "url" in any case.
        if (j > 0 && text[j - 1] == '(') {
            rooted = j >= 4 && EqualsNoCase(std::string_view(text).substr(j - 4, 3), "url");
        } else if (j > 0 && text[j - 1] == '=') {
            // Walks back from '=' over blanks to the name, which must follow whitespace, so ` href
            // = "/a"` matches but `xhref="/a"` does not.
            size_t end = j - 1;
            while (end > 0 && (text[end - 1] == ' ' || text[end - 1] == '\t'))
                --end;
            size_t begin = end;
            while (begin > 0 && IsAttributeNameChar(text[begin - 1]))
                --begin;
            const std::string_view name = std::string_view(text).substr(begin, end - begin);
            rooted = begin > 0 && std::isspace(static_cast<unsigned char>(text[begin - 1])) != 0 &&
                     (EqualsNoCase(name, "href") || EqualsNoCase(name, "src") ||
                      EqualsNoCase(name, "action") || EqualsNoCase(name, "poster"));
        }
        if (!rooted)
            continue;
        // Copies up to and including the slash, then the token and a slash: "/css/site.css"
        // becomes "/<token>/css/site.css".
        out.append(text, copied, i + 1 - copied);
        out += token + '/';
        copied = i + 1;
    }
    // Appends the rest; with no rooted address the output equals the input.
    out.append(text, copied, std::string::npos);
    return out;
}

// Decodes the whole buffer only to learn whether any sequence was invalid; the decoded text is
// thrown away.
bool IsValidUtf8(const std::string& bytes) {
    QStringDecoder decoder(QStringDecoder::Utf8);
    (void)decoder.decode(QByteArrayView(bytes.data(), qsizetype(bytes.size())));
    return !decoder.hasError();
}

// Looks only at the first 2048 bytes, ignoring case, and any occurrence of "charset" counts, not
// only one inside a meta tag.
bool NamesCharset(const std::string& html) {
    const std::string head = html.substr(0, 2048);
    std::string lower(head.size(), ' ');
    for (size_t i = 0; i < head.size(); ++i)
        lower[i] = char(std::tolower(static_cast<unsigned char>(head[i])));
    return lower.find("charset") != std::string::npos;
}

} // namespace

// The token is made once per server; SetSite leaves it alone, so addresses handed out stay valid
// while the server lives.
TPreviewServer::TPreviewServer(TPreviewSite site, QObject* parent)
    : QObject(parent), FSite(std::move(site)), FToken(NewToken()) {}

TPreviewServer::~TPreviewServer() {
    Stop();
}

bool TPreviewServer::Start(const QHostAddress& address) {
    // Stopping first lets a second Start drop the old server and its listeners; port 0 leaves the
    // choice to the system, and Port() reports it.
    Stop();
    FServer = std::make_unique<QTcpServer>();
    if (!FServer->listen(address, 0)) {
        FServer.reset();
        return false;
    }
    // boundary: Accept only connects sockets and catches what the answers throw
    connect(FServer.get(), &QTcpServer::newConnection, this, &TPreviewServer::Accept);
    return true;
}

void TPreviewServer::Stop() {
    // Event-stream sockets are never closed by Reply, so they are aborted here before the server
    // goes.
    for (const QPointer<QTcpSocket>& socket : FListeners)
        if (socket)
            socket->abort();
    FListeners.clear();
    if (FServer)
        FServer->close();
    FServer.reset();
}

bool TPreviewServer::IsListening() const {
    return FServer && FServer->isListening();
}

quint16 TPreviewServer::Port() const {
    return FServer ? FServer->serverPort() : 0;
}

QString TPreviewServer::Origin() const {
    if (!FServer)
        return {};
    const QHostAddress address = FServer->serverAddress();
    const QString host = address.protocol() == QAbstractSocket::IPv6Protocol
                             ? QLatin1Char('[') + address.toString() + QLatin1Char(']')
                             : address.toString();
    return QStringLiteral("http://") + host + QLatin1Char(':') + QString::number(Port());
}

QString TPreviewServer::CanonicalRoot() const {
    return QFileInfo(FSite.SourceRoot).canonicalFilePath();
}

QString TPreviewServer::UrlOf(const QString& path) const {
    // The canonical root is tried first and the cleaned absolute root second, so a path given
    // through either form maps; "a b/c.html" becomes ".../<token>/a%20b/c.html".
    const QString root = CanonicalRoot();
    const QString file = QFileInfo(path).absoluteFilePath();
    const QString cleanRoot = QDir::cleanPath(QFileInfo(FSite.SourceRoot).absoluteFilePath());
    QString relative;
    if (!root.isEmpty() && file.startsWith(root + QLatin1Char('/')))
        relative = file.mid(root.size() + 1);
    else if (file.startsWith(cleanRoot + QLatin1Char('/')))
        relative = file.mid(cleanRoot.size() + 1);
    else
        return {};
    return Origin() + QLatin1Char('/') + FToken + QLatin1Char('/') +
           QString::fromLatin1(QUrl::toPercentEncoding(relative, "/"));
}

QString TPreviewServer::PathOf(const QString& url) const {
    const QUrl address(url);
    const QString prefix = QLatin1Char('/') + FToken + QLatin1Char('/');
    // Scheme, host and port must match exactly; QUrl::path is decoded by default, and the status
    // ResolveTarget gives is dropped.
    if (address.scheme() + QStringLiteral("://") + address.authority() != Origin())
        return {};
    const QString path = address.path();
    if (!path.startsWith(prefix))
        return {};
    int status = 0;
    return ResolveTarget(path.mid(prefix.size()), status);
}

void TPreviewServer::SetSite(TPreviewSite site) {
    FSite = std::move(site);
}

void TPreviewServer::Changed() {
    // Drops sockets that are gone or disconnected; "data: reload" followed by a blank line is one
    // server-sent event, fired into the onmessage of ServePage's script.
    std::erase_if(FListeners, [](const QPointer<QTcpSocket>& socket) {
        return !socket || socket->state() != QAbstractSocket::ConnectedState;
    });
    for (const QPointer<QTcpSocket>& socket : FListeners)
        socket->write("data: reload\n\n");
}

int TPreviewServer::Listeners() const {
    int count = 0;
    for (const QPointer<QTcpSocket>& socket : FListeners)
        count += socket && socket->state() == QAbstractSocket::ConnectedState ? 1 : 0;
    return count;
}

void TPreviewServer::Accept() {
    // Takes every pending connection; each socket is a child of this object and is deleted later
    // once it disconnects.
    while (QTcpSocket* socket = FServer->nextPendingConnection()) {
        socket->setParent(this);
        // boundary: Read catches what an answer throws
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { Read(socket); });
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    }
}

void TPreviewServer::Read(QTcpSocket* socket) {
    // A request's head is kept in the socket until it is whole; the body of a GET is none.
    QByteArray head = socket->property("head").toByteArray() + socket->readAll();
    if (socket->property("answered").toBool())
        return;
    const qsizetype end = head.indexOf(kHeadEnd);
    // With 10 KiB and no blank line yet the bytes are kept for the next read; at 17 KiB the answer
    // is 431.
    if (end < 0 || end > kMaxRequestHead) {
        if (end > kMaxRequestHead || head.size() > kMaxRequestHead) {
            socket->setProperty("answered", true);
            Reply(socket, 431, "text/plain", StatusText(431), false);
        } else {
            socket->setProperty("head", head);
        }
        return;
    }
    socket->setProperty("answered", true);
    // The stored head is cleared, and head.left(end) drops the blank line itself.
    socket->setProperty("head", QVariant());
    // A std::exception escaping Answer becomes a 500 whose body is its message.
    try {
        Answer(socket, head.left(end));
    } catch (const std::exception& error) {
        Reply(socket, 500, "text/plain", QByteArray(error.what()), false);
    }
}

void TPreviewServer::Answer(QTcpSocket* socket, const QByteArray& head) {
    // Lines split on '\n'; trimming removes the '\r' of each.
    const QList<QByteArray> lines = head.split('\n');
    const QList<QByteArray> request = lines.value(0).trimmed().split(' ');
    // Exactly three parts are required, as in "GET /<token>/a.html HTTP/1.1".
    if (request.size() != 3 || !request[2].startsWith("HTTP/1.")) {
        Reply(socket, 400, "text/plain", StatusText(400), false);
        return;
    }
    const QByteArray& method = request[0];
    const QString target = QString::fromLatin1(request[1]);
    const bool headOnly = method == "HEAD";
    // Emits Served before replying in plain text; for HEAD only the head is written.
    const auto refuse = [&](int status) {
        emit Served(target, status);
        Reply(socket, status, "text/plain", StatusText(status), headOnly);
    };
    if (method != "GET" && !headOnly)
        return refuse(405);

    QByteArray host;
    QByteArray referer;
    int hosts = 0;
    // Counts every Host header, so a duplicate makes hosts 2 and is refused with 421; with several
    // Referer lines the last one wins.
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray line = lines[i].trimmed();
        const qsizetype colon = line.indexOf(':');
        if (colon <= 0)
            continue;
        const QByteArray name = line.left(colon).trimmed().toLower();
        if (name == "host") {
            host = line.mid(colon + 1).trimmed();
            ++hosts;
        } else if (name == "referer") {
            referer = line.mid(colon + 1).trimmed();
        }
    }
    // Another host name that leads here (a name of the attacker's that resolves to this
    // address) is refused: only the server's own address is answered.
    const QString authority = Origin().mid(int(sizeof "http://") - 1);
    if (hosts != 1 || QString::fromLatin1(host).compare(authority, Qt::CaseInsensitive) != 0)
        return refuse(421);

    QString path = target;
    QString query;
    // The query is split off first, so "?qv-source-map" never takes part in the path checks.
    if (const qsizetype mark = path.indexOf(QLatin1Char('?')); mark >= 0) {
        query = path.mid(mark + 1);
        path.truncate(mark);
    }
    const QString prefix = QLatin1Char('/') + FToken + QLatin1Char('/');
    QString relative;
    // Without the token prefix the Referer must be a tokened page of this origin: "/css/site.css"
    // asked from "/<token>/index.html" becomes "css/site.css"; with no Referer the answer is 403.
    if (path.startsWith(prefix)) {
        relative = path.mid(prefix.size());
    } else {
        // An address written from the site's root, asked for by a page of this server.
        const QUrl from(QString::fromLatin1(referer));
        if (referer.isEmpty() || from.scheme() + QStringLiteral("://") + from.authority() != Origin() ||
            !from.path().startsWith(prefix) || !path.startsWith(QLatin1Char('/')))
            return refuse(403);
        relative = path.mid(1);
    }
    // Compared before percent-decoding; the stream is neither replied to nor closed, and the
    // socket stays in FListeners for Changed.
    if (relative == QLatin1String(kEventsName)) {
        emit Served(target, 200);
        socket->write("HTTP/1.1 200 OK\r\nContent-Type: text/event-stream\r\nCache-Control: no-store\r\n"
                      "Connection: keep-alive\r\n\r\n: listening\n\n");
        FListeners.emplace_back(socket);
        return;
    }
    // The target was read as Latin-1, so toLatin1 restores the request's bytes, which are
    // percent-decoded and then read as UTF-8.
    const QByteArray encoded = relative.toLatin1();
    const QString decoded = QString::fromUtf8(QByteArray::fromPercentEncoding(encoded));
    int status = 200;
    const QString file = ResolveTarget(decoded, status);
    if (file.isEmpty())
        return refuse(status);

    std::string body;
    QByteArray type;
    try {
        // The kind comes from the file's name; OpenText is asked by the canonical path
        // ResolveTarget returned.
        const TFileKindInfo& kind = FileKindOf(file.toStdString());
        const bool page = kind.Kind == EFileKind::Html;
        std::optional<std::string> open = FSite.OpenText ? FSite.OpenText(file) : std::nullopt;
        std::string bytes =
            open ? std::move(*open) : ReadFileBytes(file.toStdString(), kMaxFileBytes, ELinks::Refuse);
        // qv-source-map must be a whole &-separated item of the query for the start tags to be
        // annotated.
        if (page) {
            TTagContext tags(FSite.ProjectFile, FSite.ConfigFile);
            const TRenderedPage rendered = RenderPage(tags, bytes);
            const bool annotate = query.split(QLatin1Char('&')).contains(QLatin1String(kSourceMapQuery));
            body = ServePage(annotate ? AnnotateStartTags(rendered).Html : rendered.Html, true);
            // An open document's text is UTF-8 whatever its file holds; a file names its own
            // charset or is taken as the editor takes it: UTF-8, else Latin-1.
            if (open || (!NamesCharset(bytes) && IsValidUtf8(bytes)))
                type = "text/html; charset=utf-8";
            else
                type = NamesCharset(bytes) ? "text/html" : "text/html; charset=iso-8859-1";
        } else {
            // Scripts get their tags replaced in place, style sheets get the token, and text/css
            // is forced because the reply carries nosniff.
            if (kind.Kind == EFileKind::Script) {
                TTagContext tags(FSite.ProjectFile, FSite.ConfigFile);
                tags.SubstituteTagsInText(bytes);
            }
            body = kind.Kind == EFileKind::StyleSheet ? RootRelativeWithToken(bytes, FToken.toStdString())
                                                      : std::move(bytes);
            type = QMimeDatabase().mimeTypeForFile(file, QMimeDatabase::MatchExtension).name().toLatin1();
            if (kind.Kind == EFileKind::StyleSheet)
                type = "text/css";
        }
    } catch (const EFileError&) {
        return refuse(404);
    } catch (const ETagExpansionError&) {
        return refuse(500);
    }
    emit Served(target, 200);
    Reply(socket, 200, type, QByteArray::fromStdString(body), headOnly);
}

QString TPreviewServer::ResolveTarget(const QString& decodedPath, int& status) const {
    // status is set before each return so the caller learns why: a backslash or a NUL gives 400
    // and any ".." segment gives 403.
    status = 400;
    if (decodedPath.contains(QLatin1Char('\\')) || decodedPath.contains(QChar(0)))
        return {};
    QStringList parts;
    for (const QString& part : decodedPath.split(QLatin1Char('/'))) {
        if (part == QLatin1String("..")) {
            status = 403;
            return {};
        }
        // Empty and "." segments are dropped, so "a//./b.html" becomes "a/b.html".
        if (!part.isEmpty() && part != QLatin1String("."))
            parts << part;
    }
    // "" becomes "index.html" and "docs/" becomes "docs/index.html".
    if (decodedPath.isEmpty() || decodedPath.endsWith(QLatin1Char('/')))
        parts << QStringLiteral("index.html");
    const QString root = CanonicalRoot();
    status = 404;
    if (root.isEmpty())
        return {};
    const QFileInfo info(root + QLatin1Char('/') + parts.join(QLatin1Char('/')));
    const QString canonical = info.canonicalFilePath();
    // The canonical path is empty for a file that does not exist, which gives 404.
    if (canonical.isEmpty())
        return {};
    status = 403;
    // Requiring the root plus '/' also keeps out a sibling such as "/site2" when the root is
    // "/site".
    if (!canonical.startsWith(root + QLatin1Char('/')))
        return {}; // a link that leads out of the Source Root
    // A folder reached here is answered with 403, the status still set.
    if (!QFileInfo(canonical).isFile())
        return {};
    status = 200;
    return canonical;
}

std::string TPreviewServer::ServePage(const std::string& html, bool withReload) const {
    // The token is added before the script goes in, so the script's own "/<token>/__events" is not
    // given the token a second time.
    std::string page = RootRelativeWithToken(html, FToken.toStdString());
    if (!withReload)
        return page;
    // The embedded view follows the text itself and sets __qvEmbedded; any other browser reloads.
    const std::string script = "<script>(function(){if(window.__qvEmbedded||!window.EventSource)return;"
                               "new EventSource(\"/" +
                               FToken.toStdString() + "/" + kEventsName +
                               "\").onmessage=function(){location.reload();};})();</script>";
    // The lowercase copy has the same length, so the offset of the last "</body" is valid in page;
    // without one the script goes at the end.
    std::string lower(page.size(), ' ');
    for (size_t i = 0; i < page.size(); ++i)
        lower[i] = char(std::tolower(static_cast<unsigned char>(page[i])));
    const size_t body = lower.rfind("</body");
    page.insert(body == std::string::npos ? page.size() : body, script);
    return page;
}

TPreviewServer::TLivePage TPreviewServer::LivePage(const std::string& text) const {
    // No reload script here, and every start tag carries its source offset.
    TTagContext tags(FSite.ProjectFile, FSite.ConfigFile);
    TAnnotatedPage annotated = AnnotateStartTags(RenderPage(tags, text));
    return {ServePage(annotated.Html, false), std::move(annotated.TagSources)};
}

void TPreviewServer::Reply(QTcpSocket* socket, int status, const QByteArray& type, const QByteArray& body,
                           bool headOnly) {
    // Content-Length is the body's size even for HEAD; Connection: close matches the
    // disconnectFromHost that follows the writes.
    QByteArray head = "HTTP/1.1 " + QByteArray::number(status) + ' ' + StatusText(status) + "\r\n";
    head += "Content-Type: " + type + "\r\n";
    head += "Content-Length: " + QByteArray::number(body.size()) + "\r\n";
    head += "Cache-Control: no-store\r\nX-Content-Type-Options: nosniff\r\nReferrer-Policy: same-origin\r\n";
    head += "Connection: close\r\n\r\n";
    socket->write(head);
    if (!headOnly)
        socket->write(body);
    socket->disconnectFromHost();
}
