/*
 * Implements the command-line publisher. RunPublishCommand parses the arguments into a
 * TCommandLine, reads the project settings once, and takes one of three paths: a page check for
 * --validate or --check-spelling, an upload alone for --upload-only, or a publishing run through
 * TPublishAndUpload with an upload after it when --upload allows one. TLogPrinter stands between
 * the events of the publisher and uploader and the two streams: it filters lines under --quiet and
 * draws a progress bar on err, which it erases before any other line is written. Each outcome ends
 * as an EPublishExit value, and each refusal prints one reason on err.
 */
#include "publish/core/uPublishCommand.h"

#include "project/core/uProjectFile.h"
#include "project/core/uProjectSettings.h"
#include "project/core/uWorkspace.h"
#include "publish/core/uLinkChecker.h"
#include "publish/core/uPageChecks.h"
#include "publish/core/uPublishAndUpload.h"
#include "publish/core/uSpelling.h"
#include "publish/core/uUploadCommand.h"
#include "storage/uFileIO.h"
#include "storage/uSysHelpers.h"

#include <filesystem>
#include <optional>
#include <ostream>

namespace {

constexpr char kProgram[] = "quorvel-publish";

// Printed as it stands by --help; the exit statuses it lists are the EPublishExit values returned
// below.
constexpr char kUsage[] =
    "Usage: quorvel-publish [--source DIR] [--dest DIR] [--config FILE] [--dry-run] [--changed] [--quiet]\n"
    "                       [--check-links] [--upload | --upload-only] [--delete-remote] PROJECT\n"
    "       quorvel-publish [--source DIR] [--validate] [--check-spelling] PROJECT\n"
    "Publishes a Quorvel project: every file of its list is written from the Source Root to the\n"
    "same place under the Destination Root, with the tag placeholders of HTML and script files\n"
    "replaced. The publishing statistics are written into the project file.\n"
    "\n"
    "  --source DIR    the Source Root (default: the project's, or the project file's folder)\n"
    "  --dest DIR      the Destination Root (default: the project's)\n"
    "  --config FILE   the settings file with the global tags (default: the user's Quorvel.cfg)\n"
    "  --dry-run       report what each file would become; write nothing\n"
    "  --changed       make only the files whose source, tag values or output changed since\n"
    "                  the last run (recorded in .quorvel-manifest in the Destination Root)\n"
    "  --quiet         print only failures, broken links and the closing lines\n"
    "  --check-links   after publishing, report each local href or src of the published pages\n"
    "                  that names no file under the Destination Root (not in a dry run)\n"
    "  --upload        after a publish without failed files and broken links, upload the\n"
    "                  Destination Root to the project's FTP server (only files changed since\n"
    "                  the last upload); a skipped upload is said\n"
    "  --upload-only   upload the Destination Root as it is, without publishing\n"
    "  --delete-remote with an upload: delete on the server the files this project's uploads\n"
    "                  sent there that the Destination Root no longer holds, when their bytes\n"
    "                  on the server are still the ones sent\n"
    "  --validate      check every HTML page of the project with HTML Tidy instead of\n"
    "                  publishing: \"PAGE, line N, column M - Error: ...\" or \"- Warning: ...\",\n"
    "                  then the counts\n"
    "  --check-spelling  list the misspelt words of every HTML page instead of publishing, by\n"
    "                  page and line, in the language of the page's lang attribute, else the\n"
    "                  project's, else the user's (dictionaries of /usr/share/hunspell)\n"
    "  --help          show this help and exit\n"
    "  --version       show the version and exit\n"
    "\n"
    "Exit status: 0 published (or checked without an error or a misspelt word); 1 some file was not created "
    "or copied, the run stopped,\n"
    "--check-links found a broken link, or with --upload a file was not uploaded or the server\n"
    "refused the connection; 2 usage error, missing or unreadable project file, or no Destination\n"
    "Root; 3 every file was published but the statistics could not be written into the project\n"
    "file; with --validate or --check-spelling, 1 when a page has an error, a misspelt word\n"
    "or cannot be read.\n"
    "\n"
    "The server is the project's FTP host: sftp://HOST (SFTP, the host key must be in\n"
    "~/.ssh/known_hosts; the key ~/.ssh/id_ed25519, id_ecdsa or id_rsa and/or the password),\n"
    "ftps://HOST (implicit TLS), ftp://HOST (plain FTP: password and files unencrypted), or a bare\n"
    "HOST (FTP that must switch to TLS). TLS certificates are checked against the system's and\n"
    "those of the file named by QUORVEL_CA_FILE. The password is taken from QUORVEL_FTP_PASSWORD,\n"
    "or else from the project file when it keeps one (the editor keeps it in the desktop's\n"
    "secret store, which this program does not read). Only regular files are uploaded: a\n"
    "symbolic link in the Destination Root is never followed, and is reported.\n";

// The parsed command line. The optional roots and config stay empty when their option is absent,
// so the project's or the profile's values are used instead.
struct TCommandLine {
    std::optional<std::string> Source, Dest, Config;
    std::string Project;
    bool DryRun = false;
    bool Changed = false;
    bool Quiet = false;
    bool CheckLinks = false;
    bool Upload = false;
    bool UploadOnly = false;
    bool DeleteRemote = false;
    bool Validate = false;
    bool CheckSpelling = false;
    bool Help = false;
    bool Version = false;
};

// Parses the arguments; returns the reason of a usage error, or "".
std::string ParseArguments(const std::vector<std::string>& arguments, TCommandLine& line) {
    // Every positional word is collected, so a second project file is reported instead of silently
    // replacing the first.
    std::vector<std::string> projects;
    bool optionsEnded = false;
    for (size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        // An empty word, a lone '-', any word not starting with '-' and every word after '--'
        // count as project files; e.g. 'a.prj -- --x' gives two of them, and so a usage error.
        if (optionsEnded || argument.empty() || argument[0] != '-' || argument == "-") {
            projects.push_back(argument);
            continue;
        }
        if (argument == "--") {
            optionsEnded = true;
            continue;
        }
        // An option may carry its value after the first '='. For example, '--dest=/a=b' gives name
        // '--dest' and value '/a=b', while '--quiet=1' gives name '--quiet', which is refused
        // below because it takes no value.
        const size_t equals = argument.find('=');
        const std::string name = argument.substr(0, equals);
        std::optional<std::string>* target = name == "--source"   ? &line.Source
                                             : name == "--dest"   ? &line.Dest
                                             : name == "--config" ? &line.Config
                                                                  : nullptr;
        if (target) {
            // Without '=', a value option takes the next word, even one starting with '-': '--dest
            // --quiet' sets Dest to '--quiet'. When an option is given twice, the later value
            // wins.
            if (equals != std::string::npos)
                *target = argument.substr(equals + 1);
            else if (i + 1 < arguments.size())
                *target = arguments[++i];
            else
                return "option " + name + " needs a value";
            // An empty value is refused either way, so '--source=' and '--source ""' both fail.
            if ((*target)->empty())
                return "option " + name + " needs a value";
            continue;
        }
        if (equals != std::string::npos)
            return "option " + name + " takes no value";
        if (argument == "--dry-run")
            line.DryRun = true;
        else if (argument == "--changed")
            line.Changed = true;
        else if (argument == "--quiet")
            line.Quiet = true;
        else if (argument == "--check-links")
            line.CheckLinks = true;
        else if (argument == "--upload")
            line.Upload = true;
        else if (argument == "--upload-only")
            line.UploadOnly = true;
        else if (argument == "--delete-remote")
            line.DeleteRemote = true;
        else if (argument == "--validate")
            line.Validate = true;
        else if (argument == "--check-spelling")
            line.CheckSpelling = true;
        else if (argument == "--help" || argument == "-h")
            line.Help = true;
        else if (argument == "--version")
            line.Version = true;
        else
            return "unknown option " + argument;
    }
    // Help and version skip every check below, so '--help' needs no project file and conflicting
    // options beside it are not reported.
    if (line.Help || line.Version)
        return {};
    if (line.Upload && line.UploadOnly)
        return "--upload and --upload-only exclude each other";
    if (line.DeleteRemote && !line.Upload && !line.UploadOnly)
        return "--delete-remote needs --upload or --upload-only";
    if (line.DryRun && (line.Upload || line.UploadOnly))
        return "--dry-run does not upload";
    // --source, --config and --quiet stay allowed with the page checks; every option that shapes a
    // publishing run or an upload is refused.
    if ((line.Validate || line.CheckSpelling) &&
        (line.Dest || line.DryRun || line.Changed || line.CheckLinks || line.Upload || line.UploadOnly))
        return "--validate and --check-spelling check pages and publish nothing";
    if (projects.empty())
        return "no project file given";
    if (projects.size() > 1)
        return "more than one project file given";
    line.Project = projects.front();
    return {};
}

// Bytes kept: a name need not be UTF-8.
std::string AbsolutePath(const std::string& path) {
    // The path is resolved against the current directory and normalised; e.g. 'a/../b.prj' run
    // from /home/u gives '/home/u/b.prj'. When resolving fails, the path is returned as given.
    std::error_code error;
    const std::filesystem::path absolute = std::filesystem::absolute(FsPath(path), error);
    return error ? path : CorePath(absolute.lexically_normal());
}

std::string AbsoluteFolder(const std::string& path) {
    return AddTrailingBackslash(AbsolutePath(path));
}

// Two-line messages are joined by "\n\r" in the dialogs; a terminal wants one line break.
std::string TerminalText(const std::string& text) {
    std::string result;
    for (size_t i = 0; i < text.size(); ++i) {
        result += text[i];
        // Copies the '\n' and skips the '\r' after it, so 'a\n\rb' becomes 'a\nb'; a lone '\r' or
        // a '\r\n' pair is kept.
        if (text.compare(i, 2, "\n\r") == 0)
            ++i;
    }
    return result;
}

// Writes log lines to out; --quiet keeps the failures and the three closing lines.
class TLogPrinter {
public:
    // The bar is switched off under --quiet, whatever the caller asked for.
    TLogPrinter(std::ostream& out, std::ostream& err, bool quiet, bool progressBar)
        : FOut(out), FErr(err), FQuiet(quiet), FProgressBar(progressBar && !quiet) {}

