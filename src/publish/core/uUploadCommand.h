#pragma once

#include "publish/core/uPublisher.h"
#include "publish/core/uUploader.h"

#include <string>

/// The environment variable that gives quorvel-publish the FTP password.
inline constexpr char FtpPasswordVariable[] = "QUORVEL_FTP_PASSWORD";

/// The settings of an upload of destRoot from the FTP settings of projectFile. The password is
/// QUORVEL_FTP_PASSWORD when set, otherwise the one the project file keeps (scrambled), for a
/// program without the desktop's secret store. Throws EFileError.
TUploadSettings CommandLineUploadSettings(const std::string& projectFile, const std::string& destRoot);

/// True for the upload log lines that report a file not sent, deleted or kept, a stopped run or a
/// skipped upload: the lines shown even when progress is not.
[[nodiscard]] bool IsUploadFailureLine(const std::string& line);

/// The one rule of "upload after publishing" (the dialog's "then upload", quorvel-publish
/// --upload): an upload follows only a run that wrote the site (no dry run), completed, and found
/// no failed file and no broken link. Returns "" when the upload follows, else the log line that
/// says why it does not ("Upload skipped: ...").
[[nodiscard]] std::string UploadAfterPublishSkip(const TPublishResult& result, bool dryRun);
