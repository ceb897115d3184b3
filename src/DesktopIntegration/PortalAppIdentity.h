#pragma once

// Who this process is for the desktop portal. The portal tells an application
// outside a sandbox by an id, and binds its global shortcuts, its remote
// desktop permission and what it remembers of them to that id. A newer portal
// takes the id from the application itself (the host registry); the one of
// Debian 12 reads it from the name of the systemd unit the process runs in
// ("app-<launcher>-<id>-<random>.scope", which the desktop's launchers make).
// A process started from a terminal runs in the terminal's unit: ensure()
// then asks the user's systemd for a scope of its own with our id.
//
// The portal remembers the id of a D-Bus connection from that connection's
// first request, so a connection made for the portal (connection()) is made
// only after ensure(); the application's other portal calls (the colour
// scheme) need no id.
//
//     PortalAppIdentity::ensure();
//     QDBusConnection bus = PortalAppIdentity::connection();

#include <QDBusConnection>
#include <QString>

#include <optional>

namespace velmora {

namespace PortalAppIdentity {

// The installed desktop file's id, "app.velmora.Velmora".
QString applicationId();

// The application id the portal reads from a process's systemd unit, given
// the text of its /proc/<pid>/cgroup; none outside an application's unit.
std::optional<QString> unitApplicationId(const QString &cgroupFile);

enum class Outcome {
    registered,     // the portal's host registry took the id
    alreadyKnown,   // the process runs in a unit of that id
    movedToScope,   // the user's systemd made a scope of that id for it
    unknown,        // the desktop will not know the process by the id
};

// Makes the portal know this process as applicationId(), once; later calls
// answer what the first did. Only a process whose desktop file name is that
// id (the application) registers or moves itself.
Outcome ensure();

// The session bus connection for the portal's requests, made after ensure().
QDBusConnection connection();

} // namespace PortalAppIdentity

} // namespace velmora
