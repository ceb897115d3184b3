#include "Velmora/Shell/SessionBusWatch.h"

#include "Foundation/Logger.h"

#include <QDBusConnection>

#include <dlfcn.h>

#include <thread>

namespace velmora {

namespace {

Logger &busLog()
{
    static Logger instance(QStringLiteral("SessionBus"));
    return instance;
}

// GLib's shared connection loses its power to end the process, when a library
// already loaded uses GLib's D-Bus stack: looked up, so that the application
// itself needs none of it.
void protectLoadedGLibConnection()
{
    void *gio = dlopen("libgio-2.0.so.0", RTLD_LAZY | RTLD_NOLOAD);
    if (!gio)
        return;
    using BusGet = void *(*)(int, void *, void **);
    using SetExitOnClose = void (*)(void *, int);
    auto busGet = reinterpret_cast<BusGet>(dlsym(gio, "g_bus_get_sync"));
    auto setExitOnClose = reinterpret_cast<SetExitOnClose>(dlsym(gio, "g_dbus_connection_set_exit_on_close"));
    if (!busGet || !setExitOnClose) {
        dlclose(gio);
        return;
    }
    std::thread([gio, busGet, setExitOnClose] {
        constexpr int sessionBus = 2; // G_BUS_TYPE_SESSION
        // Kept for the life of the process: GLib holds its shared connection
        // only while someone does, and would make a new one that ends it.
        if (void *connection = busGet(sessionBus, nullptr, nullptr)) {
            setExitOnClose(connection, 0);
        } else {
            VLOG_WARNING(busLog(), QStringLiteral("Cannot reach GLib's session-bus connection"));
        }
        dlclose(gio);
    }).detach();
}

} // namespace

SessionBusWatch &SessionBusWatch::shared()
{
    static SessionBusWatch *const watch = new SessionBusWatch;
    return *watch;
}

void SessionBusWatch::start()
{
    if (m_started)
        return;
    m_started = true;
    QDBusConnection bus = QDBusConnection::sessionBus();
    // Without a bus there is nothing to lose.
    if (!bus.isConnected())
        return;
    // The D-Bus library tells a connection's end with this local signal.
    bus.connect(QString(), QStringLiteral("/org/freedesktop/DBus/Local"), QStringLiteral("org.freedesktop.DBus.Local"),
                QStringLiteral("Disconnected"), this, SLOT(disconnected()));
    protectLoadedGLibConnection();
}

void SessionBusWatch::disconnected()
{
    busClosed(QString());
}

QString SessionBusWatch::lostTitle()
{
    return tr("The session bus went away");
}

QString SessionBusWatch::lostMessage()
{
    return tr("Chats and everything Velmora saves go on. Until Velmora starts again, links and commands from other "
              "applications, global shortcuts, dictation and typing into other applications no longer reach it, and "
              "keys it has not read yet cannot be read from the keyring.");
}

void SessionBusWatch::busClosed(const QString &reason)
{
    if (m_lost)
        return;
    m_lost = true;
    VLOG_WARNING(busLog(), QStringLiteral("The session bus closed%1. Velmora goes on without it: links and commands "
                                          "from other applications, global shortcuts, dictation and typing into other "
                                          "applications, and keyring reads stop working.")
                               .arg(reason.isEmpty() ? QString() : QStringLiteral(" (") + reason + QLatin1Char(')')));
    Q_EMIT lost();
}

} // namespace velmora
