/*
 * Tests TUploader against real servers started on loopback by UploadServers. The uploader sends
 * the files of a Destination Root over FTP, FTPS, SFTP or a registered kind, and keeps a per-user
 * record of what it sent. The UploadTest fixture points HOME at a temporary folder, so the record
 * and ~/.ssh stay inside the test. Publish writes backdated output files. Upload builds
 * TUploadSettings, gathers each log line into Log and runs once. Standalone tests cover target
 * parsing, safe relative names, reading the manifest back, and bounded reading of record files.
 */
#include "FolderUploadKind.h"
#include "UploadServers.h"
#include "publish/core/uCurlTarget.h"
#include "publish/core/uPublishCommand.h"
#include "publish/core/uUploadCommand.h"
#include "publish/core/uUploadManifest.h"
#include "publish/core/uUploader.h"
#include "storage/uFileIO.h"
#include "support/TestFiles.h"

#include <QDir>
#include <QDirIterator>
#include <QTest>
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <optional>
#include <pwd.h>
#include <sstream>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

// The one account every FTP test server accepts. Several tests search the log and the outputs for
// this password to show it never appears.
constexpr char kUser[] = "ann";
constexpr char kPassword[] = "s3cret-Pass";

/// Sets an environment variable for a test's lifetime.
class TScopedEnv {
public:
    // Keeps the old value, if there was one, so the destructor can restore it, or unset the
    // variable when there was none. FName keeps the caller's pointer, so the name must outlive the
    // object; every caller here passes a string literal or a named constant.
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

// Keeps only the certificate's address, so the certificate must outlive any server built from
// these options.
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
    // QDir::Files lists files only, so empty folders never appear. Subdirectories walks the whole
    // tree below folder.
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
    // Makes the server root before any test starts a server on it.
    UploadTest() { QDir().mkpath(QString::fromStdString(Server)); }

    // Writes a file of the Destination Root, dated a minute ago as a publish would have left it.
    void Publish(const std::string& name, const std::string& bytes) {
        // Backdating by a minute gives the file a time that differs from a later rewrite in the
        // same test, which is stamped now.
        SetModified(Dir.Write("out/" + name, bytes), std::chrono::seconds(60));
    }

    // Clears Log first, so Logged and LogText see only this run. The defaults give the fixture
    // account, directory /site, and no deleting of files that the Destination Root no longer
    // holds.
    TUploadResult Upload(const std::string& host, int port, const std::string& password = kPassword,
                         bool deleteRemoved = false, const std::string& directory = "/site",
                         const std::string& user = kUser) {
        Log.clear();
        TUploadSettings settings;
        settings.DestRoot = Out;
        settings.ProjectFile = ProjectFile;
        settings.StallSeconds = StallSeconds;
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

    // ftp://127.0.0.1:port/site as the record names it.
    [[nodiscard]] static std::string TargetText(int port) {
        // Parses the account as the uploader would and returns its description, which the record's
        // path is built from. A parse problem fails the test through EXPECT_EQ.
        TFtpAccount account;
        account.Host = "ftp://127.0.0.1";
        account.Port = port;
        account.Directory = "/site";
        account.Username = kUser;
        TUploadTarget target;
        EXPECT_EQ(ParseUploadTarget(account, target), "");
        return target.Describe();
    }
    // The record of the project's uploads to ftp://127.0.0.1:port/site.
    [[nodiscard]] std::string RecordPath(int port) const {
        return UploadRecordPath(UploadRecordFolder(), ProjectFile, TargetText(port));
    }

    // Declared before every member built from its paths, because members are initialised in
    // declaration order.
    TTestDir Dir;
    // The per-user data folder (and ~/.ssh) of the tests lie in the test's own folder.
    TScopedEnv Home{"HOME", Dir.Path("home")};
    const std::string Out = Dir.Path("out") + "/";
    const std::string Server = Dir.Path("server");
    const std::string Site = Server + "/site/";
    const std::string ProjectFile = Dir.Path("site.Quorvel");
    // Passed on as the settings' StallSeconds. NoTemporaryFileStaysOnTheServer sets it to 2, so
    // its stalled transfer ends the run within seconds.
    int StallSeconds = 60;
    std::vector<std::string> Log;
};

TEST(UploadTargetTest, SchemeAndPortFromTheHostField) {
    struct TCase {
        std::string Host;
        int Port;
        std::string Problem; // "" when accepted
        std::string Kind;
        int UsedPort;
    };
    const TCase cases[] = {
        {"example.org", 21, "", "", 21},
        {"FTP://example.org/", 2121, "", "ftp", 2121},
        {"ftps://example.org", 21, "", "ftps", 990},
        {"sftp://example.org", 21, "", "sftp", 22},
        {"sftp://example.org", 2222, "", "sftp", 2222},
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
            EXPECT_EQ(target.Kind, c.Kind);
            EXPECT_EQ(target.Port, c.UsedPort);
        }
    }
    // The directory is checked too: a ".." part is refused even in a path that starts at the root.
    TFtpAccount outside;
    outside.Host = "example.org";
    outside.Directory = "/www/../etc";
    TUploadTarget target;
    EXPECT_EQ(ParseUploadTarget(outside, target), "The FTP directory \"/www/../etc\" is not a folder name.");
}

