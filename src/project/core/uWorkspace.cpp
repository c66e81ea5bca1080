/*
 * Locates the program's data folder, derives the per-user profile paths, and creates and fills a
 * new profile from the defaults folder. It also keeps the recent-project list in the per-user
 * configuration file, pruned of relative and missing paths and capped in length. TTempFiles
 * remembers preview files with their size and time and deletes at DeleteTempFiles only those still
 * exactly as recorded. Path comparisons for recent projects, temporary files and seed names ignore
 * case.
 */
#include "project/core/uWorkspace.h"

#include "storage/uBigIni.h"
#include "storage/uFileIO.h"
#include "storage/uSysHelpers.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <algorithm>
#include <filesystem>
#include <map>
#include <system_error>
#include <utility>

namespace {

constexpr const char* kRecentSection = "ProjMRU";
// The recent list is cut to this many entries after each addition.
constexpr size_t kMaxRecentProjects = 10;

std::filesystem::path FsPath(const std::string& utf8) {
    // The bytes are taken as UTF-8 explicitly, so non-ASCII names do not go through the narrow
    // locale encoding.
    return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

bool SameTextIgnoringCase(const std::string& a, const std::string& b) {
    return QString::fromStdString(a).compare(QString::fromStdString(b), Qt::CaseInsensitive) == 0;
}

// True for an empty text as well, since all_of holds on no characters.
bool IsBlank(const std::string& text) {
    return std::all_of(text.begin(), text.end(), [](unsigned char c) { return c <= 0x20; });
}

std::string UpperName(const std::string& name) {
    return QString::fromStdString(name).toUpper().toStdString();
}

// Trailing separators are stripped down to at least one character, so a root "/" is kept.
void CreateFolder(const std::string& folder) {
    std::string path = folder;
    while (path.size() > 1 && (path.back() == '/' || path.back() == QDir::separator().toLatin1()))
        path.pop_back();
    std::error_code error;
    std::filesystem::create_directories(FsPath(path), error);
    // create_directories reports no error when the folder already exists; the extra check also
    // catches a path that exists as a file.
    if (error || !IsExistingFolder(path))
        throw EFileError(path + ": " + (error ? error.message() : std::string("cannot create the folder")));
}

// A relative name means a different file for every working folder: never listed.
bool IsAbsolute(const std::string& path) {
    return QDir::isAbsolutePath(QString::fromStdString(path));
}

// Drops relative entries and those naming no existing file; order of the rest is kept.
std::vector<std::string> PrunedRecentList(TBigIniFile& config) {
    std::vector<std::string> entries;
    config.ReadList(kRecentSection, entries, "");
    std::erase_if(entries,
                  [](const std::string& entry) { return !IsAbsolute(entry) || !IsExistingFile(entry); });
    return entries;
}

// Seed copies into one folder. Names are matched without regard to case, as on the
// file systems the seed steps were made for: a second copy under a name that differs
// only in case lands on the file already written instead of beside it.
class TSeedFolder {
public:
    explicit TSeedFolder(std::string folder) : FFolder(std::move(folder)) {}

    void Copy(const std::string& source, const std::string& name) {
        // try_emplace keeps the first spelling seen for an upper-cased name: after "Blank.html", a
        // later "BLANK.html" maps to "Blank.html" and overwrites it. FFolder is joined directly,
        // so it needs its trailing separator.
        const std::string& target = FTargets.try_emplace(UpperName(name), name).first->second;
        try {
            CopyFileKeepingTime(source, FFolder + target);
        } catch (const EFileError&) {
            // A seed file that cannot be copied is skipped: the workspace still works without it.
        }
    }

private:
    std::string FFolder;
    std::map<std::string, std::string> FTargets;
};

std::string FileName(const std::string& path) {
    return QFileInfo(QString::fromStdString(path)).fileName().toStdString();
}

} // namespace

// Separators are made native before the folder is resolved.
std::string ProgramDir() {
    return ProgramDirFor(QDir::toNativeSeparators(QCoreApplication::applicationDirPath()).toStdString());
}

// Uses the executable's folder when it holds Defaults or Help; otherwise tries ../share/<program>
// beside it. For "/usr/bin" with no such folders and an existing "/usr/share/quorvel", that folder
// is returned; if it is missing too, "/usr/bin" is returned, both through AddTrailingBackslash.
std::string ProgramDirFor(const std::string& executableDir) {
    const QDir beside(QString::fromStdString(executableDir));
    if (!beside.exists(QStringLiteral("Defaults")) && !beside.exists(QStringLiteral("Help"))) {
        // Installed: bin/quorvel with its files in share/quorvel/.
        const QString installed =
            QDir::cleanPath(beside.absoluteFilePath(QStringLiteral("../share/quorvel")));
        if (QFileInfo(installed).isDir())
            return AddTrailingBackslash(QDir::toNativeSeparators(installed).toStdString());
    }
    return AddTrailingBackslash(executableDir);
}

std::string DefaultsDir() {
    return AddTrailingBackslash(ProgramDir() + "Defaults");
}

TProfileRecord DeriveProfile() {
    return ProfileFor(GetCurrentUser(), GetShellFolder("AppData"));
}

// Every folder path gets AddTrailingBackslash so file names can be appended directly, as
// ConfigFile and CustTagsFile are.
TProfileRecord ProfileFor(const std::string& userName, const std::string& appDataDir) {
    TProfileRecord profile;
    profile.UserName = userName;
    profile.ProfileDir = AddTrailingBackslash(AddTrailingBackslash(appDataDir) + "Quorvel");
    profile.SnipetsDir = AddTrailingBackslash(profile.ProfileDir + "Snipets");
    profile.TemplatesDir = AddTrailingBackslash(profile.ProfileDir + "Templates");
    profile.ConfigFile = profile.ProfileDir + "Quorvel.cfg";
    profile.CustTagsFile = profile.ProfileDir + "CustTags.cfg";
    return profile;
}

// An existing profile folder is left entirely alone, neither created nor seeded, and false is
// returned. CreateFolder throws EFileError for a folder it cannot make.
bool CreateWorkspace(const TProfileRecord& profile, const std::string& defaultsDir) {
    if (IsExistingFolder(profile.ProfileDir))
        return false;
    CreateFolder(profile.ProfileDir);
    CreateFolder(profile.TemplatesDir);
    CreateFolder(profile.SnipetsDir);
    SeedWorkspace(profile, defaultsDir);
    return true;
}

void SeedWorkspace(const TProfileRecord& profile, const std::string& defaultsDir) {
    const std::string defaults = AddTrailingBackslash(defaultsDir);
    TSeedFolder templates(profile.TemplatesDir);
    TSeedFolder snippets(profile.SnipetsDir);

    // Copied under a lower-case extension first, so the later "*.html" pass, matching
    // case-insensitively in TSeedFolder, writes the same file onto that name.
    if (IsExistingFile(defaults + "Blank.HTML"))
        templates.Copy(defaults + "Blank.HTML", "Blank.html");
    if (IsExistingFile(defaults + "Blank.js"))
        templates.Copy(defaults + "Blank.js", "Blank.js");

    const auto copyAll = [&defaults](TSeedFolder& target, const char* mask) {
        std::vector<std::string> files;
        // The last argument false is passed to FindFiles; the masks below pick templates and
        // snippets from the defaults folder.
        FindFiles(defaults, files, mask, false);
        for (const std::string& file : files)
            target.Copy(file, FileName(file));
    };
    copyAll(templates, "*.html");
    copyAll(templates, "*.script");
    copyAll(snippets, "*.snp");
}

// Moves path to the front, removing an entry that equals it ignoring case; a blank or relative
// path only prunes and caps the list. With ten entries, adding a new path drops the oldest.
void AddRecentProject(const std::string& configFile, const std::string& path) {
    TBigIniFile config(configFile); // ini: the per-user settings file
    std::vector<std::string> entries = PrunedRecentList(config);
    if (!IsBlank(path) && IsAbsolute(path)) {
        const auto same = std::find_if(entries.begin(), entries.end(), [&path](const std::string& entry) {
            return SameTextIgnoringCase(entry, path);
        });
        if (same != entries.end())
            entries.erase(same);
        entries.insert(entries.begin(), path);
    }
    if (entries.size() > kMaxRecentProjects)
        entries.resize(kMaxRecentProjects);
    // The list is written back even when nothing was added, so pruned entries disappear from the
    // file.
    config.WriteList(kRecentSection, entries);
    config.UpdateFile();
}

std::vector<std::string> ReadRecentProjects(const std::string& configFile) {
    TBigIniFile config(configFile); // ini: the per-user settings file
    std::vector<std::string> entries = PrunedRecentList(config);
    // Reading also writes the pruned list back, so the file loses entries for vanished projects.
    config.WriteList(kRecentSection, entries);
    config.UpdateFile();
    return entries;
}

// A path that is not a regular file is ignored. An entry equal ignoring case but spelled
// differently is neither added again nor refreshed; the exact same path refreshes size and time.
void TTempFiles::RegisterTempFile(const std::string& path) {
    const QFileInfo info(QString::fromStdString(path));
    if (!info.isFile())
        return;
    const TTempFile file{path, info.size(), info.lastModified().toMSecsSinceEpoch()};
    const auto known = std::find_if(FFiles.begin(), FFiles.end(), [&path](const TTempFile& entry) {
        return SameTextIgnoringCase(entry.Path, path);
    });
    if (known == FFiles.end())
        FFiles.push_back(file);
    else if (known->Path == path)
        *known = file;
}

void TTempFiles::DeleteTempFiles() {
    for (const TTempFile& file : FFiles) {
        const QFileInfo info(QString::fromStdString(file.Path));
        // Deletes only a regular, non-link file whose size and time still match the record, so a
        // file changed or replaced since registration survives.
        if (info.isFile() && !info.isSymLink() && info.size() == file.Size &&
            info.lastModified().toMSecsSinceEpoch() == file.ModifiedMs)
            QFile::remove(info.filePath()); // a file that cannot be deleted stays; nothing to report
    }
    // Every record is dropped, deleted or not, so a kept file is not tried again.
    FFiles.clear();
}

std::vector<std::string> TTempFiles::Files() const {
    std::vector<std::string> paths;
    for (const TTempFile& file : FFiles)
        paths.push_back(file.Path);
    return paths;
}
