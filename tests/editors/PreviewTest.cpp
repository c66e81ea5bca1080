/*
 * Tests the HTML preview, which renders the document's unsaved text with project and global
 * placeholders replaced, writes it to a temporary file beside the document and deletes that file
 * shortly afterwards. It also covers how image addresses are resolved, how a file name is chosen
 * so a user's file is never overwritten, opening pages in the system's browser, following links,
 * and cutting long pages. The same paths are then driven through the editor frame and the main
 * window. A scripted platform records the addresses it is asked to open and the messages it is
 * asked to show, instead of acting on them.
 */
#include "editors/core/uPreviewFiles.h"
#include "editors/core/uTextDocument.h"
#include "editors/uEditorHost.h"
#include "editors/uFrameHTMLEditor.h"
#include "editors/uHTMLPreview.h"
#include "editors/uSourceEditor.h"
#include "platform/uScriptedPlatform.h"
#include "project/core/uWorkspace.h"
#include "storage/uFileIO.h"
#include "storage/uSysHelpers.h"
#include "support/TestFiles.h"
#include "support/WindowParts.h"
#include "workbench/commands/uWindowCommandSet.h"
#include "workbench/uDocumentTabs.h"
#include "workbench/uMain.h"

#include <QAction>
#include <QDir>
#include <QFrame>
#include <QImage>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTest>
#include <QTextCursor>
#include <QTextDocument>
#include <gtest/gtest.h>

namespace {

/// The main window as the preview sees it: a project, the settings file, the temp files.
class TPreviewHost : public TEditorHost {
public:
    // Mutable because Session() is const yet hands out a non-const session.
    mutable TProjectSession Project; // Project.Load(path) opens a project
    TProfileRecord ProfileRecord;
    // Every path passed to RegisterTempFile, in order and with duplicates kept, so the tests can
    // count registrations.
    std::vector<std::string> TempFiles;

    [[nodiscard]] TProjectSession& Session() const override { return Project; }
    [[nodiscard]] const TProfileRecord& Profile() const override { return ProfileRecord; }
    void AddLogLine(const QString& text) override { Q_UNUSED(text); }
    void RegisterTempFile(const std::string& path) override { TempFiles.push_back(path); }
    [[nodiscard]] const TWindowCommands& Commands() const override { return Actions; }

    // A command set built with no parent window; Commands() returns it.
    TWindowCommandSet Actions{nullptr};
};

QString Q(const std::string& text) {
    return QString::fromStdString(text);
}

/// A site folder with a page, a linked page and a picture; a project with the tag NAV and a
/// settings file with the global tag SIGN; a preview of site/index.html.
class PreviewTest : public ::testing::Test {
protected:
    TTestDir Dir;
    // Ends with a slash so that file names can be appended directly.
    std::string Site = Dir.Path("site") + "/";
    // The page starts empty; only its path matters, because each test sets the document's text
    // itself.
    std::string Page = Dir.Write("site/index.html", "");
    std::string Logo = Site + "images/logo.png";
    TScriptedPlatform Script;
    // Installs Script as the platform for the fixture's lifetime. It is declared before the host
    // and the preview so it is in place when they are built and is destroyed after them.
    TScopedPlatform ScopedPlatform{Script};
    TPreviewHost Host;
    std::string ProjectPath;
    TTextDocument Document;
    // Declared after Host and Document, so both are built before the preview and outlive it.
    THTMLPreview Preview{Host, Document};

    // Mixes an LF break and a CR LF break. In the written file every break becomes CR LF, and each
    // list tag's text (NAV, SIGN) is followed by a CR LF, while the project name is not.
    static constexpr char Text[] =
        "<h1>#PROJNAME#</h1>\n<p>#NAV# by #SIGN#</p>\r\n<img src=\"images/logo.png\">";

