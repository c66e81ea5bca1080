#include "SiteFolders.h"
#include "platform/uScriptedPlatform.h"
#include "project/core/uProjectSession.h"
#include "publish/core/uPublisher.h"
#include "publish/uDLGPublish.h"
#include "storage/uBigIni.h"
#include "storage/uFileIO.h"
#include "support/TestFiles.h"
#include "support/WindowParts.h"
#include "workbench/uDocumentTabs.h"
#include "workbench/uLogPanel.h"
#include "workbench/uMain.h"
#include "workbench/uRibbon.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QToolButton>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

namespace {

const QString kRule28(28, QLatin1Char('-'));
constexpr int kRunTimeoutMs = 60000; // a bound for a hung run, not a measure

/// Presses Publish and waits until the run's thread has ended and its log is shown.
void PublishAndWait(TfrmDLGPublish& dialog) {
    QSignalSpy finished(&dialog, &TfrmDLGPublish::PublishingFinished);
    dialog.btnPublish->click();
    ASSERT_TRUE(finished.count() > 0 || finished.wait(kRunTimeoutMs));
}

/// A source folder with a page and a picture, a project file listing them and a settings
/// file; the dialog's host records the saves and the log lines it is given.
class DLGPublishTest : public ::testing::Test, protected TSiteFolders {
protected:
    TScriptedPlatform Script;
    TScopedPlatform ScopedPlatform{Script};
    int Saves = 0;
    std::function<void()> OnSave; // run by the host's project save after counting it
    QStringList HostLog;
    TProjectSession Session; // the open project, loaded afresh for each dialog

    DLGPublishTest() {
        Dir.Write("src/index.html", "<h1>#PROJNAME#</h1>\n#SIGN#");
        Dir.Write("src/img/logo.png", "\x89PNG bytes");
    }

    /// The project: name "Demo", the sections given, the two source files and extra entries.
    void WriteProject(const std::string& sections, const std::vector<std::string>& extra = {}) const {
        std::vector<std::string> files = {Src + "index.html", Src + "img/logo.png"};
        files.insert(files.end(), extra.begin(), extra.end());
        std::string text =
            "[Header]\nName=Demo\n" + sections + "[Files]\nCount=" + std::to_string(files.size()) + "\n";
        for (size_t i = 0; i < files.size(); ++i)
            text += std::to_string(i + 1) + "=" + files[i] + "\n";
        Dir.Write("site.Quorvel", text);
    }

    std::unique_ptr<TfrmDLGPublish> NewDialog(std::string project = {}) {
        TPublishDialogHost host;
        host.ProjectFile = project.empty() ? Project : project;
        Session.Load(host.ProjectFile);
        host.Session = &Session;
        host.ConfigFile = Settings;
        host.SaveProject = [this] {
            ++Saves;
            if (OnSave)
                OnSave();
        };
        host.AddLogLine = [this](const QString& line) { HostLog << line; };
        return std::make_unique<TfrmDLGPublish>(std::move(host));
    }

    [[nodiscard]] static QStringList Lines(const QListWidget* list) {
        QStringList lines;
        for (int i = 0; i < list->count(); ++i)
            lines << list->item(i)->text();
        return lines;
    }
    [[nodiscard]] std::string ProjectValue(const std::string& section, const std::string& key) const {
        TBigIniFile ini(Project);
        return ini.ReadString(section, key, "<missing>");
    }
};

} // namespace

