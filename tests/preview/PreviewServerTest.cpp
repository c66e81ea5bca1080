/*
 * Drives the local preview server over raw loopback sockets. It serves files under the Source Root
 * with the project's tags substituted and rewrites root addresses to carry a per-server token.
 * Pages get a script that listens for events, and listeners are pushed a reload on change. The
 * fixture writes the site, starts the server in its constructor and supplies unsaved texts through
 * OpenTexts. Send reads until the server closes the connection, so each request relies on the
 * server closing after one answer.
 */
#include "preview/core/uPreviewServer.h"
#include "support/TestFiles.h"

#include <QFile>
#include <QTcpSocket>
#include <QTest>
#include <gtest/gtest.h>

namespace {

QString Q(const std::string& text) {
    return QString::fromStdString(text);
}

/// What a raw request got back: the status line's code, the head and the body.
struct TAnswer {
    int Status = 0;
    std::string Head;
    std::string Body;
};

/// A site with a page, a style sheet, a script and a file beside it outside the Source Root; a
/// project with the tag NAV; a server on the loopback address.
class PreviewServerTest : public ::testing::Test {
protected:
    TTestDir Dir;
    std::string Root = Dir.Path("site");
    std::string Page =
        Dir.Write("site/index.html", "<html><body><p>#NAV#</p><img src=\"/img/a.png\"></body></html>");
    std::string Sheet = Dir.Write("site/css/site.css", "body { background: url(/img/a.png); }");
    std::string Script = Dir.Write("site/js/app.js", "var nav = '#NAV#';");
    std::string Secret = Dir.Write("secret.txt", "outside");
    std::string Project = Dir.Write("site.Quorvel", "[Header]\nName=Demo\n[BrioTags]\nCount=1\n1=NAV\n"
                                                    "[NAV_Define]\nCount=1\n1=Home\n");
    std::map<QString, std::string> OpenTexts;
    // The lookup gives an open document's unsaved text, keyed by file path, or nullopt to read the
    // file from disk. It reads OpenTexts when a request comes in, so a test can change it after
    // the server has started.
    TPreviewServer Server{TPreviewSite{Q(Root), Project, Dir.Path("none.cfg"), [this](const QString& path) {
                                           const auto it = OpenTexts.find(path);
                                           return it == OpenTexts.end()
                                                      ? std::nullopt
                                                      : std::optional<std::string>(it->second);
                                       }}};

    PreviewServerTest() { EXPECT_TRUE(Server.Start()); }

    [[nodiscard]] QByteArray Authority() const { return Server.Origin().mid(7).toLatin1(); }

    /// Sends a request as written and reads the answer until the server closes.
    TAnswer Send(const QByteArray& request) {
        QTcpSocket socket;
        socket.connectToHost(QHostAddress::LocalHost, Server.Port());
        EXPECT_TRUE(socket.waitForConnected(5000));
        socket.write(request);
        QByteArray bytes;
        // Collects bytes as they arrive until the server closes; the readAll after the wait
        // catches what came in with the close.
        EXPECT_TRUE(QTest::qWaitFor(
            [&] {
                bytes += socket.readAll();
                return socket.state() == QAbstractSocket::UnconnectedState;
            },
            5000));
        bytes += socket.readAll();
        TAnswer answer;
        // The head ends at the first blank line.
        const qsizetype end = bytes.indexOf("\r\n\r\n");
        answer.Head = bytes.left(end).toStdString();
        answer.Body = bytes.mid(end + 4).toStdString();
        // Bytes 9 to 11 of a line such as "HTTP/1.1 200 OK" are the status code.
        answer.Status = bytes.mid(9, 3).toInt();
        return answer;
    }

    TAnswer Get(const QByteArray& target, const QByteArray& extraHeaders = {}) {
        // Each extra header must end in CR LF of its own; the last CR LF here ends the head.
        return Send("GET " + target + " HTTP/1.1\r\nHost: " + Authority() + "\r\n" + extraHeaders + "\r\n");
    }

