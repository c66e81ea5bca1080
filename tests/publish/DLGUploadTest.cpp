#include "SiteFolders.h"
#include "UploadServers.h"
#include "platform/uScriptedPlatform.h"
#include "platform/uScriptedSecretStore.h"
#include "publish/core/uUploader.h"
#include "publish/uDLGPublish.h"

#include <QCheckBox>
#include <QDir>
#include <QListWidget>
#include <QPushButton>
#include <QSignalSpy>
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

constexpr int kRunTimeoutMs = 60000; // a bound for a hung run, not a measure

/// A site with one page, its project naming an FTP account whose password is in the
/// (scripted) secret store.
class DLGUploadTest : public ::testing::Test, protected TSiteFolders {
protected:
    TScriptedPlatform Script;
    TScopedPlatform ScopedPlatform{Script};
    TScriptedSecretStore Secrets;
    TScopedSecretStore ScopedSecrets{Secrets};
    const std::string Server = Dir.Path("server");

    DLGUploadTest() {
        QDir().mkpath(QString::fromStdString(Server));
        Dir.Write("src/index.html", "<h1>#PROJNAME#</h1>");
    }

    void WriteProject(const std::string& host, int port) const {
        Dir.Write("site.Quorvel",
                  "[Header]\nName=Demo\n[Publishing]\nSourceRoot=" + Src + "\nDestRoot=" + Out +
                      "\n[FTP]\nHost=" + host + "\nPort=" + std::to_string(port) +
                      "\nDirectory=/www\nUsername=ann\n[Files]\nCount=1\n1=" + Src + "index.html\n");
    }

    std::unique_ptr<TfrmDLGPublish> NewDialog() {
        TPublishDialogHost host;
        host.ProjectFile = Project;
        host.ConfigFile = Settings;
        return std::make_unique<TfrmDLGPublish>(std::move(host));
    }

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
    Secrets.Secrets["ftp://ann@ftp://127.0.0.1:" + QString::number(server.Port())] = "from-the-store";
    auto dialog = NewDialog();
    dialog->chkThenUpload->setChecked(true);

    QSignalSpy finished(dialog.get(), &TfrmDLGPublish::PublishingFinished);
    dialog->btnPublish->click();
    ASSERT_TRUE(finished.wait(kRunTimeoutMs)); // the publish
    EXPECT_TRUE(dialog->Publishing()) << "the upload follows on the run's thread";
    EXPECT_FALSE(dialog->btnUpload->isEnabled());
    ASSERT_TRUE(finished.wait(kRunTimeoutMs)); // the upload

    const QStringList log = Lines(dialog->lbLog);
    EXPECT_TRUE(log.contains("/index.html - Uploaded")) << log.join('\n').toStdString();
    EXPECT_TRUE(log.contains(UnencryptedWarning));
    EXPECT_FALSE(log.join('\n').contains("from-the-store"));
    EXPECT_EQ(ReadBytes(Server + "/www/index.html"), ReadBytes(Out + "index.html"));
    EXPECT_TRUE(dialog->btnUpload->isEnabled());
}

TEST_F(DLGUploadTest, UploadWithoutAHostSaysSoAndStartsNothing) {
    WriteProject("", 21);
    auto dialog = NewDialog();
    dialog->btnUpload->click();
    EXPECT_FALSE(dialog->Publishing());
    ASSERT_EQ(Script.Shown.size(), 1u);
    EXPECT_TRUE(Script.Shown.front().Text.startsWith("The project has no FTP host."))
        << Script.Shown.front().Text.toStdString();
}

TEST_F(DLGUploadTest, CancelEndsAnUploadThatWaitsForTheServer) {
    // A server that takes the connection and never says a word.
    const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(::listen(listener, 4), 0);
    ASSERT_EQ(::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length), 0);
    WriteProject("ftp://127.0.0.1", ntohs(address.sin_port));
    Dir.Write("out/index.html", "published earlier");
    auto dialog = NewDialog();

    QSignalSpy finished(dialog.get(), &TfrmDLGPublish::PublishingFinished);
    dialog->btnUpload->click();
    ASSERT_TRUE(dialog->Publishing());
    EXPECT_TRUE(dialog->btnCancel->isEnabled());
    dialog->btnCancel->click();
    ASSERT_TRUE(finished.wait(kRunTimeoutMs));
    ::close(listener);
    EXPECT_EQ(Lines(dialog->lbLog).last(), UploadCancelledLine);
    EXPECT_FALSE(dialog->Publishing());
}

} // namespace