TEST(UploadManifestTest, OnlySafeRelativeNamesReachTheServer) {
    // Accepted names are relative, separate parts with "/", and may hold spaces, a leading dot in
    // a part, and non-ASCII letters. Refused names include an empty name, parent steps, absolute
    // paths, empty or "." parts, a trailing slash, a backslash, and control characters such as CR
    // LF or tab.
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
    // The start is 5 s. a.html is stamped 4 s before it and sub/b c.css 1 s before it, and the
    // expectations show that only the first counts as older by more than a tick.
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

    // A record for another target reads as empty. So does any damaged record: a cut-off end, an
    // added line whose path holds "..", a junk line, or a file holding only a different first
    // line.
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
    // UploadCaFileVariable lets the client trust the self-signed certificate. The host has no
    // scheme, and the run still gets TLS. .quorvel-publish is a state name, so it stays local and
    // the first run sends two files.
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
    // b.css keeps its four-byte size with new bytes, and a.html keeps its bytes with a new time.
    // Only b.css is sent, so the content hash decides when size and time disagree.
    TUploadResult second = Upload("127.0.0.1", server.Port());
    EXPECT_EQ(second.Sent, 1) << LogText();
    EXPECT_EQ(second.Unchanged, 1);
    EXPECT_EQ(Logged("/sub/b.css - Uploaded"), 1);
    EXPECT_EQ(Logged("/a.html - Unchanged"), 1);
    EXPECT_EQ(ReadBytes(Site + "sub/b.css"), "c {}");
}

TEST_F(UploadTest, TlsRequiredRefusesAServerWithoutTls) {
    // A bare host requires TLS, so a plain server stops the run before any file arrives.
    TFtpTestServer server(Server, kUser, kPassword, {});
    Publish("a.html", "a");
    const TUploadResult result = Upload("127.0.0.1", server.Port());
    EXPECT_TRUE(result.Stopped) << LogText();
    EXPECT_EQ(result.Sent, 0);
    EXPECT_TRUE(FilesBelow(Server).empty());
}

