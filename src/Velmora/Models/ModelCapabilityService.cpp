/*
 * Puts each question to an ordered list of sources until one has an opinion. shared() starts from
 * the cached catalogue, if there is one, and then connects to the updater, whose later catalogues
 * arrive through update() and replace the list.
 */
#include "Velmora/Models/ModelCapabilityService.h"

#include "Velmora/AppShell/ModelUpdaterService.h"
#include "Velmora/Models/CatalogueServices.h"
#include "Velmora/Models/HardCodeModelCapabilityProvider.h"
#include "Velmora/Models/ModelCardCapabilityProvider.h"
#include "Velmora/Models/PatternBasedCapabilityProvider.h"

namespace velmora {

ModelCapabilityService::ModelCapabilityService() : m_providers(defaultProviders()) {}

const ModelCapabilityService::Sources &ModelCapabilityService::defaultProviders()
{
    static const Sources sources{
        std::make_shared<const HardCodeModelCapabilityProvider>(),
        std::make_shared<const PatternBasedCapabilityProvider>(PatternBasedCapabilityProvider::defaultRules()),
    };
    return sources;
}

ModelCapabilityService &ModelCapabilityService::shared()
{
    static ModelCapabilityService *const instance = [] {
        auto *service = new ModelCapabilityService();
        if (auto cached = ModelUpdaterService::cachedCatalogue())
            service->update(cached->providers);
        return service;
    }();
    // Kept outside the initializer, so the instance exists before anything is connected; repeated
    // calls connect nothing more.
    connectCatalogueServices();
    return *instance;
}

void ModelCapabilityService::update(const QMap<QString, modelcard::Provider> &catalogue)
{
    // A copy, so appending to it leaves the shared default list as it is.
    Sources sources = defaultProviders();
    sources.append(std::make_shared<const ModelCardCapabilityProvider>(catalogue));
    m_providers = std::move(sources);
}

CapabilityAnswer ModelCapabilityService::supports(const QString &providerKey, const QString &model,
                                                  ModelCapabilityName capability) const
{
    for (const auto &source : m_providers) {
        // Tests for an opinion, not for true: a false for the reasoning of "gpt-5-chat" ends the
        // search, and the catalogue is not asked.
        if (auto answer = source->capability(providerKey, model, capability))
            return answer;
    }
    return std::nullopt;
}

} // namespace velmora
