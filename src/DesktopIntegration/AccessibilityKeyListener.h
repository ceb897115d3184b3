#pragma once

// Keys typed into other applications, as their toolkits report them on the
// accessibility bus: where there is no X server to watch (Wayland), the
// accessibility bridges of GTK, Qt and the browsers hand every key event to
// the bus's registry before the widget gets it, and the registry passes the
// keys a listener asked for on to it. The key still reaches its widget; only
// the keys asked for cost a round trip. Also the line breaks that fields of
// other applications report typed into their text, for applications whose
// bridge reports no keys.
//
//     AccessibilityKeyListener &keys = AccessibilityKeyListener::shared();
//     keys.listen({Keysym::Return});
//     connect(&keys, &AccessibilityKeyListener::keyEvent, this, [](const KeyEvent &event) { ... });
//
// Keys typed into this application's own windows are left out. Main thread.

#include "DesktopIntegration/KeyChord.h"

#include <QDBusMessage>
#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QSet>

#include <memory>

namespace velmora {

class AccessibilityKeyListener : public QObject {
    Q_OBJECT
public:
    static AccessibilityKeyListener &shared();
    ~AccessibilityKeyListener() override;

    // Asks the registry for these keys too (and starts following typed line
    // breaks); false when the session has no accessibility bus.
    bool listen(const QList<std::uint32_t> &keysyms);
    // Milliseconds since the bus last reported a key event of another
    // application; none when it never did.
    std::optional<qint64> sinceLastKeyEvent() const;

    // One key event as the registry hands it over (type 0 pressed, 1
    // released; X modifier mask), for tests.
    void handleDeviceEvent(uint type, int keysym, uint keycode, uint modifiers);

Q_SIGNALS:
    void keyEvent(const velmora::KeyEvent &event);
    // Another application's field reported a line break typed into its text.
    void lineBreakInserted();

private Q_SLOTS:
    void textChanged(const QDBusMessage &message);

private:
    class Endpoint;
    AccessibilityKeyListener();
    void registerKeys(const QList<std::uint32_t> &keysyms);

    std::unique_ptr<Endpoint> m_endpoint;
    QString m_connection; // the base service of the accessibility connection registered on
    QSet<std::uint32_t> m_keysyms;
    QSet<std::uint32_t> m_down;
    QElapsedTimer m_lastKeyEvent;
    bool m_followingText = false;
};

} // namespace velmora
