#pragma once

// A throw-away home for benchmarks that start the application itself: its
// own configuration, data and cache folders, with one OpenAI-compatible
// provider that needs no key serving "m" as the default model, and the
// consent to share text with it given.

#include "Velmora/Persistence/PersistenceController.h"
#include "Velmora/Persistence/ProviderManager.h"
#include "Velmora/Persistence/StoredProvider.h"
#include "Velmora/Preferences/SecretStore.h"
#include "Velmora/Preferences/SettingsStore.h"
#include "Velmora/Preferences/StorageKey.h"
#include "Velmora/Providers/LLMProviderSettings.h"

#include <QProcessEnvironment>
#include <QTemporaryDir>

namespace velmora::bench {

// The environment of a process whose home is home.
inline QProcessEnvironment homeIn(const QTemporaryDir &home)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char *name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"})
        env.insert(QString::fromLatin1(name), home.filePath(QString::fromLatin1(name)));
    return env;
}

// The store file of a home's environment.
inline QString storeFile(const QProcessEnvironment &env)
{
    return env.value(QStringLiteral("XDG_DATA_HOME")) + QStringLiteral("/velmora/Velmora.sqlite");
}

// Gives the home of env the provider at baseURL and the consent.
inline void prepareHome(const QProcessEnvironment &env, const QString &baseURL)
{
    InMemorySecretStore secrets; // the provider needs no key
    PersistenceController store(storeFile(env), &secrets);
    OpenAICompatibleSettings settings(QStringLiteral("Local"), LLMVendor::openaiCompatible, baseURL, std::nullopt,
                                      std::nullopt, QStringList{QStringLiteral("m")});
    auto row = insertProviderRow(settings, store.viewContext());
    ProviderManager(store.viewContext()).save(*row);
    const QString config = env.value(QStringLiteral("XDG_CONFIG_HOME")) + QStringLiteral("/velmora/");
    SettingsStore(config + QStringLiteral("group.app.velmora.sqlite"))
        .setValue(rawValue(StorageKey::defaultModel), QStringLiteral("m"));
    SettingsStore(config + QStringLiteral("defaults.sqlite"))
        .setValue(rawValue(StorageKey::thirdPartyDataSharingConsented), true);
}

} // namespace velmora::bench
