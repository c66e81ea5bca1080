/*
 * Uploads to an SFTP server through libcurl by giving the generic curl connection the parts that
 * differ for sftp. The constructor sets up host-key checking and authentication. Quoted builds
 * remote paths for the rename and rm commands that place, undo and delete files. The host-key
 * callback stores how the server's key matched in FHostKey while connecting, and StopText and
 * IdentityRefused read that value afterwards to explain a refusal.
 */
#include "publish/core/uSftpTarget.h"

#include "storage/uFileIO.h"
#include "storage/uSysHelpers.h"

#include <QDir>

namespace {

// Builds a path inside the user's ~/.ssh folder from Qt's home path, e.g. "known_hosts" becomes
// "<home>/.ssh/known_hosts".
std::string HomeFile(const char* name) {
    return QDir::homePath().toStdString() + "/.ssh/" + name;
}

// The user's SSH key, as ssh would pick it.
std::string UserKeyFile() {
    // Tries ed25519, then ecdsa, then rsa, and returns the first that exists; with none of them it
    // returns an empty string, which the constructor reads as no key.
    for (const char* name : {"id_ed25519", "id_ecdsa", "id_rsa"})
        if (IsExistingFile(HomeFile(name)))
            return HomeFile(name);
    return {};
}

} // namespace

TSftpConnection::TSftpConnection(const TUploadTarget& target, const TUploadAccess& access)
    : TCurlConnection(target, access) {
    Set(CURLOPT_SSH_KNOWNHOSTS, HomeFile("known_hosts").c_str());
    // libcurl calls OnHostKey with the match against known_hosts; KEYDATA hands it this connection
    // so the callback can record the result on it.
    Set(CURLOPT_SSH_KEYFUNCTION, &TSftpConnection::OnHostKey);
    Set(CURLOPT_SSH_KEYDATA, this);
    // Builds the auth bitmask: a found key adds public-key auth, a password adds password and
    // keyboard-interactive, and both together allow all three.
    long methods = 0;
    if (const std::string key = UserKeyFile(); !key.empty()) {
        methods |= CURLSSH_AUTH_PUBLICKEY;
        Set(CURLOPT_SSH_PRIVATE_KEYFILE, key.c_str());
        // The public key is passed only when "<key>.pub" sits beside the private key.
        if (IsExistingFile(key + ".pub"))
            Set(CURLOPT_SSH_PUBLIC_KEYFILE, (key + ".pub").c_str());
    }
    if (!access.Password.empty()) {
        methods |= CURLSSH_AUTH_PASSWORD | CURLSSH_AUTH_KEYBOARD;
        Set(CURLOPT_PASSWORD, access.Password.c_str());
    }
    // With neither a key nor a password, password auth is still requested, so the mask handed to
    // libcurl is never zero.
    Set(CURLOPT_SSH_AUTH_TYPES, methods ? methods : long(CURLSSH_AUTH_PASSWORD));
}

std::string TSftpConnection::Quoted(const std::string& relative) const {
    // Without FAbsolute the path starts at "/~", the login folder; e.g. folder parts
    // {"site","www"} and "a.html" give /~/site/www/a.html.
    std::string path = FAbsolute ? "" : "/~";
    for (const std::string& part : FRemoteFolder)
        path += "/" + part;
    path += "/" + relative;
    std::string quoted = "\"";
    // Quotes and backslashes are escaped inside the double quotes, so a name like a"b becomes
    // "a\"b" and stays one argument.
    for (const char c : path) {
        if (c == '"' || c == '\\')
            quoted += '\\';
        quoted += c;
    }
    return quoted + '"';
}

void TSftpConnection::PlaceCommands(const std::string& relative, const std::string& temp,
                                    const std::string& aside, TCurlCommands& commands) const {
    const std::string folder = UploadFolderOf(relative);
    // The old file is moved aside ("*": it may be missing), then removed only once the new one
    // stands in its place.
    commands.Add("*rename " + Quoted(relative) + " " + Quoted(Join(folder, aside)));
    // Moves the uploaded temp file into place; without "*" its failure stops the batch, and
    // UndoCommands can then bring the aside copy back.
    commands.Add("rename " + Quoted(Join(folder, temp)) + " " + Quoted(relative));
    commands.Add("*rm " + Quoted(Join(folder, aside)));
}

