// The portal's remote desktop keyboard against a portal that checks what the
// real one checks: its D-Bus types, and that keys name a session it started
// ("Invalid session" otherwise). Keys arrive in the order pressed, and a
// permission the desktop lets Velmora keep is kept and handed back next time.
#include "support/Await.h"

#include "DesktopIntegration/RemoteDesktopKeyboard.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <QMutex>
#include <QThread>

#include <gtest/gtest.h>

namespace velmora {
namespace {

// Stands in for the desktop portal on the session bus. Calls are handled on its own thread while
// the test thread reads what was recorded, so the getters copy under the mutex. It keeps one
// session at a time: a new CreateSession replaces the path that later calls must name.
class FakeRemoteDesktopPortal : public QDBusVirtualObject {
public:
    // Uses a named connection of its own, apart from the one QDBusConnection::sessionBus() gives.
    // SubPath brings calls on the session objects below the portal's path here too. The service
    // name is claimed last, so a client that sees the name finds the object and its thread in
    // place.
    FakeRemoteDesktopPortal()
        : m_bus(QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("fake-remote-desktop")))
    {
        m_bus.registerVirtualObject(QStringLiteral("/org/freedesktop/portal/desktop"), this, QDBusConnection::SubPath);
        moveToThread(&m_thread);
        m_thread.start();
        m_registered = m_bus.registerService(QStringLiteral("org.freedesktop.portal.Desktop"));
    }
    ~FakeRemoteDesktopPortal() override
    {
        // Name and object go first so that no new calls come in. The thread must then have
        // finished before its member is destroyed, because destroying a running QThread aborts the
        // process.
        m_bus.unregisterService(QStringLiteral("org.freedesktop.portal.Desktop"));
        m_bus.unregisterObject(QStringLiteral("/org/freedesktop/portal/desktop"), QDBusConnection::UnregisterTree);
        m_thread.quit();
        m_thread.wait();
        QDBusConnection::disconnectFromBus(QStringLiteral("fake-remote-desktop"));
    }

    bool registered() const { return m_registered; }
    QStringList keys() const
    {
        QMutexLocker lock(&m_mutex);
        return m_keys;
    }
    QStringList refusals() const
    {
        QMutexLocker lock(&m_mutex);
        return m_refusals;
    }
    QString restoreTokenAsked() const
    {
        QMutexLocker lock(&m_mutex);
        return m_restoreTokenAsked;
    }

    QString introspect(const QString &) const override { return {}; }

    bool handleMessage(const QDBusMessage &message, const QDBusConnection &connection) override
    {
        const QString member = message.member();
        // Comes before the interface checks because property reads arrive on
        // org.freedesktop.DBus.Properties. Whatever property is asked for, the answer is an
        // unsigned 2 wrapped in a variant.
        if (member == QLatin1String("Get")) {
            connection.send(message.createReply(QVariant::fromValue(QDBusVariant(2u))));
            return true;
        }
        if (message.interface() == QLatin1String("org.freedesktop.portal.Session"))
            return connection.send(message.createReply());
        if (message.interface() != QLatin1String("org.freedesktop.portal.RemoteDesktop"))
            return false;
        // Held until the call is answered. ownSession, refuse and answer rely on it and must not
        // lock again, as this mutex is not recursive.
        QMutexLocker lock(&m_mutex);
        if (member == QLatin1String("CreateSession")) {
            if (message.signature() != QLatin1String("a{sv}"))
                return refuse(message, connection, QStringLiteral("CreateSession takes a{sv}"));
            const QVariantMap options = qdbus_cast<QVariantMap>(message.arguments().at(0));
            // A caller named :1.42 with the token t gets a path ending in session/1_42/t.
            m_session = QStringLiteral("/org/freedesktop/portal/desktop/session/%1/%2")
                            .arg(sender(message.service()), options.value(QStringLiteral("session_handle_token")).toString());
            return answer(message, connection, options, {{QStringLiteral("session_handle"), m_session}});
        }
        if (member == QLatin1String("SelectDevices")) {
            // The signature is tested first, so ownSession reads the first argument only when
            // there is one and it is an object path.
            if (message.signature() != QLatin1String("oa{sv}") || !ownSession(message))
                return refuse(message, connection, QStringLiteral("SelectDevices takes its session and a{sv}"));
            const QVariantMap options = qdbus_cast<QVariantMap>(message.arguments().at(1));
            // D-Bus keeps signed and unsigned apart: a plain int put into the options arrives as
            // Int and is refused.
            if (options.value(QStringLiteral("types")).typeId() != QMetaType::UInt
                || options.value(QStringLiteral("persist_mode")).typeId() != QMetaType::UInt)
                return refuse(message, connection, QStringLiteral("types and persist_mode are u"));
            // A missing option leaves an empty string, which the test takes as no token handed
            // over.
            m_restoreTokenAsked = options.value(QStringLiteral("restore_token")).toString();
            return answer(message, connection, options, {});
        }
        if (member == QLatin1String("Start")) {
            if (message.signature() != QLatin1String("osa{sv}") || !ownSession(message))
                return refuse(message, connection, QStringLiteral("Start takes its session, a parent window and a{sv}"));
            const QVariantMap options = qdbus_cast<QVariantMap>(message.arguments().at(2));
            return answer(message, connection, options,
                          {{QStringLiteral("devices"), 1u}, {QStringLiteral("restore_token"), QStringLiteral("kept-1")}});
        }
        if (member == QLatin1String("NotifyKeyboardKeysym")) {
            if (message.signature() != QLatin1String("oa{sv}iu"))
                return refuse(message, connection, QStringLiteral("NotifyKeyboardKeysym takes oa{sv}iu"));
            // Checked apart from the signature so that a key sent to a wrong or unstarted session
            // is refused with its own reason.
            if (!ownSession(message))
                return refuse(message, connection, QStringLiteral("Invalid session"));
            // Argument 2 is the keysym and argument 3 the state: 0x76 with state 1 is recorded as
            // "+76", with state 0 as "-76".
            m_keys.append((message.arguments().at(3).toUInt() ? QStringLiteral("+") : QStringLiteral("-"))
                          + QString::number(message.arguments().at(2).toInt(), 16));
            return connection.send(message.createReply());
        }
        return false;
    }

private:
    static QString sender(QString unique) { return unique.mid(1).replace(u'.', u'_'); }