TEST_F(DLGPublishTest, ShowsTheRootsWithSeparatorsAndWritesThemBackOnClose) {
    WriteProject("[Publishing]\nDestRoot=" + Dir.Path("out") + "\n"); // no SourceRoot, no separator
    auto dialog = NewDialog();

    EXPECT_EQ(dialog->windowTitle(), "Publish Project");
    EXPECT_EQ(dialog->deProj_SourceRoot->text().toStdString(), Dir.Path() + "/"); // the project's folder
    EXPECT_EQ(dialog->deProj_DestRoot->text().toStdString(), Out);
    EXPECT_EQ(dialog->ButtonPanel1->buttons().size(), 1);

    dialog->deProj_DestRoot->setText(QString::fromStdString(Dir.Path("elsewhere")));
    dialog->reject();

    EXPECT_EQ(ProjectValue("Publishing", "SourceRoot"), Dir.Path() + "/");
    EXPECT_EQ(ProjectValue("Publishing", "DestRoot"), Dir.Path("elsewhere") + "/");
    EXPECT_EQ(ProjectValue("Publishing", "PublishedCount"), "<missing>");
    // Closing without a run still copies the header lines and the closing rule.
    ASSERT_EQ(HostLog.size(), 3);
    EXPECT_TRUE(HostLog[0].startsWith("Project (site.Quorvel) - Published @ ")) << HostLog[0].toStdString();
    EXPECT_EQ(HostLog[1], "---Publishing Log Follows---");
    EXPECT_EQ(HostLog[2], kRule28);
}

TEST_F(DLGPublishTest, EveryWayOfClosingWritesTheRootsAndCopiesTheLogOnce) {
    const std::vector<std::pair<const char*, std::function<void(TfrmDLGPublish&)>>> ways = {
        {"Close button", [](TfrmDLGPublish& d) { d.ButtonPanel1->button(QDialogButtonBox::Close)->click(); }},
        {"Esc", [](TfrmDLGPublish& d) { QTest::keyClick(&d, Qt::Key_Escape); }},
        {"close box", [](TfrmDLGPublish& d) { d.close(); }},
    };
    for (const auto& [name, closeIt] : ways) {
        SCOPED_TRACE(name);
        WriteProject("[Publishing]\nSourceRoot=" + Src + "\n");
        HostLog.clear();
        auto dialog = NewDialog();
        dialog->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog.get()));
        dialog->deProj_DestRoot->setText(QString::fromStdString(Dir.Path("pub")));
        closeIt(*dialog);
        EXPECT_TRUE(QTest::qWaitFor([&] { return !dialog->isVisible(); }, 5000));
        EXPECT_EQ(ProjectValue("Publishing", "DestRoot"), Dir.Path("pub") + "/");
        EXPECT_EQ(HostLog.size(), 3);
    }
}

TEST_F(DLGPublishTest, EachPressIsOneRunAndTheLogKeepsEveryRun) {
    WriteProject("[Publishing]\nSourceRoot=" + Src + "\nDestRoot=" + Out + "\n", {Src + "missing.html"});
    auto dialog = NewDialog();

    PublishAndWait(*dialog);
    PublishAndWait(*dialog);

    EXPECT_EQ(ReadBytes(Out + "index.html"), "<h1>Demo</h1>\r\nAnn\r\n\r\n"); // a tag text ends in CR LF
    EXPECT_EQ(ReadBytes(Out + "img/logo.png"), "\x89PNG bytes");
    EXPECT_EQ(ProjectValue("Publishing", "PublishedCount"), "2");
    EXPECT_EQ(ProjectValue("Publishing", "LastPublishedCount"), "3");
    EXPECT_EQ(Saves, 2); // SaveOnPublish defaults to on

    const QStringList log = Lines(dialog->lbLog);
    ASSERT_EQ(log.size(), 2 * (7 + 2 + 4));
    EXPECT_TRUE(log[0].startsWith("Publishing begins @ "));
    EXPECT_EQ(log[2], "Source Directory = " + QString::fromStdString(Src));
    EXPECT_EQ(log[3], "Destination Directory = " + QString::fromStdString(Out));
    EXPECT_EQ(log[7], QString::fromStdString(Out + "index.html - Created in Output"));
    EXPECT_EQ(log[8], QString::fromStdString(Out + "img/logo.png - Copied to Output"));
    EXPECT_EQ(log[11], "3 - Files Processed");
    EXPECT_EQ(log[12], "0 - Broken Links"); // "Check links" is on by default
    EXPECT_TRUE(log[13].startsWith("Publishing begins @ "));
    EXPECT_EQ(log.last(), "0 - Broken Links");
    EXPECT_EQ(dialog->lbLog->currentRow(), log.size() - 1);
    EXPECT_EQ(dialog->pbar->value(), dialog->pbar->maximum());
    EXPECT_EQ(dialog->pbar->maximum(), 2);
    EXPECT_TRUE(dialog->btnPublish->isEnabled());

    dialog->reject();
    ASSERT_EQ(HostLog.size(), 2 + log.size() + 1);
    EXPECT_EQ(HostLog.mid(2, log.size()), log);
    EXPECT_EQ(HostLog.last(), kRule28);
}

