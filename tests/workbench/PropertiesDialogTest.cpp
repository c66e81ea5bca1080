/*
 * Drives the project Properties dialog end to end through the main window and checks what it
 * shows, what it writes to the project file and what it sends to the secret store. The fixture
 * writes a project into the temporary folder, loads it, and opens the dialog through the window's
 * command. Each test scripts the dialog's answers inside AnswerModal, then reads the file back
 * with IniValue, IniList or raw bytes. The scripted secret store records every call and can be
 * made unavailable or slow. Message boxes, input prompts and file dialogs are answered from the
 * Script queues and logged there, so tests assert on what the user would have been told.
 */
#include "MainWindowFixture.h"
#include "ModalDialogs.h"
#include "editors/uFrameHTMLEditor.h"
#include "platform/uScriptedSecretStore.h"
#include "project/core/uProjectSession.h"
#include "project/uDLGProperties.h"
#include "project/uTagEditor.h"
#include "storage/uBigIni.h"
#include "storage/uDateTexts.h"
#include "storage/uFileIO.h"
#include "storage/uSysHelpers.h"
#include "workbench/uDocumentTabs.h"
#include "workbench/uFileBrowser.h"
#include "workbench/uLogPanel.h"

#include <QAction>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <Qsci/qsciscintilla.h>
#include <filesystem>

namespace {

// Expected text of the only message shown when the properties command runs with no project loaded.
const QString kNoProject = "No project filename exists!\n\rPlease create/save project first.";

/// A project in the temporary folder, opened in the window; the dialog is answered
/// through the window's F11 command with a scripted secret store.
class PropertiesDialogTest : public TMainWindowFixture {
protected:
    // Holds the passwords by key, the Available switch, the Error text, the recorded Calls and the
    // count of unanswered calls that StoreAnswered polls.
    TScriptedSecretStore Secrets;
    // Declared after Secrets, so by C++ member order it is built after the store it is given and
    // destroyed before it.
    TScopedSecretStore ScopedSecrets{Secrets};
    // Full path of the project file written by Open; tests rewrite it in place and reload it.
    std::string Project;

    void Open(const std::string& text) {
        // The project sits in its own "site" folder, which is what Folder() returns and what the
        // dialog proposes as SourceRoot.
        Project = WriteProject("site/site.Quorvel", text);
        Start();
        // Loading after Start means the window and its session exist before the project is read.
        Window->LoadProject(Project);
    }

    /// Opens the dialog with the window's command and answers it.
    bool Properties(const std::function<void(TfrmDLGProperties&)>& answer) {
        // Triggering the action takes the same path as the F11 key, so the dialog is built from
        // the loaded session as it would be for the user.
        return AnswerModal<TfrmDLGProperties>(
            [this] { Window->Command(&TWindowCommands::actProjProp)->trigger(); }, answer);
    }

    // OK and Cancel are clicked through the button box, so the dialog's own accept and reject
    // handling runs and not a bare close.
    static void Ok(TfrmDLGProperties& dialog) { dialog.ButtonPanel1->button(QDialogButtonBox::Ok)->click(); }
    static void Cancel(TfrmDLGProperties& dialog) {
        dialog.ButtonPanel1->button(QDialogButtonBox::Cancel)->click();
    }
    // Sets a check box row in an option list; the row number must exist, as item() is used without
    // a check.
    static void SetCheck(QListWidget* list, int row, bool on) {
        list->item(row)->setCheckState(on ? Qt::Checked : Qt::Unchecked);
    }
    /// Waits until the store has answered every call (a delete after OK is not waited for).
    bool StoreAnswered() {
        // Polls for up to 5000 ms while the event loop keeps running, so replies the store gives
        // late are delivered before the test reads the store.
        return QTest::qWaitFor([this] { return Secrets.Pending() == 0; }, 5000);
    }
    // Raw file contents, so line ends and key order can be compared byte for byte.
    [[nodiscard]] std::string Bytes() const { return ReadBytes(Project); }
    // Carries the trailing slash the dialog adds to folder fields.
    [[nodiscard]] std::string Folder() const { return Dir.Path("site") + "/"; }
};

/// Picks an entry of a pick list as the user does: opens its list and clicks the entry.
void Pick(QComboBox* combo, const QString& text) {
    // The popup is opened first so the click lands on a visible list, as a user's click would.
    combo->showPopup();
    QAbstractItemView* view = combo->view();
    const int row = combo->findText(text);
    // A missing entry stops the calling test here instead of clicking on row -1.
    ASSERT_GE(row, 0) << text.toStdString();
    // Waits for the popup window to be shown, since a click sent before that would be lost.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(view->window()));
    const QModelIndex index = view->model()->index(row, combo->modelColumn());
    // Scrolling first keeps the row's rectangle inside the viewport for long lists.
    view->scrollTo(index);
    // Clicking the row's centre selects it and closes the popup, which fires the combo's
    // activation signals as real use does.
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(index).center());
}

} // namespace