TEST_F(UploadTest, UntrustedCertificateIsRefused) {
    // No CA variable is set here, so the self-signed certificate is not trusted and the run stops
    // with nothing written.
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
    EXPECT_EQ(result.Sent, 0);
    EXPECT_TRUE(FilesBelow(Server).empty());
    EXPECT_EQ(LogText().find("wrong-Pass"), std::string::npos);
    // Said in the user's words, and blamed on no file.
    EXPECT_EQ(result.StopReason, "the server refused the user name or password.");
    EXPECT_EQ(Logged("Upload stopped: the server refused the user name or password."), 1) << LogText();
    EXPECT_EQ(LogText().find("/a.html"), std::string::npos);

    // --quiet hides progress, never failures.
    TScopedEnv password(FtpPasswordVariable, "wrong-Pass");
    // The command path reads the password from FtpPasswordVariable and the account from this
    // project file. The stop line reaches out, and a lower-case form of it reaches err. The run
    // ends with PublishExitSomeFailed, and the password appears in neither stream.
    const std::string project =
        Dir.Write("site.Quorvel", "[Publishing]\nDestRoot=" + Out + "\n[FTP]\nHost=ftp://127.0.0.1\nPort=" +
                                      std::to_string(server.Port()) + "\nDirectory=/site\nUsername=ann\n");
    std::ostringstream out, err;
    EXPECT_EQ(RunPublishCommand({"--upload-only", "--quiet", project}, out, err, false),
              PublishExitSomeFailed);
    EXPECT_NE(out.str().find("Upload stopped: the server refused the user name or password."),
              std::string::npos)
        << out.str();
    EXPECT_NE(err.str().find("upload stopped: the server refused the user name or password."),
              std::string::npos)
        << err.str();
    EXPECT_EQ((out.str() + err.str()).find("wrong-Pass"), std::string::npos);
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

    // Only this run, with deleteRemoved true, removes old.html. theirs.html stays because this
    // project never sent it.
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
    // The server refuses to rename b.html into place. The log shows a first failure ending in ",
    // trying again", followed by the final one. a.html and c.html are still sent, so one refused
    // file does not stop the run.
    const TUploadResult result = Upload("ftp://127.0.0.1", server.Port());
    EXPECT_EQ(result.Sent, 2) << LogText();
    EXPECT_EQ(result.Failed, 1);
    EXPECT_FALSE(result.Stopped);
    const auto failed = std::find_if(Log.begin(), Log.end(), [](const std::string& line) {
        return line.starts_with("/b.html - Not uploaded (") && line.ends_with("), trying again");
    });
    ASSERT_NE(failed, Log.end()) << LogText();
    ASSERT_NE(failed + 1, Log.end());
    EXPECT_EQ(*(failed + 1),
              "/b.html - Not uploaded (the server refused to put the file in place: RNTO b.html)");
    EXPECT_TRUE(IsUploadFailureLine(*(failed + 1)));
    // The events file holds one line per refusal, so two lines mean the first try and exactly one
    // retry.
    EXPECT_EQ(ReadBytes(Dir.Path("events")), "refused b.html\nrefused b.html\n") << "tried exactly twice";
    // No temporary file is left behind, and the refused file is tried again next time.
    EXPECT_EQ(FilesBelow(Server), (std::vector<std::string>{"site/a.html", "site/c.html"}));

    // The command line: the same run ends with status 1.
    TScopedEnv password(FtpPasswordVariable, kPassword);
    const std::string project =
        Dir.Write("site.Quorvel", "[Publishing]\nDestRoot=" + Out + "\n[FTP]\nHost=ftp://127.0.0.1\nPort=" +
                                      std::to_string(server.Port()) + "\nDirectory=/site\nUsername=ann\n");
    std::ostringstream out, err;
    // Run again through the command: a.html is already on the server, b.html fails again, and the
    // summary on err counts one failed file.
    EXPECT_EQ(RunPublishCommand({"--upload-only", project}, out, err, false), PublishExitSomeFailed);
    EXPECT_NE(out.str().find("/a.html - Unchanged"), std::string::npos) << out.str();
    EXPECT_NE(out.str().find("/b.html - Not uploaded ("), std::string::npos);
    EXPECT_NE(err.str().find("1 file(s) not uploaded"), std::string::npos) << err.str();
}

