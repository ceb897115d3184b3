/*
 * Tests how a manager starts and stops the services registered with it. Before startAll,
 * registering only stores a service; afterwards it also starts it at once, because the manager
 * remembers that it has started. That state survives stopAll, and repeated registrations or starts
 * are passed on to the services without a check.
 */
#include "Velmora/AppShell/AppServiceManager.h"

#include <gtest/gtest.h>

using namespace velmora;

namespace {

struct CountingService : AppService {
    int starts = 0;
    int stops = 0;
    void start() override { ++starts; }
    void stop() override { ++stops; }
};

struct StartOnly : AppService {
    int starts = 0;
    void start() override { ++starts; }
};

} // namespace

TEST(AppServiceManager, StartsEachServiceOnceWhetherRegisteredBeforeOrAfterStartAll)
{
    AppServiceManager manager;
    auto early = std::make_shared<CountingService>();
    manager.registerService(early);
    EXPECT_EQ(early->starts, 0);
    EXPECT_FALSE(manager.hasStarted());

    manager.startAll();
    EXPECT_TRUE(manager.hasStarted());
    EXPECT_EQ(early->starts, 1);

    auto late = std::make_shared<CountingService>();
    manager.registerService(late);
    EXPECT_EQ(late->starts, 1);
    EXPECT_EQ(early->starts, 1);
    EXPECT_EQ(manager.services().size(), 2);
}

TEST(AppServiceManager, NeitherStartAllNorRegisterDeduplicates)
{
    AppServiceManager manager;
    auto service = std::make_shared<CountingService>();
    manager.registerService(service);
    manager.registerService(service);
    manager.startAll();
    // One object registered twice is started twice by one startAll, and the second startAll brings
    // the count to 2 + 2 = 4.
    EXPECT_EQ(service->starts, 2);
    manager.startAll();
    EXPECT_EQ(service->starts, 4);
}

TEST(AppServiceManager, StopAllStopsInOrderAndKeepsTheStartedState)
{
    AppServiceManager manager;
    manager.stopAll(); // empty: nothing happens

    std::vector<int> order;
    struct Recording : AppService {
        // Both instances write to one shared vector, which makes the stop order across services
        // visible.
        std::vector<int> *order;
        int id;
        void start() override {}
        void stop() override { order->push_back(id); }
    };
    auto a = std::make_shared<Recording>();
    a->order = &order;
    a->id = 1;
    auto b = std::make_shared<Recording>();
    b->order = &order;
    b->id = 2;
    auto quiet = std::make_shared<StartOnly>(); // default stop() does nothing
    manager.registerService(a);
    manager.registerService(quiet);
    manager.registerService(b);
    manager.startAll();
    manager.stopAll();
    EXPECT_EQ(order, (std::vector<int>{1, 2}));
    EXPECT_TRUE(manager.hasStarted());
    EXPECT_EQ(manager.services().size(), 3);

    auto afterStop = std::make_shared<CountingService>();
    manager.registerService(afterStop);
    // stopAll leaves the manager in its started state, so a service registered now starts
    // immediately although the others are stopped.
    EXPECT_EQ(afterStop->starts, 1);
}
