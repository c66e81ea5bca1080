#include "MainWindowFixture.h"
#include "editors/uSourceDocumentFrame.h"
#include "editors/uSourceEditor.h"
#include "project/core/uProjectSession.h"
#include "workbench/uDocumentTabs.h"
#include "workbench/uMainActions.h"
#include "workbench/uProjectSearchPanel.h"
#include "workbench/uSearchResultDelegate.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTreeWidget>

namespace {

class ProjectSearchPanelTest : public TMainWindowFixture {
protected:
    /// The window with a project holding files, active, the search panel opened by its key.
    TProjectSearchPanel& StartWithFiles(const std::vector<std::string>& files) {
        UseTestFrames = false;
        TfrmMain& window = Start({QString::fromStdString(WriteProject("site/site.Quorvel", ""))});
        for (const std::string& file : files)
            window.Session().Files().AddFile(file);
        QApplication::setActiveWindow(&window);
        EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
        QTest::keyClick(&window, Qt::Key_F, Qt::ControlModifier | Qt::ShiftModifier);
        return *window.pnlSearch;
    }

    static void Find(TProjectSearchPanel& panel, const QString& text) {
        QSignalSpy finished(&panel, &TProjectSearchPanel::SearchFinished);
        panel.edtFind->setText(text);
        QTest::mouseClick(panel.btnFind, Qt::LeftButton);
        ASSERT_TRUE(finished.wait(10000));
    }

    static QTreeWidgetItem* FileItem(const TProjectSearchPanel& panel, const std::string& path) {
        for (int i = 0; i < panel.tvResults->topLevelItemCount(); ++i)
            if (panel.tvResults->topLevelItem(i)->text(0).startsWith(QString::fromStdString(path) + " ("))
                return panel.tvResults->topLevelItem(i);
        return nullptr;
    }

    /// The highlighted part of a result's text.
    static QString Highlighted(const QTreeWidgetItem& item) {
        return item.text(0).mid(item.data(0, TSearchResultDelegate::HighlightStartRole).toInt(),
                                item.data(0, TSearchResultDelegate::HighlightLengthRole).toInt());
    }

    static void DoubleClick(QTreeWidget& tree, QTreeWidgetItem* item) {
        tree.scrollToItem(item);
        const QPoint at = tree.visualItemRect(item).center();
        // The view takes a double click only on the item the first press was on.
        QTest::mousePress(tree.viewport(), Qt::LeftButton, {}, at);
        QTest::mouseRelease(tree.viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(tree.viewport(), Qt::LeftButton, {}, at);
    }

    static TSourceDocumentFrame* ActiveEditor(TfrmMain& window) {
        return qobject_cast<TSourceDocumentFrame*>(window.pcMDI->ActiveFrame());
    }
};

} // namespace

TEST_F(ProjectSearchPanelTest, CtrlShiftFListsMatchesByFileAndADoubleClickOpensAtTheMatch) {
    const std::string page = Write("site/a.html", "<p>hello world</p>\r\nsecond Hello\r\n");
    const std::string latin1 = Write("site/latin1.html", "\xE9t\xE9 caf\xE9 hello\n");
    const std::string style = Write("site/b.css", "body {}\n");
    const std::string binary = Write("site/data.bin", std::string("hello\0hello", 11));
    TProjectSearchPanel& panel = StartWithFiles({page, latin1, style, binary});
    ASSERT_TRUE(panel.isVisible());
    EXPECT_TRUE(panel.edtFind->hasFocus());

    Find(panel, "hello");
    ASSERT_EQ(panel.tvResults->topLevelItemCount(), 2);
    QTreeWidgetItem* pageItem = FileItem(panel, page);
    QTreeWidgetItem* latin1Item = FileItem(panel, latin1);
    ASSERT_TRUE(pageItem && latin1Item);
    ASSERT_EQ(pageItem->childCount(), 2);
    EXPECT_EQ(pageItem->child(0)->text(0), "1: <p>hello world</p>");
    EXPECT_EQ(pageItem->child(1)->text(0), "2: second Hello");
    EXPECT_EQ(Highlighted(*pageItem->child(1)), "Hello");
    EXPECT_EQ(latin1Item->child(0)->text(0), QString::fromUtf8("1: \xC3\xA9t\xC3\xA9 caf\xC3\xA9 hello"));
    EXPECT_EQ(Highlighted(*latin1Item->child(0)), "hello");
    EXPECT_EQ(panel.lblSummary->text(), "3 matches in 2 files (3 files searched, 1 binary file skipped)");

    TfrmMain& window = *Window;
    DoubleClick(*panel.tvResults, pageItem->child(1));
    TSourceDocumentFrame* editor = ActiveEditor(window);
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->FileName(), QString::fromStdString(page));
    EXPECT_EQ(editor->synEdit->selectedText(), "Hello");
    int line = -1, index = -1, toLine = -1, toIndex = -1;
    editor->synEdit->getSelection(&line, &index, &toLine, &toIndex);
    EXPECT_EQ(line, 1);

