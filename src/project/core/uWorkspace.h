#pragma once

#include "storage/uFileIO.h" // EFileError

#include <cstdint>
#include <string>
#include <vector>

/// The per-user workspace: folders end in the platform's separator.
struct TProfileRecord {
    std::string UserName, ProfileDir, SnipetsDir, TemplatesDir, ConfigFile, CustTagsFile;
};

/// The folder with Defaults/ and Help/, ending in the separator: ProgramDirFor the running
/// executable's folder.
[[nodiscard]] std::string ProgramDir();
/// executableDir when Defaults/ or Help/ lies beside it (a build or a copied folder), else the
/// installed layout's "../share/quorvel/" when that folder exists, else executableDir.
[[nodiscard]] std::string ProgramDirFor(const std::string& executableDir);
/// ProgramDir() + "Defaults" + separator: the seed files of a new workspace.
[[nodiscard]] std::string DefaultsDir();

/// The current user's profile: GetCurrentUser() and the "Quorvel" folder under the
/// per-user application-data folder (GetShellFolder("AppData")).
[[nodiscard]] TProfileRecord DeriveProfile();
/// The profile of userName whose workspace lies in appDataDir + "Quorvel".
[[nodiscard]] TProfileRecord ProfileFor(const std::string& userName, const std::string& appDataDir);

/// First run (profile.ProfileDir is not an existing folder): creates ProfileDir, TemplatesDir and
/// SnipetsDir and seeds them from defaultsDir; returns true. Otherwise touches nothing and returns
/// false. Throws EFileError with the system's message when a folder cannot be created.
bool CreateWorkspace(const TProfileRecord& profile, const std::string& defaultsDir);
/// Copies Blank.HTML (as Blank.html), Blank.js and every *.html and *.script of defaultsDir into
/// TemplatesDir and every *.snp into SnipetsDir, overwriting. A copy that fails is skipped.
void SeedWorkspace(const TProfileRecord& profile, const std::string& defaultsDir);

/// Puts path at the head of the recent-projects list "ProjMRU" of configFile: entries that name no
/// existing file are dropped, an entry equal to path without regard to case is replaced, at most
/// ten are kept. The list holds absolute paths only: a blank or relative path only prunes it, and
/// relative entries are dropped.
void AddRecentProject(const std::string& configFile, const std::string& path);
/// The recent-projects list of configFile with the entries that name no existing file by an
/// absolute path dropped;
/// the pruned list is written back.
[[nodiscard]] std::vector<std::string> ReadRecentProjects(const std::string& configFile);

/// Temporary files (previews) to delete later. Only a file still as it was when it was
/// registered is deleted: a file of the user's that took its name since is left alone.
class TTempFiles {
public:
    /// Remembers path, with its size and modification time, when it names an existing file.
    /// A path remembered already (ignoring case) is not added again; its record is renewed,
    /// since the program has just written it anew.
    void RegisterTempFile(const std::string& path);
    /// Deletes every remembered file that is still as recorded (a failed deletion is ignored)
    /// and forgets them all.
    void DeleteTempFiles();
    [[nodiscard]] std::vector<std::string> Files() const;

private:
    struct TTempFile {
        std::string Path;
        int64_t Size = 0;
        int64_t ModifiedMs = 0;
    };
    std::vector<TTempFile> FFiles;
};
