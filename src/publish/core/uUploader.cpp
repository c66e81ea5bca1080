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
#include <limits>
#include <memory>
#include <set>
#include <vector>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#endif

namespace {

namespace fs = std::filesystem;

constexpr long kConnectTimeoutSeconds = 30;
// A clean-up after a failure (a temporary file removed, an old file put back) may wait this long,
// also after Cancel.
constexpr long kCleanUpSeconds = 10;
constexpr size_t kMaxListingBytes = 64u << 20; // a folder listing read from the server
constexpr char kTempPrefix[] = ".qvup-";
constexpr size_t kTempLetters = 12;
// How long the transfer loop sleeps without news. libcurl 7.88 sometimes misses the moment an
// FTP data connection is ready and would sit out its whole wait (a second), so the loop looks
// again soon; it is also how quickly Cancel takes effect.
constexpr int kPollMs = 2;

struct TLocalFile {
    std::string Relative; // '/'-separated, from the Destination Root
    std::string Path;
    TUploadRecord Record; // Hash still empty
    TFileIdentity Identity;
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

// A temporary name of its own for each file sent, so that a half-sent file never stands under a
// published name; short, so that any name that fits the server does too. suffix ".tmp" for a
// file on its way, ".old" for an old one moved aside.
std::string TempName(const char* suffix = ".tmp") {
    static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    std::string name = kTempPrefix;
    for (size_t i = 0; i < kTempLetters; ++i)
        name += kLetters[QRandomGenerator::global()->bounded(int(sizeof kLetters - 1))];
    return name + suffix;
}

bool HasCommandBreak(const std::string& text) {
    return text.find_first_of(std::string("\r\n\0", 3)) != std::string::npos;
}

// The answers that need a logged-in session: the server was reached and took the login.
bool ServerAnswered(CURLcode code) {
    return code == CURLE_OK || code == CURLE_REMOTE_ACCESS_DENIED || code == CURLE_REMOTE_FILE_NOT_FOUND ||
           code == CURLE_QUOTE_ERROR || code == CURLE_UPLOAD_FAILED;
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

// How the server's SSH host key compared with ~/.ssh/known_hosts.
enum class EHostKey { NotChecked, Known, Unknown, Changed };

// The host name as ~/.ssh/known_hosts lists it.
std::string KnownHostsName(const TUploadTarget& target) {
    return target.Port == 22 ? target.Host : "[" + target.Host + "]:" + std::to_string(target.Port);
}

// What stopped the run, in the user's words.
std::string StopText(CURLcode code, const std::string& detail, const TUploadTarget& target,
                     EHostKey hostKey) {
    const std::string server = target.Host + " (port " + std::to_string(target.Port) + ")";
    if (hostKey == EHostKey::Unknown)
        return "the SSH host key of " + server +
               " is not known: it is not listed in ~/.ssh/known_hosts. To trust the server, check its key's "
               "fingerprint with the server's provider, then add it, e.g. with: ssh-keyscan -p " +
               std::to_string(target.Port) + " " + target.Host + " >> ~/.ssh/known_hosts";
    if (hostKey == EHostKey::Changed)
        return "WARNING: the SSH host key of " + server +
               " has changed since it was listed in ~/.ssh/known_hosts. Someone may be impersonating the "
               "server (a man-in-the-middle attack), or the server got a new key. Nothing was sent. Only "
               "when "
               "the server's provider confirms the new key, remove the old one (ssh-keygen -R \"" +
               KnownHostsName(target) + "\") and add the new one.";
    switch (code) {
    case CURLE_LOGIN_DENIED:
    case CURLE_AUTH_ERROR:
        return "the server refused the user name or password" +
               std::string(target.Scheme == EUploadScheme::Sftp ? " (or the SSH key)" : "") + ".";
    case CURLE_COULDNT_RESOLVE_HOST:
        return "the server " + target.Host + " was not found (is the host name right?).";
    case CURLE_COULDNT_CONNECT:
        return server + " did not take the connection (are the host name and the port right?).";
    case CURLE_OPERATION_TIMEDOUT:
        return "the server did not answer in time.";
    case CURLE_USE_SSL_FAILED:
        return "the server does not offer TLS, which a bare host name requires; nothing was sent.";
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_ISSUER_ERROR:
        if (target.Scheme == EUploadScheme::Sftp)
            return "the server could not prove its identity (" + detail + ").";
        return "the server's TLS certificate could not be verified (" + detail +
               "). A certificate of the server's own making can be trusted by naming its file in " +
               UploadCaFileVariable + ".";
    default:
        return "the connection failed (" + detail + ").";
    }
}

// What went wrong with one file, in words, with the server's own answer.
std::string FileErrorText(CURLcode code, const std::string& detail) {
    switch (code) {
    case CURLE_QUOTE_ERROR: {
        static constexpr char kQuote[] = "QUOT string not accepted: "; // libcurl's, before the command
        return "the server refused to put the file in place: " +
               (detail.starts_with(kQuote) ? detail.substr(std::strlen(kQuote)) : detail);
    }
    case CURLE_UPLOAD_FAILED:
        return "the server refused the file: " + detail;
    case CURLE_REMOTE_ACCESS_DENIED:
        return "the server denied access: " + detail;
    case CURLE_REMOTE_DISK_FULL:
        return "the server's disk is full: " + detail;
    case CURLE_SEND_ERROR:
    case CURLE_RECV_ERROR:
    case CURLE_PARTIAL_FILE:
    case CURLE_GOT_NOTHING:
        return "the connection broke: " + detail;
    default:
        return detail;
    }
}

} // namespace

bool IsUploadTempName(const std::string& name) {
    const size_t prefix = std::strlen(kTempPrefix);
    if (name.size() != prefix + kTempLetters + 4 || !name.starts_with(kTempPrefix) || !name.ends_with(".tmp"))
        return false;
    for (size_t i = prefix; i < prefix + kTempLetters; ++i)
        if (!(std::islower(static_cast<unsigned char>(name[i])) ||
              std::isdigit(static_cast<unsigned char>(name[i]))))
            return false;
    return true;
}

std::string UploadPasswordProblem(const std::string& password) {
    if (HasCommandBreak(password))
        return "The FTP password holds a line break (or a NUL character), which would reach the server as a "
               "command of its own: nothing was sent. Enter the password again in the project's FTP "
               "settings.";
    return {};
}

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
    // Not shown: what follows a line break would have been a command of its own.
    if (HasCommandBreak(target.Directory))
        return "The FTP directory holds a line break, which no server command can carry.";
    for (const std::string& part : SplitPath(target.Directory))
        if (part == ".." || !IsSafeRelativePath(part))
            return "The FTP directory \"" + account.Directory + "\" is not a folder name.";
    if (HasCommandBreak(account.Username))
        return "The FTP user name holds a line break (or a NUL character), which would reach the server as a "
               "command of its own. Enter it again in the project's FTP settings.";
    target.Username = account.Username;
    return {};
}

/// One connection to the server (one easy handle, reused for every request).
class TUploader::TConnection {
public:
    struct TOutcome {
        bool Ok = true;
        bool StopsRun = false;
        bool Cancelled = false;
        bool NotFound = false; // the file or folder asked for is not on the server
        bool TooLarge = false; // a file fetched was larger than the bound
        CURLcode Code = CURLE_OK;
        std::string Error;   // libcurl's text, with the server's answer
        std::string Message; // the same in words, for a file's log line
    };

