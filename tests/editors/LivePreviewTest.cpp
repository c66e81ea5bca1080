// The preview in the browser engine: the Preview page, the live preview beside the text, both
// ways between text and page, and the preview server's address in the system's browser. The
// engine is slow to start, so each test covers a whole road.
#include "FakeEditorHost.h"
#include "editors/core/uTextDocument.h"
#include "editors/uFrameHTMLEditor.h"
#include "editors/uLivePreview.h"
#include "editors/uSourceEditor.h"
#include "platform/uScriptedPlatform.h"
#include "preview/core/uPreviewServer.h"
#include "preview/uBrowserView.h"
#include "support/TestFiles.h"

#include <QAction>
#include <QSplitter>
#include <QTabWidget>
#include <QTcpSocket>
#include <QTest>
#include <gtest/gtest.h>

extern "C" const char* __asan_default_options() {
    // The browser engine's own code (not built with the sanitizer) frees some objects through a
    // base of another size.
    return "new_delete_type_mismatch=0";
}

namespace {

QString Q(const std::string& text) {
    return QString::fromStdString(text);
}

constexpr int kEngineWaitMs = 30000;

/// A site with a page whose script writes text and whose style places a box, a page without
/// scripts, a style sheet and a project whose tag NAV holds an element.
class LivePreviewTest : public ::testing::Test {
protected:
    TTestDir Dir;
    std::string Page =
        Dir.Write("site/index.html", "<html><head><link rel=\"stylesheet\" href=\"/css/site.css\">\n"
                                     "<style>#box { position: absolute; left: 40px; top: 30px; width: 50px; "
                                     "height: 20px; background: red; }</style>"
                                     "</head>\n<body><div id=\"box\"></div><p id=\"out\"></p>\n"
                                     "<script>document.getElementById('out').textContent = 'written ' + (2 + "
                                     "3);</script></body></html>\n");
    std::string Live =
        Dir.Write("site/live.html", "<html><head><link rel=\"stylesheet\" href=\"/css/site.css\"></head>\n"
                                    "<body><div style=\"height: 3000px\">top</div>\n"
                                    "<p id=\"nav\">#NAV#</p>\n<p id=\"two\">second</p>\n</body></html>\n");
    std::string Sheet = Dir.Write("site/css/site.css", "p { color: rgb(0, 0, 255); }\n");
    TFakeEditorHost Host;
    TScriptedPlatform Scripted;
    TScopedPlatform Scope{Scripted};

    LivePreviewTest() {
        Host.Project.Load(
            Dir.Write("site.Quorvel", "[Header]\nName=Demo\n[Publishing]\nSourceRoot=" + Dir.Path("site") +
                                          "\n[BrioTags]\nCount=1\n1=NAV\n[NAV_Define]\nCount=1\n"
                                          "1=<em id=\"navem\">Home</em>\n"));
        Host.ProfileRecord.ConfigFile = Dir.Path("Quorvel.cfg");
    }

    /// The result of script in the page of the frame's preview.
    static QVariant Js(TframeHTMLEditor& frame, const QString& script) {
        QVariant result;
        bool done = false;
        frame.LivePreview()->View()->RunScript(script, [&](const QVariant& value) {
            result = value;
            done = true;
        });
        EXPECT_TRUE(QTest::qWaitFor([&] { return done; }, kEngineWaitMs)) << script.toStdString();
        return result;
    }

    /// Waits until script gives expected in the frame's preview.
    static bool WaitForJs(TframeHTMLEditor& frame, const QString& script, const QVariant& expected) {
        QVariant last;
        const bool ok = QTest::qWaitFor(
            [&] {
                last = Js(frame, script);
                return last == expected;
            },
            kEngineWaitMs);
        EXPECT_EQ(last.toString().toStdString(), expected.toString().toStdString()) << script.toStdString();
        return ok;
    }

