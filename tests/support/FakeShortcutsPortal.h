#pragma once

// A stand-in for the desktop portal's GlobalShortcuts interface on the test's
// private session bus: it owns org.freedesktop.portal.Desktop on a connection
// of its own and answers through Request objects as the portal does. It
// refuses what the real one refuses: a call whose arguments are not of the
// portal's D-Bus types (CreateSession a{sv}, BindShortcuts oa(sa{sv})sa{sv},
// ListShortcuts oa{sv}), a shortcut list in the options that is not
// a(sa{sv}) (KDE's "Wrong global shortcuts type"), a token that is not a
// string, or a session it did not make. Like KDE's it binds the shortcuts a
// session is created with and nothing else (BindShortcuts answers what the
// session bound); a session made without them binds nothing, as there. It
// records every binding, answers
// ListShortcuts with what it bound, and sends Activated and Deactivated when
// the test presses a shortcut.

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
    // The shortcuts bound now: id -> preferred trigger.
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
    // Calls it refused for their types, with the reason.
    QStringList refusals() const
    {
        QMutexLocker lock(&m_mutex);
        return m_refusals;
    }
    // A desktop that binds nothing (the user dismissed its dialog, say).
    void setBindsNothing(bool nothing)
    {
        QMutexLocker lock(&m_mutex);
        m_bindsNothing = nothing;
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
        if (message.interface() == QLatin1String("org.freedesktop.portal.Session") && member == QLatin1String("Close")) {
            QMutexLocker lock(&m_mutex);
            if (message.path() == m_session) {
                m_session.clear();
                m_sessionShortcuts.clear();
            }
            connection.send(message.createReply());
            return true;
        }
        if (message.interface() != QLatin1String("org.freedesktop.portal.GlobalShortcuts"))
            return false;
        if (member == QLatin1String("CreateSession")) {
            if (message.signature() != QLatin1String("a{sv}"))
                return refuse(message, connection, QStringLiteral("CreateSession takes a{sv}, not ") + message.signature());
            const QVariantMap options = qdbus_cast<QVariantMap>(message.arguments().at(0));
            if (!isString(options, "handle_token") || !isString(options, "session_handle_token"))
                return refuse(message, connection, QStringLiteral("the tokens of CreateSession are strings"));
            // KDE says so in its log and goes on with a session that binds nothing.
            QList<FakePortalShortcut> shortcuts;
            const QVariant value = options.value(QStringLiteral("shortcuts"));
            if (value.canConvert<QDBusArgument>() && value.value<QDBusArgument>().currentSignature() == QLatin1String("a(sa{sv})")) {
                shortcuts = qdbus_cast<QList<FakePortalShortcut>>(value);
            } else {
                QMutexLocker lock(&m_mutex);
                m_refusals.append(QStringLiteral("Wrong global shortcuts type, should be a(sa{sv})"));
            }
            const QString request = requestPath(message.service(), options.value(QStringLiteral("handle_token")).toString());
            QString session;
            {
                QMutexLocker lock(&m_mutex);
                session = QStringLiteral("/org/freedesktop/portal/desktop/session/%1/%2")
                              .arg(sender(message.service()),
                                   options.value(QStringLiteral("session_handle_token")).toString());
                if (session == m_session)
                    return refuse(message, connection, QStringLiteral("the session exists"), lock);
                m_session = session;
                bindLocked(shortcuts);
            }
            connection.send(message.createReply(QVariant::fromValue(QDBusObjectPath(request))));
            respond(request, {{QStringLiteral("session_handle"), session},
                              {QStringLiteral("shortcuts"), QVariant::fromValue(boundList())}});
            return true;
        }
        if (member == QLatin1String("BindShortcuts")) {
            if (message.signature() != QLatin1String("oa(sa{sv})sa{sv}"))
                return refuse(message, connection,
                              QStringLiteral("BindShortcuts takes oa(sa{sv})sa{sv}, not ") + message.signature());
            const QList<FakePortalShortcut> shortcuts = qdbus_cast<QList<FakePortalShortcut>>(message.arguments().at(1));
            const QVariantMap options = qdbus_cast<QVariantMap>(message.arguments().at(3));
            if (!isString(options, "handle_token"))
                return refuse(message, connection, QStringLiteral("the token of BindShortcuts is a string"));
            if (!ownSession(message))
                return refuse(message, connection, QStringLiteral("no such session"));
            Q_UNUSED(shortcuts);
            const QString request = requestPath(message.service(), options.value(QStringLiteral("handle_token")).toString());
            connection.send(message.createReply(QVariant::fromValue(QDBusObjectPath(request))));
            respond(request, {{QStringLiteral("shortcuts"), QVariant::fromValue(boundList())}});
            return true;
        }
        if (member == QLatin1String("ListShortcuts")) {
            if (message.signature() != QLatin1String("oa{sv}"))
                return refuse(message, connection, QStringLiteral("ListShortcuts takes oa{sv}, not ") + message.signature());
            const QVariantMap options = qdbus_cast<QVariantMap>(message.arguments().at(1));
            if (!isString(options, "handle_token") || !ownSession(message))
                return refuse(message, connection, QStringLiteral("ListShortcuts names its session and token"));
            const QString request = requestPath(message.service(), options.value(QStringLiteral("handle_token")).toString());
            connection.send(message.createReply(QVariant::fromValue(QDBusObjectPath(request))));
            respond(request, {{QStringLiteral("shortcuts"), QVariant::fromValue(boundList())}});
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
    static bool isString(const QVariantMap &options, const char *key)
    {
        return options.value(QString::fromLatin1(key)).typeId() == QMetaType::QString;
    }

    bool ownSession(const QDBusMessage &message)
    {
        QMutexLocker lock(&m_mutex);
        return !m_session.isEmpty() && qvariant_cast<QDBusObjectPath>(message.arguments().at(0)).path() == m_session;
    }

    bool refuse(const QDBusMessage &message, const QDBusConnection &connection, const QString &why)
    {
        QMutexLocker lock(&m_mutex);
        return refuse(message, connection, why, lock);
    }
    bool refuse(const QDBusMessage &message, const QDBusConnection &connection, const QString &why, QMutexLocker<QMutex> &)
    {
        m_refusals.append(why);
        connection.send(message.createErrorReply(QStringLiteral("org.freedesktop.DBus.Error.InvalidArgs"), why));
        return true;
    }

    void bindLocked(const QList<FakePortalShortcut> &shortcuts)
    {
        m_sessionShortcuts = shortcuts;
        m_bound.clear();
        if (!m_bindsNothing)
            for (const FakePortalShortcut &shortcut : shortcuts)
                m_bound.insert(shortcut.id, shortcut.properties.value(QStringLiteral("preferred_trigger")).toString());
        ++m_bindings;
    }

    // What the desktop answers: each bound shortcut with its description and keys.
    QList<FakePortalShortcut> boundList()
    {
        QMutexLocker lock(&m_mutex);
        QList<FakePortalShortcut> list;
        for (const FakePortalShortcut &shortcut : std::as_const(m_sessionShortcuts)) {
            if (!m_bound.contains(shortcut.id))
                continue;
            list.append({shortcut.id,
                         {{QStringLiteral("description"), shortcut.properties.value(QStringLiteral("description"))},
                          {QStringLiteral("trigger_description"), m_bound.value(shortcut.id)}}});
        }
        return list;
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
    bool m_bindsNothing = false;
    QString m_session;
    QList<FakePortalShortcut> m_sessionShortcuts;
    QMap<QString, QString> m_bound;
    QStringList m_refusals;
    int m_bindings = 0;
};

} // namespace velmora::test