TEST_F(PropertiesDialogTest, ShowsEveryFieldAndWritesTheKeysInTheirOrderLeavingTheStatistics) {
    // Keys the dialog does not own, such as Modified and the Publishing statistics, must come back
    // unchanged and in the same place.
    Open("[Header]\nName=Demo\nAuthor=Ann\nEMail=ann@example.org\nTagLine=Small site\nCreated=01/02/2024\n"
         "Modified=03/04/2024\n[Description]\nCount=2\n1=First line\n2=Second line\n"
         "[Publishing]\nPublishedCount=4\nLastPublishedDate=05/06/2024\nLastPublishedTime=10:11:12\n"
         "LastPublishedBy=ann\nLastPublishedCount=12\n");
    // The project carries no Options section, so logging starts on; unchecking the log option
    // below must turn it off.
    ASSERT_TRUE(Window->LogEnabled());
    const bool answered = Properties([&](TfrmDLGProperties& d) {
        EXPECT_EQ(d.windowTitle(), "Project Properties / Settings");
        QStringList entries;
        for (int i = 0; i < d.tvMenu->topLevelItemCount(); ++i)
            entries << d.tvMenu->topLevelItem(i)->text(0);
        // Five pages in this order; the page indices used across the tests (2 BrioTags, 3
        // Publishing, 4 FTP) follow it.
        EXPECT_EQ(entries, QStringList({"Site Properties", "Options", "BrioTags", "Publishing", "FTP Site"}));
        EXPECT_EQ(d.nbProp->currentIndex(), 0);
        // A click on an entry of the tree shows its page.
        const QRect ftp = d.tvMenu->visualItemRect(d.tvMenu->topLevelItem(4));
        QTest::mouseClick(d.tvMenu->viewport(), Qt::LeftButton, {}, ftp.center());
        // Clicking the fifth tree entry shows stack page 4, so tree order and page order match.
        EXPECT_EQ(d.nbProp->currentIndex(), 4);

        EXPECT_EQ(d.txtProj_Name->text(), "Demo");
        EXPECT_EQ(d.txtProj_Author->text(), "Ann");
        EXPECT_EQ(d.txtProj_Email->text(), "ann@example.org"); // the wizard's EMail is Email
        EXPECT_EQ(d.txtProj_TagLine->text(), "Small site");
        EXPECT_EQ(d.deProj_CreatedDate->text(), "01/02/2024");
        EXPECT_EQ(d.memProj_Description->toPlainText(), "First line\nSecond line");
        // With no SourceRoot in the file, the project file's own folder is proposed, with a
        // trailing slash.
        EXPECT_EQ(d.deProj_SourceRoot->text().toStdString(), Folder());
        EXPECT_EQ(d.deProj_DestRoot->text(), "");
        // With no Options section in the file, every option in both lists starts checked.
        for (QListWidget* list : {d.chkLBOptions, d.chkLBProj_PubOptions})
            for (int row = 0; row < list->count(); ++row)
                EXPECT_EQ(list->item(row)->checkState(), Qt::Checked)
                    << list->item(row)->text().toStdString();
        // Port 21 and directory "/" are the defaults when the file has no FTP section.
        EXPECT_EQ(d.seFTP_Port->value(), 21);
        EXPECT_EQ(d.txtFTP_Directory->text(), "/");
        EXPECT_EQ(d.txtPub_PublishedCount->text(), "4");
        EXPECT_EQ(d.txtPub_LastPublishedDate->text(), "05/06/2024");
        EXPECT_EQ(d.txtPub_LastPublishedTime->text(), "10:11:12");
        EXPECT_EQ(d.txtPub_LastPublishedBy->text(), "ann");
        EXPECT_EQ(d.txtPub_LastFileCount->text(), "12");
        // Published statistics are shown but read-only; the expected bytes below show them written
        // back unchanged.
        EXPECT_FALSE(d.txtPub_PublishedCount->isEnabled());
        EXPECT_EQ(d.txtFTP_Host->placeholderText(), "Enter the host url/ip here");

        // Typed without a trailing slash; the expected bytes show DestRoot saved with one.
        d.deProj_DestRoot->setText(QString::fromStdString(Dir.Path("out"))); // no separator typed
        // Row 2 of the options list comes out as Log=0 in the expected bytes.
        SetCheck(d.chkLBOptions, 2, false);
        d.txtFTP_Host->setText("ftp.example.org");
        d.txtFTP_Username->setText("ann");
        Ok(d);
    });
    ASSERT_TRUE(answered);
    // New keys are appended to the end of their section and new sections after the existing ones,
    // with CRLF line ends and a blank line after each section. Password stays empty in the file
    // here because the store took it.
    EXPECT_EQ(
        Bytes(),
        "[Header]\r\nName=Demo\r\nAuthor=Ann\r\nEMail=ann@example.org\r\nTagLine=Small site\r\n"
        "Created=01/02/2024\r\nModified=03/04/2024\r\n\r\n"
        "[Description]\r\nCount=2\r\n1=First line\r\n2=Second line\r\n\r\n"
        "[Publishing]\r\nPublishedCount=4\r\nLastPublishedDate=05/06/2024\r\n"
        "LastPublishedTime=10:11:12\r\nLastPublishedBy=ann\r\nLastPublishedCount=12\r\n"
        "SourceRoot=" +
            Folder() + "\r\nDestRoot=" + Dir.Path("out") +
            "/\r\n"
            "Overwrite=1\r\nDuplicateDirs=1\r\n\r\n"
            "[Options]\r\nSaveOnPublish=1\r\nBrioTag=1\r\nLog=0\r\n\r\n"
            "[FTP]\r\nHost=ftp.example.org\r\nPort=21\r\nDirectory=/\r\nPassword=\r\nUsername=ann\r\n\r\n"
            "[BrioTags]\r\nCount=0\r\n\r\n");
    EXPECT_FALSE(Window->LogEnabled()); // "Log Publishing" takes effect at once
    // With logging off, the output panel is hidden as well.
    EXPECT_FALSE(Parts(*Window).pnlOutput()->isVisible());
}

TEST_F(PropertiesDialogTest, MissingKeysShowTheirDefaultsAndOKStoresThem) {
    // A project with only a name, so every other field shows its default.
    Open("[Header]\nName=Bare\n");
    ASSERT_TRUE(Properties([&](TfrmDLGProperties& d) {
        // A missing Created date defaults to today's short date text.
        EXPECT_EQ(d.deProj_CreatedDate->text().toStdString(), ShortDateText());
        EXPECT_EQ(d.seFTP_Port->value(), 21);
        EXPECT_EQ(d.txtPub_PublishedCount->text(), "0");
        EXPECT_EQ(d.txtPub_LastPublishedBy->text(), "");
        EXPECT_EQ(d.BrioTags->cboTag->count(), 0);
        Ok(d);
    }));
    // OK writes the defaults it showed, so Created and Port are now in the file.
    EXPECT_EQ(IniValue(Project, "Header", "Created"), ShortDateText());
    EXPECT_EQ(IniValue(Project, "FTP", "Port"), "21");
    EXPECT_EQ(IniValue(Project, "Publishing", "DestRoot"), "");
    // The statistics are never written by the dialog, so keys that were absent stay absent.
    EXPECT_EQ(IniValue(Project, "Publishing", "PublishedCount"), "<missing>");
    EXPECT_EQ(IniValue(Project, "Publishing", "LastPublishedCount"), "<missing>");
    // Nothing about the defaults is reported to the user.
    EXPECT_TRUE(Script.Messages().isEmpty());
}