TEST_F(DLGPublishTest, ProjectWithoutSaveOnPublishIsNotSaved) {
    WriteProject("[Options]\nSaveOnPublish=0\n[Publishing]\nSourceRoot=" + Src + "\nDestRoot=" + Out + "\n");
    auto dialog = NewDialog();
    PublishAndWait(*dialog);
    EXPECT_EQ(Saves, 0);
    EXPECT_EQ(ProjectValue("Publishing", "PublishedCount"), "1");
}

TEST_F(DLGPublishTest, RefusedRunsSayWhyAndWriteNothing) {
    WriteProject("[Publishing]\nSourceRoot=" + Src + "\n");
    auto dialog = NewDialog();
    dialog->btnPublishClick(); // no Destination Root
    TPublishDialogHost none;   // no project open
    TfrmDLGPublish withoutProject(none);
    withoutProject.btnPublishClick();

    EXPECT_EQ(Script.Messages(), QStringList({QString::fromLatin1(TPublisher::NoDestRootMessage),
                                              QString::fromLatin1(TPublisher::NoProjectMessage)}));
    EXPECT_EQ(dialog->lbLog->count(), 0);
    EXPECT_EQ(Saves, 0);
    EXPECT_EQ(ProjectValue("Publishing", "PublishedCount"), "<missing>");
    EXPECT_FALSE(FileExists(Out + "index.html"));
}

TEST_F(DLGPublishTest, EntriesOutsideTheSourceRootAreSkippedWithALogLine) {
    const std::string outside = Dir.Write("private/secret.html", "secret");
    WriteProject("[Publishing]\nSourceRoot=" + Src + "\nDestRoot=" + Out + "\n", {outside});
    auto dialog = NewDialog();
    PublishAndWait(*dialog);

    EXPECT_TRUE(Lines(dialog->lbLog)
                    .contains(QString::fromStdString(outside + " - Outside the Source Root, skipped")));
    EXPECT_EQ(ReadBytes(outside), "secret");
    EXPECT_FALSE(FileExists(Out + "secret.html"));
    EXPECT_FALSE(FileExists(Dir.Path("private/out")));
}

TEST_F(DLGPublishTest, OnlyChangedIsKeptInTheProjectAndDryRunShowsItsLogWritingNothing) {
    WriteProject("[Publishing]\nSourceRoot=" + Src + "\nDestRoot=" + Out + "\n");
    auto dialog = NewDialog();
    EXPECT_FALSE(dialog->cbOnlyChanged->isChecked()); // off unless the project says so
    PublishAndWait(*dialog);
    const std::string page = ReadBytes(Out + "index.html");
    const std::string record = ReadBytes(Out + ".quorvel-manifest");
    Dir.Write("src/img/logo.png", "changed");
    dialog->cbOnlyChanged->setChecked(true);
    dialog->lbLog->clear();

    QSignalSpy finished(dialog.get(), &TfrmDLGPublish::PublishingFinished);
    dialog->btnDryRun->click();
    ASSERT_TRUE(finished.count() > 0 || finished.wait(kRunTimeoutMs));

    const QStringList log = Lines(dialog->lbLog);
    EXPECT_TRUE(log.contains(QString::fromStdString(Out + "index.html - Unchanged, skipped")))
        << log.join('\n').toStdString();
    EXPECT_TRUE(log.contains(QString::fromStdString(Out + "img/logo.png - Would be copied to Output")));
    EXPECT_EQ(log.last(), "1 - Files Unchanged");
    EXPECT_EQ(ReadBytes(Out + "img/logo.png"), "\x89PNG bytes");
    EXPECT_EQ(ReadBytes(Out + ".quorvel-manifest"), record);
    EXPECT_EQ(ProjectValue("Publishing", "PublishedCount"), "1");
    EXPECT_EQ(Saves, 1); // a dry run saves nothing either
    EXPECT_EQ(ReadBytes(Out + "index.html"), page);

    dialog->reject();
    EXPECT_EQ(ProjectValue("Publishing", "OnlyChanged"), "1");
    EXPECT_TRUE(NewDialog()->cbOnlyChanged->isChecked());
}

