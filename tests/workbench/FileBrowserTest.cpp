/*
 * Drives the file browser page of a started main window through its combo boxes, folder tree and
 * file list. It checks which folder the browser is rooted at and lists, which names the filter
 * lets through, and what a double click opens. Each test writes files and a project file into the
 * fixture's temporary folder, loads the project and then acts on the browser. The two helpers wait
 * on the list's model, which fills some time after the view is given a folder, and then read it or
 * click it as a user would.
 */
#include "MainWindowFixture.h"
#include "project/core/uProjectSession.h"
#include "workbench/uFileBrowser.h"

#include <QComboBox>
#include <QDir>
#include <QListView>
#include <QTabWidget>
#include <QTest>
#include <QTreeView>
#include <functional>

namespace {

class TFileBrowserTest : public TMainWindowFixture {
protected:
    // QDir::cleanPath drops a trailing separator, so the expected root Clean(Path("src")) matches
    // whether the project wrote "src/" or "src".
    [[nodiscard]] static QString Clean(const std::string& path) {
        return QDir::cleanPath(QString::fromStdString(path));
    }

    // The names the file list shows once the model has read the folder.
    [[nodiscard]] static QStringList ListedNames(TFileBrowser& browser, int expected) {
        QAbstractItemModel* model = browser.ShellListView1->model();
        // Rereads the model on each call, and sorts so the comparison does not depend on the order
        // the model loaded the rows in.
        const auto names = [&] {
            QStringList result;
            const QModelIndex folder = browser.ShellListView1->rootIndex();
            for (int row = 0; row < model->rowCount(folder); ++row)
                result << model->index(row, 0, folder).data().toString();
            result.sort();
            return result;
        };
        // If the count never reaches expected before qWaitFor times out, the names as they stand
        // are returned, so the caller's EXPECT_EQ shows what was listed.
        static_cast<void>(
            QTest::qWaitFor([&] { return names().size() == expected; })); // compared by the caller
        return names();
    }

