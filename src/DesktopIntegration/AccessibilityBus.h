#pragma once

// The accessibility bus: the D-Bus bus on which applications publish their
// accessible objects (AT-SPI). Whether it is switched on is this system's
// "trust": on Linux any client may read other applications' text once the bus
// is on, and switching it on is how the permission is asked for.
//
// Calls into other applications are blocking round trips with a short
// timeout, made on the calling (main) thread; a call into this very process is
// never made (its bridge answers on the thread that would be waiting), and a
// caller sees it as a failed call.
//
// Internal to DesktopIntegration; AccessibilityHelper and AccessibleElement are
// the public faces.

#include "DesktopIntegration/LateAnswers.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QHash>
#include <QString>

#include <optional>

namespace velmora {

class AccessibilityBus {
public:
    static AccessibilityBus &shared();

    // org.a11y.Status.IsEnabled of the session's org.a11y.Bus (asked
    // patiently, as a read of an application is).
    bool isEnabled();
    // Switches the bus on (or off); false when the session has no org.a11y.Bus.
    bool setEnabled(bool enabled);

    // The connection to the accessibility bus, made on first use; none when
    // the session has no accessibility bus.
    std::optional<QDBusConnection> connection();
    // Drops the connection so that the next use connects again (the bus
    // restarted, or a test switched sessions).
    void reset();

    // A blocking call; an error reply when the bus is missing, the peer is this
    // process, or the peer does not answer within the timeout (longer while
    // it is read patiently).
    QDBusMessage call(const QDBusMessage &message, int timeoutMs = defaultTimeoutMs);
    // Runs read (calls to service), once more patiently where it left a call
    // unanswered; see LateAnswers.
    template <typename Read>
    auto patiently(const QString &service, Read read) -> decltype(read())
    {
        return m_late.patiently(service, read);
    }
    // Sends without waiting for an answer (nothing is sent to this process).
    void send(const QDBusMessage &message);
    // The process of a bus name on the accessibility bus; cached.
    std::optional<qint64> processId(const QString &busName);
    bool isOwnProcess(const QString &busName);

    static constexpr int defaultTimeoutMs = 500;
    static constexpr int patientTimeoutMs = LateAnswers::patientTimeoutMs;

private:
    AccessibilityBus() = default;
    // A blocking call on connection, waiting as LateAnswers says.
    QDBusMessage waitFor(QDBusConnection &connection, const QDBusMessage &message, int timeoutMs);

    std::optional<QDBusConnection> m_connection;
    QString m_address;
    QHash<QString, qint64> m_pids;
    LateAnswers m_late;
};

} // namespace velmora
