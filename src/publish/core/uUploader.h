#pragma once

#include "project/core/uFtpAccount.h"

#include <atomic>
#include <functional>
#include <string>

/// How a host field's scheme connects.
enum class EUploadScheme {
    FtpTlsRequired, // a bare host name: FTP that must switch to TLS (AUTH TLS) before logging in
    Ftps,           // ftps://: FTP in TLS from the first byte
    Ftp,            // ftp://: plain FTP, password and files unencrypted
    Sftp,           // sftp://: SSH file transfer
};

/// The server an upload goes to, taken from a project's FTP settings.
struct TUploadTarget {
    EUploadScheme Scheme = EUploadScheme::FtpTlsRequired;
    std::string Host;
    int Port = 21;
    std::string Directory; // '/'-separated; absolute when it begins with '/'
    std::string Username;

    /// scheme://user@host:port/directory, without the password (for logs and manifests).
    [[nodiscard]] std::string Describe() const;
};

/// The target of account: the scheme from the host field's prefix; the port as stored, except
/// that the default 21 means 22 for sftp:// and 990 for ftps://. Returns "" and fills target,
/// or returns why the host field names no server.
std::string ParseUploadTarget(const TFtpAccount& account, TUploadTarget& target);

struct TUploadSettings {
    std::string DestRoot; // the folder whose files are sent
    TFtpAccount Account;  // the server
    std::string Password; // never logged
    bool DeleteRemoved =
        false; // delete on the server what earlier uploads sent and the folder no longer holds
};

/// How a run reports; every member may be left empty. Called on the thread that runs Run.
struct TUploadEvents {
    std::function<void(const std::string& line)> Log;
    std::function<void(int position, int maximum)> Progress; // before each file
};

struct TUploadResult {
    bool Refused = false; // nothing was sent (no account, no Destination Root)
    std::string Refusal;
    bool Cancelled = false;
    bool Stopped = false; // the server could not be reached or refused the login or its identity
    int Sent = 0;
    int Unchanged = 0;
    int Failed = 0; // not sent after a retry, or not deleted
    int Deleted = 0;
};

/// The environment variable naming a file of CA certificates trusted beside the system's.
inline constexpr char UploadCaFileVariable[] = "QUORVEL_CA_FILE";
/// The log line of every plain ftp:// upload.
inline constexpr char UnencryptedWarning[] =
    "Warning: ftp:// sends the password and the files unencrypted. Use sftp://, ftps:// or a bare host name "
    "(FTP with TLS) to protect them.";
/// The log line that ends a cancelled upload.
inline constexpr char UploadCancelledLine[] = " - Upload cancelled.";

/// Sends the files of the Destination Root that differ from what the last upload sent (see
/// TUploadManifest) to the server folder, through one connection: each to a temporary name,
/// renamed on the server, folders made as needed. A failed file is tried once more, then
/// reported, and the run goes on; a server that cannot be reached, refuses the login or cannot
/// prove its identity (TLS certificate, SSH host key in ~/.ssh/known_hosts) stops the run.
/// Nothing outside the server folder is written, and nothing is deleted unless DeleteRemoved.
class TUploader {
public:
    TUploader(TUploadSettings settings, TUploadEvents events);
    ~TUploader();
    TUploader(const TUploader&) = delete;
    TUploader& operator=(const TUploader&) = delete;

    TUploadResult Run();
    /// Ends the run soon, the file in progress abandoned; safe from any thread.
    void Cancel() { FCancelled = true; }
    [[nodiscard]] bool Cancelled() const { return FCancelled; }

private:
    class TConnection;
    void WriteLog(const std::string& line) const;

    TUploadSettings FSettings;
    TUploadEvents FEvents;
    std::atomic<bool> FCancelled = false;
};
