#pragma once

// A small client of the accessibility bus (AT-SPI over D-Bus) for tests that
// use an application as a screen reader or a switch device does: find an
// object by its role and name, press it through its Action interface, read
// its text back. Calls block; the application must be another process.
//
//     AtSpi bus;
//     const AtSpiNode app = bus.applicationOf(process.processId(), 20s);
//     const AtSpiNode ok = bus.find(app, AtSpiRole::PushButton, "OK", 5s);
//     ok.press();

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusReply>
#include <QDBusVariant>
#include <QDeadlineTimer>
#include <QList>
#include <QString>
#include <QThread>

#include <chrono>
#include <functional>
#include <optional>

namespace velmora::test {

// AT-SPI roles the tests look for.
namespace AtSpiRole {
constexpr unsigned CheckBox = 7;
constexpr unsigned Frame = 23;
constexpr unsigned Label = 29;
constexpr unsigned PushButton = 43;
constexpr unsigned Text = 61;
} // namespace AtSpiRole

// The AT-SPI state of an object on screen (a bit number of the state set).
constexpr unsigned kAtSpiShowing = 25;

struct AtSpiNode {
    QString service;
    QString path;
    bool isNull() const { return service.isEmpty(); }
};

// The wire forms: an object reference (so) and an action (sss).
struct AtSpiRef {
    QString service;
    QDBusObjectPath path;
};
struct AtSpiActionInfo {
    QString name, description, keyBinding;
};

inline QDBusArgument &operator<<(QDBusArgument &a, const AtSpiRef &r)
{
    a.beginStructure();
    a << r.service << r.path;
    a.endStructure();
    return a;
}
inline const QDBusArgument &operator>>(const QDBusArgument &a, AtSpiRef &r)
{
    a.beginStructure();
    a >> r.service >> r.path;
    a.endStructure();
    return a;
}
inline QDBusArgument &operator<<(QDBusArgument &a, const AtSpiActionInfo &i)
{
    a.beginStructure();
    a << i.name << i.description << i.keyBinding;
    a.endStructure();
    return a;
}
inline const QDBusArgument &operator>>(const QDBusArgument &a, AtSpiActionInfo &i)
{
    a.beginStructure();
    a >> i.name >> i.description >> i.keyBinding;
    a.endStructure();
    return a;
}

} // namespace velmora::test

Q_DECLARE_METATYPE(velmora::test::AtSpiRef)
Q_DECLARE_METATYPE(velmora::test::AtSpiActionInfo)

namespace velmora::test {

class AtSpi {
public:
    AtSpi()
    {
        qDBusRegisterMetaType<Ref>();
        qDBusRegisterMetaType<QList<Ref>>();
        qDBusRegisterMetaType<ActionInfo>();
        qDBusRegisterMetaType<QList<ActionInfo>>();
        QDBusConnection session = QDBusConnection::sessionBus();
        const QDBusReply<QString> address = session.call(QDBusMessage::createMethodCall(
            QStringLiteral("org.a11y.Bus"), QStringLiteral("/org/a11y/bus"), QStringLiteral("org.a11y.Bus"),
            QStringLiteral("GetAddress")));
        if (address.isValid())
            m_bus = QDBusConnection::connectToBus(address.value(), QStringLiteral("test-atspi"));
    }
    ~AtSpi() { QDBusConnection::disconnectFromBus(QStringLiteral("test-atspi")); }

    bool isConnected() const { return m_bus.isConnected(); }

    // Says to the session's applications that an assistive technology runs,
    // as a screen reader does when it starts: Qt's bridge starts on it.
    static bool enable()
    {
        QDBusMessage set = QDBusMessage::createMethodCall(QStringLiteral("org.a11y.Bus"), QStringLiteral("/org/a11y/bus"),
                                                          QStringLiteral("org.freedesktop.DBus.Properties"),
                                                          QStringLiteral("Set"));
        set << QStringLiteral("org.a11y.Status") << QStringLiteral("IsEnabled") << QVariant::fromValue(QDBusVariant(true));
        return QDBusConnection::sessionBus().call(set).type() == QDBusMessage::ReplyMessage;
    }

