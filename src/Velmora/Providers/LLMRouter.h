#pragma once

// The providers usable at this moment, in a fixed order (team servers, stored
// providers, the vendor cloud, local models, the system model), and the rules
// that pick one for a model, a provider id or a kind of client. A router never
// changes: callers load a fresh one whenever they are about to choose, so
// every choice sees the store and the settings as they are. Main thread only.

#include "LLMClients/LLMClient.h"
#include "Velmora/Providers/LLMProvider.h"

#include <QList>
#include <QString>
#include <QUuid>

#include <functional>
#include <memory>
#include <optional>
#include <type_traits>

namespace velmora {

class ManagedObjectContext;
class ModelService;
class SpeechClient;
class TranscriptionClient;

// Where a router load takes the providers from; every member has the
// application's default.
struct LLMRouterSources {
    ManagedObjectContext *context = nullptr;   // defaultViewContext()
    std::function<QString()> cloudToken;       // the stored cloud token credential
    std::optional<QString> localModelsFolder;  // LocalModelPathManager::modelsDirectory()
    bool insideHelperProcess = false;          // helper processes list no local models
    std::function<bool()> systemModelAvailable; // SystemLanguageModel::isAvailable()
};

// What a router consults besides its list; tests put fakes here.
struct LLMRouterServices {
    ModelService *modelService = nullptr; // ModelService::shared()
    std::function<std::shared_ptr<LLMClient>(const LLMProviderSettings &)> makeClient; // the factory
};

class LLMRouter {
public:
    explicit LLMRouter(QList<LLMProvider> providers, LLMRouterServices services = {});

    // A router over the current providers. Team rows without an id get one and
    // are saved (those rows only). Rows that cannot be used are skipped
    // without a word. Throws StoreError when a fetch or that save fails.
    static LLMRouter load(const LLMRouterSources &sources = {}, LLMRouterServices services = {});
    // The shared router without providers.
    static const LLMRouter &empty();

    // The list in order; with excludingHosted, without team and cloud providers.
    QList<LLMProvider> providers(bool excludingHosted = false) const;

    // The provider with that id when it is listed (whatever it serves), else
    // the first whose client serves the model, else the first that the model
    // service lists for the model (which need not be in this router).
    std::optional<LLMProvider> provider(const QString &model, const std::optional<QUuid> &providerId = std::nullopt) const;

    // The client of the listed provider with that id when it is an I (no other
    // provider is tried); without a listed id, the first client that is an I
    // among the providers the model service lists for the model.
    template<class I>
    std::shared_ptr<I> client(const QString &model, const std::optional<QUuid> &providerId = std::nullopt) const
    {
        return std::dynamic_pointer_cast<I>(clientMatching(model, providerId, [](const LLMClient &c) {
            if constexpr (std::is_base_of_v<I, LLMClient>)
                return true;
            else
                return dynamic_cast<const I *>(&c) != nullptr;
        }));
    }

    // The first provider's client that speaks.
    std::shared_ptr<SpeechClient> speechClient() const;
    // The listed provider's client with that id when it transcribes (no other
    // provider is tried); without a listed id the first client that
    // transcribes, whatever the model.
    std::shared_ptr<TranscriptionClient> transcriptionClient(const QString &model,
                                                             const std::optional<QUuid> &providerId = std::nullopt) const;

private:
    std::shared_ptr<LLMClient> makeClient(const LLMProvider &provider) const;
    ModelService &modelService() const;
    const LLMProvider *listed(const std::optional<QUuid> &providerId) const;
    std::shared_ptr<LLMClient> clientMatching(const QString &model, const std::optional<QUuid> &providerId,
                                              const std::function<bool(const LLMClient &)> &isWanted) const;

    QList<LLMProvider> m_providers;
    LLMRouterServices m_services;
};

} // namespace velmora
