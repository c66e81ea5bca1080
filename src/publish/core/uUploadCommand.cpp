/*
 * Helpers for uploading from the command line and for "upload after publishing". They build the
 * upload settings from a project file and the environment. They recognise the log lines that
 * report a failure. They decide whether an upload may follow a publish run.
 */
#include "publish/core/uUploadCommand.h"

#include "project/core/uProjectSettings.h"

#include <cstdlib>

TUploadSettings CommandLineUploadSettings(const std::string& projectFile, const std::string& destRoot) {
    TUploadSettings settings;
    settings.DestRoot = destRoot;
    settings.ProjectFile = projectFile;
    settings.Account = ReadProjectSettings(projectFile).Ftp; // ini: quorvel-publish has no session
    const char* password = std::getenv(FtpPasswordVariable);
    // An environment variable that is set wins over the stored password, even when it is empty.
    // Only when it is unset is the project's stored password used.
    settings.Password = password ? password : settings.Account.StoredPassword;
    return settings;
}

bool IsUploadFailureLine(const std::string& line) {
    // A file line counts only when it ends with ')' and holds one of the three verdict phrases
    // that TUploader writes. A retry line such as "/a - Not uploaded (x), trying again" ends in
    // "again", so it does not count.
    const bool fileFailed =
        line.ends_with(')') && (line.find(" - Not uploaded (") != std::string::npos ||
                                line.find(" - Not deleted on the server (") != std::string::npos ||
                                line.find(" - Kept on the server (") != std::string::npos);
    return fileFailed || line.starts_with("Upload stopped: ") || line.starts_with("Upload skipped: ") ||
           line.starts_with("Warning: ");
}

std::string UploadAfterPublishSkip(const TPublishResult& result, bool dryRun) {
    auto count = [](int number, const char* one, const char* many) {
        // count(1, "file was", "files were") gives "1 file was", and count(3, ...) gives "3 files
        // were".
        return std::to_string(number) + " " + (number == 1 ? one : many);
    };
    // The checks run in this order, so only the first reason found is reported: dry run, then
    // refused, cancelled, failed files and broken links.
    if (dryRun)
        return "Upload skipped: a dry run writes nothing to upload.";
    if (result.Refused)
        return "Upload skipped: nothing was published.";
    if (result.Cancelled)
        return "Upload skipped: publishing was cancelled.";
    if (result.Failed > 0)
        return "Upload skipped: " + count(result.Failed, "file was", "files were") + " not published.";
    if (result.BrokenLinks > 0)
        return "Upload skipped: publishing found " +
               count(result.BrokenLinks, "broken link", "broken links") +
               ". Mend them and publish again, or upload the site as it stands with Upload (--upload-only).";
    return {};
}
