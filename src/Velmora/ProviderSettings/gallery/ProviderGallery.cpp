#include "ProviderGallery.h"

#include "Velmora/Notifications/NotificationBus.h"
#include "Velmora/Persistence/ManagedObjectContext.h"
#include "Velmora/Persistence/PersistenceController.h"
#include "Velmora/Persistence/StoredProvider.h"
#include "Velmora/Preferences/Credentials.h"
#include "Velmora/Preferences/SecretStore.h"
#include "Velmora/Preferences/SettingsStore.h"
#include "Velmora/ProviderSettings/FetchModelSheetModel.h"
#include "Velmora/ProviderSettings/ProviderEditor.h"
#include "Velmora/ProviderSettings/ProviderRows.h"
#include "Velmora/ProviderSettings/ProviderSectionViewModel.h"
#include "Velmora/ProviderSettings/ProvidersListViewModel.h"
#include "Velmora/Providers/LLMProviderSettings.h"

#include <QTemporaryDir>

namespace velmora::gallery {

struct ProviderGallery::Store {
    QTemporaryDir dir;
    InMemorySecretStore secrets;
    PersistenceController store{QString(), &secrets};
    NotificationBus bus;
    SettingsStore shared{dir.filePath(QStringLiteral("shared.sqlite"))};
    SettingsStore standard{dir.filePath(QStringLiteral("standard.sqlite"))};
    Credentials credentials{&secrets, shared, standard};

    ProviderSettingsEnvironment environment()
    {
        ProviderSettingsEnvironment env;
        env.context = &store.viewContext();
        env.bus = &bus;
        env.sharedSuite = &shared;
        env.credentials = &credentials;
        env.prefersChineseLanguage = [] { return false; };
        env.reloadModels = []() -> QCoro::Task<> { co_return; };
        // The gallery never stores what its pages show.
        env.autoSaveDelayMs = 1000 * 60 * 60;
        return env;
    }

    void add(const LLMProviderSettings &settings, const QString &name)
    {
        auto row = insertProviderRow(settings.settings(), store.viewContext());
        row->setName(name);
    }
};

ProviderGallery::ProviderGallery(QObject *parent) : QObject(parent), m_store(std::make_unique<Store>())
{
    Store &s = *m_store;
    s.add(LLMProviderSettings(LLMVendor::openai,
                              APIKeyProviderSettings(QStringLiteral("OpenAI"), LLMVendor::openai, QString(),
                                                     QStringLiteral("sk-proj-4f9a2c"),
                                                     QStringList{QStringLiteral("gpt-4.1-mini"),
                                                                 QStringLiteral("o4-mini")})),
          QStringLiteral("OpenAI"));
    s.add(LLMProviderSettings(LLMVendor::anthropic,
                              APIKeyProviderSettings(QStringLiteral("Anthropic"), LLMVendor::anthropic, QString(),
                                                     QStringLiteral("sk-ant-77c1"))),
          QStringLiteral("Anthropic"));
    s.add(LLMProviderSettings(LLMVendor::azure,
                              APIKeyProviderSettings(QStringLiteral("Azure"), LLMVendor::azure,
                                                     QStringLiteral("contoso.openai.azure.com"),
                                                     QStringLiteral("3c1d9e"), std::nullopt,
                                                     QMap<QString, QString>{{QStringLiteral("chat-prod"),
                                                                             QStringLiteral("gpt-4o")},
                                                                            {QStringLiteral("mini-eu"),
                                                                             QStringLiteral("gpt-4o-mini")}})),
          QStringLiteral("Azure"));
    s.add(LLMProviderSettings::compatible(
              LLMVendor::openaiCompatible,
              OpenAICompatibleSettings(QStringLiteral("Home server"), LLMVendor::openaiCompatible,
                                       QStringLiteral("http://localhost:8080/v1"), QStringLiteral("Authorization"),
                                       QStringLiteral("local-key"),
                                       QStringList{QStringLiteral("qwen2.5-coder-7b")})),
          QStringLiteral("Home server"));
    s.add(LLMProviderSettings::compatible(LLMVendor::ollama,
                                          OpenAICompatibleSettings(QStringLiteral("Ollama"), LLMVendor::ollama,
                                                                   QStringLiteral("http://127.0.0.1:11434"))),
          QStringLiteral("Ollama"));
    s.store.viewContext().save();
}

ProviderGallery::~ProviderGallery() = default;

ProvidersListViewModel *ProviderGallery::providersList()
{
    return new ProvidersListViewModel(m_store->environment(), this);
}

ProviderSectionViewModel *ProviderGallery::providerSection()
{
    auto *section = new ProviderSectionViewModel(m_store->environment(), this);
    section->selectProvider(0);
    return section;
}

ProviderEditor *ProviderGallery::newProvider(const QString &vendor)
{
    const auto parsed = llmVendorFromRawValue(vendor);
    ProviderEditor *editor = parsed ? makeEditor(*parsed, m_store->environment(), this) : nullptr;
    if (editor)
        editor->appear();
    return editor;
}

ProviderEditor *ProviderGallery::storedProvider(const QString &name)
{
    for (const auto &row : m_store->store.viewContext().fetch<StoredProvider>(StoredProvider::sortedFetchRequest())) {
        if (row->name() == name) {
            ProviderEditor *editor = makeEditor(row, m_store->environment(), this);
            if (editor)
                editor->appear();
            return editor;
        }
    }
    return nullptr;
}

ProviderEditor *ProviderGallery::withRemoteModels(const QString &keyword)
{
    ProviderEditor *editor = storedProvider(QStringLiteral("OpenAI"));
    if (!editor)
        return nullptr;
    editor->modelsFetched({QStringLiteral("gpt-4.1"), QStringLiteral("gpt-4.1-mini"), QStringLiteral("gpt-4.1-nano"),
                           QStringLiteral("gpt-4o"), QStringLiteral("gpt-4o-mini"), QStringLiteral("o3"),
                           QStringLiteral("o4-mini"), QStringLiteral("text-embedding-3-large")});
    editor->fetchSheet()->setKeyword(keyword);
    return editor;
}

} // namespace velmora::gallery