    // Double-clicks the named file in the list as the user would.
    static void DoubleClick(TFileBrowser& browser, const QString& name) {
        QAbstractItemModel* model = browser.ShellListView1->model();
        QModelIndex file;
        // Waits because the model may not have read the folder yet. match looks under the root
        // from row 0 for the first exact display text, and value(0) yields an invalid index while
        // nothing matches.
        static_cast<void>(QTest::qWaitFor([&] {
            file = model
                       ->match(model->index(0, 0, browser.ShellListView1->rootIndex()), Qt::DisplayRole, name,
                               1, Qt::MatchExactly)
                       .value(0);
            return file.isValid();
        }));
        ASSERT_TRUE(file.isValid()) << name.toStdString();
        // Scrolled into view so the centre of visualRect lies inside the viewport; for a row off
        // screen the clicks would miss it.
        browser.ShellListView1->scrollTo(file);
        const QPoint at = browser.ShellListView1->visualRect(file).center();
        // Picked first, as the user does: a view that was never clicked takes a double click as a press.
        QTest::mouseClick(browser.ShellListView1->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(browser.ShellListView1->viewport(), Qt::LeftButton, {}, at);
    }
};

// With no project the root is the file system root. After each load it is the source root, and the
// destination entry shows the destination root or falls back to the source root when that key is
// empty or names a missing folder.
TEST_F(TFileBrowserTest, RootFollowsTheProjectsFolders) {
    TfrmMain& window = Start();
    TFileBrowser& browser = *Parts(window).tsBrowser();
    EXPECT_EQ(browser.Root(), QDir::rootPath());
    EXPECT_EQ(browser.cboBrowser->currentText(), "Source Root");
    EXPECT_EQ(browser.FilterComboBox1->currentText(), "All Known Types");

    // Without a project, choosing an entry does nothing.
    browser.cboBrowser->setCurrentIndex(TFileBrowser::DestinationRootEntry);
    EXPECT_EQ(browser.Root(), QDir::rootPath());

    QDir().mkpath(QString::fromStdString(Path("src")));
    QDir().mkpath(QString::fromStdString(Path("out")));
    struct TCase {
        const char* Name;
        std::string Publishing;
        QString Source, Destination;
    };
    // With both keys missing, both roots are the folder the project file is written in. "gone" is
    // never created, so that case falls back like an empty key.
    const TCase cases[] = {
        {"both set", "SourceRoot=" + Path("src") + "/\nDestRoot=" + Path("out") + "\n", Clean(Path("src")),
         Clean(Path("out"))},
        {"keys missing", "", Clean(Path("")), Clean(Path(""))},
        {"destination empty", "SourceRoot=" + Path("src") + "\nDestRoot=\n", Clean(Path("src")),
         Clean(Path("src"))},
        {"destination gone", "SourceRoot=" + Path("src") + "\nDestRoot=" + Path("gone") + "\n",
         Clean(Path("src")), Clean(Path("src"))},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        const std::string project = WriteProject("site.Quorvel", "[Publishing]\n" + c.Publishing);
        // The destination entry is chosen before the load so the test shows that a load switches
        // the view back to the Source Root.
        browser.cboBrowser->setCurrentIndex(TFileBrowser::DestinationRootEntry);
        // A load shows the Source Root whichever entry is chosen.
        window.LoadProject(project);
        EXPECT_EQ(browser.Root(), c.Source);
        EXPECT_EQ(browser.ListedFolder(), c.Source);
        // Goes to the source entry first because QComboBox emits no change when the index set is
        // already current, so choosing the destination entry again would not refresh the root.
        browser.cboBrowser->setCurrentIndex(TFileBrowser::SourceRootEntry);
        browser.cboBrowser->setCurrentIndex(TFileBrowser::DestinationRootEntry);
        EXPECT_EQ(browser.Root(), c.Destination);
        browser.cboBrowser->setCurrentIndex(TFileBrowser::SourceRootEntry);
        EXPECT_EQ(browser.Root(), c.Source);
    }
    EXPECT_TRUE(Script.Messages().isEmpty());
}

// A settings change made through the session moves the tree to the new root of the entry on show
// without reloading the project, and a change to a root that is not shown leaves the tree where it
// is.
TEST_F(TFileBrowserTest, ARootChangedInTheSettingsMovesTheTreeWithoutAReload) {
    TfrmMain& window = Start();
    TFileBrowser& browser = *Parts(window).tsBrowser();
    for (const char* folder : {"src", "other", "out", "out2"})
        QDir().mkpath(QString::fromStdString(Path(folder)));
    window.LoadProject(WriteProject("site.Quorvel", "[Publishing]\nSourceRoot=" + Path("src") +
                                                        "/\nDestRoot=" + Path("out") + "/\n"));
    ASSERT_EQ(browser.Root(), Clean(Path("src")));
    TProjectSession& session = window.Session();
    // Copies the current settings, applies one edit and passes the copy to ChangeSettings with
    // PublishChoices set, as a settings dialog would.
    const auto change = [&](const std::function<void(TProjectSettings&)>& edit) {
        TProjectSettings next = session.Settings();
        edit(next);
        session.ChangeSettings(next, {.PublishChoices = true});
    };

    change([&](TProjectSettings& s) { s.SourceRootKey = Path("other") + "/"; });
    EXPECT_EQ(browser.Root(), Clean(Path("other")));

    // Only the root of the entry shown moves the tree; a folder chosen in it stays chosen.
    browser.cboBrowser->setCurrentIndex(TFileBrowser::DestinationRootEntry);
    ASSERT_EQ(browser.Root(), Clean(Path("out")));
    // With the destination entry shown, neither a new source root nor an unrelated setting
    // (OnlyChanged flipped) moves the tree; only the new destination root afterwards does.
    change([&](TProjectSettings& s) { s.SourceRootKey = Path("src") + "/"; });
    change([&](TProjectSettings& s) { s.OnlyChanged = !s.OnlyChanged; });
    EXPECT_EQ(browser.Root(), Clean(Path("out")));
    change([&](TProjectSettings& s) { s.DestRootKey = Path("out2") + "/"; });
    EXPECT_EQ(browser.Root(), Clean(Path("out2")));
    EXPECT_TRUE(Script.Messages().isEmpty());
}

// The default "All Known Types" filter lists a.html, b.CSS and d.js but not c.png or readme. Index
// 1 lists all five files, and the folder "sub" is never listed.
TEST_F(TFileBrowserTest, ListShowsTheChosenFoldersFilesThroughTheFilter) {
    for (const char* name : {"site/a.html", "site/b.CSS", "site/c.png", "site/readme", "site/d.js",
                             "site/sub/e.htm", "site/sub/f.txt"})
        Write(name, "x");
    const std::string project =
        WriteProject("site.Quorvel", "[Publishing]\nSourceRoot=" + Path("site") + "\n");
    TfrmMain& window = Start();
    window.LoadProject(project);
    TFileBrowser& browser = *Parts(window).tsBrowser();
    // Masks ignore letter case, as the file system of the project's origin does.
    EXPECT_EQ(ListedNames(browser, 3), QStringList({"a.html", "b.CSS", "d.js"}));
    browser.FilterComboBox1->setCurrentIndex(1); // "Any File"
    EXPECT_EQ(browser.FilterComboBox1->currentText(), "Any File");
    EXPECT_EQ(ListedNames(browser, 5), QStringList({"a.html", "b.CSS", "c.png", "d.js", "readme"}));

    // Choosing a folder in the tree lists its files; folders never appear in the list.
    QAbstractItemModel* folders = browser.ShellTreeView1->model();
    QModelIndex sub;
    // Waits until the tree has read "site". Its first child must be "sub", the only folder there.
    ASSERT_TRUE(QTest::qWaitFor([&] {
        sub = folders->index(0, 0, browser.ShellTreeView1->rootIndex());
        return sub.isValid();
    }));
    ASSERT_EQ(sub.data().toString(), "sub");
    browser.ShellTreeView1->setCurrentIndex(sub);
    EXPECT_EQ(browser.ListedFolder(), Clean(Path("site/sub")));
    EXPECT_EQ(ListedNames(browser, 2), QStringList({"e.htm", "f.txt"}));
    browser.FilterComboBox1->setCurrentIndex(0);
    // Back on "All Known Types", f.txt is filtered out of the subfolder while e.htm stays.
    EXPECT_EQ(ListedNames(browser, 1), QStringList({"e.htm"}));
}

TEST_F(TFileBrowserTest, DoubleClickOpensTheFileInItsKindOfTabOrSelectsItsTab) {
    const std::string picture = Write("site/pic.png", "x");
    const std::string page = Write("site/page.html", "<p>");
    const std::string project =
        WriteProject("site.Quorvel", "[Publishing]\nSourceRoot=" + Path("site") + "\n");
    TfrmMain& window = Start();
    window.LoadProject(project);
    // The browser page is made current so its list is on screen; the helper's clicks land at view
    // coordinates and reach only a shown viewport.
    Parts(window).pcTools()->setCurrentWidget(Parts(window).tsBrowser());
    TFileBrowser& browser = *Parts(window).tsBrowser();
    // "Any File", because the default filter hides .png files, as the test above shows.
    browser.FilterComboBox1->setCurrentIndex(1);

    DoubleClick(browser, "pic.png");
    ASSERT_EQ(TabCount(), 1);
    EXPECT_EQ(Frame(0)->Kind(), TDocumentKind::Image);
    EXPECT_EQ(Frame(0)->FileName(), QString::fromStdString(picture));
    // Opening the page makes tab 1 current, so the second double click must switch back to tab 0
    // rather than open a third tab.
    window.OpenDocument(QString::fromStdString(page));
    ASSERT_EQ(Parts(window).pcMDI()->currentIndex(), 1);

    DoubleClick(browser, "pic.png");
    EXPECT_EQ(TabCount(), 2);
    EXPECT_EQ(Parts(window).pcMDI()->currentIndex(), 0);
    EXPECT_TRUE(TreeFiles().empty()); // nothing is added to the project
    EXPECT_TRUE(Script.Messages().isEmpty());
}

} // namespace
