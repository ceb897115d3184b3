/*
 * Carries both ends of the talk between a new launch and the running instance over D-Bus. The free
 * functions are the calling end: they check that the service name is owned, make a blocking call,
 * and return false when the caller finds no instance. InstanceService is the answering end: its
 * slots check their input, run whichever handlers were set, and turn refusals into D-Bus error
 * replies, which callInstance throws again as Error in the launching process. Chat alone replies
 * later, from a coroutine.
 */
#include "Velmora/Entry/InstanceBus.h"

#include "Foundation/Error.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QPointer>

namespace velmora {

namespace InstanceBus {

bool isOwnSchemeLink(const QString &text)
{
    const qsizetype colon = text.indexOf(u':');
    return colon > 0 && text.left(colon).compare(QLatin1String("velmora"), Qt::CaseInsensitive) == 0;
}

namespace {

// Calls the running instance: false when none answers; Error with its reply when it refused.
bool callInstance(const QDBusConnection &bus, const QString &method, const QString &argument)
{
    if (!bus.isConnected() || !bus.interface() || !bus.interface()->isServiceRegistered(serviceName).value())
        return false;
    QDBusMessage call = QDBusMessage::createMethodCall(serviceName, objectPath, interfaceName, method);
    call << argument;
    // Blocks for at most 10 seconds. A timeout also comes back as an error message, so it ends in
    // the throw below, not in false.
    const QDBusMessage reply = bus.call(call, QDBus::Block, 10000);
    if (reply.type() == QDBusMessage::ErrorMessage) {
        // The name vanished between the check and the call: nobody is running.
        if (reply.errorName() == QLatin1String("org.freedesktop.DBus.Error.ServiceUnknown"))
            return false;
        throw Error(reply.errorMessage());
    }
    return true;
}

} // namespace

bool forwardLink(const QDBusConnection &bus, const QString &link)
{
    return callInstance(bus, QStringLiteral("OpenURL"), link);
}

bool activate(const QDBusConnection &bus)
{
    if (!bus.isConnected() || !bus.interface() || !bus.interface()->isServiceRegistered(serviceName).value())
        return false;
    QDBusMessage call = QDBusMessage::createMethodCall(serviceName, objectPath, interfaceName, QStringLiteral("Activate"));
    const QDBusMessage reply = bus.call(call, QDBus::Block, 10000);
    // Unlike callInstance, any error reply, a timeout included, becomes false here and nothing is
    // thrown.
    return reply.type() != QDBusMessage::ErrorMessage;
}

bool pressShortcut(const QDBusConnection &bus, const QString &id)
{
    return callInstance(bus, QStringLiteral("Shortcut"), id);
}

} // namespace InstanceBus

InstanceService::InstanceService(ChatHandler chat, LinkHandler link, QObject *parent)
    : QObject(parent), m_chat(std::move(chat)), m_link(std::move(link))
{
}

bool InstanceService::registerOn(QDBusConnection bus)
{
    if (!bus.isConnected())
        return false;
    // The object first: a launch that finds the name calls it at once.
    if (!bus.registerObject(InstanceBus::objectPath, this, QDBusConnection::ExportAllSlots))
        return false;
    if (!bus.registerService(InstanceBus::serviceName)) {
        // Takes the export back, so a process that failed to get the name leaves no object behind
        // on its connection.
        bus.unregisterObject(InstanceBus::objectPath);
        return false;
    }
    return true;
}

void InstanceService::openLink(const QString &link)
{
    // Must come before parse, which does not look at the scheme itself.
    if (!InstanceBus::isOwnSchemeLink(link))
        throw Error(QStringLiteral("Only velmora links can be opened."));
    const auto action = URLScheme().parse(link); // ParseError carries its own text
    if (!action)
        throw Error(QStringLiteral("The link is not valid."));
    // Both handlers run when both are set, the parsed action first and then the original text;
    // what either throws reaches the caller of openLink.
    if (m_link)
        m_link(*action);
    if (m_linkText)
        m_linkText(link);
}

void InstanceService::Activate()
{
    if (m_activate)
        m_activate();
}

void InstanceService::Shortcut(const QString &id)
{
    const std::optional<DesktopShortcuts::Action> action = DesktopShortcuts::fromId(id);
    if (!action) {
        // Only the first 64 characters of the caller's id are echoed, which bounds the reply.
        sendErrorReply(InstanceBus::errorName, QStringLiteral("There is no shortcut \"%1\".").arg(id.left(64)));
        return;
    }
    if (!m_shortcut) {
        sendErrorReply(InstanceBus::errorName, QStringLiteral("This instance has no windows for its shortcuts."));
        return;
    }
    m_shortcut(*action);
}

void InstanceService::OpenURL(const QString &link)
{
    try {
        openLink(link);
    } catch (const std::exception &e) {
        sendErrorReply(InstanceBus::errorName, errorMessage(e));
    }
}

namespace {
// Everything is taken by value because the coroutine outlives the slot that starts it: the
// handler, the connection and the request must stay alive in its frame until the reply is sent.
QCoro::Task<> answerChat(InstanceService::ChatHandler chat, QDBusConnection bus, QDBusMessage request,
                         std::optional<QString> text, std::optional<QString> prompt)
{
    QDBusMessage reply;
    try {
        auto task = chat(std::move(text), std::move(prompt));
        const QString answer = co_await task;
        reply = request.createReply(answer);
    } catch (const std::exception &e) {
        reply = request.createErrorReply(InstanceBus::errorName, errorMessage(e));
    } catch (...) {
        reply = request.createErrorReply(InstanceBus::errorName, errorMessage(std::current_exception()));
    }
    bus.send(reply);
}
} // namespace

QString InstanceService::Chat(const QString &text, const QString &prompt)
{
    if (!m_chat) {
        sendErrorReply(InstanceBus::errorName, QStringLiteral("Chat is not available."));
        return {};
    }
    // Without this, Qt would send the empty string returned below as the answer; the real reply
    // comes from answerChat.
    setDelayedReply(true);
    // The bus has no absent text: an empty one is the question, and refused.
    answerChat(m_chat, connection(), message(), text,
               prompt.isEmpty() ? std::nullopt : std::optional<QString>(prompt));
    return {};
}

} // namespace velmora
