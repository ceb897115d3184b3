#include "DesktopIntegration/PortalAppIdentity.h"

#include "Foundation/Logger.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QDeadlineTimer>
#include <QFile>
#include <QGuiApplication>
#include <QRegularExpression>
#include <QThread>

#include <unistd.h>

namespace velmora {

namespace {

const QString kPortalConnectionName = QStringLiteral("velmora-portal");

const Logger &identityLog()
{
    static const Logger log(QStringLiteral("DesktopPortal"));
    return log;
}

// One property of a transient unit, as systemd's StartTransientUnit takes it (a(sv)).
struct UnitProperty {
    QString name;
    QDBusVariant value;
};
using UnitProperties = QList<UnitProperty>;
// Properties of auxiliary units (a(sa(sv))); none are asked for.
struct AuxiliaryUnit {
    QString name;
    UnitProperties properties;
};
using AuxiliaryUnits = QList<AuxiliaryUnit>;

QDBusArgument &operator<<(QDBusArgument &argument, const UnitProperty &property)
{
    argument.beginStructure();
    argument << property.name << property.value;
    argument.endStructure();
    return argument;
}

const QDBusArgument &operator>>(const QDBusArgument &argument, UnitProperty &property)
{
    argument.beginStructure();
    argument >> property.name >> property.value;
    argument.endStructure();
    return argument;
}

QDBusArgument &operator<<(QDBusArgument &argument, const AuxiliaryUnit &unit)
{
    argument.beginStructure();
    argument << unit.name << unit.properties;
    argument.endStructure();
    return argument;
}

const QDBusArgument &operator>>(const QDBusArgument &argument, AuxiliaryUnit &unit)
{
    argument.beginStructure();
    argument >> unit.name >> unit.properties;
    argument.endStructure();
    return argument;
}

} // namespace

} // namespace velmora

Q_DECLARE_METATYPE(velmora::UnitProperty)
Q_DECLARE_METATYPE(velmora::AuxiliaryUnit)

namespace velmora {

namespace PortalAppIdentity {

namespace {

QString ownCgroupFile()
{
    QFile file(QStringLiteral("/proc/self/cgroup"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll());
}

bool knownAs(const QString &id)
{
    return unitApplicationId(ownCgroupFile()) == id;
}

// The portal's host registry (portals newer than Debian 12's): the id is
// given, for the connection that asks.
bool registerWithPortal(const QDBusConnection &bus, const QString &id)
{
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.portal.Desktop"), QStringLiteral("/org/freedesktop/portal/desktop"),
        QStringLiteral("org.freedesktop.host.portal.Registry"), QStringLiteral("Register"));
    call << id << QVariantMap();
    return bus.call(call, QDBus::Block, 3000).type() == QDBusMessage::ReplyMessage;
}

// A scope of the user's systemd with our id, holding this process: what a
// desktop launcher would have put it in.
bool moveToOwnScope(const QString &id)
{
    QDBusConnection session = QDBusConnection::sessionBus();
    if (!session.isConnected())
        return false;
    qDBusRegisterMetaType<UnitProperty>();
    qDBusRegisterMetaType<UnitProperties>();
    qDBusRegisterMetaType<AuxiliaryUnit>();
    qDBusRegisterMetaType<AuxiliaryUnits>();
    const QString unit = QStringLiteral("app-%1-%2.scope").arg(id).arg(::getpid());
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.systemd1"), QStringLiteral("/org/freedesktop/systemd1"),
        QStringLiteral("org.freedesktop.systemd1.Manager"), QStringLiteral("StartTransientUnit"));
    call.setAutoStartService(false);
    const UnitProperties properties{
        {QStringLiteral("PIDs"), QDBusVariant(QVariant::fromValue(QList<uint>{uint(::getpid())}))},
        {QStringLiteral("CollectMode"), QDBusVariant(QStringLiteral("inactive-or-failed"))},
    };
    call << unit << QStringLiteral("fail") << QVariant::fromValue(properties) << QVariant::fromValue(AuxiliaryUnits{});
    const QDBusMessage reply = session.call(call, QDBus::Block, 3000);
    if (reply.type() != QDBusMessage::ReplyMessage)
        return false;
    // The job moves the process when it runs, a moment after the answer.
    const QDeadlineTimer deadline(2000);
    while (!knownAs(id)) {
        if (deadline.hasExpired())
            return false;
        QThread::msleep(10);
    }
    return true;
}

} // namespace

QString applicationId()
{
    return QStringLiteral("app.velmora.Velmora");
}

std::optional<QString> unitApplicationId(const QString &cgroupFile)
{
    // The unified hierarchy ("0::") where systemd keeps its units, else its
    // own named one of a legacy layout.
    QString path;
    for (const QString &line : cgroupFile.split(u'\n', Qt::SkipEmptyParts)) {
        const QStringList fields = line.split(u':');
        if (fields.size() < 3)
            continue;
        const QString where = fields.mid(2).join(u':');
        if (fields[0] == QLatin1String("0") && fields[1].isEmpty() && where != QLatin1String("/"))
            path = where;
        else if (fields[1] == QLatin1String("name=systemd") && path.isEmpty())
            path = where;
    }
    // The unit is the first part below the user's manager that is no slice.
    static const QRegularExpression manager(QStringLiteral("^user@\\d+\\.service$"));
    const QStringList parts = path.split(u'/', Qt::SkipEmptyParts);
    qsizetype i = 0;
    while (i < parts.size() && !manager.match(parts[i]).hasMatch())
        ++i;
    for (++i; i < parts.size() && parts[i].endsWith(QLatin1String(".slice")); ++i) {
    }
    if (i >= parts.size())
        return std::nullopt;
    // The portal's own rule for the id in a unit's name.
    static const QRegularExpression unitName(QStringLiteral(
        "^app-(?:[[:alnum:]]+\\-)?(.+?\\..+?\\..+?)(?:[@\\-][[:alnum:]]*)?(?:-autostart)?(?:\\.scope|\\.service|\\.slice)$"));
    const QRegularExpressionMatch match = unitName.match(parts[i]);
    if (!match.hasMatch())
        return std::nullopt;
    return match.captured(1);
}

Outcome ensure()
{
    static const Outcome outcome = [] {
        const QString id = applicationId();
        if (knownAs(id))
            return Outcome::alreadyKnown;
        // Only the application itself names itself so (not a test, say).
        if (QGuiApplication::desktopFileName() != id)
            return Outcome::unknown;
        if (registerWithPortal(connection(), id))
            return Outcome::registered;
        // The portal remembers that this connection named no id: the
        // requests go through a new one.
        QDBusConnection::disconnectFromBus(kPortalConnectionName);
        if (moveToOwnScope(id)) {
            VLOG_INFO(identityLog(), QStringLiteral("Running in the systemd scope of %1").arg(id));
            return Outcome::movedToScope;
        }
        VLOG_WARNING(identityLog(),
                     QStringLiteral("The desktop cannot tell that this process is %1: start Velmora from its desktop "
                                    "entry for its global shortcuts and permissions to be kept")
                         .arg(id));
        return Outcome::unknown;
    }();
    return outcome;
}

QDBusConnection connection()
{
    QDBusConnection bus(kPortalConnectionName);
    if (bus.isConnected())
        return bus;
    return QDBusConnection::connectToBus(QDBusConnection::SessionBus, kPortalConnectionName);
}

} // namespace PortalAppIdentity

} // namespace velmora