TEST_F(UploadTest, DroppedConnectionInTheMiddleOfAFileIsRetried) {
    // The server drops the connection partway through the first upload larger than 64 KiB, which
    // is the 1 MiB big.bin. The bytes differ by position, so a misplaced or repeated chunk would
    // fail the comparison.
    TFtpTestServer server(Server, kUser, kPassword, DropOptions(64 * 1024));
    std::string big(1024 * 1024, '\0');
    for (size_t i = 0; i < big.size(); ++i)
        big[i] = char(i * 7919 % 251);
    Publish("a.html", "a");
    Publish("big.bin", big);
    Publish("z.html", "z");
    const TUploadResult result = Upload("ftp://127.0.0.1", server.Port());
    // All three files arrive, with exactly one retry line for big.bin, and no temporary file is
    // left behind.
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
    // HOME is set to the same folder as the fixture's, where TSshTestServer writes the user's key
    // and known_hosts. The empty password shows that login uses the key.
    TScopedEnv homeVariable("HOME", home);
    TSshTestServer server(Dir.Path(), home);
    Publish("a.html", "a");
    Publish("sub/b.css", "b {}");
    // The remote directory is the server folder's absolute path on this machine, without its
    // trailing slash.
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
    const std::string port = std::to_string(server.Port());
    EXPECT_TRUE(impostor.StopReason.starts_with("WARNING: the SSH host key of 127.0.0.1 (port " + port +
                                                ") has changed since it was listed in ~/.ssh/known_hosts."))
        << impostor.StopReason;
    EXPECT_NE(impostor.StopReason.find("ssh-keygen -R \"[127.0.0.1]:" + port + "\""), std::string::npos);

    // A server not listed at all: how to trust it, not a warning.
    Dir.Write("home/.ssh/known_hosts", "");
    const TUploadResult unknown = upload();
    EXPECT_TRUE(unknown.Stopped) << LogText();
    EXPECT_TRUE(
        unknown.StopReason.starts_with("the SSH host key of 127.0.0.1 (port " + port + ") is not known"))
        << unknown.StopReason;
    EXPECT_NE(unknown.StopReason.find("ssh-keyscan -p " + port + " 127.0.0.1 >> ~/.ssh/known_hosts"),
              std::string::npos);
    EXPECT_EQ(Logged("Upload stopped: " + unknown.StopReason), 1) << LogText();
    EXPECT_EQ(ReadBytes(Site + "sub/b.css"), "c {}");
}

TEST_F(UploadTest, LinksAreNeverFollowedAtAnyDepth) {
    TFtpTestServer server(Server, kUser, kPassword, {});
    const std::string secret = Dir.Write("private/id_key", "PRIVATE KEY");
    Dir.Write("private/folder/x.html", "PRIVATE PAGE");
    Publish("a.html", "a");
    Publish("sub/deep/b.html", "b");
    namespace fs = std::filesystem;
    // Links point at a file outside the root, from the top and from deep in sub, at a file inside
    // the root, and at a folder outside it. None is sent or followed. Each gets its own log line
    // with UploadLinkSuffix, which counts as a failure line.
    fs::create_symlink(secret, Out + "key.html");
    fs::create_symlink(secret, Out + "sub/deep/key.css");
    fs::create_symlink("../a.html", Out + "sub/inside.html"); // inside the root: still a link
    fs::create_directory_symlink(Dir.Path("private/folder"), Out + "sub/folder");

    const TUploadResult result = Upload("ftp://127.0.0.1", server.Port());
    EXPECT_EQ(result.Sent, 2) << LogText();
    EXPECT_EQ(FilesBelow(Server), (std::vector<std::string>{"site/a.html", "site/sub/deep/b.html"}));
    for (const char* link : {"/key.html", "/sub/deep/key.css", "/sub/inside.html", "/sub/folder"}) {
        EXPECT_EQ(Logged(link + std::string(UploadLinkSuffix)), 1) << link << "\n" << LogText();
        EXPECT_TRUE(IsUploadFailureLine(link + std::string(UploadLinkSuffix)));
    }
}

