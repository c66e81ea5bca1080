#include "publish/core/uUploader.h"

#include "publish/core/uUploadManifest.h"
#include "storage/uDateTexts.h"
#include "storage/uFileIO.h"
#include "storage/uSysHelpers.h"

#include <QDir>
#include <QRandomGenerator>
#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <curl/curl.h>
#include <filesystem>
#include <memory>
#include <set>
#include <vector>

namespace {

namespace fs = std::filesystem;

constexpr long kConnectTimeoutSeconds = 30;
constexpr long kStallSeconds = 60; // a transfer slower than 1 byte a second for this long fails
// How long the transfer loop sleeps without news. libcurl 7.88 sometimes misses the moment an
// FTP data connection is ready and would sit out its whole wait (a second), so the loop looks
// again soon; it is also how quickly Cancel takes effect.
constexpr int kPollMs = 2;

struct TLocalFile {
    std::string Relative; // '/'-separated, from the Destination Root
    std::string Path;
    TUploadRecord Record; // Hash still empty
};

int64_t Nanoseconds(fs::file_time_type time) {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::file_clock::to_sys(time).time_since_epoch())
        .count();
}

std::vector<std::string> SplitPath(const std::string& path) {
    std::vector<std::string> parts;
    size_t start = 0;
    while (start < path.size()) {
        size_t end = path.find('/', start);
        if (end == std::string::npos)
            end = path.size();
        if (end > start)
            parts.push_back(path.substr(start, end - start));
        start = end + 1;
    }
    return parts;
}

std::string FolderOf(const std::string& relative) {
    const size_t slash = relative.rfind('/');
    return slash == std::string::npos ? std::string() : relative.substr(0, slash);
}

std::string NameOf(const std::string& relative) {
    const size_t slash = relative.rfind('/');
    return slash == std::string::npos ? relative : relative.substr(slash + 1);
}

std::string LogName(const std::string& relative) {
    return "/" + relative;
}

// A temporary name of its own for each run, so that a half-sent file never stands under a
// published name; short, so that any name that fits the server does too.
std::string TempName() {
    static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    std::string name = ".qvup-";
    for (int i = 0; i < 12; ++i)
        name += kLetters[QRandomGenerator::global()->bounded(int(sizeof kLetters - 1))];
    return name + ".tmp";
}

// The errors that concern the whole server, not one file: the run stops.
bool StopsRun(CURLcode code) {
    switch (code) {
    case CURLE_UNSUPPORTED_PROTOCOL:
    case CURLE_URL_MALFORMAT:
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_CONNECT:
    case CURLE_LOGIN_DENIED:
    case CURLE_USE_SSL_FAILED:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_AUTH_ERROR:
    case CURLE_OPERATION_TIMEDOUT:
    case CURLE_OUT_OF_MEMORY:
    case CURLE_FAILED_INIT:
        return true;
    default:
        return false;
    }
}

void InitCurlOnce() {
    static const bool initialized = [] { return curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK; }();
    if (!initialized)
        throw std::runtime_error("libcurl could not be initialised");
}

std::string HomeFile(const char* name) {
    return QDir::homePath().toStdString() + "/.ssh/" + name;
}

// The user's SSH key, as ssh would pick it.
std::string UserKeyFile() {
    for (const char* name : {"id_ed25519", "id_ecdsa", "id_rsa"})
        if (IsExistingFile(HomeFile(name)))
            return HomeFile(name);
    return {};
}

// A path in a quote command of SFTP, in double quotes.
std::string SftpQuoted(const std::string& path) {
    std::string quoted = "\"";
    for (const char c : path) {
        if (c == '"' || c == '\\')
            quoted += '\\';
        quoted += c;
    }
    return quoted + '"';
}

struct TSlist {
    curl_slist* List = nullptr;
    ~TSlist() { curl_slist_free_all(List); }
    void Add(const std::string& line) {
        curl_slist* grown = curl_slist_append(List, line.c_str());
        if (!grown)
            throw std::bad_alloc();
        List = grown;
    }
};

} // namespace

