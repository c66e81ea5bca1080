#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QObject>
#include <QPointer>
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QTcpServer;
class QTcpSocket;

/// What the preview server serves: the Source Root, the tags, and the unsaved texts of the open
/// documents, which take the place of their files.
struct TPreviewSite {
    QString SourceRoot;      // the folder served
    std::string ProjectFile; // "" when no project is open: placeholders stay as written
    std::string ConfigFile;  // the user's global tags
    /// The unsaved text of an open document by its canonical path; nothing when none is open.
    std::function<std::optional<std::string>(const QString& canonicalPath)> OpenText;
};

/// A local web server that shows the Source Root as it would be published: pages and scripts
/// with their placeholders replaced, every other file as it is. It listens on one address only
/// (the loopback address unless told otherwise), on a port of the system's choice, and answers
/// only requests that carry its random token in the address (or, for an address written from the
/// site's root, in the address of the page that asks) and name its own address in their Host
/// header. It serves only regular files inside the Source Root: no "..", no link that leads
/// out. Pages it serves reload in the browser when Changed() is called (server-sent events).
class TPreviewServer : public QObject {
    Q_OBJECT
public:
    explicit TPreviewServer(TPreviewSite site, QObject* parent = nullptr);
    ~TPreviewServer() override;

    /// Starts listening on address (the loopback address by default); false when it cannot.
    bool Start(const QHostAddress& address = QHostAddress(QHostAddress::LocalHost));
    void Stop();
    [[nodiscard]] bool IsListening() const;
    [[nodiscard]] quint16 Port() const;
    [[nodiscard]] const QString& Token() const { return FToken; }
    /// "http://address:port" as the Host header must name it.
    [[nodiscard]] QString Origin() const;
    /// The address of a file under the Source Root; empty for a path outside it.
    [[nodiscard]] QString UrlOf(const QString& path) const;
    /// The Source Root's file an address of this server names; empty for any other address.
    [[nodiscard]] QString PathOf(const QString& url) const;

    [[nodiscard]] const TPreviewSite& Site() const { return FSite; }
    void SetSite(TPreviewSite site);

    /// Tells every browser that listens to reload the page.
    void Changed();
    /// How many browsers listen for changes.
    [[nodiscard]] int Listeners() const;

    /// A page as served: placeholders replaced, root-relative addresses carrying the token, the
    /// reload script added when withReload.
    [[nodiscard]] std::string ServePage(const std::string& html, bool withReload) const;
    /// A page's text (UTF-8) as the embedded view shows it: rendered, each start tag marked with
    /// its source offset, root-relative addresses carrying the token.
    struct TLivePage {
        std::string Html;
        std::vector<std::int64_t> TagSources;
    };
    [[nodiscard]] TLivePage LivePage(const std::string& text) const;

signals:
    /// A request was answered (for tests and the log): its path and status code.
    void Served(const QString& target, int status);

private:
    void Accept();
    void Read(QTcpSocket* socket);
    void Answer(QTcpSocket* socket, const QByteArray& head);
    void Reply(QTcpSocket* socket, int status, const QByteArray& type, const QByteArray& body, bool headOnly);
    [[nodiscard]] QString ResolveTarget(const QString& decodedPath, int& status) const;
    [[nodiscard]] QString CanonicalRoot() const;

    TPreviewSite FSite;
    QString FToken;
    std::unique_ptr<QTcpServer> FServer;
    std::vector<QPointer<QTcpSocket>> FListeners;
};
