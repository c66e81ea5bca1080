#include "publish/core/uFtpTarget.h"

#include <cstdlib>

TFtpConnection::TFtpConnection(const TUploadTarget& target, const TUploadAccess& access, const char* scheme,
                               bool tls)
    : TCurlConnection(target, access), FScheme(scheme), FTls(tls) {
    Set(CURLOPT_PASSWORD, access.Password.c_str());
    if (tls)
        Set(CURLOPT_USE_SSL, long(CURLUSESSL_ALL));
    Set(CURLOPT_SSL_VERIFYPEER, 1L);
    Set(CURLOPT_SSL_VERIFYHOST, 2L);
    // The named file adds to the system's certificates (CAPATH stays the system's folder).
    if (const char* caFile = std::getenv(UploadCaFileVariable); caFile && *caFile)
        Set(CURLOPT_CAINFO, caFile);
}

std::string TFtpConnection::Warning() const {
    return FTls ? std::string() : std::string(UnencryptedWarning);
}

void TFtpConnection::PlaceCommands(const std::string& relative, const std::string& temp, const std::string&,
                                   TCurlCommands& commands) const {
    commands.Add("RNFR " + temp);
    commands.Add("RNTO " + UploadNameOf(relative));
}

void TFtpConnection::UndoCommands(const std::string&, const std::string& temp, const std::string&,
                                  TCurlCommands& commands) const {
    commands.Add("*DELE " + temp);
}

std::string TFtpConnection::DeleteCommand(const std::string&, const std::string& name, bool quiet) const {
    return (quiet ? "*DELE " : "DELE ") + name;
}

// The commands run in folder, after its listing is reached.
void TFtpConnection::AimCommands(const std::string& folder, const TCurlCommands* commands) {
    if (commands)
        Set(CURLOPT_URL, Url(folder, {}).c_str());
    Set(CURLOPT_POSTQUOTE, commands ? commands->List : static_cast<curl_slist*>(nullptr));
}

TUploadOutcome TFtpConnection::Remove(const std::string& relative) {
    TCurlCommands commands;
    commands.Add(DeleteCommand({}, UploadNameOf(relative), false));
    return RunCommands(UploadFolderOf(relative), commands, false);
}

TUploadOutcome TFtpConnection::List(const std::string& folder, std::vector<std::string>& names) {
    names.clear();
    std::string listing;
    // MLSD lists hidden files on every server that has it; NLST where it is missing.
    TUploadOutcome outcome = ReadListing(folder, "MLSD", listing);
    if (!(outcome.Ok || outcome.NotFound || outcome.StopsRun || outcome.Cancelled))
        outcome = ReadListing(folder, nullptr, listing);
    if (outcome.Ok)
        names = ListedNames(listing, true);
    return outcome;
}

// An FTP path from the server's root, not the login folder, when the folder is absolute.
std::string TFtpConnection::UrlRoot() const {
    return FAbsolute ? "%2F" : "";
}

// FTP servers answer a missing file as access denied (550).
bool TFtpConnection::MeansNotFound(CURLcode code) const {
    return code == CURLE_REMOTE_FILE_NOT_FOUND || code == CURLE_REMOTE_ACCESS_DENIED;
}

std::string TFtpConnection::StopText(CURLcode code, const std::string& detail) const {
    switch (code) {
    case CURLE_USE_SSL_FAILED:
        return "the server does not offer TLS, which a bare host name requires; nothing was sent.";
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_ISSUER_ERROR:
        return "the server's TLS certificate could not be verified (" + detail +
               "). A certificate of the server's own making can be trusted by naming its file in " +
               UploadCaFileVariable + ".";
    default:
        return TCurlConnection::StopText(code, detail);
    }
}