void TSftpConnection::UndoCommands(const std::string& relative, const std::string& temp,
                                   const std::string& aside, TCurlCommands& commands) const {
    const std::string folder = UploadFolderOf(relative);
    // Both steps carry "*", so undo goes on even if the aside file was never made or the temp file
    // is already gone.
    commands.Add("*rename " + Quoted(Join(folder, aside)) + " " + Quoted(relative));
    commands.Add("*rm " + Quoted(Join(folder, temp)));
}

std::string TSftpConnection::DeleteCommand(const std::string& folder, const std::string& name,
                                           bool quiet) const {
    // quiet adds "*", so a missing file does not fail the batch.
    return (quiet ? "*rm " : "rm ") + Quoted(Join(folder, name));
}

// SFTP's commands carry whole paths: they run before a request for the server folder itself.
void TSftpConnection::AimCommands(const std::string&, const TCurlCommands* commands) {
    // Only when commands are given is the URL reset to the server root, from Url with empty folder
    // and name; a null list clears the quote commands for later requests.
    if (commands)
        Set(CURLOPT_URL, Url({}, {}).c_str());
    Set(CURLOPT_QUOTE, commands ? commands->List : static_cast<curl_slist*>(nullptr));
}

TUploadOutcome TSftpConnection::Remove(const std::string& relative) {
    TCurlCommands commands;
    // Not quiet, so deleting a file that is not there is reported as a failure.
    commands.Add(DeleteCommand(UploadFolderOf(relative), UploadNameOf(relative), false));
    return RunCommands({}, commands, false);
}

TUploadOutcome TSftpConnection::List(const std::string& folder, std::vector<std::string>& names) {
    // names is emptied first, so a failed listing leaves it empty.
    names.clear();
    std::string listing;
    const TUploadOutcome outcome = ReadListing(folder, nullptr, listing);
    if (outcome.Ok)
        names = ListedNames(listing, false);
    return outcome;
}

std::string TSftpConnection::StopText(CURLcode code, const std::string& detail) const {
    const std::string server = FTarget.Host + " (port " + std::to_string(FTarget.Port) + ")";
    // known_hosts lists a non-default port as "[host]:port", so the ssh-keygen -R hint uses that
    // form unless the port is 22.
    const std::string listed =
        FTarget.Port == 22 ? FTarget.Host : "[" + FTarget.Host + "]:" + std::to_string(FTarget.Port);
    // A recorded host-key refusal takes precedence over whatever curl code the transfer ended
    // with.
    if (FHostKey == EHostKey::Unknown)
        return "the SSH host key of " + server +
               " is not known: it is not listed in ~/.ssh/known_hosts. To trust the server, check its key's "
               "fingerprint with the server's provider, then add it, e.g. with: ssh-keyscan -p " +
               std::to_string(FTarget.Port) + " " + FTarget.Host + " >> ~/.ssh/known_hosts";
    if (FHostKey == EHostKey::Changed)
        return "WARNING: the SSH host key of " + server +
               " has changed since it was listed in ~/.ssh/known_hosts. Someone may be impersonating the "
               "server (a man-in-the-middle attack), or the server got a new key. Nothing was sent. Only "
               "when "
               "the server's provider confirms the new key, remove the old one (ssh-keygen -R \"" +
               listed + "\") and add the new one.";
    switch (code) {
    case CURLE_LOGIN_DENIED:
    case CURLE_AUTH_ERROR:
        return "the server refused the user name or password (or the SSH key).";
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_ISSUER_ERROR:
        return "the server could not prove its identity (" + detail + ").";
    default:
        // Other codes get the generic curl wording.
        return TCurlConnection::StopText(code, detail);
    }
}

int TSftpConnection::OnHostKey(CURL*, const curl_khkey*, const curl_khkey*, curl_khmatch match, void* self) {
    auto* connection = static_cast<TSftpConnection*>(self);
    // Any match other than OK or MISMATCH, such as a host missing from the file, counts as
    // Unknown.
    connection->FHostKey = match == CURLKHMATCH_OK         ? EHostKey::Known
                           : match == CURLKHMATCH_MISMATCH ? EHostKey::Changed
                                                           : EHostKey::Unknown;
    // Only an exact match lets the connection go on; unknown and changed keys are both rejected.
    return match == CURLKHMATCH_OK ? CURLKHSTAT_FINE : CURLKHSTAT_REJECT;
}
