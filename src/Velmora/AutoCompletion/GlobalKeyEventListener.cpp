/*
 * Connects one shortcut to one callback, by the passive key listener or by the desktop portal, and
 * the constructor settles which for the object's whole life. On the first route raw key events are
 * filtered through matches(); on the second the portal's signals, filtered by action id, are
 * turned into key events of the same form. The destructor takes back what was registered at the
 * portal.
 */
#include "Velmora/AutoCompletion/GlobalKeyEventListener.h"

#include "DesktopIntegration/GlobalShortcutsPortal.h"

namespace velmora {

GlobalKeyEventListener::GlobalKeyEventListener(ShortcutKey shortcut, Trigger trigger, DesktopShortcuts::Action action)
    : GlobalKeyEventListener(Source::automatic, std::move(shortcut), std::move(trigger), action)
{
}

// Returning early leaves a valid listener that never fires: for the shortcut none, for one without
// a key to watch, or when neither route is available. The callbacks capture this, so the object
// must stay at one address.
GlobalKeyEventListener::GlobalKeyEventListener(Source source, ShortcutKey shortcut, Trigger trigger,
                                               DesktopShortcuts::Action action)
    : m_shortcut(std::move(shortcut)), m_trigger(std::move(trigger)), m_portalId(DesktopShortcuts::id(action))
{
    if (m_shortcut.kind() == ShortcutKey::Kind::none)
        return;
    GlobalKeyListener &keys = GlobalKeyListener::shared();
    if (source == Source::automatic && keys.isAvailable()) {
        QList<std::uint32_t> keysyms = m_shortcut.modifierKeysyms();
        // For a combination only its main key is subscribed to; its modifiers are checked in
        // matches() when an event arrives.
        if (const std::optional<KeyChord> chord = m_shortcut.chord())
            keysyms = {chord->keysym};
        if (keysyms.isEmpty())
            return;
        m_subscription = keys.subscribe(keysyms, GlobalKeyListener::Scope::Everywhere, [this](const KeyEvent &event) {
            if (matches(event))
                m_trigger(event);
        });
        return;
    }
    GlobalShortcutsPortal &portal = GlobalShortcutsPortal::shared();
    if (!portal.isAvailable())
        return;
    // A modifier alone is no trigger the portal can bind: the shortcut goes
    // without one, for the user to give it a key in the desktop's settings.
    const std::optional<KeyChord> chord = m_shortcut.chord();
    if (!chord && !m_shortcut.isModifierKey())
        return;
    portal.setShortcut({m_portalId, DesktopShortcuts::description(action), chord ? chord->portalTrigger() : QString()});
    // The portal reports an id, not a key, so the event carries the shortcut's own keysym
    // whichever key the desktop assigned. For a lone modifier that is the first of its keysyms.
    const KeyChord bound = chord.value_or(KeyChord{m_shortcut.modifierKeysyms().value(0), {}});
    // The context object is the portal, as this class is no QObject. Qt therefore does not end the
    // connection along with the listener; the destructor must, or a later signal would call into a
    // destroyed object.
    m_activated = QObject::connect(&portal, &GlobalShortcutsPortal::activated, &portal, [this, bound](const QString &id) {
        if (id == m_portalId)
            m_trigger(KeyEvent{bound.keysym, 0, true, false, bound.modifiers});
    });
    m_deactivated = QObject::connect(&portal, &GlobalShortcutsPortal::deactivated, &portal,
                                     [this, bound](const QString &id) {
                                         if (id == m_portalId)
                                             m_trigger(KeyEvent{bound.keysym, 0, false, false, bound.modifiers});
                                     });
}

GlobalKeyEventListener::~GlobalKeyEventListener()
{
    // Only the portal route makes these connections, so they also tell whether there is a shortcut
    // to remove. Removal names just the id, which listeners for the same action share.
    if (m_activated || m_deactivated) {
        QObject::disconnect(m_activated);
        QObject::disconnect(m_deactivated);
        GlobalShortcutsPortal::shared().removeShortcut(m_portalId);
    }
}

// Repeats are refused first, so holding a key down triggers once. A modifier shortcut accepts any
// of its keysyms, whatever else is held.
bool GlobalKeyEventListener::matches(const KeyEvent &event) const
{
    if (event.isRepeat)
        return false;
    if (m_shortcut.isModifierKey())
        return m_shortcut.modifierKeysyms().contains(event.keysym);
    if (const std::optional<KeyChord> chord = m_shortcut.chord())
        return chord->matches(event);
    return false;
}

// None counts as available because there is nothing to listen for. The last condition mirrors the
// one under which the constructor registers at the portal; change them together.
bool GlobalKeyEventListener::isAvailable(const ShortcutKey &shortcut)
{
    if (shortcut.kind() == ShortcutKey::Kind::none)
        return true;
    if (GlobalKeyListener::shared().isAvailable())
        return true;
    return (shortcut.chord() || shortcut.isModifierKey()) && GlobalShortcutsPortal::shared().isAvailable();
}

} // namespace velmora