TEST_F(PropertiesDialogTest, OkChangesTheOpenProjectWithoutAReload) {
    Open("[Header]\nName=Demo\n");
    // The new source root must exist as a folder for the browser to follow it.
    QDir().mkpath(QString::fromStdString(Dir.Path("pages")));
    // The browser starts at the project's folder, whose path has no trailing slash.
    ASSERT_EQ(Parts(*Window).tsBrowser()->Root().toStdString() + "/", Folder());
    // Counts SettingsChanged emissions from the live session; one OK must give exactly one.
    QSignalSpy changes(&Window->Session(), &TProjectSession::SettingsChanged);
    ASSERT_TRUE(Properties([&](TfrmDLGProperties& d) {
        d.deProj_SourceRoot->setText(QString::fromStdString(Dir.Path("pages")));
        d.txtProj_Name->setText("Renamed");
        Ok(d);
    }));
    // The session is updated in place rather than reloaded from the file.
    EXPECT_EQ(changes.count(), 1);
    EXPECT_EQ(Window->Session().Settings().Name, "Renamed");
    // The browser root drops the trailing slash that SourceRoot is stored with.
    EXPECT_EQ(Parts(*Window).tsBrowser()->Root().toStdString(), Dir.Path("pages")); // the browser follows
}

TEST_F(PropertiesDialogTest, F11WithoutAProjectOnlySaysSo) {
    Start();
    // The window must be active for the F11 key click to reach its shortcut.
    QApplication::setActiveWindow(Window.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(Window.get()));
    QTest::keyClick(Window.get(), Qt::Key_F11);
    EXPECT_EQ(Script.Messages(), QStringList({kNoProject}));
    // No modal dialog remains open after the message.
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

TEST_F(PropertiesDialogTest, TagButtonsWorkOnTheFileAtOnceAndSurviveCancel) {
    // One tag, HEADER, whose text is a single line.
    Open("[Header]\nName=Demo\n[BrioTags]\nCount=1\n1=HEADER\n[HEADER_Define]\nCount=1\n1=<h1>Hi</h1>\n");
    const std::string before = Bytes();
    // Three answers for the name prompt: a lowercase new name, a name differing only in case from
    // it, and a cancelled prompt.
    Script.Inputs = {QString("footer"), QString("Footer"), std::nullopt};
    ASSERT_TRUE(Properties([&](TfrmDLGProperties& d) {
        TTagEditor& tags = *d.BrioTags;
        // No tag is selected when the dialog opens, so the text box starts empty.
        EXPECT_EQ(tags.cboTag->currentIndex(), -1);
        Pick(tags.cboTag, "HEADER");
        EXPECT_EQ(tags.memTag->text(), "<h1>Hi</h1>");

        tags.btnAddTag->click(); // footer
        // A lowercase name is stored upper-cased, appended after the existing tags, selected, and
        // shown with empty text.
        EXPECT_EQ(tags.Names(), std::vector<std::string>({"HEADER", "FOOTER"}));
        EXPECT_EQ(tags.SelectedName(), "FOOTER");
        EXPECT_EQ(tags.memTag->text(), "");
        EXPECT_EQ(Bytes(), before); // adding writes nothing
        tags.memTag->setText("<hr>\n(c) me");
        // "Footer" is upper-cased to FOOTER, which exists, so no second entry is made and the text
        // typed for it stays.
        tags.btnAddTag->click(); // Footer: selects the existing entry, text untouched
        EXPECT_EQ(tags.Names().size(), 2U);
        EXPECT_EQ(tags.memTag->text(), "<hr>\n(c) me");
        tags.btnAddTag->click(); // cancelled
        EXPECT_EQ(tags.Names().size(), 2U);

        // Save writes both the tag list and the selected tag's lines to the file at once, while
        // the dialog is still open.
        tags.btnSaveTag->click();
        EXPECT_EQ(IniList(Project, "BrioTags"), std::vector<std::string>({"HEADER", "FOOTER"}));
        // The text box's newline splits the text into one list entry per line.
        EXPECT_EQ(IniList(Project, "FOOTER_Define"), std::vector<std::string>({"<hr>", "(c) me"}));

        Pick(tags.cboTag, "HEADER");
        // Deletion writes to the file at once and clears the selection and the text.
        tags.btnDeleteTag->click();
        EXPECT_EQ(tags.cboTag->currentIndex(), -1);
        EXPECT_EQ(tags.memTag->text(), "");
        d.txtProj_Name->setText("Changed but cancelled");
        Cancel(d);
    }));
    // Script.Questions logs confirmation prompts; none was asked for the delete.
    EXPECT_EQ(Script.Questions().size(), 0); // deletion asks nothing
    // Cancel undoes neither the save nor the delete done by the tag buttons; only the page fields
    // are dropped.
    EXPECT_EQ(IniList(Project, "BrioTags"), std::vector<std::string>({"FOOTER"}));
    // Deleting a tag also removes its _Define section.
    EXPECT_EQ(IniValue(Project, "HEADER_Define", "Count"), "<missing>");
    EXPECT_EQ(IniValue(Project, "Header", "Name"), "Demo");

    // OK saves the selected tag's text before it writes the fields.
    ASSERT_TRUE(Properties([&](TfrmDLGProperties& d) {
        Pick(d.BrioTags->cboTag, "FOOTER");
        d.BrioTags->memTag->setText("<hr>\n(c) 2025\n");
        Ok(d);
    }));
    // The trailing newline gives an empty last line, so three entries are stored with "" last.
    EXPECT_EQ(IniList(Project, "FOOTER_Define"), std::vector<std::string>({"<hr>", "(c) 2025", ""}));
}

TEST_F(PropertiesDialogTest, TagTextsLoadFromAndSaveToFiles) {
    Open("[Header]\nName=Demo\n[BrioTags]\nCount=1\n1=SIGN\n");
    // CRLF on one line and a bare LF on the last, to show how the text box takes mixed line ends.
    const std::string source = Write("texts/sign.txt", "Ann\r\nEditor\n");
    // Queued answers for three file dialogs: a file to load, a copy to write, and a copy inside a
    // folder that does not exist.
    Script.FileNames = {{QString::fromStdString(source)},
                        {QString::fromStdString(Path("texts/copy.txt"))},
                        {QString::fromStdString(Path("no/such/folder/copy.txt"))}};
    ASSERT_TRUE(Properties([&](TfrmDLGProperties& d) {
        TTagEditor& tags = *d.BrioTags;
        // Without a selected tag the button does nothing, so the first queued file name is still
        // unused.
        tags.btnOpen->click(); // no tag selected: no dialog
        EXPECT_TRUE(Script.FileDialogs.empty());
        Pick(tags.cboTag, "SIGN");
        tags.btnOpen->click();
        ASSERT_EQ(Script.FileDialogs.size(), 1U);
        EXPECT_EQ(Script.FileDialogs[0].Caption, "Load Tag Contents From File");
        EXPECT_EQ(Script.FileDialogs[0].Filter, "Any File (*.*)");
        // CRLF becomes LF in the text box and the final line end is dropped.
        EXPECT_EQ(tags.memTag->text(), "Ann\nEditor");
        EXPECT_EQ(IniValue(Project, "SIGN_Define", "Count"), "<missing>"); // not saved yet
        tags.btnSaveAs->click();
        EXPECT_EQ(Script.FileDialogs[1].Caption, "Save Tag Contents As...");
        // Save As writes CRLF line ends and ends the file with one.
        EXPECT_EQ(ReadBytes(Path("texts/copy.txt")), "Ann\r\nEditor\r\n");
        tags.btnSaveAs->click(); // a folder that does not exist: reported, the dialog stays
        // The failed write gives one message and leaves the dialog open.
        EXPECT_EQ(Script.Messages().size(), 1);
        EXPECT_TRUE(d.isVisible());
        Cancel(d);
    }));
}

TEST_F(PropertiesDialogTest, TheFtpPasswordGoesToTheSecretStoreNotTheProjectFile) {
    // The store key is built from host, port and user, so it changes when any of them changes.
    const QString key = TfrmDLGProperties::PasswordKey("ftp.example.org", 21, "ann");
    const std::string account = "[FTP]\nHost=ftp.example.org\nUsername=ann\n";
    struct TCase {
        const char* Name;
        std::string FtpPassword;       // as stored in the project file
        std::optional<QString> Stored; // in the secret store before
        bool Available;
        QString Shown;         // in the password field
        QString Typed;         // typed before OK ("" leaves it; "-" clears it)
        std::string FileAfter; // FTP/Password after OK
        std::optional<QString> StoreAfter;
        bool Warned; // the page says no store answers
    };
    // The old way a password was kept in the project file, as the dialog still reads and writes it
    // when no store answers.
    const std::string legacy = ScrambleText("s3cret", 7);
    // Trace of the first case: the file holds the scrambled "s3cret", the store is empty and
    // available, so the field shows "s3cret"; after OK the file's Password is empty and the store
    // holds "s3cret" under the key.
    const std::vector<TCase> cases = {
        {"an old scrambled password moves to the store", legacy, {}, true, "s3cret", "", "", "s3cret", false},
        {"a stored password is shown and kept", "", "s3cret", true, "s3cret", "", "", "s3cret", false},
        {"a new password is stored", "", {}, true, "", "n3w", "", "n3w", false},
        {"a cleared password leaves the store", "", "s3cret", true, "s3cret", "-", "", {}, false},
        {"no store: the password stays in the file, scrambled",
         legacy,
         {},
         false,
         "s3cret",
         "",
         legacy,
         {},
         true},
        {"no store: a typed password is not dropped",
         "",
         {},
         false,
         "",
         "n3w",
         ScrambleText("n3w", 7),
         {},
         true},
    };
    Open("[Header]\nName=Demo\n");
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        // Each case starts from a fresh file with the account and, when given, a scrambled
        // password.
        SaveFileAtomically(Project, "[Header]\nName=Demo\n" + account +
                                        (c.FtpPassword.empty() ? "" : "Password=" + c.FtpPassword + "\n"));
        Window->LoadProject(Project); // the session reads the project's settings once per load
        // The store is emptied and refilled per case, so one case's leftovers cannot satisfy the
        // next.
        Secrets.Secrets.clear();
        if (c.Stored)
            Secrets.Secrets.insert(key, *c.Stored);
        // Turning Available off makes the store fail, which must show the warning label and keep
        // the password in the file.
        Secrets.Available = c.Available;
        Script.Shown.clear();
        ASSERT_TRUE(Properties([&](TfrmDLGProperties& d) {
            EXPECT_EQ(d.txtFTP_Password->text(), c.Shown);
            EXPECT_EQ(d.txtFTP_Password->echoMode(), QLineEdit::Password);
            // The label is checked with isHidden because the FTP page may not be the one showing,
            // where isVisible would be false anyway.
            EXPECT_EQ(!d.lblSecretStore->isHidden(), c.Warned);
            // "-" stands for clearing the field; an empty Typed leaves the shown value as it is.
            if (c.Typed == "-")
                d.txtFTP_Password->clear();
            else if (!c.Typed.isEmpty())
                d.txtFTP_Password->setText(c.Typed);
            Ok(d);
        }));
        // The store is written after OK, so the test waits until it has answered before reading
        // it.
        ASSERT_TRUE(StoreAnswered());
        EXPECT_EQ(IniValue(Project, "FTP", "Password"), c.FileAfter);
        EXPECT_EQ(Secrets.Secrets.contains(key) ? std::optional<QString>(Secrets.Secrets.value(key))
                                                : std::nullopt,
                  c.StoreAfter);
        // A password that could not go to the store is not kept silently in the file: said when
        // it first goes there, not again for one the file held already.
        EXPECT_EQ(Script.Messages().size(), c.Warned && c.FtpPassword.empty() ? 1 : 0);
    }
}

