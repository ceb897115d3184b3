#pragma once

// The desktop session's bus can go away under a running application (the
// session's bus restarted or stopped). The watch hears it on Qt's own
// connection and says, once, what stopped working. GLib's shared connection
// to the same bus, which libraries such as the calendar's data-server client
// use, ends the process when the bus closes it (it raises SIGTERM): the chats
// and the store, which need no bus, would end with it. Whoever brings such a
// library in takes that power from the connection first (the calendar module
// does, on load); at start the watch does it for GLib libraries already in the
// process (a desktop theme's), without linking GLib's D-Bus library itself.
//
// Main thread.

#include <QObject>
#include <QString>

namespace velmora {

class SessionBusWatch : public QObject {
    Q_OBJECT
public:
    static SessionBusWatch &shared();

    // Watches Qt's connection to the session bus, and takes GLib's shared
    // connection's power to end the process when GLib's D-Bus library is
    // already loaded (on a thread of its own: making the connection waits for
    // the bus). Does nothing without a session bus. Once.
    void start();

    // The bus went away: what no longer works.
    bool isLost() const { return m_lost; }
    static QString lostTitle();
    static QString lostMessage();

    // For the connection's own closing, and for tests.
    void busClosed(const QString &reason);

Q_SIGNALS:
    // Once, when the bus went away.
    void lost();

private Q_SLOTS:
    void disconnected();

private:
    bool m_started = false;
    bool m_lost = false;
};

} // namespace velmora
