#pragma once

#include <QProcess>
#include <memory>
#include <string>
#include <vector>

/// Runs a program to its end; throws with its output when it fails.
void RunTool(const QString& program, const QStringList& arguments);

/// A free TCP port on 127.0.0.1 (bound and released).
int FreeLoopbackPort();

/// A self-signed certificate for 127.0.0.1 made with openssl, in folder.
struct TTestCertificate {
    explicit TTestCertificate(const std::string& folder);
    std::string CertFile, KeyFile;
};

/// A pyftpdlib server on 127.0.0.1 (tests/support/ftp_server.py), serving root to one user;
/// stopped when destroyed. Throws with the server's output when it does not start.
class TFtpTestServer {
public:
    struct TOptions {
        const TTestCertificate* Tls = nullptr; // FTP with explicit TLS required
        std::string Refuse;                    // a file name the server refuses
        std::string EventsFile;                // where the server notes each refusal
        int DropAfterBytes = 0;                // drops the connection in the first upload bigger than this
        int StallAfterBytes = 0; // stops reading (and answering) each upload bigger than this
    };
    TFtpTestServer(const std::string& root, const std::string& user, const std::string& password,
                   TOptions options);
    ~TFtpTestServer();
    [[nodiscard]] int Port() const { return FPort; }

private:
    QProcess FProcess;
    int FPort = 0;
};

/// OpenSSH's sshd on 127.0.0.1 with a configuration, host key and authorised user key of its
/// own, made in folder; the user's key and known_hosts go to home/.ssh. sftpOptions are given to
/// its SFTP server (e.g. "-P rename": refuse renames). Stopped when destroyed. Throws with
/// sshd's output when it does not start.
class TSshTestServer {
public:
    TSshTestServer(const std::string& folder, const std::string& home, const std::string& sftpOptions = "");
    ~TSshTestServer();
    [[nodiscard]] int Port() const { return FPort; }
    /// A known_hosts line for this server with another host key (an impostor's view).
    [[nodiscard]] std::string ForeignKnownHostsLine() const;

private:
    QProcess FProcess;
    int FPort = 0;
    std::string FFolder;
};
