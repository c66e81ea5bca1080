#pragma once

#include "publish/core/uUploadTarget.h"

#include <atomic>
#include <curl/curl.h>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

/// The environment variable naming a file of CA certificates trusted beside the system's.
inline constexpr char UploadCaFileVariable[] = "QUORVEL_CA_FILE";
/// The log line of every plain ftp:// upload.
inline constexpr char UnencryptedWarning[] =
    "Warning: ftp:// sends the password and the files unencrypted. Use sftp://, ftps:// or a bare host name "
    "(FTP with TLS) to protect them.";

/// Hands the libcurl kinds to add: "" (a bare host name: FTP that must switch to TLS before
/// logging in), "ftps" (FTP in TLS from the first byte), "ftp" (plain FTP) and "sftp".
void RegisterCurlUploadKinds(const std::function<void(const std::string&, TUploadKind)>& add);

/// A list of server commands for libcurl.
struct TCurlCommands {
    curl_slist* List = nullptr;
    TCurlCommands() = default;
    TCurlCommands(const TCurlCommands&) = delete;
    TCurlCommands& operator=(const TCurlCommands&) = delete;
    ~TCurlCommands() { curl_slist_free_all(List); }
    void Add(const std::string& line);
};

/// What the libcurl kinds share: one easy handle reused for every request (so one login), driven
/// through a multi handle so that Cancel ends a wait for the server; the transfer of a file to
/// its temporary name, fetches and listings bounded in size, and the words for libcurl's errors.
/// The kinds differ in how they rename, delete and list (server commands of their own).
class TCurlConnection : public TUploadConnection {
public:
    TCurlConnection(const TUploadTarget& target, const TUploadAccess& access);
    ~TCurlConnection() override;
    TCurlConnection(const TCurlConnection&) = delete;
    TCurlConnection& operator=(const TCurlConnection&) = delete;

    [[nodiscard]] bool Answered() const override { return FAnswered; }
    TUploadOutcome Put(const std::string& relative, const std::string& bytes) override;
    TUploadOutcome Fetch(const std::string& relative, uint64_t maxBytes, std::string& bytes) override;
    void RemoveQuietly(const std::string& folder, const std::string& name) override;

protected:
    /// The commands that put temp (in relative's folder) in place of relative after the transfer,
    /// aside a free name there for the old file; and those that undo what a failed put left.
    virtual void PlaceCommands(const std::string& relative, const std::string& temp, const std::string& aside,
                               TCurlCommands& commands) const = 0;
    virtual void UndoCommands(const std::string& relative, const std::string& temp, const std::string& aside,
                              TCurlCommands& commands) const = 0;
    /// The command that deletes name in folder; quiet: its failure is ignored.
    [[nodiscard]] virtual std::string DeleteCommand(const std::string& folder, const std::string& name,
                                                    bool quiet) const = 0;
    /// Points the request at folder with commands run before or after it, as the kind runs them.
    virtual void AimCommands(const std::string& folder, const TCurlCommands* commands) = 0;
    /// "ftp", "ftps", "sftp".
    [[nodiscard]] virtual const char* UrlScheme() const = 0;
    /// The first part of a URL's path: the server's root or the login folder.
    [[nodiscard]] virtual std::string UrlRoot() const = 0;
    /// True when code, for this kind, says the file asked for is not there.
    [[nodiscard]] virtual bool MeansNotFound(CURLcode code) const {
        return code == CURLE_REMOTE_FILE_NOT_FOUND;
    }
    /// Why code stops the run, in the user's words.
    [[nodiscard]] virtual std::string StopText(CURLcode code, const std::string& detail) const;
    /// True when the request just made must stop the run whatever its code.
    [[nodiscard]] virtual bool IdentityRefused() const { return false; }

    template <typename T> void Set(CURLoption option, T value) {
        if (const CURLcode code = curl_easy_setopt(FCurl, option, value); code != CURLE_OK)
            throw std::runtime_error(std::string("libcurl refused an option: ") + curl_easy_strerror(code));
    }
    void ResetRequest(bool makesFolders);
    /// One request; code, when given, receives libcurl's answer.
    TUploadOutcome Perform(bool cancellable, CURLcode* code = nullptr);
    /// Runs commands against folder; cleanUp: bounded in time, also after Cancel.
    TUploadOutcome RunCommands(const std::string& folder, const TCurlCommands& commands, bool cleanUp);
    /// Reads a listing of folder into listing (bounded); request: a custom command or nullptr
    /// for the names alone.
    TUploadOutcome ReadListing(const std::string& folder, const char* request, std::string& listing);
    /// The names of a listing, one a line; facts: MLSD lines, facts before the name.
    static std::vector<std::string> ListedNames(const std::string& listing, bool facts);
    /// The URL of name in folder; a folder's own URL (ending in '/') for an empty name.
    [[nodiscard]] std::string Url(const std::string& folder, const std::string& name) const;
    static std::string Join(const std::string& folder, const std::string& name) {
        return folder.empty() ? name : folder + "/" + name;
    }

    const TUploadTarget FTarget;
    std::vector<std::string> FRemoteFolder;
    bool FAbsolute = true;

private:
    CURLcode Transfer(bool cancellable);
    [[nodiscard]] std::string Escaped(const std::string& part) const;
    static size_t OnRead(char* buffer, size_t size, size_t count, void* self);
    static size_t OnWrite(char* data, size_t size, size_t count, void* self);

    const std::atomic<bool>* FCancelled;
    CURL* FCurl;
    CURLM* FMulti;
    char FErrorText[CURL_ERROR_SIZE] = {};
    const std::string* FData = nullptr;
    size_t FOffset = 0;
    std::string* FSink = nullptr;
    uint64_t FSinkLimit = 0;
    bool FSinkFull = false;
    bool FAnswered = false;
};
