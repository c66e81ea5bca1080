/*
 * Drives the real main window through its command actions, buttons and keyboard shortcuts, then
 * checks tabs, files on disk, the log and the dialogs recorded by Script. Each test starts the
 * window through TMainWindowFixture and opens files written into the test folder. Tests that set
 * UseTestFrames to false get the real editor frames, so their buttons and synEdit widgets exist.
 * The last test reads the TWindowCommands table as a flat array of QAction pointers and ties each
 * entry to exactly one command unit.
 */
#include "MainWindowFixture.h"
#include "editors/uDLGImage.h"
#include "editors/uFindDialog.h"
#include "editors/uFindReplace.h"
#include "editors/uFrameHTMLEditor.h"
#include "editors/uFrameScriptEditor.h"
#include "editors/uSourceEditor.h"
#include "workbench/commands/uCommandUnit.h"
#include "workbench/commands/uWindowCommandSet.h"
#include "workbench/uLogPanel.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QIcon>
#include <QLineEdit>
#include <QPointer>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <array>
#include <cstring>
#include <filesystem>
#include <map>

using TCommandsTest = TMainWindowFixture;

TEST_F(TCommandsTest, AFailingSaveBehindAnActionIsReportedAndTheTabKeepsItsText) {
    const std::string page = Write("gone/page.html", "old");
    TfrmMain& window = Start({QString::fromStdString(WriteProject("site.Quorvel", ""))});
    window.OpenDocument(QString::fromStdString(page));
    Frame(0)->Type("new ");
    // Removing the folder after opening makes the save fail: there must be one message starting
    // with the path, the frame stays modified with an asterisk on its tab, and no log line is
    // added.
    std::filesystem::remove_all(Path("gone"));
    const int logLines = LogTexts().size();

    window.Commands().actFileSave->trigger();
    ASSERT_EQ(Script.Messages().size(), 1);
    EXPECT_TRUE(Script.Messages()[0].startsWith(QString::fromStdString(page)))
        << Script.Messages()[0].toStdString();
    EXPECT_TRUE(Frame(0)->IsModified());
    EXPECT_EQ(Parts(window).pcMDI()->tabText(0), "page.html*");
    EXPECT_EQ(LogTexts().size(), logLines); // nothing claims the file was saved

    // The window carries on: the next command runs as usual.
    std::filesystem::create_directories(Path("gone"));
    // With the folder back, the same action saves; the typed text lands before the old content,
    // giving new old, and no second message appears.
    window.Commands().actFileSave->trigger();
    EXPECT_EQ(ReadBytes(page), "new old");
    EXPECT_EQ(Script.Messages().size(), 1);
}

TEST_F(TCommandsTest, TheEditorsOwnCloseButtonClosesItsTab) {
    UseTestFrames = false;
    const std::string page = Write("page.html", "<p>page</p>\n");
    TfrmMain& window = Start();
    window.OpenDocument(QString::fromStdString(page));
    auto* frame = qobject_cast<TframeHTMLEditor*>(Parts(window).pcMDI()->Frame(0));
    ASSERT_NE(frame, nullptr);
    // The QPointer turns null once the frame is deleted, which tells a hidden frame apart from a
    // freed one.
    const QPointer<TframeHTMLEditor> watch(frame);
    frame->PageControl1->setCurrentWidget(frame->tsTBSimple);
    // Waits up to 5000 ms for the close button to become visible after its tab page is shown.
    EXPECT_TRUE(QTest::qWaitFor([&] { return frame->btnClose->isVisible(); }, 5000));
    EXPECT_EQ(frame->btnClose->defaultAction(), window.Commands().actFileClose);

    // The click's handling returns into the button and the frame holding it, so the frame
    // must outlive it and be freed from the event loop.
    QTest::mouseClick(frame->btnClose, Qt::LeftButton);
    EXPECT_EQ(TabCount(), 0);
    EXPECT_FALSE(watch.isNull());
    EXPECT_FALSE(frame->isVisible());
    // Running the posted deferred deletes here frees the frame, which shows it was queued for
    // deletion rather than destroyed during the click.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(watch.isNull());
    EXPECT_EQ(ReadBytes(page), "<p>page</p>\n");
}

