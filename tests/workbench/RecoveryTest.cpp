// Unsaved text kept for recovery by the main window, and offered back at the next start.
#include "MainWindowFixture.h"
#include "editors/core/uRecoveryStore.h"
#include "editors/uSourceDocumentFrame.h"
#include "editors/uSourceEditor.h"
#include "platform/uAsk.h"

#include <QDir>
#include <QSignalSpy>
#include <QTimer>
#include <functional>

namespace {

class RecoveryTest : public TMainWindowFixture {
protected:
    RecoveryTest() { UseTestFrames = false; }

    [[nodiscard]] std::string RecoveryDir() const { return ProfileRecord.ProfileDir + "Recovery"; }
    [[nodiscard]] static QStringList FilesIn(const std::string& folder) {
        return QDir(QString::fromStdString(folder)).entryList(QDir::Files, QDir::Name);
    }
    [[nodiscard]] static TSourceDocumentFrame* Editor(const TfrmMain& window, int index) {
        return qobject_cast<TSourceDocumentFrame*>(window.pcMDI->Frame(index));
    }
    /// Types text into the active editor of window and waits until it is kept.
    static std::string TypeAndWaitKept(TfrmMain& window, const QString& text) {
        QSignalSpy written(&window.Recovery()->Store(), &TRecoveryStore::Written);
        Editor(window, window.pcMDI->currentIndex())->InsertText(text);
        EXPECT_TRUE(written.wait(10000));
        return written.isEmpty() ? std::string() : written.last().at(0).toString().toStdString();
    }
    /// A recovery file left by an instance that is gone (no lock beside its folder).
    void WriteLeftBehind(const std::string& name, TRecoveryDocument document) const {
        document.Instance = "instance-1-gone";
        Write("appdata/Quorvel/Recovery/instance-1-gone/" + name, FormatRecoveryFile(document));
    }
};

TEST_F(RecoveryTest, TextIsKeptWhileTypingGoesOnWithoutAPause) {
    RecoveryDelays = {60000, 50};
    TfrmMain& window = Start();
    window.actFileNewExecute();
    QSignalSpy written(&window.Recovery()->Store(), &TRecoveryStore::Written);
    QTimer typing;
    typing.setInterval(5);
    QObject::connect(&typing, &QTimer::timeout, [&] { Editor(window, 0)->InsertText(QStringLiteral("x")); });
    typing.start();
    ASSERT_TRUE(written.wait(10000));
    EXPECT_TRUE(typing.isActive());
    typing.stop();

    const std::optional<TRecoveryDocument> kept =
        ParseRecoveryFile(ReadBytes(written.first().at(0).toString().toStdString()));
    ASSERT_TRUE(kept);
    EXPECT_NE(kept->Text.find("x"), std::string::npos);
    EXPECT_EQ(kept->Path, "");
    EXPECT_EQ(kept->Caption, "Untitled");
    EXPECT_EQ(kept->Kind, TRecoveryDocument::TKind::HTML);
}

TEST_F(RecoveryTest, SaveCloseUndoAndACleanEndRemoveTheRecoveryFile) {
    RecoveryDelays = {10, 1000};
    const std::string page = Write("site/page.html", "<p>page</p>\r\n");
    struct TCase {
        const char* Name;
        std::function<void(TfrmMain&)> Act;
    };
    const TCase cases[] = {
        {"save", [](TfrmMain& window) { window.pcMDI->actFileSaveExecute(); }},
        {"close without saving",
         [this](TfrmMain& window) {
             Script.Answers = {mrNo};
             window.pcMDI->actFileCloseExecute();
             QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
         }},
        {"undo to the saved text", [](TfrmMain& window) { Editor(window, 0)->synEdit->undo(); }},
        {"clean end",
         [this](TfrmMain& window) {
             Script.Answers = {mrNo};
             EXPECT_TRUE(window.close());
             Window.reset();
         }},
    };
    for (const TCase& c : cases) {
        TfrmMain& window = Start({QString::fromStdString(page)});
        const std::string instanceDir = window.Recovery()->Store().InstanceDir();
        const std::string kept = TypeAndWaitKept(window, QStringLiteral("<b>new</b>"));
        ASSERT_TRUE(FileExists(kept)) << c.Name;
        c.Act(window);
        if (Window)
            Window->Recovery()->Store().WaitForWrites();
        EXPECT_FALSE(FileExists(kept)) << c.Name;
        if (!Window) { // nothing left of the instance
            EXPECT_FALSE(QDir(QString::fromStdString(instanceDir)).exists()) << c.Name;
        }
        Window.reset();
        EXPECT_TRUE(QDir(QString::fromStdString(RecoveryDir())).isEmpty()) << c.Name;
    }
}

TEST_F(RecoveryTest, LeftBehindDocumentsComeBackModifiedWithTheirFilesUntouched) {
    // A Latin-1 file, changed on disk since its text was kept (to bytes that read as UTF-8 as
    // well); an untitled script.
    const std::string page = Write("site/page.html", "changed on disk\r\n");
    WriteLeftBehind("document-1.recovery",
                    {page, "page.html", TRecoveryDocument::TKind::HTML, false, "2026-01-01T10:00:00Z", "",
                     "caf\xC3\xA9 au lait\r\nna\xC3\xAFve"});
    WriteLeftBehind("document-2.recovery", {"", "Untitled", TRecoveryDocument::TKind::Script, true,
                                            "2026-01-01T10:00:01Z", "", "var x = 1;"});
    Script.Answers = {mrYes};
    TfrmMain& window = Start();

    EXPECT_EQ(Script.Questions(), QStringList({"Quorvel ended without saving these documents:\n\r" +
                                               QString::fromStdString(page) +
                                               "\n\rAn untitled script\n\rRecover their unsaved text? No "
                                               "deletes it."}));
    ASSERT_EQ(TabCount(), 2);
    TSourceDocumentFrame* restoredPage = Editor(window, 0);
    ASSERT_TRUE(restoredPage);
    EXPECT_EQ(restoredPage->FileName(), QString::fromStdString(page));
    EXPECT_EQ(restoredPage->synEdit->EditorBytes(), "caf\xC3\xA9 au lait\r\nna\xC3\xAFve");
    EXPECT_TRUE(restoredPage->IsModified());
    EXPECT_EQ(window.pcMDI->tabText(0), "page.html*");
    EXPECT_EQ(ReadBytes(page), "changed on disk\r\n");
    TSourceDocumentFrame* script = Editor(window, 1);
    ASSERT_TRUE(script);
    EXPECT_EQ(script->Kind(), TDocumentKind::Script);
    EXPECT_EQ(script->FileName(), "");
    EXPECT_EQ(script->synEdit->EditorBytes(), "var x = 1;");
    EXPECT_TRUE(script->IsModified());

    // The old files are gone once this instance keeps the texts itself.
    EXPECT_FALSE(QDir(QString::fromStdString(RecoveryDir() + "/instance-1-gone")).exists());
    EXPECT_EQ(FilesIn(window.Recovery()->Store().InstanceDir()).size(), 2);

    // Undo brings back the disk's text; the save writes the file in its own encoding.
    restoredPage->synEdit->undo();
    EXPECT_EQ(restoredPage->synEdit->EditorBytes(), "changed on disk");
    restoredPage->synEdit->redo();
    window.pcMDI->SelectTab(0);
    window.pcMDI->actFileSaveExecute();
    EXPECT_EQ(ReadBytes(page), "caf\xE9 au lait\r\nna\xEFve\r\n");
}

TEST_F(RecoveryTest, AnOpenTabOfTheFileGetsTheTextInsteadOfASecondTab) {
    const std::string page = Write("site/page.html", "<p>disk</p>\r\n");
    WriteLeftBehind("document-1.recovery",
                    {page, "page.html", TRecoveryDocument::TKind::HTML, true, "", "", "<p>kept</p>\r\n"});
    Script.Answers = {mrYes};
    TfrmMain& window = Start({QString::fromStdString(page)});
    ASSERT_EQ(TabCount(), 1);
    EXPECT_EQ(Editor(window, 0)->synEdit->EditorBytes(), "<p>kept</p>\r\n");
    EXPECT_TRUE(Editor(window, 0)->IsModified());
}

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

TEST_F(RecoveryTest, TwoRunningInstancesLeaveEachOthersFilesAlone) {
    RecoveryDelays = {10, 1000};
    TfrmMain& first = Start();
    first.actFileNewExecute();
    const std::string firstKept = TypeAndWaitKept(first, QStringLiteral("first"));

    TMainWindowOptions options;
    options.ProgramDir = ProgramFolder;
    options.Profile = ProfileRecord;
    options.RecoveryDelays = RecoveryDelays;
    TfrmMain second(std::move(options));
    second.show();
    EXPECT_TRUE(Script.Questions().isEmpty());
    EXPECT_EQ(second.pcMDI->count(), 0);
    second.actFileNewExecute();
    const std::string secondKept = TypeAndWaitKept(second, QStringLiteral("second"));

    EXPECT_NE(first.Recovery()->Store().InstanceDir(), second.Recovery()->Store().InstanceDir());
    EXPECT_EQ(ParseRecoveryFile(ReadBytes(firstKept))->Text, Editor(first, 0)->synEdit->EditorBytes());
    EXPECT_EQ(ParseRecoveryFile(ReadBytes(secondKept))->Text, Editor(second, 0)->synEdit->EditorBytes());
}

} // namespace