    PreviewTest() {
        Document.SetPath(Q(Page));
        Dir.Write("site/about.html", "<p>About #PROJNAME#</p>");
        QImage picture(4, 3, QImage::Format_RGB32);
        picture.fill(Qt::red);
        // Writing this empty file creates site/images, so the picture can then be saved into it.
        Dir.Write("site/images/.keep", "");
        EXPECT_TRUE(picture.save(Q(Logo), "PNG"));
        ProjectPath =
            Dir.Write("site.Quorvel", "[Header]\nName=Demo\n[Publishing]\nSourceRoot=" + Dir.Path("site") +
                                          "\n[BrioTags]\nCount=1\n1=NAV\n[NAV_Define]\nCount=1\n1=Home\n");
        Host.Project.Load(ProjectPath);
        // The settings file defines the global tag SIGN.
        Host.ProfileRecord.ConfigFile = Dir.Write(
            "Quorvel.cfg", "[GlobalBrioTags]\nCount=1\n1=SIGN\n[SIGN_GlobalDefine]\nCount=1\n1=Ann\n");
    }

    /// The Preview page of preview for a document of text.
    bool Show(std::string_view text, THTMLPreview& preview) {
        Document.SetText(text);
        return preview.ShowPreview();
    }
    bool Show(std::string_view text) { return Show(text, Preview); }
    void Browse(std::string_view text) {
        Document.SetText(text);
        Preview.actFileBrowseExecute();
    }

    // Trimmed so that blank lines around the rendering do not affect comparisons.
    [[nodiscard]] QString Shown() const { return Preview.toPlainText().trimmed(); }
    // The standard preview file for index.html: the same name with a tilde in front, in the same
    // folder.
    [[nodiscard]] std::string Standard() const { return Site + "~index.html"; }
};

} // namespace

TEST_F(PreviewTest, PreviewShowsTheTagsReplacedAndDeletesItsFileHalfASecondLater) {
    // The spy is made before showing, so the expiry signal, emitted about half a second later, is
    // not missed.
    QSignalSpy expired(&Preview, &THTMLPreview::PreviewFileExpired);
    ASSERT_TRUE(Show(Text));

    EXPECT_TRUE(Shown().contains("Demo")) << Shown().toStdString();
    EXPECT_TRUE(Shown().contains("Home by Ann")) << Shown().toStdString();
    EXPECT_FALSE(Shown().contains('#'));
    // The file holds the rendering with every break as CR LF, plus a closing CR LF.
    EXPECT_EQ(ReadBytes(Standard()),
              "<h1>Demo</h1>\r\n<p>Home\r\n by Ann\r\n</p>\r\n<img src=\"images/logo.png\">\r\n");
    // The written file is registered as a temporary file exactly once.
    EXPECT_EQ(Host.TempFiles, std::vector<std::string>{Standard()});

    // The page's image request is answered with the file beside the document.
    const QVariant image =
        Preview.document()->resource(QTextDocument::ImageResource, QUrl("images/logo.png"));
    ASSERT_TRUE(image.canConvert<QImage>());
    EXPECT_EQ(image.value<QImage>().size(), QSize(4, 3));

    // After the expiry the file is gone, but the rendering stays held in the widget.
    ASSERT_TRUE(expired.wait(5000));
    EXPECT_FALSE(FileExists(Standard()));
    EXPECT_TRUE(Shown().contains("Demo")); // the page stays shown
}

TEST_F(PreviewTest, TagsComeFromTheSessionAndFollowItsChangesWithoutAReload) {
    ASSERT_TRUE(Show("<p>#NAV# #PROJNAME#</p>"));
    EXPECT_EQ(Shown(), "Home Demo");

    // The project file changed behind the session's back is not the open project's settings.
    Dir.Write("site.Quorvel",
              "[Header]\nName=Other\n[BrioTags]\nCount=1\n1=NAV\n[NAV_Define]\nCount=1\n1=Away\n");
    // The preview reads the project settings held in the session, not the file on disk, so the
    // rewritten project file changes nothing here.
    ASSERT_TRUE(Show("<p>#NAV# #PROJNAME#</p>"));
    EXPECT_EQ(Shown(), "Home Demo");

    TProjectSettings next = Host.Project.Settings();
    next.Tags = {{"NAV", {"Start"}}};
    next.Name = "Renamed";
    // The flags say what changed: the properties, the tag names and the texts of NAV. The next
    // show uses the new values without reloading the project.
    Host.Project.ChangeSettings(next, {.Properties = true, .TagNames = true, .TagTexts = {"NAV"}});
    ASSERT_TRUE(Show("<p>#NAV# #PROJNAME#</p>"));
    EXPECT_EQ(Shown(), "Start Renamed");
}