std::string TUploadTarget::Describe() const {
    static constexpr const char* kSchemes[] = {"ftp", "ftps", "ftp", "sftp"};
    std::string text =
        std::string(kSchemes[int(Scheme)]) + "://" + Username + "@" + Host + ":" + std::to_string(Port);
    if (!Directory.starts_with('/'))
        text += '/';
    text += Directory;
    if (Scheme == EUploadScheme::FtpTlsRequired)
        text += " (TLS required)";
    return text;
}

std::string ParseUploadTarget(const TFtpAccount& account, TUploadTarget& target) {
    std::string host = account.Host;
    target.Scheme = EUploadScheme::FtpTlsRequired;
    for (const auto& [prefix, scheme] :
         {std::pair{"sftp://", EUploadScheme::Sftp}, std::pair{"ftps://", EUploadScheme::Ftps},
          std::pair{"ftp://", EUploadScheme::Ftp}}) {
        if (host.size() >= std::strlen(prefix) &&
            QString::fromStdString(host.substr(0, std::strlen(prefix))).toLower().toStdString() == prefix) {
            target.Scheme = scheme;
            host.erase(0, std::strlen(prefix));
            break;
        }
    }
    while (host.ends_with('/'))
        host.pop_back();
    if (host.empty())
        return "The project has no FTP host.";
    for (const unsigned char c : host)
        if (!(std::isalnum(c) || c == '.' || c == '-' || c == '_' || c >= 0x80))
            return "The FTP host \"" + account.Host + "\" is not a host name.";
    if (account.Port <= 0 || account.Port > 65535)
        return "The FTP port " + std::to_string(account.Port) + " is not a port number.";
    target.Host = host;
    target.Port = account.Port;
    if (target.Port == 21 && target.Scheme == EUploadScheme::Sftp)
        target.Port = 22;
    if (target.Port == 21 && target.Scheme == EUploadScheme::Ftps)
        target.Port = 990;
    target.Directory = account.Directory.empty() ? "/" : account.Directory;
    for (const std::string& part : SplitPath(target.Directory))
        if (part == ".." || !IsSafeRelativePath(part))
            return "The FTP directory \"" + account.Directory + "\" is not a folder name.";
    target.Username = account.Username;
    return {};
}

/// One connection to the server (one easy handle, reused for every file).
class TUploader::TConnection {
public:
    struct TOutcome {
        bool Ok = true;
        bool StopsRun = false;
        bool Cancelled = false;
        std::string Error;
    };

    TConnection(const TUploadTarget& target, const std::string& password, const std::atomic<bool>& cancelled)
        : FTarget(target), FCancelled(cancelled), FCurl(curl_easy_init()), FMulti(curl_multi_init()) {
        if (!FCurl || !FMulti)
            throw std::runtime_error("libcurl could not make a connection handle");
        FRemoteFolder = SplitPath(target.Directory);
        FAbsolute = target.Directory.starts_with('/');
        Set(CURLOPT_NOSIGNAL, 1L);
        Set(CURLOPT_ERRORBUFFER, FErrorText);
        Set(CURLOPT_USERNAME, target.Username.c_str());
        Set(CURLOPT_CONNECTTIMEOUT, kConnectTimeoutSeconds);
        Set(CURLOPT_LOW_SPEED_LIMIT, 1L);
        Set(CURLOPT_LOW_SPEED_TIME, kStallSeconds);
        Set(CURLOPT_FTP_CREATE_MISSING_DIRS, long(CURLFTP_CREATE_DIR_RETRY));
        Set(CURLOPT_READFUNCTION, &TConnection::OnRead);
        Set(CURLOPT_READDATA, this);
        if (target.Scheme == EUploadScheme::Sftp) {
            // Host keys are checked against the user's known_hosts; a host not listed there is refused.
            Set(CURLOPT_SSH_KNOWNHOSTS, HomeFile("known_hosts").c_str());
            long methods = 0;
            if (const std::string key = UserKeyFile(); !key.empty()) {
                methods |= CURLSSH_AUTH_PUBLICKEY;
                Set(CURLOPT_SSH_PRIVATE_KEYFILE, key.c_str());
                if (IsExistingFile(key + ".pub"))
                    Set(CURLOPT_SSH_PUBLIC_KEYFILE, (key + ".pub").c_str());
            }
            if (!password.empty()) {
                methods |= CURLSSH_AUTH_PASSWORD | CURLSSH_AUTH_KEYBOARD;
                Set(CURLOPT_PASSWORD, password.c_str());
            }
            Set(CURLOPT_SSH_AUTH_TYPES, methods ? methods : long(CURLSSH_AUTH_PASSWORD));
        } else {
            Set(CURLOPT_PASSWORD, password.c_str());
            if (target.Scheme != EUploadScheme::Ftp)
                Set(CURLOPT_USE_SSL, long(CURLUSESSL_ALL));
            Set(CURLOPT_SSL_VERIFYPEER, 1L);
            Set(CURLOPT_SSL_VERIFYHOST, 2L);
            // The named file adds to the system's certificates (CAPATH stays the system's folder).
            if (const char* caFile = std::getenv(UploadCaFileVariable); caFile && *caFile)
                Set(CURLOPT_CAINFO, caFile);
        }
    }

