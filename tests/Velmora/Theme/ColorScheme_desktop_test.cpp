// The settings portal on a private session bus, played by this process.
#include "Velmora/Theme/ColorSchemeWatcher.h"
#include "Velmora/Theme/Theme.h"

#include <gtest/gtest.h>

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <QSignalSpy>

using namespace velmora;

namespace {

const QString kService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString kPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString kInterface = QStringLiteral("org.freedesktop.portal.Settings");

// Answers for a whole object path by hand, without declared D-Bus methods. Only Read on the
// settings interface is handled, and it returns the scheme whatever key is asked for.
class FakePortal : public QDBusVirtualObject {
public:
    // 1 means dark, 2 light, as the test below relies on.
    uint scheme = 1;
    QString introspect(const QString &) const override { return {}; }
    bool handleMessage(const QDBusMessage &message, const QDBusConnection &connection) override
    {
        // Returning false leaves the message to QtDBus, which answers it with an error.
        if (message.interface() != kInterface || message.member() != QLatin1String("Read"))
            return false;
        // The portal's Read wraps the value in two variants.
        const QVariant inner = QVariant::fromValue(QDBusVariant(QVariant(scheme)));
        connection.send(message.createReply(QVariant::fromValue(QDBusVariant(inner))));
        return true;
    }
};

} // namespace

TEST(ColorSchemeWatcher, FollowsThePortalOnTheSessionBus)
{
    // A connection of its own, as the portal is another peer on the bus.
    QDBusConnection bus = QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("fake-portal"));
    ASSERT_TRUE(bus.isConnected());
    FakePortal portal;
    ASSERT_TRUE(bus.registerService(kService));
    ASSERT_TRUE(bus.registerVirtualObject(kPath, &portal));

    Theme &theme = Theme::instance();
    // The system's scheme counts only under the System appearance. Starting from light makes the
    // portal's first answer, dark, a real change that the spy can see.
    theme.setAppearance(Theme::Appearance::System);
    theme.setSystemDark(false);
    QSignalSpy changed(&theme, &Theme::changed);
    {
        ColorSchemeWatcher watcher(theme);
        // The first change comes from the watcher's own read of the portal; wait() runs the event
        // loop that lets this process answer it.
        ASSERT_TRUE(changed.wait(5000));
        EXPECT_TRUE(theme.dark());

        QDBusMessage signal = QDBusMessage::createSignal(kPath, kInterface, QStringLiteral("SettingChanged"));
        signal << QStringLiteral("org.freedesktop.appearance") << QStringLiteral("color-scheme")
               << QVariant::fromValue(QDBusVariant(QVariant(2u)));
        ASSERT_TRUE(bus.send(signal));
        ASSERT_TRUE(changed.wait(5000));
        EXPECT_FALSE(theme.dark());

        // Other settings change nothing.
        QDBusMessage other = QDBusMessage::createSignal(kPath, kInterface, QStringLiteral("SettingChanged"));
        other << QStringLiteral("org.freedesktop.appearance") << QStringLiteral("accent-color")
              << QVariant::fromValue(QDBusVariant(QVariant(1u)));
        // Sent ahead of the dark signal on the same connection, so it is delivered first. A change
        // wrongly caused by it would show up in the count.
        bus.send(other);
        QDBusMessage dark = QDBusMessage::createSignal(kPath, kInterface, QStringLiteral("SettingChanged"));
        dark << QStringLiteral("org.freedesktop.appearance") << QStringLiteral("color-scheme")
             << QVariant::fromValue(QDBusVariant(QVariant(1u)));
        bus.send(dark);
        ASSERT_TRUE(changed.wait(5000));
        EXPECT_TRUE(theme.dark());
        // One change each for the first read, the switch to light and the switch to dark.
        EXPECT_EQ(changed.size(), 3);
    }
    // The watcher is gone by now; the path is released before portal, a local object, is
    // destroyed.
    bus.unregisterObject(kPath);
    bus.unregisterService(kService);
    QDBusConnection::disconnectFromBus(QStringLiteral("fake-portal"));
    // The theme is one instance for the whole process, so it is put back for the tests that
    // follow.
    theme.setSystemDark(false);
    theme.setAppearance(Theme::Appearance::Light);
}
