/*
 * Drives the main window from an empty profile to a published page, using only its commands and
 * the modal dialogs they open: the new-project wizard, project properties, global tags, the HTML
 * editor's custom tag dialog and publish. Each modal is answered through AnswerModal. File names
 * and input strings are queued in Script just before the command that asks for them, so each
 * assignment must come before its trigger. The final byte comparison shows the project name, a
 * project tag, a global tag and a custom tag wrap all applied in one published page.
 */
#include "MainWindowFixture.h"
#include "ModalDialogs.h"
#include "editors/uCustTags.h"
#include "editors/uDropDownComboBox.h"
#include "editors/uFrameHTMLEditor.h"
#include "editors/uSourceEditor.h"
#include "platform/uScriptedSecretStore.h"
#include "project/uDLGProperties.h"
#include "project/uTagEditor.h"
#include "project/uWizNewProject.h"
#include "publish/uDLGBrioTags.h"
#include "publish/uDLGPublish.h"
#include "workbench/uDocumentTabs.h"

#include <QAction>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QIcon>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QStackedWidget>
#include <QTest>
#include <QToolButton>
#include <Qsci/qsciscintilla.h>

using NewSiteEndToEndTest = TMainWindowFixture;

namespace {

// Chooses the last entry as a user would: it opens the popup, waits until its window is exposed,
// then clicks the centre of the last row. Unlike setCurrentIndex, this lets the combo react as it
// does to a real pick.
void PickLast(QComboBox* combo) {
    combo->showPopup();
    QAbstractItemView* view = combo->view();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(view->window()));
    // The last row is count - 1 in the combo's model column; the custom tag made just before is
    // expected to be that row.
    const QModelIndex index = view->model()->index(combo->count() - 1, combo->modelColumn());
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(index).center());
}

} // namespace

// From an empty home folder to a published site, through the window's commands only.
TEST_F(NewSiteEndToEndTest, AWizardProjectWithItsTagsAndACustomTagIsPublished) {
    UseTestFrames = false;
    QIcon::setFallbackThemeName(QStringLiteral("breeze")); // as the program's application object does
    // The scripted store is installed only while scopedSecrets lives, which is until the test
    // ends.
    TScriptedSecretStore secrets;
    TScopedSecretStore scopedSecrets(secrets);
    // Each placeholder has its own source: #PROJNAME# the wizard's name, #SIGN# the project tag
    // and #footer# the global tag. The expected output below shows all three replaced.
    const std::string page =
        Write("site/index.html", "<h1>#PROJNAME#</h1>\r\nWelcome\r\n#SIGN#\r\n#footer#\r\n");
    const std::string project = Path("site/site.Quorvel");
    Start();
    // No settings file exists yet, so everything the flow relies on is made by the commands below.
    ASSERT_FALSE(FileExists(ProfileRecord.ConfigFile));

    // The wizard: file name, name, the page.
    Script.FileNames = {{QString::fromStdString(page)}};
    ASSERT_TRUE(
        AnswerModal<TfrmWizNewProject>([&] { Window->Command(&TWindowCommands::actProjNew)->trigger(); },
                                       [&](TfrmWizNewProject& w) {
                                           w.feFilename->setText(QString::fromStdString(project));
                                           w.txtProject_Name->setText("Demo");
                                           w.ToolButton1->click();
                                           w.btnFinish->click();
                                       }));
    ASSERT_EQ(Window->ProjectFile(), project);

    // The properties: the Destination Root and the project tag SIGN.
    Script.Inputs = {QString("sign")};
    ASSERT_TRUE(
        AnswerModal<TfrmDLGProperties>([&] { Window->Command(&TWindowCommands::actProjProp)->trigger(); },
                                       [&](TfrmDLGProperties& d) {
                                           d.deProj_DestRoot->setText(QString::fromStdString(Path("public")));
                                           d.BrioTags->btnAddTag->click();
                                           d.BrioTags->memTag->setText("Ann");
                                           d.ButtonPanel1->button(QDialogButtonBox::Ok)->click();
                                       }));

    // The global tag FOOTER.
    Script.Inputs = {QString("footer")};
    ASSERT_TRUE(
        AnswerModal<TfrmDLGBrioTags>([&] { Window->Command(&TWindowCommands::actToolsBrioTags)->trigger(); },
                                     [&](TfrmDLGBrioTags& d) {
                                         d.Tags->btnAddTag->click();
                                         d.Tags->memTag->setText("(c) 2025");
                                         d.Tags->btnSaveTag->click();
                                         d.ButtonPanel1->button(QDialogButtonBox::Close)->click();
                                     }));

    // The page in its editor; the custom tag Box, made in its dialog, wraps "Welcome".
    Window->OpenDocument(QString::fromStdString(page));
    // The cast fails, and the assert stops the test, unless the opened page landed in an HTML
    // editor frame.
    auto* editor = qobject_cast<TframeHTMLEditor*>(Parts(*Window).pcMDI()->ActiveFrame());
    ASSERT_NE(editor, nullptr);
    // Box is the name asked for when the custom tag dialog's ToolButton1 adds a tag; its before
    // and after texts wrap whatever is selected.
    Script.Inputs = {QString("Box")};
    ASSERT_TRUE(AnswerModal<TfrmDLGCustomTags>([&] { editor->ToolButton36->click(); },
                                               [&](TfrmDLGCustomTags& d) {
                                                   d.ToolButton1->click();
                                                   d.synBefore->setText("<div class=\"box\">");
                                                   d.synAfter->setText("</div>");
                                                   d.ButtonPanel1->button(QDialogButtonBox::Ok)->click();
                                               }));
    editor->synEdit->setSelection(1, 0, 1, 7);
    // The new tag is the combo's last entry, so picking it wraps the selection; the expected
    // output shows the opening text before Welcome and the closing text right after it.
    PickLast(editor->cboCustomTags);
    // The save puts the wrapped text on disk before publishing runs.
    Window->Command(&TWindowCommands::actFileSave)->trigger();

    // Publish once and close.
    bool published = false;
    ASSERT_TRUE(
        AnswerModal<TfrmDLGPublish>([&] { Window->Command(&TWindowCommands::actProjPublish)->trigger(); },
                                    [&](TfrmDLGPublish& d) {
                                        d.btnPublish->click();
                                        published = true;
                                        d.ButtonPanel1->button(QDialogButtonBox::Close)->click();
                                    }));
    ASSERT_TRUE(published);
    // Each substituted tag value is followed by its own line end, which is why a doubled CRLF
    // follows Ann and the footer text.
    EXPECT_EQ(ReadBytes(Path("public/index.html")),
              "<h1>Demo</h1>\r\n<div class=\"box\">\r\nWelcome</div>\r\n\r\nAnn\r\n\r\n(c) 2025\r\n\r\n");
    // No message box may appear at any step; if one did, their texts are printed joined by "|".
    EXPECT_TRUE(Script.Messages().isEmpty()) << Script.Messages().join("|").toStdString();
}