    ~TConnection() {
        curl_multi_cleanup(FMulti); // the connection goes with the multi handle's cache
        curl_easy_cleanup(FCurl);
    }

    /// Sends bytes to relative in the server folder: a temporary name, then renamed.
    TOutcome Put(const std::string& relative, const std::string& bytes) {
        const std::string folder = FolderOf(relative);
        const std::string name = NameOf(relative);
        const std::string temp = TempName();
        TSlist after;
        if (FTarget.Scheme == EUploadScheme::Sftp) {
            // SFTP's rename does not replace a file, so the old one goes first ("*": may be missing).
            after.Add("*rm " + SftpQuoted(SftpPath(relative)));
            after.Add("rename " + SftpQuoted(SftpPath(Join(folder, temp))) + " " +
                      SftpQuoted(SftpPath(relative)));
        } else {
            after.Add("RNFR " + temp);
            after.Add("RNTO " + name);
        }
        FData = &bytes;
        FOffset = 0;
        ResetRequest();
        Set(CURLOPT_UPLOAD, 1L);
        Set(CURLOPT_INFILESIZE_LARGE, curl_off_t(bytes.size()));
        Set(CURLOPT_URL, Url(folder, temp).c_str());
        Set(CURLOPT_POSTQUOTE, after.List);
        TOutcome outcome = Perform();
        Set(CURLOPT_POSTQUOTE, static_cast<curl_slist*>(nullptr));
        FData = nullptr;
        if (!outcome.Ok && !outcome.StopsRun && !outcome.Cancelled)
            RemoveQuietly(folder, temp); // a refused rename leaves the temporary file
        return outcome;
    }

    /// Deletes relative in the server folder.
    TOutcome Remove(const std::string& relative) {
        TSlist commands;
        ResetRequest();
        Set(CURLOPT_NOBODY, 1L);
        if (FTarget.Scheme == EUploadScheme::Sftp) {
            commands.Add("rm " + SftpQuoted(SftpPath(relative)));
            Set(CURLOPT_URL, Url({}, {}).c_str());
            Set(CURLOPT_QUOTE, commands.List);
        } else {
            commands.Add("DELE " + NameOf(relative));
            Set(CURLOPT_URL, Url(FolderOf(relative), {}).c_str());
            Set(CURLOPT_POSTQUOTE, commands.List);
        }
        TOutcome outcome = Perform();
        Set(CURLOPT_QUOTE, static_cast<curl_slist*>(nullptr));
        Set(CURLOPT_POSTQUOTE, static_cast<curl_slist*>(nullptr));
        return outcome;
    }

private:
    template <typename T> void Set(CURLoption option, T value) {
        if (const CURLcode code = curl_easy_setopt(FCurl, option, value); code != CURLE_OK)
            throw std::runtime_error(std::string("libcurl refused an option: ") + curl_easy_strerror(code));
    }

    void ResetRequest() {
        Set(CURLOPT_UPLOAD, 0L);
        Set(CURLOPT_NOBODY, 0L);
        FErrorText[0] = '\0';
    }

