#pragma once

#include "publish/core/uCurlTarget.h"

/// FTP through libcurl: plain ftp://, whose password and files travel unencrypted (said in a
/// warning at every run). A file is put in place with RNFR/RNTO, which replaces the old file;
/// folders are listed with MLSD (hidden files too), NLST where the server lacks it.
class TFtpConnection : public TCurlConnection {
public:
    TFtpConnection(const TUploadTarget& target, const TUploadAccess& access)
        : TFtpConnection(target, access, "ftp", false) {}

    [[nodiscard]] std::string Warning() const override;
    TUploadOutcome Remove(const std::string& relative) override;
    TUploadOutcome List(const std::string& folder, std::vector<std::string>& names) override;

protected:
    /// tls: the whole session in TLS, the server's certificate verified.
    TFtpConnection(const TUploadTarget& target, const TUploadAccess& access, const char* scheme, bool tls);

    void PlaceCommands(const std::string& relative, const std::string& temp, const std::string& aside,
                       TCurlCommands& commands) const override;
    void UndoCommands(const std::string& relative, const std::string& temp, const std::string& aside,
                      TCurlCommands& commands) const override;
    [[nodiscard]] std::string DeleteCommand(const std::string& folder, const std::string& name,
                                            bool quiet) const override;
    void AimCommands(const std::string& folder, const TCurlCommands* commands) override;
    [[nodiscard]] const char* UrlScheme() const override { return FScheme; }
    [[nodiscard]] std::string UrlRoot() const override;
    [[nodiscard]] bool MeansNotFound(CURLcode code) const override;
    [[nodiscard]] std::string StopText(CURLcode code, const std::string& detail) const override;

private:
    const char* FScheme;
    bool FTls;
};

/// ftps://: FTP in TLS from the first byte.
class TFtpsConnection : public TFtpConnection {
public:
    TFtpsConnection(const TUploadTarget& target, const TUploadAccess& access)
        : TFtpConnection(target, access, "ftps", true) {}
};

/// A bare host name: FTP that must switch to TLS (AUTH TLS) before logging in.
class TFtpTlsRequiredConnection : public TFtpConnection {
public:
    TFtpTlsRequiredConnection(const TUploadTarget& target, const TUploadAccess& access)
        : TFtpConnection(target, access, "ftp", true) {}
};