    void Line(const std::string& line) {
        if (FQuiet) {
            QuietLine(line);
            return;
        }
        // The bar shares the terminal with out, so it is erased before each printed line;
        // otherwise the line would start after the bar's text.
        ClearProgress();
        Print(line);
    }

    // A line shown with or without --quiet (failures).
    void Always(const std::string& line) {
        ClearProgress();
        Print(line);
    }

    void Warning(const std::string& line) {
        // Warnings are dropped under --quiet; otherwise they go to err with the program prefix.
        if (FQuiet)
            return;
        ClearProgress();
        FErr << kProgram << ": warning: " << line << '\n' << std::flush;
    }

    void Progress(int position, int maximum) {
        if (!FProgressBar || maximum <= 0)
            return;
        constexpr int kWidth = 40; // characters of the bar
        // For example, position 10 of maximum 20 fills 20 of the 40 characters and shows '11/21';
        // a maximum of 0 or less draws nothing.
        const int filled = position * kWidth / maximum;
        // The bar is redrawn only when the filled count changes or when a printed line has erased
        // it, which keeps the output to about one write per step of the bar.
        if (FShown && filled == FFilled)
            return;
        FFilled = filled;
        FShown = true;
        FErr << '\r' << '[' << std::string(size_t(filled), '#') << std::string(size_t(kWidth - filled), ' ')
             << "] " << position + 1 << '/' << maximum + 1 << std::flush;
    }