TEST_F(TCommandsTest, TheWindowsKeysRunTheWindowsCommandsInBothEditors) {
    UseTestFrames = false;
    const std::string project = WriteProject("site.Quorvel", "");
    const std::string page = Write("page.html", "abc\n");
    const std::string script = Write("code.js", "abc\n");
    TfrmMain& window = Start({QString::fromStdString(project)});
    // Activating the window and waiting for it lets the shortcuts below reach this window.
    QApplication::setActiveWindow(&window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));

    for (const std::string& file : {page, script}) {
        SCOPED_TRACE(file);
        window.OpenDocument(QString::fromStdString(file));
        auto* frame = qobject_cast<TSourceDocumentFrame*>(Parts(window).pcMDI()->ActiveFrame());
        ASSERT_NE(frame, nullptr);
        const QString text = frame->synEdit->text();
        // Selects all before each key, so an unhandled key would type over the text; an unchanged
        // text shows the key ran a command instead.
        const auto press = [&](Qt::Key key, Qt::KeyboardModifiers modifiers) {
            QApplication::setActiveWindow(&window);
            frame->synEdit->setFocus();
            frame->synEdit->selectAll();
            QTest::keyClick(frame->synEdit, key, modifiers);
            EXPECT_EQ(frame->synEdit->text(), text); // nothing was put into the document
        };

        press(Qt::Key_F, Qt::ControlModifier);
        EXPECT_TRUE(frame->FindReplace->dlgFind()->isVisible());
        frame->FindReplace->dlgFind()->hide();
        press(Qt::Key_H, Qt::ControlModifier);
        EXPECT_TRUE(frame->FindReplace->dlgReplace()->isVisible());
        frame->FindReplace->dlgReplace()->hide();
        press(Qt::Key_F12, Qt::AltModifier); // Save Template, its name dialog cancelled
        ASSERT_FALSE(Script.Shown.empty());
        EXPECT_EQ(Script.Shown.back().Text, "Enter Template Name no ext");

        // Adding the file marks the project modified, so the key is shown to save the project,
        // whose Files list then ends with this file, while the document stays unmodified and
        // unchanged on disk.
        window.AddFileToProject(file);
        press(Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier);
        EXPECT_FALSE(window.Session().Modified()); // the project was saved, not the document
        EXPECT_EQ(IniList(project, "Files").back(), file);
        EXPECT_FALSE(frame->IsModified());
        EXPECT_EQ(ReadBytes(file), "abc\n");
    }
}

TEST_F(TCommandsTest, ProjectSaveAndSaveAllShowDifferentIcons) {
    UseSystemIconTheme();
    TfrmMain& window = Start();
    const auto toolBarIcon = [&window](QAction* action) {
        auto* button = qobject_cast<QToolButton*>(Parts(window).ToolBar1()->widgetForAction(action));
        EXPECT_NE(button, nullptr) << action->text().toStdString();
        // A missing tool button yields a null image, which the assertions below stop on.
        return button ? button->icon().pixmap(QSize(16, 16)).toImage() : QImage();
    };
    const QImage projectSave = toolBarIcon(window.Commands().actProjSave);
    const QImage saveAll = toolBarIcon(window.Commands().actFileSaveAll);
    const QImage fileSave = toolBarIcon(window.Commands().actFileSave);
    ASSERT_FALSE(projectSave.isNull());
    ASSERT_FALSE(saveAll.isNull());
    EXPECT_NE(projectSave, saveAll);
    EXPECT_NE(projectSave, fileSave);
}

