// quorvel-publish: publishes a project from a terminal, a script or a build server.
#include "dialogs/core/VersionInfo.h"
#include "publish/core/uPublishCommand.h"

#include <QCoreApplication>
#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

#ifdef _WIN32
#include <io.h>
#define isatty _isatty
#define fileno _fileno
#else
#include <unistd.h>
#endif

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
#ifdef _WIN32
    std::vector<std::string> arguments; // argv is in the ANSI code page there; the core wants UTF-8
    for (const QString& argument : QCoreApplication::arguments().mid(1))
        arguments.push_back(argument.toStdString());
#else
    // The arguments as given: a path need not be UTF-8 (QString would change it).
    const std::vector<std::string> arguments(argv + 1, argv + argc);
#endif
    const TVersionInfo version(QCoreApplication::applicationFilePath().toStdString());
    return RunPublishCommand(arguments, std::cout, std::cerr, isatty(fileno(stderr)) != 0,
                             version.GetVersionText());
}