    TOutcome Perform() {
        TOutcome outcome;
        const CURLcode code = Transfer();
        if (code == CURLE_OK)
            return outcome;
        outcome.Ok = false;
        outcome.Cancelled = code == CURLE_ABORTED_BY_CALLBACK;
        outcome.StopsRun = StopsRun(code);
        outcome.Error = FErrorText[0] ? FErrorText : curl_easy_strerror(code);
        while (!outcome.Error.empty() && (outcome.Error.back() == '\n' || outcome.Error.back() == '\r'))
            outcome.Error.pop_back();
        return outcome;
    }

    // One request through the multi handle, so that Cancel can end a wait for the server.
    CURLcode Transfer() {
        if (curl_multi_add_handle(FMulti, FCurl) != CURLM_OK)
            return CURLE_FAILED_INIT;
        CURLcode code = CURLE_OK;
        int running = 1;
        while (running) {
            if (FCancelled) {
                code = CURLE_ABORTED_BY_CALLBACK;
                break;
            }
            if (curl_multi_perform(FMulti, &running) != CURLM_OK) {
                code = CURLE_FAILED_INIT;
                break;
            }
            if (running)
                curl_multi_poll(FMulti, nullptr, 0, kPollMs, nullptr);
        }
        int queued = 0;
        while (const CURLMsg* message = curl_multi_info_read(FMulti, &queued))
            if (message->msg == CURLMSG_DONE && message->easy_handle == FCurl && code == CURLE_OK)
                code = message->data.result;
        curl_multi_remove_handle(FMulti, FCurl);
        return code;
    }

    void RemoveQuietly(const std::string& folder, const std::string& name) {
        TSlist commands;
        ResetRequest();
        Set(CURLOPT_NOBODY, 1L);
        if (FTarget.Scheme == EUploadScheme::Sftp) {
            commands.Add("*rm " + SftpQuoted(SftpPath(Join(folder, name))));
            Set(CURLOPT_URL, Url({}, {}).c_str());
            Set(CURLOPT_QUOTE, commands.List);
        } else {
            commands.Add("*DELE " + name);
            Set(CURLOPT_URL, Url(folder, {}).c_str());
            Set(CURLOPT_POSTQUOTE, commands.List);
        }
        Perform();
        Set(CURLOPT_QUOTE, static_cast<curl_slist*>(nullptr));
        Set(CURLOPT_POSTQUOTE, static_cast<curl_slist*>(nullptr));
    }

    static std::string Join(const std::string& folder, const std::string& name) {
        return folder.empty() ? name : folder + "/" + name;
    }

    std::string Escaped(const std::string& part) const {
        char* escaped = curl_easy_escape(FCurl, part.data(), int(part.size()));
        if (!escaped)
            throw std::bad_alloc();
        std::string text = escaped;
        curl_free(escaped);
        return text;
    }

    // The URL of name in folder (both relative to the server folder); a folder's own URL
    // (ending in '/') for an empty name.
    std::string Url(const std::string& folder, const std::string& name) const {
        const bool sftp = FTarget.Scheme == EUploadScheme::Sftp;
        std::string url = std::string(sftp                                    ? "sftp://"
                                      : FTarget.Scheme == EUploadScheme::Ftps ? "ftps://"
                                                                              : "ftp://") +
                          FTarget.Host + ":" + std::to_string(FTarget.Port) + "/";
        std::vector<std::string> parts;
        if (!FAbsolute)
            parts.push_back(sftp ? "~" : "");
        else if (!sftp)
            parts.push_back("%2F"); // an FTP path from the server's root, not the login folder
        for (const std::string& part : FRemoteFolder)
            parts.push_back(Escaped(part));
        for (const std::string& part : SplitPath(folder))
            parts.push_back(Escaped(part));
        std::string path;
        for (const std::string& part : parts)
            if (!part.empty())
                path += part + "/";
        return url + path + (name.empty() ? std::string() : Escaped(name));
    }

    // The server's path of relative, for SFTP's quote commands ("/~/" is the login folder).
    std::string SftpPath(const std::string& relative) const {
        std::string path = FAbsolute ? "" : "/~";
        for (const std::string& part : FRemoteFolder)
            path += "/" + part;
        return path + "/" + relative;
    }