TEST_F(PreviewTest, WithoutAProjectThePlaceholdersStayAsWritten) {
    // This host's session has no project loaded but shares the settings file; even the global SIGN
    // stays unreplaced, so no placeholder is replaced without a project.
    TPreviewHost noProject;
    noProject.ProfileRecord = Host.ProfileRecord;
    THTMLPreview preview{noProject, Document};
    ASSERT_TRUE(Show("<p>#PROJNAME# #SIGN#</p>", preview));
    EXPECT_EQ(preview.toPlainText().trimmed(), "#PROJNAME# #SIGN#");
}

TEST(PreviewImagePathTest, AddressesAreRelativeToTheDocumentOrTheSourceRoot) {
    TTestDir dir;
    const std::string withRoot =
        dir.Write("a.Quorvel", "[Publishing]\nSourceRoot=" + dir.Path("site") + "\n");
    const std::string withoutRoot = dir.Write("b.Quorvel", "[Header]\nName=B\n");
    const std::string page = dir.Path("site/index.html");
    const std::string logo = dir.Path("site/img/logo.png");
    struct TCase {
        const char* Address;
        // The expected base is the document's folder when there is a file name, otherwise the
        // project's Source Root, otherwise no base at all.
        std::string FileName, Project, Expected;
    } cases[] = {
        {"img/logo.png", page, withRoot, logo},
        {"img/logo.png", page, "", logo},
        {"img/logo.png", "", withRoot, logo},
        {"img/logo.png", "", withoutRoot, "img/logo.png"},                // an absent Source Root stays empty
        {"img/logo.png", "", "", "img/logo.png"},                         // relative to the current folder
        {"/img/logo.png", page, "", dir.Path("site") + "//img/logo.png"}, // absolute: still behind the folder
        {"http://example.org/a.png", page, "", dir.Path("site") + "/http://example.org/a.png"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(std::string(c.Address) + " in '" + c.FileName + "' with '" + c.Project + "'");
        // An empty project path stands for default settings; no file is read.
        const TProjectSettings project =
            c.Project.empty() ? TProjectSettings() : ReadProjectSettings(c.Project);
        EXPECT_EQ(PreviewImagePath(c.Address, c.FileName, project), c.Expected);
    }
}

TEST_F(PreviewTest, ImagesThatAreMissingOrNoPicturesGiveNoImage) {
    Dir.Write("site/images/broken.png", "not a picture");
    // A missing file and a file that cannot be decoded both give a null image, and the last check
    // shows that neither produces a message.
    EXPECT_FALSE(Preview.HTMLGetImageX("images/logo.png").isNull());
    EXPECT_TRUE(Preview.HTMLGetImageX("images/none.png").isNull());
    EXPECT_TRUE(Preview.HTMLGetImageX("images/broken.png").isNull());
    // With no path, images are looked up under the Source Root.
    Document.SetPath({}); // untitled: from the project's Source Root
    EXPECT_FALSE(Preview.HTMLGetImageX("images/logo.png").isNull());
    EXPECT_TRUE(Script.Messages().isEmpty());
}

TEST_F(PreviewTest, AUsersFileAtThePreviewPathIsNeverOverwrittenOrDeleted) {
    // A user's file already sits at the standard preview path.
    Dir.Write("site/~index.html", "mine");
    const std::string alternative = Site + "~index~2.html";

    Browse(Text);
    // The second browse of the same document reuses "~index~2.html" rather than moving on to "~3".
    Browse(Text); // the same file again
    EXPECT_EQ(Preview.PreviewFileName(), Q(alternative));
    EXPECT_TRUE(ReadBytes(alternative).starts_with("<h1>Demo</h1>\r\n"));

    QSignalSpy expired(&Preview, &THTMLPreview::PreviewFileExpired);
    ASSERT_TRUE(Show("<p>page</p>"));
    ASSERT_TRUE(expired.wait(5000));
    // The Preview page writes to the same alternative file and deletes it on expiry, since the
    // program wrote it.
    EXPECT_FALSE(FileExists(alternative)); // written by the program: deleted

    // A preview file that someone changed after the program wrote it is no longer its own.
    Browse(Text);
    // The content changes after the program wrote the file, so DeleteBrowseFile leaves the file in
    // place.
    Dir.Write("site/~index~2.html", "edited by the user");
    Preview.DeleteBrowseFile();
    EXPECT_EQ(ReadBytes(alternative), "edited by the user");
    // With "~index.html" and "~index~2.html" both belonging to the user, the next free choice is
    // "~index~3.html".
    EXPECT_EQ(ChoosePreviewFile(Page), Site + "~index~3.html");
    // Refuses to delete the user's file at the standard path and reports false.
    EXPECT_FALSE(DeletePreviewFile(Standard()));

    EXPECT_EQ(ReadBytes(Standard()), "mine");
    // The user's file was never registered as a temporary file, so the host will not delete it
    // either.
    for (const std::string& path : Host.TempFiles)
        EXPECT_NE(path, Standard());
}

TEST_F(PreviewTest, PreviewFilePathsBesideTheDocumentOrInTheTemporaryFolder) {
    EXPECT_EQ(PreviewFilePath(Page), Standard());
    // An untitled document's preview goes to the temporary folder as preview.html.
    EXPECT_EQ(PreviewFilePath(""), AddTrailingBackslash(GetTempDir()) + "preview.html");
    Dir.Write("site/notes", "");
    Dir.Write("site/~notes", "a file of the user's");
    // The tilde rule applies to names without an extension as well, with the counter appended at
    // the end.
    EXPECT_EQ(ChoosePreviewFile(Site + "notes"), Site + "~notes~2");
}

TEST_F(PreviewTest, BrowseWritesTheRenderingAndOpensItInTheBrowser) {
    // Browse, delete, browse again: both writes use the standard path, so the browser opens it
    // twice and the host registers it twice.
    Browse(Text);
    Preview.DeleteBrowseFile();
    Browse(Text);

    EXPECT_EQ(Preview.PreviewFileName(), Q(Standard()));
    EXPECT_EQ(ReadBytes(Standard()),
              "<h1>Demo</h1>\r\n<p>Home\r\n by Ann\r\n</p>\r\n<img src=\"images/logo.png\">\r\n");
    const QString url = QUrl::fromLocalFile(Q(Standard())).toString();
    EXPECT_EQ(Script.OpenedUrls(), QStringList({url, url}));
    EXPECT_EQ(Host.TempFiles, std::vector<std::string>({Standard(), Standard()}));

    Preview.DeleteBrowseFile(); // the document's save deletes it
    EXPECT_FALSE(FileExists(Standard()));
}

TEST_F(PreviewTest, AFileThatCannotBeWrittenOpensNothingAndKeepsThePreviousPage) {
    ASSERT_TRUE(Show("<p>before</p>"));
    // The folder does not exist, so the next write fails.
    Document.SetPath(Q(Dir.Path("no such folder/index.html")));

    // Show still returns true and keeps the previous page, while Browse throws EFileError and
    // opens nothing. The single registered file is the one from the first show.
    EXPECT_TRUE(Show("<p>after</p>")); // silently: the Preview page stays
    EXPECT_EQ(Shown(), "before");
    EXPECT_THROW(Browse("<p>after</p>"), EFileError);
    EXPECT_TRUE(Script.OpenedUrls().isEmpty());
    EXPECT_EQ(Host.TempFiles.size(), 1u);
}

TEST_F(PreviewTest, LinksOpenTheBrowserOrShowTheLinkedFileAsSaved) {
    // The text that follows the path in each "Missing" message.
    const QString missing = "\n\rFor Loading into HTML Viewer";
    Preview.htmPreviewHotClick("HTTP://example.org/");
    Preview.htmPreviewHotClick("https://example.org/a");
    // The scheme is matched regardless of case and leading spaces, and the recorded address has
    // its scheme in lower case and the spaces trimmed.
    Preview.htmPreviewHotClick(" Https://example.org/b");
    EXPECT_EQ(Script.OpenedUrls(),
              QStringList({"http://example.org/", "https://example.org/a", "https://example.org/b"}));

    // A relative link loads the linked file from disk as saved, with its placeholders left
    // unreplaced.
    Preview.htmPreviewHotClick("about.html");
    EXPECT_EQ(Shown(), "About #PROJNAME#"); // as saved, placeholders unreplaced

    // Anchor-only and mailto links are taken as file names under the site folder. Each one, like a
    // folder, gives a "Missing" message and leaves the shown page unchanged.
    Preview.htmPreviewHotClick("#top");
    Preview.htmPreviewHotClick("mailto:ann@example.org");
    Preview.ShowPreviewFile(Q(Dir.Path("site/images")));
    EXPECT_EQ(Script.Messages(), QStringList({"Missing " + Q(Site) + "#top" + missing,
                                              "Missing " + Q(Site) + "mailto:ann@example.org" + missing,
                                              "Missing " + Q(Dir.Path("site/images")) + missing}));
    EXPECT_EQ(Shown(), "About #PROJNAME#");
}

TEST_F(PreviewTest, AClickOnALinkInThePageFollowsItAsWritten) {
    Preview.resize(600, 400);
    Preview.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&Preview));
    ASSERT_TRUE(Show("<p><a href=\"about.html\">ABOUTLINK</a></p>"));

    QTextCursor cursor = Preview.document()->find("ABOUTLINK");
    ASSERT_FALSE(cursor.isNull());
    // Moves the cursor two characters into the link text, so the click lands inside the anchor
    // rather than on its edge.
    cursor.setPosition(cursor.selectionStart() + 2);
    QTest::mouseClick(Preview.viewport(), Qt::LeftButton, {}, Preview.cursorRect(cursor).center());

    EXPECT_TRUE(QTest::qWaitFor([&] { return Shown() == "About #PROJNAME#"; }, 5000))
        << Shown().toStdString();
}

