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
constexpr unsigned Dialog = 16;
constexpr unsigned Frame = 23;
constexpr unsigned Label = 29;
constexpr unsigned ListItem = 32;
constexpr unsigned MenuItem = 35;
constexpr unsigned PopupMenu = 41;
constexpr unsigned PushButton = 43;
constexpr unsigned Text = 61;
} // namespace AtSpiRole

// AT-SPI states (bit numbers of the state set): checked, focused, on screen.
constexpr unsigned kAtSpiChecked = 4;
constexpr unsigned kAtSpiFocused = 12;
constexpr unsigned kAtSpiShowing = 25;

// Keys as the registry synthesizes them: X key symbols, and the modifier
// masks held around one.
namespace AtSpiKey {
constexpr unsigned Tab = 0xff09;
constexpr unsigned Return = 0xff0d;
constexpr unsigned Escape = 0xff1b;
constexpr unsigned Up = 0xff52;
constexpr unsigned Down = 0xff54;
constexpr unsigned F10 = 0xffc7;
constexpr unsigned Space = 0x20;
constexpr unsigned Comma = 0x2c;
constexpr unsigned A = 0x61;
constexpr unsigned W = 0x77;
constexpr unsigned ShiftMask = 1;
constexpr unsigned ControlMask = 4;
} // namespace AtSpiKey

struct AtSpiNode {
    QString service;
    QString path;
    bool isNull() const { return service.isEmpty(); }
    bool operator==(const AtSpiNode &) const = default;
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
    QString description(const AtSpiNode &node) const
    {
        return property(node, "org.a11y.atspi.Accessible", "Description").toString();
    }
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

    // A key pressed and released as the registry synthesizes it for the
    // window that has the keyboard, with modifiers (masks) held around it.
    bool key(unsigned keysym, unsigned modifiers = 0) const
    {
        if (modifiers && !synthesize(int(modifiers), QString(), kLockModifiers))
            return false;
        const bool typed = synthesize(int(keysym), QString(), kKeySym);
        if (modifiers && !synthesize(int(modifiers), QString(), kUnlockModifiers))
            return false;
        return typed;
    }
    // Text typed key by key through the registry.
    bool type(const QString &text) const { return synthesize(0, text, kString); }

    // The object below root that has the keyboard focus: the innermost
    // showing one with the focused state (its dialog and window have it too).
    AtSpiNode focused(const AtSpiNode &root) const
    {
        AtSpiNode found;
        QList<AtSpiNode> queue{root};
        for (int visited = 0; !queue.isEmpty() && visited < 20000; ++visited) {
            const AtSpiNode node = queue.takeFirst();
            if (node.path != root.path && !hasState(node, kAtSpiShowing))
                continue;
            if (hasState(node, kAtSpiFocused))
                found = node;
            queue.append(children(node));
        }
        return found;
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

    // AtspiKeySynthType: a key symbol pressed and released, a string typed,
    // modifiers latched and let go.
    static constexpr unsigned kKeySym = 3;
    static constexpr unsigned kString = 4;
    static constexpr unsigned kLockModifiers = 5;
    static constexpr unsigned kUnlockModifiers = 6;

    bool synthesize(int code, const QString &text, unsigned kind) const
    {
        QDBusMessage message = QDBusMessage::createMethodCall(
            QStringLiteral("org.a11y.atspi.Registry"), QStringLiteral("/org/a11y/atspi/registry/deviceeventcontroller"),
            QStringLiteral("org.a11y.atspi.DeviceEventController"), QStringLiteral("GenerateKeyboardEvent"));
        message.setArguments({code, text, kind});
        const bool sent = m_bus.call(message, QDBus::Block, 5000).type() == QDBusMessage::ReplyMessage;
        // The key reaches the application through the X server, after the call.
        QThread::msleep(60);
        return sent;
    }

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

