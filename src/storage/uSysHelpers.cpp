/*
 * Gathers text, path and system helpers that work on UTF-8 byte strings. ReplaceText decodes both
 * texts with DecodeUtf8 and UpperChars, compares upper-cased characters, and copies the original
 * bytes through unchanged. FindFiles drives the recursive WalkFolder with an upper-cased mask and
 * turns a filesystem error into an empty list. The system queries go through Qt or POSIX, and
 * FitSystemBuffer returns an empty string for any answer too long for the size the caller names.
 */
#include "storage/uSysHelpers.h"

#include "storage/uFileIO.h"

#include <QChar>
#include <QDir>
#include <QStandardPaths>
#include <QSysInfo>
#include <algorithm>
#include <filesystem>
#include <system_error>

#ifdef Q_OS_WIN
#include <QProcessEnvironment>
#else
#include <pwd.h>
#include <unistd.h>
#endif

namespace {

constexpr char kSeparator =
#ifdef Q_OS_WIN
    '\\';
#else
    '/';
#endif

// Blanks and all control bytes count, so Trimmed strips tabs and newlines but never bytes from
// 0x80 up, which belong to UTF-8 characters.
bool IsBlankOrControl(unsigned char c) {
    return c <= 0x20;
}

std::string Trimmed(const std::string& text) {
    size_t first = 0;
    size_t last = text.size();
    while (first < last && IsBlankOrControl(static_cast<unsigned char>(text[first])))
        ++first;
    while (last > first && IsBlankOrControl(static_cast<unsigned char>(text[last - 1])))
        --last;
    return text.substr(first, last - first);
}

// One character of a UTF-8 text, upper-cased, with the byte where it starts.
// A byte that is not part of valid UTF-8 stands for itself, so any bytes survive
// a replacement unchanged.
struct TFoldedChar {
    char32_t Upper;
    size_t Start;
};

// Just past the last code point, so an invalid byte b becomes 0x110000 + b; it can equal no real
// character and matches only the same invalid byte.
constexpr char32_t kInvalidByteBase = 0x110000;

size_t DecodeUtf8(const std::string& text, size_t pos, char32_t& code) {
    const auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(pos);
    size_t length = 0;
    char32_t value = 0;
    if (lead < 0x80) {
        code = lead;
        return 1;
    } else if ((lead & 0xE0) == 0xC0) {
        length = 2;
        value = lead & 0x1F;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3;
        value = lead & 0x0F;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4;
        value = lead & 0x07;
    }
    // A stray continuation byte, a lead byte from 0xF8 up, or a sequence cut off by the end of the
    // text is taken as one invalid byte.
    if (length == 0 || pos + length > text.size()) {
        code = kInvalidByteBase + lead;
        return 1;
    }
    for (size_t i = 1; i < length; ++i) {
        const unsigned char next = byte(pos + i);
        if ((next & 0xC0) != 0x80) {
            code = kInvalidByteBase + lead;
            return 1;
        }
        value = (value << 6) | (next & 0x3F);
    }
    // Overlong forms, surrogates and values above 0x10FFFF are refused; for example, C0 80 decodes
    // to 0, below the two-byte minimum of 0x80, so C0 stays an invalid byte.
    static constexpr char32_t kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
    if (value < kSmallest[length] || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) {
        code = kInvalidByteBase + lead;
        return 1;
    }
    code = value;
    return length;
}

std::vector<TFoldedChar> UpperChars(const std::string& text) {
    std::vector<TFoldedChar> chars;
    chars.reserve(text.size());
    for (size_t pos = 0; pos < text.size();) {
        char32_t code = 0;
        const size_t length = DecodeUtf8(text, pos, code);
        // ASCII is upper-cased directly and other characters through QChar::toUpper; invalid bytes
        // stay as they are.
        if (code < 0x80)
            code = (code >= 'a' && code <= 'z') ? code - 'a' + 'A' : code;
        else if (code < kInvalidByteBase)
            code = QChar::toUpper(code);
        chars.push_back({code, pos});
        pos += length;
    }
    return chars;
}

std::string FitSystemBuffer(const std::string& answer, size_t bufferSize) {
    // The system services write a terminating zero byte; an answer that does not fit fails.
    return answer.size() < bufferSize ? answer : std::string();
}

} // namespace

