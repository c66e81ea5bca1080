#pragma once

#include <cstdint>
#include <string>

class TBigIniFile;

/// The server account of a project's FTP settings, as stored in the project file.
struct TFtpAccount {
    std::string Host; // may begin with sftp://, ftps:// or ftp://
    int32_t Port = 21;
    std::string Directory = "/";
    std::string Username;
    std::string StoredPassword; // the scrambled key, unscrambled; normally "" (the secret store keeps it)
    bool operator==(const TFtpAccount&) const = default;
};

/// Reads the FTP section of an open project file.
TFtpAccount ReadFtpAccount(TBigIniFile& ini);

/// The secret-store key of an FTP account's password: ftp://USER@HOST:PORT.
std::string FtpPasswordKey(const std::string& host, int port, const std::string& userName);
