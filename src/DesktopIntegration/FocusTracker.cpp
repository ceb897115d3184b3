/*
 * Listens for StateChanged signals and turns them into two records, the last focused element of
 * any process and the last one outside our own. start() subscribes to the signal and then
 * registers the event with the accessibility registry. After that stateChanged() updates both
 * records from each message, without a call to ask the sending application for its focus.
 */
#include "DesktopIntegration/FocusTracker.h"

#include "DesktopIntegration/AccessibilityBus.h"

#include <QDBusConnection>
#include <QSet>

namespace velmora {

namespace {

const QString kRegistry = QStringLiteral("org.a11y.atspi.Registry");
const QString kRegistryPath = QStringLiteral("/org/a11y/atspi/registry");

QSet<QString> &registeredEvents()
{
    static QSet<QString> events;
    return events;
}

} // namespace

FocusTracker &FocusTracker::shared()
{
    static FocusTracker tracker;
    return tracker;
}

void FocusTracker::registerEvents(const QStringList &events)
{
    std::optional<QDBusConnection> bus = AccessibilityBus::shared().connection();
    if (!bus)
        return;
    for (const QString &event : events) {
        // The connection's unique name is part of the key, so a new connection registers its
        // events again even though the set lives as long as the process.
        const QString key = bus->baseService() + u'|' + event;
        if (registeredEvents().contains(key))
            continue;
        // Newer registries take the properties wanted with the event and the
        // application it is for; older ones only the event.
        QDBusMessage call = QDBusMessage::createMethodCall(kRegistry, kRegistryPath, kRegistry,
                                                           QStringLiteral("RegisterEvent"));
        call << event << QStringList() << QString();
        QDBusMessage reply = bus->call(call, QDBus::Block, AccessibilityBus::defaultTimeoutMs);
        if (reply.type() != QDBusMessage::ReplyMessage) {
            QDBusMessage shortCall = QDBusMessage::createMethodCall(kRegistry, kRegistryPath, kRegistry,
                                                                    QStringLiteral("RegisterEvent"));
            shortCall << event;
            reply = bus->call(shortCall, QDBus::Block, AccessibilityBus::defaultTimeoutMs);
        }
        // Only an answered registration is remembered; one that failed in both forms is tried
        // again at the next call.
        if (reply.type() == QDBusMessage::ReplyMessage)
            registeredEvents().insert(key);
    }
}

void FocusTracker::start()
{
    std::optional<QDBusConnection> bus = AccessibilityBus::shared().connection();
    if (!bus)
        return;
    if (!m_subscribed || !bus->isConnected()) {
        // The empty service and path match every sender and object.
        m_subscribed = bus->connect(QString(), QString(), QStringLiteral("org.a11y.atspi.Event.Object"),
                                    QStringLiteral("StateChanged"), this, SLOT(stateChanged(QDBusMessage)));
    }
    registerEvents({QStringLiteral("object:state-changed:focused")});
}

void FocusTracker::stateChanged(const QDBusMessage &message)
{
    const QVariantList arguments = message.arguments();
    if (arguments.size() < 2 || arguments.at(0).toString() != QLatin1String("focused"))
        return;
    AccessibleElement element(message.service(), message.path());
    // The second argument is 1 when the state was gained and 0 when it was lost.
    if (arguments.at(1).toInt() == 1) {
        m_last = element;
        if (!AccessibilityBus::shared().isOwnProcess(element.service()))
            m_lastElsewhere = element;
    } else {
        // A loss clears a record only if it still names that element: when B's gain arrives before
        // A's loss, the record already holds B and must stay.
        if (m_last && *m_last == element)
            m_last.reset();
        if (m_lastElsewhere && *m_lastElsewhere == element)
            m_lastElsewhere.reset();
    }
}

} // namespace velmora
