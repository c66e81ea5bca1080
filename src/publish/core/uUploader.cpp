/*
 * Runs one upload of the Destination Root to the project's server. Run first checks the target,
 * the password and the root. It then loads this project's record for the target, connects and
 * lists the local files. It sends every file that is new or changed and, when asked, deletes
 * recorded files that are gone locally. Last, it saves the record if the server has answered. The
 * manifest is the state shared by these steps; FCancelled is checked between requests and is also
 * handed to the connection. Log lines take the form "/path - verdict", which IsUploadFailureLine
 * reads.
 */
#include "publish/core/uUploader.h"

#include "publish/core/uUploadManifest.h"
#include "storage/uDateTexts.h"
#include "storage/uFileIO.h"
#include "storage/uSysHelpers.h"

#include <QtGlobal>
#include <algorithm>
#include <filesystem>
#include <limits>
#include <memory>
#include <set>
#include <vector>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#endif

namespace {

namespace fs = std::filesystem;

struct TLocalFile {
    std::string Relative; // '/'-separated, from the Destination Root
    std::string Path;
    TUploadRecord Record; // Hash still empty
    // Stays zero off Unix, so the read makes no identity check there.
    TFileIdentity Identity;
};

int64_t Nanoseconds(fs::file_time_type time) {
    // Converts to nanoseconds since the system clock's epoch, the unit in which ModifiedNs and
    // StartedNs are kept.
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::file_clock::to_sys(time).time_since_epoch())
        .count();
}

std::string LogName(const std::string& relative) {
    // "a/b.html" is logged as "/a/b.html".
    return "/" + relative;
}

} // namespace

TUploader::TUploader(TUploadSettings settings, TUploadEvents events)
    : FSettings(std::move(settings)), FEvents(std::move(events)) {}

TUploader::~TUploader() = default;

void TUploader::WriteLog(const std::string& line) const {
    if (FEvents.Log)
        FEvents.Log(line);
}

namespace {

// The files to send, sorted: regular files only, never through a symbolic link; links and names
// no server command may carry are reported and left out.
std::vector<TLocalFile> ListLocalFiles(const std::string& root,
                                       const std::function<void(const std::string&)>& log, int& refused) {
    std::vector<TLocalFile> files;
    std::error_code error;
    const fs::path rootPath = FsPath(root);
    // Links to folders are not followed (the iterator's default), and are reported below.
    fs::recursive_directory_iterator it(rootPath, error), end;
    if (error)
        throw EFileError("Cannot read the Destination Root " + root + ": " + error.message());
    for (; it != end; it.increment(error)) {
        if (error)
            throw EFileError("Cannot read the Destination Root " + root + ": " + error.message());
        const std::string name = CorePath(it->path().filename());
        std::error_code statusError;
        const fs::file_status status = it->symlink_status(statusError);
        // The program's own state names are skipped, and a state folder is not entered.
        if (IsUploadStateName(name)) {
            if (fs::is_directory(status))
                it.disable_recursion_pending();
            continue;
        }
        // Entries whose status cannot be read are skipped without a word. Folders are walked into
        // but are not files to send.
        if (statusError || fs::is_directory(status))
            continue;
        const std::string relative = CorePath(it->path().lexically_relative(rootPath));
        if (fs::is_symlink(status)) {
            log(LogName(relative) + UploadLinkSuffix);
            ++refused;
            continue;
        }
        if (!fs::is_regular_file(status)) {
            log(LogName(relative) + " - Not uploaded (not a regular file)");
            ++refused;
            continue;
        }
        // Refused files are counted through refused, which Run passes as result.Failed.
        if (!IsSafeRelativePath(relative)) {
            log(LogName(relative) + " - Not uploaded (a name no server command can carry)");
            ++refused;
            continue;
        }
        TLocalFile file{relative, CorePath(it->path()), {}, {}};
#ifdef Q_OS_UNIX
        struct stat identity {};
        // Checks the entry again without following links. An entry that is no longer a regular
        // file is skipped.
        if (::lstat(it->path().c_str(), &identity) != 0 || !S_ISREG(identity.st_mode))
            continue;
        file.Identity = {uint64_t(identity.st_dev), uint64_t(identity.st_ino)};
#endif
        // Size and time share statusError, so a failure in either skips the file.
        file.Record.Size = it->file_size(statusError);
        file.Record.ModifiedNs = Nanoseconds(it->last_write_time(statusError));
        if (statusError)
            continue;
        files.push_back(std::move(file));
    }
    // Sorting by relative path makes the order of sending and logging stable.
    std::sort(files.begin(), files.end(),
              [](const TLocalFile& a, const TLocalFile& b) { return a.Relative < b.Relative; });
    return files;
}

} // namespace

