/*
 * Receives key events of other applications over the accessibility bus and re-emits them as Qt
 * signals. Calling listen() exports one D-Bus object, asks the registry for the wanted keysyms and
 * subscribes to text changes. The registry then calls the Endpoint, which replies first and queues
 * the decoded event to handleDeviceEvent(), where it is filtered and turned into a KeyEvent. Typed
 * line breaks take a separate path through textChanged(). The keysym set is shared state: it
 * decides what still has to be registered, what is accepted, and what to register again when the
 * bus connection changes.
 */
#include "DesktopIntegration/AccessibilityKeyListener.h"

#include "DesktopIntegration/AccessibilityBus.h"
#include "DesktopIntegration/FocusTracker.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <QGuiApplication>
#include <QMetaObject>

namespace velmora {

namespace {

const QString kKeyListenerPath = QStringLiteral("/app/velmora/KeyListener");
const QString kAtspiRegistry = QStringLiteral("org.a11y.atspi.Registry");
const QString kDeviceControllerPath = QStringLiteral("/org/a11y/atspi/registry/deviceeventcontroller");
const QString kDeviceController = QStringLiteral("org.a11y.atspi.DeviceEventController");

// One key of a listener's key set, (iisi): keycode, keysym, key name, unused.
struct ListenedKey {
    qint32 keycode = 0;
    qint32 keysym = 0;
    QString name;
    qint32 unused = 0;
};
using ListenedKeys = QList<ListenedKey>;

// How the registry calls the listener, (bbb): synchronously, may consume, system-wide.
struct ListenerMode {
    bool synchronous = false;
    bool preemptive = false;
    bool global = false;
};

// Writes the fields in the order of the (iisi) signature; the reading operator below must keep the
// same order, since the D-Bus type is derived from what is streamed here.
QDBusArgument &operator<<(QDBusArgument &argument, const ListenedKey &key)
{
    argument.beginStructure();
    argument << key.keycode << key.keysym << key.name << key.unused;
    argument.endStructure();
    return argument;
}

const QDBusArgument &operator>>(const QDBusArgument &argument, ListenedKey &key)
{
    argument.beginStructure();
    argument >> key.keycode >> key.keysym >> key.name >> key.unused;
    argument.endStructure();
    return argument;
}

QDBusArgument &operator<<(QDBusArgument &argument, const ListenerMode &mode)
{
    argument.beginStructure();
    argument << mode.synchronous << mode.preemptive << mode.global;
    argument.endStructure();
    return argument;
}

const QDBusArgument &operator>>(const QDBusArgument &argument, ListenerMode &mode)
{
    argument.beginStructure();
    argument >> mode.synchronous >> mode.preemptive >> mode.global;
    argument.endStructure();
    return argument;
}

// X modifier bits of the registry's events: Shift, Lock, Control, Mod1 (Alt),
// Mod2 (Num Lock), Mod4 (Super).
constexpr uint kShift = 1, kLock = 2, kControl = 4, kMod1 = 8, kMod2 = 16, kMod4 = 64;

// Lock and Num Lock are dropped, so a chord looks the same whether or not they are on: mask 21 (1
// + 4 + 16) gives Shift and Control only.
KeyModifiers modifiersOf(uint mask)
{
    KeyModifiers modifiers;
    if (mask & kShift)
        modifiers |= KeyModifier::Shift;
    if (mask & kControl)
        modifiers |= KeyModifier::Control;
    if (mask & kMod1)
        modifiers |= KeyModifier::Alt;
    if (mask & kMod4)
        modifiers |= KeyModifier::Super;
    return modifiers;
}

// Other keysyms get an empty name; their registration still carries the keysym number.
QString keyName(std::uint32_t keysym)
{
    switch (keysym) {
    case Keysym::Return:
        return QStringLiteral("Return");
    case Keysym::Escape:
        return QStringLiteral("Escape");
    default:
        return {};
    }
}

} // namespace

} // namespace velmora

// Has to stand outside the namespace and before the first QVariant::fromValue() or
// qDBusRegisterMetaType() that uses these types.
Q_DECLARE_METATYPE(velmora::ListenedKey)
Q_DECLARE_METATYPE(velmora::ListenerMode)