    // A Latin-1 file is UTF-8 in its editor: the match is found by line and character.
    DoubleClick(*panel.tvResults, latin1Item->child(0));
    editor = ActiveEditor(window);
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->FileName(), QString::fromStdString(latin1));
    EXPECT_EQ(editor->synEdit->selectedText(), "hello");
}

TEST_F(ProjectSearchPanelTest, ReplaceChangesOpenTabsInTheirEditorsAndWritesClosedFilesOnly) {
    const std::string open = Write("site/open.html", "one foo\r\nfoo two\r\n");
    const std::string closed = Write("site/closed.html", "caf\xE9 foo\n");
    const std::string binary = Write("site/data.bin", std::string("foo\0foo", 7));
    const std::string stale = Write("site/stale.html", "foo\n");
    TProjectSearchPanel& panel = StartWithFiles({open, closed, binary, stale});
    TfrmMain& window = *Window;
    window.OpenDocument(QString::fromStdString(open));
    TSourceDocumentFrame* editor = ActiveEditor(window);
    ASSERT_NE(editor, nullptr);
    // Unsaved text of the tab is what is searched and changed.
    editor->synEdit->setText("foo one foo\r\nfoo two\r\n");
    editor->synEdit->setModified(true);
    const QString edited = editor->synEdit->text();

    Find(panel, "foo");
    QTreeWidgetItem* openItem = FileItem(panel, open);
    ASSERT_NE(openItem, nullptr);
    ASSERT_EQ(openItem->childCount(), 3);
    openItem->child(2)->setCheckState(0, Qt::Unchecked);
    EXPECT_EQ(openItem->checkState(0), Qt::PartiallyChecked);
    Write("site/stale.html", "foo, changed after the search\n");

    panel.edtReplace->setText(QString::fromUtf8("b\xC3\xA4r"));
    QTest::mouseClick(panel.btnReplace, Qt::LeftButton);

    EXPECT_EQ(editor->synEdit->text(), QString::fromUtf8("b\xC3\xA4r one b\xC3\xA4r\r\nfoo two\r\n"));
    EXPECT_EQ(ReadBytes(open), "one foo\r\nfoo two\r\n");
    EXPECT_EQ(ReadBytes(closed), "caf\xE9 b\xE4r\n"); // still Latin-1
    EXPECT_EQ(ReadBytes(binary), std::string("foo\0foo", 7));
    EXPECT_EQ(ReadBytes(stale), "foo, changed after the search\n");
    const QStringList log = LogTexts();
    ASSERT_GE(log.size(), 4);
    EXPECT_EQ(log.mid(log.size() - 4),
              (QStringList{QString::fromStdString(open) + " - 2 replacements",
                           QString::fromStdString(closed) + " - 1 replacement",
                           QString::fromStdString(stale) + " - Changed since the search, not replaced",
                           "Replace in Project: 3 replacements in 2 files, 1 file not replaced"}));
    // The tab's whole change is one undo step.
    editor->synEdit->undo();
    EXPECT_EQ(editor->synEdit->text(), edited);
}

TEST_F(ProjectSearchPanelTest, SearchesUnderTheSourceRootAndRefusesABadExpression) {
    const std::string listed = Write("site/listed.html", "target\n");
    const std::string unlisted = Write("site/sub/unlisted.js", "var target;\n");
    TProjectSearchPanel& panel = StartWithFiles({listed});

    Find(panel, "target");
    EXPECT_EQ(panel.tvResults->topLevelItemCount(), 1);
    panel.cboScope->setCurrentIndex(TProjectSearchPanel::SourceRootFiles);
    Find(panel, "target");
    EXPECT_EQ(panel.tvResults->topLevelItemCount(), 2);
    EXPECT_NE(FileItem(panel, unlisted), nullptr);

    panel.chkRegularExpression->setChecked(true);
    panel.edtFind->setText("tar(get");
    QTest::mouseClick(panel.btnFind, Qt::LeftButton);
    ASSERT_EQ(Script.Messages().size(), 1);
    EXPECT_TRUE(Script.Messages().front().startsWith("The regular expression is not valid: "))
        << Script.Messages().front().toStdString();
    EXPECT_FALSE(panel.IsSearching());
    EXPECT_EQ(panel.tvResults->topLevelItemCount(), 2); // the last results stay
}
