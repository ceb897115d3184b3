/*
 * Works out what a settings page can say about one action's global shortcut, and reads the answer
 * afresh on each call instead of caching it. Each text depends on session() first; only in a
 * portal session do portalState() and then trigger() refine it. These three and desktop() look in
 * the preview map before they ask the real session, so one set of decisions serves both. A change
 * of action, preview or portal state ends in the one changed() signal, on which QML reads the
 * properties again.
 */
#include "Velmora/AutoCompletion/DesktopShortcutStatus.h"

#include "DesktopIntegration/GlobalKeyListener.h"
#include "Velmora/AutoCompletion/DesktopShortcuts.h"

#include <QClipboard>
#include <QGuiApplication>

namespace velmora {

// Both portal signals are forwarded straight to changed(), since any of the properties may depend
// on them. With this object as the receiver, Qt drops the connections when it is destroyed.
DesktopShortcutStatus::DesktopShortcutStatus(QObject *parent) : QObject(parent)
{
    // Queued: the portal settles its state the first time it is asked, which
    // happens inside the bindings that read this status.
    GlobalShortcutsPortal &portal = GlobalShortcutsPortal::shared();
    connect(&portal, &GlobalShortcutsPortal::stateChanged, this, &DesktopShortcutStatus::changed, Qt::QueuedConnection);
    connect(&portal, &GlobalShortcutsPortal::shortcutsBound, this, &DesktopShortcutStatus::changed,
            Qt::QueuedConnection);
}

// An unchanged id emits nothing, so bindings are not evaluated again for no reason.
void DesktopShortcutStatus::setAction(const QString &action)
{
    if (m_action == action)
        return;
    m_action = action;
    Q_EMIT changed();
}

void DesktopShortcutStatus::setPreview(const QVariantMap &preview)
{
    m_preview = preview;
    Q_EMIT changed();
}

// The passive listener is asked before the portal, in the same order as GlobalKeyEventListener
// with Source::automatic, so the page describes the route the keys really take. In a preview, a
// session value other than "x11" and "portal" counts as none.
DesktopShortcutStatus::Session DesktopShortcutStatus::session() const
{
    if (const QVariant session = m_preview.value(QStringLiteral("session")); session.isValid()) {
        if (session == QLatin1String("x11"))
            return Session::x11;
        return session == QLatin1String("portal") ? Session::portal : Session::none;
    }
    if (GlobalKeyListener::shared().isAvailable())
        return Session::x11;
    return GlobalShortcutsPortal::shared().isAvailable() ? Session::portal : Session::none;
}

// A preview state other than "binding" and "failed" reads as bound. The key is looked up on its
// own: a preview that sets only the session still gets the portal's real state.
GlobalShortcutsPortal::State DesktopShortcutStatus::portalState() const
{
    if (const QVariant state = m_preview.value(QStringLiteral("state")); state.isValid()) {
        if (state == QLatin1String("binding"))
            return GlobalShortcutsPortal::State::binding;
        return state == QLatin1String("failed") ? GlobalShortcutsPortal::State::failed : GlobalShortcutsPortal::State::bound;
    }
    return GlobalShortcutsPortal::shared().state();
}

// Keeps two cases apart: no value means the shortcut was not bound, an empty string means it was
// bound without a key. A preview is recognised here by its "session" entry, so a "trigger" given
// without one is ignored and the portal is asked. The portal is asked by the action's id, the name
// under which GlobalKeyEventListener registers it.
std::optional<QString> DesktopShortcutStatus::trigger() const
{
    if (m_preview.contains(QStringLiteral("session")))
        return m_preview.contains(QStringLiteral("trigger")) ? std::optional<QString>(m_preview.value(QStringLiteral("trigger")).toString())
                                                            : std::nullopt;
    if (const std::optional<GlobalShortcutsPortal::Bound> bound = GlobalShortcutsPortal::shared().bound(m_action))
        return bound->trigger;
    return std::nullopt;
}

QString DesktopShortcutStatus::desktop() const
{
    if (const QVariant desktop = m_preview.value(QStringLiteral("desktop")); desktop.isValid())
        return desktop.toString();
    return qEnvironmentVariable("XDG_CURRENT_DESKTOP");
}

// An id that names no known action is shown as it stands, so the sentences in text() still have a
// subject.
QString DesktopShortcutStatus::description() const
{
    const std::optional<DesktopShortcuts::Action> action = DesktopShortcuts::fromId(m_action);
    return action ? DesktopShortcuts::description(*action) : m_action;
}

// False until an action is set, and in an X11 session, where text() is empty as well.
bool DesktopShortcutStatus::shown() const
{
    return !m_action.isEmpty() && session() != Session::x11;
}

// Narrows down in three steps: session, portal state, then the bound trigger. For the preview
// {session: "portal", state: "bound", trigger: ""} the first switch breaks at portal, the second
// at bound, and the empty but present trigger gives the "no key yet" text. Without the trigger
// entry the same preview gives the "did not bind" text. Keep the cases in step with
// showsCommand(), which decides whether the command announced by these texts is displayed.
QString DesktopShortcutStatus::text() const
{
    switch (session()) {
    case Session::x11:
        return {};
    case Session::none:
        return tr("This desktop binds no global shortcuts for applications. To use a key for \"%1\", bind this "
                  "command to it:")
            .arg(description());
    case Session::portal:
        break;
    }
    switch (portalState()) {
    case GlobalShortcutsPortal::State::binding:
    case GlobalShortcutsPortal::State::idle:
        return tr("Asking the desktop to bind \"%1\"…").arg(description());
    case GlobalShortcutsPortal::State::failed:
    case GlobalShortcutsPortal::State::unavailable:
        return tr("The desktop did not bind \"%1\". Bind this command to a key in its keyboard settings:")
            .arg(description());
    case GlobalShortcutsPortal::State::bound:
        break;
    }
    // Presence has to be tested before emptiness, because the two cases send the user to different
    // places: to a custom command, or to the key of a shortcut the desktop already lists.
    const std::optional<QString> keys = trigger();
    if (!keys)
        return tr("The desktop did not bind \"%1\". Bind this command to a key in its keyboard settings:")
            .arg(description());
    if (keys->isEmpty())
        return tr("The desktop bound \"%1\" to no key yet: give it one in the desktop's shortcut settings "
                  "(on KDE: System Settings ▸ Shortcuts ▸ Velmora).")
            .arg(description());
    // Passing both values in one arg() call replaces the markers together, so a "%1" inside the
    // description could not be taken for a marker.
    return tr("The desktop runs \"%1\" with %2. Its shortcut settings can change the key.").arg(description(), *keys);
}

// True in exactly the cases where text() ends by introducing a command. A shortcut bound to no key
// does not count, as trigger() then holds an empty string and the user only has to choose a key.
// While the portal is idle or binding the answer is still open, so no command is offered yet.
bool DesktopShortcutStatus::showsCommand() const
{
    switch (session()) {
    case Session::x11:
        return false;
    case Session::none:
        return true;
    case Session::portal:
        break;
    }
    const GlobalShortcutsPortal::State state = portalState();
    if (state == GlobalShortcutsPortal::State::failed || state == GlobalShortcutsPortal::State::unavailable)
        return true;
    return state == GlobalShortcutsPortal::State::bound && !trigger();
}

// Empty for an id that DesktopShortcuts does not know.
QString DesktopShortcutStatus::command() const
{
    const std::optional<DesktopShortcuts::Action> action = DesktopShortcuts::fromId(m_action);
    return action ? DesktopShortcuts::command(*action) : QString();
}

QString DesktopShortcutStatus::howTo() const
{
    if (!showsCommand())
        return {};
    // XDG_CURRENT_DESKTOP may list several names separated by colons, such as "ubuntu:GNOME", so
    // the name is searched for within the value instead of compared with all of it.
    if (desktop().contains(QLatin1String("GNOME"), Qt::CaseInsensitive))
        return tr("On GNOME: Settings ▸ Keyboard ▸ View and Customize Shortcuts ▸ Custom Shortcuts ▸ Add Shortcut, "
                  "with this command and the key you want.");
    return tr("Add it as a custom shortcut in the desktop's keyboard settings, with the key you want.");
}

// Needs a running QGuiApplication, which owns the clipboard, and replaces the text the clipboard
// held.
void DesktopShortcutStatus::copyCommand() const
{
    QGuiApplication::clipboard()->setText(command());
}

} // namespace velmora
