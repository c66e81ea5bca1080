/*
 * Reads a project's FTP account through the declared project keys and forms the key its password
 * is stored under in the secret store.
 */
#include "project/core/uFtpAccount.h"

#include "project/core/uProjectFile.h"

TFtpAccount ReadFtpAccount(TBigIniFile& ini) {
    TFtpAccount account;
    account.Host = ReadKey(ini, ProjectKeys::FtpHost);
    account.Port = ReadKey(ini, ProjectKeys::FtpPort);
    account.Directory = ReadKey(ini, ProjectKeys::FtpDirectory);
    account.Username = ReadKey(ini, ProjectKeys::FtpUsername);
    account.StoredPassword = ReadKey(ini, ProjectKeys::FtpPassword);
    return account;
}

std::string FtpPasswordKey(const std::string& host, int port, const std::string& userName) {
    return "ftp://" + userName + "@" + host + ":" + std::to_string(port);
}