TEST_F(PropertiesDialogTest, NoStoreSaysSoOnTheFtpPageInPlainWords) {
    Open("[Header]\nName=Demo\n[FTP]\nHost=ftp.example.org\nUsername=ann\n");
    // With an account in the file and no store answering, the FTP page warns on opening.
    Secrets.Available = false;
    ASSERT_TRUE(Properties([&](TfrmDLGProperties& d) {
        EXPECT_FALSE(d.lblSecretStore->isHidden());
        // The label names the failure, includes the store's own error text and says the password
        // is only scrambled.
        EXPECT_TRUE(d.lblSecretStore->text().contains("secret store does not answer"));
        EXPECT_TRUE(d.lblSecretStore->text().contains(Secrets.Error));
        EXPECT_TRUE(d.lblSecretStore->text().contains("only scrambled"));
        Cancel(d);
    }));
    // Without an account the store is not asked at all.
    SaveFileAtomically(Project, "[Header]\nName=Demo\n");
    Window->LoadProject(Project);
    // Cleared after the reload so only calls made by the dialog are counted.
    Secrets.Calls.clear();
    ASSERT_TRUE(Properties([&](TfrmDLGProperties& d) {
        EXPECT_TRUE(d.lblSecretStore->isHidden());
        Ok(d);
    }));
    // Neither opening nor OK made any store call.
    EXPECT_TRUE(Secrets.Calls.isEmpty());
}

