#include "DesktopIntegration/GlobalShortcutsPortal.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusPendingCall>
#include <QDBusVariant>
#include <QTimer>

namespace velmora {

namespace {

const QString kService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString kPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString kInterface = QStringLiteral("org.freedesktop.portal.GlobalShortcuts");
const QString kRequest = QStringLiteral("org.freedesktop.portal.Request");

struct PortalShortcut {
    QString id;
    QVariantMap properties;
};
using PortalShortcuts = QList<PortalShortcut>;

QDBusArgument &operator<<(QDBusArgument &argument, const PortalShortcut &shortcut)
{
    argument.beginStructure();
    argument << shortcut.id << shortcut.properties;
    argument.endStructure();
    return argument;
}

const QDBusArgument &operator>>(const QDBusArgument &argument, PortalShortcut &shortcut)
{
    argument.beginStructure();
    argument >> shortcut.id >> shortcut.properties;
    argument.endStructure();
    return argument;
}

} // namespace

} // namespace velmora

Q_DECLARE_METATYPE(velmora::PortalShortcut)
Q_DECLARE_METATYPE(velmora::PortalShortcuts)

namespace velmora {

GlobalShortcutsPortal &GlobalShortcutsPortal::shared()
{
    static GlobalShortcutsPortal *portal = new GlobalShortcutsPortal;
    return *portal;
}

GlobalShortcutsPortal::GlobalShortcutsPortal()
{
    qDBusRegisterMetaType<PortalShortcut>();
    qDBusRegisterMetaType<PortalShortcuts>();
}

void GlobalShortcutsPortal::reset()
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    bus.disconnect(kService, kPath, kInterface, QStringLiteral("Activated"), this, SLOT(onActivated(QDBusMessage)));
    bus.disconnect(kService, kPath, kInterface, QStringLiteral("Deactivated"), this, SLOT(onDeactivated(QDBusMessage)));
    m_available = -1;
    m_session.clear();
    m_creating = false;
    m_boundIds.clear();
}

bool GlobalShortcutsPortal::isAvailable()
{
    if (m_available < 0) {
        QDBusMessage get = QDBusMessage::createMethodCall(kService, kPath, QStringLiteral("org.freedesktop.DBus.Properties"),
                                                          QStringLiteral("Get"));
        get << kInterface << QStringLiteral("version");
        const QDBusMessage reply = QDBusConnection::sessionBus().call(get, QDBus::Block, 1000);
        m_available = reply.type() == QDBusMessage::ReplyMessage ? 1 : 0;
        if (m_available) {
            QDBusConnection bus = QDBusConnection::sessionBus();
            bus.connect(kService, kPath, kInterface, QStringLiteral("Activated"), this, SLOT(onActivated(QDBusMessage)));
            bus.connect(kService, kPath, kInterface, QStringLiteral("Deactivated"), this,
                        SLOT(onDeactivated(QDBusMessage)));
        }
    }
    return m_available == 1;
}

void GlobalShortcutsPortal::setShortcut(const Shortcut &shortcut)
{
    for (Shortcut &existing : m_shortcuts) {
        if (existing.id == shortcut.id) {
            existing = shortcut;
            scheduleBind();
            return;
        }
    }
    m_shortcuts.append(shortcut);
    scheduleBind();
}

void GlobalShortcutsPortal::removeShortcut(const QString &id)
{
    if (m_shortcuts.removeIf([&](const Shortcut &s) { return s.id == id; }) > 0)
        scheduleBind();
}

void GlobalShortcutsPortal::scheduleBind()
{
    if (m_bindScheduled || !isAvailable())
        return;
    m_bindScheduled = true;
    QTimer::singleShot(0, this, [this] {
        m_bindScheduled = false;
        if (m_session.isEmpty())
            createSession();
        else
            bind();
    });
}

QString GlobalShortcutsPortal::requestPath(const QString &token) const
{
    QString sender = QDBusConnection::sessionBus().baseService().mid(1);
    sender.replace(u'.', u'_');
    return QStringLiteral("/org/freedesktop/portal/desktop/request/%1/%2").arg(sender, token);
}

