#include "publish/core/uUploadCommand.h"

#include "storage/uBigIni.h"

#include <cstdlib>

TUploadSettings CommandLineUploadSettings(const std::string& projectFile, const std::string& destRoot) {
    TBigIniFile ini(projectFile);
    TUploadSettings settings;
    settings.DestRoot = destRoot;
    settings.Account = ReadFtpAccount(ini);
    const char* password = std::getenv(FtpPasswordVariable);
    settings.Password = password ? password : settings.Account.StoredPassword;
    return settings;
}

bool IsUploadFailureLine(const std::string& line) {
    const bool fileFailed =
        line.ends_with(')') && (line.find(" - Not uploaded (") != std::string::npos ||
                                line.find(" - Not deleted on the server (") != std::string::npos);
    return fileFailed || line.starts_with("Upload stopped: ") || line.starts_with("Warning: ");
}
