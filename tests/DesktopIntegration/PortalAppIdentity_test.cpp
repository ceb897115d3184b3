// The application id the desktop portal of Debian 12 reads from the name of
// the systemd unit a process runs in: what a desktop's launcher, Velmora's own
// scope, a terminal and a session give, in both cgroup layouts.
#include "DesktopIntegration/PortalAppIdentity.h"

#include <gtest/gtest.h>

namespace velmora {
namespace {

const QString kUnits = QStringLiteral("0::/user.slice/user-1000.slice/user@1000.service/app.slice/");

TEST(PortalAppIdentity, TheIdIsReadFromTheUnitBelowTheUsersManager)
{
    struct Case {
        const char *name;
        QString cgroup;
        const char *id; // nullptr: none
    };
    const Case cases[] = {
        {"a desktop launcher's scope", kUnits + "app-gnome-app.velmora.Velmora-12345.scope\n", "app.velmora.Velmora"},
        {"Velmora's own scope", kUnits + "app-app.velmora.Velmora-4242.scope\n", "app.velmora.Velmora"},
        {"an autostarted service", kUnits + "app-gnome-app.velmora.Velmora-autostart.service\n", "app.velmora.Velmora"},
        {"an instance of a service", kUnits + "app-app.velmora.Velmora@a1b2.service\n", "app.velmora.Velmora"},
        {"another application", kUnits + "app-flatpak-org.gnome.Terminal-1234.scope\n", "org.gnome.Terminal"},
        // Started from a terminal: the terminal's slice, then a scope of no application.
        {"a terminal's child", kUnits + "app-org.gnome.Terminal.slice/vte-spawn-77.scope\n", nullptr},
        {"an id of two parts", kUnits + "app-gnome-velmora.desktop-9.scope\n", nullptr},
        {"no application's unit", kUnits + "dbus-broker.service\n", nullptr},
        {"the session's scope", QStringLiteral("0::/user.slice/user-1000.slice/session-2.scope\n"), nullptr},
        {"the root", QStringLiteral("0::/\n"), nullptr},
        {"nothing", QString(), nullptr},
        {"the legacy layout",
         QStringLiteral("12:pids:/user.slice/user-1000.slice/user@1000.service\n"
                        "1:name=systemd:/user.slice/user-1000.slice/user@1000.service/app.slice/"
                        "app-gnome-app.velmora.Velmora-3.scope\n0::/\n"),
         "app.velmora.Velmora"},
        {"the unified layout before the legacy one",
         QStringLiteral("1:name=systemd:/user.slice/user-1000.slice/user@1000.service/app.slice/app-org.gnome.Terminal.slice\n") +
             kUnits + "app-gnome-app.velmora.Velmora-5.scope\n",
         "app.velmora.Velmora"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<QString> id = PortalAppIdentity::unitApplicationId(c.cgroup);
        if (c.id) {
            ASSERT_TRUE(id.has_value());
            EXPECT_EQ(*id, QString::fromLatin1(c.id));
        } else {
            EXPECT_FALSE(id.has_value()) << id.value_or(QString()).toStdString();
        }
    }
    EXPECT_EQ(PortalAppIdentity::applicationId(), QStringLiteral("app.velmora.Velmora"));
}

} // namespace
} // namespace velmora