TEST_F(PropertiesDialogTest, ARootThatWouldBeCutIsRefusedOtherFieldsAreCut) {
    Open("[Header]\nName=Demo\n");
    const std::string before = Bytes();
    // "DestRoot=" + the root + "/" fits in a line of 255 bytes up to a root of 245 bytes.
    const std::string fits = "/" + std::string(244, 'd');
    // Trace: fits is 245 bytes, 246 with the added slash, and "DestRoot=" is 9, so its line is
    // 255; tooLong is 246 bytes, 247 with the slash, one over.
    const std::string tooLong = fits + "e";
    // A name far over the line limit, to show that ordinary fields are cut instead of refused.
    const std::string name(300, 'n');
    ASSERT_TRUE(Properties([&](TfrmDLGProperties& d) {
        d.deProj_DestRoot->setText(QString::fromStdString(tooLong));
        d.txtProj_Name->setText(QString::fromStdString(name));
        // This OK is refused: nothing is written, the dialog stays open and the text is kept.
        Ok(d);
        EXPECT_TRUE(d.isVisible());
        // The dialog switches to page 3, Publishing, where the refused field is.
        EXPECT_EQ(d.nbProp->currentIndex(), 3);
        EXPECT_EQ(d.deProj_DestRoot->text().toStdString(), tooLong);
        // The byte counts in the message include the slash that would be appended.
        EXPECT_EQ(
            Script.Messages(),
            QStringList({"The Destination Root Path is too long to be stored: 247 bytes, at most 246 fit.\n\r"
                         "Please choose a shorter folder."}));
        // A refused OK writes nothing, not even the fields that were valid.
        EXPECT_EQ(Bytes(), before);
        d.deProj_DestRoot->setText(QString::fromStdString(fits));
        Ok(d);
    }));
    EXPECT_EQ(IniValue(Project, "Publishing", "DestRoot"), fits + "/");
    // "Name=" is 5 bytes, so the name is cut to 250 bytes to keep its line within 255.
    EXPECT_EQ(IniValue(Project, "Header", "Name"), name.substr(0, 255 - 5));
}

TEST_F(PropertiesDialogTest, AFailedWriteKeepsTheDialogOpenWithWhatWasTyped) {
    Open("[Header]\nName=Demo\n");
    ASSERT_TRUE(Properties([&](TfrmDLGProperties& d) {
        d.txtProj_Name->setText("Renamed");
        // The project's folder goes away (an unplugged disk): the write cannot happen.
        ASSERT_TRUE(QDir().rename(QString::fromStdString(Dir.Path("site")),
                                  QString::fromStdString(Dir.Path("away"))));
        // The write fails with the folder gone; the dialog must neither close nor lose what was
        // typed.
        Ok(d);
        EXPECT_TRUE(d.isVisible());
        EXPECT_EQ(d.txtProj_Name->text(), "Renamed");
        ASSERT_EQ(Script.Messages().size(), 1);
        EXPECT_TRUE(Script.Messages()[0].startsWith("The project settings could not be saved.\n\r"));
        // Moving the folder back makes the second OK in the same dialog succeed.
        ASSERT_TRUE(QDir().rename(QString::fromStdString(Dir.Path("away")),
                                  QString::fromStdString(Dir.Path("site"))));
        Ok(d);
    }));
    EXPECT_EQ(IniValue(Project, "Header", "Name"), "Renamed");
}

