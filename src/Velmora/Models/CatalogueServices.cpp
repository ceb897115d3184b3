/*
 * Fills a ModelCatalogueServices with three callbacks and hands it to the updater, which thereby
 * reaches the capability and pricing services. One overload binds the objects it is given, the
 * other looks up the shared ones at each call.
 */
#include "Velmora/Models/CatalogueServices.h"

#include "Velmora/AppShell/ModelUpdaterService.h"
#include "Velmora/Models/ModelCapabilityService.h"
#include "Velmora/Models/ModelPricingService.h"

#include <mutex>

namespace velmora {

void connectCatalogueServices(ModelUpdaterService &updater, ModelCapabilityService &capabilities,
                              ModelPricingService &pricing)
{
    ModelCatalogueServices services;
    // Captured by reference: both services must live for as long as the updater may run these
    // callbacks.
    services.reloadCapabilities = [&capabilities](const modelcard::ModelCardClient &catalogue) {
        capabilities.update(catalogue.providers);
    };
    services.reloadPricing = [&pricing](const modelcard::ModelCardClient &catalogue) {
        pricing.update(catalogue.providers);
    };
    services.pricingSourceCount = [&pricing] { return pricing.providers().size(); };
    updater.setServices(std::move(services));
}

void connectCatalogueServices()
{
    // The shared services are reached only when a catalogue arrives, so that
    // either of them can connect while it is being created.
    static std::once_flag once;
    // Calling ModelCapabilityService::shared() directly in here would come back to this call_once
    // before it has finished; inside the callbacks it runs later.
    std::call_once(once, [] {
        ModelCatalogueServices services;
        services.reloadCapabilities = [](const modelcard::ModelCardClient &catalogue) {
            ModelCapabilityService::shared().update(catalogue.providers);
        };
        services.reloadPricing = [](const modelcard::ModelCardClient &catalogue) {
            ModelPricingService::shared().update(catalogue.providers);
        };
        services.pricingSourceCount = [] { return ModelPricingService::shared().providers().size(); };
        ModelUpdaterService::shared().setServices(std::move(services));
    });
}

} // namespace velmora
