#pragma once

// Hands every freshly fetched model catalogue to the capability and pricing
// services, in that order, after the catalogue updater has written its cache.

namespace velmora {

class ModelCapabilityService;
class ModelPricingService;
class ModelUpdaterService;

void connectCatalogueServices(ModelUpdaterService &updater, ModelCapabilityService &capabilities,
                              ModelPricingService &pricing);
// The shared services to the shared updater; done once, when the first of the
// two shared services is created (the other is created when a catalogue
// arrives, if it does not exist by then).
void connectCatalogueServices();

} // namespace velmora