// The text browser takes far more time and memory than the page: a long page is shown up
// to a line end within its first 256 KB, with a line saying so.
TEST_F(PreviewTest, ALongPageIsShownInPartWithALineSayingSo) {
    // Builds just over 300 KB of lines, each ending with a two-byte UTF-8 character, so a cut that
    // splits a character would show up.
    std::string page;
    for (int line = 0; page.size() < 300 * 1024; ++line)
        page += "<p>line " + std::to_string(line) + " \xC3\xA9</p>\n";
    ASSERT_TRUE(Show(page));
    const QString shown = Preview.toPlainText();
    EXPECT_TRUE(shown.startsWith(QString::fromUtf8("line 0 \xC3\xA9"))) << shown.left(40).toStdString();
    // A line far past the first 256 KB must not be shown.
    EXPECT_FALSE(shown.contains("line 18000 "));
    const qsizetype notice =
        shown.indexOf(QStringLiteral("The preview shows only the first 256 KB of this page of 315 KB."));
    const qsizetype lastLine = shown.lastIndexOf(QStringLiteral("line "));
    // The notice comes after the last shown line, and the stretch between them still holds the
    // whole two-byte character, so the cut fell at a line end.
    EXPECT_GT(notice, lastLine) << shown.right(120).toStdString();
    EXPECT_TRUE(
        shown.mid(lastLine, notice - lastLine).contains(QString::fromUtf8("\xC3\xA9"))); // cut at a line end

    // A short page shown after a long one appears whole, without the notice.
    ASSERT_TRUE(Show("<p>short</p>"));
    EXPECT_EQ(Preview.toPlainText().trimmed(), "short");
}