TEST_F(PropertiesDialogTest, TheDialogAndTheWindowsUnsavedFileListKeepEachOther) {
    const std::string page = Write("site/index.html", "<p>");
    // Both orders must give the same result, so neither the dialog nor the file list loses the
    // other's changes.
    for (const bool fileListFirst : {true, false}) {
        SCOPED_TRACE(fileListFirst ? "file added before the dialog" : "file added after the dialog");
        // Reopening resets the session and the file list for each order.
        Open("[Header]\nName=Demo\n[Files]\nCount=0\n");
        if (fileListFirst)
            Window->AddFileToProject(page);
        ASSERT_TRUE(Properties([](TfrmDLGProperties& d) {
            d.txtProj_Name->setText("Renamed");
            d.deProj_DestRoot->setText("/srv/www");
            Ok(d);
        }));
        if (!fileListFirst)
            Window->AddFileToProject(page);
        // The session stays modified after the dialog's OK, because the added file is not yet
        // saved.
        EXPECT_TRUE(Window->Session().Modified());
        EXPECT_EQ(TreeFiles(), std::vector<std::string>({page}));
        // The dialog's OK writes its own keys but not the unsaved file list.
        EXPECT_EQ(IniList(Project, "Files"), std::vector<std::string>()); // not saved yet
        Window->Command(&TWindowCommands::actProjSave)->trigger();
        EXPECT_EQ(IniList(Project, "Files"), std::vector<std::string>({page}));
        EXPECT_EQ(IniValue(Project, "Header", "Name"), "Renamed");
        // One save keeps the dialog's values together with the file list.
        EXPECT_EQ(IniValue(Project, "Publishing", "DestRoot"), "/srv/www/");
    }
}

TEST_F(PropertiesDialogTest, TheHtmlEditorOpensItOnTheTagsPageAndActsAsTheWindowDoes) {
    // Cleared so the document below opens in a TframeHTMLEditor, which the cast after it checks.
    UseTestFrames = false;
    const std::string page = Write("pages/index.html", "<p>Hi</p>\r\n");
    Open("[Header]\nName=Demo\n[Publishing]\nPublishedCount=7\n[BrioTags]\nCount=1\n1=SIGN\n");
    Window->OpenDocument(QString::fromStdString(page));
    // The editor must be the active frame for its Properties button to be reached.
    auto* editor = qobject_cast<TframeHTMLEditor*>(Parts(*Window).pcMDI()->ActiveFrame());
    ASSERT_NE(editor, nullptr);
    ASSERT_TRUE(AnswerModal<TfrmDLGProperties>([&] { editor->btnProperties->click(); },
                                               [&](TfrmDLGProperties& d) {
                                                   // Opened from the editor, the dialog starts on page
                                                   // 2, BrioTags.
                                                   EXPECT_EQ(d.nbProp->currentIndex(), 2);
                                                   EXPECT_EQ(d.txtPub_PublishedCount->text(), "7");
                                                   // No SourceRoot: the document's folder is proposed.
                                                   EXPECT_EQ(d.deProj_SourceRoot->text().toStdString(),
                                                             Dir.Path("pages") + "/");
                                                   Pick(d.BrioTags->cboTag, "SIGN");
                                                   d.BrioTags->memTag->setText("Ann");
                                                   d.chkLBOptions->item(2)->setCheckState(Qt::Unchecked);
                                                   Ok(d);
                                               }));
    // OK saves the edited tag text, as the tag page's Save button would.
    EXPECT_EQ(IniList(Project, "SIGN_Define"), std::vector<std::string>({"Ann"}));
    EXPECT_EQ(IniValue(Project, "Publishing", "SourceRoot"), Dir.Path("pages") + "/");
    // The statistics written outside the dialog are kept unchanged through an OK.
    EXPECT_EQ(IniValue(Project, "Publishing", "PublishedCount"), "7");
    EXPECT_FALSE(Window->LogEnabled());
}

// Adding a name that exists shows that tag's own text, whatever was shown before; OK saves the
// selected tag only when its text was edited, so a tag the user did not touch keeps its text
// (even one that another program changed meanwhile).
TEST_F(PropertiesDialogTest, AnExistingTagShowsItsOwnTextAndOnlyAnEditedTagIsSaved) {
    // Two tags with known texts, so a wrong tag's text being shown or saved would be seen.
    const std::string tags =
        "[BrioTags]\nCount=2\n1=NAV\n2=FOOTER\n[NAV_Define]\nCount=3\n1=<a>\n2=<b>\n3=<c>\n"
        "[FOOTER_Define]\nCount=1\n1=(c) me\n";
    const std::vector<std::string> nav = {"<a>", "<b>", "<c>"};
    struct TCase {
        const char* Name;
        QString Picked; // before the name is added; "" for none
        QString Added;
    };
    // Three ways to arrive at FOOTER: by a name typed in lowercase, by a name typed in mixed case
    // while NAV is shown, and by picking it.
    const std::vector<TCase> cases = {
        {"nothing selected before", "", "footer"},
        {"another tag shown before", "NAV", "Footer"},
        {"a tag only picked", "FOOTER", ""},
    };
    Open("[Header]\nName=Demo\n" + tags);
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        // The file is restored per case, since each case's outside write changes FOOTER_Define.
        SaveFileAtomically(Project, "[Header]\nName=Demo\n" + tags);
        // One name prompt answer per case; in the pick-only case it is never asked for.
        Script.Inputs = {c.Added};
        ASSERT_TRUE(Properties([&](TfrmDLGProperties& d) {
            TTagEditor& editor = *d.BrioTags;
            if (!c.Picked.isEmpty())
                Pick(editor.cboTag, c.Picked);
            if (!c.Added.isEmpty())
                editor.btnAddTag->click();
            // FOOTER ends up selected in all three cases, with its own stored text and not NAV's.
            EXPECT_EQ(editor.SelectedName(), "FOOTER");
            EXPECT_EQ(editor.memTag->text(), "(c) me");
            // Another program changes the tag while the dialog is open: not the user's edit.
            {
                // Writes FOOTER_Define through a separate ini object, as another program would,
                // while the dialog still shows the old text.
                TBigIniFile ini(Project);
                ini.WriteList("FOOTER_Define", {"(c) them"});
                ini.UpdateFile();
            }
            Ok(d);
        }));
        // OK did not write the unedited FOOTER, so the outside change survives.
        EXPECT_EQ(IniList(Project, "FOOTER_Define"), std::vector<std::string>({"(c) them"}));
        EXPECT_EQ(IniList(Project, "NAV_Define"), nav);
        EXPECT_EQ(IniList(Project, "BrioTags"), std::vector<std::string>({"NAV", "FOOTER"}));
    }
    EXPECT_TRUE(Script.Messages().isEmpty()) << Script.Messages().join('|').toStdString();
}

