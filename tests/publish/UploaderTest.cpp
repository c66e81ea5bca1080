#include "UploadServers.h"
#include "publish/core/uPublishCommand.h"
#include "publish/core/uUploadCommand.h"
#include "publish/core/uUploadManifest.h"
#include "publish/core/uUploader.h"
#include "support/TestFiles.h"

#include <QDir>
#include <QDirIterator>
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <optional>
#include <pwd.h>
#include <sstream>
#include <unistd.h>

namespace {

constexpr char kUser[] = "ann";
constexpr char kPassword[] = "s3cret-Pass";

/// Sets an environment variable for a test's lifetime.
class TScopedEnv {
public:
    TScopedEnv(const char* name, const std::string& value) : FName(name) {
        if (const char* old = std::getenv(name))
            FOld = old;
        setenv(name, value.c_str(), 1);
    }
    ~TScopedEnv() {
        if (FOld)
            setenv(FName, FOld->c_str(), 1);
        else
            unsetenv(FName);
    }

private:
    const char* FName;
    std::optional<std::string> FOld;
};

TFtpTestServer::TOptions TlsOptions(const TTestCertificate& certificate) {
    TFtpTestServer::TOptions options;
    options.Tls = &certificate;
    return options;
}

TFtpTestServer::TOptions RefuseOptions(const std::string& name, const std::string& eventsFile) {
    TFtpTestServer::TOptions options;
    options.Refuse = name;
    options.EventsFile = eventsFile;
    return options;
}

TFtpTestServer::TOptions DropOptions(int bytes) {
    TFtpTestServer::TOptions options;
    options.DropAfterBytes = bytes;
    return options;
}

// Files below folder (relative, sorted), hidden ones included.
std::vector<std::string> FilesBelow(const std::string& folder) {
    std::vector<std::string> files;
    QDirIterator it(QString::fromStdString(folder), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        files.push_back(QDir(QString::fromStdString(folder)).relativeFilePath(it.next()).toStdString());
    std::sort(files.begin(), files.end());
    return files;
}

void SetModified(const std::string& path, std::chrono::seconds ago) {
    std::filesystem::last_write_time(path, std::filesystem::file_time_type::clock::now() - ago);
}

class UploadTest : public ::testing::Test {
protected:
    UploadTest() { QDir().mkpath(QString::fromStdString(Server)); }

    // Writes a file of the Destination Root, dated a minute ago as a publish would have left it.
    void Publish(const std::string& name, const std::string& bytes) {
        SetModified(Dir.Write("out/" + name, bytes), std::chrono::seconds(60));
    }

    TUploadResult Upload(const std::string& host, int port, const std::string& password = kPassword,
                         bool deleteRemoved = false, const std::string& directory = "/site",
                         const std::string& user = kUser) {
        Log.clear();
        TUploadSettings settings;
        settings.DestRoot = Out;
        settings.Account.Host = host;
        settings.Account.Port = port;
        settings.Account.Directory = directory;
        settings.Account.Username = user;
        settings.Password = password;
        settings.DeleteRemoved = deleteRemoved;
        TUploadEvents events;
        events.Log = [this](const std::string& line) { Log.push_back(line); };
        return TUploader(settings, events).Run();
    }

    [[nodiscard]] int Logged(const std::string& line) const {
        return int(std::count(Log.begin(), Log.end(), line));
    }
    [[nodiscard]] std::string LogText() const {
        std::string text;
        for (const std::string& line : Log)
            text += line + "\n";
        return text;
    }

    TTestDir Dir;
    const std::string Out = Dir.Path("out") + "/";
    const std::string Server = Dir.Path("server");
    const std::string Site = Server + "/site/";
    std::vector<std::string> Log;
};

TEST(UploadTargetTest, SchemeAndPortFromTheHostField) {
    struct TCase {
        std::string Host;
        int Port;
        std::string Problem; // "" when accepted
        EUploadScheme Scheme;
        int UsedPort;
    };
    const TCase cases[] = {
        {"example.org", 21, "", EUploadScheme::FtpTlsRequired, 21},
        {"FTP://example.org/", 2121, "", EUploadScheme::Ftp, 2121},
        {"ftps://example.org", 21, "", EUploadScheme::Ftps, 990},
        {"sftp://example.org", 21, "", EUploadScheme::Sftp, 22},
        {"sftp://example.org", 2222, "", EUploadScheme::Sftp, 2222},
        {"", 21, "The project has no FTP host.", {}, 0},
        {"evil.org/../x", 21, "The FTP host \"evil.org/../x\" is not a host name.", {}, 0},
        {"user@example.org", 21, "The FTP host \"user@example.org\" is not a host name.", {}, 0},
        {"example.org", 70000, "The FTP port 70000 is not a port number.", {}, 0},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Host);
        TFtpAccount account;
        account.Host = c.Host;
        account.Port = c.Port;
        TUploadTarget target;
        EXPECT_EQ(ParseUploadTarget(account, target), c.Problem);
        if (c.Problem.empty()) {
            EXPECT_EQ(target.Scheme, c.Scheme);
            EXPECT_EQ(target.Port, c.UsedPort);
        }
    }
    TFtpAccount outside;
    outside.Host = "example.org";
    outside.Directory = "/www/../etc";
    TUploadTarget target;
    EXPECT_EQ(ParseUploadTarget(outside, target), "The FTP directory \"/www/../etc\" is not a folder name.");
}

TEST(UploadManifestTest, OnlySafeRelativeNamesReachTheServer) {
    for (const char* safe : {"a.html", "sub/b c.css", "x/.htaccess", "ü/é.png"})
        EXPECT_TRUE(IsSafeRelativePath(safe)) << safe;
    for (const char* unsafe :
         {"", "../a", "sub/../../a", "/etc/passwd", "a//b", "./a", "a/", "a\\b", "a\r\nDELE x", "a\tb"})
        EXPECT_FALSE(IsSafeRelativePath(unsafe)) << unsafe;
    EXPECT_TRUE(IsUploadStateName(TUploadManifest::FileName));
    EXPECT_TRUE(IsUploadStateName(".quorvel-publish"));
    EXPECT_FALSE(IsUploadStateName(".htaccess"));
}

TEST(UploadManifestTest, ReadsBackWhatItWroteAndDistrustsTheRest) {
    TTestDir dir;
    const std::string path = dir.Path("m");
    TUploadManifest manifest;
    manifest.Target = "ftp://ann@h:21/site";
    manifest.StartedNs = 5'000'000'000;
    manifest.Files["a.html"] = {3, 1'000'000'000, "abc"};
    manifest.Files["sub/b c.css"] = {4, 4'000'000'000, "def"};
    manifest.Save(path);
    const TUploadManifest read = TUploadManifest::Load(path, manifest.Target);
    EXPECT_EQ(read.Files, manifest.Files);
    EXPECT_EQ(read.StartedNs, manifest.StartedNs);
    // Older than the upload by more than a clock tick: the stamp decides; within it: the hash.
    EXPECT_TRUE(StampIsConclusive(read, read.Files.at("a.html")));
    EXPECT_FALSE(StampIsConclusive(read, read.Files.at("sub/b c.css")));

    EXPECT_TRUE(TUploadManifest::Load(path, "ftp://ann@other:21/site").Files.empty());
    const std::string bytes = ReadBytes(path);
    for (const std::string& damaged : {bytes.substr(0, bytes.size() - 3), bytes + "1\t2\t3\t../escape\n",
                                       bytes + "garbage\n", std::string("QuorvelUpload 9\n")}) {
        dir.Write("m", damaged);
        EXPECT_TRUE(TUploadManifest::Load(path, manifest.Target).Files.empty()) << damaged;
    }
}

TEST_F(UploadTest, TlsFirstUploadThenOnlyTheChangedFile) {
    TTestCertificate certificate(Dir.Path());
    TScopedEnv trust(UploadCaFileVariable, certificate.CertFile);
    TFtpTestServer server(Server, kUser, kPassword, TlsOptions(certificate));
    Publish("a.html", "<p>a</p>");
    Publish("sub/b.css", "b {}");
    Publish(".quorvel-publish", "the publisher's own record");

    TUploadResult first = Upload("127.0.0.1", server.Port());
    EXPECT_EQ(first.Sent, 2) << LogText();
    EXPECT_FALSE(first.Stopped);
    EXPECT_EQ(Logged("/a.html - Uploaded"), 1);
    EXPECT_EQ(Logged(UnencryptedWarning), 0);
    EXPECT_EQ(FilesBelow(Server), (std::vector<std::string>{"site/a.html", "site/sub/b.css"}));
    EXPECT_EQ(ReadBytes(Site + "sub/b.css"), "b {}");

    // Same size, new content, written just now: the hash tells.
    Dir.Write("out/sub/b.css", "c {}");
    // Same content, new time: not sent again.
    SetModified(Out + "a.html", std::chrono::seconds(30));
    TUploadResult second = Upload("127.0.0.1", server.Port());
    EXPECT_EQ(second.Sent, 1) << LogText();
    EXPECT_EQ(second.Unchanged, 1);
    EXPECT_EQ(Logged("/sub/b.css - Uploaded"), 1);
    EXPECT_EQ(Logged("/a.html - Unchanged"), 1);
    EXPECT_EQ(ReadBytes(Site + "sub/b.css"), "c {}");
}

TEST_F(UploadTest, TlsRequiredRefusesAServerWithoutTls) {
    TFtpTestServer server(Server, kUser, kPassword, {});
    Publish("a.html", "a");
    const TUploadResult result = Upload("127.0.0.1", server.Port());
    EXPECT_TRUE(result.Stopped) << LogText();
    EXPECT_EQ(result.Sent, 0);
    EXPECT_TRUE(FilesBelow(Server).empty());
}

TEST_F(UploadTest, UntrustedCertificateIsRefused) {
    TTestCertificate certificate(Dir.Path());
    TFtpTestServer server(Server, kUser, kPassword, TlsOptions(certificate));
    Publish("a.html", "a");
    const TUploadResult result = Upload("127.0.0.1", server.Port());
    EXPECT_TRUE(result.Stopped) << LogText();
    EXPECT_TRUE(FilesBelow(Server).empty());
}

TEST_F(UploadTest, WrongPasswordStopsTheRunAndIsNeverLogged) {
    TFtpTestServer server(Server, kUser, kPassword, {});
    Publish("a.html", "a");
    Publish("b.html", "b");
    const TUploadResult result = Upload("ftp://127.0.0.1", server.Port(), "wrong-Pass");
    EXPECT_TRUE(result.Stopped);
    EXPECT_EQ(result.Failed, 1) << LogText();
    EXPECT_EQ(result.Sent, 0);
    EXPECT_TRUE(FilesBelow(Server).empty());
    EXPECT_EQ(LogText().find("wrong-Pass"), std::string::npos);
}

TEST_F(UploadTest, PlainFtpWarnsAtEveryUploadAndDeletesOnlyWhenAsked) {
    TFtpTestServer server(Server, kUser, kPassword, {});
    Publish("a.html", "a");
    Publish("old.html", "old");
    EXPECT_EQ(Upload("ftp://127.0.0.1", server.Port()).Sent, 2);
    EXPECT_EQ(Logged(UnencryptedWarning), 1);
    Dir.Write("server/site/theirs.html", "not ours");
    std::filesystem::remove(Out + "old.html");

    const TUploadResult kept = Upload("ftp://127.0.0.1", server.Port());
    EXPECT_EQ(Logged(UnencryptedWarning), 1);
    EXPECT_EQ(kept.Deleted, 0);
    EXPECT_TRUE(FileExists(Site + "old.html"));

    const TUploadResult cleaned = Upload("ftp://127.0.0.1", server.Port(), kPassword, true);
    EXPECT_EQ(cleaned.Deleted, 1) << LogText();
    EXPECT_EQ(Logged("/old.html - Deleted on the server"), 1);
    EXPECT_EQ(FilesBelow(Server), (std::vector<std::string>{"site/a.html", "site/theirs.html"}));
}

TEST_F(UploadTest, RefusedFileIsRetriedOnceReportedAndTheRunGoesOn) {
    TFtpTestServer server(Server, kUser, kPassword, RefuseOptions("b.html", Dir.Path("events")));
    Publish("a.html", "a");
    Publish("b.html", "b");
    Publish("c.html", "c");
    const TUploadResult result = Upload("ftp://127.0.0.1", server.Port());
    EXPECT_EQ(result.Sent, 2) << LogText();
    EXPECT_EQ(result.Failed, 1);
    EXPECT_FALSE(result.Stopped);
    const auto failed = std::find_if(Log.begin(), Log.end(), [](const std::string& line) {
        return line.starts_with("/b.html - Not uploaded (") && line.ends_with("), trying again");
    });
    ASSERT_NE(failed, Log.end()) << LogText();
    ASSERT_NE(failed + 1, Log.end());
    EXPECT_TRUE((failed + 1)->starts_with("/b.html - Not uploaded (") && !(failed + 1)->ends_with("again"));
    EXPECT_TRUE(IsUploadFailureLine(*(failed + 1)));
    EXPECT_EQ(ReadBytes(Dir.Path("events")), "refused b.html\nrefused b.html\n") << "tried exactly twice";
    // No temporary file is left behind, and the refused file is tried again next time.
    EXPECT_EQ(FilesBelow(Server), (std::vector<std::string>{"site/a.html", "site/c.html"}));

    // The command line: the same run ends with status 1.
    TScopedEnv password(FtpPasswordVariable, kPassword);
    const std::string project =
        Dir.Write("site.Quorvel", "[Publishing]\nDestRoot=" + Out + "\n[FTP]\nHost=ftp://127.0.0.1\nPort=" +
                                      std::to_string(server.Port()) + "\nDirectory=/site\nUsername=ann\n");
    std::ostringstream out, err;
    EXPECT_EQ(RunPublishCommand({"--upload-only", project}, out, err, false), PublishExitSomeFailed);
    EXPECT_NE(out.str().find("/a.html - Unchanged"), std::string::npos) << out.str();
    EXPECT_NE(out.str().find("/b.html - Not uploaded ("), std::string::npos);
    EXPECT_NE(err.str().find("1 file(s) not uploaded"), std::string::npos) << err.str();
}

TEST_F(UploadTest, DroppedConnectionInTheMiddleOfAFileIsRetried) {
    TFtpTestServer server(Server, kUser, kPassword, DropOptions(64 * 1024));
    std::string big(1024 * 1024, '\0');
    for (size_t i = 0; i < big.size(); ++i)
        big[i] = char(i * 7919 % 251);
    Publish("a.html", "a");
    Publish("big.bin", big);
    Publish("z.html", "z");
    const TUploadResult result = Upload("ftp://127.0.0.1", server.Port());
    EXPECT_EQ(result.Sent, 3) << LogText();
    EXPECT_EQ(result.Failed, 0);
    EXPECT_EQ(std::count_if(Log.begin(), Log.end(),
                            [](const std::string& line) {
                                return line.starts_with("/big.bin - Not uploaded (") &&
                                       line.ends_with("trying again");
                            }),
              1)
        << LogText();
    EXPECT_EQ(ReadBytes(Site + "big.bin"), big);
    EXPECT_EQ(FilesBelow(Server).size(), 3u) << "a temporary file stayed behind";
}

TEST_F(UploadTest, SftpWithTheUsersKeyAndKnownHosts) {
    const std::string home = Dir.Path("home");
    TScopedEnv homeVariable("HOME", home);
    TSshTestServer server(Dir.Path(), home);
    Publish("a.html", "a");
    Publish("sub/b.css", "b {}");
    const std::string directory = Site.substr(0, Site.size() - 1);
    const std::string user = getpwuid(getuid())->pw_name; // sshd logs in system accounts only
    auto upload = [&] { return Upload("sftp://127.0.0.1", server.Port(), "", false, directory, user); };

    const TUploadResult first = upload();
    EXPECT_EQ(first.Sent, 2) << LogText();
    EXPECT_EQ(FilesBelow(Server), (std::vector<std::string>{"site/a.html", "site/sub/b.css"}));

    Dir.Write("out/sub/b.css", "c {}");
    const TUploadResult second = upload();
    EXPECT_EQ(second.Sent, 1) << LogText();
    EXPECT_EQ(Logged("/sub/b.css - Uploaded"), 1);
    EXPECT_EQ(ReadBytes(Site + "sub/b.css"), "c {}");

    // Deleting what the Destination Root no longer holds works over SFTP as well.
    std::filesystem::remove(Out + "a.html");
    const TUploadResult deleted = Upload("sftp://127.0.0.1", server.Port(), "", true, directory, user);
    EXPECT_EQ(deleted.Deleted, 1) << LogText();
    EXPECT_EQ(FilesBelow(Server), (std::vector<std::string>{"site/sub/b.css"}));

    // A server whose host key is not the known one is refused before anything is sent.
    Dir.Write("home/.ssh/known_hosts", server.ForeignKnownHostsLine());
    Dir.Write("out/sub/b.css", "d {}");
    const TUploadResult impostor = upload();
    EXPECT_TRUE(impostor.Stopped) << LogText();
    EXPECT_EQ(ReadBytes(Site + "sub/b.css"), "c {}");
}

} // namespace
