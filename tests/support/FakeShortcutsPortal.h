#pragma once

// A stand-in for the desktop portal's GlobalShortcuts interface on the test's
// private session bus: it owns org.freedesktop.portal.Desktop on a connection
// of its own, answers CreateSession and BindShortcuts through Request objects
// as the portal does, records every binding, and sends Activated and
// Deactivated when the test presses a shortcut.

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <QDateTime>
#include <QMutex>
#include <QStringList>
#include <QThread>

namespace velmora::test {

struct FakePortalShortcut {
    QString id;
    QVariantMap properties;
};

inline QDBusArgument &operator<<(QDBusArgument &argument, const FakePortalShortcut &shortcut)
{
    argument.beginStructure();
    argument << shortcut.id << shortcut.properties;
    argument.endStructure();
    return argument;
}

inline const QDBusArgument &operator>>(const QDBusArgument &argument, FakePortalShortcut &shortcut)
{
    argument.beginStructure();
    argument >> shortcut.id >> shortcut.properties;
    argument.endStructure();
    return argument;
}

} // namespace velmora::test

Q_DECLARE_METATYPE(velmora::test::FakePortalShortcut)

namespace velmora::test {

class FakeShortcutsPortal : public QDBusVirtualObject {
public:
    FakeShortcutsPortal() : m_bus(QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("fake-portal")))
    {
        qDBusRegisterMetaType<FakePortalShortcut>();
        qDBusRegisterMetaType<QList<FakePortalShortcut>>();
        // Registered before it moves: the bus gives it a child then, which
        // it could not from another thread (the child would be left
        // without a parent, and never freed).
        m_bus.registerVirtualObject(QStringLiteral("/org/freedesktop/portal/desktop"), this,
                                    QDBusConnection::SubPath);
        moveToThread(&m_thread);
        m_thread.start();
        m_registered = m_bus.registerService(QStringLiteral("org.freedesktop.portal.Desktop"));
    }
    ~FakeShortcutsPortal() override
    {
        m_bus.unregisterService(QStringLiteral("org.freedesktop.portal.Desktop"));
        m_bus.unregisterObject(QStringLiteral("/org/freedesktop/portal/desktop"), QDBusConnection::UnregisterTree);
        m_thread.quit();
        m_thread.wait();
        QDBusConnection::disconnectFromBus(QStringLiteral("fake-portal"));
    }

    bool isRegistered() const { return m_registered; }
    // The shortcuts of the last binding: id -> preferred trigger.
    QMap<QString, QString> bound() const
    {
        QMutexLocker lock(&m_mutex);
        return m_bound;
    }
    int bindings() const
    {
        QMutexLocker lock(&m_mutex);
        return m_bindings;
    }

    void press(const QString &id) { signal(QStringLiteral("Activated"), id); }
    void release(const QString &id) { signal(QStringLiteral("Deactivated"), id); }

    QString introspect(const QString &) const override { return {}; }

    bool handleMessage(const QDBusMessage &message, const QDBusConnection &connection) override
    {
        const QString member = message.member();
        if (member == QLatin1String("Get")) {
            connection.send(message.createReply(QVariant::fromValue(QDBusVariant(1u))));
            return true;
        }
        if (member == QLatin1String("CreateSession")) {
            const QVariantMap options = qdbus_cast<QVariantMap>(message.arguments().at(0));
            const QString request = requestPath(message.service(), options.value(QStringLiteral("handle_token")).toString());
            {
                QMutexLocker lock(&m_mutex);
                m_session = QStringLiteral("/org/freedesktop/portal/desktop/session/%1/%2")
                                .arg(sender(message.service()),
                                     options.value(QStringLiteral("session_handle_token")).toString());
            }
            connection.send(message.createReply(QVariant::fromValue(QDBusObjectPath(request))));
            respond(request, {{QStringLiteral("session_handle"), m_session}});
            return true;
        }
        if (member == QLatin1String("BindShortcuts")) {
            const QList<FakePortalShortcut> shortcuts = qdbus_cast<QList<FakePortalShortcut>>(message.arguments().at(1));
            const QVariantMap options = qdbus_cast<QVariantMap>(message.arguments().at(3));
            const QString request = requestPath(message.service(), options.value(QStringLiteral("handle_token")).toString());
            {
                QMutexLocker lock(&m_mutex);
                m_bound.clear();
                for (const FakePortalShortcut &shortcut : shortcuts)
                    m_bound.insert(shortcut.id, shortcut.properties.value(QStringLiteral("preferred_trigger")).toString());
                ++m_bindings;
            }
            connection.send(message.createReply(QVariant::fromValue(QDBusObjectPath(request))));
            respond(request, {{QStringLiteral("shortcuts"), QVariant::fromValue(shortcuts)}});
            return true;
        }
        return false;
    }

private:
    static QString sender(QString unique)
    {
        return unique.mid(1).replace(u'.', u'_');
    }
    static QString requestPath(const QString &unique, const QString &token)
    {
        return QStringLiteral("/org/freedesktop/portal/desktop/request/%1/%2").arg(sender(unique), token);
    }

    void respond(const QString &request, const QVariantMap &results)
    {
        QDBusMessage response =
            QDBusMessage::createSignal(request, QStringLiteral("org.freedesktop.portal.Request"), QStringLiteral("Response"));
        response << 0u << results;
        m_bus.send(response);
    }

    void signal(const QString &name, const QString &id)
    {
        QDBusMessage message = QDBusMessage::createSignal(QStringLiteral("/org/freedesktop/portal/desktop"),
                                                          QStringLiteral("org.freedesktop.portal.GlobalShortcuts"), name);
        QString session;
        {
            QMutexLocker lock(&m_mutex);
            session = m_session;
        }
        message << QVariant::fromValue(QDBusObjectPath(session)) << id
                << quint64(QDateTime::currentMSecsSinceEpoch()) << QVariantMap();
        m_bus.send(message);
    }

    QDBusConnection m_bus;
    QThread m_thread;
    mutable QMutex m_mutex;
    bool m_registered = false;
    QString m_session;
    QMap<QString, QString> m_bound;
    int m_bindings = 0;
};

} // namespace velmora::test