    QString name(const AtSpiNode &node) const { return property(node, "org.a11y.atspi.Accessible", "Name").toString(); }
    unsigned role(const AtSpiNode &node) const
    {
        const QDBusReply<uint> reply = call(node, "org.a11y.atspi.Accessible", "GetRole");
        return reply.isValid() ? reply.value() : 0;
    }
    bool hasState(const AtSpiNode &node, unsigned state) const
    {
        const QDBusMessage reply = call(node, "org.a11y.atspi.Accessible", "GetState");
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
            return false;
        QList<uint> words;
        reply.arguments().constFirst().value<QDBusArgument>() >> words;
        return words.size() > int(state / 32) && (words[state / 32] & (1u << (state % 32)));
    }
    QList<AtSpiNode> children(const AtSpiNode &node) const
    {
        const QDBusMessage reply = call(node, "org.a11y.atspi.Accessible", "GetChildren");
        QList<AtSpiNode> nodes;
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
            return nodes;
        QList<Ref> refs;
        reply.arguments().constFirst().value<QDBusArgument>() >> refs;
        for (const Ref &ref : refs)
            nodes.append({ref.service, ref.path.path()});
        return nodes;
    }
    // The names of the object's actions ("Press", "SetFocus", ...).
    QStringList actions(const AtSpiNode &node) const
    {
        const QDBusMessage reply = call(node, "org.a11y.atspi.Action", "GetActions");
        QStringList names;
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
            return names;
        QList<ActionInfo> infos;
        reply.arguments().constFirst().value<QDBusArgument>() >> infos;
        for (const ActionInfo &info : infos)
            names << info.name;
        return names;
    }
    // Runs the action of that name; false when the object has none or refuses.
    bool doAction(const AtSpiNode &node, const QString &action) const
    {
        const int index = int(actions(node).indexOf(action));
        if (index < 0)
            return false;
        const QDBusReply<bool> done = call(node, "org.a11y.atspi.Action", "DoAction", {index});
        return done.isValid() && done.value();
    }
    bool press(const AtSpiNode &node) const { return doAction(node, QStringLiteral("Press")); }
    std::optional<QString> text(const AtSpiNode &node) const
    {
        const QDBusReply<QString> reply = call(node, "org.a11y.atspi.Text", "GetText", {0, -1});
        return reply.isValid() ? std::optional(reply.value()) : std::nullopt;
    }
    bool setText(const AtSpiNode &node, const QString &text) const
    {
        const QDBusReply<bool> done = call(node, "org.a11y.atspi.EditableText", "SetTextContents", {text});
        return done.isValid() && done.value();
    }

    // The application of the process pid, looking until wait has passed.
    AtSpiNode applicationOf(qint64 pid, std::chrono::milliseconds wait) const
    {
        const QDeadlineTimer deadline(wait);
        do {
            for (const AtSpiNode &app : children({QStringLiteral("org.a11y.atspi.Registry"),
                                                  QStringLiteral("/org/a11y/atspi/accessible/root")})) {
                const QDBusReply<uint> owner = m_bus.interface()->servicePid(app.service);
                if (owner.isValid() && qint64(owner.value()) == pid)
                    return app;
            }
            QThread::msleep(100);
        } while (!deadline.hasExpired());
        return {};
    }

    // The first object below root, breadth first, that matches; showing
    // objects only (a closed sheet's may linger on the bus).
    AtSpiNode find(const AtSpiNode &root, const std::function<bool(const AtSpiNode &)> &matches,
                   std::chrono::milliseconds wait = {}) const
    {
        const QDeadlineTimer deadline(wait);
        do {
            QList<AtSpiNode> queue{root};
            for (int visited = 0; !queue.isEmpty() && visited < 20000; ++visited) {
                const AtSpiNode node = queue.takeFirst();
                if (node.path != root.path && !hasState(node, kAtSpiShowing))
                    continue;
                if (matches(node))
                    return node;
                queue.append(children(node));
            }
            QThread::msleep(100);
        } while (!deadline.hasExpired());
        return {};
    }
    AtSpiNode find(const AtSpiNode &root, unsigned wantedRole, const QString &wantedName,
                   std::chrono::milliseconds wait = {}) const
    {
        return find(root, [&](const AtSpiNode &n) { return role(n) == wantedRole && name(n) == wantedName; }, wait);
    }
    // Every showing object below root that matches, in breadth-first order.
    QList<AtSpiNode> findAll(const AtSpiNode &root, const std::function<bool(const AtSpiNode &)> &matches) const
    {
        QList<AtSpiNode> found, queue{root};
        for (int visited = 0; !queue.isEmpty() && visited < 20000; ++visited) {
            const AtSpiNode node = queue.takeFirst();
            if (node.path != root.path && !hasState(node, kAtSpiShowing))
                continue;
            if (matches(node))
                found << node;
            queue.append(children(node));
        }
        return found;
    }

private:
    using Ref = AtSpiRef;
    using ActionInfo = AtSpiActionInfo;

    QDBusMessage call(const AtSpiNode &node, const char *interface, const char *method, const QVariantList &args = {}) const
    {
        QDBusMessage message = QDBusMessage::createMethodCall(node.service, node.path, QString::fromLatin1(interface),
                                                              QString::fromLatin1(method));
        message.setArguments(args);
        return m_bus.call(message, QDBus::Block, 5000);
    }
    QVariant property(const AtSpiNode &node, const char *interface, const char *name) const
    {
        QDBusMessage get = QDBusMessage::createMethodCall(node.service, node.path,
                                                          QStringLiteral("org.freedesktop.DBus.Properties"),
                                                          QStringLiteral("Get"));
        get << QString::fromLatin1(interface) << QString::fromLatin1(name);
        const QDBusMessage reply = m_bus.call(get, QDBus::Block, 5000);
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
            return {};
        return qvariant_cast<QDBusVariant>(reply.arguments().constFirst()).variant();
    }

    QDBusConnection m_bus{QString()};
};

} // namespace velmora::test

