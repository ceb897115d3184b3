/*
 * Types keys into the desktop through the portal's remote desktop session. requestAccess() starts
 * a chain of three requests, CreateSession, SelectDevices and Start, in which answered() handles
 * each answer by sending the next request, until the state becomes ready. From then on key()
 * queues key events and sendNextKey() passes them to the portal one at a time. m_state guards both
 * halves: a second start is ignored while one is running or done, and keys are dropped unless the
 * session is ready. Failures in the chain meet in fail(), which drops the queue and closes the
 * session.
 */
#include "DesktopIntegration/RemoteDesktopKeyboard.h"

#include "DesktopIntegration/PortalAppIdentity.h"
#include "DesktopIntegration/PortalRequest.h"
#include "Foundation/Logger.h"

#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>

namespace velmora {

namespace {

const QString kDesktopService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString kDesktopPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString kRemoteDesktop = QStringLiteral("org.freedesktop.portal.RemoteDesktop");
const QString kPortalSession = QStringLiteral("org.freedesktop.portal.Session");
constexpr uint kKeyboard = 1;
// Kept until the user takes the permission back in the desktop's settings.
constexpr uint kPersistUntilRevoked = 2;

const Logger &remoteDesktopLog()
{
    static const Logger log(QStringLiteral("RemoteDesktop"));
    return log;
}

} // namespace

RemoteDesktopKeyboard &RemoteDesktopKeyboard::shared()
{
    // Created on first use and never deleted, so the reference stays valid until the process ends.
    static RemoteDesktopKeyboard *keyboard = new RemoteDesktopKeyboard;
    return *keyboard;
}

QDBusConnection RemoteDesktopKeyboard::bus() const
{
    return PortalAppIdentity::connection();
}

void RemoteDesktopKeyboard::setRestoreTokenStore(std::function<QString()> load, std::function<void(const QString &)> save)
{
    m_loadToken = std::move(load);
    m_saveToken = std::move(save);
}

bool RemoteDesktopKeyboard::isAvailable()
{
    // m_available has three values: negative means not asked yet, 0 no, 1 yes. The result is kept,
    // so the blocking call, which may take up to 2 seconds, is made once until reset().
    if (m_available < 0) {
        // The portal ties an id to a connection at its first request, so the identity has to be
        // settled before bus() is used.
        PortalAppIdentity::ensure();
        QDBusMessage get = QDBusMessage::createMethodCall(kDesktopService, kDesktopPath,
                                                          QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
        get << kRemoteDesktop << QStringLiteral("version");
        const QDBusMessage reply = bus().call(get, QDBus::Block, 2000);
        m_available = reply.type() == QDBusMessage::ReplyMessage ? 1 : 0;
        // The Get reply wraps the property in a D-Bus variant, hence the double unwrapping. The
        // version decides later whether a permission can be kept.
        if (m_available)
            m_version = qvariant_cast<QDBusVariant>(reply.arguments().value(0)).variant().toUInt();
        else
            setState(State::unavailable);
    }
    return m_available == 1;
}

void RemoteDesktopKeyboard::requestAccess()
{
    // isAvailable() stands last so that a running or finished start costs no D-Bus call. The
    // states idle, refused and unavailable all allow another try.
    if (m_state == State::starting || m_state == State::ready || !isAvailable())
        return;
    setState(State::starting);
    // The counter gives each request its own token and therefore its own request path, so the
    // answer to one step cannot be taken for that of another.
    const QString token = QStringLiteral("velmora_rd%1").arg(++m_tokenCounter);
    request(Step::createSession, QStringLiteral("CreateSession"),
            {QVariantMap{{QStringLiteral("handle_token"), token},
                         {QStringLiteral("session_handle_token"), QStringLiteral("velmora_keyboard")}}},
            token);
}

void RemoteDesktopKeyboard::request(Step step, const QString &method, const QList<QVariant> &arguments,
                                    const QString &token)
{
    // The desktop's question waits for the user: no timeout on the answer.
    m_request = PortalRequest::send(
        bus(), kRemoteDesktop, method, arguments, token,
        [this, step](uint code, const QVariantMap &results) { answered(step, code, results); },
        [this](const QString &why) {
            VLOG_WARNING(remoteDesktopLog(), QStringLiteral("The desktop refused %1").arg(why));
            fail(State::unavailable);
        },
        -1);
}

void RemoteDesktopKeyboard::answered(Step step, uint code, const QVariantMap &results)
{
    // Any code but 0 ends the chain at whichever step it arrives; code 1 differs only in the log
    // line.
    if (code != 0) {
        VLOG_INFO(remoteDesktopLog(), code == 1 ? QStringLiteral("The user did not let Velmora use the keyboard")
                                                : QStringLiteral("The desktop could not give Velmora the keyboard"));
        // A kept permission that no longer holds is forgotten.
        if (m_saveToken)
            m_saveToken(QString());
        fail(State::refused);
        return;
    }
    switch (step) {
    case Step::createSession: {
        const QVariant handle = results.value(QStringLiteral("session_handle"));
        // The handle is accepted both as an object path and as a plain string.
        m_session = handle.canConvert<QDBusObjectPath>() ? handle.value<QDBusObjectPath>().path() : handle.toString();
        if (m_session.isEmpty()) {
            fail(State::unavailable);
            return;
        }
        // Subscribed before the next step, so that a session closed while the user is still being
        // asked is noticed too.
        bus().connect(kDesktopService, m_session, kPortalSession, QStringLiteral("Closed"), this,
                      SLOT(onClosed(QDBusMessage)));
        const QString token = QStringLiteral("velmora_rd%1").arg(++m_tokenCounter);
        QVariantMap options{{QStringLiteral("handle_token"), token}, {QStringLiteral("types"), kKeyboard}};
        // Portals from version 2 on keep the permission.
        if (m_version >= 2) {
            options.insert(QStringLiteral("persist_mode"), kPersistUntilRevoked);
            // Without a load function or a stored token the option is left out, and the request
            // goes on without a permission to restore.
            if (const QString kept = m_loadToken ? m_loadToken() : QString(); !kept.isEmpty())
                options.insert(QStringLiteral("restore_token"), kept);
        }
        request(Step::selectDevices, QStringLiteral("SelectDevices"), {QVariant::fromValue(QDBusObjectPath(m_session)), options},
                token);
        return;
    }
    case Step::selectDevices: {
        const QString token = QStringLiteral("velmora_rd%1").arg(++m_tokenCounter);
        // The empty string is the parent window argument: the desktop's question is tied to no
        // window of ours.
        request(Step::start, QStringLiteral("Start"),
                {QVariant::fromValue(QDBusObjectPath(m_session)), QString(), QVariantMap{{QStringLiteral("handle_token"), token}}},
                token);
        return;
    }
    case Step::start:
        // Success alone is not enough, as the granted devices are a bit mask: 3 & 1 is 1 and
        // passes, 2 & 1 is 0 and counts as refused.
        if (!(results.value(QStringLiteral("devices")).toUInt() & kKeyboard)) {
            VLOG_INFO(remoteDesktopLog(), QStringLiteral("The desktop gave Velmora no keyboard"));
            fail(State::refused);
            return;
        }
        // The returned token replaces the stored one and is what the next SelectDevices offers.
        if (const QVariant kept = results.value(QStringLiteral("restore_token")); kept.isValid() && m_saveToken)
            m_saveToken(kept.toString());
        VLOG_INFO(remoteDesktopLog(), QStringLiteral("Velmora may use the keyboard"));
        setState(State::ready);
        return;
    }
}

void RemoteDesktopKeyboard::onClosed(const QDBusMessage &message)
{
    // fail() and reset() clear m_session, so a late Closed from a session already given up does
    // not match and leaves the state alone.
    if (message.path() != m_session)
        return;
    // The desktop ended the session (the user took the permission back).
    m_session.clear();
    setState(State::idle);
}

void RemoteDesktopKeyboard::key(std::uint32_t keysym, bool pressed)
{
    if (m_state != State::ready)
        return;
    m_keys.emplace_back(keysym, pressed);
    sendNextKey();
}

void RemoteDesktopKeyboard::sendNextKey()
{
    // One call is in flight at a time, which keeps presses and releases in order. If Ctrl down and
    // "v" down are queued together, the second leaves only once the first has been answered.
    if (m_sending || m_keys.empty() || m_state != State::ready)
        return;
    const auto [keysym, pressed] = m_keys.front();
    m_keys.pop_front();
    QDBusMessage call = QDBusMessage::createMethodCall(kDesktopService, kDesktopPath, kRemoteDesktop,
                                                       QStringLiteral("NotifyKeyboardKeysym"));
    call << QVariant::fromValue(QDBusObjectPath(m_session)) << QVariantMap() << int(keysym) << uint(pressed ? 1 : 0);
    m_sending = true;
    auto *watcher = new QDBusPendingCallWatcher(bus().asyncCall(call, 2000), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, watcher] {
        watcher->deleteLater();
        // The reply is not examined: after an error or the 2 second timeout the queue simply moves
        // on to the next key.
        m_sending = false;
        sendNextKey();
    });
}

void RemoteDesktopKeyboard::fail(State state)
{
    m_keys.clear();
    // Close is sent without waiting for its reply, and needs m_session before it is cleared. The
    // state changes last, so listeners to stateChanged() find the queue and session already empty.
    if (!m_session.isEmpty())
        bus().asyncCall(QDBusMessage::createMethodCall(kDesktopService, m_session, kPortalSession, QStringLiteral("Close")));
    m_session.clear();
    setState(state);
}

void RemoteDesktopKeyboard::setState(State state)
{
    if (m_state == state)
        return;
    m_state = state;
    Q_EMIT stateChanged();
}

void RemoteDesktopKeyboard::reset()
{
    // Cancelling first keeps an outstanding answer from restarting the chain after the reset. The
    // state is then set directly, so no stateChanged() is emitted, and the next isAvailable() asks
    // the portal afresh.
    if (m_request)
        m_request->cancel();
    if (!m_session.isEmpty())
        bus().disconnect(kDesktopService, m_session, kPortalSession, QStringLiteral("Closed"), this,
                         SLOT(onClosed(QDBusMessage)));
    m_session.clear();
    m_keys.clear();
    m_sending = false;
    m_available = -1;
    m_version = 0;
    m_state = State::idle;
}

} // namespace velmora