    bool ownSession(const QDBusMessage &message) const
    {
        return !m_session.isEmpty() && qvariant_cast<QDBusObjectPath>(message.arguments().at(0)).path() == m_session;
    }
    // Records the reason before sending the error, so a client that has the error will find it in
    // refusals().
    bool refuse(const QDBusMessage &message, const QDBusConnection &connection, const QString &why)
    {
        m_refusals.append(why);
        return connection.send(message.createErrorReply(QStringLiteral("org.freedesktop.DBus.Error.AccessDenied"), why));
    }
    // A portal request is answered in two steps: the reply names a request object, then a Response
    // signal on that object carries code 0, for success, and the results. The path is built from
    // the caller's name and its handle_token, so the caller can work it out and listen before it
    // calls.
    bool answer(const QDBusMessage &message, const QDBusConnection &connection, const QVariantMap &options,
                const QVariantMap &results)
    {
        const QString request = QStringLiteral("/org/freedesktop/portal/desktop/request/%1/%2")
                                    .arg(sender(message.service()), options.value(QStringLiteral("handle_token")).toString());
        connection.send(message.createReply(QVariant::fromValue(QDBusObjectPath(request))));
        QDBusMessage response = QDBusMessage::createSignal(request, QStringLiteral("org.freedesktop.portal.Request"),
                                                           QStringLiteral("Response"));
        response << 0u << results;
        return m_bus.send(response);
    }

    QDBusConnection m_bus;
    QThread m_thread;
    mutable QMutex m_mutex;
    bool m_registered = false;
    QString m_session;
    QString m_restoreTokenAsked;
    QStringList m_keys;
    QStringList m_refusals;
};

TEST(RemoteDesktopKeyboard, KeysGoInTheirOrderAndTheKeptPermissionComesBack)
{
    FakeRemoteDesktopPortal portal;
    ASSERT_TRUE(portal.registered());
    RemoteDesktopKeyboard &keyboard = RemoteDesktopKeyboard::shared();
    // The keyboard is shared by the whole process, so the test begins by resetting it.
    keyboard.reset();
    QString kept;
    // Both functions refer to the local kept, so they have to be replaced before the test returns.
    keyboard.setRestoreTokenStore([&] { return kept; }, [&](const QString &token) { kept = token; });

    keyboard.requestAccess();
    ASSERT_TRUE(test::spinUntil([&] { return keyboard.isReady(); }));
    EXPECT_TRUE(portal.restoreTokenAsked().isEmpty());
    // Checked without a further wait: the token must already be stored when the keyboard says it
    // is ready.
    EXPECT_EQ(kept, QStringLiteral("kept-1"));
    // Ctrl+V as a paste presses it.
    for (const auto &[keysym, pressed] : {std::pair{0xffe3u, true}, {0x76u, true}, {0x76u, false}, {0xffe3u, false}})
        keyboard.key(keysym, pressed);
    // The keys travel over the bus to another thread, so the test polls for all four before
    // comparing their order.
    ASSERT_TRUE(test::spinUntil([&] { return portal.keys().size() == 4; }));
    EXPECT_EQ(portal.keys(), (QStringList{QStringLiteral("+ffe3"), QStringLiteral("+76"), QStringLiteral("-76"),
                                          QStringLiteral("-ffe3")}));
    EXPECT_TRUE(portal.refusals().isEmpty()) << portal.refusals().join(u'\n').toStdString();

    // The next run starts with the permission kept.
    keyboard.reset();
    keyboard.requestAccess();
    ASSERT_TRUE(test::spinUntil([&] { return keyboard.isReady(); }));
    // The same fake now sees the token from its first Start, read back through the store.
    EXPECT_EQ(portal.restoreTokenAsked(), QStringLiteral("kept-1"));
    keyboard.reset();
    // Takes away the functions that refer to kept, which ends with this test while the shared
    // keyboard lives on.
    keyboard.setRestoreTokenStore({}, {});
}

} // namespace
} // namespace velmora