    [[nodiscard]] QByteArray Token() const { return Server.Token().toLatin1(); }
};

TEST_F(PreviewServerTest, PagesAreServedAsPublishedWithTheTokenInTheirRootAddresses) {
    EXPECT_EQ(Server.Token().size(), 48);
    EXPECT_EQ(Server.UrlOf(Q(Page)), Server.Origin() + "/" + Server.Token() + "/index.html");
    EXPECT_EQ(Server.PathOf(Server.UrlOf(Q(Page))), QFile(Q(Page)).fileName());
    // A file outside the Source Root has no URL.
    EXPECT_EQ(Server.UrlOf(Q(Secret)), QString());

    const TAnswer page = Get("/" + Token() + "/index.html");
    EXPECT_EQ(page.Status, 200);
    EXPECT_NE(page.Head.find("Content-Type: text/html; charset=utf-8"), std::string::npos);
    // NAV's text followed by CR LF, and the image's root address now begins with the token.
    EXPECT_NE(page.Body.find("<p>Home\r\n</p><img src=\"/" + Token().toStdString() + "/img/a.png\">"),
              std::string::npos);
    EXPECT_NE(page.Body.find("EventSource"), std::string::npos);
    // A folder's address serves its index page.
    EXPECT_EQ(Get("/" + Token() + "/").Body, page.Body); // a folder's index page

    const TAnswer sheet = Get("/" + Token() + "/css/site.css");
    EXPECT_EQ(sheet.Body, "body { background: url(/" + Token().toStdString() + "/img/a.png); }");
    // The script's tags are substituted as in pages and it comes back ending in CR LF. The style
    // sheet keeps its text, and only its root address gains the token.
    EXPECT_EQ(Get("/" + Token() + "/js/app.js").Body, "var nav = 'Home\r\n';\r\n");

    // An open document's unsaved text takes the place of its file.
    OpenTexts[QFile(Q(Page)).fileName()] = "<p>unsaved #NAV#</p>";
    // The query string is ignored. Only the first 21 bytes are compared because the page also gets
    // the event script.
    EXPECT_EQ(Get("/" + Token() + "/index.html?x=1").Body.substr(0, 21), "<p>unsaved Home\r\n</p>");
}

TEST_F(PreviewServerTest, RefusesWhatItMustNotServe) {
    // Links inside the root that point out of it, one to a file and one to the folder above the
    // root.
    ASSERT_TRUE(QFile::link(Q(Secret), Q(Root + "/link.txt")));
    ASSERT_TRUE(QFile::link(Q(Dir.Path()), Q(Root + "/up")));
    const QByteArray token = Token();
    const QByteArray host = "Host: " + Authority() + "\r\n";
    const QByteArray fromPage = "Referer: " + Server.Origin().toLatin1() + "/" + token + "/index.html\r\n";
    struct TCase {
        const char* Why;
        QByteArray Request;
        int Status;
    };
    // Any ".." segment is refused, even one that resolves inside the root, and percent-encoded
    // dots count as well. A request without the token is refused unless its Referer is one of this
    // server's own token pages. A wrong, absent or repeated Host gets 421.
    const TCase cases[] = {
        {"dot-dot", "GET /" + token + "/../secret.txt HTTP/1.1\r\n" + host + "\r\n", 403},
        {"dot-dot that stays inside", "GET /" + token + "/css/../index.html HTTP/1.1\r\n" + host + "\r\n",
         403},
        {"encoded dot-dot", "GET /" + token + "/css/%2e%2e/%2E%2E/secret.txt HTTP/1.1\r\n" + host + "\r\n",
         403},
        {"link out", "GET /" + token + "/link.txt HTTP/1.1\r\n" + host + "\r\n", 403},
        {"folder link out", "GET /" + token + "/up/secret.txt HTTP/1.1\r\n" + host + "\r\n", 403},
        {"wrong token", "GET /0123456789abcdef/index.html HTTP/1.1\r\n" + host + "\r\n", 403},
        {"no token", "GET /index.html HTTP/1.1\r\n" + host + "\r\n", 403},
        {"a strange page's referer",
         "GET /index.html HTTP/1.1\r\n" + host + "Referer: http://evil.example/" + token + "/\r\n\r\n", 403},
        {"wrong host",
         "GET /" + token + "/index.html HTTP/1.1\r\nHost: evil.example:" + QByteArray::number(Server.Port()) +
             "\r\n\r\n",
         421},
        {"no host", "GET /" + token + "/index.html HTTP/1.1\r\n\r\n", 421},
        {"two hosts", "GET /" + token + "/index.html HTTP/1.1\r\n" + host + "Host: evil.example\r\n\r\n",
         421},
        {"backslash", "GET /" + token + "/css\\..\\..\\secret.txt HTTP/1.1\r\n" + host + "\r\n", 400},
        {"missing", "GET /" + token + "/nothing.html HTTP/1.1\r\n" + host + "\r\n", 404},
        {"a folder", "GET /" + token + "/css HTTP/1.1\r\n" + host + "\r\n", 403},
        {"post", "POST /" + token + "/index.html HTTP/1.1\r\n" + host + "\r\n", 405},
        {"not http", "GET /" + token + "/index.html\r\n" + host + "\r\n", 400},
        {"a root address from a page of its own", "GET /css/site.css HTTP/1.1\r\n" + host + fromPage + "\r\n",
         200},
    };
    for (const TCase& c : cases) {
        const TAnswer answer = Send(c.Request);
        EXPECT_EQ(answer.Status, c.Status) << c.Why;
        if (c.Status != 200) {
            // No refused answer may carry the text of the file outside the root.
            EXPECT_EQ(answer.Body.find("outside"), std::string::npos) << c.Why;
        }
    }
    // A head grown to a 20000-byte header line gets 431.
    EXPECT_EQ(Send("GET /x HTTP/1.1\r\n" + QByteArray(20000, 'a') + "\r\n\r\n").Status, 431);
}

TEST_F(PreviewServerTest, BrowsersListeningForChangesAreToldToReload) {
    QTcpSocket events;
    events.connectToHost(QHostAddress::LocalHost, Server.Port());
    ASSERT_TRUE(events.waitForConnected(5000));
    // The event stream stays open, so this socket is read here rather than through Send.
    events.write("GET /" + Token() + "/__events HTTP/1.1\r\nHost: " + Authority() + "\r\n\r\n");
    QByteArray stream;
    // Waits until the server has counted the listener, so that Changed has someone to tell.
    ASSERT_TRUE(QTest::qWaitFor([&] { return Server.Listeners() == 1; }, 5000));
    Server.Changed();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            stream += events.readAll();
            return stream.contains("data: reload\n\n");
        },
        5000));
    EXPECT_TRUE(stream.startsWith("HTTP/1.1 200 OK\r\nContent-Type: text/event-stream"));

    // Stopping the server closes open event streams and brings the listener count back to zero.
    Server.Stop();
    EXPECT_TRUE(QTest::qWaitFor([&] { return events.state() == QAbstractSocket::UnconnectedState; }, 5000));
    EXPECT_EQ(Server.Listeners(), 0);
}

} // namespace