namespace velmora {

// The object the registry calls with each key event (org.a11y.atspi.DeviceEventListener).
class AccessibilityKeyListener::Endpoint : public QDBusVirtualObject {
public:
    explicit Endpoint(AccessibilityKeyListener &owner) : m_owner(owner) {}

    QString introspect(const QString &) const override
    {
        return QStringLiteral("<interface name=\"org.a11y.atspi.DeviceEventListener\"><method name=\"NotifyEvent\">"
                              "<arg direction=\"in\" type=\"(uiuuisb)\"/><arg direction=\"out\" type=\"b\"/>"
                              "</method></interface>");
    }

    // Returning false tells QtDBus the message was not handled. Only the NotifyEvent name and the
    // presence of an argument are checked, not the interface.
    bool handleMessage(const QDBusMessage &message, const QDBusConnection &connection) override
    {
        if (message.member() != QLatin1String("NotifyEvent") || message.arguments().isEmpty())
            return false;
        // Answered at once and never consumed: the key goes on to its widget
        // while we look at it.
        connection.send(message.createReply(false));
        const QDBusArgument event = qvariant_cast<QDBusArgument>(message.arguments().constFirst());
        uint type = 0, keycode = 0, modifiers = 0;
        int keysym = 0, timestamp = 0;
        QString text;
        bool isText = false;
        event.beginStructure();
        // The order follows the (uiuuisb) signature given in introspect(). All seven fields are
        // read to get through the structure, though timestamp, text and isText go no further.
        event >> type >> keysym >> keycode >> modifiers >> timestamp >> text >> isText;
        event.endStructure();
        AccessibilityKeyListener *owner = &m_owner;
        // Queued, so that slots connected to keyEvent run from the owner's event loop and not
        // inside the D-Bus dispatch. The values are captured by copy because the message is gone
        // by then.
        QMetaObject::invokeMethod(owner, [owner, type, keysym, keycode, modifiers] {
            owner->handleDeviceEvent(type, keysym, keycode, modifiers);
        }, Qt::QueuedConnection);
        return true;
    }

private:
    AccessibilityKeyListener &m_owner;
};

AccessibilityKeyListener &AccessibilityKeyListener::shared()
{
    // Held by pointer and never deleted, so no destructor runs during static teardown at exit.
    static AccessibilityKeyListener *listener = new AccessibilityKeyListener;
    return *listener;
}

AccessibilityKeyListener::AccessibilityKeyListener() : m_endpoint(std::make_unique<Endpoint>(*this))
{
    // QtDBus can only marshal custom types that are registered, so this has to happen before
    // registerKeys() builds its first call.
    qDBusRegisterMetaType<ListenedKey>();
    qDBusRegisterMetaType<ListenedKeys>();
    qDBusRegisterMetaType<ListenerMode>();
}

AccessibilityKeyListener::~AccessibilityKeyListener() = default;

bool AccessibilityKeyListener::listen(const QList<std::uint32_t> &keysyms)
{
    std::optional<QDBusConnection> bus = AccessibilityBus::shared().connection();
    if (!bus)
        return false;
    // The base service is the unique name the bus gave this connection, so a different name means
    // that earlier registrations do not apply to it.
    if (m_connection != bus->baseService()) {
        // A new connection (first use, or the bus restarted): everything again.
        m_connection = bus->baseService();
        m_followingText = false;
        bus->registerVirtualObject(kKeyListenerPath, m_endpoint.get());
        // Copied before clearing, because registerKeys() fills m_keysyms again as it goes.
        const QList<std::uint32_t> all(m_keysyms.cbegin(), m_keysyms.cend());
        m_keysyms.clear();
        registerKeys(all);
    }
    // Only keys not registered yet are sent; repeating a call with the same keys sends no further
    // registrations.
    QList<std::uint32_t> fresh;
    for (std::uint32_t keysym : keysyms)
        if (!m_keysyms.contains(keysym))
            fresh.append(keysym);
    registerKeys(fresh);
    if (!m_followingText) {
        // Empty service and path match any sender and any object. The flag takes the result of
        // connect(), so a failed subscription is tried again on the next listen().
        m_followingText = bus->connect(QString(), QString(), QStringLiteral("org.a11y.atspi.Event.Object"),
                                       QStringLiteral("TextChanged"), this, SLOT(textChanged(QDBusMessage)));
        FocusTracker::registerEvents({QStringLiteral("object:text-changed")});
    }
    return true;
}

void AccessibilityKeyListener::registerKeys(const QList<std::uint32_t> &keysyms)
{
    if (keysyms.isEmpty())
        return;
    std::optional<QDBusConnection> bus = AccessibilityBus::shared().connection();
    if (!bus)
        return;
    ListenedKeys keys;
    for (std::uint32_t keysym : keysyms) {
        keys.append({0, qint32(keysym), keyName(keysym), 0});
        m_keysyms.insert(keysym);
    }
    // The registry hands a listener the events whose modifiers are exactly its
    // mask: one registration per combination of the modifiers that matter.
    const uint bits[] = {kShift, kLock, kControl, kMod1, kMod2, kMod4};
    // Runs through all 64 subsets of the six bits. Combination 37 (binary 100101) picks entries 0,
    // 2 and 5, which gives the mask 1 + 4 + 64 = 69. Lock and Num Lock are included because
    // otherwise a key pressed while either is on would match no registration.
    for (uint combination = 0; combination < (1u << std::size(bits)); ++combination) {
        uint mask = 0;
        for (std::size_t i = 0; i < std::size(bits); ++i)
            if (combination & (1u << i))
                mask |= bits[i];
        QDBusMessage call = QDBusMessage::createMethodCall(kAtspiRegistry, kDeviceControllerPath, kDeviceController,
                                                           QStringLiteral("RegisterKeystrokeListener"));
        // Key presses and releases (bits 0 and 1 of the event types).
        call << QVariant::fromValue(QDBusObjectPath(kKeyListenerPath)) << QVariant::fromValue(keys) << mask << 3u
             << QVariant::fromValue(ListenerMode{});
        AccessibilityBus::shared().send(call);
    }
}

std::optional<qint64> AccessibilityKeyListener::sinceLastKeyEvent() const
{
    if (!m_lastKeyEvent.isValid())
        return std::nullopt;
    return m_lastKeyEvent.elapsed();
}

// Events for this application's windows or for keys nobody asked for are dropped before the timer
// starts, so sinceLastKeyEvent() counts accepted events only.
void AccessibilityKeyListener::handleDeviceEvent(uint type, int keysym, uint keycode, uint modifiers)
{
    // Our own windows' keys reach the registry too.
    if (QGuiApplication::focusWindow())
        return;
    const std::uint32_t symbol = std::uint32_t(keysym);
    if (!m_keysyms.contains(symbol))
        return;
    m_lastKeyEvent.start();
    KeyEvent event;
    event.keysym = symbol;
    event.keycode = std::uint8_t(keycode);
    event.pressed = type == 0;
    event.modifiers = modifiersOf(modifiers);
    // A press of a key that is already down is a repeat: press, press, release gives isRepeat
    // false, then true, and the release clears the key so the next press is fresh.
    if (event.pressed) {
        event.isRepeat = m_down.contains(symbol);
        m_down.insert(symbol);
    } else {
        m_down.remove(symbol);
    }
    Q_EMIT keyEvent(event);
}

void AccessibilityKeyListener::textChanged(const QDBusMessage &message)
{
    const QVariantList arguments = message.arguments();
    // The first argument tells the kind of change and the fourth holds the text as a variant.
    // Testing the prefix also accepts longer kinds that begin with "insert"; deletions are
    // ignored.
    if (arguments.size() < 4 || !arguments.at(0).toString().startsWith(QLatin1String("insert")))
        return;
    if (AccessibilityBus::shared().isOwnProcess(message.service()))
        return;
    const QString inserted = qvariant_cast<QDBusVariant>(arguments.at(3)).variant().toString();
    static const QString lineBreaks = QStringLiteral("\n\r\u2028\u2029");
    // Stops at the first line break, so a pasted text of many lines gives one signal.
    for (const QChar c : inserted) {
        if (lineBreaks.contains(c)) {
            Q_EMIT lineBreakInserted();
            return;
        }
    }
}

} // namespace velmora
