#pragma once

#include "Velmora/AppShell/AppService.h"

#include <QList>

#include <memory>

namespace velmora {

// The registry of long-lived services, used on the main thread. Services are
// started and stopped in registration order; one registered after startAll()
// is started at once. Duplicates are neither detected nor merged.
class AppServiceManager {
public:
    AppServiceManager() = default;
    AppServiceManager(const AppServiceManager &) = delete;
    AppServiceManager &operator=(const AppServiceManager &) = delete;

    static AppServiceManager &shared();

    void registerService(std::shared_ptr<AppService> service);
    // Starts every registered service; a second call starts them again.
    void startAll();
    // Stops every registered service; the list and hasStarted() stay as they are.
    void stopAll();

    const QList<std::shared_ptr<AppService>> &services() const { return m_services; }
    bool hasStarted() const { return m_hasStarted; }

private:
    QList<std::shared_ptr<AppService>> m_services;
    bool m_hasStarted = false;
};

} // namespace velmora
