/*
 * Builds the process-wide price service from the cached catalogue, and replaces its single source
 * whenever update() is given another catalogue.
 */
#include "Velmora/Models/ModelPricingService.h"

#include "Foundation/Logger.h"
#include "Velmora/AppShell/ModelUpdaterService.h"
#include "Velmora/Models/CatalogueServices.h"
#include "Velmora/Models/ModelCardPricingProvider.h"

namespace velmora {

ModelPricingService &ModelPricingService::shared()
{
    // The initialiser runs once, and the object is never deleted, so references to it stay valid
    // during static teardown.
    static ModelPricingService *const instance = [] {
        static const Logger log(QStringLiteral("ModelPricingService"));
        auto *service = new ModelPricingService();
        if (auto cached = ModelUpdaterService::cachedCatalogue()) {
            VLOG_INFO(log, QStringLiteral("Loaded %1 providers from cache").arg(cached->providers.size()));
            service->update(cached->providers);
        } else {
            VLOG_INFO(log, QStringLiteral("No cache available, starting with empty providers"));
        }
        return service;
    }();
    // Kept outside the initialiser: a call back into shared() while the static is still being
    // initialised would be undefined behaviour.
    connectCatalogueServices();
    return *instance;
}

void ModelPricingService::update(const QMap<QString, modelcard::Provider> &catalogue)
{
    // Whoever still holds a copy of the old shared pointer keeps a working source over the old
    // catalogue.
    m_providers = {std::make_shared<const ModelCardPricingProvider>(catalogue)};
}

} // namespace velmora