TEST_F(UploadTest, ARegisteredKindGetsTheRunsDecisionsThroughTheInterface) {
    const auto operations = RegisterFolderUploadKind(Dir.Path("shelf"));
    const std::string remote = Dir.Path("shelf/site");
    auto upload = [&](bool deleteRemoved) {
        operations->clear();
        return Upload("folder://shelf", 21, kPassword, deleteRemoved);
    };
    Publish("a.html", "a1");
    Publish("sub/b.css", "b1");
    Publish("e.html", "e1");
    std::filesystem::create_symlink(Dir.Write("secret", "SECRET"), Out + "link.html");
    const std::string stale = ".qvup-abcdefghijkl.tmp";
    Dir.Write("shelf/site/" + stale, "half a page");
    Dir.Write("shelf/site/theirs.html", "not ours");

    // The first run lists the root and quietly removes the stale temporary. It puts the three
    // files, listing /sub before the file inside it, and leaves theirs.html and the link alone.
    TUploadResult result = upload(false);
    EXPECT_EQ(result.Sent, 3) << LogText();
    EXPECT_EQ(Logged("To folder://" + std::string(kUser) + "@shelf:21/site"), 1) << LogText();
    EXPECT_EQ(*operations, (std::vector<std::string>{"list /", "remove quietly " + stale, "put a.html",
                                                     "put e.html", "list /sub", "put sub/b.css"}));
    EXPECT_EQ(Logged("/link.html" + std::string(UploadLinkSuffix)), 1) << LogText();
    EXPECT_EQ(FilesBelow(remote), (std::vector<std::string>{"a.html", "e.html", "sub/b.css", "theirs.html"}));

    result = upload(false);
    EXPECT_EQ(result.Unchanged, 3) << LogText();
    // When nothing has changed, the run costs only the top listing.
    EXPECT_EQ(*operations, std::vector<std::string>{"list /"}) << "nothing changed, nothing sent";

    // a.html changed, c.html new, sub/b.css and e.html gone here; e.html changed on the server.
    Publish("a.html", "a2");
    Publish("c.html", "c1");
    std::filesystem::remove(Out + "sub/b.css");
    std::filesystem::remove(Out + "e.html");
    Dir.Write("shelf/site/e.html", "edited there");
    // With deleting on, the changed a.html and the new c.html are put. e.html and sub/b.css are
    // fetched to compare with what was sent. sub/b.css matches and is removed, while e.html was
    // edited on the server and is kept.
    result = upload(true);
    EXPECT_EQ(result.Sent, 2) << LogText();
    EXPECT_EQ(result.Deleted, 1) << LogText();
    EXPECT_EQ(*operations, (std::vector<std::string>{"list /", "put a.html", "put c.html", "fetch e.html",
                                                     "fetch sub/b.css", "remove sub/b.css"}));
    EXPECT_EQ(Logged("/e.html - Kept on the server (changed there since it was uploaded)"), 1) << LogText();
    EXPECT_EQ(FilesBelow(remote), (std::vector<std::string>{"a.html", "c.html", "e.html", "theirs.html"}));
    EXPECT_EQ(ReadBytes(remote + "/a.html"), "a2");
    EXPECT_EQ(ReadBytes(remote + "/theirs.html"), "not ours");
}