    void ClearProgress() {
        // A carriage return followed by the ANSI erase-to-end-of-line sequence, sent only while a
        // bar is on screen.
        if (FShown)
            FErr << "\r\x1b[K" << std::flush;
        FShown = false;
    }

private:
    void Print(const std::string& line) { FOut << line << '\n' << std::flush; }

    // Failures and the closing lines; a rule line is held back, since it is a closing line
    // only when "Publishing ends @" follows it.
    void QuietLine(const std::string& line) {
        // A rule followed by 'Publishing ends @ ...' prints both lines; a rule followed by any
        // other line is dropped, since each line resets FPendingRule.
        const std::string rule(PublishRuleWidth, '-');
        const bool ends = line.starts_with("Publishing ends @ ");
        if (ends && FPendingRule)
            Print(rule);
        FPendingRule = line == rule;
        // Besides the closing lines, the cancellation line passes, along with the failure and
        // link-check lines that IsFailureLogLine and IsLinkCheckLogLine recognise.
        if (ends || line.ends_with(" - Files Processed") || line.ends_with(" - Files Unchanged") ||
            line.ends_with(" - Broken Links") || line == PublishCancelledLine || IsFailureLogLine(line) ||
            IsLinkCheckLogLine(line))
            Print(line);
    }

    std::ostream& FOut;
    std::ostream& FErr;
    bool FQuiet;
    bool FProgressBar;
    bool FShown = false;
    int FFilled = -1;
    bool FPendingRule = false;
};

// Reports a reason on err and gives status 2, the same as a usage error.
int Refuse(std::ostream& err, const std::string& reason) {
    err << kProgram << ": " << reason << '\n';
    return PublishExitRefused;
}

// Uploads the Destination Root as job's upload; the exit status of the upload alone.
int Upload(TPublishAndUpload& job, const TCommandLine& line, const TPublishSettings& publishing,
           TLogPrinter& printer, std::ostream& err) {
    TUploadSettings settings;
    try {
        // Reads the upload settings from the project file for the Destination Root chosen here; an
        // unreadable project file is a refusal with status 2.
        settings = CommandLineUploadSettings(publishing.ProjectFile, publishing.DestRoot);
    } catch (const EFileError& error) {
        return Refuse(err, std::string("cannot read the project file: ") + error.what());
    }
    settings.DeleteRemoved = line.DeleteRemote;
    TUploadEvents events;
    // --quiet hides progress, never failures.
    events.Log = [&printer, &line](const std::string& text) {
        if (!line.Quiet)
            printer.Line(text);
        else if (IsUploadFailureLine(text) || text.find(" uploaded, ") != std::string::npos)
            printer.Always(text);
    };
    events.Progress = [&printer](int position, int maximum) { printer.Progress(position, maximum); };
    TUploadResult result;
    try {
        result = job.Upload(std::move(settings), events);
    } catch (const std::exception& error) {
        printer.ClearProgress();
        err << kProgram << ": " << error.what() << "\n" << kProgram << ": upload stopped\n";
        return PublishExitSomeFailed;
    }
    printer.ClearProgress();
    if (result.Refused)
        return Refuse(err, result.Refusal);
    // Failed files and a stop are both reported when both happened; either one gives status 1.
    if (result.Stopped || result.Failed > 0) {
        if (result.Failed > 0)
            err << kProgram << ": " << result.Failed << " file(s) not uploaded\n";
        if (result.Stopped)
            err << kProgram << ": upload stopped: " << result.StopReason << '\n';
        return PublishExitSomeFailed;
    }
    return PublishExitDone;
}

// --validate and --check-spelling: the findings on out, the exit status by what was found.
int CheckPages(const TCommandLine& line, const TPublishSettings& publishing, std::ostream& out) {
    TPageCheckSettings settings;
    settings.ProjectFile = publishing.ProjectFile;
    settings.SourceRoot = publishing.SourceRoot;
    settings.Validate = line.Validate;
    settings.Spelling = line.CheckSpelling;
    // Spelling uses the dictionaries under /usr/share/hunspell/ together with Dictionary.txt in
    // the user's profile folder.
    TSpeller speller("/usr/share/hunspell/", DeriveProfile().ProfileDir + "Dictionary.txt");
    settings.Speller = &speller;
    // Reading the project file again may throw EFileError, which the caller turns into a refusal.
    TProjectSettings project =
        ReadProjectSettings(settings.ProjectFile); // ini: quorvel-publish has no session
    settings.Files = std::move(project.Files);
    // The fallback languages, in order, are the project's language when it is set, then each of
    // the user's.
    if (!project.Language.empty())
        settings.FallbackLanguages.push_back(project.Language);
    for (std::string& language : UserLanguages())
        settings.FallbackLanguages.push_back(std::move(language));
    const TPageCheckCounts counts =
        CheckProjectPages(settings, [&out](const std::string& text) { out << text << '\n'
                                                                          << std::flush; });
    // Status 1 when any page had an error, had a misspelt word or could not be read; otherwise 0.
    return counts.Errors > 0 || counts.Misspelt > 0 || counts.Unreadable > 0 ? PublishExitSomeFailed
                                                                             : PublishExitDone;
}

} // namespace

