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
// A suite whose file cannot be written is kept in memory: the application
// runs on, and the window says that its settings are not saved.
SettingsStore &sharedDefaults()
{
    static SettingsStore *const store =
        SettingsStore::openOrStandIn(settingsFolder() + QLatin1Char('/')
                                     + QString::fromUtf16(AppConstant::appGroupIdentifier) + QStringLiteral(".sqlite"))
            .release();
    return *store;
}

SettingsStore &standardDefaults()
{
    static SettingsStore *const store =
        SettingsStore::openOrStandIn(settingsFolder() + QStringLiteral("/defaults.sqlite")).release();
    return *store;
}

SettingsStore &sceneStateDefaults()
{
    static SettingsStore *const store =
        SettingsStore::openOrStandIn(settingsFolder() + QStringLiteral("/sceneState.sqlite")).release();
    return *store;
}

QList<SettingsStore::NotSaved> settingsNotSaved()
{
    QList<SettingsStore::NotSaved> list;
    for (SettingsStore *store : {&sharedDefaults(), &standardDefaults(), &sceneStateDefaults()}) {
        if (const auto &notSaved = store->notSaved())
            list.append(*notSaved);
    }
    return list;
}

} // namespace velmora