    static size_t OnRead(char* buffer, size_t size, size_t count, void* self) {
        auto* connection = static_cast<TConnection*>(self);
        if (!connection->FData)
            return 0;
        const size_t left = connection->FData->size() - connection->FOffset;
        const size_t taken = std::min(left, size * count);
        std::memcpy(buffer, connection->FData->data() + connection->FOffset, taken);
        connection->FOffset += taken;
        return taken;
    }

    const TUploadTarget& FTarget;
    const std::atomic<bool>& FCancelled;
    CURL* FCurl;
    CURLM* FMulti;
    std::vector<std::string> FRemoteFolder;
    bool FAbsolute = true;
    char FErrorText[CURL_ERROR_SIZE] = {};
    const std::string* FData = nullptr;
    size_t FOffset = 0;
};

TUploader::TUploader(TUploadSettings settings, TUploadEvents events)
    : FSettings(std::move(settings)), FEvents(std::move(events)) {}

TUploader::~TUploader() = default;

void TUploader::WriteLog(const std::string& line) const {
    if (FEvents.Log)
        FEvents.Log(line);
}

namespace {

// The files to send, sorted; names no server command may carry are reported and left out.
std::vector<TLocalFile> ListLocalFiles(const std::string& root,
                                       const std::function<void(const std::string&)>& log, int& refused) {
    std::vector<TLocalFile> files;
    std::error_code error;
    const fs::path rootPath = FsPath(root);
    fs::recursive_directory_iterator it(rootPath, error), end;
    if (error)
        throw EFileError("Cannot read the Destination Root " + root + ": " + error.message());
    for (; it != end; it.increment(error)) {
        if (error)
            throw EFileError("Cannot read the Destination Root " + root + ": " + error.message());
        const std::string name = CorePath(it->path().filename());
        if (IsUploadStateName(name)) {
            if (it->is_directory(error))
                it.disable_recursion_pending();
            continue;
        }
        std::error_code statusError;
        if (!it->is_regular_file(statusError))
            continue;
        const std::string relative = CorePath(it->path().lexically_relative(rootPath));
        if (!IsSafeRelativePath(relative)) {
            log(LogName(relative) + " - Not uploaded (a name no server command can carry)");
            ++refused;
            continue;
        }
        TLocalFile file{relative, CorePath(it->path()), {}};
        file.Record.Size = it->file_size(statusError);
        file.Record.ModifiedNs = Nanoseconds(it->last_write_time(statusError));
        if (statusError)
            continue;
        files.push_back(std::move(file));
    }
    std::sort(files.begin(), files.end(),
              [](const TLocalFile& a, const TLocalFile& b) { return a.Relative < b.Relative; });
    return files;
}

} // namespace