std::string AsciiUpperCase(std::string text) {
    for (char& c : text)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return text;
}

int HexDigitValue(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

bool IsPathSeparator(char c) {
#ifdef Q_OS_WIN
    return c == '/' || c == '\\' || c == ':';
#else
    return c == '/';
#endif
}

std::string AddTrailingBackslash(const std::string& path) {
    if (path.empty() || path.back() == kSeparator)
        return path;
    return path + kSeparator;
}

// Knuth-Morris-Pratt over upper-cased characters: linear in the text's length.
std::string ReplaceText(const std::string& text, const std::string& oldText, const std::string& newText) {
    if (text.empty() || oldText.empty())
        return text;
    const std::vector<TFoldedChar> hay = UpperChars(text);
    const std::vector<TFoldedChar> needle = UpperChars(oldText);
    const size_t m = needle.size();

    // fallback[i] is the length of the longest proper prefix of the needle that is also a suffix
    // of its first i+1 characters; for "ABAB" it is 0, 0, 1, 2.
    std::vector<size_t> fallback(m, 0);
    for (size_t i = 1, k = 0; i < m; ++i) {
        while (k > 0 && needle[i].Upper != needle[k].Upper)
            k = fallback[k - 1];
        if (needle[i].Upper == needle[k].Upper)
            ++k;
        fallback[i] = k;
    }

    std::string result;
    result.reserve(text.size());
    size_t copiedUpTo = 0;
    for (size_t i = 0, k = 0; i < hay.size(); ++i) {
        while (k > 0 && hay[i].Upper != needle[k].Upper)
            k = fallback[k - 1];
        if (hay[i].Upper == needle[k].Upper)
            ++k;
        if (k == m) {
            // Positions in hay count characters, so Start maps the match back to byte offsets, and
            // the bytes kept around it are the original ones, whatever their case.
            const size_t matchStart = hay[i + 1 - m].Start;
            const size_t matchEnd = i + 1 < hay.size() ? hay[i + 1].Start : text.size();
            result.append(text, copiedUpTo, matchStart - copiedUpTo);
            result += newText;
            copiedUpTo = matchEnd;
            // For example, replacing "aa" in "aaa" makes one replacement followed by the last "a".
            k = 0; // matches never overlap
        }
    }
    result.append(text, copiedUpTo, std::string::npos);
    return result;
}

namespace {

// The extension with its dot, upper-cased: " photo.jpg " gives ".JPG"; a name with no dot, or only
// a leading one, has none.
std::string ExtensionKey(const std::string& name) {
    const std::string trimmed = Trimmed(name);
    const size_t dot = trimmed.rfind('.');
    if (dot == std::string::npos || dot == 0)
        return {};
    return AsciiUpperCase(trimmed.substr(dot));
}

void WalkFolder(const std::string& folder, std::vector<std::string>& list, const std::string& upperMask,
                bool allFiles, bool recurse) {
    namespace fs = std::filesystem;
    const std::string base = AddTrailingBackslash(folder);
    std::error_code error;
    fs::directory_iterator entries(FsPath(base), error);
    if (error)
        return; // a missing or unreadable folder contributes nothing
    // The range loop uses the throwing increment, so an error part way through throws
    // filesystem_error, which FindFiles catches.
    for (const fs::directory_entry& entry : entries) {
        const std::string name = CorePath(entry.path().filename());
        if (name.empty() || name.front() == '.')
            continue; // hidden
        std::error_code statError;
        if (entry.is_directory(statError)) {
            // A linked folder is not followed, so a link loop cannot recurse forever.
            if (recurse && !entry.is_symlink(statError))
                WalkFolder(base + name, list, upperMask, allFiles, recurse);
            continue;
        }
        if (allFiles) {
            list.push_back(base + name);
            continue;
        }
        const std::string extension = ExtensionKey(name);
        // The extension is searched for anywhere in the mask text, so "*.JPG;*.PNG" accepts both
        // kinds.
        if (!extension.empty() && upperMask.find(extension) != std::string::npos)
            list.push_back(base + name);
    }
}

} // namespace

bool FindFiles(const std::string& folder, std::vector<std::string>& list, const std::string& mask,
               bool recurse) {
    try {
        // Only the exact text "*.*" lists every file; any other mask goes through the extension
        // test.
        WalkFolder(folder, list, AsciiUpperCase(mask), mask == "*.*", recurse);
        return true;
    } catch (const std::filesystem::filesystem_error&) {
        // A failure clears the whole list, including entries the caller had put there before.
        list.clear();
        return false;
    }
}

std::string ScrambleText(const std::string& text, int shift) {
    std::string result = text;
    for (char& c : result)
        c = static_cast<char>(static_cast<unsigned char>(c) + static_cast<unsigned>(shift));
    return result;
}

std::string UnscrambleText(const std::string& text, int shift) {
    std::string result = text;
    for (char& c : result)
        c = static_cast<char>(static_cast<unsigned char>(c) - static_cast<unsigned>(shift));
    return result;
}

// first and last are 1-based and inclusive, and a last past the end is clipped: CopyRange("C:\x",
// 1, 2) gives "C:", then trimmed.
std::string CopyRange(const std::string& text, int first, int last) {
    if (last < first || first < 1 || static_cast<size_t>(first) > text.size())
        return {};
    const size_t end = std::min(static_cast<size_t>(last), text.size());
    return Trimmed(text.substr(static_cast<size_t>(first) - 1, end - static_cast<size_t>(first) + 1));
}

std::string GetDrivePart(const std::string& path) {
    const size_t colon = path.find(':');
    if (colon == std::string::npos)
        return {};
    return CopyRange(path, 1, static_cast<int>(colon) + 1);
}

std::string GetTempDir() {
    return FitSystemBuffer(AddTrailingBackslash(QDir::toNativeSeparators(QDir::tempPath()).toStdString()),
                           261);
}

std::string GetCurrentUser() {
#ifdef Q_OS_WIN
    const std::string name = qEnvironmentVariable("USERNAME").toStdString();
#else
    std::string name;
    if (const passwd* entry = getpwuid(geteuid()))
        name = entry->pw_name;
#endif
    return FitSystemBuffer(name, 21);
}

std::string GetMachineName() {
    return FitSystemBuffer(QSysInfo::machineHostName().toStdString(), 16);
}

// The Windows folder and its system folder; elsewhere the system's main program
// folder and the folder of its shared libraries stand in for them.
std::string GetWindowsDir() {
#ifdef Q_OS_WIN
    return FitSystemBuffer(QDir::toNativeSeparators(qEnvironmentVariable("SystemRoot")).toStdString(), 261);
#else
    return QDir("/usr").exists() ? "/usr" : "";
#endif
}

std::string GetSystemDir() {
#ifdef Q_OS_WIN
    const std::string windows = GetWindowsDir();
    return windows.empty() ? "" : FitSystemBuffer(windows + "\\System32", 261);
#else
    return QDir("/usr/lib").exists() ? "/usr/lib" : "";
#endif
}

std::string GetShellFolder(const std::string& name) {
    static const std::pair<const char*, QStandardPaths::StandardLocation> kFolders[] = {
        {"AppData", QStandardPaths::GenericDataLocation},
        {"Local AppData", QStandardPaths::GenericDataLocation},
        {"Personal", QStandardPaths::DocumentsLocation},
        {"Desktop", QStandardPaths::DesktopLocation},
        {"My Pictures", QStandardPaths::PicturesLocation},
        {"Cache", QStandardPaths::GenericCacheLocation},
    };
    std::string folder;
    // Names compare ignoring ASCII case; "AppData" and "Local AppData" map to the same location.
    for (const auto& [folderName, location] : kFolders)
        if (AsciiUpperCase(name) == AsciiUpperCase(folderName))
            folder = QDir::toNativeSeparators(QStandardPaths::writableLocation(location)).toStdString();
    // An unknown name reads as an empty value, which still gets its separator.
    return folder.empty() ? std::string(1, kSeparator) : AddTrailingBackslash(folder);
}
