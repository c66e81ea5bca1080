/*
 * Drives the publish dialog's upload path end to end against three targets: an FTP test server, a
 * listener that never answers, and a registered folder kind. Each test writes a project file
 * naming the account and puts the password into a scripted secret store. It then builds a fresh
 * dialog over a reloaded session, clicks its buttons and waits on PublishingFinished. Finally it
 * reads the dialog's log list, the messages the scripted platform was asked to show, and the
 * server folder. For the run, the fixture points HOME at its own folder and restores it on
 * destruction. Two tests also run the command-line publish entry, to show it keeps the dialog's
 * rule for skipping an upload.
 */
#include "FolderUploadKind.h"
#include "SiteFolders.h"
#include "UploadServers.h"
#include "platform/uScriptedPlatform.h"
#include "platform/uScriptedSecretStore.h"
#include "project/core/uProjectSession.h"
#include "publish/core/uCurlTarget.h"
#include "publish/core/uPublishAndUpload.h"
#include "publish/core/uPublishCommand.h"
#include "publish/core/uUploadCommand.h"
#include "publish/core/uUploader.h"
#include "publish/uDLGPublish.h"

#include <QCheckBox>
#include <QDir>
#include <QListWidget>
#include <QPushButton>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sstream>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// Sixty seconds, passed as the upper bound to every signal wait and predicate wait below.
constexpr int kRunTimeoutMs = 60000; // a bound for a hung run, not a measure

/// A site with one page, its project naming an FTP account whose password is in the
/// (scripted) secret store.
class DLGUploadTest : public ::testing::Test, protected TSiteFolders {
protected:
    TScriptedPlatform Script;
    // Declared after Script, so it is built after the scripted platform it installs and destroyed
    // before it.
    TScopedPlatform ScopedPlatform{Script};
    TScriptedSecretStore Secrets;
    // Same ordering as ScopedPlatform: the store outlives the scope that installs it.
    TScopedSecretStore ScopedSecrets{Secrets};
    TProjectSession Session; // the open project, loaded afresh for each dialog
    // Dir comes from the TSiteFolders base, which is constructed before any member, so it can be
    // used in this initializer.
    const std::string Server = Dir.Path("server");
    // The per-user upload records go to the test's own folder.
    const QByteArray OldHome = qgetenv("HOME");
    // Puts back the HOME value read at construction, so later tests in the process see it again.
    ~DLGUploadTest() override { qputenv("HOME", OldHome); }

    DLGUploadTest() {
        // OldHome was initialized before this body ran, so it already holds the value this line
        // replaces.
        qputenv("HOME", QByteArray::fromStdString(Dir.Path("home")));
        // Gives the FTP server its root, and gives the isEmpty checks a folder that exists even
        // when nothing was uploaded.
        QDir().mkpath(QString::fromStdString(Server));
        Dir.Write("src/index.html", "<h1>#PROJNAME#</h1>");
    }

    void WriteProject(const std::string& host, int port) const {
        Dir.Write("site.Quorvel",
                  "[Header]\nName=Demo\n[Publishing]\nSourceRoot=" + Src + "\nDestRoot=" + Out +
                      "\n[FTP]\nHost=" + host + "\nPort=" + std::to_string(port) +
                      "\nDirectory=/www\nUsername=ann\n[Files]\nCount=1\n1=" + Src + "index.html\n");
    }

    // Reloads Session from the project file on each call, so a dialog sees the latest WriteProject
    // or Dir.Write. The dialog keeps a pointer to Session, so it must be destroyed before the
    // fixture, which the test-local unique_ptr ensures.
    std::unique_ptr<TfrmDLGPublish> NewDialog() {
        TPublishDialogHost host;
        host.ProjectFile = Project;
        Session.Load(Project);
        host.Session = &Session;
        host.ConfigFile = Settings;
        return std::make_unique<TfrmDLGPublish>(std::move(host));
    }

    // Copies the log list's item texts in display order, for contains and last checks and for
    // failure output.
    static QStringList Lines(const QListWidget* list) {
        QStringList lines;
        for (int i = 0; i < list->count(); ++i)
            lines << list->item(i)->text();
        return lines;
    }
};

