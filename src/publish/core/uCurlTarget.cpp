/*
 * Uploads, fetches and lists files over libcurl for the four kinds registered here, all through
 * one easy handle per connection that is reused for every request. Every request goes through
 * Perform and then Transfer, which polls a multi handle and checks the cancel flag between polls.
 * Options stay set on the reused handle, so each request calls ResetRequest first and clears the
 * options it set afterwards. Put sends the bytes under a temporary name, and the kind's
 * post-transfer commands rename the file into place. Reads and writes reach the connection through
 * OnRead and OnWrite, using FData/FOffset and FSink/FSinkLimit, which are set only around a
 * request.
 */
#include "publish/core/uCurlTarget.h"

#include "publish/core/uFtpTarget.h"
#include "publish/core/uSftpTarget.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr long kConnectTimeoutSeconds = 30;
// A clean-up after a failure (a temporary file removed, an old file put back) may wait this long,
// also after Cancel.
constexpr long kCleanUpSeconds = 10;
// 64u << 20 is 67,108,864 bytes; a listing larger than this ends in a write error.
constexpr size_t kMaxListingBytes = 64u << 20; // a folder listing read from the server
// How long the transfer loop sleeps without news. libcurl 7.88 sometimes misses the moment an
// FTP data connection is ready and would sit out its whole wait (a second), so the loop looks
// again soon; it is also how quickly Cancel takes effect.
constexpr int kPollMs = 2;

void InitCurlOnce() {
    // The function-local static runs curl_global_init once, and a failed result is kept, so every
    // later connection throws as well.
    static const bool initialized = [] { return curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK; }();
    if (!initialized)
        throw std::runtime_error("libcurl could not be initialised");
}

// The answers that need a logged-in session: the server was reached and took the login.
bool ServerAnswered(CURLcode code) {
    // Any of these codes sets FAnswered for good, so a later failed Put still runs its undo
    // commands.
    return code == CURLE_OK || code == CURLE_REMOTE_ACCESS_DENIED || code == CURLE_REMOTE_FILE_NOT_FOUND ||
           code == CURLE_QUOTE_ERROR || code == CURLE_UPLOAD_FAILED;
}

