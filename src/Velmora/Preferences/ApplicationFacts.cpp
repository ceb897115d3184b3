/*
 * Answers from the Qt application object or the process environment at each call and caches
 * nothing, so a version set later during startup is seen by the next call.
 */
#include "Velmora/Preferences/ApplicationFacts.h"

#include <QCoreApplication>
#include <QVariant>

namespace velmora {

std::optional<QString> Bundle::shortVersionString()
{
    if (!QCoreApplication::instance())
        return std::nullopt;
    const QString version = QCoreApplication::applicationVersion();
    if (version.isEmpty())
        return std::nullopt;
    return version;
}

std::optional<QString> Bundle::buildVersion()
{
    if (!QCoreApplication::instance())
        return std::nullopt;
    const QVariant value = QCoreApplication::instance()->property("buildVersion");
    // An unset property gives an invalid QVariant, which fails this test just as a number would.
    if (value.typeId() != QMetaType::QString)
        return std::nullopt;
    return value.toString();
}

bool isSandboxed()
{
    return qEnvironmentVariableIsSet("APP_SANDBOX_CONTAINER_ID") || qEnvironmentVariableIsSet("FLATPAK_ID");
}

} // namespace velmora