TEST_F(DLGPublishTest, DuringARunPublishIsDisabledAndACloseWaitsForTheEnd) {
    WriteProject("[Publishing]\nSourceRoot=" + Src + "\nDestRoot=" + Out + "\n");
    TPublishDialogHost host;
    host.ProjectFile = Project;
    Session.Load(Project);
    host.Session = &Session;
    host.ConfigFile = Settings;
    host.AddLogLine = [this](const QString& line) { HostLog << line; };
    TfrmDLGPublish* dialogPointer = nullptr;
    bool disabledInRun = false;
    host.SaveProject = [&] { // called inside the run, before the first file
        ++Saves;
        disabledInRun = dialogPointer->Publishing() && !dialogPointer->btnPublish->isEnabled();
        dialogPointer->btnPublishClick(); // a second press inside the run does nothing
        dialogPointer->reject();          // nor does a close until the run has ended
    };
    TfrmDLGPublish dialog(host);
    dialogPointer = &dialog;
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));

    dialog.btnPublish->click();
    EXPECT_TRUE(disabledInRun);
    EXPECT_EQ(Saves, 1);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !dialog.isVisible(); }, kRunTimeoutMs));
    EXPECT_EQ(ProjectValue("Publishing", "PublishedCount"), "1");
    EXPECT_TRUE(dialog.btnPublish->isEnabled());
    ASSERT_FALSE(HostLog.isEmpty());
    EXPECT_EQ(HostLog[HostLog.size() - 2], "0 - Broken Links"); // the whole run was copied
}

TEST_F(DLGPublishTest, AProjectFileThatCannotBeWrittenIsReportedInTheLogAndAfterClose) {
    WriteProject("[Publishing]\nSourceRoot=" + Src + "\nDestRoot=" + Out + "\n");
    OnSave = [this] { // leaves a folder where the project file was
        std::filesystem::remove(Project);
        std::filesystem::create_directory(Project);
    };
    auto dialog = NewDialog();
    dialog->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog.get()));

    PublishAndWait(*dialog); // the statistics cannot be written: said once, in the log
    EXPECT_TRUE(Script.Messages().isEmpty());
    EXPECT_TRUE(Lines(dialog->lbLog).last().startsWith("Files published; statistics not written"))
        << Lines(dialog->lbLog).last().toStdString();
    EXPECT_TRUE(FileExists(Out + "index.html"));
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_FALSE(dialog->Publishing());
    EXPECT_TRUE(dialog->btnPublish->isEnabled());

    dialog->ButtonPanel1->button(QDialogButtonBox::Close)->click(); // nor can the roots
    ASSERT_EQ(Script.Messages().size(), 1);
    EXPECT_TRUE(Script.Messages()[0].contains(QString::fromStdString(Project)))
        << Script.Messages()[0].toStdString();
    EXPECT_FALSE(dialog->isVisible());
    ASSERT_FALSE(HostLog.isEmpty());
    EXPECT_EQ(HostLog.last(), kRule28); // the log was copied all the same
}

