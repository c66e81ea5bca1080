#include "preview/uBrowserView.h"

#include <QCoreApplication>
#include <QDir>
#include <QLibrary>
#include <QStringList>
#include <stdexcept>

namespace {

/// The engine's module: beside the program (the build's bin/), or in lib/quorvel/plugins/ of the
/// installation. The build's own folder is asked only by a program inside the build tree (its
/// tests): an installed program never loads code from where it was built.
TMakeBrowserView LoadModule() {
    static TMakeBrowserView make = [] {
        const QString app = QDir::cleanPath(QCoreApplication::applicationDirPath());
        QStringList places = {app, app + QStringLiteral("/../lib/quorvel/plugins"),
                              app + QString::fromUtf8("/../" QUORVEL_LIBDIR "/quorvel/plugins")};
        const QString buildModules = QDir::cleanPath(QString::fromUtf8(QUORVEL_BUILD_MODULE_DIR));
        if (app.startsWith(QDir::cleanPath(buildModules + QStringLiteral("/..")) + QLatin1Char('/')))
            places << buildModules;
        QString errors;
        for (const QString& place : places) {
            QLibrary module(QDir(place).filePath(QStringLiteral("quorvel-webengine")));
            if (!module.load()) {
                errors += QLatin1Char('\n') + module.errorString();
                continue;
            }
            if (auto entry = reinterpret_cast<TMakeBrowserView>(module.resolve(MakeBrowserViewSymbol)))
                return entry;
            errors += QLatin1Char('\n') + module.errorString();
        }
        throw std::runtime_error("The browser engine of the preview cannot be loaded:" +
                                 errors.toStdString());
    }();
    return make;
}

} // namespace

IBrowserView* MakeBrowserView(TBrowserViewHooks hooks, QWidget* parent) {
    return LoadModule()(&hooks, parent);
}
