#pragma once

// The desktop session's bus can go away under a running application (the
// session's bus restarted or stopped). GLib's shared connection to it, which
// the keyring's and the calendar's libraries use inside this process, ends
// the process when the bus closes it (it raises SIGTERM): the chats and the
// store, which need no bus, would end with it. The watch keeps that
// connection from ending the process and says, once, what stopped working.
//
// Main thread.

#include <QObject>
#include <QString>

namespace velmora {

class SessionBusWatch : public QObject {
    Q_OBJECT
public:
    static SessionBusWatch &shared();

    // Takes the shared connection's power to end the process and watches it
    // (the connection is made on a thread of its own when nothing made it
    // yet). Does nothing without a session bus. Once.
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

private:
    bool m_started = false;
    bool m_lost = false;
};

} // namespace velmora
