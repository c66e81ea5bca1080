/*
 * Tests the About dialog TfrmDLGAbout against sample programs whose version blocks have known
 * content, against /bin/true, which has no block, and against the editor program. Every dialog is
 * built over the fixture's Owner widget while a TScriptedPlatform is installed through
 * TScopedPlatform, so the addresses the dialog opens can be read back from Script.OpenedUrls().
 * Column reads one column of the vlApp table, so a test compares the label column or the value
 * column as one list. The tests cover the rows, tree-to-page navigation through PageRole, the
 * hover styling and clicks of the link labels, and the OK button.
 */
#include "dialogs/uDLGAbout.h"
#include "platform/uScriptedPlatform.h"
#include "storage/uSysHelpers.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QEnterEvent>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTableWidget>
#include <QTest>
#include <QTreeWidget>
#include <gtest/gtest.h>

namespace {

class AboutTest : public ::testing::Test {
protected:
    // Declared before ScopedPlatform, so it is constructed first and destroyed last; the guard
    // installs it and must never outlive it.
    TScriptedPlatform Script;
    TScopedPlatform ScopedPlatform{Script};
    // Parent handed to every dialog; the first test checks that the dialog keeps it as
    // parentWidget.
    QWidget Owner;

    // Walks rows 0 to rowCount()-1 of vlApp and collects the cell text of one column, top to
    // bottom.
    [[nodiscard]] static QStringList Column(const TfrmDLGAbout& dialog, int column) {
        QStringList texts;
        for (int row = 0; row < dialog.vlApp->rowCount(); ++row)
            texts << dialog.vlApp->item(row, column)->text();
        return texts;
    }
};

TEST_F(AboutTest, ShowsTheVersionBlockAndTheMachineInItsTenRows) {
    const TfrmDLGAbout dialog(&Owner, QStringLiteral(QUORVEL_SAMPLE_FULL));
    EXPECT_EQ(dialog.windowTitle(), "About Quorvel Version 1.2.65535.40000");
    EXPECT_EQ(dialog.txtCurrentVersion->text(), "1.2.65535.40000");
    EXPECT_EQ(dialog.parentWidget(), &Owner);
    // Ten labels, the first five from the version block and the last five from the machine.
    EXPECT_EQ(Column(dialog, 0), QStringList({"Version", "Product Version", "Description", "Comments",
                                              "Copyright", "Current Username", "Computer Name",
                                              "Windows Directory", "System Directory", "Temp Directory"}));
    // Rows 5 to 9 depend on the machine running the test, so they are compared with the same
    // helper calls, not with fixed text. The version 1.2.65535.40000 is the sample's two halves,
    // (1, 2) and (65535, 40000).
    EXPECT_EQ(
        Column(dialog, 1),
        QStringList({"1.2.65535.40000", "1.2-sample", "Version sample", "Carries a block of known content.",
                     "Copyright (C) the sample's authors", QString::fromStdString(GetCurrentUser()),
                     QString::fromStdString(GetMachineName()), QString::fromStdString(GetWindowsDir()),
                     QString::fromStdString(GetSystemDir()), QString::fromStdString(GetTempDir())}));
    // Both sides of the comparison above would match if a helper returned empty, so the user row
    // (5) and the temp-folder row (9) must also hold text.
    EXPECT_FALSE(Column(dialog, 1)[5].isEmpty());
    EXPECT_FALSE(Column(dialog, 1)[9].isEmpty());
    // It opens on the About page with the first node selected.
    EXPECT_EQ(dialog.tvAbout->currentItem(), dialog.tvAbout->topLevelItem(0));
    EXPECT_EQ(dialog.nbAbout->currentWidget(), dialog.pgAbout);
    EXPECT_FALSE(dialog.imgIcon->pixmap().isNull());
}

// The program's icon is built in, but not in a folder searched as an icon theme folder: every
// theme icon the window looks up would probe each folder of the theme there.
TEST_F(AboutTest, TheBuiltInProgramIconStaysOutOfTheThemeFolders) {
    EXPECT_FALSE(QuorvelIcon().isNull());
    EXPECT_FALSE(QuorvelIcon().pixmap(48, 48).isNull());
    for (const QString& path : QIcon::themeSearchPaths())
        if (path.startsWith(QLatin1Char(':'))) {
            SCOPED_TRACE(path.toStdString());
            EXPECT_EQ(QDir(path).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());
        }
}

// The first case has a version but no translation table, so its strings cannot be found. /bin/true
// has no block at all and reads as 0.0.0.0. In both cases the machine rows are still filled.
TEST_F(AboutTest, ExecutablesWithoutStringsOrWithoutABlockLeaveTheirRowsEmpty) {
    const struct {
        QString Executable;
        QString Version;
    } cases[] = {
        {QStringLiteral(QUORVEL_SAMPLE_NO_TRANSLATION), "1.2.65535.40000"},
        {"/bin/true", "0.0.0.0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Executable.toStdString());
        const TfrmDLGAbout dialog(&Owner, c.Executable);
        EXPECT_EQ(dialog.windowTitle(), "About Quorvel Version " + c.Version);
        EXPECT_EQ(Column(dialog, 1).mid(0, 5), QStringList({c.Version, "", "", "", ""}));
        EXPECT_EQ(Column(dialog, 1)[5], QString::fromStdString(GetCurrentUser()));
    }
}

// Without an executable argument, the dialog reads the running program, which is this test binary.
TEST_F(AboutTest, ShowsTheVersionOfTheRunningProgramOrOfTheEditor) {
    const TfrmDLGAbout own(&Owner); // this test program carries no block
    EXPECT_EQ(own.windowTitle(), "About Quorvel Version 0.0.0.0");

    const TfrmDLGAbout editor(&Owner, QStringLiteral(QUORVEL_EDITOR_PROGRAM));
    // QUORVEL_FILE_VERSION is joined to the preceding literal by adjacent string literal
    // concatenation, so it must expand to a string literal.
    EXPECT_EQ(editor.windowTitle(), "About Quorvel Version " QUORVEL_FILE_VERSION);
    EXPECT_EQ(Column(editor, 1).mid(0, 3),
              QStringList({QUORVEL_FILE_VERSION, QUORVEL_PRODUCT_VERSION, "Quorvel web site editor"}));
}

// Nodes are clicked in the order 1, 3, 2, 0, so every click changes the page. The Links node (3)
// leads to page 4, so the page comes from the item's PageRole data, not from its position in the
// tree.
TEST_F(AboutTest, ClickingANodeShowsItsPageAndEmptySpaceKeepsThePage) {
    TfrmDLGAbout dialog(&Owner, "/bin/true");
    dialog.show();
    // The window must be exposed before visualItemRect gives the geometry that the mouse clicks
    // aim at.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    QTreeWidget* tree = dialog.tvAbout;
    ASSERT_EQ(tree->topLevelItemCount(), 4);
    const struct {
        int Node;
        const char* Caption;
        int Page;
        QWidget* Widget;
    } nodes[] = {
        {1, "Application Details", 1, dialog.pgAppDetails},
        {3, "Links", 4, dialog.pgLinks},
        {2, "With Thanks", 2, dialog.pgThanks},
        {0, "About", 0, dialog.pgAbout},
    };
    for (const auto& node : nodes) {
        SCOPED_TRACE(node.Caption);
        QTreeWidgetItem* item = tree->topLevelItem(node.Node);
        EXPECT_EQ(item->text(0), node.Caption);
        EXPECT_EQ(item->data(0, TfrmDLGAbout::PageRole).toInt(), node.Page);
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualItemRect(item).center());
        EXPECT_EQ(dialog.nbAbout->currentIndex(), node.Page);
        EXPECT_EQ(dialog.nbAbout->currentWidget(), node.Widget);
    }

    // Application Details is selected first, so a click on empty space that changed the page would
    // show.
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {},
                      tree->visualItemRect(tree->topLevelItem(1)).center());
    const QRect last = tree->visualItemRect(tree->topLevelItem(3));
    const QPoint empty(last.center().x(), last.bottom() + 20);
    // These two guards make sure the point 20 pixels below the last node is inside the viewport
    // and hits no item. Otherwise the test stops instead of passing without clicking empty space.
    ASSERT_LT(empty.y(), tree->viewport()->height());
    ASSERT_EQ(tree->itemAt(empty), nullptr);
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, empty);
    EXPECT_EQ(dialog.nbAbout->currentWidget(), dialog.pgAppDetails);
}

