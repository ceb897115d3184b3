#include "Velmora/Shell/SessionBusWatch.h"

#include "Foundation/Logger.h"

#include <QDBusConnection>
#include <QMetaObject>

#include <gio/gio.h>

#include <thread>

namespace velmora {

namespace {

Logger &busLog()
{
    static Logger instance(QStringLiteral("SessionBus"));
    return instance;
}

// Emitted in the main context of the thread that made the connection: the
// process's default context, which Qt's event loop runs on the main thread.
void onClosed(GDBusConnection *, gboolean, GError *error, gpointer)
{
    const QString reason = error ? QString::fromUtf8(error->message) : QString();
    QMetaObject::invokeMethod(&SessionBusWatch::shared(), [reason] { SessionBusWatch::shared().busClosed(reason); },
                              Qt::QueuedConnection);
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
    // Without a bus there is nothing to lose (and GLib would try to start one).
    if (!QDBusConnection::sessionBus().isConnected())
        return;
    std::thread([] {
        GError *error = nullptr;
        GDBusConnection *connection = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
        if (!connection) {
            VLOG_WARNING(busLog(), QStringLiteral("Cannot watch the session bus: %1")
                                       .arg(error ? QString::fromUtf8(error->message) : QString()));
            g_clear_error(&error);
            return;
        }
        g_dbus_connection_set_exit_on_close(connection, FALSE);
        g_signal_connect(connection, "closed", G_CALLBACK(onClosed), nullptr);
        if (g_dbus_connection_is_closed(connection))
            onClosed(connection, TRUE, nullptr, nullptr);
        // Kept for the life of the process: GLib's shared connection.
    }).detach();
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