// Cancel pressed while the project is saved, before the first file: the run writes its
// header, says it was cancelled and writes nothing else; the next press publishes.
TEST_F(DLGPublishTest, CancelEndsTheRunAndTheNextPressPublishes) {
    WriteProject("[Publishing]\nSourceRoot=" + Src + "\nDestRoot=" + Out + "\n");
    TPublishDialogHost host;
    host.ProjectFile = Project;
    Session.Load(Project);
    host.Session = &Session;
    host.ConfigFile = Settings;
    TfrmDLGPublish* dialogPointer = nullptr;
    bool cancelWasOffered = false;
    host.SaveProject = [&] {
        if (++Saves > 1)
            return;
        cancelWasOffered = dialogPointer->btnCancel->isEnabled();
        dialogPointer->btnCancel->click();
    };
    TfrmDLGPublish dialog(host);
    dialogPointer = &dialog;
    EXPECT_FALSE(dialog.btnCancel->isEnabled());

    PublishAndWait(dialog);

    EXPECT_TRUE(cancelWasOffered);
    QStringList log = Lines(dialog.lbLog);
    ASSERT_EQ(log.size(), 8);
    EXPECT_EQ(log[6], QString::fromStdString(std::string(38, '-')));
    EXPECT_EQ(log[7], " - Publishing cancelled.");
    EXPECT_FALSE(FileExists(Out + "index.html"));
    EXPECT_EQ(ProjectValue("Publishing", "PublishedCount"), "<missing>");
    EXPECT_FALSE(dialog.btnCancel->isEnabled());
    EXPECT_TRUE(dialog.btnPublish->isEnabled());

    PublishAndWait(dialog);
    log = Lines(dialog.lbLog);
    EXPECT_EQ(log.last(), "0 - Broken Links");
    EXPECT_EQ(ReadBytes(Out + "index.html"), "<h1>Demo</h1>\r\nAnn\r\n\r\n");
    EXPECT_EQ(ProjectValue("Publishing", "PublishedCount"), "1");
}

namespace {

/// Extra pages for a long run: count small pages under src/many/, their paths returned.
std::vector<std::string> ManyPages(const TTestDir& dir, int count) {
    std::vector<std::string> pages;
    for (int i = 0; i < count; ++i)
        pages.push_back(dir.Write("src/many/p" + std::to_string(i) + ".html", "<p>#PROJNAME#</p>"));
    return pages;
}

} // namespace

// A long run's lines reach the log in batches: however many lines the run writes while the
// window is busy, the list takes them in one insertion and selects the newest once, instead
// of laying out and scrolling the growing list once per line.
TEST_F(DLGPublishTest, ALongRunsLogIsAddedInBatchesAndScrolledOncePerBatch) {
    WriteProject("[Publishing]\nSourceRoot=" + Src + "\nDestRoot=" + Out + "\n", ManyPages(Dir, 1500));
    auto dialog = NewDialog();
    dialog->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog.get()));
    QSignalSpy inserted(dialog->lbLog->model(), &QAbstractItemModel::rowsInserted);
    QSignalSpy selected(dialog->lbLog, &QListWidget::currentRowChanged);
    QSignalSpy finished(dialog.get(), &TfrmDLGPublish::PublishingFinished);

    dialog->btnPublish->click();
    auto* run = dialog->findChild<QThread*>();
    ASSERT_NE(run, nullptr);
    ASSERT_TRUE(run->wait(kRunTimeoutMs)); // the window is busy until the run has ended
    ASSERT_TRUE(finished.wait(kRunTimeoutMs));

    const QStringList log = Lines(dialog->lbLog);
    ASSERT_GT(log.size(), 1500);
    EXPECT_EQ(log.last(), "0 - Broken Links");
    EXPECT_LE(inserted.count(), 2);
    EXPECT_LE(selected.count(), 2);
    EXPECT_EQ(dialog->lbLog->currentRow(), log.size() - 1);
    EXPECT_EQ(dialog->pbar->value(), dialog->pbar->maximum());
    EXPECT_FALSE(dialog->btnCancel->isEnabled());
}