TEST_F(DLGUploadTest, ThenUploadSendsThePublishedSiteWithThePasswordFromTheSecretStore) {
    TFtpTestServer server(Server, "ann", "from-the-store", {});
    WriteProject("ftp://127.0.0.1", server.Port());
    // The key joins user, the project's host exactly as written and the server's port. The run can
    // only authenticate if the dialog looks the password up under this key.
    Secrets.Secrets["ftp://ann@ftp://127.0.0.1:" + QString::number(server.Port())] = "from-the-store";
    auto dialog = NewDialog();
    // With this box set, a finished publish starts an upload, so PublishingFinished is emitted
    // twice for one click.
    dialog->chkThenUpload->setChecked(true);

    QSignalSpy finished(dialog.get(), &TfrmDLGPublish::PublishingFinished);
    dialog->btnPublish->click();
    ASSERT_TRUE(finished.wait(kRunTimeoutMs)); // the publish
    // Between the two emissions the run is still under way, and the Upload button stays disabled
    // so a second upload cannot start alongside it.
    EXPECT_TRUE(dialog->Publishing()) << "the upload follows on the run's thread";
    EXPECT_FALSE(dialog->btnUpload->isEnabled());
    ASSERT_TRUE(finished.wait(kRunTimeoutMs)); // the upload

    const QStringList log = Lines(dialog->lbLog);
    EXPECT_TRUE(log.contains("/index.html - Uploaded")) << log.join('\n').toStdString();
    EXPECT_TRUE(log.contains(UnencryptedWarning));
    // The password must reach the server without ever being written to the log.
    EXPECT_FALSE(log.join('\n').contains("from-the-store"));
    // The server copy must equal the published output, not the source page with its placeholder.
    EXPECT_EQ(ReadBytes(Server + "/www/index.html"), ReadBytes(Out + "index.html"));
    EXPECT_TRUE(dialog->btnUpload->isEnabled());
}

TEST_F(DLGUploadTest, OneRuleForAnUploadAfterPublishingAndASkipIsSaid) {
    TFtpTestServer server(Server, "ann", "from-the-store", {});
    WriteProject("ftp://127.0.0.1", server.Port());
    // Replaces the page so it has exactly one broken link, which makes the skip text say "1 broken
    // link".
    Dir.Write("src/index.html", "<a href=\"missing.html\">#PROJNAME#</a>");
    Secrets.Secrets["ftp://ann@ftp://127.0.0.1:" + QString::number(server.Port())] = "from-the-store";
    const std::string skipped =
        "Upload skipped: publishing found 1 broken link. Mend them and publish again, or "
        "upload the site as it stands with Upload (--upload-only).";
    {
        auto dialog = NewDialog();
        dialog->cbCheckLinks->setChecked(true);
        dialog->chkThenUpload->setChecked(true);
        QSignalSpy finished(dialog.get(), &TfrmDLGPublish::PublishingFinished);
        dialog->btnPublish->click();
        ASSERT_TRUE(finished.wait(kRunTimeoutMs));
        // A single emission, with Publishing false right after it, shows that no upload was
        // chained.
        EXPECT_FALSE(dialog->Publishing()) << "no upload follows";
        const QStringList log = Lines(dialog->lbLog);
        EXPECT_EQ(log.last().toStdString(), skipped) << log.join('\n').toStdString();
    }
    // quorvel-publish --check-links --upload: the same rule, said the same way.
    qputenv(FtpPasswordVariable, "from-the-store");
    // Unsets the variable when the test ends, including an early return from a failed ASSERT.
    auto unset = qScopeGuard([] { qunsetenv(FtpPasswordVariable); });
    std::ostringstream out, err;
    EXPECT_EQ(
        RunPublishCommand({"--config", Settings, "--check-links", "--upload", Project}, out, err, false),
        PublishExitSomeFailed);
    EXPECT_NE(out.str().find(skipped), std::string::npos) << out.str() << err.str();
    // The command printed the skip and the exit code is "some failed", yet the server root has no
    // files or folders.
    EXPECT_TRUE(QDir(QString::fromStdString(Server)).isEmpty()) << "nothing was uploaded";

    // The rule itself: an upload follows only a written, completed run without failures.
    TPublishResult clean;
    // An empty result means the upload goes ahead. Every other result is the exact line the dialog
    // and the command print.
    EXPECT_EQ(UploadAfterPublishSkip(clean, false), "");
    EXPECT_EQ(UploadAfterPublishSkip(clean, true), "Upload skipped: a dry run writes nothing to upload.");
    TPublishResult failed;
    failed.Failed = 2;
    EXPECT_EQ(UploadAfterPublishSkip(failed, false), "Upload skipped: 2 files were not published.");
    TPublishResult cancelled;
    cancelled.Cancelled = true;
    EXPECT_EQ(UploadAfterPublishSkip(cancelled, false), "Upload skipped: publishing was cancelled.");
}