// One failed OK says one thing: the file could not be written. The password's note that it went
// into the project file comes after a write that happened, and once per project.
TEST_F(PropertiesDialogTest, AFailedOkSaysOneTrueThingAndThePasswordNoteComesOncePerProject) {
    // An account for the password, plus one tag to edit, so a failed OK has both a tag and a
    // password to save.
    const std::string text = "[Header]\nName=Demo\n[FTP]\nHost=ftp.example.org\nUsername=ann\n"
                             "[BrioTags]\nCount=1\n1=SIGN\n[SIGN_Define]\nCount=1\n1=Ann\n";
    Open(text);
    Secrets.Available = false;
    // The text of the one-time note that the password went into the project file; it quotes the
    // store's error.
    const QString note = "The desktop's secret store did not take the FTP password (" + Secrets.Error +
                         ").\n\rIt is kept in the project file, only scrambled.";
    ASSERT_TRUE(Properties([&](TfrmDLGProperties& d) {
        Pick(d.BrioTags->cboTag, "SIGN");
        d.BrioTags->memTag->setText("Ann Smith");
        d.txtFTP_Password->setText("s3cret");
        // The project file's place is taken by a folder: nothing can be written.
        std::filesystem::remove(Project);
        // A folder in the project file's place makes the write fail.
        std::filesystem::create_directory(Project);
        Ok(d);
        // Waits for the failing store call, so that any message it might add has already been
        // shown.
        ASSERT_TRUE(StoreAnswered());
        EXPECT_TRUE(d.isVisible());
        // Only the write failure is reported; the password note is held back because no write
        // happened.
        EXPECT_EQ(Script.Messages().size(), 1) << Script.Messages().join('|').toStdString();
        EXPECT_TRUE(Script.Messages().value(0).startsWith("The project settings could not be saved.\n\r"));
        // Restoring the file lets the second OK in the same dialog write.
        std::filesystem::remove(Project);
        SaveFileAtomically(Project, text);
        Ok(d);
    }));
    // After the successful write comes the note, once, behind the earlier failure message.
    EXPECT_EQ(Script.Messages(), QStringList({Script.Messages().value(0), note}));
    EXPECT_EQ(IniList(Project, "SIGN_Define"), std::vector<std::string>({"Ann Smith"}));
    EXPECT_EQ(IniValue(Project, "FTP", "Password"), ScrambleText("s3cret", 7));

    // The file holds the password now: later OKs, with it or another one typed, say nothing more.
    for (const QString& typed : {QString(), QString("n3w")}) {
        // Two more OKs with the store still failing: one with no password typed, one with a new
        // password.
        ASSERT_TRUE(Properties([&](TfrmDLGProperties& d) {
            if (!typed.isEmpty())
                d.txtFTP_Password->setText(typed);
            Ok(d);
        }));
    }
    // No new messages, because the file already holds a password.
    EXPECT_EQ(Script.Messages().size(), 2);
    // The newly typed password replaces the old one in the file, still scrambled.
    EXPECT_EQ(IniValue(Project, "FTP", "Password"), ScrambleText("n3w", 7));
}

// The store keeps the password under its account: when the host, port or user changes, it moves
// to the new account's key; cleared at the same time, it leaves the store.
TEST_F(PropertiesDialogTest, APasswordMovesWithItsAccountInTheSecretStore) {
    // The account read from the file below; its key holds the password before each case.
    const QString oldKey = TfrmDLGProperties::PasswordKey("ftp.example.org", 21, "ann");
    struct TCase {
        const char* Name;
        QString Host;
        int Port;
        QString User;
        bool Clear;
    };
    // Each case changes one part of the account; the last also clears the password.
    const std::vector<TCase> cases = {
        {"another host", "ftp.example.net", 21, "ann", false},
        {"another port", "ftp.example.org", 2121, "ann", false},
        {"another user", "ftp.example.org", 21, "bob", false},
        {"another host, password cleared", "ftp.example.net", 21, "ann", true},
    };
    Open("[Header]\nName=Demo\n");
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        // Each case reloads the same account so the dialog starts from the old key.
        SaveFileAtomically(Project, "[Header]\nName=Demo\n[FTP]\nHost=ftp.example.org\nUsername=ann\n");
        Window->LoadProject(Project);
        // Assigning the map replaces anything earlier cases left in the store.
        Secrets.Secrets = {{oldKey, "s3cret"}};
        ASSERT_TRUE(Properties([&](TfrmDLGProperties& d) {
            EXPECT_EQ(d.txtFTP_Password->text(), "s3cret");
            d.txtFTP_Host->setText(c.Host);
            d.seFTP_Port->setValue(c.Port);
            d.txtFTP_Username->setText(c.User);
            if (c.Clear)
                d.txtFTP_Password->clear();
            Ok(d);
        }));
        ASSERT_TRUE(StoreAnswered());
        // The old key must be gone in every case; only the new account's key may remain, and only
        // when not cleared.
        QMap<QString, QString> expected;
        if (!c.Clear)
            expected.insert(TfrmDLGProperties::PasswordKey(c.Host, c.Port, c.User), "s3cret");
        EXPECT_EQ(Secrets.Secrets, expected);
        // With a store available, the file never holds the password.
        EXPECT_EQ(IniValue(Project, "FTP", "Password"), "");
    }
    EXPECT_TRUE(Script.Messages().isEmpty());
}

