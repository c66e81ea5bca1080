#pragma once

#include "publish/core/uCurlTarget.h"

/// sftp:// through libcurl: the server's host key checked against ~/.ssh/known_hosts (a host not
/// listed there is refused), the user's SSH key tried before the password. SFTP's rename (as
/// libcurl sends it) does not replace a file, so the old file is moved aside, and brought back
/// when the new one cannot take its place.
class TSftpConnection : public TCurlConnection {
public:
    TSftpConnection(const TUploadTarget& target, const TUploadAccess& access);

    TUploadOutcome Remove(const std::string& relative) override;
    TUploadOutcome List(const std::string& folder, std::vector<std::string>& names) override;

protected:
    void PlaceCommands(const std::string& relative, const std::string& temp, const std::string& aside,
                       TCurlCommands& commands) const override;
    void UndoCommands(const std::string& relative, const std::string& temp, const std::string& aside,
                      TCurlCommands& commands) const override;
    [[nodiscard]] std::string DeleteCommand(const std::string& folder, const std::string& name,
                                            bool quiet) const override;
    void AimCommands(const std::string& folder, const TCurlCommands* commands) override;
    [[nodiscard]] const char* UrlScheme() const override { return "sftp"; }
    [[nodiscard]] std::string UrlRoot() const override { return FAbsolute ? "" : "~"; }
    [[nodiscard]] std::string StopText(CURLcode code, const std::string& detail) const override;
    [[nodiscard]] bool IdentityRefused() const override {
        return FHostKey == EHostKey::Unknown || FHostKey == EHostKey::Changed;
    }

private:
    // How the server's SSH host key compared with ~/.ssh/known_hosts.
    enum class EHostKey { NotChecked, Known, Unknown, Changed };

    /// The server's path of relative, quoted for a command ("/~/" is the login folder).
    [[nodiscard]] std::string Quoted(const std::string& relative) const;
    static int OnHostKey(CURL*, const curl_khkey*, const curl_khkey*, curl_khmatch match, void* self);

    EHostKey FHostKey = EHostKey::NotChecked;
};