TEST_F(UploadTest, LineBreaksInTheAccountAreRefusedBeforeConnecting) {
    TFtpTestServer server(Server, kUser, kPassword, {});
    Publish("a.html", "a");
    Dir.Write("server/site/keep.html", "theirs");
    struct TCase {
        std::string Password, User, Directory;
    };
    const std::string injected = "\r\nDELE keep.html";
    // Each case carries CR LF, a lone LF or an embedded NUL in one field. The explicit length 21
    // keeps the bytes after the NUL in the string.
    const TCase cases[] = {
        {kPassword + injected, kUser, "/site"},
        {kPassword + std::string("\n"), kUser, "/site"},
        {std::string("s3cret\0DELE keep.html", 21), kUser, "/site"},
        {kPassword, std::string(kUser) + injected, "/site"},
        {kPassword, kUser, "/site" + injected},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.User + " " + c.Directory);
        const TUploadResult result =
            Upload("ftp://127.0.0.1", server.Port(), c.Password, false, c.Directory, c.User);
        // Refused is set before any connection is made, nothing is logged, and the refusal quotes
        // neither the password nor the appended command.
        EXPECT_TRUE(result.Refused) << LogText();
        EXPECT_TRUE(Log.empty()) << "refused before the run starts: " << LogText();
        EXPECT_EQ(result.Refusal.find("s3cret"), std::string::npos) << result.Refusal;
        EXPECT_EQ(result.Refusal.find("DELE"), std::string::npos) << result.Refusal;
    }
    EXPECT_EQ(FilesBelow(Server), (std::vector<std::string>{"site/keep.html"}));
    EXPECT_EQ(
        UploadPasswordProblem(kPassword + injected),
        "The FTP password holds a line break (or a NUL character), which would reach the server as a "
        "command of its own: nothing was sent. Enter the password again in the project's FTP settings.");
}

TEST_F(UploadTest, DeleteRemoteDeletesOnlyWhatThisProjectSentToThisServer) {
    TFtpTestServer server(Server, kUser, kPassword, {});
    Publish("a.html", "a");
    Publish("old.html", "old");
    Publish("gone.html", "gone");
    // The run keeps its record under the per-user folder, not in the Destination Root.
    ASSERT_EQ(Upload("ftp://127.0.0.1", server.Port()).Sent, 3) << LogText();
    EXPECT_FALSE(FileExists(Out + TUploadManifest::FileName)) << "the record is not the Destination Root's";
    ASSERT_TRUE(FileExists(RecordPath(server.Port())));

    // A record written into the Destination Root (as earlier versions kept it) speaks for nothing.
    Dir.Write("server/site/theirs.html", "not ours");
    // Two extra claims are planted: a copy of the record in the Destination Root that adds
    // theirs.html, and a line in the real record naming other.html with the hash of other bytes.
    TUploadManifest forged = TUploadManifest::Load(RecordPath(server.Port()), TargetText(server.Port()));
    ASSERT_EQ(forged.Files.size(), 3u);
    forged.Files["theirs.html"] = {8, 0, UploadHash("not ours")};
    forged.Save(Out + TUploadManifest::FileName);
    // And a line added to the per-user record deletes no file whose bytes are not the ones sent.
    Dir.Write("server/site/other.html", "theirs too");
    SaveFileAtomically(RecordPath(server.Port()), ReadBytes(RecordPath(server.Port())) + "10\t0\t" +
                                                      UploadHash("what we sent") + "\tother.html\n");

    // Removed from the Destination Root; an upload without deleting runs in between.
    std::filesystem::remove(Out + "old.html");
    std::filesystem::remove(Out + "gone.html");
    // Without deleteRemoved nothing is removed. A run against a port with nothing listening stops
    // and leaves the record folder holding one file.
    EXPECT_EQ(Upload("ftp://127.0.0.1", server.Port()).Deleted, 0);
    EXPECT_TRUE(FileExists(Site + "old.html"));
    // One failed attempt against a mistyped server changes no record of the real one.
    const TUploadResult mistyped = Upload("ftp://127.0.0.1", FreeLoopbackPort());
    EXPECT_TRUE(mistyped.Stopped) << LogText();
    EXPECT_EQ(FilesBelow(UploadRecordFolder()).size(), 1u) << "only the real target's";
    // Gone from the server meanwhile: nothing to delete.
    std::filesystem::remove(Site + "gone.html");

    // The cleaning run deletes old.html and reports gone.html as already gone. It keeps
    // other.html, whose bytes do not match the listed hash, and never touches theirs.html.
    const TUploadResult cleaned = Upload("ftp://127.0.0.1", server.Port(), kPassword, true);
    EXPECT_EQ(cleaned.Sent, 0) << LogText();
    EXPECT_EQ(cleaned.Unchanged, 1);
    EXPECT_EQ(cleaned.Deleted, 1);
    EXPECT_EQ(cleaned.Failed, 0);
    EXPECT_EQ(Logged("/old.html - Deleted on the server"), 1);
    EXPECT_EQ(Logged("/gone.html - Already gone from the server"), 1);
    EXPECT_EQ(Logged("/other.html - Kept on the server (changed there since it was uploaded)"), 1);
    EXPECT_EQ(FilesBelow(Server),
              (std::vector<std::string>{"site/a.html", "site/other.html", "site/theirs.html"}));

    // A file changed on the server after the upload is kept, and forgotten.
    Publish("page.html", "ours");
    ASSERT_EQ(Upload("ftp://127.0.0.1", server.Port()).Sent, 1);
    Dir.Write("server/site/page.html", "edited on the server");
    std::filesystem::remove(Out + "page.html");
    EXPECT_EQ(Upload("ftp://127.0.0.1", server.Port(), kPassword, true).Deleted, 0);
    EXPECT_EQ(ReadBytes(Site + "page.html"), "edited on the server");
    EXPECT_EQ(TUploadManifest::Load(RecordPath(server.Port()), forged.Target).Files.count("page.html"), 0u);
}