// Returns before touching any file for a usage error (status 2) and for --help or --version
// (status 0).
int RunPublishCommand(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err,
                      bool progressBar, const std::string& versionText) {
    TCommandLine line;
    if (const std::string problem = ParseArguments(arguments, line); !problem.empty()) {
        err << kProgram << ": " << problem << "\nTry '" << kProgram << " --help' for more information.\n";
        return PublishExitRefused;
    }
    if (line.Help) {
        out << kUsage;
        return PublishExitDone;
    }
    if (line.Version) {
        out << kProgram << ' ' << versionText << '\n';
        return PublishExitDone;
    }

    TPublishSettings settings;
    // The path is made absolute first, so the existence check, the error text and every later use
    // share one full path.
    settings.ProjectFile = AbsolutePath(line.Project);
    if (!IsExistingFile(settings.ProjectFile))
        return Refuse(err, settings.ProjectFile + ": project file not found");
    try {
        // The settings as the file stands: quorvel-publish has no session.
        auto project = std::make_shared<const TProjectSettings>(
            ReadProjectSettings(settings.ProjectFile)); // ini: read once, without a session
        // --source and --dest replace the project's roots, and both go through AbsoluteFolder, so
        // a relative folder is resolved the same way as the project file.
        settings.SourceRoot = line.Source ? AbsoluteFolder(*line.Source) : project->SourceRoot();
        settings.DestRoot = line.Dest ? AbsoluteFolder(*line.Dest) : project->DestRoot();
        settings.Project = std::move(project);
    } catch (const EFileError& error) {
        return Refuse(err, std::string("cannot read the project file: ") + error.what());
    }
    // The page checks need only the project file and the Source Root, so they run before the
    // config file or the Destination Root is looked at.
    if (line.Validate || line.CheckSpelling) {
        try {
            return CheckPages(line, settings, out);
        } catch (const EFileError& error) {
            return Refuse(err, std::string("cannot read the project file: ") + error.what());
        }
    }
    settings.ConfigFile = line.Config ? AbsolutePath(*line.Config) : DeriveProfile().ConfigFile;
    settings.DryRun = line.DryRun;
    settings.OnlyChanged = line.Changed;
    settings.CheckPlaceholders = true;
    settings.CheckLinks = line.CheckLinks;

    TLogPrinter printer(out, err, line.Quiet, progressBar);
    // An upload alone needs only a Destination Root. The default-constructed job has no publisher,
    // so its UploadFollows is true and Upload is not refused for want of a publish.
    if (line.UploadOnly) {
        if (settings.DestRoot.empty())
            return Refuse(err, "the project has no Destination Root\n(give it with --dest DIR)");
        TPublishAndUpload uploadOnly;
        return Upload(uploadOnly, line, settings, printer, err);
    }
    TPublishEvents events;
    // The events hold references to printer, which lives until this function returns, past every
    // use of job.
    events.Log = [&printer](const std::string& text) { printer.Line(text); };
    events.Warning = [&printer](const std::string& text) { printer.Warning(text); };
    events.Progress = [&printer](int position, int maximum) { printer.Progress(position, maximum); };

    TPublishAndUpload job(settings, events, line.Upload);
    TPublishResult result;
    try {
        // Prepare is never called here, so Publish performs the whole TPublisher::Run.
        result = job.Publish();
    } catch (const std::exception& error) { // an unreadable page, or no memory left
        printer.ClearProgress();
        err << kProgram << ": " << error.what() << "\n" << kProgram << ": publishing stopped\n";
        return PublishExitSomeFailed;
    }
    printer.ClearProgress();
    // A refusal from the publisher exits with status 2, printing its text with one line break per
    // two-line join and a hint to pass --dest.
    if (result.Refused)
        return Refuse(err, TerminalText(result.Refusal) + "\n(give it with --dest DIR)");
    // Without --upload, the skip reason is empty and UploadFollows is false, so nothing is
    // uploaded. An asked-for upload that may not follow is printed even under --quiet, and a
    // failed upload returns its own status before the publish's status is considered.
    if (!job.UploadSkip().empty())
        printer.Always(job.UploadSkip());
    else if (job.UploadFollows())
        if (const int uploaded = Upload(job, line, settings, printer, err); uploaded != PublishExitDone)
            return uploaded;
    // Failed files and broken links are checked before the statistics error, so status 3 means the
    // publish, and any upload after it, went through.
    if (result.Failed > 0 || result.BrokenLinks > 0)
        return PublishExitSomeFailed;
    if (!result.StatisticsError.empty()) {
        err << kProgram
            << ": every file was published; the statistics were not written: " << result.StatisticsError
            << '\n';
        return PublishExitStatisticsNotWritten;
    }
    return PublishExitDone;
}