TEST_F(PreviewTest, TheEditorFramesPreviewPageAndBrowse) {
    // The file on disk holds Text, so the frame opens it with its placeholders.
    Dir.Write("site/index.html", Text);
    TframeHTMLEditor frame(Host);
    frame.resize(800, 600);
    frame.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&frame));
    frame.OpenFile(Q(Page));
    frame.synEdit->append("\n<p>#PROJNAME# again</p>");
    const QString editorText = frame.synEdit->text();
    // The Preview page is the frame's second tab.
    ASSERT_EQ(frame.pcEditor->tabText(1), "Preview");

#ifndef QUORVEL_WEBENGINE // with the browser engine, the Preview page is LivePreviewTest's
    // Runs only when the build has no browser engine.
    QSignalSpy expired(frame.htmPreview, &THTMLPreview::PreviewFileExpired);
    frame.pcEditor->setCurrentWidget(frame.tsPreview);
    // Panel1 is hidden while the Preview tab is current and reappears with the editor tab.
    EXPECT_FALSE(frame.Panel1->isVisible());
    const QString shown = frame.htmPreview->toPlainText();
    EXPECT_TRUE(shown.contains("Home by Ann")) << shown.toStdString();
    EXPECT_TRUE(shown.contains("Demo again")) << shown.toStdString(); // the unsaved text is rendered
    // The rendering works on a copy, so the editor keeps its placeholders.
    EXPECT_EQ(frame.synEdit->text(), editorText);                     // the editor keeps its placeholders
    ASSERT_TRUE(expired.wait(5000));
    EXPECT_FALSE(FileExists(Standard()));

    frame.pcEditor->setCurrentWidget(frame.tsEditor);
    EXPECT_TRUE(frame.Panel1->isVisible());
