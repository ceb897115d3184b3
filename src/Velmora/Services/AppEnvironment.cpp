/*
 * Holds one router by value beside references to the two services, which must outlive it.
 */
#include "Velmora/Services/AppEnvironment.h"

#include "Velmora/Models/ModelCapabilityService.h"
#include "Velmora/Providers/ModelService.h"

namespace velmora {

AppEnvironment::AppEnvironment(LLMRouter router, ModelService &modelService,
                               ModelCapabilityService &modelCapabilities, QObject *parent)
    : QObject(parent), m_router(std::move(router)), m_modelService(modelService),
      m_modelCapabilities(modelCapabilities)
{
}

AppEnvironment &AppEnvironment::shared()
{
    // Created on first use and not deleted here, so the reference stays valid during static
    // destruction.
    static AppEnvironment *environment =
        new AppEnvironment(LLMRouter::empty(), ModelService::shared(), ModelCapabilityService::shared());
    return *environment;
}

void AppEnvironment::setRouter(LLMRouter router)
{
    // Stored before the signal, so a slot calling router() gets the new one.
    m_router = std::move(router);
    Q_EMIT routerChanged();
}

} // namespace velmora