TEST_F(UploadTest, SftpKeepsTheOldPageWhenTheServerRefusesTheRename) {
    const std::string home = Dir.Path("home");
    // internal-sftp is started with -P rename, so the server refuses every rename. Both files fail
    // and the run is not stopped.
    TSshTestServer server(Dir.Path(), home, "-P rename");
    Dir.Write("server/site/a.html", "the old page");
    Publish("a.html", "the new page");
    Publish("b.html", "a new page");
    const std::string directory = Site.substr(0, Site.size() - 1);
    const std::string user = getpwuid(getuid())->pw_name;
    const TUploadResult result = Upload("sftp://127.0.0.1", server.Port(), "", false, directory, user);
    EXPECT_EQ(result.Failed, 2) << LogText();
    EXPECT_FALSE(result.Stopped);
    // The site holds its page, and neither a temporary nor a moved-aside file stays.
    EXPECT_EQ(FilesBelow(Server), (std::vector<std::string>{"site/a.html"}));
    EXPECT_EQ(ReadBytes(Site + "a.html"), "the old page");
}

TEST_F(UploadTest, NoTemporaryFileStaysOnTheServer) {
    // A server that stops taking the file in the middle (its disk full): the transfer times out.
    TFtpTestServer::TOptions stall;
    stall.StallAfterBytes = 64 * 1024;
    TFtpTestServer server(Server, kUser, kPassword, stall);
    // Left by earlier runs that were killed: ours go, the rest stays.
    for (const char* name : {"site/.qvup-abcdefghij12.tmp", "site/sub/.qvup-0123456789ab.tmp",
                             "site/.qvup-short.tmp", "site/.qvup-ABCDEFGHIJKL.tmp", "site/keep.tmp"})
        Dir.Write(std::string("server/") + name, "stale");
    Publish("a.html", "a");
    Publish("sub/b.html", "b");
    // 32 MiB is more than the socket buffers can hold.
    Publish("z.bin", std::string(32 << 20, 'z')); // more than the socket buffers hold

    // Two seconds without an answer on z.bin stop the run with the timeout reason after a.html and
    // sub/b.html were sent, and the partial temporary file of z.bin is removed.
    StallSeconds = 2;
    const TUploadResult result = Upload("ftp://127.0.0.1", server.Port());
    EXPECT_TRUE(result.Stopped) << LogText();
    EXPECT_EQ(result.StopReason, "the server did not answer in time.");
    EXPECT_EQ(result.Sent, 2);
    EXPECT_EQ(Logged("/.qvup-abcdefghij12.tmp - Removed (left on the server by an earlier upload)"), 1)
        << LogText();
    const std::vector<std::string> expected{"site/.qvup-ABCDEFGHIJKL.tmp", "site/.qvup-short.tmp",
                                            "site/a.html", "site/keep.tmp", "site/sub/b.html"};
    EXPECT_EQ(FilesBelow(Server), expected);

    // Cancelled while the server sits on the file: its temporary file goes too.
    TUploadSettings settings;
    settings.DestRoot = Out;
    settings.ProjectFile = ProjectFile;
    settings.Account.Host = "ftp://127.0.0.1";
    settings.Account.Port = server.Port();
    settings.Account.Directory = "/site";
    settings.Account.Username = kUser;
    settings.Password = kPassword;
    TUploader uploader(settings, {});
    TUploadResult cancelled;
    // A second uploader runs on its own thread. The test waits for a temporary file over 64 KiB in
    // the site, which shows the server has taken bytes and then stopped reading.
    std::thread run([&] { cancelled = uploader.Run(); });
    const bool sitting = QTest::qWaitFor(
        [&] {
            for (const std::string& file : FilesBelow(Site))
                if (IsUploadTempName(file) && std::filesystem::file_size(Site + file) > 64 * 1024)
                    return true;
            return false;
        },
        30000);
    // Cancel is called even if the wait timed out, so the thread can finish and be joined. The
    // ASSERT comes after join, so a failure never leaves the thread running.
    uploader.Cancel();
    run.join();
    ASSERT_TRUE(sitting) << "the transfer never reached the server";
    EXPECT_TRUE(cancelled.Cancelled);
    EXPECT_EQ(FilesBelow(Server), expected);
}