#else
    Q_UNUSED(editorText);
#endif

    EXPECT_EQ(frame.actFileBrowse->shortcut(), QKeySequence(Qt::Key_F5));
    frame.actFileBrowse->trigger();
    EXPECT_EQ(Script.OpenedUrls(), QStringList({QUrl::fromLocalFile(Q(Standard())).toString()}));
    EXPECT_TRUE(ReadBytes(Standard()).ends_with("<p>Demo again</p>\r\n"));
    // Saving writes the editor's text with its placeholders and CR LF line ends, and deletes the
    // browser's file.
    frame.actFrameSave->trigger(); // saving deletes the browser's file
    EXPECT_FALSE(FileExists(Standard()));
    EXPECT_TRUE(ReadBytes(Page).ends_with("<p>#PROJNAME# again</p>\r\n"));
}

TEST_F(PreviewTest, ThroughTheMainWindowTheTempFilesAreTheWindowsToDelete) {
    Dir.Write("site/index.html", Text);
    Dir.Write("program/Help/welcome.html", "<html><body>Start</body></html>");
    TMainWindowOptions options;
    options.ProgramDir = Dir.Path("program");
    options.Profile = ProfileFor("tester", Dir.Path("appdata"));
    // The profile folder must exist before its settings file is written; the fixture's settings
    // are copied in so SIGN is defined for this window too.
    ASSERT_TRUE(QDir().mkpath(Q(options.Profile->ProfileDir)));
    SaveFileAtomically(options.Profile->ConfigFile, ReadBytes(Host.ProfileRecord.ConfigFile));
    TfrmMain window(std::move(options));
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    window.LoadProject(ProjectPath);
    window.OpenDocument(Q(Page));
    // The active frame of the window's document tabs, or null if it is not an HTML editor.
    auto* frame = qobject_cast<TframeHTMLEditor*>(Parts(window).pcMDI()->ActiveFrame());
    ASSERT_NE(frame, nullptr);

#ifndef QUORVEL_WEBENGINE // with the browser engine, the Preview page writes no file
    frame->pcEditor->setCurrentWidget(frame->tsPreview);
    EXPECT_TRUE(frame->htmPreview->toPlainText().contains("Demo"))
        << frame->htmPreview->toPlainText().toStdString();
    EXPECT_TRUE(frame->htmPreview->toPlainText().contains("Home by Ann"));
    const QVariant image =
        frame->htmPreview->document()->resource(QTextDocument::ImageResource, QUrl("images/logo.png"));
    EXPECT_EQ(image.value<QImage>().size(), QSize(4, 3));
    // Through the main window, temporary files are registered in the session's list rather than
    // with the fixture's host.
    EXPECT_EQ(window.Session().TempFiles().Files(), std::vector<std::string>{Standard()});
#endif

    frame->actFileBrowse->trigger();
    EXPECT_EQ(Script.OpenedUrls(), QStringList({QUrl::fromLocalFile(Q(Standard())).toString()}));
    // Saving the project is when the window deletes its temporary files, so the browser's file is
    // gone afterwards.
    window.SaveProject(ProjectPath); // the window deletes its temp files
    EXPECT_FALSE(FileExists(Standard()));
}
