// Uses quorvel_core as another project would: an INI file written and read back,
// and a text replacement.
#include "storage/uBigIni.h"
#include "storage/uSysHelpers.h"

#include <QTemporaryDir>
#include <iostream>

int main() {
    const QTemporaryDir folder;
    if (!folder.isValid())
        return 2;
    const std::string file = folder.filePath("consumer.ini").toStdString();
    {
        TBigIniFile ini(file);
        ini.WriteString("Header", "Name", "Hello #NAME#");
    }
    TBigIniFile ini(file);
    const std::string text = ReplaceText(ini.ReadString("header", "name", ""), "#name#", "World");
    std::cout << text << '\n';
    return text == "Hello World" ? 0 : 1;
}
