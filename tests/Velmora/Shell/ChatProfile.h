#pragma once

// A new user's profile for the real `velmora` program: its configuration,
// data and cache folders in home, with a local chat-completions provider at
// baseURL (no key) whose model "test-model" is the default, and the consent
// to share text with it given.

#include "Velmora/Persistence/ManagedObjectContext.h"
#include "Velmora/Persistence/PersistenceController.h"
#include "Velmora/Persistence/ProviderManager.h"
#include "Velmora/Preferences/SecretStore.h"
#include "Velmora/Preferences/SettingsStore.h"
#include "Velmora/Preferences/StorageKey.h"
#include "Velmora/Providers/LLMProviderSettings.h"
#include "Velmora/Providers/OpenAICompatibleSettings.h"
#include "support/TempDir.h"

#include <QProcessEnvironment>

namespace velmora::test {

// The environment of a process whose home is home, on the X server.
inline QProcessEnvironment profileEnvironment(const TempDir &home)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char *name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"})
        env.insert(QString::fromLatin1(name), home.filePath(QString::fromLatin1(name)));
    env.remove(QStringLiteral("QT_QPA_PLATFORM"));
    env.insert(QStringLiteral("VELMORA_MODEL_CATALOGUE_URL"), QStringLiteral("http://127.0.0.1:9/"));
    return env;
}

// Gives the home of env the provider at baseURL, its model as the default and the consent.
inline void addChatProvider(const QProcessEnvironment &env, const QString &baseURL)
{
    InMemorySecretStore secrets; // the provider needs no key
    PersistenceController store(env.value(QStringLiteral("XDG_DATA_HOME")) + QStringLiteral("/velmora/Velmora.sqlite"),
                                &secrets);
    ManagedObjectContext &context = store.viewContext();
    const OpenAICompatibleSettings settings(QStringLiteral("Local"), LLMVendor::openaiCompatible, baseURL, std::nullopt,
                                            QString(), QStringList{QStringLiteral("test-model")});
    ProviderManager(context).save(*insertProviderRow(settings, context));
    const QString config = env.value(QStringLiteral("XDG_CONFIG_HOME")) + QStringLiteral("/velmora/");
    SettingsStore(config + QStringLiteral("group.app.velmora.sqlite"))
        .setValue(rawValue(StorageKey::defaultModel), QStringLiteral("test-model"));
    SettingsStore(config + QStringLiteral("defaults.sqlite"))
        .setValue(rawValue(StorageKey::thirdPartyDataSharingConsented), true);
}

} // namespace velmora::test
