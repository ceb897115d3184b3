#include "Velmora/Entry/InstanceBus.h"

#include <QDBusConnection>

#include <gtest/gtest.h>

using namespace velmora;

// Without a session bus (a login over ssh, a bare container) nobody can be running: every call
// says so, and the command goes on to start Velmora itself instead of failing.
TEST(InstanceBusWithoutBus, NobodyAnswers)
{
    const QDBusConnection never(QStringLiteral("velmora-test-never-connected"));
    const QDBusConnection refused =
        QDBusConnection::connectToBus(QStringLiteral("unix:path=/nonexistent/velmora-bus"), QStringLiteral("velmora-test-refused"));
    for (const QDBusConnection *bus : {&never, &refused}) {
        ASSERT_FALSE(bus->isConnected());
        EXPECT_FALSE(InstanceBus::forwardLink(*bus, QStringLiteral("velmora://chat?prompt=hi")));
        EXPECT_FALSE(InstanceBus::activate(*bus));
        EXPECT_FALSE(InstanceBus::pressShortcut(*bus, QStringLiteral("dictation")));
    }
    QDBusConnection::disconnectFromBus(QStringLiteral("velmora-test-refused"));
}
