#pragma once

// A store in memory whose secret store can be told to refuse writes (a keyring
// that cannot be reached), a bus and analytics of its own, settings suites in a
// temporary folder: everything the provider screens work with, none of it the
// user's.

#include "support/FlakySecretStore.h"
#include "support/TempDir.h"

#include "Velmora/Analytics/AnalyticsService.h"
#include "Velmora/Analytics/AnalyticsSink.h"
#include "Velmora/Notifications/NotificationBus.h"
#include "Velmora/Persistence/ManagedObjectContext.h"
#include "Velmora/Persistence/PersistenceController.h"
#include "Velmora/Persistence/StoredProvider.h"
#include "Velmora/Preferences/Credentials.h"
#include "Velmora/Preferences/SecretStore.h"
#include "Velmora/Preferences/SettingsStore.h"
#include "Velmora/ProviderSettings/ProviderSettingsEnvironment.h"
#include "Velmora/Providers/LLMProviderSettings.h"

#include <QStringList>

#include <memory>

namespace velmora::test {

class RecordingSink : public AnalyticsSink {
public:
    QStringList events;
    void registerSuperProperties(const AnalyticsProperties &) override {}
    void track(const QString &name, const std::optional<AnalyticsProperties> &) override { events << name; }
    void time(const QString &) override {}
};

struct ProviderSettingsFixture {
    TempDir dir;
    FlakySecretStore secrets;
    PersistenceController store{QString(), &secrets};
    NotificationBus bus;
    std::shared_ptr<RecordingSink> sink = std::make_shared<RecordingSink>();
    AnalyticsService analytics;
    SettingsStore shared{dir.filePath(QStringLiteral("shared.sqlite"))};
    SettingsStore standard{dir.filePath(QStringLiteral("standard.sqlite"))};
    Credentials credentials{&secrets, shared, standard};
    bool chinese = false;
    int reloads = 0;

    ProviderSettingsFixture() { analytics.initialize(sink); }

    ManagedObjectContext &context() { return store.viewContext(); }

    ProviderSettingsEnvironment environment(int autoSaveDelayMs = 0)
    {
        ProviderSettingsEnvironment env;
        env.context = &context();
        env.bus = &bus;
        env.analytics = &analytics;
        env.sharedSuite = &shared;
        env.credentials = &credentials;
        env.prefersChineseLanguage = [this] { return chinese; };
        env.reloadModels = [this]() -> QCoro::Task<> {
            ++reloads;
            co_return;
        };
        env.autoSaveDelayMs = autoSaveDelayMs;
        return env;
    }

    // A stored provider row of the settings, saved.
    std::shared_ptr<StoredProvider> storedProvider(const LLMProviderSettings &settings, const QString &name)
    {
        auto row = insertProviderRow(settings.settings(), context());
        row->setName(name);
        context().save();
        return row;
    }

    std::vector<std::shared_ptr<StoredProvider>> rows()
    {
        return context().fetch<StoredProvider>(StoredProvider::sortedFetchRequest());
    }
};

} // namespace velmora::test