// A store that answers late (an unlock prompt) leaves the window running: the password box says
// it is being read, an OK meanwhile goes on when the answer comes, and an OK that sends a
// password closes the dialog once the store has taken it; a Cancel meanwhile writes nothing.
TEST_F(PropertiesDialogTest, ALateSecretStoreLeavesTheWindowRunningAndTheDialogGoesOnWithItsAnswer) {
    const std::string text = "[Header]\nName=Demo\n[FTP]\nHost=ftp.example.org\nUsername=ann\n";
    Open(text);
    const QString key = TfrmDLGProperties::PasswordKey("ftp.example.org", 21, "ann");
    Secrets.Secrets = {{key, "s3cret"}};
    // Every store answer now comes 300 ms late, standing in for an unlock prompt the user must
    // answer.
    Secrets.AnswerDelayMs = 300;
    int ticks = 0;
    // Ticks every 10 ms; it only counts if the event loop runs while the dialog waits.
    QTimer ticker;
    ticker.setInterval(10);
    QObject::connect(&ticker, &QTimer::timeout, [&] { ++ticks; });
    ticker.start();
    // Checks that the dialog waits with the password field disabled, then waits until the
    // condition holds and that the timer ticked meanwhile.
    const auto waitsAndTicks = [&](TfrmDLGProperties& d, const std::function<bool()>& until) {
        ticks = 0;
        // Asked right after OK, while the store has not yet answered.
        EXPECT_TRUE(d.WaitsForSecretStore());
        EXPECT_FALSE(d.txtFTP_Password->isEnabled());
        EXPECT_TRUE(QTest::qWaitFor(until, 5000));
        // More than five ticks means the loop ran for more than about 50 ms during the wait.
        EXPECT_GT(ticks, 5) << "the event loop ran while the store was asked";
    };

    ASSERT_TRUE(Properties([&](TfrmDLGProperties& d) {
        // While the read is pending the field is empty and its placeholder says so.
        EXPECT_EQ(d.txtFTP_Password->placeholderText(), "Reading the password\u2026");
        EXPECT_EQ(d.txtFTP_Password->text(), "");
        d.txtProj_Name->setText("Early");
        // OK before the read's answer is held and finished after it, without the test clicking
        // again.
        Ok(d); // before the answer: taken when it comes
        waitsAndTicks(d, [&] { return !d.isVisible(); });
    }));
    EXPECT_EQ(IniValue(Project, "Header", "Name"), "Early");
    // Only the read was made; the unchanged password was not written back.
    EXPECT_EQ(Secrets.Calls, QStringList({"Read " + key}));

    ASSERT_TRUE(Properties([&](TfrmDLGProperties& d) {
        // Waits for the read to come back, which enables the field and fills it.
        ASSERT_TRUE(QTest::qWaitFor([&] { return d.txtFTP_Password->isEnabled(); }, 5000));
        EXPECT_EQ(d.txtFTP_Password->placeholderText(), "");
        EXPECT_EQ(d.txtFTP_Password->text(), "s3cret");
        d.txtFTP_Password->setText("n3w");
        Ok(d);
        EXPECT_TRUE(d.isVisible());
        // While the write is pending, OK is disabled, so the second click below cannot start a
        // second write.
        EXPECT_FALSE(d.ButtonPanel1->button(QDialogButtonBox::Ok)->isEnabled());
        Ok(d); // a second OK meanwhile is not taken
        waitsAndTicks(d, [&] { return !d.isVisible(); });
    }));
    EXPECT_EQ(Secrets.Secrets.value(key), "n3w");
    // Exactly one write, despite two OK clicks.
    EXPECT_EQ(Secrets.Calls.count("Write " + key), 1);
    EXPECT_EQ(IniValue(Project, "FTP", "Password"), "");

    // Restored so the byte comparison below starts from the known text.
    SaveFileAtomically(Project, text);
    ASSERT_TRUE(Properties([&](TfrmDLGProperties& d) {
        ASSERT_TRUE(QTest::qWaitFor([&] { return d.txtFTP_Password->isEnabled(); }, 5000));
        d.txtProj_Name->setText("Cancelled");
        d.txtFTP_Password->setText("later");
        // The OK starts the store write; the Cancel that follows at once, before the answer, must
        // drop the whole OK.
        Ok(d);
        Cancel(d);
    }));
    // The store call made before the Cancel is still waited for before the file is checked.
    ASSERT_TRUE(StoreAnswered());
    // The cancelled OK left the file byte for byte as it was.
    EXPECT_EQ(Bytes(), text);
    EXPECT_TRUE(Script.Messages().isEmpty());
}

// The page follows the tree's marked entry when the arrow keys move it, and the tree marks
// the page the dialog opens on.
TEST_F(PropertiesDialogTest, TheArrowKeysInThePageTreeShowTheirPage) {
    Open("[Header]\nName=Demo\n");
    ASSERT_TRUE(Properties([&](TfrmDLGProperties& d) {
        // Focus must be on the tree for the key clicks to move its current item.
        d.tvMenu->setFocus();
        // Each key and the page it should show: down twice, End to the last, Up once, Home to the
        // first.
        const std::vector<std::pair<Qt::Key, int>> keys = {
            {Qt::Key_Down, 1}, {Qt::Key_Down, 2}, {Qt::Key_End, 4}, {Qt::Key_Up, 3}, {Qt::Key_Home, 0}};
        for (const auto& [key, page] : keys) {
            QTest::keyClick(d.tvMenu, key);
            // The tree's current entry and the shown page move together at every step.
            EXPECT_EQ(d.tvMenu->indexOfTopLevelItem(d.tvMenu->currentItem()), page);
            EXPECT_EQ(d.nbProp->currentIndex(), page);
        }
        Cancel(d);
    }));
    // Built directly, without the window; the 2 in the second argument makes it open on page 2.
    TfrmDLGProperties fromEditor(Window->Session(), {Dir.Path("site/index.html"), 2});
    // Opening on page 2 also marks the third tree entry as current.
    EXPECT_EQ(fromEditor.nbProp->currentIndex(), 2);
    EXPECT_EQ(fromEditor.tvMenu->currentItem(), fromEditor.tvMenu->topLevelItem(2));
}
