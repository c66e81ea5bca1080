#pragma once

#include "publish/core/uUploadTarget.h"

#include <atomic>
#include <functional>
#include <string>

struct TUploadSettings {
    std::string DestRoot; // the folder whose files are sent
    // Names the upload record with the target; "": the Destination Root does.
    std::string ProjectFile;
    TFtpAccount Account;  // the server
    std::string Password; // never logged
    // Delete on the server what this project sent there and the folder no longer holds.
    bool DeleteRemoved = false;
    int StallSeconds = 60; // a transfer that moves no byte for this long fails
};

/// How a run reports; every member may be left empty. Called on the thread that runs Run.
struct TUploadEvents {
    std::function<void(const std::string& line)> Log;
    std::function<void(int position, int maximum)> Progress; // before each file
};

struct TUploadResult {
    bool Refused = false; // nothing was sent (no usable account, no Destination Root)
    std::string Refusal;
    bool Cancelled = false;
    bool Stopped = false;   // the server could not be reached or refused the login or its identity
    std::string StopReason; // why, in the user's words
    int Sent = 0;
    int Unchanged = 0;
    int Failed = 0; // not sent after a retry, or not deleted
    int Deleted = 0;
};

/// The log line that ends a cancelled upload.
inline constexpr char UploadCancelledLine[] = " - Upload cancelled.";
/// The end of the log line of a symbolic link in the Destination Root, which is never followed.
inline constexpr char UploadLinkSuffix[] = " - Not uploaded (a symbolic link; links are never followed)";

/// Sends the regular files of the Destination Root (never through a symbolic link) that differ
/// from what this project last sent to the target (see TUploadManifest) to the server folder,
/// through one connection of the target's kind (TUploadConnection, uUploadTarget.h): each to a
/// temporary name, renamed on the server over the old file, folders made as needed; a temporary
/// file is removed on every failure, and those that earlier runs left in the folders written to
/// are removed first. A failed file is tried once more, then reported, and the run
/// goes on; a server that cannot be reached, refuses the login or cannot prove its identity (TLS
/// certificate, SSH host key in ~/.ssh/known_hosts) stops the run. Nothing outside the server
/// folder is written; with DeleteRemoved a file is deleted only when this project's record holds
/// it and the server's copy is byte for byte the one recorded. The record changes only after the
/// server answered.
class TUploader {
public:
    TUploader(TUploadSettings settings, TUploadEvents events);
    ~TUploader();
    TUploader(const TUploader&) = delete;
    TUploader& operator=(const TUploader&) = delete;

    TUploadResult Run();
    /// Ends the run soon, the file in progress abandoned; safe from any thread.
    void Cancel() { FCancelled = true; }
    [[nodiscard]] bool Cancelled() const { return FCancelled; }

private:
    void WriteLog(const std::string& line) const;

    TUploadSettings FSettings;
    TUploadEvents FEvents;
    std::atomic<bool> FCancelled = false;
};
