/*
 * Keeps a wanted set of global shortcuts bound through the desktop portal over D-Bus. setShortcut
 * and removeShortcut edit m_shortcuts and queue a rebind, which closes the old session, copies the
 * set into m_sessionShortcuts and starts a chain of three requests: create the session, bind,
 * list. Each answer comes in through answered, which starts the next step. Meanwhile m_state is
 * binding, and a rebind asked for in that time is only noted in m_rebindAfter. Portal signals are
 * taken only when they name the current m_session.
 */
#include "DesktopIntegration/GlobalShortcutsPortal.h"

#include "DesktopIntegration/PortalAppIdentity.h"
#include "DesktopIntegration/PortalRequest.h"
#include "Foundation/Logger.h"

#include <QDBusArgument>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QTimer>

namespace velmora {

namespace {

const QString kService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString kPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString kInterface = QStringLiteral("org.freedesktop.portal.GlobalShortcuts");
const QString kSession = QStringLiteral("org.freedesktop.portal.Session");
// The same session name in every run: KDE names the shortcuts' component
// after it, so what the user changed there is found again.
const QString kSessionToken = QStringLiteral("velmora");

const Logger &portalLog()
{
    static const Logger log(QStringLiteral("GlobalShortcuts"));
    return log;
}

// One entry of the portal's a(sa{sv}) lists.
struct PortalShortcut {
    QString id;
    QVariantMap properties;
};
using PortalShortcuts = QList<PortalShortcut>;

// The order of the two fields is the wire format (sa{sv}) and has to match the reading operator
// below.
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

// The macro specializes a Qt template and must stand outside any namespace, hence the break in
// velmora here.
Q_DECLARE_METATYPE(velmora::PortalShortcut)
Q_DECLARE_METATYPE(velmora::PortalShortcuts)

namespace velmora {

namespace {

PortalShortcuts portalShortcuts(const QList<GlobalShortcutsPortal::Shortcut> &shortcuts)
{
    PortalShortcuts list;
    for (const GlobalShortcutsPortal::Shortcut &shortcut : shortcuts) {
        QVariantMap properties{{QStringLiteral("description"), shortcut.description}};
        // An empty trigger is left out of the map altogether, so the desktop sees no preference
        // instead of an empty one.
        if (!shortcut.preferredTrigger.isEmpty())
            properties.insert(QStringLiteral("preferred_trigger"), shortcut.preferredTrigger);
        list.append({shortcut.id, properties});
    }
    return list;
}

// Compares position by position: the same entries in another order count as a different set and
// lead to a new session.
bool sameShortcuts(const QList<GlobalShortcutsPortal::Shortcut> &a, const QList<GlobalShortcutsPortal::Shortcut> &b)
{
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i)
        if (a[i].id != b[i].id || a[i].description != b[i].description || a[i].preferredTrigger != b[i].preferredTrigger)
            return false;
    return true;
}

// A session handle may come as a D-Bus object path or as a plain string. Both are brought to text
// so that they can be compared with m_session; a missing value gives an empty text.
QString pathText(const QVariant &value)
{
    return value.canConvert<QDBusObjectPath>() ? value.value<QDBusObjectPath>().path() : value.toString();
}

} // namespace

GlobalShortcutsPortal &GlobalShortcutsPortal::shared()
{
    static GlobalShortcutsPortal *portal = new GlobalShortcutsPortal;
    return *portal;
}

GlobalShortcutsPortal::GlobalShortcutsPortal()
{
    // QtDBus can only marshal types it knows, so both are registered in the constructor, ahead of
    // any request that carries a list.
    qDBusRegisterMetaType<PortalShortcut>();
    qDBusRegisterMetaType<PortalShortcuts>();
}

QDBusConnection GlobalShortcutsPortal::bus() const
{
    return PortalAppIdentity::connection();
}

void GlobalShortcutsPortal::reset()
{
    QDBusConnection portalBus = bus();
    // Undoes what isAvailable connected; it connects again when next asked, because m_available
    // goes back to unknown below.
    portalBus.disconnect(kService, kPath, kInterface, QStringLiteral("Activated"), this, SLOT(onActivated(QDBusMessage)));
    portalBus.disconnect(kService, kPath, kInterface, QStringLiteral("Deactivated"), this,
                         SLOT(onDeactivated(QDBusMessage)));
    portalBus.disconnect(kService, kPath, kInterface, QStringLiteral("ShortcutsChanged"), this,
                         SLOT(onShortcutsChanged(QDBusMessage)));
    if (m_request)
        m_request->cancel();
    // Sent without waiting for an answer, and before m_session is cleared, since the path is the
    // address of the call.
    if (!m_session.isEmpty())
        portalBus.asyncCall(QDBusMessage::createMethodCall(kService, m_session, kSession, QStringLiteral("Close")));
    // m_state is set directly, so no stateChanged goes out. The wanted set in m_shortcuts is kept,
    // and the next change binds it whole.
    m_available = -1;
    m_state = State::idle;
    m_session.clear();
    m_sessionShortcuts.clear();
    m_bound.clear();
    m_rebindAfter = false;
}

bool GlobalShortcutsPortal::isAvailable()
{
    // m_available is -1 until the portal was asked, then 0 or 1, so the blocking call of up to two
    // seconds is not repeated until reset.
    if (m_available < 0) {
        PortalAppIdentity::ensure();
        QDBusConnection portalBus = bus();
        QDBusMessage get = QDBusMessage::createMethodCall(kService, kPath, QStringLiteral("org.freedesktop.DBus.Properties"),
                                                          QStringLiteral("Get"));
        get << kInterface << QStringLiteral("version");
        // Reading the version property is only a probe: a normal reply means the interface is
        // there, and the number itself is not looked at.
        const QDBusMessage reply = portalBus.call(get, QDBus::Block, 2000);
        m_available = reply.type() == QDBusMessage::ReplyMessage ? 1 : 0;
        if (m_available) {
            portalBus.connect(kService, kPath, kInterface, QStringLiteral("Activated"), this,
                              SLOT(onActivated(QDBusMessage)));
            portalBus.connect(kService, kPath, kInterface, QStringLiteral("Deactivated"), this,
                              SLOT(onDeactivated(QDBusMessage)));
            portalBus.connect(kService, kPath, kInterface, QStringLiteral("ShortcutsChanged"), this,
                              SLOT(onShortcutsChanged(QDBusMessage)));
        } else {
            VLOG_INFO(portalLog(), QStringLiteral("The desktop offers no global shortcuts portal"));
            setState(State::unavailable);
        }
    }
    return m_available == 1;
}

void GlobalShortcutsPortal::setShortcut(const Shortcut &shortcut)
{
    // Replacing in place keeps ids unique and the order stable, which sameShortcuts depends on.
    // Setting an unchanged shortcut while its session is open schedules a rebind that finds
    // nothing to do.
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
    // An unknown id removes nothing and so schedules nothing.
    if (m_shortcuts.removeIf([&](const Shortcut &s) { return s.id == id; }) > 0)
        scheduleBind();
}

std::optional<GlobalShortcutsPortal::Bound> GlobalShortcutsPortal::bound(const QString &id) const
{
    for (const Bound &shortcut : m_bound)
        if (shortcut.id == id)
            return shortcut;
    return std::nullopt;
}

QStringList GlobalShortcutsPortal::boundIds() const
{
    QStringList ids;
    for (const Bound &shortcut : m_bound)
        ids.append(shortcut.id);
    return ids;
}

void GlobalShortcutsPortal::scheduleBind()
{
    // Without a portal the change stays in m_shortcuts but no rebind is queued. The first call
    // here may block, since isAvailable then asks the portal.
    if (m_bindScheduled || !isAvailable())
        return;
    m_bindScheduled = true;
    // Listeners replaced in one turn (a settings change) bind once, with the set they leave.
    QTimer::singleShot(0, this, [this] {
        // Cleared before rebind runs, so that a slot reached by its signals can change the set and
        // get a turn of its own.
        m_bindScheduled = false;
        rebind();
    });
}

void GlobalShortcutsPortal::rebind()
{
    // A chain under way is not interrupted, because its answers would arrive for a session already
    // replaced; the flag asks for another round afterwards.
    if (m_state == State::binding) {
        m_rebindAfter = true;
        return;
    }
    // An equal set is skipped only while a session is open. After a failed CreateSession m_session
    // is empty, so the same set is tried again.
    if (!m_session.isEmpty() && sameShortcuts(m_sessionShortcuts, m_shortcuts))
        return;
    if (!m_session.isEmpty()) {
        // Answered before the new session is asked for: it takes the same name.
        bus().call(QDBusMessage::createMethodCall(kService, m_session, kSession, QStringLiteral("Close")), QDBus::Block,
                   2000);
        m_session.clear();
    }
    // The requests and the log in finish use this copy, so edits to m_shortcuts during the chain
    // do not mix two sets.
    m_sessionShortcuts = m_shortcuts;
    m_bound.clear();
    // Nothing wanted needs no session: the old one is closed by now, and listeners are told that
    // no id is bound.
    if (m_shortcuts.isEmpty()) {
        setState(State::idle);
        Q_EMIT shortcutsBound({});
        return;
    }
    setState(State::binding);
    createSession();
}

QString GlobalShortcutsPortal::nextToken()
{
    // Each request gets a token of its own, unlike the fixed session token. The first binding uses
    // velmora1, velmora2 and velmora3 for its three steps, the next one starts at velmora4.
    return QStringLiteral("velmora%1").arg(++m_tokenCounter);
}

void GlobalShortcutsPortal::createSession()
{
    const QString token = nextToken();
    // KDE binds the shortcuts a session is created with, and only those.
    const QVariantMap options{{QStringLiteral("handle_token"), token},
                              {QStringLiteral("session_handle_token"), kSessionToken},
                              {QStringLiteral("shortcuts"), QVariant::fromValue(portalShortcuts(m_sessionShortcuts))}};
    request(Step::createSession, QStringLiteral("CreateSession"), {options}, token);
}

void GlobalShortcutsPortal::bindShortcuts()
{
    const QString token = nextToken();
    // The session is wrapped as QDBusObjectPath because a bare QString would go out with the D-Bus
    // type of a string and change the signature of the call.
    request(Step::bindShortcuts, QStringLiteral("BindShortcuts"),
            {QVariant::fromValue(QDBusObjectPath(m_session)), QVariant::fromValue(portalShortcuts(m_sessionShortcuts)),
             QString(), QVariantMap{{QStringLiteral("handle_token"), token}}},
            token);
}

void GlobalShortcutsPortal::listShortcuts()
{
    const QString token = nextToken();
    request(Step::listShortcuts, QStringLiteral("ListShortcuts"),
            {QVariant::fromValue(QDBusObjectPath(m_session)), QVariantMap{{QStringLiteral("handle_token"), token}}},
            token);
}

void GlobalShortcutsPortal::request(Step step, const QString &method, const QList<QVariant> &arguments,
                                    const QString &token)
{
    // The step is captured by value, so answered knows which call the results belong to. The
    // second callback covers a request that failed with a reason instead of a response code.
    m_request = PortalRequest::send(
        bus(), kInterface, method, arguments, token,
        [this, step](uint code, const QVariantMap &results) { answered(step, code, results); },
        [this](const QString &why) {
            VLOG_WARNING(portalLog(), QStringLiteral("The desktop refused %1").arg(why));
            m_bound.clear();
            // The state has to leave binding before rebind is called below, otherwise rebind would
            // only set m_rebindAfter again and return.
            setState(State::failed);
            Q_EMIT shortcutsBound({});
            // The flag is cleared before rebind runs, so the new chain starts without it and does
            // not cause a further round by itself.
            if (std::exchange(m_rebindAfter, false))
                rebind();
        });
}

void GlobalShortcutsPortal::answered(Step step, uint code, const QVariantMap &results)
{
    // A nonzero code ends the chain at whichever step it comes, and bindings already taken from an
    // earlier step are dropped.
    if (code != 0) {
        // 1: the user said no; 2: anything else.
        VLOG_WARNING(portalLog(), code == 1 ? QStringLiteral("The global shortcuts were not bound: the request was cancelled")
                                            : QStringLiteral("The desktop could not bind the global shortcuts"));
        m_bound.clear();
        setState(State::failed);
        Q_EMIT shortcutsBound({});
        if (std::exchange(m_rebindAfter, false))
            rebind();
        return;
    }
    switch (step) {
    case Step::createSession:
        // Stored before bindShortcuts, which puts it into its arguments; from here on signals
        // naming this session are accepted.
        m_session = pathText(results.value(QStringLiteral("session_handle")));
        if (m_session.isEmpty()) {
            VLOG_WARNING(portalLog(), QStringLiteral("The desktop made no global shortcuts session"));
            setState(State::failed);
            return;
        }
        bindShortcuts();
        return;
    case Step::bindShortcuts:
        // A provisional result: bound can already answer from it, but the state stays binding and
        // shortcutsBound waits until the list reply replaces it.
        takeBound(results.value(QStringLiteral("shortcuts")));
        listShortcuts();
        return;
    case Step::listShortcuts:
        finish(results.value(QStringLiteral("shortcuts")));
        return;
    }
}

void GlobalShortcutsPortal::takeBound(const QVariant &shortcuts)
{
    // The list is replaced as a whole, so an invalid value leaves it empty and reads as nothing
    // bound.
    m_bound.clear();
    if (!shortcuts.isValid())
        return;
    // A property the desktop left out becomes an empty string; for the trigger, finish logs that
    // as bound to no key.
    for (const PortalShortcut &shortcut : qdbus_cast<PortalShortcuts>(shortcuts))
        m_bound.append({shortcut.id, shortcut.properties.value(QStringLiteral("description")).toString(),
                        shortcut.properties.value(QStringLiteral("trigger_description")).toString()});
}

void GlobalShortcutsPortal::finish(const QVariant &shortcuts)
{
    takeBound(shortcuts);
    // Reached even when the list is empty: the state says that the desktop answered, and m_bound
    // says with what.
    setState(State::bound);
    QStringList lines;
    // Walks the wanted set, not the bound one, so that omissions show up. A wanted id suggestions
    // gives "suggestions: Ctrl+Alt+G" if that is its trigger, and "suggestions: not bound" if the
    // desktop left it out.
    for (const Shortcut &wanted : std::as_const(m_sessionShortcuts)) {
        const std::optional<Bound> got = bound(wanted.id);
        if (!got)
            lines.append(QStringLiteral("%1: not bound").arg(wanted.id));
        else if (got->trigger.isEmpty())
            lines.append(QStringLiteral("%1: bound to no key").arg(wanted.id));
        else
            lines.append(QStringLiteral("%1: %2").arg(wanted.id, got->trigger));
    }
    if (m_bound.isEmpty())
        VLOG_WARNING(portalLog(), QStringLiteral("The desktop bound none of the global shortcuts (%1)")
                                      .arg(lines.join(QStringLiteral(", "))));
    else
        VLOG_INFO(portalLog(), QStringLiteral("The desktop bound the global shortcuts: %1").arg(lines.join(QStringLiteral(", "))));
    Q_EMIT shortcutsBound(boundIds());
    // Comes last because rebind may clear m_bound and begin a new chain; the outcome of the old
    // set has been reported by then.
    if (std::exchange(m_rebindAfter, false))
        rebind();
}

void GlobalShortcutsPortal::setState(State state)
{
    // Only a real change is announced, and m_state is written before the signal so that slots read
    // the new value.
    if (m_state == state)
        return;
    m_state = state;
    Q_EMIT stateChanged();
}

void GlobalShortcutsPortal::onShortcutsChanged(const QDBusMessage &message)
{
    const QVariantList arguments = message.arguments();
    // An empty m_session is refused on its own, since an argument that is no path also turns into
    // empty text and would otherwise compare equal.
    if (arguments.size() < 2 || m_session.isEmpty() || pathText(arguments.at(0)) != m_session)
        return;
    takeBound(arguments.at(1));
    VLOG_INFO(portalLog(), QStringLiteral("The desktop changed the global shortcuts"));
    Q_EMIT shortcutsBound(boundIds());
    // Emitted by hand: the triggers may differ while m_state stays as it was, and setState would
    // keep silent about that.
    Q_EMIT stateChanged();
}

void GlobalShortcutsPortal::onActivated(const QDBusMessage &message)
{
    const QVariantList arguments = message.arguments();
    // The first argument is the session and the second the shortcut's id; further ones are
    // ignored.
    if (arguments.size() >= 2 && !m_session.isEmpty() && pathText(arguments.at(0)) == m_session)
        Q_EMIT activated(arguments.at(1).toString());
}

void GlobalShortcutsPortal::onDeactivated(const QDBusMessage &message)
{
    const QVariantList arguments = message.arguments();
    if (arguments.size() >= 2 && !m_session.isEmpty() && pathText(arguments.at(0)) == m_session)
        Q_EMIT deactivated(arguments.at(1).toString());
}

} // namespace velmora
