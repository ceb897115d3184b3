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

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDeadlineTimer>
#include <QHash>
#include <QString>

#include <optional>

namespace velmora {

class AccessibilityBus {
public:
    static AccessibilityBus &shared();

    // org.a11y.Status.IsEnabled of the session's org.a11y.Bus.
    bool isEnabled() const;
    // Switches the bus on (or off); false when the session has no org.a11y.Bus.
    bool setEnabled(bool enabled);

    // The connection to the accessibility bus, made on first use; none when
    // the session has no accessibility bus.
    std::optional<QDBusConnection> connection();
    // Drops the connection so that the next use connects again (the bus
    // restarted, or a test switched sessions).
    void reset();

    // A blocking call; an error reply when the bus is missing, the peer is this
    // process, or the peer does not answer within the timeout.
    QDBusMessage call(const QDBusMessage &message, int timeoutMs = defaultTimeoutMs);
    // Calls that got no reply within their limit, so far: the peer is busy or
    // hung. An error reply (an unknown object, a peer gone) is not one.
    quint64 unansweredCalls() const { return m_unanswered; }
    // Calls to service wait for a reply until deadline (never less than their
    // own limit); an empty service: none waits longer.
    void setPatience(const QString &service, QDeadlineTimer deadline);
    // Runs read (calls to service); when it fails having left a call
    // unanswered, runs it once more with those calls waiting up to
    // patientTimeoutMs: a busy application answers late, and a late answer
    // taken as none makes its field look unreadable. An error reply fails
    // for good and is not asked again. Once the longer wait goes unanswered
    // too the application is taken as hung and not waited for again until it
    // answers a call.
    template <typename Read>
    auto patiently(const QString &service, Read read) -> decltype(read())
    {
        const quint64 before = m_unanswered;
        auto result = read();
        if (result || m_unanswered == before || service == m_hungService)
            return result;
        const QString previousService = m_patientService;
        const QDeadlineTimer previousDeadline = m_patientUntil;
        const quint64 beforePatient = m_unanswered;
        setPatience(service, QDeadlineTimer(patientTimeoutMs));
        result = read();
        setPatience(previousService, previousDeadline);
        if (m_unanswered != beforePatient)
            m_hungService = service;
        return result;
    }
    // Sends without waiting for an answer (nothing is sent to this process).
    void send(const QDBusMessage &message);
    // The process of a bus name on the accessibility bus; cached.
    std::optional<qint64> processId(const QString &busName);
    bool isOwnProcess(const QString &busName);

    static constexpr int defaultTimeoutMs = 500;
    static constexpr int patientTimeoutMs = 2000;

private:
    AccessibilityBus() = default;

    std::optional<QDBusConnection> m_connection;
    QString m_address;
    QHash<QString, qint64> m_pids;
    quint64 m_unanswered = 0;
    QString m_patientService;
    QDeadlineTimer m_patientUntil;
    QString m_hungService;
};

} // namespace velmora
