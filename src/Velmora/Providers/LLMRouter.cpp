/*
 * Builds the list of usable providers from the store, credentials, local model folder and system
 * model, then answers lookups against that list. load() appends the sources one after another, and
 * that order matters because the searches over the list take the first match. Lookups try a listed
 * id first; the general ones can fall back to the model service, while the speech and
 * transcription ones stay within the list. Clients are created anew for each candidate examined,
 * through the injected factory if there is one.
 */
#include "Velmora/Providers/LLMRouter.h"

#include "Foundation/Logger.h"
#include "LLMClients/LLMClient.h"
#include "LLMClients/SpeechClient.h"
#include "LLMClients/TranscriptionClient.h"
#include "Velmora/Persistence/StoredProvider.h"
#include "Velmora/Persistence/StoredTeam.h"
#include "Velmora/Persistence/ManagedObjectContext.h"
#include "Velmora/Persistence/PersistenceController.h"
#include "Velmora/Preferences/Credentials.h"
#include "LocalLLMClient/LocalModelClient.h"
#include "Velmora/Providers/LocalModelPathManager.h"
#include "Velmora/Providers/ModelService.h"
#include "Velmora/Providers/SystemLanguageModel.h"

namespace velmora {

namespace {

// The router's choices, for whoever turns the trace level on.
const Logger &trace()
{
    static const Logger logger(QStringLiteral("LLMRouter"));
    return logger;
}

// Works in two passes: ids are assigned and saved first, then usable teams are turned into
// providers. A team therefore gets its id even if it is skipped below for lack of a domain or
// token.
QList<LLMProvider> teamProviders(ManagedObjectContext &context)
{
    auto teams = context.fetch<StoredTeam>(StoredTeam::sortedFetchRequest());
    std::vector<std::shared_ptr<ManagedObject>> assigned;
    for (const auto &team : teams) {
        if (!team->id()) {
            team->setId(QUuid::createUuid());
            assigned.push_back(team);
        }
    }
    // Only the rows given an id are written: a load must never save changes
    // that someone else left pending in the context.
    if (!assigned.empty())
        context.save(assigned);

    QList<LLMProvider> providers;
    for (const auto &team : teams) {
        const QString domain = team->domain().value_or(QString()).trimmed();
        const QString token = team->token().value_or(QString()).trimmed();
        // Values are trimmed beforehand, so a domain of only spaces counts as missing. The id test
        // guards the dereference below.
        if (domain.isEmpty() || token.isEmpty() || !team->id())
            continue;
        providers.append({*team->id(), LLMProviderSettings::team(TeamProviderSettings(domain, token))});
    }
    return providers;
}

// The fetch stands outside the try block, so a store failure reaches the caller of load(), while a
// bad row costs only that row.
QList<LLMProvider> storedProviders(ManagedObjectContext &context)
{
    QList<LLMProvider> providers;
    for (const auto &row : context.fetch<StoredProvider>(StoredProvider::fetchRequest())) {
        const std::optional<QUuid> id = row->providerId();
        if (!id)
            continue;
        try {
            // An empty result is not an error: the row has no data or names a vendor that is not
            // rebuilt from rows.
            if (auto settings = LLMProviderSettings::fromProvider(*row))
                providers.append({*id, std::move(*settings)});
        } catch (const std::exception &) {
            // A row whose settings do not decode is not offered.
        }
    }
    return providers;
}

} // namespace

LLMRouter::LLMRouter(QList<LLMProvider> providers, LLMRouterServices services)
    : m_providers(std::move(providers)), m_services(std::move(services))
{
}

// Appends team servers, stored rows, cloud, local models and system model in that order. Moving a
// block changes which provider wins when several serve the same model.
LLMRouter LLMRouter::load(const LLMRouterSources &sources, LLMRouterServices services)
{
    ManagedObjectContext &context = sources.context ? *sources.context : defaultViewContext();
    QList<LLMProvider> providers = teamProviders(context);
    providers.append(storedProviders(context));

    // An injected token source replaces the stored credential entirely: if it returns only spaces,
    // no cloud provider is listed and the credential is not tried.
    const QString token = (sources.cloudToken ? sources.cloudToken() : Credentials::shared().value(StorageKey::cloudToken))
                              .trimmed();
    if (!token.isEmpty())
        providers.append({cloudProviderID(), LLMProviderSettings::cloud(CloudProviderSettings(token))});

    if (!sources.insideHelperProcess) {
        const QString folder = sources.localModelsFolder.value_or(LocalModelPathManager::modelsDirectory());
        // One entry stands for all local models, and it is listed only when the scan finds at
        // least one.
        if (!LocalModelClient::scanLocalModels(folder).isEmpty())
            providers.append({mlxProviderID(), LLMProviderSettings::mlx()});
    }

    // Unlike the local models, this one is also offered inside helper processes.
    const bool systemModel =
        sources.systemModelAvailable ? sources.systemModelAvailable() : SystemLanguageModel::isAvailable();
    if (systemModel)
        providers.append({foundationModelsProviderID(), LLMProviderSettings::foundationModels()});

    return LLMRouter(std::move(providers), std::move(services));
}

// Built on first use and kept for the life of the program, so the reference can be held.
const LLMRouter &LLMRouter::empty()
{
    static const LLMRouter router{QList<LLMProvider>()};
    return router;
}

QList<LLMProvider> LLMRouter::providers(bool excludingHosted) const
{
    if (!excludingHosted)
        return m_providers;
    QList<LLMProvider> kept;
    for (const LLMProvider &provider : m_providers) {
        // This reads the vendor from the settings struct, not the case that picks the client.
        const LLMVendor vendor = provider.settings.vendor();
        if (vendor != LLMVendor::team && vendor != LLMVendor::cloud)
            kept.append(provider);
    }
    return kept;
}

std::shared_ptr<LLMClient> LLMRouter::makeClient(const LLMProvider &provider) const
{
    return m_services.makeClient ? m_services.makeClient(provider.settings) : provider.settings.makeClient();
}

ModelService &LLMRouter::modelService() const
{
    return m_services.modelService ? *m_services.modelService : ModelService::shared();
}

// Returns a pointer into m_providers, valid only as long as this router; provider() hands out a
// copy instead. Null means no id was given or the id is not in the list, and callers then go on to
// their other rules.
const LLMProvider *LLMRouter::listed(const std::optional<QUuid> &providerId) const
{
    if (!providerId)
        return nullptr;
    for (const LLMProvider &provider : m_providers) {
        if (provider.id == *providerId)
            return &provider;
    }
    return nullptr;
}

// Three steps, each tried only when the one before finds nothing. With a listed id the model is
// not checked, so the provider returned may not serve it.
std::optional<LLMProvider> LLMRouter::provider(const QString &model, const std::optional<QUuid> &providerId) const
{
    if (const LLMProvider *byId = listed(providerId)) {
        VLOG_TRACE(trace(), QStringLiteral(" select provider by ID: ") + byId->name());
        return *byId;
    }
    for (const LLMProvider &candidate : m_providers) {
        // A client is built just to ask this question and then dropped, so a model near the end of
        // the list costs one client per provider before it.
        if (makeClient(candidate)->supportsModel(model)) {
            VLOG_TRACE(trace(), QStringLiteral(" select provider by Model: %1: %2").arg(model, candidate.name()));
            return candidate;
        }
    }
    const QList<LLMProvider> offering = modelService().providers(model);
    VLOG_TRACE(trace(), QStringLiteral(" select provider by Model Service: %1: %2")
                            .arg(model, offering.isEmpty() ? QStringLiteral("Not found") : offering.first().name()));
    if (offering.isEmpty())
        return std::nullopt;
    return offering.first();
}

// Shared search behind the client() template, which supplies the type test and casts the result.
// Unlike provider(), it does not ask the router's own clients about the model but goes straight to
// the model service.
std::shared_ptr<LLMClient> LLMRouter::clientMatching(const QString &model, const std::optional<QUuid> &providerId,
                                                     const std::function<bool(const LLMClient &)> &isWanted) const
{
    if (const LLMProvider *byId = listed(providerId)) {
        auto client = makeClient(*byId);
        // A listed provider of the wrong kind ends the search with null, so a caller's explicit
        // choice is not silently replaced by another provider.
        return isWanted(*client) ? client : nullptr;
    }
    for (const LLMProvider &candidate : modelService().providers(model)) {
        auto client = makeClient(candidate);
        if (isWanted(*client))
            return client;
    }
    return nullptr;
}

std::shared_ptr<SpeechClient> LLMRouter::speechClient() const
{
    for (const LLMProvider &candidate : m_providers) {
        // The cast yields null for clients that do not speak, which moves the loop on to the next
        // provider.
        if (auto client = std::dynamic_pointer_cast<SpeechClient>(makeClient(candidate))) {
            VLOG_TRACE(trace(), QStringLiteral(" select provider for TTS: ") + candidate.name());
            return client;
        }
    }
    return nullptr;
}

// The model parameter is unnamed because it plays no part in the choice.
std::shared_ptr<TranscriptionClient> LLMRouter::transcriptionClient(const QString &,
                                                                    const std::optional<QUuid> &providerId) const
{
    // Returns even when the cast gives null, so the loop below runs only without a listed id.
    if (const LLMProvider *byId = listed(providerId))
        return std::dynamic_pointer_cast<TranscriptionClient>(makeClient(*byId));
    for (const LLMProvider &candidate : m_providers) {
        if (auto client = std::dynamic_pointer_cast<TranscriptionClient>(makeClient(candidate))) {
            VLOG_TRACE(trace(), QStringLiteral(" select provider for Whisper: ") + candidate.name());
            return client;
        }
    }
    return nullptr;
}

} // namespace velmora