// Cancel pressed while a long run shows its progress: the run stops after the file in
// progress, the log says so at its end, and Cancel stays disabled once the run has ended.
TEST_F(DLGPublishTest, CancelStopsALongRunAndSaysSo) {
    const std::vector<std::string> pages = ManyPages(Dir, 3000);
    WriteProject("[Publishing]\nSourceRoot=" + Src + "\nDestRoot=" + Out + "\n", pages);
    auto dialog = NewDialog();
    dialog->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog.get()));
    QSignalSpy finished(dialog.get(), &TfrmDLGPublish::PublishingFinished);

    dialog->btnPublish->click();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return Lines(dialog->lbLog).join('\n').contains(" - Created in Output"); }, kRunTimeoutMs));
    ASSERT_TRUE(dialog->btnCancel->isEnabled());
    dialog->btnCancel->click();
    EXPECT_FALSE(dialog->btnCancel->isEnabled()); // taken
    ASSERT_TRUE(finished.count() > 0 || finished.wait(kRunTimeoutMs));

    const QStringList log = Lines(dialog->lbLog);
    EXPECT_EQ(log.last(), " - Publishing cancelled.");
    const QStringList written = QDir(QString::fromStdString(Out + "many")).entryList(QDir::Files);
    EXPECT_LT(written.size(), qsizetype(pages.size()));
    EXPECT_EQ(ProjectValue("Publishing", "PublishedCount"), "<missing>");
    EXPECT_FALSE(dialog->btnCancel->isEnabled());
    EXPECT_TRUE(dialog->btnPublish->isEnabled());
    EXPECT_FALSE(dialog->Publishing());
}

// Placeholders that name no token and no tag are reported as the command line reports
// them, one warning line per page, and reach the window's log with the rest.
TEST_F(DLGPublishTest, UnknownPlaceholdersAreWarnedOfInTheLog) {
    Dir.Write("src/index.html", "<p>#PROJNAME# #FOTER#</p>\n#SIGN# #nope#");
    WriteProject("[Publishing]\nSourceRoot=" + Src + "\nDestRoot=" + Out + "\n");
    auto dialog = NewDialog();
    PublishAndWait(*dialog);

    const QString warning =
        QString::fromStdString("Warning: " + Src + "index.html - Unknown placeholders: #FOTER#, #nope#");
    const QStringList log = Lines(dialog->lbLog);
    EXPECT_EQ(log.count(warning), 1) << log.join('\n').toStdString();
    EXPECT_EQ(log.filter("Unknown placeholders").size(), 1); // the picture has none
    dialog->reject();
    EXPECT_TRUE(HostLog.contains(warning));
}

#ifdef __linux__
// A page that cannot be read stops the run on its thread; the error reaches the window's
// thread, which shows it through the general error report, and the dialog is ready again.
TEST_F(DLGPublishTest, AnUnreadablePageStopsTheRunAndItsErrorReachesTheWindowsThread) {
    const std::string unreadable = Src + "locked.html"; // reading /proc/self/mem at 0 fails
    ASSERT_TRUE(QFile::link("/proc/self/mem", QString::fromStdString(unreadable)));
    WriteProject("[Publishing]\nSourceRoot=" + Src + "\nDestRoot=" + Out + "\n", {unreadable});
    auto dialog = NewDialog();
    QSignalSpy finished(dialog.get(), &TfrmDLGPublish::PublishingFinished);
    dialog->btnPublish->click();

    ASSERT_TRUE(finished.wait(kRunTimeoutMs));

    ASSERT_EQ(Script.Messages().size(), 1); // through the general error report
    EXPECT_TRUE(Script.Messages()[0].contains(QString::fromStdString(unreadable)))
        << Script.Messages()[0].toStdString();
    const QStringList log = Lines(dialog->lbLog);
    ASSERT_EQ(log.size(), 9);
    EXPECT_EQ(log[8], QString::fromStdString(Out + "img/logo.png - Copied to Output"));
    EXPECT_EQ(ProjectValue("Publishing", "PublishedCount"), "<missing>");
    EXPECT_TRUE(dialog->btnPublish->isEnabled());
    EXPECT_FALSE(dialog->btnCancel->isEnabled());
}
#endif

TEST_F(DLGPublishTest, CheckLinksIsStoredInTheProjectAndDecidesWhetherLinksAreChecked) {
    Dir.Write("src/index.html", "<p>\n<a href=\"gone.html\">");
    WriteProject("[Publishing]\nSourceRoot=" + Src + "\nDestRoot=" + Out + "\n");
    auto dialog = NewDialog();
    EXPECT_EQ(dialog->cbCheckLinks->text(), "Check links");
    EXPECT_TRUE(dialog->cbCheckLinks->isChecked()); // on by default

    PublishAndWait(*dialog);
    QStringList log = Lines(dialog->lbLog);
    EXPECT_TRUE(log.contains(QString::fromStdString(Out + "index.html, line 2 - Broken link: gone.html")))
        << log.join('\n').toStdString();
    EXPECT_EQ(log.last(), "1 - Broken Links");

    dialog->cbCheckLinks->setChecked(false);
    dialog->lbLog->clear();
    PublishAndWait(*dialog);
    log = Lines(dialog->lbLog);
    EXPECT_EQ(log.last(), "2 - Files Processed");
    EXPECT_FALSE(log.join('\n').contains("Broken"));

    dialog->reject();
    EXPECT_EQ(ProjectValue("Publishing", "CheckLinks"), "0");
    EXPECT_FALSE(NewDialog()->cbCheckLinks->isChecked());
}