TUploadResult TUploader::Run() {
    TUploadResult result;
    TUploadTarget target;
    // Each refusal returns before anything connects or any record is read.
    if (std::string problem = ParseUploadTarget(FSettings.Account, target); !problem.empty()) {
        result.Refused = true;
        result.Refusal = problem;
        return result;
    }
    if (std::string problem = UploadPasswordProblem(FSettings.Password); !problem.empty()) {
        result.Refused = true;
        result.Refusal = problem;
        return result;
    }
    if (FSettings.DestRoot.empty() || !IsExistingFolder(FSettings.DestRoot)) {
        result.Refused = true;
        result.Refusal = "No Destination Root to upload: publish the project first.";
        return result;
    }
    const TUploadKind kind = FindUploadKind(target.Kind).value(); // ParseUploadTarget found it
    const std::string root = AddTrailingBackslash(FSettings.DestRoot);
    const std::string recordFolder = UploadRecordFolder();
    // Without a project file, the root's own path keys the record.
    const std::string manifestPath = UploadRecordPath(
        recordFolder, FSettings.ProjectFile.empty() ? root : FSettings.ProjectFile, target.Describe());
    TUploadManifest manifest = TUploadManifest::Load(manifestPath, target.Describe());
    // Taken before the files are listed. A file changed later in the run then gets a time after
    // startedNs, and the next run cannot judge it by stamp.
    const int64_t startedNs = Nanoseconds(std::chrono::file_clock::now());

    WriteLog("Upload starts @ " + DateTimeText());
    WriteLog("To " + target.Describe());
    TUploadAccess access;
    access.Password = FSettings.Password;
    access.StallSeconds = FSettings.StallSeconds;
    access.Cancelled = &FCancelled;
    const std::unique_ptr<TUploadConnection> connected = kind.Connect(target, access);
    TUploadConnection& connection = *connected;
    if (const std::string warning = connection.Warning(); !warning.empty())
        WriteLog(warning);
    auto log = [this](const std::string& line) { WriteLog(line); };
    const std::vector<TLocalFile> files = ListLocalFiles(root, log, result.Failed);

    std::set<std::string> present;
    for (const TLocalFile& file : files)
        present.insert(file.Relative);
    std::vector<std::string> removed;
    if (FSettings.DeleteRemoved)
        for (const auto& [relative, record] : manifest.Files)
            if (!present.contains(relative))
                removed.push_back(relative);

    // Progress gets a position out of total - 1. For example, three items give 0, 1 and 2 out of
    // 2.
    const int total = int(files.size() + removed.size());
    int position = 0;
    // The record of this target changes only when the server has answered.
    auto finish = [&] {
        // StartedNs becomes this run's start, so the next run judges stamps against it. A failed
        // save is logged rather than thrown, so Run still returns its result.
        if (!connection.Answered())
            return;
        manifest.StartedNs = startedNs;
        try {
            std::error_code error;
            fs::create_directories(FsPath(recordFolder), error);
            if (error)
                throw EFileError(recordFolder + ": " + error.message());
            manifest.Save(manifestPath);
        } catch (const EFileError& error) {
            WriteLog(std::string("The upload record was not written: ") + error.what());
        }
    };
    auto stop = [&](const TUploadOutcome& outcome) {
        result.Stopped = true;
        result.StopReason = outcome.StopReason;
        WriteLog("Upload stopped: " + result.StopReason);
    };
    // Tries once more; true when the run goes on.
    auto attempt = [&](const std::string& relative, const std::function<TUploadOutcome()>& work,
                       const char* failedText) {
        TUploadOutcome outcome = work();
        // Only a plain failure is tried again, and only once. A cancelled outcome or one that
        // stops the run is not retried.
        if (!outcome.Ok && !outcome.Cancelled && !outcome.StopsRun) {
            WriteLog(LogName(relative) + " - " + failedText + " (" + outcome.Message + "), trying again");
            outcome = work();
        }
        // FCancelled is checked too, so a cancel during a request that succeeded still ends the
        // run.
        if (outcome.Cancelled || FCancelled) {
            result.Cancelled = true;
            return false;
        }
        if (outcome.Ok)
            return true;
        // A failure is counted whether or not it stops the run.
        ++result.Failed;
        if (outcome.StopsRun) {
            WriteLog(LogName(relative) + " - " + failedText);
            stop(outcome);
            return false;
        }
        WriteLog(LogName(relative) + " - " + failedText + " (" + outcome.Message + ")");
        return true;
    };
    // Removes the temporary files that earlier runs left in folder (once per folder); false when
    // the run ends.
    std::set<std::string> cleaned;
    auto clean = [&](const std::string& folder) {
        // A folder already cleaned returns true at once.
        if (!cleaned.insert(folder).second)
            return true;
        std::vector<std::string> names;
        const TUploadOutcome outcome = connection.List(folder, names);
        if (outcome.Cancelled || FCancelled) {
            result.Cancelled = true;
            return false;
        }
        if (outcome.StopsRun) {
            stop(outcome);
            return false;
        }
        for (const std::string& name : names)
            if (IsUploadTempName(name)) {
                connection.RemoveQuietly(folder, name);
                WriteLog(LogName(folder.empty() ? name : folder + "/" + name) +
                         " - Removed (left on the server by an earlier upload)");
            }
        return true;
    };

    // The top folder is cleaned before any file is sent. A stop or cancel there skips both the
    // sending and the deleting.
    bool goesOn = clean({});
    for (size_t i = 0; goesOn && i < files.size(); ++i) {
        const TLocalFile& file = files[i];
        if (FCancelled) {
            result.Cancelled = true;
            goesOn = false;
            break;
        }
        if (FEvents.Progress)
            FEvents.Progress(position, std::max(total - 1, 0));
        ++position;
        const auto known = manifest.Files.find(file.Relative);
        // Fast path: the size and time match a record made well before them, so the file is not
        // read.
        const bool sameStamp = known != manifest.Files.end() && known->second.Size == file.Record.Size &&
                               known->second.ModifiedNs == file.Record.ModifiedNs &&
                               StampIsConclusive(manifest, known->second);
        if (sameStamp) {
            ++result.Unchanged;
            WriteLog(LogName(file.Relative) + " - Unchanged");
            continue;
        }
        std::string bytes;
        try {
            // No size bound. The listing's identity is passed, so a file replaced since the
            // listing fails.
            bytes = ReadRegularFileBounded(file.Path, std::numeric_limits<uint64_t>::max(), &file.Identity);
        } catch (const EFileError& error) {
            ++result.Failed;
            WriteLog(LogName(file.Relative) + " - Not uploaded (" + error.what() + ")");
            continue;
        }
        TUploadRecord record = file.Record;
        // The size of the bytes actually read is used, which differs from the listing if the file
        // changed meanwhile.
        record.Size = bytes.size();
        record.Hash = UploadHash(bytes);
        if (known != manifest.Files.end() && known->second.Hash == record.Hash &&
            known->second.Size == record.Size) {
            // The record takes the new time, so the next run can use the fast path for this file.
            known->second = record; // touched, not changed
            ++result.Unchanged;
            WriteLog(LogName(file.Relative) + " - Unchanged");
            continue;
        }
        // A folder is cleaned only before the first file sent into it.
        if (!clean(UploadFolderOf(file.Relative))) {
            goesOn = false;
            break;
        }
        bool sent = false;
        goesOn = attempt(
            file.Relative,
            [&] {
                TUploadOutcome outcome = connection.Put(file.Relative, bytes);
                sent = outcome.Ok;
                return outcome;
            },
            "Not uploaded");
        // A file not sent keeps its record: the server still holds what was sent before, if anything.
        if (sent) {
            manifest.Files[file.Relative] = record;
            ++result.Sent;
            WriteLog(LogName(file.Relative) + " - Uploaded");
        }
    }
    // Deleting runs only when sending went on to the end, so it is skipped after a stop or a
    // cancel.
    for (size_t i = 0; goesOn && i < removed.size(); ++i) {
        const std::string& relative = removed[i];
        if (FCancelled) {
            result.Cancelled = true;
            break;
        }
        if (FEvents.Progress)
            FEvents.Progress(position++, std::max(total - 1, 0));
        // removed holds only keys of manifest.Files, and no key is erased before its own turn, so
        // at() finds it.
        const TUploadRecord& record = manifest.Files.at(relative);
        enum class EVerdict { Deleted, Gone, Changed, Failed } verdict = EVerdict::Failed;
        goesOn = attempt(
            relative,
            [&] {
                // Only the very file that was sent is deleted: its bytes are compared first.
                std::string bytes;
                // Bounded by the recorded size. A larger file on the server reports TooLarge and
                // counts as changed without being read in full.
                TUploadOutcome outcome = connection.Fetch(relative, record.Size, bytes);
                if (outcome.NotFound) {
                    verdict = EVerdict::Gone;
                    return TUploadOutcome{};
                }
                if (outcome.TooLarge || (outcome.Ok && UploadHash(bytes) != record.Hash)) {
                    verdict = EVerdict::Changed;
                    return TUploadOutcome{};
                }
                // Any other failed fetch goes back to attempt, which may retry it.
                if (!outcome.Ok)
                    return outcome;
                outcome = connection.Remove(relative);
                verdict = outcome.Ok ? EVerdict::Deleted : EVerdict::Failed;
                return outcome;
            },
            "Not deleted on the server");
        // verdict holds the outcome of the last try, since a retry overwrites it.
        switch (verdict) {
        case EVerdict::Deleted:
            manifest.Files.erase(relative);
            ++result.Deleted;
            WriteLog(LogName(relative) + " - Deleted on the server");
            break;
        case EVerdict::Gone:
            manifest.Files.erase(relative);
            WriteLog(LogName(relative) + " - Already gone from the server");
            break;
        case EVerdict::Changed:
            // No longer what this project sent: never deleted, and no longer recorded.
            manifest.Files.erase(relative);
            WriteLog(LogName(relative) + " - Kept on the server (changed there since it was uploaded)");
            break;
        // The record is kept, so a later run tries the delete again.
        case EVerdict::Failed:
            break;
        }
    }
    // Runs after a stop or a cancel too, so what this run sent or deleted is recorded.
    finish();
    // A cancelled run writes the cancel line and no summary.
    if (result.Cancelled) {
        WriteLog(UploadCancelledLine);
        return result;
    }
    WriteLog("Upload ends @ " + DateTimeText());
    // The deleted count is shown only when deleting was asked for.
    WriteLog(std::to_string(result.Sent) + " uploaded, " + std::to_string(result.Unchanged) + " unchanged, " +
             std::to_string(result.Failed) + " failed" +
             (FSettings.DeleteRemoved ? ", " + std::to_string(result.Deleted) + " deleted" : std::string()));
    return result;
}
