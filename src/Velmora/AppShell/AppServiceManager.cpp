#include "Velmora/AppShell/AppServiceManager.h"

namespace velmora {

AppServiceManager &AppServiceManager::shared()
{
    static AppServiceManager instance;
    return instance;
}

void AppServiceManager::registerService(std::shared_ptr<AppService> service)
{
    if (!service)
        return;
    m_services.append(service);
    if (m_hasStarted)
        service->start();
}

void AppServiceManager::startAll()
{
    m_hasStarted = true;
    // A service may register another while starting; that one is started by registerService.
    const auto services = m_services;
    for (const auto &service : services)
        service->start();
}

void AppServiceManager::stopAll()
{
    const auto services = m_services;
    for (const auto &service : services)
        service->stop();
}

} // namespace velmora
