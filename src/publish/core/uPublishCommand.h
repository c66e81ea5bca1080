#pragma once

#include <iosfwd>
#include <string>
#include <vector>

/// Exit statuses of quorvel-publish.
enum EPublishExit : int {
    PublishExitDone = 0,       // the run completed and no file failed
    PublishExitSomeFailed = 1, // a file not created or copied, the run stopped, or a broken link
    PublishExitRefused = 2,    // usage error, missing or unreadable project file, no Destination Root
    PublishExitStatisticsNotWritten = 3, // every file published, the statistics not written
};

/// quorvel-publish [--source DIR] [--dest DIR] [--config FILE] [--dry-run] [--quiet] [--check-links]
/// PROJECT
/// arguments exclude the program name. Log lines go to out, the reasons of failures, warnings
/// and (when progressBar is set) a progress bar to err; --version prints versionText, the
/// program's own version. Returns the exit status.
int RunPublishCommand(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err,
                      bool progressBar, const std::string& versionText = "0.0.0.0");