TEST_F(TCommandsTest, ImageFileKeyOpensTheInsertImageDialogOfTheActiveHtmlPage) {
    UseTestFrames = false;
    const std::string page = Write("site/page.html", "<p>x</p>");
    TfrmMain& window = Start();
    window.OpenDocument(QString::fromStdString(page));
    auto* editor = qobject_cast<TframeHTMLEditor*>(Parts(window).pcMDI()->ActiveFrame());
    ASSERT_NE(editor, nullptr);
    ASSERT_TRUE(editor->btnInsertImage->defaultAction() == window.Commands().actInsertImage);
    QApplication::setActiveWindow(&window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    editor->synEdit->setFocus();
    editor->synEdit->setCursorPosition(0, 3);
    QString shownFor;
    // A zero-delay timer fires inside the event loop of the modal dialog that the key press opens;
    // it fills in and accepts the image dialog and closes any other modal, so the test cannot
    // hang.
    QTimer::singleShot(0, &window, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        if (auto* dialog = qobject_cast<TfrmDLGImage*>(modal)) {
            shownFor = dialog->DocumentFileName;
            dialog->pcType->setCurrentWidget(dialog->tsSimple);
            dialog->feImage->setText(QStringLiteral("pic.png"));
            dialog->accept();
        } else if (modal) {
            modal->close();
        }
    });
    QTest::keyClick(editor->synEdit, Qt::Key_I, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(shownFor, QString::fromStdString(page));
    EXPECT_EQ(editor->synEdit->text(), R"(<p><img src="pic.png" width="0" height="0" alt="">x</p>)");
}

namespace {

// Every entry of the command table, read as the array of actions the table is.
constexpr std::size_t TableSize = sizeof(TWindowCommands) / sizeof(QAction*);
// TableSize divides the table's size by one pointer's size; this assertion fails to compile when
// that size is not an exact multiple.
static_assert(sizeof(TWindowCommands) == TableSize * sizeof(QAction*), "the table holds actions only");

std::array<QAction*, TableSize> TableEntries(const TWindowCommands& table) {
    std::array<QAction*, TableSize> entries{};
    // Copies the table's bytes into the array, which relies on TWindowCommands holding only
    // QAction pointer fields with no gaps between them.
    std::memcpy(entries.data(), &table, sizeof(TWindowCommands));
    return entries;
}

} // namespace

TEST_F(TCommandsTest, EveryCommandOfTheTableIsMadeByExactlyOneUnitAndIsTheWindows) {
    TfrmMain& window = Start();
    const QList<TCommandUnit*> units = window.findChildren<TCommandUnit*>();
    QStringList names;
    for (const TCommandUnit* unit : units)
        names << unit->objectName();
    EXPECT_EQ(names, QStringList({"FileCommands", "ProjectCommands", "EditCommands", "PublishCommands",
                                  "ToolsCommands", "HelpCommands"}));

    // Each unit's action is the one its table entry holds: a second unit making the same entry
    // would leave the first one's action out of the table.
    std::map<QAction*, QString> makers;
    for (const TCommandUnit* unit : units) {
        ASSERT_EQ(unit->Actions().size(), static_cast<qsizetype>(unit->Commands().size()));
        for (std::size_t i = 0; i < unit->Commands().size(); ++i) {
            QAction* action = unit->Actions()[static_cast<qsizetype>(i)];
            SCOPED_TRACE(action->objectName().toStdString());
            // unit->Commands()[i] is a pointer to a TWindowCommands member; applied to the
            // window's table it must give the action this unit made.
            EXPECT_EQ(window.Commands().*(unit->Commands()[i]), action);
            // emplace gives false in second when the action is already recorded, which would mean
            // two units claim it.
            EXPECT_TRUE(makers.emplace(action, unit->objectName()).second);
        }
    }
    // Each entry was made by a unit and is one of the window's actions, so that its key works.
    const QList<QAction*> windowActions = window.actions();
    for (QAction* entry : TableEntries(window.Commands())) {
        ASSERT_NE(entry, nullptr) << "an entry of the table that no unit makes";
        SCOPED_TRACE(entry->objectName().toStdString());
        EXPECT_TRUE(makers.contains(entry));
        EXPECT_TRUE(windowActions.contains(entry));
    }
    // Equal counts, together with the checks above, mean each entry comes from exactly one unit.
    EXPECT_EQ(makers.size(), TableSize);

    // Made alone, for a frame without the window, the table is whole and its commands do nothing.
    TWindowCommandSet alone(nullptr);
    for (QAction* entry : TableEntries(alone))
        ASSERT_NE(entry, nullptr);
    for (QAction* action : alone.All())
        action->trigger();
    EXPECT_TRUE(Script.Shown.empty());
    EXPECT_TRUE(Script.FileDialogs.empty());
}
