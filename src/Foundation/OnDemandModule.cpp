/*
 * Finds modules and helper programs by walking one ordered list of places and taking the first
 * file that exists. Modules are then loaded and searched for a symbol, while for helpers only the
 * path is returned.
 */
#include "Foundation/OnDemandModule.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLibrary>

namespace velmora {

namespace {

// Beside the installed application, then where the build puts it.
QStringList candidatesFor(const QString &file)
{
    QStringList candidates;
    // The application's directory is known only once the application object exists; before that,
    // only the build's path is tried.
    if (QCoreApplication::instance())
        candidates << QDir(QCoreApplication::applicationDirPath())
                          .absoluteFilePath(QStringLiteral("../" VELMORA_INSTALL_LIBDIR "/velmora/") + file);
    candidates << QStringLiteral(VELMORA_MODULE_DIR "/") + file;
    return candidates;
}

} // namespace

QString helperProgramPath(const QString &name)
{
    const QStringList candidates = candidatesFor(name);
    for (const QString &path : candidates)
        if (QFileInfo::exists(path))
            return path;
    // The build's path is always added, so the list is never empty here.
    return candidates.last();
}

QFunctionPointer resolveModuleFunction(const char *moduleFile, const char *symbol, QString &failure)
{
    const QStringList candidates = candidatesFor(QLatin1String(moduleFile));
    for (const QString &path : std::as_const(candidates)) {
        if (!QFileInfo::exists(path))
            continue;
        QLibrary library(path); // stays loaded: the library is never unloaded
        if (QFunctionPointer function = library.resolve(symbol))
            return function;
        // The first existing file decides: if it fails to load or lacks the symbol, the next place
        // is not tried.
        failure = library.errorString();
        return nullptr;
    }
    failure = QCoreApplication::translate("OnDemandModule", "The module %1 is not installed.")
                  .arg(QLatin1String(moduleFile));
    return nullptr;
}

} // namespace velmora