TEST_F(DLGUploadTest, PublishThenUploadIsOneJobThatKeepsItsRule) {
    // Folder connections write into Dir/shelf + "/www". The returned list records every operation
    // those connections perform.
    const auto operations = RegisterFolderUploadKind(Dir.Path("shelf"));
    // The port is written because WriteProject needs one; the folder kind ignores the account's
    // port.
    WriteProject("folder://shelf", 21);
    TPublishSettings publishing;
    publishing.ProjectFile = Project;
    publishing.SourceRoot = Src;
    publishing.DestRoot = Out;
    publishing.ConfigFile = Settings;
    TUploadSettings uploading;
    uploading.DestRoot = Out;
    uploading.ProjectFile = Project;
    uploading.Account.Host = "folder://shelf";
    uploading.Account.Directory = "/www";

    // The job refuses an upload its rule skips, whoever asks for it.
    for (const bool dryRun : {false, true}) {
        SCOPED_TRACE(dryRun);
        publishing.DryRun = dryRun;
        // In neither pass may UploadFollows become true. In one pass no upload is asked for; in
        // the other, the dry-run skip applies.
        TPublishAndUpload job(publishing, {}, dryRun);
        EXPECT_FALSE(job.UploadFollows()) << "not before the run";
        EXPECT_FALSE(job.Publish().Refused);
        EXPECT_EQ(job.UploadSkip(), dryRun ? "Upload skipped: a dry run writes nothing to upload." : "");
        EXPECT_FALSE(job.UploadFollows()) << (dryRun ? "a dry run" : "no upload asked");
        // Calling Upload directly after a skipped run is refused too, so the rule holds in the job
        // and not only in its callers.
        EXPECT_TRUE(job.Upload(uploading, {}).Refused);
    }
    // Both refusals happened before any connection was made: the folder kind recorded nothing.
    EXPECT_TRUE(operations->empty());

    // quorvel-publish --upload runs the same job through to the registered kind.
    std::ostringstream out, err;
    EXPECT_EQ(RunPublishCommand({"--config", Settings, "--upload", Project}, out, err, false),
              PublishExitDone)
        << out.str() << err.str();
    // The folder kind notes "list /" + folder, so listing the root ("") shows as "list /". The run
    // lists the root once and then puts the single page.
    EXPECT_EQ(*operations, (std::vector<std::string>{"list /", "put index.html"}));
    EXPECT_EQ(ReadBytes(Dir.Path("shelf/www/index.html")), ReadBytes(Out + "index.html"));
}

// A project whose host is empty: the Upload click must report the problem and start no run.
TEST_F(DLGUploadTest, UploadWithoutAHostSaysSoAndStartsNothing) {
    WriteProject("", 21);
    auto dialog = NewDialog();
    dialog->btnUpload->click();
    EXPECT_FALSE(dialog->Publishing());
    // Exactly one message is shown, and it is the one about the host.
    ASSERT_EQ(Script.Shown.size(), 1u);
    EXPECT_TRUE(Script.Shown.front().Text.startsWith("The project has no FTP host."))
        << Script.Shown.front().Text.toStdString();
}

TEST_F(DLGUploadTest, APasswordWithALineBreakIsRefusedBeforeConnecting) {
    TFtpTestServer server(Server, "ann", "pw", {});
    WriteProject("ftp://127.0.0.1", server.Port());
    Dir.Write("out/index.html", "published earlier");
    // The line break in the stored password would end the FTP login line and start another
    // command. The dialog must refuse it without connecting.
    Secrets.Secrets["ftp://ann@ftp://127.0.0.1:" + QString::number(server.Port())] = "pw\r\nDELE index.html";
    auto dialog = NewDialog();
    QSignalSpy finished(dialog.get(), &TfrmDLGPublish::PublishingFinished);
    dialog->btnUpload->click();
    // PublishingFinished is still emitted once the store has answered, even though no connection
    // was made.
    ASSERT_TRUE(finished.wait(kRunTimeoutMs)); // once the store has answered
    EXPECT_FALSE(dialog->Publishing());
    ASSERT_EQ(Script.Shown.size(), 1u);
    EXPECT_EQ(Script.Shown.front().Text.toStdString(), UploadPasswordProblem("\n"));
    // Nothing reached the server, including the command that follows the line break.
    EXPECT_TRUE(QDir(QString::fromStdString(Server)).isEmpty());
}

