// Files changed on disk by other programs while they are open: the tabs and the project file.
#include "MainWindowFixture.h"
#include "ModalDialogs.h"
#include "editors/uDiskSync.h"
#include "editors/uFileChangedBar.h"
#include "editors/uFrameImageViewer.h"
#include "editors/uSourceDocumentFrame.h"
#include "editors/uSourceEditor.h"
#include "project/core/uPathWatcher.h"
#include "project/uWizNewProject.h"
#include "publish/uDLGPublish.h"
#include "storage/uBigIni.h"
#include "storage/uQtStrings.h"
#include "workbench/uProjectDiskWatch.h"

#include <QAction>
#include <QDialogButtonBox>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <filesystem>
#include <fstream>

namespace {

// Another program writing the file in place.
void WriteInPlace(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

// Another program saving as many editors do: a new file, renamed over the old one.
void WriteByRename(const std::string& path, const std::string& bytes) {
    WriteInPlace(path + ".new~", bytes);
    std::filesystem::rename(path + ".new~", path);
}

std::string NumberedLines(int count, const std::string& word) {
    std::string text;
    for (int i = 1; i <= count; ++i)
        text += word + " " + std::to_string(i) + "\r\n";
    return text;
}

// Lets the event loop run until condition holds, for at most five seconds.
template <class F> bool Eventually(F condition) {
    return QTest::qWaitFor(condition, 5000);
}

// The message of a bar on screen; "" when there is none.
QString ShownMessage(const TFileChangedBar* bar) {
    return bar && !bar->isHidden() ? bar->Message() : QString();
}

} // namespace

class TDiskChangesTest : public TMainWindowFixture {
protected:
    TDiskChangesTest() { UseTestFrames = false; }