void GlobalShortcutsPortal::createSession()
{
    if (m_creating)
        return;
    m_creating = true;
    const QString token = QStringLiteral("velmora%1").arg(++m_tokenCounter);
    QDBusConnection bus = QDBusConnection::sessionBus();
    // Listen before asking, so that a quick answer is not missed.
    bus.connect(kService, requestPath(token), kRequest, QStringLiteral("Response"), this,
                SLOT(onSessionCreated(QDBusMessage)));
    QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("CreateSession"));
    call << QVariantMap{{QStringLiteral("handle_token"), token},
                        {QStringLiteral("session_handle_token"), QStringLiteral("velmora")}};
    bus.asyncCall(call);
}

void GlobalShortcutsPortal::onSessionCreated(const QDBusMessage &message)
{
    QDBusConnection::sessionBus().disconnect(kService, message.path(), kRequest, QStringLiteral("Response"), this,
                                             SLOT(onSessionCreated(QDBusMessage)));
    m_creating = false;
    const QVariantList arguments = message.arguments();
    if (arguments.size() < 2 || arguments.at(0).toUInt() != 0)
        return;
    const QVariantMap results = qdbus_cast<QVariantMap>(arguments.at(1));
    const QVariant handle = results.value(QStringLiteral("session_handle"));
    m_session = handle.canConvert<QDBusObjectPath>() ? handle.value<QDBusObjectPath>().path() : handle.toString();
    if (!m_session.isEmpty())
        bind();
}

void GlobalShortcutsPortal::bind()
{
    PortalShortcuts shortcuts;
    for (const Shortcut &shortcut : std::as_const(m_shortcuts)) {
        QVariantMap properties{{QStringLiteral("description"), shortcut.description}};
        if (!shortcut.preferredTrigger.isEmpty())
            properties.insert(QStringLiteral("preferred_trigger"), shortcut.preferredTrigger);
        shortcuts.append({shortcut.id, properties});
    }
    const QString token = QStringLiteral("velmora%1").arg(++m_tokenCounter);
    QDBusConnection bus = QDBusConnection::sessionBus();
    bus.connect(kService, requestPath(token), kRequest, QStringLiteral("Response"), this, SLOT(onBound(QDBusMessage)));
    QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("BindShortcuts"));
    call << QVariant::fromValue(QDBusObjectPath(m_session)) << QVariant::fromValue(shortcuts) << QString()
         << QVariantMap{{QStringLiteral("handle_token"), token}};
    bus.asyncCall(call);
}

void GlobalShortcutsPortal::onBound(const QDBusMessage &message)
{
    QDBusConnection::sessionBus().disconnect(kService, message.path(), kRequest, QStringLiteral("Response"), this,
                                             SLOT(onBound(QDBusMessage)));
    const QVariantList arguments = message.arguments();
    if (arguments.size() < 2 || arguments.at(0).toUInt() != 0)
        return;
    const QVariantMap results = qdbus_cast<QVariantMap>(arguments.at(1));
    const PortalShortcuts bound = qdbus_cast<PortalShortcuts>(results.value(QStringLiteral("shortcuts")));
    m_boundIds.clear();
    for (const PortalShortcut &shortcut : bound)
        m_boundIds.append(shortcut.id);
    Q_EMIT shortcutsBound(m_boundIds);
}

void GlobalShortcutsPortal::onActivated(const QDBusMessage &message)
{
    const QVariantList arguments = message.arguments();
    if (arguments.size() >= 2 && qvariant_cast<QDBusObjectPath>(arguments.at(0)).path() == m_session)
        Q_EMIT activated(arguments.at(1).toString());
}

void GlobalShortcutsPortal::onDeactivated(const QDBusMessage &message)
{
    const QVariantList arguments = message.arguments();
    if (arguments.size() >= 2 && qvariant_cast<QDBusObjectPath>(arguments.at(0)).path() == m_session)
        Q_EMIT deactivated(arguments.at(1).toString());
}

} // namespace velmora
