/*
 * Keeps a registry of upload kinds keyed by scheme and turns a project's FTP account into a
 * checked target. It also gives helpers for paths and temporary names on the server. The registry
 * is built on first use with the libcurl kinds, and a mutex guards it. FindUploadKind returns a
 * copy, so the caller can use the kind's Connect after the lock is released. ParseUploadTarget
 * picks the kind from the host prefix, then checks the host, port, folder and user name. Anything
 * that a server command could not carry is refused.
 */
#include "publish/core/uUploadTarget.h"

#include "publish/core/uCurlTarget.h"
#include "publish/core/uUploadManifest.h"

#include <QRandomGenerator>
#include <QString>
#include <cctype>
#include <cstring>
#include <map>
#include <mutex>

namespace {

constexpr char kTempPrefix[] = ".qvup-";
constexpr size_t kTempLetters = 12;

bool HasCommandBreak(const std::string& text) {
    // The length of 3 keeps the NUL in the searched set. A plain literal would end at the NUL and
    // search only CR and LF.
    return text.find_first_of(std::string("\r\n\0", 3)) != std::string::npos;
}

struct TKindRegistry {
    std::mutex Lock;
    std::map<std::string, TUploadKind> Kinds;
};

TKindRegistry& Registry() {
    // Built once on first use, since static initialisation is thread-safe, and never destroyed.
    static TKindRegistry* registry = [] {
        auto* made = new TKindRegistry;
        RegisterCurlUploadKinds(
            [made](const std::string& scheme, TUploadKind kind) { made->Kinds[scheme] = std::move(kind); });
        return made;
    }();
    return *registry;
}

} // namespace

void RegisterUploadKind(const std::string& scheme, TUploadKind kind) {
    TKindRegistry& registry = Registry();
    const std::lock_guard lock(registry.Lock);
    registry.Kinds[scheme] = std::move(kind);
}

std::optional<TUploadKind> FindUploadKind(const std::string& scheme) {
    TKindRegistry& registry = Registry();
    const std::lock_guard lock(registry.Lock);
    const auto found = registry.Kinds.find(scheme);
    if (found == registry.Kinds.end())
        return std::nullopt;
    return found->second;
}

std::vector<std::string> UploadKindSchemes() {
    TKindRegistry& registry = Registry();
    const std::lock_guard lock(registry.Lock);
    std::vector<std::string> schemes;
    // A std::map is ordered, so the schemes come out sorted.
    for (const auto& [scheme, kind] : registry.Kinds)
        schemes.push_back(scheme);
    return schemes;
}

std::vector<std::string> SplitUploadPath(const std::string& path) {
    std::vector<std::string> parts;
    size_t start = 0;
    while (start < path.size()) {
        size_t end = path.find('/', start);
        if (end == std::string::npos)
            end = path.size();
        // Empty parts are skipped, so "/a//b/" gives "a" and "b".
        if (end > start)
            parts.push_back(path.substr(start, end - start));
        start = end + 1;
    }
    return parts;
}

std::string UploadFolderOf(const std::string& relative) {
    const size_t slash = relative.rfind('/');
    // "a/b/c.html" gives "a/b", and "c.html" gives "".
    return slash == std::string::npos ? std::string() : relative.substr(0, slash);
}

std::string UploadNameOf(const std::string& relative) {
    const size_t slash = relative.rfind('/');
    return slash == std::string::npos ? relative : relative.substr(slash + 1);
}

// A temporary name of its own for each file sent, so that a half-sent file never stands under a
// published name; short, so that any name that fits the server does too.
std::string UploadTempName(const char* suffix) {
    static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    std::string name = kTempPrefix;
    for (size_t i = 0; i < kTempLetters; ++i)
        name += kLetters[QRandomGenerator::global()->bounded(int(sizeof kLetters - 1))];
    return name + suffix;
}

bool IsUploadTempName(const std::string& name) {
    const size_t prefix = std::strlen(kTempPrefix);
    // The length is 6 + 12 + 4 = 22. Only ".tmp" names match, so a name made with the ".old"
    // suffix is never taken for one.
    if (name.size() != prefix + kTempLetters + 4 || !name.starts_with(kTempPrefix) || !name.ends_with(".tmp"))
        return false;
    for (size_t i = prefix; i < prefix + kTempLetters; ++i)
        if (!(std::islower(static_cast<unsigned char>(name[i])) ||
              std::isdigit(static_cast<unsigned char>(name[i]))))
            return false;
    return true;
}

std::string UploadPasswordProblem(const std::string& password) {
    if (HasCommandBreak(password))
        return "The FTP password holds a line break (or a NUL character), which would reach the server as a "
               "command of its own: nothing was sent. Enter the password again in the project's FTP "
               "settings.";
    return {};
}

std::string TUploadTarget::Describe() const {
    const std::optional<TUploadKind> kind = FindUploadKind(Kind);
    std::string text =
        (kind ? kind->Shown : Kind) + "://" + Username + "@" + Host + ":" + std::to_string(Port);
    // A folder "www" is shown as "/www".
    if (!Directory.starts_with('/'))
        text += '/';
    text += Directory;
    if (kind)
        text += kind->Note;
    return text;
}

std::string ParseUploadTarget(const TFtpAccount& account, TUploadTarget& target) {
    std::string host = account.Host;
    target.Kind.clear();
    for (const std::string& scheme : UploadKindSchemes()) {
        const std::string prefix = scheme + "://";
        if (!scheme.empty() && host.size() >= prefix.size() &&
            QString::fromStdString(host.substr(0, prefix.size())).toLower().toStdString() == prefix) {
            target.Kind = scheme;
            host.erase(0, prefix.size());
            break;
        }
    }
    const TUploadKind kind = FindUploadKind(target.Kind).value(); // "" is always registered
    // Trailing slashes are dropped, so "example.org/" becomes "example.org".
    while (host.ends_with('/'))
        host.pop_back();
    if (host.empty())
        return "The project has no FTP host.";
    for (const unsigned char c : host)
        if (!(std::isalnum(c) || c == '.' || c == '-' || c == '_' || c >= 0x80))
            return "The FTP host \"" + account.Host + "\" is not a host name.";
    if (account.Port <= 0 || account.Port > 65535)
        return "The FTP port " + std::to_string(account.Port) + " is not a port number.";
    target.Host = host;
    // Only the stored 21 is replaced by the kind's DefaultPort; any other port is kept as it is.
    target.Port = account.Port == 21 ? kind.DefaultPort : account.Port;
    // An empty folder means the server's root.
    target.Directory = account.Directory.empty() ? "/" : account.Directory;
    // Not shown: what follows a line break would have been a command of its own.
    if (HasCommandBreak(target.Directory))
        return "The FTP directory holds a line break, which no server command can carry.";
    // Empty parts are dropped by SplitUploadPath, so "/" and "//a" pass, but "." or a control
    // character in a part fails.
    for (const std::string& part : SplitUploadPath(target.Directory))
        if (part == ".." || !IsSafeRelativePath(part))
            return "The FTP directory \"" + account.Directory + "\" is not a folder name.";
    if (HasCommandBreak(account.Username))
        return "The FTP user name holds a line break (or a NUL character), which would reach the server as a "
               "command of its own. Enter it again in the project's FTP settings.";
    target.Username = account.Username;
    return {};
}