    /// The window with the file at path open in its only tab.
    TSourceDocumentFrame& OpenPage(const std::string& path) {
        TfrmMain& window = Start();
        window.OpenDocument(Q(path));
        auto* frame = qobject_cast<TSourceDocumentFrame*>(Parts(window).pcMDI()->Frame(0));
        EXPECT_NE(frame, nullptr);
        return *frame;
    }
    TPathWatcher& TabsWatcher() const { return *Parts(*Window).pcMDI()->findChild<TPathWatcher*>(); }
    TProjectDiskWatch& ProjectWatch() const { return *Window->findChild<TProjectDiskWatch*>(); }
    static QString Text(const TSourceDocumentFrame& frame) { return frame.synEdit->text(); }
    static QString BarOf(const TSourceDocumentFrame& frame) { return ShownMessage(frame.DiskSync->Bar()); }
    static int CaretLine(const TSourceDocumentFrame& frame) {
        int line = 0;
        int index = 0;
        frame.synEdit->getCursorPosition(&line, &index);
        return line;
    }
};

TEST_F(TDiskChangesTest, AnUnmodifiedTabReloadsAtOnceKeepingTheCaretLine) {
    const std::string page = Write("page.html", NumberedLines(40, "old"));
    TSourceDocumentFrame& frame = OpenPage(page);
    frame.synEdit->setCursorPosition(25, 3);

    // Both ways another program may write: in place, and a new file renamed over the old one;
    // then in place again, which only a watch re-armed on the new file sees.
    WriteInPlace(page, NumberedLines(40, "first"));
    ASSERT_TRUE(Eventually([&] { return Text(frame).startsWith("first 1"); }));
    EXPECT_EQ(CaretLine(frame), 25);
    WriteByRename(page, NumberedLines(30, "second"));
    ASSERT_TRUE(Eventually([&] { return Text(frame).startsWith("second 1"); }));
    WriteInPlace(page, NumberedLines(20, "third"));
    ASSERT_TRUE(Eventually([&] { return Text(frame).startsWith("third 1"); }));
    EXPECT_EQ(CaretLine(frame), 19); // the last line once the text has fewer
    EXPECT_FALSE(frame.IsModified());
    EXPECT_EQ(BarOf(frame), "");
    EXPECT_TRUE(Script.Shown.empty());
}

TEST_F(TDiskChangesTest, AReloadKeepsTheFilesBytes) {
    // Latin-1 text stays Latin-1: the reload goes through the same reading as an open.
    const std::string page = Write("latin.html", "caf\xe9\r\n");
    TSourceDocumentFrame& frame = OpenPage(page);
    WriteInPlace(page, "na\xefve\r\n");
    ASSERT_TRUE(Eventually([&] { return Text(frame) == QString::fromUtf8("na\xc3\xafve"); }))
        << Text(frame).toStdString();
    frame.InsertText("x");
    ASSERT_TRUE(frame.SaveFile(frame.FileName()));
    EXPECT_EQ(ReadBytes(page), "xna\xefve\r\n");
}

TEST_F(TDiskChangesTest, AModifiedTabShowsTheBarAndReloadTakesTheDisksText) {
    const std::string page = Write("page.html", "mine\r\n");
    TSourceDocumentFrame& frame = OpenPage(page);
    frame.InsertText("edited ");
    WriteInPlace(page, "theirs\r\n");
    ASSERT_TRUE(Eventually([&] { return BarOf(frame) == FileChangedTexts::DocumentChanged; }))
        << BarOf(frame).toStdString();
    EXPECT_EQ(Text(frame), "edited mine");
    EXPECT_TRUE(frame.IsModified());
    EXPECT_TRUE(frame.DiskSync->Bar()->btnReload->isVisibleTo(frame.DiskSync->Bar()));

    QTest::mouseClick(frame.DiskSync->Bar()->btnReload, Qt::LeftButton);
    EXPECT_EQ(Text(frame), "theirs");
    EXPECT_FALSE(frame.IsModified());
    EXPECT_EQ(BarOf(frame), "");
    EXPECT_EQ(Parts(*Window).pcMDI()->tabText(0), "page.html");
}

TEST_F(TDiskChangesTest, KeepMineLeavesTheTextAndTheNextSaveOverwritesWithoutAsking) {
    const std::string page = Write("page.html", "mine\r\n");
    TSourceDocumentFrame& frame = OpenPage(page);
    frame.InsertText("edited ");
    WriteInPlace(page, "theirs\r\n");
    ASSERT_TRUE(Eventually([&] { return BarOf(frame) == FileChangedTexts::DocumentChanged; }))
        << BarOf(frame).toStdString();

    QTest::mouseClick(frame.DiskSync->Bar()->btnKeepMine, Qt::LeftButton);
    EXPECT_EQ(BarOf(frame), "");
    EXPECT_EQ(Text(frame), "edited mine");
    Window->Commands().actFileSave->trigger();
    EXPECT_TRUE(Script.Questions().isEmpty());
    EXPECT_EQ(ReadBytes(page), "edited mine\r\n");
    EXPECT_FALSE(frame.IsModified());

    // Keep mine answered for that change only: a later one is asked about again.
    frame.InsertText("again ");
    WriteInPlace(page, "theirs later\r\n");
    Window->Commands().actFileSave->trigger();
    EXPECT_EQ(Script.Questions(), QStringList({TDiskSync::OverwriteQuestion(Q(page))}));
}

TEST_F(TDiskChangesTest, ASaveAfterAChangeOnDiskAsksAndNoLeavesTheDisksText) {
    const std::string page = Write("page.html", "mine\r\n");
    TSourceDocumentFrame& frame = OpenPage(page);
    frame.InsertText("edited ");
    // Saved at once, before the watcher has told of the change: the save looks for itself.
    WriteInPlace(page, "theirs\r\n");
    Script.Answers = {mrNo};
    Window->Commands().actFileSave->trigger();
    ASSERT_EQ(Script.Questions().size(), 1);
    EXPECT_TRUE(Script.Questions()[0].startsWith(Q(page) + "\n\r")); // names the file
    EXPECT_EQ(ReadBytes(page), "theirs\r\n");
    EXPECT_TRUE(frame.IsModified());
    EXPECT_EQ(BarOf(frame), FileChangedTexts::DocumentChanged);

    Script.Answers = {mrYes};
    Window->Commands().actFileSave->trigger();
    EXPECT_EQ(ReadBytes(page), "edited mine\r\n");
    EXPECT_FALSE(frame.IsModified());
    EXPECT_EQ(BarOf(frame), "");
}

TEST_F(TDiskChangesTest, ADeletedFileKeepsTheTextMarkedModifiedUntilSaved) {
    const std::string page = Write("page.html", "mine\r\n");
    TSourceDocumentFrame& frame = OpenPage(page);
    std::filesystem::remove(page);
    ASSERT_TRUE(Eventually([&] { return BarOf(frame) == FileChangedTexts::DocumentDeleted; }))
        << BarOf(frame).toStdString();
    EXPECT_FALSE(frame.DiskSync->Bar()->btnReload->isVisibleTo(frame.DiskSync->Bar()));
    EXPECT_EQ(Text(frame), "mine");
    EXPECT_TRUE(frame.IsModified());
    EXPECT_EQ(Parts(*Window).pcMDI()->tabText(0), "page.html*");

    Window->Commands().actFileSave->trigger(); // nothing on disk to overwrite: no question
    EXPECT_TRUE(Script.Questions().isEmpty());
    EXPECT_EQ(ReadBytes(page), "mine\r\n");
    EXPECT_FALSE(frame.IsModified());
    EXPECT_EQ(BarOf(frame), "");
}

TEST_F(TDiskChangesTest, AFileThatComesBackIsWatchedAgain) {
    const std::string page = Write("page.html", "mine\r\n");
    TSourceDocumentFrame& frame = OpenPage(page);
    std::filesystem::remove(page);
    ASSERT_TRUE(Eventually([&] { return BarOf(frame) == FileChangedTexts::DocumentDeleted; }))
        << BarOf(frame).toStdString();
    Write("page.html", "back\r\n");
    ASSERT_TRUE(Eventually([&] { return Text(frame) == "back"; }))
        << Text(frame).toStdString(); // the text was not edited: it reloads
    EXPECT_FALSE(frame.IsModified());
    EXPECT_EQ(BarOf(frame), "");
    WriteInPlace(page, "changed again\r\n");
    ASSERT_TRUE(Eventually([&] { return Text(frame) == "changed again"; })) << Text(frame).toStdString();
}

TEST_F(TDiskChangesTest, OwnSavesAreNotTakenForChangesByAnotherProgram) {
    const std::string page = Write("page.html", "mine\r\n");
    TSourceDocumentFrame& frame = OpenPage(page);
    QSignalSpy changes(&TabsWatcher(), &TPathWatcher::Changed);
    for (const char* edit : {"one ", "two "}) {
        frame.InsertText(edit);
        Window->Commands().actFileSave->trigger();
        ASSERT_TRUE(changes.wait()); // the watcher saw the save and the frame looked
        EXPECT_EQ(BarOf(frame), "");
        // A reload would have dropped the undo history.
        EXPECT_TRUE(frame.synEdit->isUndoAvailable());
    }
    EXPECT_EQ(ReadBytes(page), "one two mine\r\n");
    EXPECT_TRUE(Script.Shown.empty());
}

TEST_F(TDiskChangesTest, AnImageTabShowsTheNewPictureAndSaysWhenItIsGone) {
    const QString image = Q(Path("pic.png"));
    QImage picture(64, 48, QImage::Format_RGB32);
    picture.fill(Qt::blue);
    ASSERT_TRUE(picture.save(image));
    Start().OpenDocument(image);
    auto* viewer = qobject_cast<TframeImageViewer*>(Parts(*Window).pcMDI()->Frame(0));
    ASSERT_NE(viewer, nullptr);

    ASSERT_TRUE(picture.scaled(80, 20).save(image));
    ASSERT_TRUE(Eventually([&] { return viewer->ImageWidth() == 80; }));
    EXPECT_EQ(viewer->stDimensions->text(), "80x20");
    std::filesystem::remove(image.toStdString());
    ASSERT_TRUE(Eventually([&] {
        return ShownMessage(viewer->findChild<TFileChangedBar*>()) == FileChangedTexts::ImageDeleted;
    }));
    EXPECT_EQ(viewer->ImageWidth(), 80); // still shown
}

TEST_F(TDiskChangesTest, TheProjectFileChangedByAnotherProgramIsLoggedAndOfferedForReload) {
    const std::string a = Write("a.html", "a\r\n");
    const std::string b = Write("b.html", "b\r\n");
    const std::string project = WriteProject("site.Quorvel", "[Files]\nCount=1\n1=" + a + "\n");
    TfrmMain& window = Start({Q(project)});
    ASSERT_EQ(TreeFiles(), std::vector<std::string>({a}));
    TPathWatcher& watcher = *ProjectWatch().findChild<TPathWatcher*>();
    QSignalSpy changes(&watcher, &TPathWatcher::Changed);

    // The program's own writes, by the session and by any other unit, are not reported.
    window.AddFileToProject(b);
    window.Commands().actProjSave->trigger();
    ASSERT_TRUE(changes.wait());
    {
        TBigIniFile ini(project);
        ini.WriteString("Header", "Name", "My site");
        ini.UpdateFile();
    }
    ASSERT_TRUE(changes.wait());
    EXPECT_EQ(ShownMessage(ProjectWatch().Bar()), "");
    EXPECT_FALSE(LogTexts().contains(Q(project) + " - Changed on disk by another program."));

    WriteByRename(project, "[Files]\nCount=1\n1=" + b + "\n");
    ASSERT_TRUE(Eventually([&] {
        return ShownMessage(ProjectWatch().Bar()) == FileChangedTexts::ProjectChanged;
    })) << ShownMessage(ProjectWatch().Bar()).toStdString();
    EXPECT_TRUE(LogTexts().contains(Q(project) + " - Changed on disk by another program."));
    EXPECT_EQ(TreeFiles(), std::vector<std::string>({a, b})); // nothing reloaded by itself

    window.OpenDocument(Q(a));
    qobject_cast<TSourceDocumentFrame*>(Parts(window).pcMDI()->Frame(0))->InsertText("x");
    Script.Answers = {mrYes}; // the modified tab is offered for saving, as Open does
    QTest::mouseClick(ProjectWatch().Bar()->btnReload, Qt::LeftButton);
    EXPECT_EQ(Script.Questions().size(), 1);
    EXPECT_EQ(ReadBytes(a), "xa\r\n");
    EXPECT_EQ(TreeFiles(), std::vector<std::string>({b}));
    EXPECT_EQ(ShownMessage(ProjectWatch().Bar()), "");
}

TEST_F(TDiskChangesTest, KeepMineOnTheProjectLeavesItForTheNextSave) {
    const std::string a = Write("a.html", "a\r\n");
    const std::string project = WriteProject("site.Quorvel", "[Files]\nCount=1\n1=" + a + "\n");
    TfrmMain& window = Start({Q(project)});
    WriteInPlace(project, "[Files]\nCount=0\n");
    ASSERT_TRUE(Eventually([&] {
        return ShownMessage(ProjectWatch().Bar()) == FileChangedTexts::ProjectChanged;
    })) << ShownMessage(ProjectWatch().Bar()).toStdString();
    QTest::mouseClick(ProjectWatch().Bar()->btnKeepMine, Qt::LeftButton);
    EXPECT_EQ(ShownMessage(ProjectWatch().Bar()), "");
    EXPECT_EQ(TreeFiles(), std::vector<std::string>({a}));
    window.Commands().actProjSave->trigger();
    EXPECT_EQ(IniList(project, "Files"), std::vector<std::string>({a}));

    std::filesystem::remove(project);
    ASSERT_TRUE(Eventually([&] {
        return ShownMessage(ProjectWatch().Bar()) == FileChangedTexts::ProjectDeleted;
    })) << ShownMessage(ProjectWatch().Bar()).toStdString();
    EXPECT_FALSE(ProjectWatch().Bar()->btnReload->isVisibleTo(ProjectWatch().Bar()));
    EXPECT_TRUE(LogTexts().contains(Q(project) + " - Deleted on disk by another program."));
}

// A project save over another program's change asks first, however it is reached: Save (after
// the bar told of the change), Close's offer to save, and Publish with "Save on publish". No
// writes nothing, keeps the project modified and the bar on screen; Yes writes.
TEST_F(TDiskChangesTest, AProjectSaveOverAChangeOnDiskAsksFirst) {
    const std::string a = Write("a.html", "a\r\n");
    const std::string b = Write("b.html", "b\r\n");
    const std::string c = Write("c.html", "c\r\n");
    const std::string publishing =
        "[Publishing]\nSourceRoot=" + Dir.Path() + "/\nDestRoot=" + Path("out") + "/\n";
    const std::string project = Path("site.Quorvel");
    enum class TWay { Save, Close, Publish };
    for (const TWay way : {TWay::Save, TWay::Close, TWay::Publish}) {
        SCOPED_TRACE(way == TWay::Save ? "Save" : way == TWay::Close ? "Close" : "Publish");
        WriteProject("site.Quorvel", publishing + "[Files]\nCount=1\n1=" + a + "\n");
        TfrmMain& window = Start({Q(project)});
        window.AddFileToProject(c);
        Script.Shown.clear();
        WriteByRename(project, publishing + "[Files]\nCount=1\n1=" + b + "\n");
        if (way != TWay::Close) { // Close saves at once, before the watcher has told of the change
            ASSERT_TRUE(Eventually(
                [&] { return ShownMessage(ProjectWatch().Bar()) == FileChangedTexts::ProjectChanged; }));
        }
        QSignalSpy changes(ProjectWatch().findChild<TPathWatcher*>(), &TPathWatcher::Changed);
        switch (way) {
        case TWay::Save:
            Script.Answers = {mrNo};
            window.Commands().actProjSave->trigger();
            break;
        case TWay::Close: // Yes to saving, No to overwriting: the project stays open, no wizard
            Script.Answers = {mrYes, mrNo};
            EXPECT_FALSE(AnswerModal<TfrmWizNewProject>([&] { window.Commands().actProjClose->trigger(); },
                                                        [](TfrmWizNewProject& w) { w.reject(); }));
            break;
        case TWay::Publish:
            Script.Answers = {mrNo};
            ASSERT_TRUE(
                AnswerModal<TfrmDLGPublish>([&] { window.Commands().actProjPublish->trigger(); },
                                            [](TfrmDLGPublish& d) {
                                                QSignalSpy finished(&d, &TfrmDLGPublish::PublishingFinished);
                                                d.btnPublish->click();
                                                EXPECT_TRUE(finished.count() > 0 || finished.wait(10000));
                                                d.ButtonPanel1->button(QDialogButtonBox::Close)->click();
                                            }));
            // The run's statistics, written into their file, are the program's own write: the
            // change stays to be dealt with.
            EXPECT_TRUE(changes.count() > 0 || changes.wait());
            EXPECT_EQ(IniValue(project, "Publishing", "PublishedCount"), "1");
            break;
        }
        EXPECT_TRUE(Script.Questions().contains(TProjectDiskWatch::OverwriteQuestion(Q(project))))
            << Script.Questions().join('|').toStdString();
        EXPECT_EQ(IniList(project, "Files"), std::vector<std::string>({b}));
        EXPECT_TRUE(window.Session().Modified());
        EXPECT_EQ(window.ProjectFile(), project);
        EXPECT_EQ(ShownMessage(ProjectWatch().Bar()), FileChangedTexts::ProjectChanged);
        EXPECT_TRUE(LogTexts().contains(Q(project) + " - Changed on disk by another program."));
    }

    Script.Shown.clear();
    Script.Answers = {mrYes};
    Window->Commands().actProjSave->trigger();
    EXPECT_EQ(Script.Questions(), QStringList({TProjectDiskWatch::OverwriteQuestion(Q(project))}));
    EXPECT_EQ(IniList(project, "Files"), std::vector<std::string>({a, c}));
    EXPECT_FALSE(Window->Session().Modified());
    EXPECT_EQ(ShownMessage(ProjectWatch().Bar()), "");
    Window->Commands().actProjSave->trigger(); // the file is ours again: no question
    EXPECT_EQ(Script.Questions().size(), 1);
}