    TConnection(const TUploadTarget& target, const std::string& password, int stallSeconds,
                const std::atomic<bool>& cancelled)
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
        Set(CURLOPT_LOW_SPEED_TIME, long(std::max(stallSeconds, 1)));
        Set(CURLOPT_READFUNCTION, &TConnection::OnRead);
        Set(CURLOPT_READDATA, this);
        Set(CURLOPT_WRITEFUNCTION, &TConnection::OnWrite);
        Set(CURLOPT_WRITEDATA, this);
        if (target.Scheme == EUploadScheme::Sftp) {
            // Host keys are checked against the user's known_hosts; a host not listed there is refused.
            Set(CURLOPT_SSH_KNOWNHOSTS, HomeFile("known_hosts").c_str());
            Set(CURLOPT_SSH_KEYFUNCTION, &TConnection::OnHostKey);
            Set(CURLOPT_SSH_KEYDATA, this);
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

    /// True once the server has answered a request after the login.
    [[nodiscard]] bool Answered() const { return FAnswered; }

    /// What stopped the run, in the user's words.
    [[nodiscard]] std::string StopText(const TOutcome& outcome) const {
        return ::StopText(outcome.Code, outcome.Error, FTarget, FHostKey);
    }

    /// Sends bytes to relative in the server folder: a temporary name, then renamed over the
    /// old file. Whatever fails, the temporary file does not stay and the old file stays.
    TOutcome Put(const std::string& relative, const std::string& bytes) {
        const std::string folder = FolderOf(relative);
        const std::string name = NameOf(relative);
        const std::string temp = TempName();
        const std::string aside = TempName(".old");
        const bool sftp = FTarget.Scheme == EUploadScheme::Sftp;
        TSlist after;
        if (sftp) {
            // SFTP's rename (as libcurl sends it) does not replace a file: the old one is moved
            // aside ("*": it may be missing), then removed only once the new one stands in its place.
            after.Add("*rename " + SftpQuoted(SftpPath(relative)) + " " +
                      SftpQuoted(SftpPath(Join(folder, aside))));
            after.Add("rename " + SftpQuoted(SftpPath(Join(folder, temp))) + " " +
                      SftpQuoted(SftpPath(relative)));
            after.Add("*rm " + SftpQuoted(SftpPath(Join(folder, aside))));
        } else {
            after.Add("RNFR " + temp);
            after.Add("RNTO " + name);
        }
        FData = &bytes;
        FOffset = 0;
        ResetRequest(true);
        Set(CURLOPT_UPLOAD, 1L);
        Set(CURLOPT_INFILESIZE_LARGE, curl_off_t(bytes.size()));
        Set(CURLOPT_URL, Url(folder, temp).c_str());
        Set(CURLOPT_POSTQUOTE, after.List);
        TOutcome outcome = Perform(true);
        Set(CURLOPT_POSTQUOTE, static_cast<curl_slist*>(nullptr));
        FData = nullptr;
        // Unless the server was never reached, a failed transfer (cancelled and timed out ones
        // too) may have left the temporary file, and on SFTP the old file moved aside.
        if (!outcome.Ok && (FAnswered || !StopsRun(outcome.Code))) {
            TSlist commands;
            if (sftp) {
                commands.Add("*rename " + SftpQuoted(SftpPath(Join(folder, aside))) + " " +
                             SftpQuoted(SftpPath(relative)));
                commands.Add("*rm " + SftpQuoted(SftpPath(Join(folder, temp))));
            } else {
                commands.Add("*DELE " + temp);
            }
            CleanUp(folder, commands);
        }
        return outcome;
    }

    /// Deletes relative in the server folder.
    TOutcome Remove(const std::string& relative) {
        TSlist commands;
        ResetRequest(false);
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
        TOutcome outcome = Perform(true);
        Set(CURLOPT_QUOTE, static_cast<curl_slist*>(nullptr));
        Set(CURLOPT_POSTQUOTE, static_cast<curl_slist*>(nullptr));
        return outcome;
    }

    /// The content of relative on the server, when it has at most maxBytes (else TooLarge).
    TOutcome Fetch(const std::string& relative, uint64_t maxBytes, std::string& bytes) {
        bytes.clear();
        ResetRequest(false);
        Set(CURLOPT_URL, Url(FolderOf(relative), NameOf(relative)).c_str());
        Set(CURLOPT_MAXFILESIZE_LARGE, curl_off_t(maxBytes));
        FSink = &bytes;
        FSinkLimit = maxBytes;
        TOutcome outcome = Perform(true);
        FSink = nullptr;
        Set(CURLOPT_MAXFILESIZE_LARGE, curl_off_t(0));
        if (outcome.Code == CURLE_FILESIZE_EXCEEDED || (outcome.Code == CURLE_WRITE_ERROR && FSinkFull)) {
            outcome.Ok = false;
            outcome.TooLarge = true;
        }
        return outcome;
    }

    /// The names in folder (relative to the server folder), hidden ones included.
    TOutcome List(const std::string& folder, std::vector<std::string>& names) {
        names.clear();
        std::string listing;
        const bool sftp = FTarget.Scheme == EUploadScheme::Sftp;
        // MLSD lists hidden files on every server that has it; NLST where it is missing.
        TOutcome outcome;
        for (const bool machine : {true, false}) {
            if (machine && sftp)
                continue;
            listing.clear();
            ResetRequest(false);
            Set(CURLOPT_URL, Url(folder, {}).c_str());
            if (machine)
                Set(CURLOPT_CUSTOMREQUEST, "MLSD");
            else
                Set(CURLOPT_DIRLISTONLY, 1L);
            FSink = &listing;
            FSinkLimit = kMaxListingBytes;
            outcome = Perform(true);
            FSink = nullptr;
            Set(CURLOPT_CUSTOMREQUEST, static_cast<const char*>(nullptr));
            Set(CURLOPT_DIRLISTONLY, 0L);
            if (outcome.Ok || outcome.NotFound || outcome.StopsRun || outcome.Cancelled)
                break;
        }
        if (!outcome.Ok)
            return outcome;
        size_t start = 0;
        while (start < listing.size()) {
            size_t end = listing.find('\n', start);
            if (end == std::string::npos)
                end = listing.size();
            std::string line = listing.substr(start, end - start);
            start = end + 1;
            if (line.ends_with('\r'))
                line.pop_back();
            if (!sftp && line.find("; ") != std::string::npos && line.find('=') < line.find("; "))
                line = line.substr(line.find("; ") + 2); // MLSD: facts, then the name
            if (const size_t slash = line.rfind('/'); slash != std::string::npos)
                line = line.substr(slash + 1);
            if (!line.empty())
                names.push_back(line);
        }
        return outcome;
    }

    /// Removes name in folder, without a word when that fails.
    void RemoveQuietly(const std::string& folder, const std::string& name) {
        TSlist commands;
        if (FTarget.Scheme == EUploadScheme::Sftp)
            commands.Add("*rm " + SftpQuoted(SftpPath(Join(folder, name))));
        else
            commands.Add("*DELE " + name);
        CleanUp(folder, commands);
    }

private:
    template <typename T> void Set(CURLoption option, T value) {
        if (const CURLcode code = curl_easy_setopt(FCurl, option, value); code != CURLE_OK)
            throw std::runtime_error(std::string("libcurl refused an option: ") + curl_easy_strerror(code));
    }

    void ResetRequest(bool makesFolders) {
        Set(CURLOPT_UPLOAD, 0L);
        Set(CURLOPT_NOBODY, 0L);
        Set(CURLOPT_TIMEOUT, 0L);
        Set(CURLOPT_FTP_CREATE_MISSING_DIRS,
            long(makesFolders ? CURLFTP_CREATE_DIR_RETRY : CURLFTP_CREATE_DIR_NONE));
        FSinkFull = false;
        FErrorText[0] = '\0';
    }

    // Commands (each marked "*": a failure is ignored) after a failure: bounded in time, and run
    // also after Cancel.
    void CleanUp(const std::string& folder, const TSlist& commands) {
        ResetRequest(false);
        Set(CURLOPT_NOBODY, 1L);
        Set(CURLOPT_TIMEOUT, kCleanUpSeconds);
        if (FTarget.Scheme == EUploadScheme::Sftp) {
            Set(CURLOPT_URL, Url({}, {}).c_str());
            Set(CURLOPT_QUOTE, commands.List);
        } else {
            Set(CURLOPT_URL, Url(folder, {}).c_str());
            Set(CURLOPT_POSTQUOTE, commands.List);
        }
        Perform(false);
        Set(CURLOPT_TIMEOUT, 0L);
        Set(CURLOPT_QUOTE, static_cast<curl_slist*>(nullptr));
        Set(CURLOPT_POSTQUOTE, static_cast<curl_slist*>(nullptr));
    }

    TOutcome Perform(bool cancellable) {
        TOutcome outcome;
        const CURLcode code = Transfer(cancellable);
        if (ServerAnswered(code))
            FAnswered = true;
        outcome.Code = code;
        if (code == CURLE_OK)
            return outcome;
        outcome.Ok = false;
        outcome.Cancelled = code == CURLE_ABORTED_BY_CALLBACK;
        outcome.StopsRun = StopsRun(code) || FHostKey == EHostKey::Unknown || FHostKey == EHostKey::Changed;
        outcome.NotFound = code == CURLE_REMOTE_FILE_NOT_FOUND ||
                           (code == CURLE_REMOTE_ACCESS_DENIED && FTarget.Scheme != EUploadScheme::Sftp);
        outcome.Error = FErrorText[0] ? FErrorText : curl_easy_strerror(code);
        while (!outcome.Error.empty() && (outcome.Error.back() == '\n' || outcome.Error.back() == '\r'))
            outcome.Error.pop_back();
        outcome.Message = FileErrorText(code, outcome.Error);
        return outcome;
    }

    // One request through the multi handle, so that Cancel can end a wait for the server.
    CURLcode Transfer(bool cancellable) {
        if (curl_multi_add_handle(FMulti, FCurl) != CURLM_OK)
            return CURLE_FAILED_INIT;
        CURLcode code = CURLE_OK;
        int running = 1;
        while (running) {
            if (cancellable && FCancelled) {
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

    // Keeps what a listing or a fetch brings, up to its bound; anything else is dropped.
    static size_t OnWrite(char* data, size_t size, size_t count, void* self) {
        auto* connection = static_cast<TConnection*>(self);
        const size_t length = size * count;
        if (!connection->FSink)
            return length;
        if (connection->FSink->size() + length > connection->FSinkLimit) {
            connection->FSinkFull = true;
            return 0; // ends the transfer
        }
        connection->FSink->append(data, length);
        return length;
    }

    static int OnHostKey(CURL*, const curl_khkey*, const curl_khkey*, curl_khmatch match, void* self) {
        auto* connection = static_cast<TConnection*>(self);
        connection->FHostKey = match == CURLKHMATCH_OK         ? EHostKey::Known
                               : match == CURLKHMATCH_MISMATCH ? EHostKey::Changed
                                                               : EHostKey::Unknown;
        return match == CURLKHMATCH_OK ? CURLKHSTAT_FINE : CURLKHSTAT_REJECT;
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
    std::string* FSink = nullptr;
    uint64_t FSinkLimit = 0;
    bool FSinkFull = false;
    bool FAnswered = false;
    EHostKey FHostKey = EHostKey::NotChecked;
};

TUploader::TUploader(TUploadSettings settings, TUploadEvents events)
    : FSettings(std::move(settings)), FEvents(std::move(events)) {}

TUploader::~TUploader() = default;

void TUploader::WriteLog(const std::string& line) const {
    if (FEvents.Log)
        FEvents.Log(line);
}

namespace {

// The files to send, sorted: regular files only, never through a symbolic link; links and names
// no server command may carry are reported and left out.
std::vector<TLocalFile> ListLocalFiles(const std::string& root,
                                       const std::function<void(const std::string&)>& log, int& refused) {
    std::vector<TLocalFile> files;
    std::error_code error;
    const fs::path rootPath = FsPath(root);
    // Links to folders are not followed (the iterator's default), and are reported below.
    fs::recursive_directory_iterator it(rootPath, error), end;
    if (error)
        throw EFileError("Cannot read the Destination Root " + root + ": " + error.message());
    for (; it != end; it.increment(error)) {
        if (error)
            throw EFileError("Cannot read the Destination Root " + root + ": " + error.message());
        const std::string name = CorePath(it->path().filename());
        std::error_code statusError;
        const fs::file_status status = it->symlink_status(statusError);
        if (IsUploadStateName(name)) {
            if (fs::is_directory(status))
                it.disable_recursion_pending();
            continue;
        }
        if (statusError || fs::is_directory(status))
            continue;
        const std::string relative = CorePath(it->path().lexically_relative(rootPath));
        if (fs::is_symlink(status)) {
            log(LogName(relative) + UploadLinkSuffix);
            ++refused;
            continue;
        }
        if (!fs::is_regular_file(status)) {
            log(LogName(relative) + " - Not uploaded (not a regular file)");
            ++refused;
            continue;
        }
        if (!IsSafeRelativePath(relative)) {
            log(LogName(relative) + " - Not uploaded (a name no server command can carry)");
            ++refused;
            continue;
        }
        TLocalFile file{relative, CorePath(it->path()), {}, {}};
#ifdef Q_OS_UNIX
        struct stat identity {};
        if (::lstat(it->path().c_str(), &identity) != 0 || !S_ISREG(identity.st_mode))
            continue;
        file.Identity = {uint64_t(identity.st_dev), uint64_t(identity.st_ino)};
#endif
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
    if (std::string problem = UploadPasswordProblem(FSettings.Password); !problem.empty()) {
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
    const std::string recordFolder = UploadRecordFolder();
    const std::string manifestPath = UploadRecordPath(
        recordFolder, FSettings.ProjectFile.empty() ? root : FSettings.ProjectFile, target.Describe());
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

    TConnection connection(target, FSettings.Password, FSettings.StallSeconds, FCancelled);
    const int total = int(files.size() + removed.size());
    int position = 0;
    // The record of this target changes only when the server has answered.
    auto finish = [&] {
        if (!connection.Answered())
            return;
        manifest.StartedNs = startedNs;
        try {
            std::error_code error;
            fs::create_directories(FsPath(recordFolder), error);
            if (error)
                throw EFileError(recordFolder + ": " + error.message());
            manifest.Save(manifestPath);
        } catch (const EFileError& error) {
            WriteLog(std::string("The upload record was not written: ") + error.what());
        }
    };
    auto stop = [&](const TConnection::TOutcome& outcome) {
        result.Stopped = true;
        result.StopReason = connection.StopText(outcome);
        WriteLog("Upload stopped: " + result.StopReason);
    };
    // Tries once more; true when the run goes on.
    auto attempt = [&](const std::string& relative, const std::function<TConnection::TOutcome()>& work,
                       const char* failedText) {
        TConnection::TOutcome outcome = work();
        if (!outcome.Ok && !outcome.Cancelled && !outcome.StopsRun) {
            WriteLog(LogName(relative) + " - " + failedText + " (" + outcome.Message + "), trying again");
            outcome = work();
        }
        if (outcome.Cancelled || FCancelled) {
            result.Cancelled = true;
            return false;
        }
        if (outcome.Ok)
            return true;
        ++result.Failed;
        if (outcome.StopsRun) {
            WriteLog(LogName(relative) + " - " + failedText);
            stop(outcome);
            return false;
        }
        WriteLog(LogName(relative) + " - " + failedText + " (" + outcome.Message + ")");
        return true;
    };
    // Removes the temporary files that earlier runs left in folder (once per folder); false when
    // the run ends.
    std::set<std::string> cleaned;
    auto clean = [&](const std::string& folder) {
        if (!cleaned.insert(folder).second)
            return true;
        std::vector<std::string> names;
        const TConnection::TOutcome outcome = connection.List(folder, names);
        if (outcome.Cancelled || FCancelled) {
            result.Cancelled = true;
            return false;
        }
        if (outcome.StopsRun) {
            stop(outcome);
            return false;
        }
        for (const std::string& name : names)
            if (IsUploadTempName(name)) {
                connection.RemoveQuietly(folder, name);
                WriteLog(LogName(folder.empty() ? name : folder + "/" + name) +
                         " - Removed (left on the server by an earlier upload)");
            }
        return true;
    };

    bool goesOn = clean({});
    for (size_t i = 0; goesOn && i < files.size(); ++i) {
        const TLocalFile& file = files[i];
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
            bytes = ReadRegularFileBounded(file.Path, std::numeric_limits<uint64_t>::max(), &file.Identity);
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
        if (!clean(FolderOf(file.Relative))) {
            goesOn = false;
            break;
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
        // A file not sent keeps its record: the server still holds what was sent before, if anything.
        if (sent) {
            manifest.Files[file.Relative] = record;
            ++result.Sent;
            WriteLog(LogName(file.Relative) + " - Uploaded");
        }
    }
    for (size_t i = 0; goesOn && i < removed.size(); ++i) {
        const std::string& relative = removed[i];
        if (FCancelled) {
            result.Cancelled = true;
            break;
        }
        if (FEvents.Progress)
            FEvents.Progress(position++, std::max(total - 1, 0));
        const TUploadRecord& record = manifest.Files.at(relative);
        enum class EVerdict { Deleted, Gone, Changed, Failed } verdict = EVerdict::Failed;
        goesOn = attempt(
            relative,
            [&] {
                // Only the very file that was sent is deleted: its bytes are compared first.
                std::string bytes;
                TConnection::TOutcome outcome = connection.Fetch(relative, record.Size, bytes);
                if (outcome.NotFound) {
                    verdict = EVerdict::Gone;
                    return TConnection::TOutcome{};
                }
                if (outcome.TooLarge || (outcome.Ok && UploadHash(bytes) != record.Hash)) {
                    verdict = EVerdict::Changed;
                    return TConnection::TOutcome{};
                }
                if (!outcome.Ok)
                    return outcome;
                outcome = connection.Remove(relative);
                verdict = outcome.Ok ? EVerdict::Deleted : EVerdict::Failed;
                return outcome;
            },
            "Not deleted on the server");
        switch (verdict) {
        case EVerdict::Deleted:
            manifest.Files.erase(relative);
            ++result.Deleted;
            WriteLog(LogName(relative) + " - Deleted on the server");
            break;
        case EVerdict::Gone:
            manifest.Files.erase(relative);
            WriteLog(LogName(relative) + " - Already gone from the server");
            break;
        case EVerdict::Changed:
            // No longer what this project sent: never deleted, and no longer recorded.
            manifest.Files.erase(relative);
            WriteLog(LogName(relative) + " - Kept on the server (changed there since it was uploaded)");
            break;
        case EVerdict::Failed:
            break;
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
