#include "Velmora/Preferences/SharedDefaults.h"

#include "Velmora/Preferences/AppGroup.h"
#include "Velmora/Preferences/SettingsStore.h"

#include <QStandardPaths>

namespace velmora {

QString settingsFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QStringLiteral("/velmora");
}

// The suites live until the process ends and are never destroyed: their
// connections must not be torn down after Qt's SQL registry is gone.
SettingsStore &sharedDefaults()
{
    static SettingsStore *const store =
        new SettingsStore(settingsFolder() + QLatin1Char('/') + QString::fromUtf16(AppConstant::appGroupIdentifier)
                          + QStringLiteral(".sqlite"));
    return *store;
}

SettingsStore &standardDefaults()
{
    static SettingsStore *const store = new SettingsStore(settingsFolder() + QStringLiteral("/defaults.sqlite"));
    return *store;
}

} // namespace velmora