TEST_F(DLGUploadTest, CancelEndsAnUploadThatWaitsForTheServer) {
    // A server that takes the connection and never says a word.
    const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    // The address is zeroed, so the port is 0 and the kernel picks a free loopback port.
    // getsockname then reads it back.
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    // No accept is ever called: the kernel completes the client's connection from the backlog, so
    // the upload connects but never receives a greeting.
    ASSERT_EQ(::listen(listener, 4), 0);
    ASSERT_EQ(::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length), 0);
    // sin_port is in network byte order; ntohs turns it into the number the project file expects.
    WriteProject("ftp://127.0.0.1", ntohs(address.sin_port));
    Dir.Write("out/index.html", "published earlier");
    auto dialog = NewDialog();

    QSignalSpy finished(dialog.get(), &TfrmDLGPublish::PublishingFinished);
    dialog->btnUpload->click();
    // Waits until the password lookup is over, so the cancel below lands while the upload is
    // waiting for the server, not while it is reading the store.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !dialog->ReadingPassword(); }, kRunTimeoutMs));
    ASSERT_TRUE(dialog->Publishing());
    EXPECT_TRUE(dialog->btnCancel->isEnabled());
    dialog->btnCancel->click();
    ASSERT_TRUE(finished.wait(kRunTimeoutMs));
    ::close(listener);
    EXPECT_EQ(Lines(dialog->lbLog).last(), UploadCancelledLine);
    EXPECT_FALSE(dialog->Publishing());
}

// A store that answers late (an unlock prompt) leaves the window running: the dialog shows a run
// under way and the upload starts with the answer. Cancel while the store is asked ends the
// upload before it connects.
TEST_F(DLGUploadTest, TheUploadWaitsForALateSecretStoreWithoutBlockingTheWindow) {
    TFtpTestServer server(Server, "ann", "from-the-store", {});
    WriteProject("ftp://127.0.0.1", server.Port());
    Dir.Write("out/index.html", "published earlier");
    Secrets.Secrets["ftp://ann@ftp://127.0.0.1:" + QString::number(server.Port())] = "from-the-store";
    // The store answers 300 ms after it is asked, standing for an unlock prompt.
    Secrets.AnswerDelayMs = 300;
    auto dialog = NewDialog();
    int ticks = 0;
    QTimer ticker;
    // A 10 ms ticker counts event-loop turns. More than 5 ticks over the 300 ms wait proves the
    // window was not blocked.
    ticker.setInterval(10);
    QObject::connect(&ticker, &QTimer::timeout, [&] { ++ticks; });
    ticker.start();

    QSignalSpy finished(dialog.get(), &TfrmDLGPublish::PublishingFinished);
    dialog->btnUpload->click();
    // Checked straight after the click, before the store has answered.
    EXPECT_TRUE(dialog->ReadingPassword());
    EXPECT_TRUE(dialog->Publishing());
    EXPECT_FALSE(dialog->btnUpload->isEnabled());
    EXPECT_TRUE(dialog->btnCancel->isEnabled());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !dialog->ReadingPassword(); }, kRunTimeoutMs));
    EXPECT_GT(ticks, 5) << "the event loop ran while the store was asked";
    ASSERT_TRUE(finished.wait(kRunTimeoutMs));
    EXPECT_TRUE(Lines(dialog->lbLog).contains("/index.html - Uploaded"))
        << Lines(dialog->lbLog).join('\n').toStdString();
    // The first upload sent the earlier output.
    EXPECT_EQ(ReadBytes(Server + "/www/index.html"), "published earlier");

    // Changes the output so that any upload that escaped the cancel would show up on the server.
    Dir.Write("out/index.html", "changed since");
    dialog->btnUpload->click();
    // Asserted immediately after the click, so the cancel below falls inside the store's 300 ms
    // delay.
    ASSERT_TRUE(dialog->ReadingPassword());
    dialog->btnCancel->click();
    ASSERT_TRUE(finished.wait(kRunTimeoutMs));
    EXPECT_EQ(Lines(dialog->lbLog).last(), UploadCancelledLine);
    EXPECT_FALSE(dialog->Publishing());
    EXPECT_TRUE(dialog->btnUpload->isEnabled());
    // Leaves time for a late store answer to start a write, if the cancel had not stopped it,
    // before the server file is read.
    QTest::qWait(100);
    EXPECT_EQ(ReadBytes(Server + "/www/index.html"), "published earlier");
    // Neither the completed run nor the cancelled run showed a message box.
    EXPECT_TRUE(Script.Shown.empty());
}

} // namespace
