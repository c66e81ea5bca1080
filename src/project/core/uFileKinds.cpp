/*
 * Classifies files by extension. The extension key is found by scanning back from the end of the
 * path and is upper-cased; the seven kinds are then searched in order for the first whose list
 * text contains the key, and Other is the fallback.
 */
#include "project/core/uFileKinds.h"

#include "storage/uSysHelpers.h"

#include <QString>

namespace {

// Lookup is by substring, which is why every key keeps its full stop: ".HTM" is found inside "
// .HTML .HTM .XHTML .PHP".
constexpr std::array<TFileKindInfo, 7> kKinds{{
    {EFileKind::Html, 0, " .HTML .HTM .XHTML .PHP", 2, "HTML Based"},
    {EFileKind::StyleSheet, 1, " .CSS", 6, "Style Sheets"},
    {EFileKind::Script, 2, " .JS .VBSCRIPT .ASP .VBS .VB .PL .PM .CGI", 4, "Scripts"},
    {EFileKind::Image, 3, " .PNG .JPG .JPEG .BMP .WMF .JP2 .GIF", 3, "Images"},
    {EFileKind::Special, 4, " .TIP", 5, "Special"},
    {EFileKind::Config, 5, " .CFG .SETTINGS .INI .CONFIG", 7, "Config"},
    {EFileKind::Other, 6, "", 5, "Other"},
}};

} // namespace

const std::array<TFileKindInfo, 7>& FileKinds() {
    return kKinds;
}

std::string ExtensionKey(const std::string& path) {
    // The scan stops at the first separator from the end, so "a.b/c" gives "", "x.tar.gz" gives
    // ".GZ" and "name." gives ".".
    for (size_t i = path.size(); i > 0 && !IsPathSeparator(path[i - 1]); --i)
        if (path[i - 1] == '.')
            return QString::fromStdString(path.substr(i - 1)).toUpper().toStdString();
    return {};
}

const TFileKindInfo& FileKindOf(const std::string& path) {
    const std::string key = ExtensionKey(path);
    // An empty key would be found in every list text, so it goes straight to Other.
    if (!key.empty())
        for (const TFileKindInfo& kind : kKinds)
            if (std::string_view(kind.ListText).find(key) != std::string_view::npos)
                return kind;
    return kKinds.back();
}

bool IsTextFileKind(EFileKind kind) {
    return kind == EFileKind::Html || kind == EFileKind::Script;
}
