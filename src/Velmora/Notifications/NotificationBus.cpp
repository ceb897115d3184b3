#include "Velmora/Notifications/NotificationBus.h"


#include <atomic>

namespace velmora {

namespace {
std::atomic<NotificationBus *> g_override{nullptr};

NotificationBus &builtIn()
{
    // Never destroyed: observers may disconnect from it during static teardown.
    static auto *bus = new NotificationBus;
    return *bus;
}
} // namespace

NotificationBus::NotificationBus(QObject *parent) : QObject(parent) {}

NotificationBus &NotificationBus::shared()
{
    if (auto *bus = g_override.load(std::memory_order_acquire))
        return *bus;
    return builtIn();
}

void NotificationBus::setShared(NotificationBus *bus)
{
    g_override.store(bus, std::memory_order_release);
}

} // namespace velmora