TEST_F(DLGPublishTest, ValidatePagesLogsTidysFindingsBeforePublishing) {
    Dir.Write("src/index.html", "<p>#SIGN#</p>\n<p><bogus>x</bogus></p>");
    WriteProject("[Publishing]\nSourceRoot=" + Src + "\nDestRoot=" + Out + "\n");
    auto dialog = NewDialog();
    EXPECT_EQ(dialog->cbValidate->text(), "Validate pages");
    EXPECT_FALSE(dialog->cbValidate->isChecked());
    PublishAndWait(*dialog);
    EXPECT_FALSE(Lines(dialog->lbLog).join('\n').contains("Validated"));

    dialog->cbValidate->setChecked(true);
    dialog->lbLog->clear();
    PublishAndWait(*dialog);
    const QStringList log = Lines(dialog->lbLog);
    const qsizetype error = log.indexOf("index.html, line 2, column 4 - Error: <bogus> is not recognized!");
    const qsizetype counts = log.indexOf("Validated 1 page: 1 error, 2 warnings");
    EXPECT_GE(error, 0) << log.join('\n').toStdString();
    EXPECT_GT(counts, error);
    EXPECT_LT(counts, log.indexOf("2 - Files Processed"));
}

// A dialog deleted while its run works cancels the run and waits for its thread: when the
// deletion returns the run has ended, and every file it wrote is one it logged.
TEST_F(DLGPublishTest, DeletingTheDialogDuringARunEndsTheRunFirst) {
    std::vector<std::string> extra;
    for (int i = 0; i < 200; ++i)
        extra.push_back(Dir.Write("src/many/p" + std::to_string(i) + ".html", "#PROJNAME#"));
    WriteProject("[Publishing]\nSourceRoot=" + Src + "\nDestRoot=" + Out + "\n", extra);
    auto dialog = NewDialog();
    QSignalSpy lines(dialog.get(), &TfrmDLGPublish::RunLogLine); // recorded on the run's thread
    dialog->btnPublish->click();
    dialog.reset();

    ASSERT_FALSE(lines.isEmpty());
    const QString last = lines.last().at(0).toString();
    EXPECT_TRUE(last == " - Publishing cancelled." || last == "0 - Broken Links") << last.toStdString();
    qsizetype created = 0;
    for (const QList<QVariant>& line : lines)
        created += line.at(0).toString().endsWith(" - Created in Output") ? 1 : 0;
    const QStringList written =
        QDir(QString::fromStdString(Out + "many")).entryList(QDir::Files | QDir::Hidden);
    EXPECT_EQ(written.size(), created - (FileExists(Out + "index.html") ? 1 : 0));
    EXPECT_TRUE(HostLog.isEmpty());
}

namespace {

/// The real main window with its program folder and profile in a temporary folder, an
/// open project listing a page and a picture, and the page open in an editor tab.
class PublishFromMainWindowTest : public DLGPublishTest {
protected:
    std::unique_ptr<TfrmMain> Window;

    void Start() {
        Dir.Write("program/Help/welcome.html", "<html><body>Start</body></html>");
        Dir.Write("program/Defaults/Blank.HTML", "<html>\r\n</html>\r\n");
        TMainWindowOptions options;
        options.ProgramDir = Dir.Path("program");
        options.Profile = ProfileFor("tester", Dir.Path("appdata"));
        // The profile's settings file holds the global tag SIGN.
        ASSERT_TRUE(QDir().mkpath(QString::fromStdString(options.Profile->ProfileDir)));
        SaveFileAtomically(options.Profile->ConfigFile, ReadBytes(Settings));
        Window = std::make_unique<TfrmMain>(std::move(options));
        Window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(Window.get()));
    }

