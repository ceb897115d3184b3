#include "DesktopIntegration/AccessibilityBus.h"

#include <QDBusConnectionInterface>
#include <QDBusReply>
#include <QDBusVariant>

#include <unistd.h>

namespace velmora {

namespace {

const QString kBusService = QStringLiteral("org.a11y.Bus");
const QString kBusPath = QStringLiteral("/org/a11y/bus");
const QString kStatusInterface = QStringLiteral("org.a11y.Status");
const QString kPropertiesInterface = QStringLiteral("org.freedesktop.DBus.Properties");
const QString kConnectionName = QStringLiteral("velmora-accessibility");

QDBusMessage statusCall(const QString &method)
{
    return QDBusMessage::createMethodCall(kBusService, kBusPath, kPropertiesInterface, method);
}

// Whether the peer answered (an error reply too), rather than leaving the
// call to its limit.
bool answered(const QDBusMessage &reply)
{
    return reply.type() != QDBusMessage::ErrorMessage
           || (reply.errorName() != QLatin1String("org.freedesktop.DBus.Error.NoReply")
               && reply.errorName() != QLatin1String("org.freedesktop.DBus.Error.Timeout"));
}

} // namespace

AccessibilityBus &AccessibilityBus::shared()
{
    static AccessibilityBus bus;
    return bus;
}

bool AccessibilityBus::isEnabled()
{
    QDBusConnection session = QDBusConnection::sessionBus();
    if (!session.isConnected())
        return false;
    // A late answer is a busy session, not a bus that is off: taken as off,
    // the accessibility settings would be offered for nothing.
    return patiently(kBusService, [&] {
        for (const char *property : {"IsEnabled", "ScreenReaderEnabled"}) {
            QDBusMessage get = statusCall(QStringLiteral("Get"));
            get << kStatusInterface << QString::fromLatin1(property);
            const QDBusMessage reply = waitFor(session, get, defaultTimeoutMs);
            if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
                return false;
            if (qvariant_cast<QDBusVariant>(reply.arguments().constFirst()).variant().toBool())
                return true;
        }
        return false;
    });
}

bool AccessibilityBus::setEnabled(bool enabled)
{
    QDBusConnection session = QDBusConnection::sessionBus();
    if (!session.isConnected())
        return false;
    QDBusMessage set = statusCall(QStringLiteral("Set"));
    // Properties.Set expects a variant as its third argument; a bare bool would give the message
    // the wrong signature.
    set << kStatusInterface << QStringLiteral("IsEnabled") << QVariant::fromValue(QDBusVariant(enabled));
    const QDBusMessage reply = session.call(set, QDBus::Block, defaultTimeoutMs);
    return reply.type() == QDBusMessage::ReplyMessage;
}

std::optional<QDBusConnection> AccessibilityBus::connection()
{
    if (m_connection && m_connection->isConnected())
        return m_connection;
    QDBusConnection session = QDBusConnection::sessionBus();
    if (!session.isConnected())
        return std::nullopt;
    const QDBusMessage get =
        QDBusMessage::createMethodCall(kBusService, kBusPath, kBusService, QStringLiteral("GetAddress"));
    const QDBusReply<QString> address = session.call(get, QDBus::Block, 2000);
    if (!address.isValid() || address.value().isEmpty())
        return std::nullopt;
    // Qt keeps connections by name and would hand back the old one for a name still in use, so it
    // is dropped first.
    if (m_connection)
        QDBusConnection::disconnectFromBus(kConnectionName);
    // Unique bus names are given out per bus, so process ids learned on the old one could be wrong
    // here.
    m_pids.clear();
    m_address = address.value();
    QDBusConnection bus = QDBusConnection::connectToBus(m_address, kConnectionName);
    if (!bus.isConnected()) {
        QDBusConnection::disconnectFromBus(kConnectionName);
        m_connection.reset();
        return std::nullopt;
    }
    m_connection = bus;
    return m_connection;
}

void AccessibilityBus::reset()
{
    if (m_connection)
        QDBusConnection::disconnectFromBus(kConnectionName);
    m_connection.reset();
    m_pids.clear();
}

QDBusMessage AccessibilityBus::call(const QDBusMessage &message, int timeoutMs)
{
    std::optional<QDBusConnection> bus = connection();
    if (!bus)
        return message.createErrorReply(QDBusError::Disconnected, QStringLiteral("no accessibility bus"));
    if (isOwnProcess(message.service()))
        return message.createErrorReply(QDBusError::AccessDenied, QStringLiteral("own process"));
    return waitFor(*bus, message, timeoutMs);
}

QDBusMessage AccessibilityBus::waitFor(QDBusConnection &connection, const QDBusMessage &message, int timeoutMs)
{
    const QDBusMessage reply = connection.call(message, QDBus::Block, m_late.limitFor(message.service(), timeoutMs));
    m_late.noteReply(message.service(), answered(reply));
    return reply;
}

void AccessibilityBus::send(const QDBusMessage &message)
{
    std::optional<QDBusConnection> bus = connection();
    if (!bus || isOwnProcess(message.service()))
        return;
    QDBusMessage oneWay = message;
    // Without this, a message to a name that has no owner could make the bus start a service.
    oneWay.setAutoStartService(false);
    bus->send(oneWay);
}

std::optional<qint64> AccessibilityBus::processId(const QString &busName)
{
    if (auto it = m_pids.constFind(busName); it != m_pids.cend())
        return *it >= 0 ? std::optional<qint64>(*it) : std::nullopt;
    std::optional<QDBusConnection> bus = connection();
    if (!bus)
        return std::nullopt;
    const QDBusReply<uint> pid = bus->interface()->servicePid(busName);
    // A failed lookup is stored as -1, so the name stays unknown, without another round trip,
    // until the cache is cleared.
    m_pids.insert(busName, pid.isValid() ? qint64(pid.value()) : -1);
    return pid.isValid() ? std::optional<qint64>(pid.value()) : std::nullopt;
}

bool AccessibilityBus::isOwnProcess(const QString &busName)
{
    const std::optional<qint64> pid = processId(busName);
    // An unknown process counts as foreign, so the message still goes out.
    return pid && *pid == qint64(::getpid());
}

} // namespace velmora
