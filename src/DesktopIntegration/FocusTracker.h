#pragma once

// Follows focus changes announced on the accessibility bus, so that the focused
// element of another application is known without searching for it. The bus
// has no "focused element of the desktop": the last element that announced it
// gained the focus stands in, and callers check that it still has it.
// Internal to DesktopIntegration.

#include "DesktopIntegration/AccessibleElement.h"

#include <QDBusMessage>
#include <QObject>
#include <QStringList>

#include <optional>

namespace velmora {

class FocusTracker : public QObject {
    Q_OBJECT
public:
    static FocusTracker &shared();

    // Subscribes to the bus's focus events (again, after the bus restarted).
    void start();
    // The element that last gained the focus, whoever it belongs to.
    std::optional<AccessibleElement> lastFocused() const { return m_last; }
    // The element of another application that last gained the focus: still
    // known while one of our own windows comes up in between.
    std::optional<AccessibleElement> lastFocusedElsewhere() const { return m_lastElsewhere; }

    // Tells the applications on the bus that we listen to these events
    // ("object:state-changed:focused", ...); once per connection and event.
    static void registerEvents(const QStringList &events);

private Q_SLOTS:
    void stateChanged(const QDBusMessage &message);

private:
    FocusTracker() = default;

    bool m_subscribed = false;
    std::optional<AccessibleElement> m_last;
    std::optional<AccessibleElement> m_lastElsewhere;
};

} // namespace velmora