    /// Runs action while answering its publishing dialog: Publish once, then Close.
    QStringList PublishThroughDialog(QAction* action) {
        QStringList dialogLog;
        bool answered = false;
        QTimer poll;
        poll.setInterval(10);
        QObject::connect(&poll, &QTimer::timeout, [&] {
            auto* dialog = qobject_cast<TfrmDLGPublish*>(QApplication::activeModalWidget());
            if (!dialog || answered || !dialog->isVisible())
                return;
            answered = true;
            PublishAndWait(*dialog);
            dialogLog = Lines(dialog->lbLog);
            dialog->ButtonPanel1->button(QDialogButtonBox::Close)->click();
        });
        poll.start();
        action->trigger();
        EXPECT_TRUE(answered);
        return dialogLog;
    }

    [[nodiscard]] QStringList MainLog() const {
        QStringList texts;
        for (const QString& line : Parts(*Window).pnlOutput()->Lines())
            texts << line.section(QStringLiteral(" - "), 1);
        return texts;
    }
    [[nodiscard]] QList<QToolButton*> RibbonButtonsOf(const QAction* action) const {
        QList<QToolButton*> buttons;
        for (QToolButton* button : Parts(*Window).tbMain()->findChildren<QToolButton*>())
            if (button->defaultAction() == action)
                buttons << button;
        return buttons;
    }
};

} // namespace

TEST_F(PublishFromMainWindowTest, PublishesTheOpenProjectAfterOfferingToSaveItsTabs) {
    WriteProject("[Publishing]\nSourceRoot=" + Src + "\nDestRoot=" + Dir.Path("out") + "\n");
    Start();
    Window->LoadProject(Project);
    Window->OpenDocument(QString::fromStdString(Src + "index.html"));
    Parts(*Window).pcMDI()->ActiveFrame()->InsertText("<p>#PROJNAME# edited</p>");
    Script.Answers.push_back(mrYes); // save the modified page first

    QAction* publish = Window->Commands().actProjPublish;
    EXPECT_EQ(publish->text(), "Publish");
    EXPECT_EQ(publish->toolTip(),
              "[CTRL+F5] - Displays the publising dialog to publish your project using the "
              "project files, and selected options");
    EXPECT_EQ(RibbonButtonsOf(publish).size(), 2); // Main/Project and Project/Publish
    const QStringList dialogLog = PublishThroughDialog(publish);

    EXPECT_EQ(Script.Questions().size(), 1);
    EXPECT_EQ(ReadBytes(Out + "index.html"), "<p>Demo edited</p><h1>Demo</h1>\r\nAnn\r\n\r\n");
    EXPECT_EQ(ReadBytes(Out + "img/logo.png"), "\x89PNG bytes");
    EXPECT_TRUE(dialogLog.contains(QString::fromStdString(Out + "index.html - Created in Output")));
    EXPECT_EQ(dialogLog.last(), "0 - Broken Links");
    EXPECT_EQ(ProjectValue("Publishing", "PublishedCount"), "1");
    EXPECT_EQ(ProjectValue("Publishing", "DestRoot"), Out); // written back with its separator

    const QStringList log = MainLog();
    const qsizetype start = log.indexOf("---Publishing Log Follows---");
    ASSERT_GT(start, 0);
    EXPECT_TRUE(log[start - 1].startsWith("Project (site.Quorvel) - Published @ "))
        << log[start - 1].toStdString();
    EXPECT_EQ(log.mid(start + 1, dialogLog.size()), dialogLog);
    EXPECT_EQ(log.last(), kRule28);
}

TEST_F(PublishFromMainWindowTest, WithoutAProjectPublishOnlySaysSo) {
    Start();
    Window->Commands().actProjPublish->trigger();
    EXPECT_EQ(Script.Messages(), QStringList({QString::fromLatin1(TPublisher::NoProjectMessage)}));
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}
