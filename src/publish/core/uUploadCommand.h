#pragma once

#include "publish/core/uUploader.h"

#include <string>

/// The environment variable that gives quorvel-publish the FTP password.
inline constexpr char FtpPasswordVariable[] = "QUORVEL_FTP_PASSWORD";

/// The settings of an upload of destRoot from the FTP settings of projectFile. The password is
/// QUORVEL_FTP_PASSWORD when set, otherwise the one the project file keeps (scrambled), for a
/// program without the desktop's secret store. Throws EFileError.
TUploadSettings CommandLineUploadSettings(const std::string& projectFile, const std::string& destRoot);

/// True for the upload log lines that report a file not sent or deleted, or a stopped run.
[[nodiscard]] bool IsUploadFailureLine(const std::string& line);
