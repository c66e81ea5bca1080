// Unsaved text kept for recovery by the main window, and offered back at the next start.
#include "MainWindowFixture.h"
#include "editors/core/uRecoveryStore.h"
#include "editors/uSourceDocumentFrame.h"
#include "editors/uSourceEditor.h"
#include "platform/uAsk.h"
#include "platform/uQtPlatform.h"

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QSignalSpy>
#include <QTest>
#include <QTextEdit>
#include <QTimer>
#include <chrono>
#include <filesystem>
#include <functional>

namespace {

// Fixture whose windows are started with UseTestFrames off; Editor qobject_casts each tab's frame
// to TSourceDocumentFrame, and that cast yields null for a frame of any other class.
class RecoveryTest : public TMainWindowFixture {
protected:
    RecoveryTest() { UseTestFrames = false; }

    // Plain concatenation adds no separator, so this relies on ProfileDir ending in one; the
    // left-behind files written under appdata/Quorvel/Recovery are checked through this path.
    [[nodiscard]] std::string RecoveryDir() const { return ProfileRecord.ProfileDir + "Recovery"; }
    [[nodiscard]] static QStringList FilesIn(const std::string& folder) {
        // Only plain files, sorted by name, so an instance folder's subfolders never count toward
        // the totals the tests compare.
        return QDir(QString::fromStdString(folder)).entryList(QDir::Files, QDir::Name);
    }
    [[nodiscard]] static TSourceDocumentFrame* Editor(const TfrmMain& window, int index) {
        // Null when the tab at index holds no TSourceDocumentFrame; tests that go on to use the
        // result assert on it first.
        return qobject_cast<TSourceDocumentFrame*>(Parts(window).pcMDI()->Frame(index));
    }
    /// Types text into the active editor of window and waits until it is kept.
    static std::string TypeAndWaitKept(TfrmMain& window, const QString& text) {
        // The spy exists before the text goes in, so a write caused by this insert is recorded;
        // Written carries the written file's path as its first argument.
        QSignalSpy written(&window.Recovery()->Store(), &TRecoveryStore::Written);
        Editor(window, Parts(window).pcMDI()->currentIndex())->InsertText(text);
        // wait runs the event loop for up to 10 s, which lets the store's delayed write happen
        // inside this call.
        EXPECT_TRUE(written.wait(10000));
        // An empty path after a timeout; otherwise the latest write's path, which the tests then
        // expect to exist.
        return written.isEmpty() ? std::string() : written.last().at(0).toString().toStdString();
    }
    /// A recovery file left by an instance that is gone (no lock beside its folder); its path.
    std::string WriteLeftBehind(const std::string& name, TRecoveryDocument document,
                                const std::string& instance = "instance-1-gone") const {
        // Overwriting Instance makes the file name the folder it sits in, which the Esc test later
        // checks byte for byte.
        document.Instance = instance;
        // Written straight into the shared Recovery folder with no lock file beside the instance
        // folder, as a crashed instance would leave it.
        return Write("appdata/Quorvel/Recovery/" + instance + "/" + name, FormatRecoveryFile(document));
    }
};

TEST_F(RecoveryTest, TextIsKeptWhileTypingGoesOnWithoutAPause) {
    // The first delay is set far above the second, so only the second can produce a write while
    // keys keep arriving every 5 ms.
    RecoveryDelays = {60000, 50};
    TfrmMain& window = Start();
    window.Commands().actFileNew->trigger();
    QSignalSpy written(&window.Recovery()->Store(), &TRecoveryStore::Written);
    QTimer typing;
    typing.setInterval(5);
    // Types one character into tab 0, the untitled document that actFileNew just opened, every 5
    // ms.
    QObject::connect(&typing, &QTimer::timeout, [&] { Editor(window, 0)->InsertText(QStringLiteral("x")); });
    typing.start();
    ASSERT_TRUE(written.wait(10000));
    // The timer is still running, so the write came while typing went on rather than after a
    // pause.
    EXPECT_TRUE(typing.isActive());
    typing.stop();

    // The first write's path; its content must already hold typed text.
    const std::optional<TRecoveryDocument> kept =
        ParseRecoveryFile(ReadBytes(written.first().at(0).toString().toStdString()));
    ASSERT_TRUE(kept);
    EXPECT_NE(kept->Text.find("x"), std::string::npos);
    // An untitled document is kept with an empty Path, the caption Untitled and, from File New,
    // the HTML kind.
    EXPECT_EQ(kept->Path, "");
    EXPECT_EQ(kept->Caption, "Untitled");
    EXPECT_EQ(kept->Kind, TRecoveryDocument::TKind::HTML);
}

// One way of acting on a window, named for the failure message.
struct TWindowCase {
    // Printed with each failed expectation to tell the cases apart.
    const char* Name;
    // Acts on the started window; it may destroy it, leaving Window null.
    std::function<void(TfrmMain&)> Act;
};

// Each case runs against a fresh window on the same page and must leave the Recovery folder empty.
TEST_F(RecoveryTest, SaveCloseUndoAndACleanEndRemoveTheRecoveryFile) {
    RecoveryDelays = {10, 1000};
    const std::string page = Write("site/page.html", "<p>page</p>\r\n");
    const TWindowCase cases[] = {
        {"save", [](TfrmMain& window) { Parts(window).pcMDI()->actFileSaveExecute(); }},
        {"close without saving",
         [this](TfrmMain& window) {
             // No to the save question, so the tab closes and its unsaved text is dropped.
             Script.Answers = {mrNo};
             Parts(window).pcMDI()->actFileCloseExecute();
             // Runs pending deferred deletions now, so anything the close scheduled for deletion
             // is gone before the file checks.
             QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
         }},
        {"undo to the saved text", [](TfrmMain& window) { Editor(window, 0)->synEdit->undo(); }},
        {"clean end",
         [this](TfrmMain& window) {
             Script.Answers = {mrNo};
             // close must succeed; the reset then leaves Window null, which tells the loop this
             // case ended the instance.
             EXPECT_TRUE(window.close());
             Window.reset();
         }},
    };
    for (const TWindowCase& c : cases) {
        TfrmMain& window = Start({QString::fromStdString(page)});
        const std::string instanceDir = window.Recovery()->Store().InstanceDir();
        const std::string kept = TypeAndWaitKept(window, QStringLiteral("<b>new</b>"));
        ASSERT_TRUE(FileExists(kept)) << c.Name;
        c.Act(window);
        // A live window may still have writes or removals pending; waiting for them keeps the
        // existence check from racing the store.
        if (Window)
            Window->Recovery()->Store().WaitForWrites();
        EXPECT_FALSE(FileExists(kept)) << c.Name;
        // A clean end removes the whole instance folder, not just the document's file.
        if (!Window) { // nothing left of the instance
            EXPECT_FALSE(QDir(QString::fromStdString(instanceDir)).exists()) << c.Name;
        }
        // Destroying the window before the check means a folder left empty must also have lost its
        // lock file.
        Window.reset();
        EXPECT_TRUE(QDir(QString::fromStdString(RecoveryDir())).isEmpty()) << c.Name;
    }
}

TEST_F(RecoveryTest, LeftBehindDocumentsComeBackModifiedWithTheirFilesUntouched) {
    // A Latin-1 file, changed on disk since its text was kept (to bytes that read as UTF-8 as
    // well); an untitled script.
    const std::string page = Write("site/page.html", "changed on disk\r\n");
    // Fields in order: path, caption, kind, a flag, kept time, instance (filled in by
    // WriteLeftBehind) and text; the text is UTF-8, so é is the two bytes C3 A9.
    WriteLeftBehind("document-1.recovery",
                    {page, "page.html", TRecoveryDocument::TKind::HTML, false, "2026-01-01T10:00:00Z", "",
                     "caf\xC3\xA9 au lait\r\nna\xC3\xAFve"});
    WriteLeftBehind("document-2.recovery", {"", "Untitled", TRecoveryDocument::TKind::Script, true,
                                            "2026-01-01T10:00:01Z", "", "var x = 1;"});
    // Yes to the recovery question, answered by the scripted platform.
    Script.Answers = {mrYes};
    TfrmMain& window = Start();

    // Entries are joined with "\n\r"; the page was just written after its kept time, so it carries
    // the note that the file changed on disk.
    EXPECT_EQ(
        Script.Questions(),
        QStringList({"Quorvel ended without saving these documents:\n\r" + QString::fromStdString(page) +
                     " (the file changed on disk after this text was kept: saving the recovered text "
                     "replaces it)\n\rAn untitled script\n\rRecover their unsaved text? No deletes it; "
                     "Esc keeps it for the next start."}));
    // One tab for each recovered document, the page first and the script second.
    ASSERT_EQ(TabCount(), 2);
    TSourceDocumentFrame* restoredPage = Editor(window, 0);
    ASSERT_TRUE(restoredPage);
    EXPECT_EQ(restoredPage->FileName(), QString::fromStdString(page));
    // The kept UTF-8 bytes, inner CRLF included, come back unchanged.
    EXPECT_EQ(restoredPage->synEdit->EditorBytes(), "caf\xC3\xA9 au lait\r\nna\xC3\xAFve");
    EXPECT_TRUE(restoredPage->IsModified());
    // The asterisk marks the restored tab as modified.
    EXPECT_EQ(Parts(window).pcMDI()->tabText(0), "page.html*");
    EXPECT_EQ(ReadBytes(page), "changed on disk\r\n");
    TSourceDocumentFrame* script = Editor(window, 1);
    ASSERT_TRUE(script);
    EXPECT_EQ(script->Kind(), TDocumentKind::Script);
    EXPECT_EQ(script->FileName(), "");
    EXPECT_EQ(script->synEdit->EditorBytes(), "var x = 1;");
    EXPECT_TRUE(script->IsModified());

    // The old files are gone once this instance keeps the texts itself.
    EXPECT_FALSE(QDir(QString::fromStdString(RecoveryDir() + "/instance-1-gone")).exists());
    // Both texts are now kept again, one file each, in this instance's own folder.
    EXPECT_EQ(FilesIn(window.Recovery()->Store().InstanceDir()).size(), 2);

    // Undo brings back the disk's text; the save writes the file in its own encoding.
    restoredPage->synEdit->undo();
    // Undo gives the disk text without its final CRLF.
    EXPECT_EQ(restoredPage->synEdit->EditorBytes(), "changed on disk");
    restoredPage->synEdit->redo();
    // Makes the page the selected tab, so Save acts on it rather than the script.
    Parts(window).pcMDI()->SelectTab(0);
    Parts(window).pcMDI()->actFileSaveExecute();
    // Saved as Latin-1: é goes from C3 A9 in the editor to the single byte E9, ï from C3 AF to EF,
    // and a final CRLF is added.
    EXPECT_EQ(ReadBytes(page), "caf\xE9 au lait\r\nna\xEFve\r\n");
}

// The page is opened by argument, so its recovered text must go into that tab and no second tab
// opens.
TEST_F(RecoveryTest, AnOpenTabOfTheFileGetsTheTextInsteadOfASecondTab) {
    const std::string page = Write("site/page.html", "<p>disk</p>\r\n");
    WriteLeftBehind("document-1.recovery",
                    {page, "page.html", TRecoveryDocument::TKind::HTML, true, "", "", "<p>kept</p>\r\n"});
    Script.Answers = {mrYes};
    TfrmMain& window = Start({QString::fromStdString(page)});
    // One tab only: the recovered text replaced the disk text in the open tab.
    ASSERT_EQ(TabCount(), 1);
    EXPECT_EQ(Editor(window, 0)->synEdit->EditorBytes(), "<p>kept</p>\r\n");
    EXPECT_TRUE(Editor(window, 0)->IsModified());
}

// After No, the Recovery folder holds only this instance's folder and its lock file; the gone
// instance's folder is deleted.
TEST_F(RecoveryTest, DecliningDeletesTheRecoveryFiles) {
    const std::string page = Write("site/page.html", "<p>disk</p>\r\n");
    WriteLeftBehind("document-1.recovery",
                    {page, "page.html", TRecoveryDocument::TKind::HTML, true, "", "", "<p>kept</p>\r\n"});
    Script.Answers = {mrNo};
    TfrmMain& window = Start();
    EXPECT_EQ(Script.Questions().size(), 1);
    EXPECT_EQ(TabCount(), 0);
    EXPECT_EQ(ReadBytes(page), "<p>disk</p>\r\n");
    EXPECT_EQ(QDir(QString::fromStdString(RecoveryDir())).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
              QStringList({QString::fromStdString(window.Recovery()->Store().Instance()),
                           QString::fromStdString(window.Recovery()->Store().Instance() + ".lock")}));
}

// Both windows share one profile, so their instances use the same Recovery folder.
TEST_F(RecoveryTest, TwoRunningInstancesLeaveEachOthersFilesAlone) {
    RecoveryDelays = {10, 1000};
    TfrmMain& first = Start();
    first.Commands().actFileNew->trigger();
    const std::string firstKept = TypeAndWaitKept(first, QStringLiteral("first"));

    TMainWindowOptions options;
    options.ProgramDir = ProgramFolder;
    options.Profile = ProfileRecord;
    options.RecoveryDelays = RecoveryDelays;
    // Built directly with the first window's options, as a second process would start while the
    // first runs.
    TfrmMain second(std::move(options));
    second.show();
    // The first instance's files belong to a running instance, so the second asks nothing and
    // opens nothing.
    EXPECT_TRUE(Script.Questions().isEmpty());
    EXPECT_EQ(Parts(second).pcMDI()->count(), 0);
    second.Commands().actFileNew->trigger();
    const std::string secondKept = TypeAndWaitKept(second, QStringLiteral("second"));

    // Each instance writes into its own folder.
    EXPECT_NE(first.Recovery()->Store().InstanceDir(), second.Recovery()->Store().InstanceDir());
    // Each file holds exactly its own window's current text.
    EXPECT_EQ(ParseRecoveryFile(ReadBytes(firstKept))->Text, Editor(first, 0)->synEdit->EditorBytes());
    EXPECT_EQ(ParseRecoveryFile(ReadBytes(secondKept))->Text, Editor(second, 0)->synEdit->EditorBytes());
}

// Undo back to the saved text and then Redo, or Save and then Undo: the editor leaves its saved
// state only after the text changed, and the text is kept all the same.
TEST_F(RecoveryTest, TextModifiedAgainByUndoOrRedoIsKept) {
    RecoveryDelays = {10, 1000};
    const std::string page = Write("site/page.html", "<p>page</p>\r\n");
    const TWindowCase cases[] = {
        {"undo to the saved text, then redo",
         [](TfrmMain& window) {
             Editor(window, 0)->synEdit->undo();
             // Lets any removal caused by returning to the saved text finish before the editor is
             // checked.
             window.Recovery()->Store().WaitForWrites();
             EXPECT_FALSE(Editor(window, 0)->IsModified());
             Editor(window, 0)->synEdit->redo();
         }},
        {"save, then undo",
         [](TfrmMain& window) {
             // Saving the typed text makes it the saved state, so Undo then leaves that state.
             Parts(window).pcMDI()->actFileSaveExecute();
             window.Recovery()->Store().WaitForWrites();
             EXPECT_FALSE(Editor(window, 0)->IsModified());
             Editor(window, 0)->synEdit->undo();
         }},
    };
    for (const TWindowCase& c : cases) {
        // Restores the page, which the save case changes on disk, so each case starts from the
        // same text.
        Write("site/page.html", "<p>page</p>\r\n");
        TfrmMain& window = Start({QString::fromStdString(page)});
        const std::string kept = TypeAndWaitKept(window, QStringLiteral("<b>new</b>"));
        ASSERT_TRUE(FileExists(kept)) << c.Name;
        // Created after the first write, so it counts only writes caused by the case's action.
        QSignalSpy written(&window.Recovery()->Store(), &TRecoveryStore::Written);
        c.Act(window);
        ASSERT_TRUE(Editor(window, 0)->IsModified()) << c.Name;
        EXPECT_TRUE(written.wait(10000)) << c.Name;
        // The same path is written again, and it must parse and match the editor.
        const std::optional<TRecoveryDocument> again = ParseRecoveryFile(ReadBytes(kept));
        EXPECT_TRUE(again) << c.Name;
        if (again) {
            EXPECT_EQ(again->Text, Editor(window, 0)->synEdit->EditorBytes()) << c.Name;
        }
        // No to any save question raised as the window is destroyed, so the page is left unsaved.
        Script.Answers = {mrNo};
        Window.reset();
    }
}

// Esc on the question (the real dialog) keeps the texts, and the next start asks again.
TEST_F(RecoveryTest, EscOnTheQuestionKeepsTheTextsForTheNextStart) {
    const std::string kept = WriteLeftBehind(
        "document-1.recovery", {"", "Untitled", TRecoveryDocument::TKind::HTML, true, "", "", "<p>kept</p>"});
    {
        // Real Qt dialogs for this block only; the scripted platform is back once the scope ends.
        TQtPlatform dialogs;
        TScopedPlatform scoped(dialogs);
        QTimer esc;
        esc.setInterval(10);
        QString asked;
        // Polls every 10 ms, while the start waits on its question, for a visible TfrmAsk.
        QObject::connect(&esc, &QTimer::timeout, [&] {
            for (QWidget* widget : QApplication::topLevelWidgets())
                if (auto* form = qobject_cast<TfrmAsk*>(widget); form && form->isVisible()) {
                    // Stopped first so Esc is pressed only once.
                    esc.stop();
                    asked = form->Memo1->toPlainText();
                    QTest::keyClick(form, Qt::Key_Escape);
                    // Should Esc leave it open, Yes ends it, and the test fails.
                    QTimer::singleShot(3000, form, [form] { form->done(mrYes); });
                }
        });
        esc.start();
        Start();
        EXPECT_TRUE(asked.startsWith("Quorvel ended without saving these documents:")) << asked.toStdString();
        EXPECT_EQ(TabCount(), 0);
        // Esc leaves the file byte for byte as WriteLeftBehind wrote it, its instance field
        // included.
        EXPECT_EQ(ReadBytes(kept), FormatRecoveryFile({"", "Untitled", TRecoveryDocument::TKind::HTML, true,
                                                       "", "instance-1-gone", "<p>kept</p>"}));
        // The window is destroyed inside the scope, before the real platform goes away.
        Window.reset();
    }
    Script.Answers = {mrYes};
    TfrmMain& window = Start();
    // Asked once more, and Yes restores the text and removes the old file.
    EXPECT_EQ(Script.Questions().size(), 1);
    ASSERT_EQ(TabCount(), 1);
    EXPECT_EQ(Editor(window, 0)->synEdit->EditorBytes(), "<p>kept</p>");
    EXPECT_FALSE(FileExists(kept));
}

// One file with unsaved text in two windows that both died: the newer text comes back in its
// tab, the older in an untitled tab, and the question says so.
TEST_F(RecoveryTest, TwoTextsOfOneFileBothComeBack) {
    // The file's time is set back an hour, so both kept times (60 s and 30 s ago) are later and no
    // changed-on-disk note appears.
    const std::string page = Write("site/page.html", "<p>disk</p>\r\n");
    std::filesystem::last_write_time(page,
                                     std::filesystem::file_time_type::clock::now() - std::chrono::hours(1));
    const std::string older = WriteLeftBehind(
        "document-1.recovery",
        {page, "page.html", TRecoveryDocument::TKind::HTML, true,
         QDateTime::currentDateTimeUtc().addSecs(-60).toString(Qt::ISODateWithMs).toStdString(), "",
         "<p>older</p>"},
        "instance-1-gone");
    // The same file name in a second gone instance's folder; only the kept time and text differ.
    const std::string newer = WriteLeftBehind(
        "document-1.recovery",
        {page, "page.html", TRecoveryDocument::TKind::HTML, true,
         QDateTime::currentDateTimeUtc().addSecs(-30).toString(Qt::ISODateWithMs).toStdString(), "",
         "<p>newer</p>"},
        "instance-2-gone");
    Script.Answers = {mrYes};
    TfrmMain& window = Start();

    const QString path = QString::fromStdString(page);
    EXPECT_EQ(
        Script.Questions(),
        QStringList({"Quorvel ended without saving these documents:\n\r" + path +
                     " (an older text of it, recovered into an untitled tab)\n\r" + path +
                     "\n\rRecover their unsaved text? No deletes it; Esc keeps it for the next start."}));
    ASSERT_EQ(TabCount(), 2);
    // The older text, kept 60 s ago, goes to an untitled tab placed before the file's own tab.
    EXPECT_EQ(Editor(window, 0)->FileName(), "");
    EXPECT_EQ(Editor(window, 0)->synEdit->EditorBytes(), "<p>older</p>");
    EXPECT_EQ(Parts(window).pcMDI()->tabText(0), "Untitled*");
    // The newer text, kept 30 s ago, takes the file's tab, and the file on disk stays untouched.
    EXPECT_EQ(Editor(window, 1)->FileName(), path);
    EXPECT_EQ(Editor(window, 1)->synEdit->EditorBytes(), "<p>newer</p>");
    EXPECT_EQ(Parts(window).pcMDI()->tabText(1), "page.html*");
    EXPECT_EQ(ReadBytes(page), "<p>disk</p>\r\n");
    // Both texts are kept by this instance before the old files go.
    EXPECT_EQ(FilesIn(window.Recovery()->Store().InstanceDir()).size(), 2);
    EXPECT_FALSE(FileExists(older));
    EXPECT_FALSE(FileExists(newer));
}

// Recovery files that cannot be offered stay where they are and are named; the ones offered
// and declined go.
TEST_F(RecoveryTest, FilesThatCannotBeOfferedAreKeptAndNamed) {
    const std::string offered = WriteLeftBehind(
        "document-1.recovery", {"", "Untitled", TRecoveryDocument::TKind::HTML, true, "", "", "<p>kept</p>"});
    // Written raw, not through FormatRecoveryFile; the start must name it in a message and leave
    // it in place.
    const std::string newer =
        Write("appdata/Quorvel/Recovery/instance-1-gone/document-2.recovery", "Quorvel recovery 2\n\nnewer");
    Script.Answers = {mrNo};
    Start();
    // Files that cannot be offered go to a message, separate from the question.
    EXPECT_EQ(Script.Messages(),
              QStringList({"These recovery files cannot be offered (written by a newer version, cut short or "
                           "unreadable) and are kept where they are:\n\r" +
                           QString::fromStdString(newer)}));
    EXPECT_EQ(Script.Questions().size(), 1);
    // The offered file goes once No is answered, while the other keeps its bytes.
    EXPECT_FALSE(FileExists(offered));
    EXPECT_EQ(ReadBytes(newer), "Quorvel recovery 2\n\nnewer");
}

} // namespace