TUploadResult TUploader::Run() {
    TUploadResult result;
    TUploadTarget target;
    if (std::string problem = ParseUploadTarget(FSettings.Account, target); !problem.empty()) {
        result.Refused = true;
        result.Refusal = problem;
        return result;
    }
    if (FSettings.DestRoot.empty() || !IsExistingFolder(FSettings.DestRoot)) {
        result.Refused = true;
        result.Refusal = "No Destination Root to upload: publish the project first.";
        return result;
    }
    InitCurlOnce();
    const std::string root = AddTrailingBackslash(FSettings.DestRoot);
    const std::string manifestPath = root + TUploadManifest::FileName;
    TUploadManifest manifest = TUploadManifest::Load(manifestPath, target.Describe());
    const int64_t startedNs = Nanoseconds(std::chrono::file_clock::now());

    WriteLog("Upload starts @ " + DateTimeText());
    WriteLog("To " + target.Describe());
    if (target.Scheme == EUploadScheme::Ftp)
        WriteLog(UnencryptedWarning);
    auto log = [this](const std::string& line) { WriteLog(line); };
    const std::vector<TLocalFile> files = ListLocalFiles(root, log, result.Failed);

    std::set<std::string> present;
    for (const TLocalFile& file : files)
        present.insert(file.Relative);
    std::vector<std::string> removed;
    if (FSettings.DeleteRemoved)
        for (const auto& [relative, record] : manifest.Files)
            if (!present.contains(relative))
                removed.push_back(relative);

    TConnection connection(target, FSettings.Password, FCancelled);
    const int total = int(files.size() + removed.size());
    int position = 0;
    auto finish = [&] {
        manifest.StartedNs = startedNs;
        try {
            manifest.Save(manifestPath);
        } catch (const EFileError& error) {
            WriteLog(std::string("The upload record was not written: ") + error.what());
        }
    };
    // Tries once more; true when the run goes on.
    auto attempt = [&](const std::string& relative, const std::function<TConnection::TOutcome()>& work,
                       const char* failedText) {
        TConnection::TOutcome outcome = work();
        if (!outcome.Ok && !outcome.Cancelled && !outcome.StopsRun) {
            WriteLog(LogName(relative) + " - " + failedText + " (" + outcome.Error + "), trying again");
            outcome = work();
        }
        if (outcome.Cancelled || FCancelled) {
            result.Cancelled = true;
            return false;
        }
        if (outcome.Ok)
            return true;
        ++result.Failed;
        WriteLog(LogName(relative) + " - " + failedText + " (" + outcome.Error + ")");
        if (outcome.StopsRun) {
            result.Stopped = true;
            WriteLog("Upload stopped: " + outcome.Error);
            return false;
        }
        return true;
    };

    bool goesOn = true;
    for (const TLocalFile& file : files) {
        if (FCancelled) {
            result.Cancelled = true;
            goesOn = false;
            break;
        }
        if (FEvents.Progress)
            FEvents.Progress(position, std::max(total - 1, 0));
        ++position;
        const auto known = manifest.Files.find(file.Relative);
        const bool sameStamp = known != manifest.Files.end() && known->second.Size == file.Record.Size &&
                               known->second.ModifiedNs == file.Record.ModifiedNs &&
                               StampIsConclusive(manifest, known->second);
        if (sameStamp) {
            ++result.Unchanged;
            WriteLog(LogName(file.Relative) + " - Unchanged");
            continue;
        }
        std::string bytes;
        try {
            bytes = ReadFileBytes(file.Path);
        } catch (const EFileError& error) {
            ++result.Failed;
            WriteLog(LogName(file.Relative) + " - Not uploaded (" + error.what() + ")");
            continue;
        }
        TUploadRecord record = file.Record;
        record.Size = bytes.size();
        record.Hash = UploadHash(bytes);
        if (known != manifest.Files.end() && known->second.Hash == record.Hash &&
            known->second.Size == record.Size) {
            known->second = record; // touched, not changed
            ++result.Unchanged;
            WriteLog(LogName(file.Relative) + " - Unchanged");
            continue;
        }
        bool sent = false;
        goesOn = attempt(
            file.Relative,
            [&] {
                TConnection::TOutcome outcome = connection.Put(file.Relative, bytes);
                sent = outcome.Ok;
                return outcome;
            },
            "Not uploaded");
        if (sent) {
            manifest.Files[file.Relative] = record;
            ++result.Sent;
            WriteLog(LogName(file.Relative) + " - Uploaded");
        } else {
            manifest.Files.erase(file.Relative); // the server's copy is no longer known
        }
        if (!goesOn)
            break;
    }
    for (size_t i = 0; goesOn && i < removed.size(); ++i) {
        const std::string& relative = removed[i];
        if (FCancelled) {
            result.Cancelled = true;
            break;
        }
        if (FEvents.Progress)
            FEvents.Progress(position++, std::max(total - 1, 0));
        bool deleted = false;
        goesOn = attempt(
            relative,
            [&] {
                TConnection::TOutcome outcome = connection.Remove(relative);
                deleted = outcome.Ok;
                return outcome;
            },
            "Not deleted on the server");
        if (deleted) {
            manifest.Files.erase(relative);
            ++result.Deleted;
            WriteLog(LogName(relative) + " - Deleted on the server");
        }
    }
    finish();
    if (result.Cancelled) {
        WriteLog(UploadCancelledLine);
        return result;
    }
    WriteLog("Upload ends @ " + DateTimeText());
    WriteLog(std::to_string(result.Sent) + " uploaded, " + std::to_string(result.Unchanged) + " unchanged, " +
             std::to_string(result.Failed) + " failed" +
             (FSettings.DeleteRemoved ? ", " + std::to_string(result.Deleted) + " deleted" : std::string()));
    return result;
}
