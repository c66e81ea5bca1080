#pragma once

#include <string>
#include <vector>

/// True for a byte that separates folders in a path on this platform (and a drive's colon on Windows).
bool IsPathSeparator(char c);
/// The text with its ASCII letters upper-cased; other bytes unchanged.
std::string AsciiUpperCase(std::string text);
/// The value of a hexadecimal digit of either case, -1 for any other character.
int HexDigitValue(char c);
/// Appends the platform's folder separator unless the path already ends in one; "" stays "".
std::string AddTrailingBackslash(const std::string& path);
/// Replaces every occurrence of oldText, ignoring letter case (Unicode), left to right, without overlap.
std::string ReplaceText(const std::string& text, const std::string& oldText, const std::string& newText);
/// Appends to list the full path of each file in folder whose upper-cased extension occurs in the
/// upper-cased mask ("*.*" takes every file). Hidden files and folders are skipped.
/// Returns false, with the list cleared, when the walk fails.
bool FindFiles(const std::string& folder, std::vector<std::string>& list, const std::string& mask,
               bool recurse);
/// Shifts each byte by +shift (Scramble) or -shift (Unscramble) modulo 256.
std::string ScrambleText(const std::string& text, int shift);
std::string UnscrambleText(const std::string& text, int shift);
/// The path up to and including its first colon, trimmed; "" when it has none.
std::string GetDrivePart(const std::string& path);
/// Bytes first..last (from 1, inclusive), trimmed of bytes <= 0x20; "" when last < first.
std::string CopyRange(const std::string& text, int first, int last);
/// Operating-system queries; each returns "" when the system gives no answer.
std::string GetTempDir();
std::string GetCurrentUser();
std::string GetMachineName();
std::string GetSystemDir();
std::string GetWindowsDir();
/// A per-user folder with a trailing separator; "AppData" is the application-data folder.
std::string GetShellFolder(const std::string& name);
