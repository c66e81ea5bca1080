#pragma once

#include <string>

/// The colouring a script editor gives a file.
enum class TScriptLanguage { None, VisualBasic, Perl, JavaScript };

/// The colouring for a file extension with its dot (".js"): the extension, upper-cased, is
/// looked up as a substring of " .VB .VBS", then " .PL .PM .CGI", then " .JS .JSCRIPT";
/// no match, or an empty extension, gives None.
[[nodiscard]] TScriptLanguage ScriptLanguageFor(const std::string& extension);