TEST(UploadRecordTest, OnlyARegularFileIsReadAndOnlyUpToItsBound) {
    TTestDir dir;
    namespace fs = std::filesystem;
    // The symlinks to a file and to /dev/zero, the FIFO, the folder, and the 10-byte file read
    // with a bound of 9 all throw EFileError. A bound of 10 reads the file whole.
    const std::string file = dir.Write("record", "0123456789");
    fs::create_symlink(file, dir.Path("link"));
    fs::create_symlink("/dev/zero", dir.Path("zero"));
    // Opening a FIFO with no writer would block an ordinary read, so a throw here shows the reader
    // does not wait on it.
    ASSERT_EQ(::mkfifo(dir.Path("fifo").c_str(), 0600), 0);
    fs::create_directory(dir.Path("folder"));
    EXPECT_EQ(ReadRegularFileBounded(file, 10), "0123456789");
    struct TCase {
        std::string Path;
        uint64_t Bound;
    };
    for (const TCase& c : {TCase{dir.Path("link"), 100}, TCase{dir.Path("zero"), 100},
                           TCase{dir.Path("fifo"), 100}, TCase{dir.Path("folder"), 100}, TCase{file, 9}}) {
        SCOPED_TRACE(c.Path);
        EXPECT_THROW((void)ReadRegularFileBounded(c.Path, c.Bound), EFileError);
    }
    // Another file than the one listed (swapped in after the listing) is not read.
    const TFileIdentity other{1, 1};
    // The read throws when the given identity differs from the file's own.
    EXPECT_THROW((void)ReadRegularFileBounded(file, 100, &other), EFileError);

    // A record behind a link or a FIFO reads as empty, at once.
    TUploadManifest manifest;
    manifest.Target = "ftp://ann@h:21/site";
    manifest.Files["a.html"] = {1, 1, "abc"};
    manifest.Save(dir.Path("real"));
    fs::create_symlink(dir.Path("real"), dir.Path("linked"));
    EXPECT_EQ(TUploadManifest::Load(dir.Path("real"), manifest.Target).Files.size(), 1u);
    EXPECT_TRUE(TUploadManifest::Load(dir.Path("linked"), manifest.Target).Files.empty());
    EXPECT_TRUE(TUploadManifest::Load(dir.Path("fifo"), manifest.Target).Files.empty());
}

} // namespace