    static std::int64_t Caret(const TframeHTMLEditor& frame) {
        return std::int64_t(frame.synEdit->SendScintilla(QsciScintilla::SCI_GETCURRENTPOS));
    }
};

TEST_F(LivePreviewTest, ThePreviewPageRendersAsABrowserFromTheUnsavedTextWithoutAFileBesideIt) {
    TframeHTMLEditor frame(Host);
    frame.resize(900, 700);
    frame.show();
    frame.OpenFile(Q(Page));
    frame.synEdit->append("<p id=\"unsaved\">#PROJNAME#</p>");

    frame.pcEditor->setCurrentWidget(frame.tsPreview);
    ASSERT_NE(frame.LivePreview(), nullptr);
    EXPECT_TRUE(frame.tsPreview->isAncestorOf(frame.LivePreview()));
    ASSERT_TRUE(WaitForJs(frame, "document.getElementById('out') && document.readyState", "complete"));
    EXPECT_EQ(Js(frame, "document.getElementById('out').textContent").toString(),
              "written 5"); // the script ran
    const QVariant box =
        Js(frame, "(function(){var r = document.getElementById('box').getBoundingClientRect();"
                  "return [r.left, r.top, r.width, r.height].join(',');})()");
    EXPECT_EQ(box.toString(), "40,30,50,20"); // placed by absolute position
    EXPECT_EQ(Js(frame, "getComputedStyle(document.getElementById('out')).color").toString(),
              "rgb(0, 0, 255)"); // the style sheet from the site's root
    EXPECT_EQ(Js(frame, "document.getElementById('unsaved').textContent").toString(),
              "Demo"); // unsaved, replaced
    EXPECT_FALSE(FileExists(Dir.Path("site/~index.html")));
    EXPECT_TRUE(Host.Project.TempFiles().Files().empty());

    // Web links go to the system's browser; local ones stay in the preview, through the server.
    Js(frame, "var a = document.createElement('a'); a.id = 'web'; a.href = 'https://example.org/x';"
              "document.body.appendChild(a); a.click(); true");
    ASSERT_TRUE(QTest::qWaitFor([&] { return !Scripted.OpenedUrls().isEmpty(); }, kEngineWaitMs));
    EXPECT_EQ(Scripted.OpenedUrls(), QStringList{"https://example.org/x"});
    Js(frame, "location.href = 'live.html'; true");
    ASSERT_TRUE(WaitForJs(frame, "document.getElementById('navem') ? 'yes' : 'no'", "yes"));
    EXPECT_TRUE(
        Js(frame, "location.href")
            .toString()
            .startsWith(frame.PreviewServer().Origin() + "/" + frame.PreviewServer().Token() + "/live.html"));
}

TEST_F(LivePreviewTest, TheLivePreviewFollowsTypingTheCaretAndOtherTabsAndLeadsBackToTheSource) {
    TframeHTMLEditor frame(Host);
    frame.resize(1000, 700);
    frame.show();
    frame.OpenFile(Q(Live));
    TframeHTMLEditor sheet(Host);
    sheet.OpenFile(Q(Sheet));

    EXPECT_EQ(Host.Commands().actToolsLivePreview->shortcut(), QKeySequence("Shift+F5"));
    frame.actToolsLivePreviewExecute();
    ASSERT_TRUE(frame.IsLivePreviewShown());
    EXPECT_EQ(frame.splEditor->indexOf(frame.LivePreview()), 1); // at the right of the text
    EXPECT_EQ(frame.pcEditor->currentWidget(), frame.tsEditor);
    ASSERT_TRUE(WaitForJs(frame, "document.getElementById('navem') ? 'loaded' : ''", "loaded"));

    // The caret in the text: the element under it is outlined and scrolled into view.
    const std::string text(frame.Document().Text());
    const auto second = std::int64_t(text.find("second"));
    frame.synEdit->SendScintilla(QsciScintilla::SCI_GOTOPOS, static_cast<unsigned long>(second));
    EXPECT_TRUE(WaitForJs(frame,
                          "(function(){var e = document.querySelector('[data-qv-outline]');"
                          "return e ? e.id : '';})()",
                          "two"));
    const int scrolled = Js(frame, "window.scrollY").toInt();
    EXPECT_GT(scrolled, 2000);

    // Typing: the page follows in place, scrolled as it was.
    QTest::keyClicks(frame.synEdit, "typed ");
    EXPECT_TRUE(WaitForJs(frame, "document.getElementById('two').textContent", "typed second"));
    EXPECT_EQ(Js(frame, "window.scrollY").toInt(), scrolled);

    // A click on an element: the caret goes to its start tag, or to the placeholder it came from.
    const std::string typed(frame.Document().Text());
    Js(frame, "document.getElementById('two').click(); true");
    EXPECT_TRUE(QTest::qWaitFor([&] { return Caret(frame) == std::int64_t(typed.find("<p id=\"two\"")); },
                                kEngineWaitMs));
    Js(frame, "document.getElementById('navem').click(); true");
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return Caret(frame) == std::int64_t(typed.find("#NAV#")); }, kEngineWaitMs));

    // The caret in the text: the element under it is outlined.
    frame.synEdit->SendScintilla(QsciScintilla::SCI_GOTOPOS, static_cast<unsigned long>(typed.find("typed")));
    EXPECT_TRUE(WaitForJs(frame,
                          "(function(){var e = document.querySelector('[data-qv-outline]');"
                          "return e ? e.id : '';})()",
                          "two"));

    // A style sheet edited in another tab, unsaved: the preview takes it.
    Js(frame, "window.notReloaded = true; true");
    sheet.synEdit->selectAll();
    sheet.synEdit->ReplaceSelection("p { color: rgb(0, 128, 0); }\n");
    EXPECT_TRUE(WaitForJs(frame, "getComputedStyle(document.getElementById('two')).color", "rgb(0, 128, 0)"));
    EXPECT_TRUE(Js(frame, "window.notReloaded === true").toBool()); // the sheet alone was reloaded

    frame.actToolsLivePreviewExecute();
    EXPECT_FALSE(frame.IsLivePreviewShown());
    EXPECT_FALSE(frame.LivePreview()->isVisible());
}

