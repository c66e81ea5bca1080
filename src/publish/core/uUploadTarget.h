#pragma once

#include "project/core/uFtpAccount.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

/// The server an upload goes to, taken from a project's FTP settings.
struct TUploadTarget {
    std::string Kind; // the registered kind: the host field's scheme ("sftp"), "" for a bare host name
    std::string Host;
    int Port = 21;
    std::string Directory; // '/'-separated; absolute when it begins with '/'
    std::string Username;

    /// scheme://user@host:port/directory, without the password (for logs and manifests).
    [[nodiscard]] std::string Describe() const;
};

/// The target of account: the kind from the host field's prefix (a registered scheme, else a
/// bare host name); the port as stored, except that the default 21 means the kind's default
/// port. Returns "" and fills target, or returns why the account names no server (a host,
/// folder or user name that a server command cannot carry, such as one with a line break, is
/// refused).
std::string ParseUploadTarget(const TFtpAccount& account, TUploadTarget& target);

/// Why password cannot be sent (a line break or NUL would end the command it is sent in), in
/// words that never show it; "" when it can.
[[nodiscard]] std::string UploadPasswordProblem(const std::string& password);

/// True for the names of the temporary files an upload gives a file on the server
/// (".qvup-" + 12 letters and digits + ".tmp").
[[nodiscard]] bool IsUploadTempName(const std::string& name);
/// A fresh temporary name of that form; suffix ".old" names an old file moved aside.
[[nodiscard]] std::string UploadTempName(const char* suffix = ".tmp");

/// The folder part of a '/'-separated relative path ("" at the top), its name, and its parts.
[[nodiscard]] std::string UploadFolderOf(const std::string& relative);
[[nodiscard]] std::string UploadNameOf(const std::string& relative);
[[nodiscard]] std::vector<std::string> SplitUploadPath(const std::string& path);

/// How one request to the server ended.
struct TUploadOutcome {
    bool Ok = true;
    bool StopsRun = false; // the server as a whole failed (not reached, login or identity refused)
    bool Cancelled = false;
    bool NotFound = false;  // the file or folder asked for is not on the server
    bool TooLarge = false;  // a file fetched was larger than the bound
    std::string Message;    // what went wrong with the file, with the server's answer
    std::string StopReason; // with StopsRun: why the run stops, in the user's words
};

/// One connection to an upload target, used from one thread. Paths are '/'-separated and
/// relative to the target's folder, and every one has passed IsSafeRelativePath.
class TUploadConnection {
public:
    virtual ~TUploadConnection() = default;

    /// A log line the run shows before it starts (a warning about the kind), or "".
    [[nodiscard]] virtual std::string Warning() const { return {}; }
    /// True once the server has answered a request after the login (the record may change).
    [[nodiscard]] virtual bool Answered() const = 0;
    /// Sends bytes to a temporary name (UploadTempName) beside relative, folders made as
    /// needed, then renames it into place over the old file. Whatever fails, the temporary file
    /// does not stay and the old file stays.
    virtual TUploadOutcome Put(const std::string& relative, const std::string& bytes) = 0;
    /// Deletes relative.
    virtual TUploadOutcome Remove(const std::string& relative) = 0;
    /// The content of relative when it has at most maxBytes (else TooLarge), read no further.
    virtual TUploadOutcome Fetch(const std::string& relative, uint64_t maxBytes, std::string& bytes) = 0;
    /// The names in folder, hidden ones included.
    virtual TUploadOutcome List(const std::string& folder, std::vector<std::string>& names) = 0;
    /// Removes name in folder (a temporary file left by an earlier run), without a word when
    /// that fails; bounded in time, also after Cancel.
    virtual void RemoveQuietly(const std::string& folder, const std::string& name) = 0;
};

/// What a connection is opened with besides its target.
struct TUploadAccess {
    std::string Password;                         // never logged
    int StallSeconds = 60;                        // a transfer that moves no byte for this long fails
    const std::atomic<bool>* Cancelled = nullptr; // ends a request soon when set
};

/// A kind of upload target, registered under its scheme.
struct TUploadKind {
    int DefaultPort = 21; // used where the account keeps the default 21
    std::string Shown;    // the scheme Describe shows (a bare host name shows "ftp")
    std::string Note;     // after Describe's text (" (TLS required)")
    std::function<std::unique_ptr<TUploadConnection>(const TUploadTarget&, const TUploadAccess&)> Connect;
};

/// Registers kind under scheme (lower case; "" for a bare host name), replacing a kind of that
/// scheme. The libcurl kinds ("", "ftp", "ftps", "sftp") are registered from the start.
void RegisterUploadKind(const std::string& scheme, TUploadKind kind);
/// The kind registered under scheme, or nullopt.
[[nodiscard]] std::optional<TUploadKind> FindUploadKind(const std::string& scheme);
/// The schemes registered, sorted.
[[nodiscard]] std::vector<std::string> UploadKindSchemes();