// The errors that concern the whole server, not one file: the run stops.
bool StopsRun(CURLcode code) {
    // Perform marks these outcomes StopsRun, and Put skips its undo for them unless the server
    // answered earlier.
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

// What went wrong with one file, in words, with the server's own answer.
std::string FileErrorText(CURLcode code, const std::string& detail) {
    switch (code) {
    case CURLE_QUOTE_ERROR: {
        // For example, the detail "QUOT string not accepted: RNTO a.html" is shown as "...put the
        // file in place: RNTO a.html".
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

// The lambda captures nothing; it builds the connection type TKind from the target and access it
// is given.
template <typename TKind> TUploadKind CurlKind(int defaultPort, const char* shown, const char* note) {
    TUploadKind kind;
    kind.DefaultPort = defaultPort;
    kind.Shown = shown;
    kind.Note = note;
    kind.Connect = [](const TUploadTarget& target, const TUploadAccess& access) {
        return std::unique_ptr<TUploadConnection>(new TKind(target, access));
    };
    return kind;
}

} // namespace

void RegisterCurlUploadKinds(const std::function<void(const std::string&, TUploadKind)>& add) {
    // The bare-name kind and "ftp" share port 21 and the shown scheme; only the connection type
    // and the note differ.
    add("", CurlKind<TFtpTlsRequiredConnection>(21, "ftp", " (TLS required)"));
    add("ftps", CurlKind<TFtpsConnection>(990, "ftps", ""));
    add("ftp", CurlKind<TFtpConnection>(21, "ftp", ""));
    add("sftp", CurlKind<TSftpConnection>(22, "sftp", ""));
}

void TCurlCommands::Add(const std::string& line) {
    // On failure curl_slist_append returns null and leaves the old list unchanged, so List is
    // replaced only on success and the destructor still frees it.
    curl_slist* grown = curl_slist_append(List, line.c_str());
    if (!grown)
        throw std::bad_alloc();
    List = grown;
}

TCurlConnection::TCurlConnection(const TUploadTarget& target, const TUploadAccess& access)
    : FTarget(target), FCancelled(access.Cancelled), FCurl(nullptr), FMulti(nullptr) {
    InitCurlOnce();
    FCurl = curl_easy_init();
    FMulti = curl_multi_init();
    // Both cleanups run because either handle may be the one that was made.
    if (!FCurl || !FMulti) {
        curl_multi_cleanup(FMulti);
        curl_easy_cleanup(FCurl);
        throw std::runtime_error("libcurl could not make a connection handle");
    }
    FRemoteFolder = SplitUploadPath(target.Directory);
    FAbsolute = target.Directory.starts_with('/');
    // This stops libcurl from using signals for timeouts, which would disturb other threads.
    Set(CURLOPT_NOSIGNAL, 1L);
    // ResetRequest empties this buffer, so Perform sees only the current request's text.
    Set(CURLOPT_ERRORBUFFER, FErrorText);
    Set(CURLOPT_USERNAME, target.Username.c_str());
    Set(CURLOPT_CONNECTTIMEOUT, kConnectTimeoutSeconds);
    Set(CURLOPT_LOW_SPEED_LIMIT, 1L);
    // A transfer that moves less than one byte a second for StallSeconds fails with a timeout. A
    // StallSeconds of 0 or less becomes 1.
    Set(CURLOPT_LOW_SPEED_TIME, long(std::max(access.StallSeconds, 1)));
    Set(CURLOPT_READFUNCTION, &TCurlConnection::OnRead);
    Set(CURLOPT_READDATA, this);
    Set(CURLOPT_WRITEFUNCTION, &TCurlConnection::OnWrite);
    Set(CURLOPT_WRITEDATA, this);
}

TCurlConnection::~TCurlConnection() {
    curl_multi_cleanup(FMulti); // the connection goes with the multi handle's cache
    curl_easy_cleanup(FCurl);
}

TUploadOutcome TCurlConnection::Put(const std::string& relative, const std::string& bytes) {
    const std::string temp = UploadTempName();
    const std::string aside = UploadTempName(".old");
    TCurlCommands after;
    PlaceCommands(relative, temp, aside, after);
    // OnRead reads the caller's bytes through this pointer, so bytes must outlive Perform; the
    // pointer is cleared right after.
    FData = &bytes;
    FOffset = 0;
    // true lets the upload create missing folders on the way to the temporary file.
    ResetRequest(true);
    Set(CURLOPT_UPLOAD, 1L);
    Set(CURLOPT_INFILESIZE_LARGE, curl_off_t(bytes.size()));
    Set(CURLOPT_URL, Url(UploadFolderOf(relative), temp).c_str());
    Set(CURLOPT_POSTQUOTE, after.List);
    CURLcode code = CURLE_OK;
    TUploadOutcome outcome = Perform(true, &code);
    // The post-transfer list belongs to after, which frees it at the end of this method, so the
    // handle must stop pointing at it first.
    Set(CURLOPT_POSTQUOTE, static_cast<curl_slist*>(nullptr));
    FData = nullptr;
    // Unless the server was never reached, a failed transfer (cancelled and timed out ones
    // too) may have left the temporary file, and an old file moved aside.
    if (!outcome.Ok && (FAnswered || !::StopsRun(code))) {
        TCurlCommands undo;
        UndoCommands(relative, temp, aside, undo);
        // As a clean-up, the undo request is bounded by kCleanUpSeconds and ignores Cancel, and
        // its outcome is discarded.
        RunCommands(UploadFolderOf(relative), undo, true);
    }
    return outcome;
}

TUploadOutcome TCurlConnection::Fetch(const std::string& relative, uint64_t maxBytes, std::string& bytes) {
    bytes.clear();
    ResetRequest(false);
    Set(CURLOPT_URL, Url(UploadFolderOf(relative), UploadNameOf(relative)).c_str());
    // libcurl refuses files whose announced size exceeds the limit; OnWrite catches files that
    // announce no size.
    Set(CURLOPT_MAXFILESIZE_LARGE, curl_off_t(maxBytes));
    FSink = &bytes;
    FSinkLimit = maxBytes;
    CURLcode code = CURLE_OK;
    TUploadOutcome outcome = Perform(true, &code);
    FSink = nullptr;
    // A limit of 0 means no limit for the later requests on this handle.
    Set(CURLOPT_MAXFILESIZE_LARGE, curl_off_t(0));
    // Both routes, the announced size and the sink overflowing, report the same TooLarge outcome.
    if (code == CURLE_FILESIZE_EXCEEDED || (code == CURLE_WRITE_ERROR && FSinkFull)) {
        outcome.Ok = false;
        outcome.TooLarge = true;
    }
    return outcome;
}

void TCurlConnection::RemoveQuietly(const std::string& folder, const std::string& name) {
    TCurlCommands commands;
    commands.Add(DeleteCommand(folder, name, true));
    RunCommands(folder, commands, true);
}

// Resets the options that other requests set, because they persist on the shared handle. DIR_RETRY
// creates missing folders and tries the folder change again if creating one fails.
void TCurlConnection::ResetRequest(bool makesFolders) {
    Set(CURLOPT_UPLOAD, 0L);
    Set(CURLOPT_NOBODY, 0L);
    Set(CURLOPT_TIMEOUT, 0L);
    Set(CURLOPT_FTP_CREATE_MISSING_DIRS,
        long(makesFolders ? CURLFTP_CREATE_DIR_RETRY : CURLFTP_CREATE_DIR_NONE));
    FSinkFull = false;
    FErrorText[0] = '\0';
}

TUploadOutcome TCurlConnection::RunCommands(const std::string& folder, const TCurlCommands& commands,
                                            bool cleanUp) {
    ResetRequest(false);
    // With NOBODY set, nothing is transferred: the request reaches the folder and runs the
    // commands that AimCommands attached.
    Set(CURLOPT_NOBODY, 1L);
    if (cleanUp)
        Set(CURLOPT_TIMEOUT, kCleanUpSeconds);
    AimCommands(folder, &commands);
    // A clean-up ignores Cancel so that it can run after a cancelled transfer.
    TUploadOutcome outcome = Perform(!cleanUp);
    Set(CURLOPT_TIMEOUT, 0L);
    AimCommands(folder, nullptr);
    return outcome;
}

TUploadOutcome TCurlConnection::ReadListing(const std::string& folder, const char* request,
                                            std::string& listing) {
    listing.clear();
    ResetRequest(false);
    Set(CURLOPT_URL, Url(folder, {}).c_str());
    if (request)
        Set(CURLOPT_CUSTOMREQUEST, request);
    else
        Set(CURLOPT_DIRLISTONLY, 1L);
    FSink = &listing;
    FSinkLimit = kMaxListingBytes;
    TUploadOutcome outcome = Perform(true);
    FSink = nullptr;
    // Both options are cleared so that later requests on the shared handle use the default listing
    // again.
    Set(CURLOPT_CUSTOMREQUEST, static_cast<const char*>(nullptr));
    Set(CURLOPT_DIRLISTONLY, 0L);
    return outcome;
}

std::vector<std::string> TCurlConnection::ListedNames(const std::string& listing, bool facts) {
    std::vector<std::string> names;
    size_t start = 0;
    while (start < listing.size()) {
        size_t end = listing.find('\n', start);
        if (end == std::string::npos)
            end = listing.size();
        std::string line = listing.substr(start, end - start);
        start = end + 1;
        if (line.ends_with('\r'))
            line.pop_back();
        // Facts are cut only when an '=' comes before the first "; ". For example,
        // "type=file;size=5; a.html" gives "a.html": '=' is at 4, "; " at 16, and the name starts
        // at 18.
        if (facts && line.find("; ") != std::string::npos && line.find('=') < line.find("; "))
            line = line.substr(line.find("; ") + 2);
        // Some servers list "dir/name"; only the part after the last slash is kept. Empty lines
        // are dropped, and a last line without '\n' still counts.
        if (const size_t slash = line.rfind('/'); slash != std::string::npos)
            line = line.substr(slash + 1);
        if (!line.empty())
            names.push_back(line);
    }
    return names;
}

std::string TCurlConnection::StopText(CURLcode code, const std::string& detail) const {
    const std::string server = FTarget.Host + " (port " + std::to_string(FTarget.Port) + ")";
    switch (code) {
    case CURLE_LOGIN_DENIED:
    case CURLE_AUTH_ERROR:
        return "the server refused the user name or password.";
    case CURLE_COULDNT_RESOLVE_HOST:
        return "the server " + FTarget.Host + " was not found (is the host name right?).";
    case CURLE_COULDNT_CONNECT:
        return server + " did not take the connection (are the host name and the port right?).";
    case CURLE_OPERATION_TIMEDOUT:
        return "the server did not answer in time.";
    default:
        return "the connection failed (" + detail + ").";
    }
}

TUploadOutcome TCurlConnection::Perform(bool cancellable, CURLcode* answer) {
    TUploadOutcome outcome;
    const CURLcode code = Transfer(cancellable);
    if (answer)
        *answer = code;
    // FAnswered is never reset, so one answered request is enough for later Put calls to run their
    // undo commands.
    if (ServerAnswered(code))
        FAnswered = true;
    if (code == CURLE_OK)
        return outcome;
    outcome.Ok = false;
    outcome.Cancelled = code == CURLE_ABORTED_BY_CALLBACK;
    outcome.StopsRun = ::StopsRun(code) || IdentityRefused();
    outcome.NotFound = MeansNotFound(code);
    // libcurl's own message is preferred; when the buffer is empty, the generic text for the code
    // is used, without trailing line ends.
    std::string error = FErrorText[0] ? FErrorText : curl_easy_strerror(code);
    while (!error.empty() && (error.back() == '\n' || error.back() == '\r'))
        error.pop_back();
    outcome.Message = FileErrorText(code, error);
    if (outcome.StopsRun)
        outcome.StopReason = StopText(code, error);
    return outcome;
}

CURLcode TCurlConnection::Transfer(bool cancellable) {
    if (curl_multi_add_handle(FMulti, FCurl) != CURLM_OK)
        return CURLE_FAILED_INIT;
    CURLcode code = CURLE_OK;
    int running = 1;
    while (running) {
        // The flag is read before every perform step, so Cancel takes effect within about kPollMs.
        // A cancel or a multi failure keeps precedence over the handle's own result below.
        if (cancellable && FCancelled && *FCancelled) {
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
    // The handle is removed even after a cancel, which aborts the transfer, so that the next
    // request can add it again.
    curl_multi_remove_handle(FMulti, FCurl);
    return code;
}

std::string TCurlConnection::Escaped(const std::string& part) const {
    // curl_easy_escape percent-encodes everything but unreserved characters, so "a b" becomes
    // "a%20b". Its result must be freed with curl_free.
    char* escaped = curl_easy_escape(FCurl, part.data(), int(part.size()));
    if (!escaped)
        throw std::bad_alloc();
    std::string text = escaped;
    curl_free(escaped);
    return text;
}

std::string TCurlConnection::Url(const std::string& folder, const std::string& name) const {
    std::string url =
        std::string(UrlScheme()) + "://" + FTarget.Host + ":" + std::to_string(FTarget.Port) + "/";
    std::vector<std::string> parts{UrlRoot()};
    for (const std::string& part : FRemoteFolder)
        parts.push_back(Escaped(part));
    for (const std::string& part : SplitUploadPath(folder))
        parts.push_back(Escaped(part));
    std::string path;
    // Empty parts are skipped, and each kept part ends in '/'. With root "R" and folders "x" and
    // "y", the path is "R/x/y/", and the name follows unless it is empty.
    for (const std::string& part : parts)
        if (!part.empty())
            path += part + "/";
    return url + path + (name.empty() ? std::string() : Escaped(name));
}

size_t TCurlConnection::OnRead(char* buffer, size_t size, size_t count, void* self) {
    auto* connection = static_cast<TCurlConnection*>(self);
    if (!connection->FData)
        return 0;
    const size_t left = connection->FData->size() - connection->FOffset;
    // For example, 10 bytes read into 4-byte buffers give 4, 4, 2 and then 0; returning 0 ends the
    // upload. A null FData ends it at once.
    const size_t taken = std::min(left, size * count);
    std::memcpy(buffer, connection->FData->data() + connection->FOffset, taken);
    connection->FOffset += taken;
    return taken;
}

// Keeps what a listing or a fetch brings, up to its bound; anything else is dropped.
size_t TCurlConnection::OnWrite(char* data, size_t size, size_t count, void* self) {
    auto* connection = static_cast<TCurlConnection*>(self);
    const size_t length = size * count;
    if (!connection->FSink)
        return length;
    // For example, with a limit of 64 and 60 bytes held, a chunk of 8 would make 68; the flag is
    // set and the 0 returned becomes CURLE_WRITE_ERROR, which Fetch turns into TooLarge.
    if (connection->FSink->size() + length > connection->FSinkLimit) {
        connection->FSinkFull = true;
        return 0; // ends the transfer
    }
    connection->FSink->append(data, length);
    return length;
}
