#pragma once

#include <array>
#include <string>

/// The kinds by which every file of the program is classified, in the order they are tested.
enum class EFileKind { Html, StyleSheet, Script, Image, Special, Config, Other };

/// One file kind: its category number (the tree's category nodes), the text in which
/// its extension keys are looked up as substrings, its tree image and its category caption.
struct TFileKindInfo {
    EFileKind Kind;
    int Category;
    const char* ListText;
    int ImageIndex;
    const char* CategoryCaption;
};

/// The seven kinds in the order they are tested; the last, Other, takes every key.
const std::array<TFileKindInfo, 7>& FileKinds();

/// A file's extension key: the extension of its name with the leading full stop, upper-cased
/// (".HTM" for "site/index.htm"); "" for a name without a full stop.
std::string ExtensionKey(const std::string& path);

/// The kind of a file: the first kind whose list text contains its extension key.
const TFileKindInfo& FileKindOf(const std::string& path);

/// HTML and script files are published as text; every other file is copied.
bool IsTextFileKind(EFileKind kind);
