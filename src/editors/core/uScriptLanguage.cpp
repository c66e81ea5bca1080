/*
 * Maps a file extension to a script colouring by a case-insensitive substring search in three
 * fixed lists, checked in order so the first list containing the key wins.
 */
#include "editors/core/uScriptLanguage.h"

#include <QString>
#include <array>
#include <utility>

TScriptLanguage ScriptLanguageFor(const std::string& extension) {
    if (extension.empty())
        return TScriptLanguage::None;
    const QString key = QString::fromStdString(extension).toUpper();
    static const std::array<std::pair<QString, TScriptLanguage>, 3> lists{{
        {QStringLiteral(" .VB .VBS"), TScriptLanguage::VisualBasic},
        {QStringLiteral(" .PL .PM .CGI"), TScriptLanguage::Perl},
        {QStringLiteral(" .JS .JSCRIPT"), TScriptLanguage::JavaScript},
    }};
    // A partial extension also matches: ".P" lies in " .PL" and gives Perl.
    for (const auto& [list, language] : lists)
        if (list.contains(key))
            return language;
    return TScriptLanguage::None;
}