TEST_F(AboutTest, LinkLabelsTurnBoldItalicWhileHoveredAndOpenTheirAddressOnAClick) {
    TfrmDLGAbout dialog(&Owner, "/bin/true");
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    ASSERT_FALSE(dialog.LinkLabels.isEmpty());

    QStringList addresses;
    for (QLabel* label : dialog.LinkLabels) {
        SCOPED_TRACE(label->text().toStdString());
        EXPECT_TRUE(label->toolTip().startsWith("https://"));
        EXPECT_EQ(label->cursor().shape(), Qt::PointingHandCursor);
        EXPECT_EQ(label->palette().color(QPalette::WindowText), QColor(Qt::blue));
        EXPECT_TRUE(label->font().underline());
        EXPECT_FALSE(label->font().bold() || label->font().italic());

        // The enter event is sent straight to the label, so the result does not depend on where
        // the real pointer is.
        QEnterEvent enter(QPointF(1, 1), QPointF(1, 1), QPointF(1, 1));
        QApplication::sendEvent(label, &enter);
        EXPECT_TRUE(label->font().bold());
        EXPECT_TRUE(label->font().italic());
        EXPECT_TRUE(label->font().underline());
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(label, &leave);
        EXPECT_FALSE(label->font().bold());
        EXPECT_FALSE(label->font().italic());
        EXPECT_TRUE(label->font().underline());

        // A label lies on either the Links page or the Thanks page. That page is shown first so
        // the label is visible and receives the click.
        dialog.nbAbout->setCurrentWidget(dialog.pgLinks->isAncestorOf(label) ? dialog.pgLinks
                                                                             : dialog.pgThanks);
        // OpenedUrls must end up with exactly one entry per label, so only the left click may open
        // the address.
        QTest::mouseClick(label, Qt::RightButton);
        QTest::mouseClick(label, Qt::LeftButton);
        addresses << label->toolTip();
    }
    EXPECT_EQ(Script.OpenedUrls(), addresses);
    EXPECT_TRUE(dialog.isVisible());

    // OK both hides the dialog and sets its result to Accepted.
    QTest::mouseClick(dialog.ButtonPanel1->button(QDialogButtonBox::Ok), Qt::LeftButton);
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
}

} // namespace