TEST_F(LivePreviewTest, PreviewInBrowserOpensThePagesAddressWhichReloadsOnChanges) {
    TframeHTMLEditor frame(Host);
    frame.OpenFile(Q(Live));
    frame.actToolsPreviewInBrowserExecute();
    TPreviewServer& server = frame.PreviewServer();
    ASSERT_EQ(Scripted.OpenedUrls(), QStringList{server.Origin() + "/" + server.Token() + "/live.html"});

    // What the browser gets: the unsaved text with the placeholders replaced, and the events.
    frame.synEdit->append("<p>#PROJNAME# unsaved</p>");
    QTcpSocket page;
    page.connectToHost(QHostAddress::LocalHost, server.Port());
    ASSERT_TRUE(page.waitForConnected(5000));
    page.write("GET /" + server.Token().toLatin1() +
               "/live.html HTTP/1.1\r\nHost: " + server.Origin().mid(7).toLatin1() + "\r\n\r\n");
    QByteArray answer;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            answer += page.readAll();
            return page.state() == QAbstractSocket::UnconnectedState;
        },
        5000));
    EXPECT_TRUE(answer.contains("<p>Demo unsaved</p>")) << answer.toStdString();
    EXPECT_TRUE(answer.contains("/__events")) << answer.toStdString();

    QTcpSocket events;
    events.connectToHost(QHostAddress::LocalHost, server.Port());
    ASSERT_TRUE(events.waitForConnected(5000));
    events.write("GET /" + server.Token().toLatin1() +
                 "/__events HTTP/1.1\r\nHost: " + server.Origin().mid(7).toLatin1() + "\r\n\r\n");
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.Listeners() == 1; }, 5000));
    frame.synEdit->append("<p>more</p>");
    QByteArray stream;
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            stream += events.readAll();
            return stream.contains("data: reload");
        },
        kEngineWaitMs));
}

} // namespace

namespace {

TEST_F(LivePreviewTest, AnotherDeviceReachesTheServerOnlyAtTheAddressTheUserBinds) {
    TframeHTMLEditor frame(Host);
    frame.OpenFile(Q(Live));
    EXPECT_TRUE(frame.PreviewServer().Origin().startsWith("http://127.0.0.1:"));

    Dir.Write("Quorvel.cfg", "[Preview]\nBindAddress=127.0.0.2\n");
    TframeHTMLEditor bound(Host);
    bound.OpenFile(Q(Live));
    TPreviewServer& server = bound.PreviewServer();
    ASSERT_TRUE(server.Origin().startsWith("http://127.0.0.2:")) << server.Origin().toStdString();
    QTcpSocket loopback;
    loopback.connectToHost(QHostAddress::LocalHost, server.Port());
    EXPECT_FALSE(loopback.waitForConnected(2000)); // not on 127.0.0.1

    Dir.Write("Quorvel.cfg", "[Preview]\nBindAddress=not an address\n");
    TframeHTMLEditor refused(Host);
    EXPECT_THROW((void)refused.PreviewServer(), std::runtime_error);
}

} // namespace
